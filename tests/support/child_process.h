// Test steps in a forked child process: bounded by a timeout, so a step that
// hangs fails instead of hanging the suite, and optionally by a file size
// limit, so writes past it fail as on a full disk.
#pragma once
#include <stdint.h>
#include <sys/types.h>

#include <functional>

// Forks; the child runs step and exits with its result (0..255). With
// fileSizeLimit (bytes, 0 for none) every write past that size fails with
// EFBIG (SIGXFSZ is ignored). After timeoutSeconds the child is killed.
// Returns the child's pid, or -1.
pid_t ChildStart(const std::function<int()> &step, uint64_t fileSizeLimit, unsigned timeoutSeconds);
// The child's exit status, or -1 when it was killed (a timeout or a crash).
int ChildWait(pid_t child);
// ChildStart and ChildWait.
int ChildRun(const std::function<int()> &step, uint64_t fileSizeLimit, unsigned timeoutSeconds);
