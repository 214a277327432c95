// The two built-in functions behind rows 0 and 1 of every host-function
// table: Log and RandomInt, with the process-wide random generator.
#include "script/builtins.h"

#include <time.h>

#include "script/heap.h"
#include "script/print.h"
#include "script/token_kinds.h"
#include "script/vm.h"

namespace {

// Keeps one process-wide random generator and runs two host functions on the current task's stack.
// Both check their operands first and pop them only after the last step that can fail. The
// generator seeds itself from the clock on the first draw unless a seed was set before, and each
// draw changes the shared state.
uint64_t ScriptRandomState[4];
bool ScriptRandomSeeded = false;

// The count must lie in 1..63, since 0 would shift right by 64, which is undefined.
uint64_t ScriptRotateLeft(uint64_t value, int count) { return (value << count) | (value >> (64 - count)); }

// splitmix64, to spread one seed over the four state words.
uint64_t ScriptSplitMix(uint64_t *state) {
  uint64_t z = (*state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace

void ScriptRandomSeed(uint64_t seed) {
  for (uint64_t &word : ScriptRandomState) word = ScriptSplitMix(&seed);
  // From an all-zero state the xor and rotate steps would yield zero for ever.
  if (!(ScriptRandomState[0] | ScriptRandomState[1] | ScriptRandomState[2] | ScriptRandomState[3]))
    ScriptRandomState[0] = 1;
  ScriptRandomSeeded = true;
}

uint64_t ScriptRandomNext() {
  if (!ScriptRandomSeeded) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    ScriptRandomSeed(static_cast<uint64_t>(now.tv_sec) * 1000000000ull + static_cast<uint64_t>(now.tv_nsec));
  }
  uint64_t *s = ScriptRandomState;
  uint64_t result = ScriptRotateLeft(s[1] * 5, 7) * 9;
  // Taken before s[1] changes below, because the later xor needs its old value.
  uint64_t t = s[1] << 17;
  s[2] ^= s[0];
  s[3] ^= s[1];
  s[1] ^= s[2];
  s[0] ^= s[3];
  s[2] ^= t;
  s[3] = ScriptRotateLeft(s[3], 45);
  return result;
}

int ScriptBuiltinLog(ScriptContext *context, uint64_t *result) {
  ScriptTask *task = context->currentTask;
  if (task->depth < 1 || !task->stackFlags[task->depth - 1]) return -1;
  uint64_t index = task->stack[task->depth - 1];
  if (index >= context->heapCount) return -1;
  uint8_t kind = context->heap[index].kind;
  if (kind != TOKEN_STR && kind != OP_CONCATENATE && kind != HEAP_NULL) return -1;
  const uint8_t *bytes;
  uint64_t length;
  if (!ScriptFlattenString(context, index, &bytes, &length)) return 0;
  task->depth--;
  ScriptPrint("%.*s\x1b[0;m\n", static_cast<int>(length), bytes ? reinterpret_cast<const char *>(bytes) : "");
  return SCRIPT_RETURN_VOID;
}

int ScriptBuiltinRandomInt(ScriptContext *context, uint64_t *result) {
  ScriptTask *task = context->currentTask;
  if (task->depth < 2) return -1;
  // The first argument lies on top of the stack and the second below it.
  int64_t minimum = static_cast<int64_t>(task->stack[task->depth - 1]);
  int64_t maximum = static_cast<int64_t>(task->stack[task->depth - 2]);
  if (maximum < minimum) {
    ScriptReportRuntimeError(context, 0,
                             "RandomInt() called with maximum limit (%ld) less than the minimum limit (%ld).\n",
                             static_cast<long>(maximum), static_cast<long>(minimum));
    return 0;
  }
  uint64_t r = ScriptRandomNext();
  task->depth -= 2;
  // Unsigned arithmetic avoids signed overflow: -2..3 gives 6, and r = 10 yields -2 + 4 = 2. The
  // full 64-bit span wraps to 0, where a modulo would divide by zero, so r is used whole.
  uint64_t range = static_cast<uint64_t>(maximum) - static_cast<uint64_t>(minimum) + 1;
  *result = static_cast<uint64_t>(minimum) + (range ? r % range : r);
  return SCRIPT_RETURN_SCALAR;
}
