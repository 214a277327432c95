// Desktop audio output on a private JACK server: its device is listed, the pull runs at its
// period, samples of each format and layout reach a JACK client, and a server back is played again.
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include <atomic>
#include <functional>
#include <chrono>
#include <thread>

#include "platform/toolkit/audio.h"
#include "tests/platform/desktop/jack_fixture.h"
#include "tests/platform/desktop/servers.h"

namespace {

// Plays two constant levels through the toolkit's audio output and checks what a separate JACK
// client receives. The tests find the JACK device, open a stream on Pull with a PullLog as its
// user data, start it, connect the client and poll until the levels arrive. Pull runs on the audio
// side while the test thread waits, so the two share the log's atomic counters. The levels differ
// in sign and size, so swapped or doubled channels show, and both are exact in binary, so float
// samples can be compared without tolerance.
constexpr float LeftValue = 0.25f, RightValue = -0.5f;

// The format is a plain field, so it is set before the stream opens and left alone while pulls
// run. The atomics are written by Pull and read by the waiting test. The log must outlive its
// stream.
struct PullLog {
  ToolkitSampleFormat format;
  std::atomic<uint64_t> calls;
  std::atomic<uint32_t> smallestFrames, largestFrames;
  std::atomic<int> bufferCount;
  std::atomic<bool> sizesRight;  // every buffer held frames × channels samples
};

// Integer conversion truncates towards zero: 0.25 becomes 8191 in 16 bits, from 8191.75. The
// 32-bit case multiplies in double because a float would round 2147483647 up to 2147483648, and a
// full-scale sample would then overflow.
void SampleWrite(ToolkitSampleFormat format, void *data, size_t index, float value) {
  switch (format) {
    case TOOLKIT_SAMPLE_FLOAT32: static_cast<float *>(data)[index] = value; break;
    case TOOLKIT_SAMPLE_INT32: static_cast<int32_t *>(data)[index] = static_cast<int32_t>(value * 2147483647.0); break;
    case TOOLKIT_SAMPLE_INT16: static_cast<int16_t *>(data)[index] = static_cast<int16_t>(value * 32767.0f); break;
  }
}

// Left on channel 0, right on channel 1, whatever the layout.
void Pull(void *user, ToolkitAudioBuffer *buffers, int bufferCount, uint32_t frames) {
  PullLog *log = static_cast<PullLog *>(user);
  // Counts the channels of the buffers already filled. With separate buffers the second one starts
  // at 1 and so gets the right level, although its own index c is 0.
  int channel = 0;
  uint32_t sampleBytes = log->format == TOOLKIT_SAMPLE_INT16 ? 2 : 4;
  for (int b = 0; b < bufferCount; b++) {
    // For 256 frames of 16-bit stereo, one interleaved buffer must hold 1024 bytes, and separate
    // buffers 512 each.
    if (buffers[b].byteSize != frames * sampleBytes * buffers[b].channels) log->sizesRight = false;
    for (uint32_t f = 0; f < frames; f++)
      for (int c = 0; c < buffers[b].channels; c++)
        SampleWrite(log->format, buffers[b].data, f * buffers[b].channels + c,
                    channel + c == 0 ? LeftValue : RightValue);
    channel += buffers[b].channels;
  }
  log->bufferCount = bufferCount;
  // Comparing and then storing is two steps, which is enough because Pull is the only writer while
  // a stream runs.
  if (frames < log->smallestFrames) log->smallestFrames = frames;
  if (frames > log->largestFrames) log->largestFrames = frames;
  // Raised last, so a test that sees the count also sees the sizes recorded by that pull.
  log->calls++;
}

class DesktopAudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    // A skip or a failed assertion here keeps the test body from running, but TearDown still runs.
    if (!JackUsable(&why)) GTEST_SKIP() << why;
    ASSERT_TRUE(JackServerReady(&why)) << why;
  }
  // Closes PortAudio's JACK client before the server goes.
  void TearDown() override { ToolkitAudioTerminate(); }

  // The JACK output device of a fresh listing, or -1. A server busy with
  // many test processes may turn the audio system's client away: the
  // listing is then started afresh, for up to a second.
  int JackDevice(ToolkitAudioDevice *found) {
    for (int attempt = 0; attempt < 10; attempt++) {
      ToolkitAudioDevice devices[64];
      // The loop is bounded by 64 as well as by count, so a larger count cannot lead it past the
      // array.
      int count = ToolkitAudioListDevices(devices, 64);
      for (int i = 0; i < count && i < 64; i++)
        if (strstr(devices[i].system, "JACK")) {
          *found = devices[i];
          return devices[i].id;
        }
      ToolkitAudioTerminate();
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Here found was never written; callers check the id before they use the device.
    return -1;
  }
};

TEST_F(DesktopAudioTest, ListsTheServersOutputDevice) {
  ToolkitAudioDevice device{};
  ASSERT_GE(JackDevice(&device), 0);
  EXPECT_GE(device.outputChannels, 2);  // the dummy driver's two playback ports
  EXPECT_EQ(device.sampleRate, 48000.0);
  EXPECT_GT(strlen(device.name), 0u);
}

TEST_F(DesktopAudioTest, PullRunsAtThePeriodAndItsSamplesReachAJackClient) {
  struct Case {
    ToolkitSampleFormat format;
    bool separate;
    float tolerance;
  };
  // Float levels must arrive exactly. In 16 bits, 0.25 comes back as 8191 / 32768, which is off by
  // 1 / 32768, half the tolerance allowed.
  const Case cases[] = {
      {TOOLKIT_SAMPLE_FLOAT32, false, 0},      {TOOLKIT_SAMPLE_FLOAT32, true, 0},
      {TOOLKIT_SAMPLE_INT32, false, 1e-6f},    {TOOLKIT_SAMPLE_INT32, true, 1e-6f},
      {TOOLKIT_SAMPLE_INT16, false, 1.0f / 16384}, {TOOLKIT_SAMPLE_INT16, true, 1.0f / 16384},
  };
  ToolkitAudioDevice device{};
  int id = JackDevice(&device);
  ASSERT_GE(id, 0);
  JackTestClient *client = JackTestClientOpen("solvane-audio-test");
  ASSERT_NE(client, nullptr);
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << int(c.format) << (c.separate ? " separate" : " interleaved"));
    PullLog log;
    log.format = c.format;
    log.calls = 0;
    // Starts at the largest value so that the first pull always replaces it; largestFrames starts
    // at 0 for the same reason.
    log.smallestFrames = UINT32_MAX;
    log.largestFrames = 0;
    log.bufferCount = 0;
    log.sizesRight = true;
    // A frame count of 0 asks for no particular pull size, and the checks below then expect the
    // server's period of 256.
    ToolkitAudioRequest request = {id, 2, c.format, c.separate, 0, 0};
    ToolkitAudioStream *stream = nullptr;
    ToolkitAudioFormat format{};
    ASSERT_EQ(ToolkitAudioStreamOpen(&request, Pull, &log, &stream, &format), TOOLKIT_AUDIO_OK);
    EXPECT_EQ(format.sampleRate, 48000.0);
    EXPECT_EQ(format.format, c.format);
    // The client is shared by all cases, so levels left by the previous one would satisfy the wait
    // before this stream delivered anything.
    client->last[0] = 0;
    client->last[1] = 0;
    ASSERT_EQ(ToolkitAudioStreamStart(stream), TOOLKIT_AUDIO_OK);
    EXPECT_EQ(JackTestClientConnectFrom(client, "Solvane:"), 2);
    // Both conditions are polled together, since several pulls may run before the client is
    // connected and hears them.
    EXPECT_TRUE(WaitFor([&] {
      return log.calls > 8 && fabsf(client->last[0] - LeftValue) <= c.tolerance &&
             fabsf(client->last[1] - RightValue) <= c.tolerance;
    })) << "the client got " << client->last[0] << " and " << client->last[1];
    ToolkitAudioStreamClose(stream);
    // At 48000 Hz a period of 256 frames lasts about 5.3 ms, so a stream still running would pull
    // about five times during the sleep.
    uint64_t calls = log.calls;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(log.calls, calls);  // nothing is pulled after the close
    // Smallest and largest both being 256 proves that every pull had that size.
    EXPECT_EQ(log.smallestFrames, 256u);
    EXPECT_EQ(log.largestFrames, 256u);
    EXPECT_EQ(log.bufferCount, c.separate ? 2 : 1);
    EXPECT_TRUE(log.sizesRight);
  }
  JackTestClientClose(client);
}

TEST_F(DesktopAudioTest, UnknownDeviceAndBadRequestsAreRefused) {
  ToolkitAudioDevice device{};
  int id = JackDevice(&device);
  ASSERT_GE(id, 0);
  PullLog log{};
  // Starts as a non-null dummy, so the null check after the refused open proves that the call
  // cleared it.
  ToolkitAudioStream *stream = reinterpret_cast<ToolkitAudioStream *>(1);
  ToolkitAudioRequest unknown = {9999, 2, TOOLKIT_SAMPLE_FLOAT32, false, 0, 0};
  EXPECT_EQ(ToolkitAudioStreamOpen(&unknown, Pull, &log, &stream, nullptr), TOOLKIT_AUDIO_NO_DEVICE);
  EXPECT_EQ(stream, nullptr);
  ToolkitAudioRequest badFormat = {id, 2, static_cast<ToolkitSampleFormat>(9), false, 0, 0};
  EXPECT_EQ(ToolkitAudioStreamOpen(&badFormat, Pull, &log, &stream, nullptr), TOOLKIT_AUDIO_FORMAT_REFUSED);
  // One channel more than the device reports, so the request is too large whatever the device
  // offers.
  ToolkitAudioRequest tooMany = {id, device.outputChannels + 1, TOOLKIT_SAMPLE_FLOAT32, false, 0, 0};
  EXPECT_EQ(ToolkitAudioStreamOpen(&tooMany, Pull, &log, &stream, nullptr), TOOLKIT_AUDIO_FORMAT_REFUSED);
  // With no stream, start must report failure and close must simply return.
  EXPECT_EQ(ToolkitAudioStreamStart(nullptr), TOOLKIT_AUDIO_START_FAILED);
  ToolkitAudioStreamClose(nullptr);
  EXPECT_EQ(log.calls, 0u);
}

// Covers a server that goes away under a running stream: the pulls must cease, the old stream must
// still close, and a new stream must reach a client of the restarted server.
TEST_F(DesktopAudioTest, AStreamWhoseServerStoppedIsLetGoOfAndTheServerBackIsPlayedAgain) {
  ToolkitAudioDevice device{};
  int id = JackDevice(&device);
  ASSERT_GE(id, 0);
  PullLog log{};
  log.format = TOOLKIT_SAMPLE_FLOAT32;
  log.smallestFrames = UINT32_MAX;
  log.sizesRight = true;
  ToolkitAudioRequest request = {id, 2, TOOLKIT_SAMPLE_FLOAT32, false, 0, 0};
  ToolkitAudioStream *stream = nullptr;
  ASSERT_EQ(ToolkitAudioStreamOpen(&request, Pull, &log, &stream, nullptr), TOOLKIT_AUDIO_OK);
  ASSERT_EQ(ToolkitAudioStreamStart(stream), TOOLKIT_AUDIO_OK);
  ASSERT_TRUE(WaitFor([&] { return log.calls > 8; }));

  JackServerStop();
  uint64_t seen = log.calls;
  // Each poll compares the count with the one 50 ms earlier, about nine periods, and succeeds once
  // they are equal. Updating seen each time lets pulls already under way finish.
  EXPECT_TRUE(WaitFor([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    uint64_t now = log.calls;
    bool still = now == seen;
    seen = now;
    return still;
  })) << "the pull goes on without a server";
  // Closed only once a server of the same name is back, as a refresh does.
  ASSERT_TRUE(JackServerStartAgain());
  ToolkitAudioStreamClose(stream);
  id = JackDevice(&device);
  ASSERT_GE(id, 0) << "the server back is listed";
  // The client is opened only after the restart, so it belongs to the new server.
  JackTestClient *client = JackTestClientOpen("solvane-audio-test");
  ASSERT_NE(client, nullptr);
  // Cleared between the two streams, so that more than 8 calls can only come from the second.
  log.calls = 0;
  ASSERT_EQ(ToolkitAudioStreamOpen(&request, Pull, &log, &stream, nullptr), TOOLKIT_AUDIO_OK);
  ASSERT_EQ(ToolkitAudioStreamStart(stream), TOOLKIT_AUDIO_OK);
  EXPECT_EQ(JackTestClientConnectFrom(client, "Solvane:"), 2);
  EXPECT_TRUE(WaitFor([&] { return log.calls > 8 && client->last[0] == LeftValue && client->last[1] == RightValue; }))
      << "the client got " << client->last[0] << " and " << client->last[1];
  ToolkitAudioStreamClose(stream);
  JackTestClientClose(client);
}

// The requested sizes lie on either side of the 256-frame period: 64 needs four pulls for one
// period, while 1024 fills four periods with one pull. Pull must see exactly the requested size in
// both cases.
TEST_F(DesktopAudioTest, PullsOfAnotherSizeThanThePeriodAreCutIntoIt) {
  ToolkitAudioDevice device{};
  int id = JackDevice(&device);
  ASSERT_GE(id, 0);
  JackTestClient *client = JackTestClientOpen("solvane-audio-test");
  ASSERT_NE(client, nullptr);
  for (uint32_t frames : {64u, 1024u}) {
    SCOPED_TRACE(frames);
    PullLog log{};
    log.format = TOOLKIT_SAMPLE_INT16;
    log.smallestFrames = UINT32_MAX;
    log.sizesRight = true;
    ToolkitAudioRequest request = {id, 2, TOOLKIT_SAMPLE_INT16, true, frames, 0};
    ToolkitAudioStream *stream = nullptr;
    ASSERT_EQ(ToolkitAudioStreamOpen(&request, Pull, &log, &stream, nullptr), TOOLKIT_AUDIO_OK);
    client->last[0] = 0;
    client->last[1] = 0;
    ASSERT_EQ(ToolkitAudioStreamStart(stream), TOOLKIT_AUDIO_OK);
    EXPECT_EQ(JackTestClientConnectFrom(client, "Solvane:"), 2);
    // At 1024 frames a pull comes about every 21 ms, so nine of them take roughly 190 ms.
    EXPECT_TRUE(WaitFor([&] {
      return log.calls > 8 && fabsf(client->last[0] - LeftValue) <= 1.0f / 16384 &&
             fabsf(client->last[1] - RightValue) <= 1.0f / 16384;
    }));
    ToolkitAudioStreamClose(stream);
    // These are read after the close, when no pull can change them any more.
    EXPECT_EQ(log.smallestFrames, frames);
    EXPECT_EQ(log.largestFrames, frames);
    EXPECT_TRUE(log.sizesRight);
  }
  JackTestClientClose(client);
}

}  // namespace
