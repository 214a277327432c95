// The stand-in toolkit's MIDI input: the sources of every MIDI system, and an
// input port connected to one of them that delivers its bytes.
#pragma once
#include <stdint.h>

constexpr int TOOLKIT_MIDI_NAME_MAX = 256;

enum ToolkitMidiSystem : uint8_t {
  TOOLKIT_MIDI_ALSA,  // the ALSA sequencer
  TOOLKIT_MIDI_JACK,
};

struct ToolkitMidiSource {
  ToolkitMidiSystem system;
  char name[TOOLKIT_MIDI_NAME_MAX];  // UTF-8, the display name
};

// Lists the sources, ALSA sequencer ones first, then JACK ones. Writes at most
// max and returns how many there are; a system that is not running adds none.
int ToolkitMidiListSources(ToolkitMidiSource *sources, int max);

// Called on the MIDI system's thread with the bytes of one or more messages.
typedef void (*ToolkitMidiReceive)(void *user, const uint8_t *bytes, uint64_t count);

enum ToolkitMidiResult : uint8_t {
  TOOLKIT_MIDI_OK,
  TOOLKIT_MIDI_NO_SOURCE,       // no source has that name
  TOOLKIT_MIDI_CLIENT_FAILED,
  TOOLKIT_MIDI_PORT_FAILED,
  TOOLKIT_MIDI_CONNECT_FAILED,
};

struct ToolkitMidiInput;

// Opens a client and an input port of those names and connects it to the first
// source (in listing order) whose name equals sourceName. On failure *input is null.
ToolkitMidiResult ToolkitMidiInputOpen(const char *sourceName, const char *clientName, const char *portName,
                                       ToolkitMidiReceive receive, void *user, ToolkitMidiInput **input);
// Disconnects and frees; receive is not called after it returns. Null does nothing.
void ToolkitMidiInputClose(ToolkitMidiInput *input);
