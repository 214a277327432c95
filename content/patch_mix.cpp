// Mixing a patch file into the current patch: continuous values meet halfway,
// other host-writable values take either side by chance.
#include <stdlib.h>
#include <string.h>

#include "base/dialog.h"
#include "base/file.h"
#include "content/patch.h"
#include "engine/parameter_set.h"
#include "engine/instance.h"
#include "engine/parameter_table.h"

namespace {

// Blends the values of a patch file into the current patch. The file is read whole, its header is
// checked and its program normalised in a local record, and then each parameter goes through
// ParameterMix. Every failure returns before the first value is mixed.
const char MessageNotAccessed[] = "The selected file could not be accessed.";
const char MessageNotSupported[] = "The selected file did not contain a supported patch.";
constexpr uint64_t MixFileLimit = 10000000;

}  // namespace

void PatchMixFromFile(MyPlugin *instance, uint64_t, int file, const wchar_t *path) {
  if (!FileHandleIsValid(file)) {
    DialogShowError(instance, MessageNotAccessed);
    return;
  }
  // The file is read again by its path, so the descriptor only proves that it could be opened.
  FileClose(file);
  uint64_t size = 0;
  uint8_t *bytes = FileReadAll(path, MixFileLimit, &size);
  if (!bytes) {
    DialogShowError(instance, MessageNotAccessed);
    return;
  }
  PatchFileHeader header;
  // The size is checked first because the copy takes a full header.
  bool supported = size >= PATCH_FILE_HEADER_SIZE;
  if (supported) {
    memcpy(&header, bytes, sizeof(header));
    supported = PatchFileHeaderIsValid(&header);
  }
  free(bytes);
  if (!supported) {
    DialogShowError(instance, MessageNotSupported);
    return;
  }
  PatchRecord record;
  record.magic = MAGIC_PATCH_RECORD;
  record.version = header.version;
  record.program = header.program;
  // Normalising comes before mixing, so non-finite or out-of-range file values do not reach the
  // live ones.
  PatchRecordNormalise(&record);
  for (int i = 0; i < PARAMETER_COUNT; i++) ParameterMix(instance, i, record.program.data[i]);
}
