// The offline host: its settings, parameter writes, event checks, the shell's
// per-block steps, and events taking effect at their own frame.
#include "tools/render/offline_host.h"

#include <gtest/gtest.h>
#include <math.h>

#include "engine/instance.h"
#include "engine/render.h"
#include "tests/support/audio_analysis.h"

namespace {

class OfflineHostTest : public ::testing::Test {
 protected:
  // Each test starts with a new host at position 0, with 256-frame blocks and 24000 frames a beat.
  // A failed ASSERT here keeps the test body from running.
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(OfflineHostCreate(&host, 48000, 256, 120, &error)) << error;
  }
  void TearDown() override { OfflineHostDestroy(&host); }

  // Renders frames and returns them interleaved.
  std::vector<float> Render(std::vector<OfflineEvent> events, uint64_t frames,
                            std::vector<uint32_t> *voices = nullptr) {
    // Two floats a frame. The fill value lies far outside normal audio, so samples that were not
    // written stand out; 999 does the same for the voice counts.
    std::vector<float> out(2 * frames, -99.0f);
    if (voices) voices->assign(OfflineHostBlockCount(&host, frames), 999);
    std::string error;
    // EXPECT is used because ASSERT cannot appear in a function that returns a value.
    EXPECT_TRUE(OfflineHostRender(&host, events.data(), events.size(), frames, out.data(),
                                  voices ? voices->data() : nullptr, &error))
        << error;
    return out;
  }

  // The host keeps its position between Render calls of one test, so later events must be given in
  // frames since its start.
  OfflineHost host;
};

}  // namespace

TEST(OfflineHostSettings, OutOfRangeSettingsAreRefused) {
  struct Case {
    float rate;
    uint32_t block;
    float tempo;
    const char *message;
  } cases[] = {
      {7999, 256, 120, "the sample rate must be 8000..192000 Hz"},
      {192001, 256, 120, "the sample rate must be 8000..192000 Hz"},
      {NAN, 256, 120, "the sample rate must be 8000..192000 Hz"},
      {48000, 0, 120, "the block size must be 1..65536 frames"},
      {48000, 65537, 120, "the block size must be 1..65536 frames"},
      {48000, 256, 19.9f, "the tempo must be 20..999 beats per minute"},
      {48000, 256, 1000, "the tempo must be 20..999 beats per minute"},
      {48000, 256, INFINITY, "the tempo must be 20..999 beats per minute"},
  };
  for (const Case &c : cases) {
    OfflineHost host;
    std::string error;
    EXPECT_FALSE(OfflineHostCreate(&host, c.rate, c.block, c.tempo, &error)) << c.message;
    EXPECT_EQ(error, c.message);
    // A refused create leaves no instance behind, so there is nothing to destroy here.
    EXPECT_EQ(host.instance, nullptr);
  }
}

TEST_F(OfflineHostTest, SetParameterWritesLiveAndPatchValuesAndRequestsAReset) {
  ASSERT_TRUE(OfflineHostSetParameter(&host, PARAM_FILTER_CUTOFF, 0.3f));
  EXPECT_EQ(host.instance->parameters[PARAM_FILTER_CUTOFF], 0.3f);
  EXPECT_EQ(host.instance->patch->program.data[PARAM_FILTER_CUTOFF], 0.3f);
  // The request stays pending until a render takes it, which the next test checks.
  EXPECT_EQ(host.instance->resetRequested, 1);
  // Valid indexes run from 0 to PARAMETER_COUNT - 1; both neighbours of that range are refused.
  EXPECT_FALSE(OfflineHostSetParameter(&host, -1, 0));
  EXPECT_FALSE(OfflineHostSetParameter(&host, PARAMETER_COUNT, 0));
}

TEST_F(OfflineHostTest, ARenderTakesTheSnapshotTempoAndResetAsTheShellDoes) {
  OfflineHostSetParameter(&host, PARAM_FILTER_CUTOFF, 0.4f);
  Render({}, 100);
  EXPECT_EQ(host.instance->resetRequested, 0);
  EXPECT_EQ(host.instance->sampleRate, 48000.0f);
  // 48000 frames a second times 60 / 120 seconds a beat.
  EXPECT_EQ(host.instance->samplesPerBeat, 24000.0f);
  EXPECT_NE(host.instance->renderState, nullptr);
  // The position advances by the frames asked for, not by whole blocks of 256.
  EXPECT_EQ(host.position, 100u);
}

TEST_F(OfflineHostTest, EventsOutOfOrderOrOutsideTheRenderAreRefused) {
  struct Case {
    std::vector<OfflineEvent> events;
    // The end of the range is exclusive: a render of 512 frames from 0 has 511 as its last frame,
    // so an event at 512 is refused.
    const char *message;
  } cases[] = {
      {{{512, 0x90, 60, 100}}, "event 0 at frame 512 lies outside this render (frames 0..512)"},
      {{{10, 0x90, 60, 100}, {5, 0x80, 60, 0}}, "event 1 at frame 5 comes before its predecessor's frame 10"},
  };
  for (const Case &c : cases) {
    std::vector<float> out(2 * 512, -99.0f);
    std::string error;
    EXPECT_FALSE(OfflineHostRender(&host, c.events.data(), c.events.size(), 512, out.data(), nullptr, &error));
    EXPECT_EQ(error, c.message);
    // A refused render does not move the host, so the second case also starts from frame 0.
    EXPECT_EQ(host.position, 0u);
    EXPECT_EQ(out[0], -99.0f);  // nothing rendered
  }
  // Frames count from the host's start: after 100 frames, frame 50 is past.
  Render({}, 100);
  OfflineEvent past{50, 0x90, 60, 100};
  std::vector<float> out(2 * 10);
  std::string error;
  EXPECT_FALSE(OfflineHostRender(&host, &past, 1, 10, out.data(), nullptr, &error));
  EXPECT_EQ(error, "event 0 at frame 50 lies outside this render (frames 100..110)");
}

TEST_F(OfflineHostTest, ANoteStartsAtItsOwnFrameInsideABlock) {
  // Frame 300 lies inside the second 256-frame block; without the split the
  // note would start at frame 256.
  std::vector<float> out = Render({{300, 0x90, 60, 127}}, 4096);
  std::vector<float> left = AudioChannel(out.data(), 4096, 0);
  size_t onset = AudioOnset(left.data(), left.size(), 0.0f);
  // The lower bound proves that the note did not start early; the upper one leaves the voice up to
  // 31 frames to become audible.
  EXPECT_GE(onset, 300u);
  EXPECT_LT(onset, 300u + 32u);
  EXPECT_EQ(AudioNonFiniteCount(out.data(), out.size()), 0u);
}

TEST_F(OfflineHostTest, TheSameNoteLaterStartsThatMuchLater) {
  std::vector<float> first = Render({{1000, 0x90, 60, 127}}, 4096);
  // The second render needs a new host: the old one stands at frame 4096 with its note still held.
  // TearDown destroys the replacement.
  OfflineHostDestroy(&host);
  std::string error;
  ASSERT_TRUE(OfflineHostCreate(&host, 48000, 256, 120, &error)) << error;
  std::vector<float> second = Render({{1017, 0x90, 60, 127}}, 4096);
  std::vector<float> a = AudioChannel(first.data(), 4096, 0), b = AudioChannel(second.data(), 4096, 0);
  // Frames 1000 and 1017 both lie in the block 768..1023, so notes rounded to block starts would
  // give a lag of 0 and not 17.
  AudioLag lag = AudioLagFind(a.data(), a.size(), b.data(), b.size(), -100, 100);
  ASSERT_TRUE(lag.found);
  EXPECT_EQ(lag.lag, 17);
}

TEST_F(OfflineHostTest, VoiceCountsFollowTheNotesBlockByBlock) {
  // The count is the frames divided by the block size, rounded up: 257 frames need a second block
  // for the last one.
  EXPECT_EQ(OfflineHostBlockCount(&host, 0), 0u);
  EXPECT_EQ(OfflineHostBlockCount(&host, 1), 1u);
  EXPECT_EQ(OfflineHostBlockCount(&host, 256), 1u);
  EXPECT_EQ(OfflineHostBlockCount(&host, 257), 2u);

  std::vector<uint32_t> voices;
  Render({{0, 0x90, 60, 100}, {600, 0x90, 64, 100}}, 1024, &voices);
  // Frame 600 lies in the third block, 512..767, so the second voice first counts there.
  EXPECT_EQ(voices, (std::vector<uint32_t>{1, 1, 2, 2}));
  // The notes end, and after two seconds of release no voice is left.
  Render({{1024, 0x80, 60, 0}, {1024, 0x80, 64, 0}}, 96000 + 100, &voices);
  // This render began at frame 1024, where both notes end. Its 96100 frames make 375 full blocks
  // and a partial one.
  ASSERT_EQ(voices.size(), 376u);
  EXPECT_EQ(voices.back(), 0u);
  EXPECT_EQ(host.instance->noteCount, 0u);  // finished notes were freed
}
