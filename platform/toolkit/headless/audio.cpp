// Headless audio output: fake devices set by the test, and streams in every
// format and layout whose pull callback runs when the test pulls a block.
#include <stdio.h>
#include <string.h>

#include <mutex>
#include <vector>

#include "platform/toolkit/headless/headless.h"

// The state is the part that a test can copy out; pull and user stay private to the stream.
struct ToolkitAudioStream {
  ToolkitHeadlessAudioStreamState state;
  ToolkitAudioPull pull;
  void *user;
};

namespace {

// Held while a pull callback runs, so a stream closed is never pulled after.
std::mutex audioLock;
std::vector<ToolkitHeadlessAudioDevice> audioDevices;  // as the test set them
std::vector<ToolkitHeadlessAudioDevice> audioListed;   // as the last listing gave them
// Never destroyed, so that a stream its opener let go of unclosed (as a lost
// one may be) is still held when the program's end is checked for leaks.
std::vector<ToolkitAudioStream *> &audioStreams = *new std::vector<ToolkitAudioStream *>;

// Devices are matched by name, since their places in the list may change between two settings.
// Call it under audioLock.
bool AudioDevicePresent(const std::string &name) {
  for (const ToolkitHeadlessAudioDevice &device : audioDevices)
    if (device.name == name) return true;
  return false;
}

int AudioBytesPerSample(ToolkitSampleFormat format) { return format == TOOLKIT_SAMPLE_INT16 ? 2 : 4; }

// Under audioLock: the newest started stream that is not lost.
ToolkitAudioStream *AudioRunningStream() {
  // Counts down with an unsigned index: the test comes before the decrement, so an empty list ends
  // at once.
  for (size_t i = audioStreams.size(); i-- > 0;)
    if (audioStreams[i]->state.started && !audioStreams[i]->state.lost) return audioStreams[i];
  return nullptr;
}

}  // namespace

// Streams whose device is no longer there become lost. The flag is not cleared when the device
// comes back; a new stream has to be opened. The last listing stays as it was, so the ids given
// out keep their meaning.
void ToolkitHeadlessAudioSetDevices(const std::vector<ToolkitHeadlessAudioDevice> &devices) {
  std::lock_guard<std::mutex> hold(audioLock);
  audioDevices = devices;
  for (ToolkitAudioStream *stream : audioStreams)
    if (!AudioDevicePresent(stream->state.device)) stream->state.lost = true;
}

int ToolkitAudioListDevices(ToolkitAudioDevice *devices, int max) {
  std::lock_guard<std::mutex> hold(audioLock);
  // The listing is renewed only while no stream is open; until then, newly set devices do not show
  // up in it.
  if (audioStreams.empty()) audioListed = audioDevices;
  int count = 0;
  for (const ToolkitHeadlessAudioDevice &fake : audioListed) {
    // Devices without outputs are passed over but keep their place, because the id is the index in
    // audioListed: with outputs of 0 and 2, the only device reported has id 1.
    if (fake.outputChannels < 1) continue;
    if (devices && count < max) {
      ToolkitAudioDevice *device = &devices[count];
      device->id = static_cast<int>(&fake - audioListed.data());
      snprintf(device->name, sizeof(device->name), "%s", fake.name.c_str());
      snprintf(device->system, sizeof(device->system), "%s", "Headless");
      device->outputChannels = fake.outputChannels;
      device->sampleRate = fake.sampleRate;
      device->isDefault = fake.isDefault;
    }
    // Counts past max as well, so the result tells how much room a full listing needs.
    count++;
  }
  return count;
}

ToolkitAudioResult ToolkitAudioStreamOpen(const ToolkitAudioRequest *request, ToolkitAudioPull pull, void *user,
                                          ToolkitAudioStream **stream, ToolkitAudioFormat *format) {
  *stream = nullptr;
  if (!request || !pull) return TOOLKIT_AUDIO_OPEN_FAILED;
  std::lock_guard<std::mutex> hold(audioLock);
  // The id refers to the last listing, so nothing can be opened before ToolkitAudioListDevices has
  // run once.
  if (request->device < 0 || request->device >= static_cast<int>(audioListed.size())) return TOOLKIT_AUDIO_NO_DEVICE;
  const ToolkitHeadlessAudioDevice &device = audioListed[static_cast<size_t>(request->device)];
  // A device that was listed but has been taken away since counts as missing.
  if (device.outputChannels < 1 || !AudioDevicePresent(device.name)) return TOOLKIT_AUDIO_NO_DEVICE;
  bool knownFormat = request->format == TOOLKIT_SAMPLE_FLOAT32 || request->format == TOOLKIT_SAMPLE_INT32 ||
                     request->format == TOOLKIT_SAMPLE_INT16;
  // refusedFormats has one bit for each format value. An unknown format is turned down first, so
  // the shift is made only with known values.
  if (!knownFormat || (device.refusedFormats & (1u << request->format)) || request->channels < 1 ||
      request->channels > device.outputChannels || (request->separateChannels && device.refusesSeparate) ||
      (!request->separateChannels && device.refusesInterleaved))
    return TOOLKIT_AUDIO_FORMAT_REFUSED;
  // The device's prepared failure comes after the checks above, so a bad format is reported as
  // refused even on a device set to fail.
  if (device.openResult != TOOLKIT_AUDIO_OK) return device.openResult;
  ToolkitAudioStream *opened = new ToolkitAudioStream{};
  opened->pull = pull;
  opened->user = user;
  opened->state.device = device.name;
  opened->state.request = *request;
  // A request without a sample rate gets the device's own, and one without a buffer size gets the
  // device's period, or 256 frames if that is zero too.
  opened->state.format = {request->format, request->channels, request->separateChannels,
                          request->sampleRate > 0 ? request->sampleRate : device.sampleRate};
  opened->state.framesPerBuffer = request->framesPerBuffer ? request->framesPerBuffer
                                  : device.period          ? device.period
                                                           : 256;
  audioStreams.push_back(opened);
  if (format) *format = opened->state.format;
  *stream = opened;
  return TOOLKIT_AUDIO_OK;
}

ToolkitAudioResult ToolkitAudioStreamStart(ToolkitAudioStream *stream) {
  if (!stream) return TOOLKIT_AUDIO_START_FAILED;
  std::lock_guard<std::mutex> hold(audioLock);
  if (stream->state.lost) return TOOLKIT_AUDIO_START_FAILED;
  // Looks in the devices as set now, not in the listing, so a start result changed after the
  // stream was opened still applies.
  for (const ToolkitHeadlessAudioDevice &device : audioDevices) {
    if (device.name != stream->state.device) continue;
    if (device.startResult != TOOLKIT_AUDIO_OK) return device.startResult;
    break;
  }
  stream->state.started = true;
  return TOOLKIT_AUDIO_OK;
}

// Waits for a pull under way, as that holds the same lock. For this reason the pull callback must
// not close a stream or call anything else that takes audioLock.
void ToolkitAudioStreamClose(ToolkitAudioStream *stream) {
  if (!stream) return;
  std::lock_guard<std::mutex> hold(audioLock);
  for (size_t i = 0; i < audioStreams.size(); i++)
    if (audioStreams[i] == stream) audioStreams.erase(audioStreams.begin() + static_cast<long>(i));
  delete stream;
}

void ToolkitAudioTerminate() {}

uint64_t ToolkitHeadlessAudioStreamCount() {
  std::lock_guard<std::mutex> hold(audioLock);
  return audioStreams.size();
}

// Streams are numbered in the order they were opened, and closing one moves the later ones down.
// The state is a copy and does not follow later changes.
bool ToolkitHeadlessAudioStreamStateOf(uint64_t index, ToolkitHeadlessAudioStreamState *state) {
  std::lock_guard<std::mutex> hold(audioLock);
  if (index >= audioStreams.size()) return false;
  *state = audioStreams[index]->state;
  return true;
}

// Pulls from the newest running stream with buffers of the given shape. The sizes are used as they
// are, without a check against the frames or the stream's format. When it returns false the block
// is unchanged.
bool ToolkitHeadlessAudioPullShaped(uint32_t frames, const std::vector<int> &channels,
                                    const std::vector<uint32_t> &byteSizes, ToolkitHeadlessAudioBlock *block) {
  std::lock_guard<std::mutex> hold(audioLock);
  ToolkitAudioStream *stream = AudioRunningStream();
  if (!stream || channels.size() != byteSizes.size() || channels.size() > TOOLKIT_AUDIO_BUFFERS_MAX) return false;
  block->format = stream->state.format;
  block->frames = frames;
  block->channels = channels;
  block->buffers.assign(channels.size(), {});
  ToolkitAudioBuffer buffers[TOOLKIT_AUDIO_BUFFERS_MAX];
  for (size_t i = 0; i < channels.size(); i++) {
    // Filled with a known byte before the pull, so that what the callback left unwritten can be
    // recognised afterwards.
    block->buffers[i].assign(byteSizes[i], TOOLKIT_HEADLESS_AUDIO_FILL);
    buffers[i] = {channels[i], byteSizes[i], block->buffers[i].data()};
  }
  stream->pull(stream->user, buffers, static_cast<int>(channels.size()), frames);
  return true;
}

bool ToolkitHeadlessAudioPull(uint32_t frames, ToolkitHeadlessAudioBlock *block) {
  ToolkitAudioFormat format;
  {
    // The lock is let go before ToolkitHeadlessAudioPullShaped takes it again; a std::mutex cannot
    // be locked twice by one thread.
    std::lock_guard<std::mutex> hold(audioLock);
    ToolkitAudioStream *stream = AudioRunningStream();
    if (!stream) return false;
    format = stream->state.format;
  }
  // For 256 frames of 16-bit stereo this is 512 bytes: separate channels get two buffers of 512,
  // interleaved ones a single buffer of 1024.
  uint32_t sampleBytes = frames * static_cast<uint32_t>(AudioBytesPerSample(format.format));
  std::vector<int> channels;
  std::vector<uint32_t> sizes;
  if (format.separateChannels) {
    channels.assign(static_cast<size_t>(format.channels), 1);
    sizes.assign(static_cast<size_t>(format.channels), sampleBytes);
  } else {
    channels.push_back(format.channels);
    sizes.push_back(sampleBytes * static_cast<uint32_t>(format.channels));
  }
  return ToolkitHeadlessAudioPullShaped(frames, channels, sizes, block);
}

float ToolkitHeadlessAudioBlockSample(const ToolkitHeadlessAudioBlock *block, int channel, uint32_t frame) {
  int bytes = AudioBytesPerSample(block->format.format);
  // The channel is counted across all buffers: each buffer passed takes its own channels off, so
  // channel 1 of two separate ones is channel 0 of the second buffer.
  for (size_t i = 0; i < block->channels.size(); i++) {
    int count = block->channels[i];
    if (channel >= count) {
      channel -= count;
      continue;
    }
    // In an interleaved stereo float buffer, channel 1 of frame 3 starts at (3 * 2 + 1) * 4 = byte
    // 28. A sample that does not fit wholly in the buffer reads as 0, as does a channel beyond the
    // last.
    uint64_t at = (static_cast<uint64_t>(frame) * static_cast<uint64_t>(count) + static_cast<uint64_t>(channel)) *
                  static_cast<uint64_t>(bytes);
    if (at + static_cast<uint64_t>(bytes) > block->buffers[i].size()) return 0;
    const uint8_t *sample = block->buffers[i].data() + at;
    // Integers are scaled to the range from -1 up to 1, so 16384 gives 0.5. The bytes are copied
    // out because the buffer is raw memory and not an array of samples.
    if (block->format.format == TOOLKIT_SAMPLE_INT16) {
      int16_t value;
      memcpy(&value, sample, sizeof(value));
      return static_cast<float>(value) / 32768.0f;
    }
    if (block->format.format == TOOLKIT_SAMPLE_INT32) {
      int32_t value;
      memcpy(&value, sample, sizeof(value));
      // Divided as a double, which holds every 32-bit integer exactly, so rounding happens only
      // once, in the cast to float.
      return static_cast<float>(static_cast<double>(value) / 2147483648.0);
    }
    float value;
    memcpy(&value, sample, sizeof(value));
    return value;
  }
  return 0;
}
