// Run-time errors of the script machine: the coloured header with the line
// and module, the message, the quoted source line and the back trace.
#include <stdarg.h>

#include "script/codegen.h"
#include "script/print.h"
#include "script/report.h"
#include "script/vm.h"

namespace {

// What one back-trace line names; kept from line to line, since a frame
// without a line entry repeats the line before it.
struct ScriptTracePlace {
  const char *module;
  uint32_t line;
  const ScriptToken *function;
};

const ScriptLineEntry *ScriptLineLookup(const ScriptContext *context, uint64_t offset) {
  if (!context->builder) return nullptr;
  return FunctionBuilderLineAt(context->builder, offset);
}

void ScriptTracePlaceUpdate(ScriptTracePlace *place, const ScriptLineEntry *entry) {
  if (!entry) return;
  place->module = entry->module && entry->module->name ? entry->module->name : "??";
  place->line = entry->line;
  place->function = entry->function;
}

void ScriptTracePlacePrint(const ScriptTracePlace *place, const char *indent) {
  // Without a function the word before the name and the name itself both print as empty text, the
  // name with precision 0.
  const ScriptToken *function = place->function;
  ScriptPrint("%s\t%s:%d %s %.*s\n", indent, place->module, static_cast<int>(place->line), function ? "in" : "",
              function ? static_cast<int>(function->length) : 0, function ? function->text : "");
}

}  // namespace

// Prints the place of offset first, then the callers from the innermost frame outwards. A null
// task ends the trace after that first line.
void ScriptPrintBackTrace(ScriptContext *context, uint64_t offset, const ScriptTask *task, const char *indent) {
  ScriptTracePlace place = {"??", 0, nullptr};
  const ScriptLineEntry *entry = ScriptLineLookup(context, offset);
  if (entry && entry->module) {
    ScriptTracePlaceUpdate(&place, entry);
    ScriptTracePlacePrint(&place, indent);
  }
  if (!task) return;
  // In a task started by async the lowest frame is left out: with frameDepth 3 the loop visits
  // frames 2 and 1, but not 0.
  uint64_t bottom = task->startedByAsync ? 1 : 0;
  for (uint64_t i = task->frameDepth; i > bottom; i--) {
    // The return offset lies just past the call, so one byte less falls inside the call and finds
    // its line, not the line of what follows.
    uint64_t returnOffset = ScriptFrameReturnOffset(task->frames[i - 1]);
    ScriptTracePlaceUpdate(&place, ScriptLineLookup(context, returnOffset - 1));
    ScriptTracePlacePrint(&place, indent);
  }
}

void ScriptReportRuntimeError(ScriptContext *context, uint64_t offset, const char *format, ...) {
  const ScriptLineEntry *entry = ScriptLineLookup(context, offset);
  const ScriptModule *module = entry ? entry->module : nullptr;
  ScriptPrint("%sRuntime error on line %d of '%s':%s\n", "\x1b[0;33m", module ? static_cast<int>(entry->line) : 0,
              module && module->name ? module->name : "??", "\x1b[0m");
  va_list arguments;
  va_start(arguments, format);
  ScriptPrintList(format, arguments);
  va_end(arguments);
  if (module) {
    uint64_t length = 0;
    const char *text = ScriptSourceLineFind(module, entry->line, &length);
    ScriptPrint(">> %.*s\n", static_cast<int>(length), text ? text : "");
  }
  ScriptPrint("Back trace:\n");
  ScriptPrintBackTrace(context, offset, context->currentTask, "");
}
