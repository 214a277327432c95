// The stand-in toolkit's audio output: the output devices, the sample formats
// a stream can take, and the pull callback that fills the device's buffers.
#pragma once
#include <stdint.h>

enum ToolkitSampleFormat : uint8_t {
  TOOLKIT_SAMPLE_FLOAT32 = 1,
  TOOLKIT_SAMPLE_INT32 = 2,
  TOOLKIT_SAMPLE_INT16 = 3,
};

constexpr int TOOLKIT_AUDIO_NAME_MAX = 256;

struct ToolkitAudioDevice {
  int id;                              // valid until the next listing
  char name[TOOLKIT_AUDIO_NAME_MAX];   // UTF-8
  char system[64];                     // the audio system that offers it
  int outputChannels;
  double sampleRate;                   // the device's own rate
  bool isDefault;                      // the system's default output
};

// Lists the devices with output channels afresh; while a stream is open the
// list stays as it was. Writes at most max devices and returns how many there
// are; 0 when there is no audio system or no device, never an error.
int ToolkitAudioListDevices(ToolkitAudioDevice *devices, int max);

// One buffer of the device: channels interleaved, byteSize bytes.
struct ToolkitAudioBuffer {
  int channels;
  uint32_t byteSize;
  void *data;
};
constexpr int TOOLKIT_AUDIO_BUFFERS_MAX = 8;

// Called on the audio system's thread for every period: fills the buffers,
// frames samples per channel in the stream's format.
typedef void (*ToolkitAudioPull)(void *user, ToolkitAudioBuffer *buffers, int bufferCount, uint32_t frames);

struct ToolkitAudioRequest {
  int device;                  // an id from the last listing
  int channels;
  ToolkitSampleFormat format;
  bool separateChannels;       // one buffer of one channel each, else one interleaved buffer
  uint32_t framesPerBuffer;    // 0: the device's period
  double sampleRate;           // 0: the device's own rate
};

enum ToolkitAudioResult : uint8_t {
  TOOLKIT_AUDIO_OK,
  TOOLKIT_AUDIO_NO_DEVICE,       // no such device in the last listing
  TOOLKIT_AUDIO_FORMAT_REFUSED,  // the device takes no stream of that layout and format
  TOOLKIT_AUDIO_OPEN_FAILED,
  TOOLKIT_AUDIO_START_FAILED,
};

// What an open stream runs at.
struct ToolkitAudioFormat {
  ToolkitSampleFormat format;
  int channels;
  bool separateChannels;
  double sampleRate;
};

struct ToolkitAudioStream;

// Opens a stream (not started yet) and describes its format; on failure
// *stream is null.
ToolkitAudioResult ToolkitAudioStreamOpen(const ToolkitAudioRequest *request, ToolkitAudioPull pull, void *user,
                                          ToolkitAudioStream **stream, ToolkitAudioFormat *format);
ToolkitAudioResult ToolkitAudioStreamStart(ToolkitAudioStream *stream);
// Stops the stream (the pull callback is not called after it returns) and
// frees it; a stream whose sound server went away is let go of without
// waiting for it. Null does nothing.
void ToolkitAudioStreamClose(ToolkitAudioStream *stream);

// Lets go of the audio system (the sound servers' clients with it) when no
// stream is open; the next listing starts it again. For the program's end.
void ToolkitAudioTerminate();
