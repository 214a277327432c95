// JACK clients closed as soon as their server goes away, and a client that
// only tells whether its server went away (for RtMidi's MIDI input, which cannot).
#pragma once
#include <jack/jack.h>
#include <pthread.h>
#include <semaphore.h>

#include <atomic>

// Closes a client on a thread of its own as soon as its server went away
// (closed only after a server of the same name came back, it would crash in
// libjack), or when its owner closes it, whichever comes first.
struct DesktopJackCloser {
  jack_client_t *client;
  std::atomic<uint8_t> by;  // who closes the client: nobody yet, the thread or the owner
  sem_t wake;
  pthread_t thread;
  bool threadStarted;
};
void DesktopJackCloserStart(DesktopJackCloser *closer, jack_client_t *client);
// From the client's shutdown callback: only wakes the thread.
void DesktopJackCloserServerGone(DesktopJackCloser *closer);
// The owner's close: the client is closed when it returns.
void DesktopJackCloserClose(DesktopJackCloser *closer);

struct DesktopJackWatch;

// A client of the server JACK_DEFAULT_SERVER names; null when none answers.
DesktopJackWatch *DesktopJackWatchOpen();
// Whether the server the watch joined went away (another of the same name may run now).
bool DesktopJackWatchServerGone(const DesktopJackWatch *watch);
// Closes the watch; null does nothing.
void DesktopJackWatchClose(DesktopJackWatch *watch);
