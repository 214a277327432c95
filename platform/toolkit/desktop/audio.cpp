// Desktop audio output through PortAudio (ALSA, PulseAudio or PipeWire, JACK):
// the output devices, and streams in three formats that call the pull function.
#include <alsa/asoundlib.h>
#include <jack/jack.h>
#include <pa_jack.h>
#include <portaudio.h>
#include <stdio.h>
#include <string.h>

#include <atomic>
#include <mutex>

#include "platform/toolkit/audio.h"

struct ToolkitAudioStream {
  PaStream *stream;
  ToolkitAudioPull pull;
  void *user;
  int channels;
  bool separateChannels;
  int bytesPerSample;
  bool jack;  // on the JACK host API
};

namespace {

std::mutex audioLock;
bool audioReady = false;  // PortAudio is initialised
int openStreams = 0;
// PortAudio cannot let go of a JACK client whose server went away: closing its
// stream waits for ever and terminating crashes in libjack. A client of our
// own on the same server tells when that happened; from then on the audio
// system is left alone (no devices, no streams), and streams closed on it
// are kept here unclosed.
std::atomic<bool> jackLost{false};
jack_client_t *jackWatch = nullptr;
// A plain array, so that it still holds them when the program's end is checked for leaks.
constexpr int LOST_STREAMS_MAX = 16;
ToolkitAudioStream *lostStreams[LOST_STREAMS_MAX];
int lostStreamCount = 0;

// ALSA reports every device it probes and cannot open; the list says enough.
void AlsaQuiet(const char *, int, const char *, int, const char *, ...) {}

// JACK reports a server that is not running on every attempt; an empty list says so.
void JackQuiet(const char *) {}

void JackWatchShutdown(void *) { jackLost.store(true); }

// Under audioLock. Initialises PortAudio afresh so that the list is current.
void AudioRestart() {
  if (audioReady) Pa_Terminate();
  if (jackWatch) jack_client_close(jackWatch);
  jackWatch = nullptr;
  snd_lib_error_set_handler(AlsaQuiet);
  jack_set_error_function(JackQuiet);
  jack_set_info_function(JackQuiet);
  PaJack_SetClientName("Solvane");
  audioReady = Pa_Initialize() == paNoError;
  // Watches the server PortAudio's JACK client joined, when there is one.
  jack_status_t status;
  jackWatch = audioReady ? jack_client_open("Solvane watch", JackNoStartServer, &status) : nullptr;
  if (jackWatch) {
    jack_on_shutdown(jackWatch, JackWatchShutdown, nullptr);
    if (jack_activate(jackWatch) != 0) {
      jack_client_close(jackWatch);
      jackWatch = nullptr;
    }
  }
}

PaSampleFormat AudioSampleFormat(ToolkitSampleFormat format) {
  switch (format) {
    case TOOLKIT_SAMPLE_FLOAT32: return paFloat32;
    case TOOLKIT_SAMPLE_INT32: return paInt32;
    case TOOLKIT_SAMPLE_INT16: return paInt16;
  }
  return 0;
}

int AudioBytesPerSample(ToolkitSampleFormat format) { return format == TOOLKIT_SAMPLE_INT16 ? 2 : 4; }

int AudioCallback(const void *, void *output, unsigned long frames, const PaStreamCallbackTimeInfo *,
                  PaStreamCallbackFlags, void *data) {
  ToolkitAudioStream *stream = static_cast<ToolkitAudioStream *>(data);
  ToolkitAudioBuffer buffers[TOOLKIT_AUDIO_BUFFERS_MAX];
  int count = 0;
  uint32_t sampleBytes = static_cast<uint32_t>(frames) * stream->bytesPerSample;
  if (stream->separateChannels) {
    void **channels = static_cast<void **>(output);
    for (int i = 0; i < stream->channels; i++) {
      if (i < TOOLKIT_AUDIO_BUFFERS_MAX)
        buffers[count++] = {1, sampleBytes, channels[i]};
      else
        memset(channels[i], 0, sampleBytes);  // beyond what a pull can be handed
    }
  } else {
    buffers[count++] = {stream->channels, sampleBytes * stream->channels, output};
  }
  stream->pull(stream->user, buffers, count, static_cast<uint32_t>(frames));
  return paContinue;
}

}  // namespace

int ToolkitAudioListDevices(ToolkitAudioDevice *devices, int max) {
  std::lock_guard<std::mutex> hold(audioLock);
  if (jackLost) return 0;
  if (openStreams == 0) AudioRestart();
  if (!audioReady) return 0;
  int total = Pa_GetDeviceCount();
  PaDeviceIndex defaultOutput = Pa_GetDefaultOutputDevice();
  int count = 0;
  for (int i = 0; i < total; i++) {
    const PaDeviceInfo *info = Pa_GetDeviceInfo(i);
    if (!info || info->maxOutputChannels < 1) continue;
    if (devices && count < max) {
      ToolkitAudioDevice *device = &devices[count];
      const PaHostApiInfo *api = Pa_GetHostApiInfo(info->hostApi);
      device->id = i;
      snprintf(device->name, sizeof(device->name), "%s", info->name ? info->name : "");
      snprintf(device->system, sizeof(device->system), "%s", api && api->name ? api->name : "");
      device->outputChannels = info->maxOutputChannels;
      device->sampleRate = info->defaultSampleRate;
      device->isDefault = i == defaultOutput;
    }
    count++;
  }
  return count;
}

ToolkitAudioResult ToolkitAudioStreamOpen(const ToolkitAudioRequest *request, ToolkitAudioPull pull, void *user,
                                          ToolkitAudioStream **stream, ToolkitAudioFormat *format) {
  *stream = nullptr;
  if (!request || !pull) return TOOLKIT_AUDIO_OPEN_FAILED;
  std::lock_guard<std::mutex> hold(audioLock);
  if (jackLost || !audioReady || request->device < 0 || request->device >= Pa_GetDeviceCount()) return TOOLKIT_AUDIO_NO_DEVICE;
  const PaDeviceInfo *info = Pa_GetDeviceInfo(request->device);
  if (!info || info->maxOutputChannels < 1) return TOOLKIT_AUDIO_NO_DEVICE;
  PaSampleFormat sampleFormat = AudioSampleFormat(request->format);
  if (!sampleFormat || request->channels < 1) return TOOLKIT_AUDIO_FORMAT_REFUSED;
  PaStreamParameters parameters{};
  parameters.device = request->device;
  parameters.channelCount = request->channels;
  parameters.sampleFormat = sampleFormat | (request->separateChannels ? paNonInterleaved : 0);
  parameters.suggestedLatency = info->defaultLowOutputLatency;
  double rate = request->sampleRate > 0 ? request->sampleRate : info->defaultSampleRate;
  if (Pa_IsFormatSupported(nullptr, &parameters, rate) != paFormatIsSupported) return TOOLKIT_AUDIO_FORMAT_REFUSED;
  const PaHostApiInfo *api = Pa_GetHostApiInfo(info->hostApi);
  ToolkitAudioStream *opened =
      new ToolkitAudioStream{nullptr, pull, user, request->channels, request->separateChannels,
                             AudioBytesPerSample(request->format), api && api->type == paJACK};
  unsigned long frames = request->framesPerBuffer ? request->framesPerBuffer : paFramesPerBufferUnspecified;
  if (Pa_OpenStream(&opened->stream, nullptr, &parameters, rate, frames, paNoFlag, AudioCallback, opened) !=
      paNoError) {
    delete opened;
    return TOOLKIT_AUDIO_OPEN_FAILED;
  }
  openStreams++;
  if (format) {
    const PaStreamInfo *streamInfo = Pa_GetStreamInfo(opened->stream);
    *format = {request->format, request->channels, request->separateChannels,
               streamInfo ? streamInfo->sampleRate : rate};
  }
  *stream = opened;
  return TOOLKIT_AUDIO_OK;
}

ToolkitAudioResult ToolkitAudioStreamStart(ToolkitAudioStream *stream) {
  if (!stream) return TOOLKIT_AUDIO_START_FAILED;
  return Pa_StartStream(stream->stream) == paNoError ? TOOLKIT_AUDIO_OK : TOOLKIT_AUDIO_START_FAILED;
}

void ToolkitAudioStreamClose(ToolkitAudioStream *stream) {
  if (!stream) return;
  if (stream->jack && jackLost) {
    std::lock_guard<std::mutex> hold(audioLock);
    if (lostStreamCount < LOST_STREAMS_MAX) lostStreams[lostStreamCount++] = stream;
    return;
  }
  if (Pa_IsStreamActive(stream->stream) == 1) Pa_StopStream(stream->stream);
  Pa_CloseStream(stream->stream);
  delete stream;
  std::lock_guard<std::mutex> hold(audioLock);
  openStreams--;
}

void ToolkitAudioTerminate() {
  std::lock_guard<std::mutex> hold(audioLock);
  if (!audioReady || openStreams > 0 || jackLost) return;
  Pa_Terminate();
  if (jackWatch) jack_client_close(jackWatch);
  jackWatch = nullptr;
  audioReady = false;
}
