// A JACK client that only tells whether its server went away; it is closed as
// soon as that happens, since closing it after a new server of the same name came up crashes in libjack.
#include "platform/toolkit/desktop/jack_watch.h"

#include <jack/jack.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>

namespace {

enum WatchCloser : uint8_t {
  WATCH_CLOSER_NONE,
  WATCH_CLOSER_STARTING,
  WATCH_CLOSER_THREAD,
  WATCH_CLOSER_THREAD_FAILED,
  WATCH_CLOSER_OWNER,
};

void JackQuiet(const char *) {}

}  // namespace

struct DesktopJackWatch {
  jack_client_t *client;
  std::atomic<bool> gone;
  std::atomic<uint8_t> closer;
  pthread_t closerThread;
};

namespace {

void *WatchCloserRun(void *data) {
  jack_client_close(static_cast<DesktopJackWatch *>(data)->client);
  return nullptr;
}

void WatchShutdown(void *data) {
  DesktopJackWatch *watch = static_cast<DesktopJackWatch *>(data);
  watch->gone.store(true);
  uint8_t expected = WATCH_CLOSER_NONE;
  if (!watch->closer.compare_exchange_strong(expected, WATCH_CLOSER_STARTING)) return;
  bool started = pthread_create(&watch->closerThread, nullptr, WatchCloserRun, watch) == 0;
  watch->closer.store(started ? WATCH_CLOSER_THREAD : WATCH_CLOSER_THREAD_FAILED);
}

}  // namespace

DesktopJackWatch *DesktopJackWatchOpen() {
  jack_set_error_function(JackQuiet);
  jack_set_info_function(JackQuiet);
  jack_status_t status;
  jack_client_t *client = jack_client_open("Solvane watch", JackNoStartServer, &status);
  if (!client) return nullptr;
  DesktopJackWatch *watch = new DesktopJackWatch{};
  watch->client = client;
  jack_on_shutdown(client, WatchShutdown, watch);
  if (jack_activate(client) != 0) {
    jack_client_close(client);
    delete watch;
    return nullptr;
  }
  return watch;
}

bool DesktopJackWatchServerGone(const DesktopJackWatch *watch) { return watch->gone.load(); }

void DesktopJackWatchClose(DesktopJackWatch *watch) {
  if (!watch) return;
  uint8_t closer = WATCH_CLOSER_NONE;
  if (watch->closer.compare_exchange_strong(closer, WATCH_CLOSER_OWNER)) {
    jack_client_close(watch->client);
  } else {
    while ((closer = watch->closer.load()) == WATCH_CLOSER_STARTING) sched_yield();
    if (closer == WATCH_CLOSER_THREAD)
      pthread_join(watch->closerThread, nullptr);
    else
      jack_client_close(watch->client);
  }
  delete watch;
}
