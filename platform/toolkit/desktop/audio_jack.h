// Desktop audio output straight on a JACK server: its one output device and
// streams of a client of their own, which can be let go of after the server went away.
#pragma once
#include <stdint.h>

#include "platform/toolkit/audio.h"

struct DesktopJackStream;

// The id the JACK output device has in every listing (beyond any other system's).
constexpr int DESKTOP_JACK_DEVICE_ID = 1 << 20;
// The system name the JACK device is listed under.
extern const char DESKTOP_JACK_SYSTEM[];

// Asks the server now; true with the device when one runs with playback ports.
bool DesktopJackDeviceFind(ToolkitAudioDevice *device);
// Opens a client of the server with one port per channel (not active yet).
ToolkitAudioResult DesktopJackStreamOpen(const ToolkitAudioRequest *request, ToolkitAudioPull pull, void *user,
                                         DesktopJackStream **stream, ToolkitAudioFormat *format);
// Activates the client and connects its ports to the playback ports.
ToolkitAudioResult DesktopJackStreamStart(DesktopJackStream *stream);
// Closes the client (also after its server went away, without waiting) and frees the stream.
void DesktopJackStreamClose(DesktopJackStream *stream);
// Whether the stream's server went away.
bool DesktopJackStreamLost(const DesktopJackStream *stream);
