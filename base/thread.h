// Worker threads: one job function run on its own POSIX thread, polled and
// joined by the main thread.
#pragma once
#include <atomic>
#include <pthread.h>
#include <stdint.h>

typedef void (*WorkerJobFunction)(void *user);

struct WorkerJob {
  std::atomic<bool> running;  // cleared (release) by the worker when the job returns
  void *user;
  WorkerJobFunction function;
};
static_assert(sizeof(WorkerJob) == 24, "WorkerJob is 24 bytes");

struct WorkerThread {
  pthread_t handle;
  uint8_t joined;
  uint8_t started;
  WorkerJob *job;
};

// Starts the job and returns the thread-creation error code (0 on success).
// A thread that fails to start clears running and counts as joined, so a
// later join or try-join never waits for it.
int WorkerThreadStart(WorkerThread *thread, WorkerJobFunction function, void *user);
// True when joined (now or before); false at once while the job still runs.
bool WorkerThreadTryJoin(WorkerThread *thread);
void WorkerThreadJoin(WorkerThread *thread);
// Frees the job and clears the flags, ready for the next job.
void WorkerThreadFreeJob(WorkerThread *thread);
bool WorkerThreadIsStarted(const WorkerThread *thread);
