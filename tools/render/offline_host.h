// The offline host: one synthesizer instance driven block by block the way the
// shells drive it, with MIDI events applied at their exact frame.
#pragma once
#include <stdint.h>

#include <string>

struct MyPlugin;

// One MIDI channel message at an absolute frame of the render (frames count
// from the host's creation).
struct OfflineEvent {
  uint64_t frame;
  uint8_t status;
  uint8_t data1;
  uint8_t data2;
};

struct OfflineHost {
  MyPlugin *instance;
  float sampleRate;    // Hz
  uint32_t blockSize;  // frames per host block
  float tempo;         // beats per minute
  uint64_t position;   // frames rendered so far
};

constexpr float OFFLINE_RATE_MINIMUM = 8000.0f;
constexpr float OFFLINE_RATE_MAXIMUM = 192000.0f;
constexpr uint32_t OFFLINE_BLOCK_MAXIMUM = 65536;
constexpr float OFFLINE_TEMPO_MINIMUM = 20.0f;
constexpr float OFFLINE_TEMPO_MAXIMUM = 999.0f;

// Creates and initialises the instance. False, with the host zeroed, when a
// setting is out of range (message in error) or memory runs out.
bool OfflineHostCreate(OfflineHost *host, float sampleRate, uint32_t blockSize, float tempo, std::string *error);
// Frees the render state and the instance; the host is zeroed.
void OfflineHostDestroy(OfflineHost *host);

// Sets one parameter as the editor does: the live value and the current
// patch's value, under ParameterMutex, and requests a reset. False for an
// index outside the table. The value is stored as given.
bool OfflineHostSetParameter(OfflineHost *host, int32_t index, float value);

// The number of host blocks in a render of frames: the length of the voice
// count array OfflineHostRender fills.
uint64_t OfflineHostBlockCount(const OfflineHost *host, uint64_t frames);

// Renders frames of interleaved stereo into out (2 × frames floats) starting
// at host->position. Events must be in frame order and lie in this render;
// each host block is split at every event frame, so an event takes effect at
// its own sample. voiceCounts, when not null, receives the number of sounding
// voices after each host block. False with a message, and nothing rendered,
// when the events are out of order or outside the render.
bool OfflineHostRender(OfflineHost *host, const OfflineEvent *events, uint64_t eventCount, uint64_t frames, float *out,
                       uint32_t *voiceCounts, std::string *error);
