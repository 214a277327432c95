// Unit preset files: the header, the family naming rule, writing a preset
// whole through a replacement file, reading one back, and unit copies.
#include "editor/unit_preset.h"

#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wctype.h>

#include "base/dialog.h"
#include "base/file.h"
#include "base/widestring.h"
#include "content/editor_hook.h"
#include "engine/instance.h"
#include "engine/parameter_table.h"

// Moves one unit's state between the plugin and a byte stream by sending hook messages that carry
// stream callbacks. Saving builds the header and body in memory before a file is opened, so a
// refused save never touches the disk. Loading goes the other way: the file is read whole, its
// header is checked, and just the bytes after the header reach the unit. Copying joins a save to a
// load directly, with no header. Both load paths hold instanceMutex around the hook call, while
// saves run without it.
const char UnitPresetFolderMessage[] = "The unit preset folder could not be accessed.";
const char UnitPresetInvalidMessage[] = "The selected file did not contain a unit preset.";

namespace {

// The shortest match is an empty name: two digits, '_' and ".dat" make 3 + 4 = 7 characters, as in
// "05_.dat".
constexpr uint64_t NAME_LENGTH_MIN = 7;
constexpr uint64_t NAME_LENGTH_MAX = 249;
constexpr uint64_t STREAM_FIRST_ALLOCATION = 80;

// Shifting byte by byte fixes the order as little-endian whatever the machine: 0x0102 is stored as
// 02 01 followed by six zeros.
void PutU64(uint8_t *bytes, uint64_t value) {
  for (int i = 0; i < 8; i++) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint64_t GetU64(const uint8_t *bytes) {
  uint64_t value = 0;
  for (int i = 0; i < 8; i++) value |= static_cast<uint64_t>(bytes[i]) << (8 * i);
  return value;
}

// Hook messages 43 and 44 for a unit: the unit travels in the argument.
int UnitHook(MyPlugin *instance, int message, int32_t unit, StreamCallbacks *callbacks) {
  return SynthEditorHook(instance, instance->editor, instance, message, unit, callbacks);
}

}  // namespace

int32_t UnitPresetFamilyOf(int32_t unit) {
  switch (unit) {
    case UNIT_GENERATOR_1:
    case UNIT_GENERATOR_2:
      return UNIT_PRESET_FAMILY_GENERATOR;
    case UNIT_ENVELOPE_1:
    case UNIT_ENVELOPE_2:
    case UNIT_ENVELOPE_3:
      return UNIT_PRESET_FAMILY_ENVELOPE;
    case UNIT_MATH_1:
    case UNIT_MATH_2:
      return UNIT_PRESET_FAMILY_MATH;
    case UNIT_LFO_1:
    case UNIT_LFO_2:
    case UNIT_LFO_3:
      return UNIT_PRESET_FAMILY_LFO;
    default:
      // The curve units are six consecutive values, so a range test stands in for six cases.
      return unit >= UNIT_GENERATOR_CURVE && unit < UNIT_GENERATOR_CURVE + 6 ? UNIT_PRESET_FAMILY_CURVE : -1;
  }
}

bool UnitPresetNameMatches(const wchar_t *name, int32_t family) {
  if (!name || family < 0 || family > 99) return false;
  uint64_t length = WideStringLength(name);
  if (length < NAME_LENGTH_MIN || length > NAME_LENGTH_MAX) return false;
  // Family 6 must appear as "06_". The 0..99 check above keeps both computed characters digits.
  if (name[0] != L'0' + family / 10 || name[1] != L'0' + family % 10 || name[2] != L'_') return false;
  // With at least 7 characters the suffix starts at index 3 or later, so it cannot overlap the
  // prefix or point before the name.
  const wchar_t *end = name + length - 4;
  return end[0] == L'.' && towlower(end[1]) == L'd' && towlower(end[2]) == L'a' && towlower(end[3]) == L't';
}

bool UnitPresetWrite(MyPlugin *instance, int32_t unit, MemoryStream *stream) {
  *stream = MemoryStream{};
  stream->data = static_cast<uint8_t *>(malloc(STREAM_FIRST_ALLOCATION));
  if (!stream->data) return false;
  stream->capacity = STREAM_FIRST_ALLOCATION;
  PutU64(stream->data, MAGIC_UNIT_PRESET);
  PutU64(stream->data + 8, UNIT_PRESET_VERSION);
  // The header was stored directly, so the position is moved past it by hand; it is also the byte
  // count that UnitPresetSaveToFolder writes out.
  stream->position = UNIT_PRESET_HEADER_SIZE;
  StreamCallbacks writer = MemoryStreamWriter(stream);
  if (UnitHook(instance, HOOK_UNIT_SAVE, unit, &writer) != 0) {
    MemoryStreamFree(stream);
    return false;
  }
  return true;
}

bool UnitPresetSaveToFolder(MyPlugin *instance, const char *folder, int32_t family, int32_t unit,
                            const char *name) {
  if (!instance || !folder || !name || strchr(name, '/') || family < 0 || family > 99) return false;
  MemoryStream stream;
  if (!UnitPresetWrite(instance, unit, &stream)) return false;
  // The 16 spare bytes cover the 9 that the format adds: '/', two digits, '_', ".dat" and the
  // terminating zero.
  size_t size = strlen(folder) + strlen(name) + 16;
  char *path = static_cast<char *>(malloc(size));
  bool written = false;
  if (path) {
    snprintf(path, size, "%s/%02d_%s.dat", folder, family, name);
    written = FileWriteAtomic(path, stream.data, stream.position);
    free(path);
  }
  MemoryStreamFree(&stream);
  return written;
}

const char *UnitPresetLoadBytes(MyPlugin *instance, int32_t unit, const uint8_t *bytes, uint64_t size) {
  // The size test must stay ahead of the GetU64 calls, which read the first 16 bytes.
  if (!bytes || size < UNIT_PRESET_HEADER_SIZE || GetU64(bytes) != MAGIC_UNIT_PRESET ||
      GetU64(bytes + 8) != UNIT_PRESET_VERSION)
    return UnitPresetInvalidMessage;
  MemoryStream body = MemoryStreamForReading(bytes + UNIT_PRESET_HEADER_SIZE, size - UNIT_PRESET_HEADER_SIZE);
  StreamCallbacks reader = MemoryStreamReader(&body);
  // UnitStreamLoad releases and refills the unit's curves and takes no render lock itself, so it
  // is held here for the whole load.
  pthread_mutex_lock(&instance->instanceMutex);
  UnitHook(instance, HOOK_UNIT_LOAD, unit, &reader);
  pthread_mutex_unlock(&instance->instanceMutex);
  return nullptr;
}

bool UnitPresetLoadFile(MyPlugin *instance, int32_t unit, const wchar_t *path) {
  uint64_t size = 0;
  uint8_t *bytes = FileReadAll(path, UNIT_PRESET_FILE_LIMIT, &size);
  const char *refusal = bytes ? UnitPresetLoadBytes(instance, unit, bytes, size) : UnitPresetFolderMessage;
  // After a failed read bytes is null, and free then does nothing.
  free(bytes);
  if (refusal) DialogShowError(instance, refusal);
  return !refusal;
}

bool UnitCopy(MyPlugin *instance, int32_t from, int32_t to) {
  MemoryStream stream = {};
  StreamCallbacks writer = MemoryStreamWriter(&stream);
  bool saved = UnitHook(instance, HOOK_UNIT_SAVE, from, &writer) == 0;
  // A save that failed partway is never loaded, so the target unit keeps its values.
  if (saved) {
    MemoryStream reading = MemoryStreamForReading(stream.data, stream.position);
    StreamCallbacks reader = MemoryStreamReader(&reading);
    pthread_mutex_lock(&instance->instanceMutex);
    UnitHook(instance, HOOK_UNIT_LOAD, to, &reader);
    pthread_mutex_unlock(&instance->instanceMutex);
  }
  MemoryStreamFree(&stream);
  return saved;
}
