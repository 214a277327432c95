// The standalone's process-wide state (its one instance, the device lists and
// choices, tempo, buffer size, output stream, MIDI input, warnings) and its start-up.
#pragma once
#include <stdint.h>
#include <wchar.h>

#include "platform/toolkit/audio.h"

struct MyPlugin;
struct ToolkitMidiInput;

// The output devices with output channels: ids and UTF-32 names in parallel;
// chosen is the system default output's position after a listing.
struct StandaloneAudioDeviceList {
  int *ids;
  wchar_t **names;
  int *channels;  // output channels
  uint64_t count;
  uint64_t capacity;
  uint64_t chosen;
};

// The MIDI sources: display names as UTF-8 (for matching) and UTF-32 (for
// menus and the preference) in parallel.
struct StandaloneMidiSourceList {
  char **names;
  wchar_t **wideNames;
  uint64_t count;
  uint64_t capacity;
  uint64_t chosen;
};

// Warning texts in the order they arose; the texts are constants.
struct StandaloneWarningList {
  const wchar_t **items;
  uint64_t count;
  uint64_t capacity;
};

struct StandaloneBufferSize {
  const wchar_t *name;
  uint32_t frames;
};
constexpr int STANDALONE_BUFFER_SIZE_COUNT = 4;
constexpr uint64_t STANDALONE_BUFFER_SIZE_DEFAULT = 2;
extern const StandaloneBufferSize StandaloneBufferSizes[STANDALONE_BUFFER_SIZE_COUNT];

// How the render callback writes the device's samples; any other value writes silence.
enum StandaloneSampleFormatMode : uint8_t {
  SAMPLE_FORMAT_NONE = 0,
  SAMPLE_FORMAT_FLOAT32 = 1,
  SAMPLE_FORMAT_INT32 = 2,
  SAMPLE_FORMAT_INT16 = 3,
};

struct StandaloneShellRecord {
  MyPlugin *instance;
  double tempo;  // beats per minute, 30..300, under noteListMutex
  StandaloneAudioDeviceList audioDevices;
  wchar_t *outputName;  // the current output device, null for none
  int outputId;
  uint64_t bufferSizeIndex;
  ToolkitAudioStream *stream;  // the open output, or null
  uint8_t started;
  uint8_t streamLost;  // the stream stopped being pulled: its sound server may be gone
  ToolkitAudioFormat streamFormat;
  double deviceSampleRate;
  uint8_t sampleFormatMode;  // touched by the audio thread and by the set-up while no stream runs
  float *scratch;            // 2 × scratchFrames interleaved floats
  uint32_t scratchFrames;
  StandaloneMidiSourceList midiSources;
  wchar_t *midiWideName;  // the current MIDI input, null for none
  char *midiName;
  ToolkitMidiInput *midiInput;
  StandaloneWarningList warnings;
};

extern StandaloneShellRecord StandaloneShell;

// Warning texts of the start-up.
extern const wchar_t STANDALONE_WARNING_NO_AUDIO[];  // S1
extern const wchar_t STANDALONE_WARNING_NO_MIDI[];   // S2

// Appends a constant text to the warnings (dropped when memory runs out).
void StandaloneWarningAdd(const wchar_t *text);
void StandaloneWarningsClear();

// "$HOME/Library/Preferences", made when missing so that settings are kept.
// False when HOME is unset or the folders cannot be made.
bool StandalonePreferencesFolderMake();

// The start-up up to the event loop: the instance and its editor (shown),
// noteListMutex, the application's instance, the device lists, the tempo
// and buffer size from the preferences, and the devices opened. False, with
// nothing started, when the instance cannot start (the resource pack is
// missing or damaged).
bool StandaloneHostStart(MyPlugin *instance);
// Chooses and opens the output and the MIDI input from the lists and the
// preferences, then releases every note.
void StandaloneHostOpenDevices();
// The tempo a stored text stands for: its first 15 characters as a decimal
// number, 30..300; 135 without a text.
double StandaloneTempoFromText(const wchar_t *text);
// Sets the tempo under noteListMutex.
void StandaloneTempoSet(double tempo);
double StandaloneTempoGet();

// Closes the output stream and the MIDI input, for the program's end.
void StandaloneHostCloseDevices();
// Lets go of the output stream: closes it, also one lost with its sound
// server (the audio system lets go of that without waiting).
void StandaloneAudioStreamRelease();

// Audio output (audio_output.cpp).
void StandaloneHostListAudioDevices();
void StandaloneHostOpenAudioOutput();
void StandaloneAudioDeviceListFree();
// The pull callback of the output stream.
void StandaloneHostRenderCallback(void *user, ToolkitAudioBuffer *buffers, int bufferCount, uint32_t frames);
// How many times the output has been pulled since the program started.
uint64_t StandaloneAudioPullCount();
// One engine block of frames into scratch (2 × frames interleaved floats).
void StandaloneHostRender(float *scratch, uint32_t frames);
// Writes count samples (each the float clamped to -1..1) into out in the mode's
// format, stride samples apart; false for a mode that writes nothing.
bool StandaloneSamplesConvert(uint8_t mode, const float *in, uint64_t inStride, void *out, uint64_t outStride,
                              uint64_t count);

// MIDI input (midi_input.cpp).
void StandaloneHostListMidiSources();
void StandaloneHostOpenMidiInput();
void StandaloneMidiSourceListFree();
// The input's receive function: the bytes of one packet list.
void StandaloneHostMidiReadProc(void *user, const uint8_t *bytes, uint64_t count);

// Sets a name pair: takes copies; null clears.
void StandaloneCurrentOutputSet(const wchar_t *name, int id);
void StandaloneCurrentMidiSet(const char *name, const wchar_t *wideName);
