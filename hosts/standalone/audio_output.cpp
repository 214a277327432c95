// The standalone's audio output: the device list, the opening of a stream on
// the current device with its warnings, the render callback and the conversion.
#include <pthread.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>

#include "base/widestring.h"
#include "engine/instance.h"
#include "engine/note.h"
#include "engine/render.h"
#include "hosts/standalone/shell.h"

namespace {

const wchar_t WARNING_DEVICE_NAME[] = L"Could not get an audio device name. (CA3)";
const wchar_t WARNING_DEVICE[] = L"Could not set the audio output device. (CA11)";
const wchar_t WARNING_BUFFER_SIZE[] = L"Could not set the buffer size. Using the default instead. (CA25)";
const wchar_t WARNING_INITIALISE[] = L"Could not initialise the audio output unit. (CA13)";
const wchar_t WARNING_UNSUPPORTED[] = L"The output format is unsupported. (CA17)";
const wchar_t WARNING_UNCHECKED_32[] = L"Using unchecked format. (CA23)";
const wchar_t WARNING_UNCHECKED_16[] = L"Using unchecked format. (CA24)";
const wchar_t WARNING_START[] = L"Could not start audio output. (CA15)";

constexpr int LISTING_MAX = 256;

// Callbacks counted since the program started; it goes up even for a block that ends up silent.
// Relaxed order is enough because no other data is published through it.
std::atomic<uint64_t> AudioPulls;

// The stream layouts asked for, best first: the mode each gives and the note
// it leaves.
struct OutputChoice {
  ToolkitSampleFormat format;
  // True asks for one buffer per channel, false for interleaved ones. It is not kept after the
  // opening: the callback tells the layout from each buffer's channel count.
  bool separateChannels;
  uint8_t mode;
  const wchar_t *note;
};
// Tried from the top until one opens, so float comes before the integer formats and interleaved
// before separate within each format.
constexpr OutputChoice OutputChoices[] = {
    {TOOLKIT_SAMPLE_FLOAT32, false, SAMPLE_FORMAT_FLOAT32, nullptr},
    {TOOLKIT_SAMPLE_FLOAT32, true, SAMPLE_FORMAT_FLOAT32, nullptr},
    {TOOLKIT_SAMPLE_INT32, false, SAMPLE_FORMAT_INT32, WARNING_UNCHECKED_32},
    {TOOLKIT_SAMPLE_INT32, true, SAMPLE_FORMAT_INT32, WARNING_UNCHECKED_32},
    {TOOLKIT_SAMPLE_INT16, false, SAMPLE_FORMAT_INT16, WARNING_UNCHECKED_16},
    {TOOLKIT_SAMPLE_INT16, true, SAMPLE_FORMAT_INT16, WARNING_UNCHECKED_16},
};

// Adds one device to the three parallel arrays, growing them from 8 entries by doubling. False
// when memory ran out, with the list's entries as they were.
bool DeviceListAppend(StandaloneAudioDeviceList *list, int id, const char *name, int channels) {
  if (list->count == list->capacity) {
    uint64_t capacity = list->capacity ? list->capacity * 2 : 8;
    int *ids = static_cast<int *>(realloc(list->ids, capacity * sizeof(int)));
    if (!ids) return false;
    // Each pointer is stored as soon as its realloc succeeds, since the old block is gone by then.
    // The capacity rises only after all three have grown, so a failure halfway leaves some arrays
    // larger than recorded, and the next append grows them again.
    list->ids = ids;
    wchar_t **names = static_cast<wchar_t **>(realloc(list->names, capacity * sizeof(wchar_t *)));
    if (!names) return false;
    list->names = names;
    int *counts = static_cast<int *>(realloc(list->channels, capacity * sizeof(int)));
    if (!counts) return false;
    list->channels = counts;
    list->capacity = capacity;
  }
  // The name is converted before any slot is written, so a failure here leaves no half-filled
  // entry. The list owns the string until StandaloneAudioDeviceListFree.
  wchar_t *wide = WideStringFromBytes(name, -1);
  if (!wide) return false;
  list->ids[list->count] = id;
  list->names[list->count] = wide;
  list->channels[list->count] = channels;
  list->count++;
  return true;
}

// Bytes per sample of one channel; 0 for an unknown mode, which BufferFill turns into silence.
uint64_t SampleBytes(uint8_t mode) {
  switch (mode) {
    case SAMPLE_FORMAT_FLOAT32:
    case SAMPLE_FORMAT_INT32: return 4;
    case SAMPLE_FORMAT_INT16: return 2;
  }
  return 0;
}

// The sample within -1..1; NaN reads as silence.
inline float SampleClamped(float x) {
  if (x > 1.0f) return 1.0f;
  if (x < -1.0f) return -1.0f;
  // NaN fails both comparisons above and is the one value not equal to itself, so it is caught
  // here.
  return x == x ? x : 0.0f;
}

// Writes channelCount channels of the scratch, starting at firstChannel, into
// one device buffer; a buffer of any other size is zeroed.
void BufferFill(const ToolkitAudioBuffer *buffer, uint8_t mode, const float *scratch, int firstChannel,
                int channelCount, uint32_t frames) {
  uint64_t bytes = SampleBytes(mode);
  if (!buffer->data) return;
  // The size must match exactly, or the conversion could write past the buffer. For 512 frames of
  // interleaved stereo float it is 512 * 4 * 2 = 4096 bytes, for one separate 16-bit channel 512 *
  // 2 * 1 = 1024.
  if (bytes == 0 || frames == 0 || buffer->byteSize != frames * bytes * channelCount) {
    memset(buffer->data, 0, buffer->byteSize);
    return;
  }
  for (int c = 0; c < channelCount; c++) {
    void *out = static_cast<uint8_t *>(buffer->data) + c * bytes;
    // The scratch is interleaved stereo, hence the input stride of 2; the output stride is the
    // buffer's own channel count, so channel c lands in every channelCount-th sample from c on.
    StandaloneSamplesConvert(mode, scratch + firstChannel + c, 2, out, channelCount, frames);
  }
}

}  // namespace

uint64_t StandaloneAudioPullCount() { return AudioPulls.load(std::memory_order_relaxed); }

// Leaves an empty list with capacity 0 that can be filled again.
void StandaloneAudioDeviceListFree() {
  StandaloneAudioDeviceList *list = &StandaloneShell.audioDevices;
  for (uint64_t i = 0; i < list->count; i++) free(list->names[i]);
  free(list->names);
  free(list->ids);
  free(list->channels);
  *list = StandaloneAudioDeviceList{};
}

void StandaloneAudioStreamRelease() {
  StandaloneShellRecord *shell = &StandaloneShell;
  // A stream lost with its server is closed too: the audio system lets go of it without waiting.
  ToolkitAudioStreamClose(shell->stream);
  shell->stream = nullptr;
  shell->started = 0;
  shell->streamLost = 0;
}

// Appends to whatever the list already holds, so it must be emptied with
// StandaloneAudioDeviceListFree first if old entries are not to stay.
void StandaloneHostListAudioDevices() {
  StandaloneAudioDeviceList *list = &StandaloneShell.audioDevices;
  // Static, so the 256 records stay off the stack; two threads must not list at the same time.
  static ToolkitAudioDevice devices[LISTING_MAX];
  int count = ToolkitAudioListDevices(devices, LISTING_MAX);
  if (count > LISTING_MAX) count = LISTING_MAX;
  list->chosen = 0;
  for (int i = 0; i < count; i++) {
    const ToolkitAudioDevice *device = &devices[i];
    if (device->outputChannels < 1) continue;
    if (!device->name[0]) {
      StandaloneWarningAdd(WARNING_DEVICE_NAME);
      continue;
    }
    // A device that finds no memory is left out and the listing goes on.
    if (!DeviceListAppend(list, device->id, device->name, device->outputChannels)) continue;
    // An index into the kept entries, not into devices: if the first of three devices has no
    // outputs and the third is the default, chosen is 1. With no default among the kept ones it
    // stays 0.
    if (device->isDefault) list->chosen = list->count - 1;
  }
}

void StandaloneHostOpenAudioOutput() {
  StandaloneShellRecord *shell = &StandaloneShell;
  // The old stream stops first, so the callback never runs during the set-up.
  StandaloneAudioStreamRelease();

  // Stereo unless the chosen device is listed with fewer than two channels; an id not in the list
  // also gets 2.
  int channels = 2;
  for (uint64_t i = 0; i < shell->audioDevices.count; i++) {
    if (shell->audioDevices.ids[i] == shell->outputId && shell->audioDevices.channels[i] < 2) channels = 1;
  }
  uint32_t frames = StandaloneBufferSizes[shell->bufferSizeIndex < STANDALONE_BUFFER_SIZE_COUNT
                                              ? shell->bufferSizeIndex
                                              : STANDALONE_BUFFER_SIZE_DEFAULT]
                        .frames;
  ToolkitAudioStream *stream = nullptr;
  ToolkitAudioFormat format = {};
  const OutputChoice *chosen = nullptr;
  bool defaultSize = false;
  // A missing device or a failed opening ends the search with a warning, as another format would
  // not help; other failures move on to the next choice. On the early returns the shell keeps no
  // stream, since the old one was released above.
  for (const OutputChoice &choice : OutputChoices) {
    ToolkitAudioRequest request = {shell->outputId, channels, choice.format, choice.separateChannels, frames, 0};
    ToolkitAudioResult result = ToolkitAudioStreamOpen(&request, StandaloneHostRenderCallback, nullptr, &stream, &format);
    if (result == TOOLKIT_AUDIO_OPEN_FAILED) {
      // The device's own period may work where the asked one does not.
      request.framesPerBuffer = 0;
      result = ToolkitAudioStreamOpen(&request, StandaloneHostRenderCallback, nullptr, &stream, &format);
      // True only when the retry succeeded, and then the loop ends with this choice, so the
      // warning below speaks of the stream really in use.
      defaultSize = result == TOOLKIT_AUDIO_OK;
    }
    if (result == TOOLKIT_AUDIO_NO_DEVICE) {
      StandaloneWarningAdd(WARNING_DEVICE);
      return;
    }
    if (result == TOOLKIT_AUDIO_OPEN_FAILED) {
      StandaloneWarningAdd(WARNING_INITIALISE);
      return;
    }
    if (result == TOOLKIT_AUDIO_OK) {
      chosen = &choice;
      break;
    }
  }
  if (!chosen) {
    StandaloneWarningAdd(WARNING_UNSUPPORTED);
    return;
  }
  if (defaultSize) StandaloneWarningAdd(WARNING_BUFFER_SIZE);
  if (chosen->note) StandaloneWarningAdd(chosen->note);
  // The mode and rate must be in place before the start, because the callback reads them from its
  // first block on.
  shell->stream = stream;
  shell->streamFormat = format;
  shell->sampleFormatMode = chosen->mode;
  // The rate the stream was opened with; StandaloneHostRender passes it to the engine for each
  // block.
  shell->deviceSampleRate = format.sampleRate;
  if (ToolkitAudioStreamStart(stream) != TOOLKIT_AUDIO_OK) {
    StandaloneWarningAdd(WARNING_START);
    ToolkitAudioStreamClose(stream);
    shell->stream = nullptr;
    return;
  }
  shell->started = 1;
}

// Converts count samples, with both strides counted in samples rather than bytes. False, with
// nothing written, for an unknown mode.
bool StandaloneSamplesConvert(uint8_t mode, const float *in, uint64_t inStride, void *out, uint64_t outStride,
                              uint64_t count) {
  switch (mode) {
    case SAMPLE_FORMAT_FLOAT32: {
      float *samples = static_cast<float *>(out);
      for (uint64_t i = 0; i < count; i++) samples[i * outStride] = SampleClamped(in[i * inStride]);
      return true;
    }
    // Scaled in double because float cannot hold 2147483647: it would round to 2147483648, and a
    // full-scale sample would overflow int32_t.
    case SAMPLE_FORMAT_INT32: {
      int32_t *samples = static_cast<int32_t *>(out);
      for (uint64_t i = 0; i < count; i++)
        samples[i * outStride] = static_cast<int32_t>(static_cast<double>(SampleClamped(in[i * inStride])) * 2147483647.0);
      return true;
    }
    // The cast cuts towards zero: 0.5 gives 16383.5 and is stored as 16383, while -1 gives -32767,
    // so -32768 is never produced.
    case SAMPLE_FORMAT_INT16: {
      int16_t *samples = static_cast<int16_t *>(out);
      for (uint64_t i = 0; i < count; i++)
        samples[i * outStride] = static_cast<int16_t>(SampleClamped(in[i * inStride]) * 32767.0f);
      return true;
    }
  }
  return false;
}

// Renders one block of interleaved stereo into scratch, which must hold frames * 2 floats.
void StandaloneHostRender(float *scratch, uint32_t frames) {
  MyPlugin *instance = StandaloneShell.instance;
  pthread_mutex_lock(&ParameterMutex);
  memcpy(instance->renderParameters, instance->parameters, sizeof(instance->renderParameters));
  // The request moves to resetPending and is cleared in the same hold, so each request reaches one
  // block and one made during the render waits for the next.
  instance->resetPending = instance->resetRequested;
  instance->resetRequested = 0;
  pthread_mutex_unlock(&ParameterMutex);

  // Taken only after ParameterMutex is released, so threads changing parameters do not wait for
  // the whole render.
  pthread_mutex_lock(&instance->instanceMutex);
  pthread_mutex_lock(&instance->noteListMutex);
  double rate = StandaloneShell.deviceSampleRate;
  instance->sampleRate = static_cast<float>(rate);
  // At 48000 Hz and a tempo of 120 this is 48000 * 60 / 120 = 24000 samples.
  instance->samplesPerBeat = static_cast<float>(rate * 60.0 / StandaloneShell.tempo);
  SynthRender(instance, scratch, frames);
  // The queued events belonged to the block just rendered; left in place, they would be played
  // again in the next one.
  instance->noteEventCount = 0;
  // Runs after the render, still under noteListMutex, as it takes records out of the list.
  NotesFreeFinished(instance, nullptr, nullptr);
  pthread_mutex_unlock(&instance->noteListMutex);
  pthread_mutex_unlock(&instance->instanceMutex);
}

void StandaloneHostRenderCallback(void *, ToolkitAudioBuffer *buffers, int bufferCount, uint32_t frames) {
  StandaloneShellRecord *shell = &StandaloneShell;
  AudioPulls.fetch_add(1, std::memory_order_relaxed);
  // The scratch only grows, so the allocation happens just for a block larger than any before. The
  // cast to size_t comes first so that the product is not computed in 32 bits.
  if (frames > shell->scratchFrames) {
    float *grown = static_cast<float *>(realloc(shell->scratch, static_cast<size_t>(frames) * 2 * sizeof(float)));
    // A failed realloc leaves the old scratch valid, so this block is silent and the next one can
    // try again.
    if (!grown) {
      for (int i = 0; i < bufferCount; i++)
        if (buffers[i].data) memset(buffers[i].data, 0, buffers[i].byteSize);
      return;
    }
    shell->scratch = grown;
    shell->scratchFrames = frames;
  }
  // With no frames the engine is not run, and BufferFill zeroes the buffers instead of reading the
  // scratch.
  if (frames > 0) StandaloneHostRender(shell->scratch, frames);
  uint8_t mode = shell->sampleFormatMode;
  for (int i = 0; i < bufferCount; i++) {
    const ToolkitAudioBuffer *buffer = &buffers[i];
    // An interleaved stream delivers one buffer of two channels; a separate one delivers buffers
    // of one channel, where buffer 0 takes the scratch's first channel and buffer 1 its second.
    // Any further buffer or other channel count is silenced.
    if (i == 0 && buffer->channels == 2)
      BufferFill(buffer, mode, shell->scratch, 0, 2, frames);
    else if (i <= 1 && buffer->channels == 1)
      BufferFill(buffer, mode, shell->scratch, i, 1, frames);
    else if (buffer->data)
      memset(buffer->data, 0, buffer->byteSize);
  }
}
