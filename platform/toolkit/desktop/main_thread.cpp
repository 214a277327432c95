// Desktop main loop: start-up on the display, functions handed over from
// worker threads to GLib's main context, and the pump that runs them.
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/toolkit/desktop/internal.h"

namespace {

enum DesktopWaitState : uint8_t { DESKTOP_WAIT_QUEUED, DESKTOP_WAIT_RUNNING, DESKTOP_WAIT_DONE, DESKTOP_WAIT_CANCELLED };

// Shared by the waiting thread and the idle callback: whichever is last frees it.
struct DesktopWait {
  ToolkitMainThreadFunction function;
  void *user;
  DesktopWaitState state;
  int owners;
};

// How often a waiting thread asks its cancel check.
constexpr std::chrono::milliseconds CancelPollInterval(2);

std::mutex waitLock;
std::condition_variable waitChanged;
std::atomic<bool> ready{false};
std::atomic<bool> mainThreadKnown{false};
std::thread::id mainThread;
std::atomic<uint64_t> delivered{0};
GMainLoop *runLoop = nullptr;

// Under waitLock.
void WaitRelease(DesktopWait *wait) {
  if (--wait->owners == 0) delete wait;
}

gboolean WaitRun(gpointer data) {
  DesktopWait *wait = static_cast<DesktopWait *>(data);
  {
    std::lock_guard<std::mutex> hold(waitLock);
    if (wait->state == DESKTOP_WAIT_CANCELLED) {
      WaitRelease(wait);
      return G_SOURCE_REMOVE;
    }
    wait->state = DESKTOP_WAIT_RUNNING;
  }
  wait->function(wait->user);
  DesktopWorkDelivered();
  std::lock_guard<std::mutex> hold(waitLock);
  wait->state = DESKTOP_WAIT_DONE;
  waitChanged.notify_all();
  WaitRelease(wait);
  return G_SOURCE_REMOVE;
}

}  // namespace

bool ToolkitDesktopInitialise() {
  if (ready) return true;
  mainThread = std::this_thread::get_id();
  mainThreadKnown = true;
  // Warping the pointer during hidden-pointer drags needs X11; Wayland cannot.
  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(nullptr, nullptr)) return false;
  ready = true;
  return true;
}

bool ToolkitDesktopIsReady() { return ready; }

void DesktopWorkDelivered() { delivered++; }

bool ToolkitIsMainThread() { return mainThreadKnown && mainThread == std::this_thread::get_id(); }

bool ToolkitRunOnMainThreadAndWait(ToolkitMainThreadFunction function, void *user, ToolkitCancelCheck cancel,
                                   void *cancelUser) {
  if (!function) return false;
  if (cancel && cancel(cancelUser)) return false;
  if (ToolkitIsMainThread()) {
    function(user);  // waiting for itself would never end
    return true;
  }
  // Made and handed over under the lock, so the main thread sees it whole.
  std::unique_lock<std::mutex> hold(waitLock);
  DesktopWait *wait = new DesktopWait{function, user, DESKTOP_WAIT_QUEUED, 2};
  g_idle_add_full(G_PRIORITY_DEFAULT, WaitRun, wait, nullptr);
  while (wait->state != DESKTOP_WAIT_DONE) {
    if (!cancel) {
      waitChanged.wait(hold);
      continue;
    }
    if (wait->state == DESKTOP_WAIT_QUEUED) {
      // The check runs unlocked: it may read anything, even call the toolkit.
      hold.unlock();
      bool stop = cancel(cancelUser);
      hold.lock();
      if (stop && wait->state == DESKTOP_WAIT_QUEUED) {
        wait->state = DESKTOP_WAIT_CANCELLED;  // the idle callback frees it unrun
        WaitRelease(wait);
        return false;
      }
    }
    waitChanged.wait_for(hold, CancelPollInterval);
  }
  WaitRelease(wait);
  return true;
}

// Bounds on one pump's turns and time, so that a timer or a redraw due at
// every turn (a paint slower than the frame clock) cannot keep it from returning.
constexpr int PumpTurnsMax = 10000;
constexpr auto PumpTimeMax = std::chrono::milliseconds(50);

uint64_t ToolkitMainThreadPump() {
  if (!ToolkitIsMainThread()) return 0;
  uint64_t before = delivered;
  auto end = std::chrono::steady_clock::now() + PumpTimeMax;
  for (int turn = 0; turn < PumpTurnsMax && g_main_context_iteration(nullptr, FALSE); turn++) {
    if (std::chrono::steady_clock::now() >= end) break;
  }
  return delivered - before;
}

void ToolkitDesktopRun() {
  if (!ToolkitIsMainThread() || runLoop) return;
  runLoop = g_main_loop_new(nullptr, FALSE);
  g_main_loop_run(runLoop);
  g_main_loop_unref(runLoop);
  runLoop = nullptr;
}

void ToolkitDesktopQuit() {
  if (runLoop) g_main_loop_quit(runLoop);
}
