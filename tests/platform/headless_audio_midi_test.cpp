// The headless toolkit's fake audio devices and MIDI sources: listing, streams
// in every format and layout pulled by the test, bytes sent, devices that go.
#include "platform/toolkit/headless/headless.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdio.h>
#include <string.h>
#include <thread>
#include <vector>

namespace {

// The fields not set here keep defaults that let the device open and start in each format; tests
// that want a refusal change them afterwards. Zero channels makes a device without output.
ToolkitHeadlessAudioDevice Device(const char *name, int channels, bool isDefault) {
  ToolkitHeadlessAudioDevice device{};
  device.name = name;
  device.outputChannels = channels;
  device.sampleRate = 48000;
  device.isDefault = isDefault;
  return device;
}

// Writes sample (frame, channel) = (frame + 1) / 64 * (channel ? -1 : 1) in
// the stream's format into every buffer it is handed, and counts its calls.
struct Ramp {
  // Must match the format in the stream request: the pull is not told the format and picks the
  // sample width from this field.
  ToolkitSampleFormat format;
  // Atomic because one test pulls from its own audio thread while the main thread lives on.
  std::atomic<int> calls{0};
};

// One loop serves both layouts. first is the stream channel at which the current buffer starts:
// two interleaved channels give one buffer with c = 0 and 1, two separate ones give two buffers
// with first = 0 and 1, so the same samples come out.
void RampPull(void *user, ToolkitAudioBuffer *buffers, int bufferCount, uint32_t frames) {
  Ramp *ramp = static_cast<Ramp *>(user);
  ramp->calls++;
  int first = 0;
  for (int b = 0; b < bufferCount; b++) {
    for (uint32_t f = 0; f < frames; f++) {
      for (int c = 0; c < buffers[b].channels; c++) {
        // Frame 7 gives 8 / 64 = 0.125, negative on channel 1. The ramp reaches 1.0 at frame 63
        // and goes on rising, so the integer formats must be pulled with at most 64 frames; the
        // 256-frame pulls use floats.
        float value = static_cast<float>(f + 1) / 64.0f * ((first + c) % 2 ? -1.0f : 1.0f);
        uint64_t at = static_cast<uint64_t>(f) * buffers[b].channels + c;
        uint8_t *base = static_cast<uint8_t *>(buffers[b].data);
        if (ramp->format == TOOLKIT_SAMPLE_INT16) {
          // Truncates: 1 / 64 becomes 511 rather than 511.98, an error below 1 / 32767.
          int16_t sample = static_cast<int16_t>(value * 32767.0f);
          memcpy(base + at * 2, &sample, 2);
        } else if (ramp->format == TOOLKIT_SAMPLE_INT32) {
          // The constant is a double on purpose. As a float it would round up to 2147483648, and
          // the sample 1.0 at frame 63 would no longer fit an int32_t.
          int32_t sample = static_cast<int32_t>(value * 2147483647.0);
          memcpy(base + at * 4, &sample, 4);
        } else {
          memcpy(base + at * 4, &value, 4);
        }
      }
    }
    first += buffers[b].channels;
  }
}

// The device list is shared by the whole process, so TearDown empties it for the next test. Tests
// close their streams first, because an open stream can keep old entries in the list.
class HeadlessAudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The first device has no output and is left out of listings, so Speakers is entry 0 and
    // Headphones entry 1 in the tests below.
    ToolkitHeadlessAudioSetDevices({Device("Input only", 0, false), Device("Speakers", 2, false),
                                    Device("Headphones", 2, true)});
  }
  void TearDown() override { ToolkitHeadlessAudioSetDevices({}); }
};

}  // namespace

TEST_F(HeadlessAudioTest, ListsTheDevicesWithOutputChannels) {
  ToolkitAudioDevice devices[4];
  ASSERT_EQ(ToolkitAudioListDevices(devices, 4), 2);
  EXPECT_STREQ(devices[0].name, "Speakers");
  EXPECT_FALSE(devices[0].isDefault);
  EXPECT_STREQ(devices[1].name, "Headphones");
  EXPECT_TRUE(devices[1].isDefault);
  EXPECT_EQ(devices[1].outputChannels, 2);
  EXPECT_EQ(devices[1].sampleRate, 48000);
  // With no room for entries the call still returns the full count.
  EXPECT_EQ(ToolkitAudioListDevices(nullptr, 0), 2);
}

// Every format in both layouts: the pull gets the buffers the layout names,
// and what it wrote reads back as the same samples.
TEST_F(HeadlessAudioTest, StreamsOfEveryFormatAndLayoutArePulledByTheTest) {
  ToolkitAudioDevice devices[4];
  ASSERT_EQ(ToolkitAudioListDevices(devices, 4), 2);
  const ToolkitSampleFormat formats[] = {TOOLKIT_SAMPLE_FLOAT32, TOOLKIT_SAMPLE_INT32, TOOLKIT_SAMPLE_INT16};
  for (ToolkitSampleFormat format : formats) {
    for (bool separate : {false, true}) {
      SCOPED_TRACE(testing::Message() << "format " << int(format) << (separate ? " separate" : " interleaved"));
      Ramp ramp;
      ramp.format = format;
      // The 512 comes back as framesPerBuffer below but does not bind the test, which pulls 64
      // frames at a time.
      ToolkitAudioRequest request{devices[1].id, 2, format, separate, 512, 0};
      ToolkitAudioStream *stream = nullptr;
      ToolkitAudioFormat running{};
      ASSERT_EQ(ToolkitAudioStreamOpen(&request, RampPull, &ramp, &stream, &running), TOOLKIT_AUDIO_OK);
      EXPECT_EQ(running.format, format);
      EXPECT_EQ(running.separateChannels, separate);
      EXPECT_EQ(running.sampleRate, 48000);
      ToolkitHeadlessAudioBlock block;
      // A refused pull must not reach RampPull either; the call count of 1 further down covers
      // this.
      EXPECT_FALSE(ToolkitHeadlessAudioPull(64, &block));  // not started
      ASSERT_EQ(ToolkitAudioStreamStart(stream), TOOLKIT_AUDIO_OK);
      ToolkitHeadlessAudioStreamState state;
      ASSERT_TRUE(ToolkitHeadlessAudioStreamStateOf(0, &state));
      EXPECT_EQ(state.device, "Headphones");
      EXPECT_EQ(state.framesPerBuffer, 512u);
      ASSERT_TRUE(ToolkitHeadlessAudioPull(64, &block));
      uint32_t bytes = format == TOOLKIT_SAMPLE_INT16 ? 2 : 4;
      ASSERT_EQ(block.buffers.size(), separate ? 2u : 1u);
      // For 16-bit samples that is one buffer of 64 * 2 * 2 = 256 bytes, or two of 128 when
      // separate; the 4-byte formats need twice as much.
      for (size_t b = 0; b < block.buffers.size(); b++)
        EXPECT_EQ(block.buffers[b].size(), 64 * bytes * (separate ? 1 : 2));
      // 16-bit truncation loses up to about 3e-5, which 1e-6 would reject.
      float tolerance = format == TOOLKIT_SAMPLE_INT16 ? 1e-4f : 1e-6f;
      for (uint32_t f = 0; f < 64; f++) {
        EXPECT_NEAR(ToolkitHeadlessAudioBlockSample(&block, 0, f), (f + 1.0f) / 64.0f, tolerance);
        EXPECT_NEAR(ToolkitHeadlessAudioBlockSample(&block, 1, f), -(f + 1.0f) / 64.0f, tolerance);
      }
      EXPECT_EQ(ramp.calls, 1);
      // Closed in each round so that the next stream is again number 0 and the only one to pull
      // from.
      ToolkitAudioStreamClose(stream);
      EXPECT_EQ(ToolkitHeadlessAudioStreamCount(), 0u);
      EXPECT_FALSE(ToolkitHeadlessAudioPull(64, &block));
    }
  }
}

// A shaped pull hands the buffers as given; bytes the pull leaves keep the fill.
TEST_F(HeadlessAudioTest, AShapedPullHandsTheBuffersAsGiven) {
  ToolkitAudioDevice devices[4];
  ToolkitAudioListDevices(devices, 4);
  Ramp ramp;
  ramp.format = TOOLKIT_SAMPLE_FLOAT32;
  // With 0 in place of a buffer size the stream takes the device's own period, checked below.
  ToolkitAudioRequest request{devices[0].id, 2, TOOLKIT_SAMPLE_FLOAT32, true, 0, 0};
  ToolkitAudioStream *stream = nullptr;
  ASSERT_EQ(ToolkitAudioStreamOpen(&request, RampPull, &ramp, &stream, nullptr), TOOLKIT_AUDIO_OK);
  ASSERT_EQ(ToolkitAudioStreamStart(stream), TOOLKIT_AUDIO_OK);
  ToolkitHeadlessAudioStreamState state;
  ASSERT_TRUE(ToolkitHeadlessAudioStreamStateOf(0, &state));
  EXPECT_EQ(state.framesPerBuffer, 256u);  // the device's period
  ToolkitHeadlessAudioBlock block;
  // Three one-channel buffers, though the stream was opened with two channels. 8 float frames fill
  // 32 bytes, so the third buffer has 8 bytes to spare.
  ASSERT_TRUE(ToolkitHeadlessAudioPullShaped(8, {1, 1, 1}, {32, 32, 40}, &block));
  ASSERT_EQ(block.buffers.size(), 3u);
  // Eighths are exact in a float, so these samples can be compared without a tolerance.
  EXPECT_EQ(ToolkitHeadlessAudioBlockSample(&block, 1, 7), -8 / 64.0f);  // odd channels are negative
  EXPECT_EQ(ToolkitHeadlessAudioBlockSample(&block, 2, 7), 8 / 64.0f);
  EXPECT_EQ(block.buffers[2][39], TOOLKIT_HEADLESS_AUDIO_FILL);          // past the 8 frames
  ToolkitAudioStreamClose(stream);
}

TEST_F(HeadlessAudioTest, RefusalsAndFailuresTheDeviceIsSetUpFor) {
  ToolkitHeadlessAudioDevice picky = Device("Picky", 2, false);
  // One bit for each format, at the position of its enum value.
  picky.refusedFormats = 1u << TOOLKIT_SAMPLE_FLOAT32;
  picky.refusesSeparate = true;
  ToolkitHeadlessAudioDevice broken = Device("Broken", 2, false);
  broken.startResult = TOOLKIT_AUDIO_START_FAILED;
  ToolkitHeadlessAudioDevice unopenable = Device("Unopenable", 2, false);
  unopenable.openResult = TOOLKIT_AUDIO_OPEN_FAILED;
  ToolkitHeadlessAudioSetDevices({picky, broken, unopenable});
  ToolkitAudioDevice devices[4];
  ASSERT_EQ(ToolkitAudioListDevices(devices, 4), 3);
  // open and start are the expected results; start only counts when open is OK. Device 3 lies past
  // the end of the list, 3 channels exceed what the device has, and 7 is not one of the formats
  // used here. The last two refusals of the separate layout and the float format come from the
  // picky device's settings.
  struct Case {
    int device, channels;
    ToolkitSampleFormat format;
    bool separate;
    ToolkitAudioResult open, start;
  } cases[] = {
      {0, 2, TOOLKIT_SAMPLE_FLOAT32, false, TOOLKIT_AUDIO_FORMAT_REFUSED, TOOLKIT_AUDIO_OK},
      {0, 2, TOOLKIT_SAMPLE_INT16, true, TOOLKIT_AUDIO_FORMAT_REFUSED, TOOLKIT_AUDIO_OK},
      {0, 3, TOOLKIT_SAMPLE_INT16, false, TOOLKIT_AUDIO_FORMAT_REFUSED, TOOLKIT_AUDIO_OK},
      {0, 2, static_cast<ToolkitSampleFormat>(7), false, TOOLKIT_AUDIO_FORMAT_REFUSED, TOOLKIT_AUDIO_OK},
      {0, 2, TOOLKIT_SAMPLE_INT16, false, TOOLKIT_AUDIO_OK, TOOLKIT_AUDIO_OK},
      {1, 2, TOOLKIT_SAMPLE_FLOAT32, false, TOOLKIT_AUDIO_OK, TOOLKIT_AUDIO_START_FAILED},
      {2, 2, TOOLKIT_SAMPLE_FLOAT32, false, TOOLKIT_AUDIO_OPEN_FAILED, TOOLKIT_AUDIO_OK},
      {3, 2, TOOLKIT_SAMPLE_FLOAT32, false, TOOLKIT_AUDIO_NO_DEVICE, TOOLKIT_AUDIO_OK},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "device " << c.device << " format " << int(c.format));
    Ramp ramp;
    ramp.format = c.format;
    ToolkitAudioRequest request{c.device, c.channels, c.format, c.separate, 0, 0};
    // A non-null start value that is never dereferenced: only then does the null check below prove
    // that a failed open clears the pointer.
    ToolkitAudioStream *stream = reinterpret_cast<ToolkitAudioStream *>(&ramp);
    EXPECT_EQ(ToolkitAudioStreamOpen(&request, RampPull, &ramp, &stream, nullptr), c.open);
    if (c.open != TOOLKIT_AUDIO_OK) {
      EXPECT_EQ(stream, nullptr);
      continue;
    }
    EXPECT_EQ(ToolkitAudioStreamStart(stream), c.start);
    ToolkitHeadlessAudioBlock block;
    // A stream that failed to start yields nothing, just like one that was never started.
    EXPECT_EQ(ToolkitHeadlessAudioPull(16, &block), c.start == TOOLKIT_AUDIO_OK);
    ToolkitAudioStreamClose(stream);
  }
}

// A device that goes while a real audio thread pulls: the stream is lost and
// pulls stop; the list keeps its old entries until the stream is closed.
TEST_F(HeadlessAudioTest, ADeviceThatGoesLosesItsStream) {
  ToolkitAudioDevice devices[4];
  ToolkitAudioListDevices(devices, 4);
  Ramp ramp;
  ramp.format = TOOLKIT_SAMPLE_FLOAT32;
  ToolkitAudioRequest request{devices[1].id, 2, TOOLKIT_SAMPLE_FLOAT32, false, 0, 0};
  ToolkitAudioStream *stream = nullptr;
  ASSERT_EQ(ToolkitAudioStreamOpen(&request, RampPull, &ramp, &stream, nullptr), TOOLKIT_AUDIO_OK);
  ASSERT_EQ(ToolkitAudioStreamStart(stream), TOOLKIT_AUDIO_OK);
  std::atomic<bool> stop{false};
  // Lets the main thread wait for ten finished pulls, so the device is taken away while the audio
  // thread is at work and not before it began.
  std::atomic<int> pulled{0};
  std::thread audio([&] {
    ToolkitHeadlessAudioBlock block;
    while (!stop && ToolkitHeadlessAudioPull(256, &block)) pulled++;
  });
  while (pulled < 10) std::this_thread::yield();
  // Headphones, the stream's device, is missing from the new list. The next pull returns false,
  // which ends the thread's loop and lets the join return.
  ToolkitHeadlessAudioSetDevices({Device("Speakers", 2, false)});
  audio.join();
  // Read after the join, when no other thread can raise it, so the comparison below shows that a
  // pull on a lost stream never reaches RampPull.
  int calls = ramp.calls;
  ToolkitHeadlessAudioStreamState state;
  ASSERT_TRUE(ToolkitHeadlessAudioStreamStateOf(0, &state));
  EXPECT_TRUE(state.lost);
  ToolkitHeadlessAudioBlock block;
  EXPECT_FALSE(ToolkitHeadlessAudioPull(256, &block));
  EXPECT_EQ(ramp.calls, calls);
  EXPECT_EQ(ToolkitAudioListDevices(devices, 4), 2);
  ToolkitAudioStream *again = nullptr;
  // The old entry is still listed at this point, but its id can no longer be opened.
  EXPECT_EQ(ToolkitAudioStreamOpen(&request, RampPull, &ramp, &again, nullptr), TOOLKIT_AUDIO_NO_DEVICE);
  // A lost stream still has to be closed by its owner; only then does the list show the new
  // devices.
  ToolkitAudioStreamClose(stream);
  ASSERT_EQ(ToolkitAudioListDevices(devices, 4), 1);
  EXPECT_STREQ(devices[0].name, "Speakers");
  stop = true;
}

namespace {

ToolkitMidiSource Source(ToolkitMidiSystem system, const char *name) {
  ToolkitMidiSource source{};
  source.system = system;
  // name is a fixed array: snprintf cuts a longer name short and still ends it with a zero.
  snprintf(source.name, sizeof(source.name), "%s", name);
  return source;
}

// bytes has no lock, so the test may only read it once the sending thread has been joined.
struct Received {
  std::vector<uint8_t> bytes;
  std::atomic<bool> offTestThread{false};
  // Set this before opening the input. A default id matches no running thread, so each delivery
  // would count as coming from elsewhere.
  std::thread::id testThread;
};

// Appends, so several deliveries join up in order and a stray one shows as extra bytes. Compares
// thread ids to find out whether it runs on the sender's thread.
void Receive(void *user, const uint8_t *bytes, uint64_t count) {
  Received *received = static_cast<Received *>(user);
  received->bytes.insert(received->bytes.end(), bytes, bytes + count);
  if (std::this_thread::get_id() != received->testThread) received->offTestThread = true;
}

// Both the sources and the forced open result outlive a test; without the reset in TearDown, the
// next test's inputs would fail to open.
class HeadlessMidiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ToolkitHeadlessMidiSetSources({Source(TOOLKIT_MIDI_ALSA, "Keys"), Source(TOOLKIT_MIDI_JACK, "Pads")});
  }
  void TearDown() override {
    ToolkitHeadlessMidiSetSources({});
    ToolkitHeadlessMidiSetOpenResult(TOOLKIT_MIDI_OK);
  }
};

}  // namespace

// Bytes sent from another thread reach the input connected to their source
// only, on that thread; once the source goes, or the input is closed, nothing arrives.
TEST_F(HeadlessMidiTest, SentBytesReachTheConnectedInputUntilItsSourceGoes) {
  ToolkitMidiSource sources[4];
  ASSERT_EQ(ToolkitMidiListSources(sources, 4), 2);
  EXPECT_STREQ(sources[1].name, "Pads");
  EXPECT_EQ(sources[1].system, TOOLKIT_MIDI_JACK);
  Received received;
  received.testThread = std::this_thread::get_id();
  ToolkitMidiInput *input = nullptr;
  // The source is chosen by its name, not by its place in the list.
  ASSERT_EQ(ToolkitMidiInputOpen("Pads", "Solvane", "Solvane Input", Receive, &received, &input), TOOLKIT_MIDI_OK);
  ToolkitHeadlessMidiInputState state;
  ASSERT_TRUE(ToolkitHeadlessMidiInputStateOf(0, &state));
  EXPECT_EQ(state.source, "Pads");
  EXPECT_EQ(state.client, "Solvane");
  EXPECT_EQ(state.port, "Solvane Input");
  const uint8_t noteOn[] = {0x90, 0x45, 0x64}, noteOff[] = {0x80, 0x45, 0x00};
  // Keys is present but has no input connected, so sending to it returns false and its note-off
  // must not turn up in received.
  std::thread midi([&] {
    EXPECT_TRUE(ToolkitHeadlessMidiSend("Pads", noteOn, 3));
    EXPECT_FALSE(ToolkitHeadlessMidiSend("Keys", noteOff, 3));
  });
  midi.join();
  EXPECT_EQ(received.bytes, std::vector<uint8_t>(noteOn, noteOn + 3));
  EXPECT_TRUE(received.offTestThread);
  ToolkitHeadlessMidiSetSources({Source(TOOLKIT_MIDI_ALSA, "Keys")});
  EXPECT_FALSE(ToolkitHeadlessMidiSend("Pads", noteOff, 3));
  ToolkitHeadlessMidiSetSources({Source(TOOLKIT_MIDI_ALSA, "Keys"), Source(TOOLKIT_MIDI_JACK, "Pads")});
  EXPECT_FALSE(ToolkitHeadlessMidiSend("Pads", noteOff, 3));  // a source that comes back is not reconnected
  // Losing its source does not remove the input: it stays listed as number 0, unconnected, until
  // it is closed.
  ASSERT_TRUE(ToolkitHeadlessMidiInputStateOf(0, &state));
  EXPECT_FALSE(state.connected);
  ToolkitMidiInputClose(input);
  EXPECT_EQ(ToolkitHeadlessMidiInputCount(), 0u);
  // Still the three bytes of the note-on: none of the refused sends got through.
  EXPECT_EQ(received.bytes.size(), 3u);
}

TEST_F(HeadlessMidiTest, OpeningFailsAsTheTestSays) {
  Received received;
  ToolkitMidiInput *input = nullptr;
  // No source is called Drums, so this fails without a forced result.
  EXPECT_EQ(ToolkitMidiInputOpen("Drums", "Solvane", "Solvane Input", Receive, &received, &input),
            TOOLKIT_MIDI_NO_SOURCE);
  EXPECT_EQ(input, nullptr);
  const ToolkitMidiResult forced[] = {TOOLKIT_MIDI_CLIENT_FAILED, TOOLKIT_MIDI_PORT_FAILED,
                                      TOOLKIT_MIDI_CONNECT_FAILED};
  // Keys does exist, so each failure here comes from the forced result alone.
  for (ToolkitMidiResult result : forced) {
    ToolkitHeadlessMidiSetOpenResult(result);
    EXPECT_EQ(ToolkitMidiInputOpen("Keys", "Solvane", "Solvane Input", Receive, &received, &input), result);
    EXPECT_EQ(input, nullptr);
  }
  // No failed open may leave a half-made input behind.
  EXPECT_EQ(ToolkitHeadlessMidiInputCount(), 0u);
}
