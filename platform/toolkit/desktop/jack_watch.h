// A JACK client that only tells whether its server went away, for clients
// made by a library that cannot tell it (RtMidi's MIDI input).
#pragma once

struct DesktopJackWatch;

// A client of the server JACK_DEFAULT_SERVER names; null when none answers.
DesktopJackWatch *DesktopJackWatchOpen();
// Whether the server the watch joined went away (another of the same name may run now).
bool DesktopJackWatchServerGone(const DesktopJackWatch *watch);
// Closes the watch; null does nothing.
void DesktopJackWatchClose(DesktopJackWatch *watch);
