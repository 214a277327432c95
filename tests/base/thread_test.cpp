// Worker threads: start, poll, join, free, and a start that fails.
#include "base/thread.h"

#include <atomic>
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Gate {
  std::atomic<bool> open{false};
  std::atomic<int> runs{0};
};

void GateJob(void *user) {
  Gate *gate = static_cast<Gate *>(user);
  while (!gate->open.load()) usleep(100);
  gate->runs++;
}

}  // namespace

TEST(WorkerThread, TryJoinWaitsForTheJobThenJoinsOnce) {
  WorkerThread thread = {};
  Gate gate;
  ASSERT_EQ(WorkerThreadStart(&thread, GateJob, &gate), 0);
  EXPECT_TRUE(WorkerThreadIsStarted(&thread));
  for (int i = 0; i < 20; i++) EXPECT_FALSE(WorkerThreadTryJoin(&thread));
  gate.open = true;
  while (!WorkerThreadTryJoin(&thread)) usleep(100);
  EXPECT_EQ(gate.runs.load(), 1);
  EXPECT_TRUE(thread.joined);
  EXPECT_TRUE(WorkerThreadTryJoin(&thread));
  WorkerThreadJoin(&thread);  // already joined: no second pthread_join
  WorkerThreadFreeJob(&thread);
  EXPECT_FALSE(WorkerThreadIsStarted(&thread));
  EXPECT_EQ(thread.job, nullptr);

  // The record is ready for the next job.
  Gate second;
  second.open = true;
  ASSERT_EQ(WorkerThreadStart(&thread, GateJob, &second), 0);
  WorkerThreadJoin(&thread);
  EXPECT_EQ(second.runs.load(), 1);
  WorkerThreadFreeJob(&thread);
}

TEST(WorkerThread, NeverStartedRecordJoinsWithoutWaiting) {
  WorkerThread thread = {};
  EXPECT_TRUE(WorkerThreadTryJoin(&thread));
  WorkerThreadJoin(&thread);
  WorkerThreadFreeJob(&thread);
  EXPECT_FALSE(WorkerThreadIsStarted(&thread));
}

TEST(WorkerThread, FailedStartCountsAsJoinedAndNotRunning) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizer runtime cannot run out of address space gracefully";
#else
  // In a child whose address space has no room for another thread stack, so
  // that pthread_create really fails.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Stacks of finished threads are cached and reused, so start threads
    // until one needs fresh memory and fails.
    WorkerThread threads[64] = {};
    Gate gate;
    free(malloc(4096));
    long pages = 0;
    FILE *statm = fopen("/proc/self/statm", "r");
    if (!statm || fscanf(statm, "%ld", &pages) != 1) _exit(5);
    fclose(statm);
    rlim_t limit = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (64 << 10);
    struct rlimit room = {limit, limit};
    if (setrlimit(RLIMIT_AS, &room) != 0) _exit(6);
    int failed = -1;
    for (int i = 0; i < 64 && failed < 0; i++)
      if (WorkerThreadStart(&threads[i], GateJob, &gate) != 0) failed = i;
    if (failed < 0) _exit(3);
    WorkerThread *thread = &threads[failed];
    bool ok = WorkerThreadIsStarted(thread) && thread->joined && !thread->job->running.load() &&
              WorkerThreadTryJoin(thread);
    gate.open = true;
    for (int i = 0; i <= failed; i++) {
      WorkerThreadJoin(&threads[i]);
      WorkerThreadFreeJob(&threads[i]);
    }
    _exit(ok ? 0 : 4);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
#endif
}
