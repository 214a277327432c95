// Test seam for allocation failure: the C allocator wrapped at link time, the
// k-th allocation after arming failed, and the blocks made since then followed.
#pragma once
#include <stdint.h>

// Programs that link allocation_failure.cpp must also link with
// -Wl,--wrap=malloc,--wrap=calloc,--wrap=realloc,--wrap=strdup,--wrap=free,
// so every call from their objects and static libraries reaches the wrappers.

// Restarts the count and the table of blocks: the k-th allocation from now
// (1-based) returns null, every other one succeeds. 0 disarms: nothing more
// fails, is counted or enters the table, but frees still leave it, so the
// blocks made while armed can be checked after the path is undone.
void AllocationFailAt(int64_t k);
// Allocations counted since the last arming, the failed one included.
int64_t AllocationCount();
// Whether the armed failure has been handed out.
bool AllocationFailureInjected();
// Blocks allocated while armed that are not yet freed (a leak check that
// works without the sanitizers); -1 when too many were made to follow.
int64_t AllocationOutstanding();

// One path to sweep. setUp and tearDown run disarmed (either may be null);
// run is the path itself and says whether it reported success. tearDown
// undoes what run made, and may record in user what it found wrong.
typedef bool (*AllocationStep)(void *user);
struct AllocationSweepPath {
  AllocationStep setUp;
  AllocationStep run;
  AllocationStep tearDown;
  void *user;
  // A run with a failure injected must report failure, unless this is set:
  // then it may also report success (the path carries on without what it
  // could not make, and tearDown checks that what it kept is whole).
  bool toleratesFailure;
};

struct AllocationSweepResult {
  int64_t allocations;  // made by the whole run when nothing fails
  int64_t attempts;     // runs, the final clean one included
  int64_t succeeded;    // runs that reported success in spite of a failure
};

// Runs the path for k = 1, 2, ... with the k-th allocation failing, until a
// run passes with no failure injected. A failure reported as success (when
// not tolerated), a block left after tearDown, a failed setUp or tearDown,
// or a run that never ends is a test failure; the sweep stops at the first.
AllocationSweepResult AllocationSweep(const AllocationSweepPath &path);
