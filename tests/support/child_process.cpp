// Forked test steps with a timeout and a file size limit.
#include "tests/support/child_process.h"

#include <errno.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs a test step in a forked child: ChildStart sets the alarm and the size limit before the step
// and leaves through _exit, which skips inherited exit handlers and stdio buffers, and ChildWait
// reaps the child once.
pid_t ChildStart(const std::function<int()> &step, uint64_t fileSizeLimit, unsigned timeoutSeconds) {
  pid_t child = fork();
  if (child != 0) return child;
  alarm(timeoutSeconds);  // the default action ends the child
  if (fileSizeLimit) {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(250);
  }
  _exit(step() & 0xff);
}

int ChildWait(pid_t child) {
  if (child < 0) return -1;
  int status = 0;
  // A signal handled by the parent can interrupt the wait, so EINTR starts it again.
  while (waitpid(child, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int ChildRun(const std::function<int()> &step, uint64_t fileSizeLimit, unsigned timeoutSeconds) {
  return ChildWait(ChildStart(step, fileSizeLimit, timeoutSeconds));
}
