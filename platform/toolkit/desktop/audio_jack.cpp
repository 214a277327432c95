// Desktop audio output straight on a JACK server: the playback ports as one
// device, and streams whose pulls are cut into the server's periods.
#include "platform/toolkit/desktop/audio_jack.h"

#include <jack/jack.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>

#include "platform/toolkit/desktop/jack_watch.h"

// Plays audio on a JACK server through a client of its own. A probe client finds the playback
// ports and describes them as one device; opening a stream registers one output port per channel,
// and starting it activates the client and connects those ports. The server then calls the process
// callback, which pulls blocks in the stream's format, converts them to floats and hands them out
// in pieces of the server's period. If the server goes away, the stream is marked lost and its
// closer is told; the memory stays until the stream is closed.
const char DESKTOP_JACK_SYSTEM[] = "JACK Audio Connection Kit";

// From the first pull on, pendingOffset + pendingCount equals blockFrames; before it both are 0,
// which makes the first period pull. The block and pending buffers are used by the process
// callback, so they must outlive the client's activity.
struct DesktopJackStream {
  jack_client_t *client;
  jack_port_t *ports[TOOLKIT_AUDIO_BUFFERS_MAX];
  int channels;
  ToolkitSampleFormat format;
  bool separateChannels;
  int bytesPerSample;
  ToolkitAudioPull pull;
  void *user;
  uint32_t blockFrames;     // frames of one pull
  uint8_t *block;           // one pull in the stream's format
  float *pending;           // that pull as floats, channel after channel
  uint32_t pendingOffset;   // first frame of it not yet played
  uint32_t pendingCount;    // frames of it not yet played
  // Atomic because the shutdown callback sets it on a thread of libjack while others read it.
  std::atomic<bool> lost;
  DesktopJackCloser closer;
};

namespace {

// libjack reports a server that is not running on every attempt; an empty list says so.
void JackQuiet(const char *) {}

jack_client_t *JackClientOpen(const char *name) {
  jack_set_error_function(JackQuiet);
  jack_set_info_function(JackQuiet);
  jack_status_t status;
  // With JackNoStartServer a missing server makes this return null instead of being launched, so
  // merely listing devices starts nothing.
  return jack_client_open(name, JackNoStartServer, &status);
}

// The server's physical playback ports, or null; free with jack_free.
const char **JackPlaybackPorts(jack_client_t *client) {
  // Playback ports take sound in, so seen from JACK they are inputs.
  return jack_get_ports(client, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsPhysical | JackPortIsInput);
}

// Counts up to the null that ends the list; a null list counts as 0.
int JackPortCount(const char **ports) {
  int count = 0;
  while (ports && ports[count]) count++;
  return count;
}

float JackSampleRead(const DesktopJackStream *stream, uint32_t frame, int channel) {
  // With 256 frames and 2 channels, frame 3 of channel 1 is sample 259 in separate channels (256 +
  // 3) and sample 7 interleaved (3 * 2 + 1).
  uint64_t index = stream->separateChannels ? static_cast<uint64_t>(channel) * stream->blockFrames + frame
                                            : static_cast<uint64_t>(frame) * stream->channels + channel;
  const uint8_t *at = stream->block + index * stream->bytesPerSample;
  switch (stream->format) {
    case TOOLKIT_SAMPLE_FLOAT32: {
      float value;
      memcpy(&value, at, sizeof(value));
      return value;
    }
    case TOOLKIT_SAMPLE_INT32: {
      int32_t value;
      memcpy(&value, at, sizeof(value));
      // Divided as a double, so all 32 bits take part before the one rounding to float. The lowest
      // integer gives -1.
      return static_cast<float>(value / 2147483648.0);
    }
    case TOOLKIT_SAMPLE_INT16: {
      int16_t value;
      memcpy(&value, at, sizeof(value));
      // Full scale is 32768: 16384 gives 0.5 and -32768 gives -1.
      return value / 32768.0f;
    }
  }
  return 0;
}

// One pull of blockFrames frames in the stream's format, kept as floats.
void JackPull(DesktopJackStream *stream) {
  ToolkitAudioBuffer buffers[TOOLKIT_AUDIO_BUFFERS_MAX];
  int count = 0;
  uint32_t channelBytes = stream->blockFrames * stream->bytesPerSample;
  if (stream->separateChannels) {
    // Separate channels lie one after the other in the block: with 256 frames of 16 bits, channel
    // 1 starts at byte 512.
    for (int c = 0; c < stream->channels; c++) buffers[count++] = {1, channelBytes, stream->block + c * channelBytes};
  } else {
    buffers[count++] = {stream->channels, channelBytes * stream->channels, stream->block};
  }
  stream->pull(stream->user, buffers, count, stream->blockFrames);
  // Whatever the stream's layout, pending holds whole channels in a row, so JackProcess can copy
  // each channel with one memcpy.
  for (int c = 0; c < stream->channels; c++) {
    float *out = stream->pending + static_cast<uint64_t>(c) * stream->blockFrames;
    for (uint32_t i = 0; i < stream->blockFrames; i++) out[i] = JackSampleRead(stream, i, c);
  }
  stream->pendingOffset = 0;
  stream->pendingCount = stream->blockFrames;
}

// Runs on JACK's process thread and fills exactly one period, whatever the pull size. With blocks
// of 480 and periods of 256 frames, the first call pulls once and leaves 224; the second plays
// those, pulls again, takes 32 and leaves 448.
int JackProcess(jack_nframes_t frames, void *data) {
  DesktopJackStream *stream = static_cast<DesktopJackStream *>(data);
  float *outs[TOOLKIT_AUDIO_BUFFERS_MAX];
  for (int c = 0; c < stream->channels; c++)
    outs[c] = static_cast<float *>(jack_port_get_buffer(stream->ports[c], frames));
  uint32_t written = 0;
  while (written < frames) {
    // Pulls only when nothing is left, so no frame is dropped or repeated. As blockFrames is above
    // 0, each round makes progress and the loop ends.
    if (stream->pendingCount == 0) JackPull(stream);
    uint32_t take = frames - written < stream->pendingCount ? frames - written : stream->pendingCount;
    for (int c = 0; c < stream->channels; c++)
      memcpy(outs[c] + written,
             stream->pending + static_cast<uint64_t>(c) * stream->blockFrames + stream->pendingOffset,
             take * sizeof(float));
    stream->pendingOffset += take;
    stream->pendingCount -= take;
    written += take;
  }
  return 0;
}

// Frees nothing: the owner still holds the stream and has to close it. From now on starting the
// stream fails.
void JackShutdown(void *data) {
  DesktopJackStream *stream = static_cast<DesktopJackStream *>(data);
  stream->lost.store(true);
  DesktopJackCloserServerGone(&stream->closer);
}

// Call it only once the client is closed or was handed to the closer, as the process callback uses
// these buffers.
void JackStreamFree(DesktopJackStream *stream) {
  free(stream->block);
  free(stream->pending);
  delete stream;
}

}  // namespace

// Opens a client just for the question and closes it again. Without a server or a physical
// playback port it returns false and leaves *device untouched.
bool DesktopJackDeviceFind(ToolkitAudioDevice *device) {
  jack_client_t *probe = JackClientOpen("Solvane probe");
  if (!probe) return false;
  const char **ports = JackPlaybackPorts(probe);
  int count = JackPortCount(ports);
  if (count > 0) {
    // Named after the client that holds the playback ports ("system").
    const char *first = ports[0];
    // Port names have the form client:port, so "system:playback_1" gives "system"; a name without
    // a colon is taken whole.
    const char *colon = strchr(first, ':');
    int length = colon ? static_cast<int>(colon - first) : static_cast<int>(strlen(first));
    *device = ToolkitAudioDevice{};
    device->id = DESKTOP_JACK_DEVICE_ID;
    snprintf(device->name, sizeof(device->name), "%.*s", length, first);
    snprintf(device->system, sizeof(device->system), "%s", DESKTOP_JACK_SYSTEM);
    device->outputChannels = count;
    device->sampleRate = jack_get_sample_rate(probe);
    // The device list decides this, since it knows the other systems' default.
    device->isDefault = false;
  }
  // Not earlier, because first points into this list.
  jack_free(ports);
  jack_client_close(probe);
  return count > 0;
}

ToolkitAudioResult DesktopJackStreamOpen(const ToolkitAudioRequest *request, ToolkitAudioPull pull, void *user,
                                         DesktopJackStream **stream, ToolkitAudioFormat *format) {
  *stream = nullptr;
  if (request->format != TOOLKIT_SAMPLE_FLOAT32 && request->format != TOOLKIT_SAMPLE_INT32 &&
      request->format != TOOLKIT_SAMPLE_INT16)
    return TOOLKIT_AUDIO_FORMAT_REFUSED;
  // The ports array and the buffer arrays of the callbacks have this many entries, and none of
  // them checks again.
  if (request->channels < 1 || request->channels > TOOLKIT_AUDIO_BUFFERS_MAX) return TOOLKIT_AUDIO_FORMAT_REFUSED;
  jack_client_t *client = JackClientOpen("Solvane");
  if (!client) return TOOLKIT_AUDIO_NO_DEVICE;
  const char **playback = JackPlaybackPorts(client);
  int playbackCount = JackPortCount(playback);
  jack_free(playback);
  double rate = jack_get_sample_rate(client);
  if (playbackCount < 1) {
    jack_client_close(client);
    return TOOLKIT_AUDIO_NO_DEVICE;
  }
  // Nothing here resamples, so a request for 44100 on a server at 48000 is refused; a rate of 0
  // accepts the server's.
  if (request->channels > playbackCount || (request->sampleRate > 0 && request->sampleRate != rate)) {
    jack_client_close(client);
    return TOOLKIT_AUDIO_FORMAT_REFUSED;
  }
  DesktopJackStream *opened = new DesktopJackStream{};
  opened->client = client;
  opened->channels = request->channels;
  opened->format = request->format;
  opened->separateChannels = request->separateChannels;
  opened->bytesPerSample = request->format == TOOLKIT_SAMPLE_INT16 ? 2 : 4;
  opened->pull = pull;
  opened->user = user;
  // Without a requested size a pull is as long as the server's present period. The block keeps
  // that size even if the period changes, which JackProcess copes with.
  opened->blockFrames = request->framesPerBuffer ? request->framesPerBuffer : jack_get_buffer_size(client);
  // Widened first, so the product of frames and channels cannot overflow 32 bits.
  uint64_t samples = static_cast<uint64_t>(opened->blockFrames) * opened->channels;
  opened->block = static_cast<uint8_t *>(calloc(samples, opened->bytesPerSample));
  opened->pending = static_cast<float *>(calloc(samples, sizeof(float)));
  bool ready = opened->blockFrames > 0 && opened->block && opened->pending;
  // Stops at the first port that cannot be registered.
  for (int c = 0; ready && c < opened->channels; c++) {
    char name[32];
    snprintf(name, sizeof(name), "out_%d", c + 1);
    opened->ports[c] = jack_port_register(client, name, JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    ready = opened->ports[c] != nullptr;
  }
  // Has to be set before the client is activated, which happens only in DesktopJackStreamStart.
  ready = ready && jack_set_process_callback(client, JackProcess, opened) == 0;
  if (!ready) {
    // The closer has not been started yet, so the client is closed directly, and before the memory
    // its callback refers to.
    jack_client_close(client);
    JackStreamFree(opened);
    return TOOLKIT_AUDIO_OPEN_FAILED;
  }
  // Before the shutdown callback is registered, because JackShutdown uses the closer.
  DesktopJackCloserStart(&opened->closer, client);
  jack_on_shutdown(client, JackShutdown, opened);
  if (format) *format = {request->format, request->channels, request->separateChannels, rate};
  *stream = opened;
  return TOOLKIT_AUDIO_OK;
}

ToolkitAudioResult DesktopJackStreamStart(DesktopJackStream *stream) {
  // Activation comes first: JACK connects only the ports of an active client.
  if (stream->lost.load() || jack_activate(stream->client) != 0) return TOOLKIT_AUDIO_START_FAILED;
  const char **playback = JackPlaybackPorts(stream->client);
  // Pairs output and playback ports in order and stops at the shorter list, as the server's ports
  // may have changed since opening.
  for (int c = 0; c < stream->channels && playback && playback[c]; c++)
    jack_connect(stream->client, jack_port_name(stream->ports[c]), playback[c]);
  jack_free(playback);
  return TOOLKIT_AUDIO_OK;
}

void DesktopJackStreamClose(DesktopJackStream *stream) {
  // The closer deals with the client first; only then can the buffers and the closer itself, a
  // part of the stream, be freed.
  DesktopJackCloserClose(&stream->closer);
  JackStreamFree(stream);
}

// Once true it stays true: a stream does not return to a restarted server, so a new one must be
// opened.
bool DesktopJackStreamLost(const DesktopJackStream *stream) { return stream->lost.load(); }
