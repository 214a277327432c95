// Desktop audio output: ALSA, PulseAudio or PipeWire through PortAudio, and
// JACK on its own client (audio_jack.cpp); streams in three formats that call the pull function.
#include <alsa/asoundlib.h>
#include <portaudio.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <mutex>

#include "platform/toolkit/audio.h"
#include "platform/toolkit/desktop/audio_jack.h"

struct ToolkitAudioStream {
  DesktopJackStream *jack;  // a stream on the JACK server; otherwise one of PortAudio
  PaStream *stream;
  ToolkitAudioPull pull;
  void *user;
  int channels;
  bool separateChannels;
  int bytesPerSample;
};

namespace {

std::mutex audioLock;
bool audioReady = false;  // PortAudio is initialised
int openStreams = 0;      // PortAudio's
int openJackStreams = 0;
// The JACK device as the last listing without an open JACK stream found it.
bool jackListed = false;
ToolkitAudioDevice jackDevice;

// A server name no JACK server has.
constexpr char JACK_NO_SERVER[] = "solvane-portaudio-without-jack";

// ALSA reports every device it probes and cannot open; the list says enough.
void AlsaQuiet(const char *, int, const char *, int, const char *, ...) {}

// Under audioLock. Initialises PortAudio afresh so that the list is current.
// PortAudio's own JACK client cannot be let go of once its server went away
// (closing its stream waits for ever, terminating crashes in libjack), so
// PortAudio never joins a server: while it starts, the default server is one
// that does not exist. JACK is played on a client of our own instead.
void AudioRestart() {
  if (audioReady) Pa_Terminate();
  snd_lib_error_set_handler(AlsaQuiet);
  char chosen[256] = "default";  // libjack's name when none is set
  const char *set = getenv("JACK_DEFAULT_SERVER");
  if (set && *set) snprintf(chosen, sizeof(chosen), "%s", set);
  setenv("JACK_DEFAULT_SERVER", JACK_NO_SERVER, 1);
  audioReady = Pa_Initialize() == paNoError;
  setenv("JACK_DEFAULT_SERVER", chosen, 1);
}

// PortAudio's device, when it is an output of a system other than JACK.
const PaDeviceInfo *AudioPortAudioOutput(int index) {
  if (!audioReady || index < 0 || index >= Pa_GetDeviceCount()) return nullptr;
  const PaDeviceInfo *info = Pa_GetDeviceInfo(index);
  if (!info || info->maxOutputChannels < 1) return nullptr;
  const PaHostApiInfo *api = Pa_GetHostApiInfo(info->hostApi);
  return api && api->type == paJACK ? nullptr : info;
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
  if (openStreams == 0) AudioRestart();
  if (openJackStreams == 0) jackListed = DesktopJackDeviceFind(&jackDevice);
  int total = audioReady ? Pa_GetDeviceCount() : 0;
  PaDeviceIndex defaultOutput = audioReady ? Pa_GetDefaultOutputDevice() : paNoDevice;
  int count = 0;
  for (int i = 0; i < total; i++) {
    const PaDeviceInfo *info = AudioPortAudioOutput(i);
    if (!info) continue;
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
  if (jackListed) {
    if (devices && count < max) {
      devices[count] = jackDevice;
      // With no other system's default, the server's output is the default.
      devices[count].isDefault = defaultOutput == paNoDevice || !AudioPortAudioOutput(defaultOutput);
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
  if (request->device == DESKTOP_JACK_DEVICE_ID) {
    if (!jackListed) return TOOLKIT_AUDIO_NO_DEVICE;
    DesktopJackStream *jack = nullptr;
    ToolkitAudioResult result = DesktopJackStreamOpen(request, pull, user, &jack, format);
    if (result != TOOLKIT_AUDIO_OK) return result;
    ToolkitAudioStream *opened = new ToolkitAudioStream{};
    opened->jack = jack;
    openJackStreams++;
    *stream = opened;
    return TOOLKIT_AUDIO_OK;
  }
  const PaDeviceInfo *info = AudioPortAudioOutput(request->device);
  if (!info) return TOOLKIT_AUDIO_NO_DEVICE;
  PaSampleFormat sampleFormat = AudioSampleFormat(request->format);
  if (!sampleFormat || request->channels < 1) return TOOLKIT_AUDIO_FORMAT_REFUSED;
  PaStreamParameters parameters{};
  parameters.device = request->device;
  parameters.channelCount = request->channels;
  parameters.sampleFormat = sampleFormat | (request->separateChannels ? paNonInterleaved : 0);
  parameters.suggestedLatency = info->defaultLowOutputLatency;
  double rate = request->sampleRate > 0 ? request->sampleRate : info->defaultSampleRate;
  if (Pa_IsFormatSupported(nullptr, &parameters, rate) != paFormatIsSupported) return TOOLKIT_AUDIO_FORMAT_REFUSED;
  ToolkitAudioStream *opened = new ToolkitAudioStream{nullptr,   nullptr, pull, user, request->channels,
                                                      request->separateChannels, AudioBytesPerSample(request->format)};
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
  if (stream->jack) return DesktopJackStreamStart(stream->jack);
  return Pa_StartStream(stream->stream) == paNoError ? TOOLKIT_AUDIO_OK : TOOLKIT_AUDIO_START_FAILED;
}

void ToolkitAudioStreamClose(ToolkitAudioStream *stream) {
  if (!stream) return;
  if (stream->jack) {
    DesktopJackStreamClose(stream->jack);
    delete stream;
    std::lock_guard<std::mutex> hold(audioLock);
    openJackStreams--;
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
  if (!audioReady || openStreams > 0) return;
  Pa_Terminate();
  audioReady = false;
}
