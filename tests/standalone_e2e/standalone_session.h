// One standalone on a private JACK server, for end-to-end tests and the
// latency benchmark: the server, a private HOME, the recording client, the shell.
#pragma once
#include <stdint.h>

#include <string>

#include "tests/platform/desktop/servers.h"
#include "tests/standalone_e2e/jack_recorder.h"

struct MyPlugin;

// Magnitude above which a recorded sample counts as sound (-80 dBFS).
constexpr float SESSION_SOUND_THRESHOLD = 1e-4f;

struct StandaloneSession {
  TestServer jack;
  JackRecorder *recorder;
  MyPlugin *instance;
  std::string audioDevice;  // the JACK output device as the audio system lists it
};

// Whether jackd is installed; why not, when it is not.
bool StandaloneSessionPossible(std::string *why);
// Starts jackd (dummy driver, 48 kHz, 256 frames), points HOME at a fresh folder whose preferences choose the JACK
// output and the recorder's MIDI port, opens the recorder (room for
// recordSeconds), starts the standalone's shell and connects its outputs to
// the recorder. Once per process. False with the reason.
bool StandaloneSessionStart(StandaloneSession *session, double recordSeconds, std::string *why);
// Connects the standalone's audio outputs to the recorder again (after its
// output was opened anew) and waits a few periods; false when none connect.
bool StandaloneSessionConnect(StandaloneSession *session);
// Closes the standalone's devices, the recorder and the server.
void StandaloneSessionStop(StandaloneSession *session);

// One note as recorded: frames count from the recorder's first period.
struct SessionNote {
  uint64_t on, off;    // the periods in which the note-on and the note-off went out
  uint64_t onset;      // first frame of sound at or after on; UINT64_MAX for none
  uint64_t lastSound;  // last frame of sound before the recording's end
  uint64_t end;        // frames recorded when the note was done
  uint64_t xruns;      // late periods while the measured parts were recorded
  int attempt;         // notes played before this one by the same call
};
// Plays key (velocity 100, channel 1) for holdSeconds, waits tailSeconds.
bool StandaloneSessionPlayNote(StandaloneSession *session, uint8_t key, double holdSeconds, double tailSeconds,
                               SessionNote *note);
// The same, played again (up to attempts times in all) while a late period
// broke the parts measured (the start and a second after it, the release and
// what follows): a machine busy with other work drops periods.
bool StandaloneSessionPlayNoteWhole(StandaloneSession *session, uint8_t key, double holdSeconds, double tailSeconds,
                                    int attempts, SessionNote *note);
// The first frame in from..to whose left or right sample is sound; to for none.
uint64_t SessionSoundFirst(const JackRecorder *recorder, uint64_t from, uint64_t to);
// The last such frame; from for none.
uint64_t SessionSoundLast(const JackRecorder *recorder, uint64_t from, uint64_t to);
