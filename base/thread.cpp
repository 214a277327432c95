// Worker threads over pthreads.
#include "base/thread.h"

#include <new>
#include <stdlib.h>

namespace {

// Runs one job function per thread, with a heap WorkerJob shared by the worker and its owner.
// WorkerThreadStart fills the job before creating the thread, the entry function clears running
// once the job function returns, and WorkerThreadTryJoin polls that flag before it joins.
// WorkerThreadFreeJob belongs after a join, because the worker uses the job until that last store.
void *WorkerThreadEntry(void *argument) {
  WorkerJob *job = static_cast<WorkerJob *>(argument);
  job->function(job->user);
  job->running.store(false, std::memory_order_release);
  return nullptr;
}

}  // namespace

int WorkerThreadStart(WorkerThread *thread, WorkerJobFunction function, void *user) {
  void *memory = calloc(1, sizeof(WorkerJob));
  if (!memory) {
    thread->started = 1;
    thread->joined = 1;
    return -1;
  }
  WorkerJob *job = new (memory) WorkerJob{};
  thread->job = job;
  // Relaxed is enough: pthread_create orders these writes before anything the new thread reads.
  job->running.store(true, std::memory_order_relaxed);
  job->user = user;
  job->function = function;
  int error = pthread_create(&thread->handle, nullptr, WorkerThreadEntry, job);
  thread->started = 1;
  if (error) {
    job->running.store(false, std::memory_order_release);
    thread->joined = 1;
  }
  return error;
}

bool WorkerThreadTryJoin(WorkerThread *thread) {
  if (thread->joined || !thread->started || !thread->job) return true;
  // The acquire pairs with the worker's release, so once this reads false the caller also sees
  // everything the job wrote.
  if (thread->job->running.load(std::memory_order_acquire)) return false;
  pthread_join(thread->handle, nullptr);
  thread->joined = 1;
  return true;
}

void WorkerThreadJoin(WorkerThread *thread) {
  if (!thread->joined && thread->started && thread->job) pthread_join(thread->handle, nullptr);
  thread->joined = 1;
}

void WorkerThreadFreeJob(WorkerThread *thread) {
  if (thread->job) {
    thread->job->~WorkerJob();
    free(thread->job);
  }
  thread->job = nullptr;
  thread->joined = 0;
  thread->started = 0;
}

bool WorkerThreadIsStarted(const WorkerThread *thread) { return thread->started != 0; }
