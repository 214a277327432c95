// The diagnostics dump of one instance and the report command that builds it.
#include "engine/diagnostics.h"

#include "base/dialog.h"
#include "engine/instance.h"
#include "engine/render.h"

// Gathers a binary snapshot of one instance in memory: two header words, a name tag, the render
// state, then the raw instance record. Each piece passes through DumpAppend, which SynthDumpState
// also receives as its callback. A failed append does not stop the build.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the dump is written in the machine's byte order");

namespace {

struct DumpWriter {
  MemoryStream *stream;
  bool ok;
};

void DumpAppend(void *user, const void *bytes, uint64_t length) {
  DumpWriter *writer = static_cast<DumpWriter *>(user);
  uint8_t *data = static_cast<uint8_t *>(const_cast<void *>(bytes));
  // The write comes first in the && so that it still runs after an earlier failure, while ok, once
  // false, stays false.
  writer->ok = MemoryStreamWrite(writer->stream, data, length) && writer->ok;
}

}  // namespace

bool DiagnosticsDumpBuild(MyPlugin *instance, MemoryStream *stream) {
  DumpWriter writer = {stream, true};
  uint32_t header[2] = {DIAGNOSTICS_VERSION, DIAGNOSTICS_MARKER};  // little-endian on every target
  DumpAppend(&writer, header, sizeof(header));
  // Eight bytes are the seven letters and the terminating zero.
  DumpAppend(&writer, "Solvane", 8);
  SynthDumpState(instance, DumpAppend, &writer);
  DumpAppend(&writer, instance, sizeof(MyPlugin));
  return writer.ok;
}

void BugReportShow(MyPlugin *instance) {
  MemoryStream dump = {};
  DiagnosticsDumpBuild(instance, &dump);
  DialogShowError(instance, DIAGNOSTICS_UNAVAILABLE);
  MemoryStreamFree(&dump);
}
