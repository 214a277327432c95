// Headless main loop: functions handed over by worker threads and sheet
// answers wait in one queue, in order, until the main thread pumps.
#include "platform/toolkit/headless/headless.h"
#include "platform/toolkit/headless/queue.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

enum HeadlessWaitState : uint8_t { HEADLESS_WAIT_QUEUED, HEADLESS_WAIT_RUNNING, HEADLESS_WAIT_DONE };

// Lives on the stack of the thread that waits for its function.
struct HeadlessWait {
  HeadlessWaitState state;
};

struct HeadlessWork {
  ToolkitMainThreadFunction function;
  void *user;
  HeadlessDropFunction drop;  // sheet answers only
  HeadlessWait *wait;         // handed-over functions only
};

// How often a waiting thread asks its cancel check.
constexpr std::chrono::milliseconds CancelPollInterval(2);

std::mutex queueLock;
std::condition_variable queueChanged;
std::deque<HeadlessWork> queue;
bool mainThreadKnown = false;
std::thread::id mainThread;

// Under queueLock.
bool QueueRemoveWait(HeadlessWait *wait) {
  for (auto item = queue.begin(); item != queue.end(); ++item) {
    if (item->wait != wait) continue;
    queue.erase(item);
    return true;
  }
  return false;
}

}  // namespace

void HeadlessQueuePostAnswer(ToolkitMainThreadFunction function, void *user, HeadlessDropFunction drop) {
  std::lock_guard<std::mutex> hold(queueLock);
  queue.push_back(HeadlessWork{function, user, drop, nullptr});
}

uint64_t HeadlessQueuePendingCount() {
  std::lock_guard<std::mutex> hold(queueLock);
  return queue.size();
}

void HeadlessQueueReset() {
  std::deque<HeadlessWork> dropped;
  {
    std::lock_guard<std::mutex> hold(queueLock);
    std::deque<HeadlessWork> kept;
    for (const HeadlessWork &item : queue) (item.wait ? kept : dropped).push_back(item);
    queue.swap(kept);
    mainThreadKnown = false;
  }
  for (const HeadlessWork &item : dropped)
    if (item.drop) item.drop(item.user);
}

void ToolkitHeadlessSetMainThread() {
  std::lock_guard<std::mutex> hold(queueLock);
  mainThreadKnown = true;
  mainThread = std::this_thread::get_id();
}

bool ToolkitIsMainThread() {
  std::lock_guard<std::mutex> hold(queueLock);
  return mainThreadKnown && mainThread == std::this_thread::get_id();
}

bool ToolkitRunOnMainThreadAndWait(ToolkitMainThreadFunction function, void *user, ToolkitCancelCheck cancel,
                                   void *cancelUser) {
  if (!function) return false;
  if (cancel && cancel(cancelUser)) return false;
  if (ToolkitIsMainThread()) {
    function(user);  // waiting for itself would never end
    return true;
  }
  HeadlessWait wait{HEADLESS_WAIT_QUEUED};
  std::unique_lock<std::mutex> hold(queueLock);
  queue.push_back(HeadlessWork{function, user, nullptr, &wait});
  while (wait.state != HEADLESS_WAIT_DONE) {
    if (!cancel) {
      queueChanged.wait(hold);
      continue;
    }
    if (wait.state == HEADLESS_WAIT_QUEUED) {
      // The check runs unlocked: it may read anything, even call the toolkit.
      hold.unlock();
      bool stop = cancel(cancelUser);
      hold.lock();
      if (stop && wait.state == HEADLESS_WAIT_QUEUED) {
        QueueRemoveWait(&wait);
        return false;
      }
    }
    queueChanged.wait_for(hold, CancelPollInterval);
  }
  return true;
}

uint64_t ToolkitMainThreadPump() {
  {
    std::lock_guard<std::mutex> hold(queueLock);
    if (!mainThreadKnown) {
      mainThreadKnown = true;
      mainThread = std::this_thread::get_id();
    }
    if (mainThread != std::this_thread::get_id()) return 0;
  }
  uint64_t ran = 0;
  for (;;) {
    HeadlessWork item;
    {
      std::lock_guard<std::mutex> hold(queueLock);
      if (queue.empty()) break;
      item = queue.front();
      queue.pop_front();
      if (item.wait) item.wait->state = HEADLESS_WAIT_RUNNING;
    }
    item.function(item.user);
    ran++;
    if (item.wait) {
      // The waiting thread may return, and its record vanish, once this is seen.
      std::lock_guard<std::mutex> hold(queueLock);
      item.wait->state = HEADLESS_WAIT_DONE;
      queueChanged.notify_all();
    }
  }
  return ran;
}
