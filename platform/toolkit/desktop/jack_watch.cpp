// JACK clients closed as soon as their server goes away, on a thread of their
// own, and the watch client that tells a MIDI input whether its server went away.
#include "platform/toolkit/desktop/jack_watch.h"

namespace {

// Makes sure a JACK client is closed exactly once, by a helper thread when its server shuts down
// or by its owner, whichever claims it first through an atomic exchange. The shutdown callback
// only posts a semaphore; the thread wakes, tries the claim and closes. The watch adds a flag, set
// in that callback, which other code can poll.
enum JackCloserBy : uint8_t {
  JACK_CLOSER_NOBODY,
  JACK_CLOSER_THREAD,
  JACK_CLOSER_OWNER,
};

void JackQuiet(const char *) {}

void *JackCloserRun(void *data) {
  DesktopJackCloser *closer = static_cast<DesktopJackCloser *>(data);
  // A signal can interrupt the wait, so it is repeated until a post arrives.
  while (sem_wait(&closer->wake) != 0) {
  }
  uint8_t nobody = JACK_CLOSER_NOBODY;
  if (closer->by.compare_exchange_strong(nobody, JACK_CLOSER_THREAD)) jack_client_close(closer->client);
  return nullptr;
}

}  // namespace

void DesktopJackCloserStart(DesktopJackCloser *closer, jack_client_t *client) {
  closer->client = client;
  closer->by.store(JACK_CLOSER_NOBODY);
  sem_init(&closer->wake, 0, 0);
  // Without a thread, the owner's close is the one that closes the client.
  closer->threadStarted = pthread_create(&closer->thread, nullptr, JackCloserRun, closer) == 0;
}

void DesktopJackCloserServerGone(DesktopJackCloser *closer) { sem_post(&closer->wake); }

void DesktopJackCloserClose(DesktopJackCloser *closer) {
  uint8_t nobody = JACK_CLOSER_NOBODY;
  bool owner = closer->by.compare_exchange_strong(nobody, JACK_CLOSER_OWNER);
  // Closing deactivates first: the client's callbacks have ended when it returns.
  if (owner) jack_client_close(closer->client);
  if (closer->threadStarted) {
    // Wakes a thread that is still waiting; it then loses the claim and ends. The join also waits
    // out a close the thread had begun, and must precede destroying the semaphore.
    sem_post(&closer->wake);
    pthread_join(closer->thread, nullptr);
  }
  sem_destroy(&closer->wake);
}

struct DesktopJackWatch {
  DesktopJackCloser closer;
  std::atomic<bool> gone;
};

namespace {

void WatchShutdown(void *data) {
  DesktopJackWatch *watch = static_cast<DesktopJackWatch *>(data);
  watch->gone.store(true);
  DesktopJackCloserServerGone(&watch->closer);
}

}  // namespace

DesktopJackWatch *DesktopJackWatchOpen() {
  jack_set_error_function(JackQuiet);
  jack_set_info_function(JackQuiet);
  jack_status_t status;
  jack_client_t *client = jack_client_open("Solvane watch", JackNoStartServer, &status);
  if (!client) return nullptr;
  DesktopJackWatch *watch = new DesktopJackWatch{};
  DesktopJackCloserStart(&watch->closer, client);
  // Registered before activation, as JACK requires, and after the closer started, since the
  // callback posts its semaphore.
  jack_on_shutdown(client, WatchShutdown, watch);
  if (jack_activate(client) != 0) {
    DesktopJackCloserClose(&watch->closer);
    delete watch;
    return nullptr;
  }
  return watch;
}

bool DesktopJackWatchServerGone(const DesktopJackWatch *watch) { return watch->gone.load(); }

void DesktopJackWatchClose(DesktopJackWatch *watch) {
  if (!watch) return;
  DesktopJackCloserClose(&watch->closer);
  delete watch;
}
