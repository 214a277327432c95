// The device watch: notices an audio output that stopped pulling and a MIDI
// source that went away, and leaves a warning for the settings page.
#pragma once
#include <wchar.h>

extern const wchar_t STANDALONE_WARNING_AUDIO_STOPPED[];
extern const wchar_t STANDALONE_WARNING_MIDI_GONE[];

// Starts the thread: every stallSeconds / 4 it has the main thread check that
// the started output was pulled within stallSeconds and (every 2.5 × stallSeconds)
// that the MIDI source is still listed. A source that went away is closed and
// every note released. False when the thread cannot start.
bool StandaloneDeviceWatchStart(double stallSeconds);
// Stops the thread and waits for it; nothing happens when it never started.
void StandaloneDeviceWatchStop();
