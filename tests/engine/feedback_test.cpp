// What the render publishes for the editor: scopes, indicators, rings and
// unit values, and what stays still while the editor is hidden.
#include "engine/instance.h"
#include "engine/render.h"
#include "tests/support/offline_fixture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Renders notes through an offline host and checks what the audio side leaves in the instance's
// feedback struct. The tests play the editor's part: they set editorVisible or the dragged
// parameter through the pointer, call Render, then read the atomics back. Engine state carries
// over between Render calls within a test, so a note started in one call still sounds in the next
// and published values continue from there.
class FeedbackTest : public OfflineFixture {
 protected:
  void SetUp() override {
    OfflineFixture::SetUp();
    feedback = &host.instance->feedback;
  }
  SynthFeedback *feedback = nullptr;
};

}  // namespace

TEST_F(FeedbackTest, HiddenEditorSeesOnlyTheIndicatorsThatAlwaysRun) {
  feedback->editorVisible = 0;
  Render(4800, {{0, 0x90, 60, 100}});
  EXPECT_EQ(feedback->activeVoices.load(), 1);
  EXPECT_TRUE(feedback->soundActive.load());
  EXPECT_FALSE(feedback->idle.load());
  for (int i = 0; i < FEEDBACK_SCOPE_SIZE; i++) {
    ASSERT_EQ(FeedbackGet(feedback->scopePreLeft[i]), 0.0f);
    ASSERT_EQ(FeedbackGet(feedback->scopePostRight[i]), 0.0f);
  }
  EXPECT_EQ(feedback->ringPosition.load(), 0);
  EXPECT_TRUE(feedback->unitValueValid[5].load());  // unit display values always publish

  feedback->editorVisible = 1;
  // The note from the first render is still held, so this block needs no event of its own to fill
  // the scope.
  Render(4800);
  float energy = 0;
  for (int i = 0; i < FEEDBACK_SCOPE_SIZE; i++) energy += fabsf(FeedbackGet(feedback->scopePostLeft[i]));
  EXPECT_GT(energy, 0.1f);
  EXPECT_GT(feedback->ringPosition.load(), 0);
}

TEST_F(FeedbackTest, ClipFallsToZeroOneSecondAfterTheLastOverload) {
  feedback->editorVisible = 1;
  OfflineHostSetParameter(&host, PARAM_MASTER_VOLUME, 1);
  OfflineHostSetParameter(&host, PARAM_AMP_GAIN, 1);
  OfflineHostSetParameter(&host, PARAM_AMP_RELEASE_TIME, 0);
  std::vector<OfflineEvent> chord;
  for (uint8_t k = 40; k < 56; k++) chord.push_back({0, 0x90, k, 127});
  std::vector<float> loud = Render(4800, chord);
  float peak = 0;
  for (float x : loud) peak = std::max(peak, fabsf(x));
  ASSERT_GT(peak, 1.0f);
  EXPECT_EQ(FeedbackGet(feedback->clip), 1.0f);
  std::vector<OfflineEvent> release;
  for (uint8_t k = 40; k < 56; k++) release.push_back({0, 0x80, k, 0});
  Render(480, release);  // the release ends the overload within this block
  // 43200 frames after the release block is at least 0.9 s but under 1 s since the last overload,
  // so clip must still be above zero. The 9600 frames that follow take it to 1.1 s.
  Render(48000 - 4800);
  EXPECT_GT(FeedbackGet(feedback->clip), 0.0f);
  Render(9600);
  EXPECT_LE(FeedbackGet(feedback->clip), 0.0f);
}

TEST_F(FeedbackTest, RingsAdvanceSixtyFourColumnsPerSecondWhateverTheBlockSize) {
  feedback->editorVisible = 1;
  OfflineHostSetParameter(&host, PARAM_ENVELOPE_1_ASSIGNMENT_1_DESTINATION, PARAM_FILTER_CUTOFF + 1);
  Render(256, {{0, 0x90, 60, 100}});
  for (uint32_t block : {7u, 256u, 1000u, 4096u}) {
    SCOPED_TRACE(block);
    int32_t before = feedback->ringPosition.load();
    uint32_t frames = 0;
    while (frames < 48000) {
      Render(block);
      frames += block;
    }
    // The ring has 128 columns and may wrap between the readings. Adding 128 keeps the remainder
    // positive: from 100 to 36 gives (36 - 100 + 128) % 128 = 64.
    int32_t advanced = (feedback->ringPosition.load() - before + 128) % 128;
    double expected = frames / 750.0;  // 48000 / 64 samples per column
    EXPECT_NEAR(advanced, fmod(expected, 128), 1.5);
  }
  EXPECT_EQ(feedback->modulatorInUse[0].load(), 1);  // Envelope 1 drives a slot
  EXPECT_EQ(feedback->modulatorInUse[10].load(), 0);
}

TEST_F(FeedbackTest, NoActiveSlotMeansNoUnitInUse) {
  feedback->editorVisible = 1;
  // Setting the flags first shows that the render clears them, where zeros left from the start
  // would prove nothing.
  for (int i = 0; i < FEEDBACK_UNIT_COUNT; i++) feedback->modulatorInUse[i] = 1;
  Render(4800, {{0, 0x90, 60, 100}});
  for (int i = 0; i < FEEDBACK_UNIT_COUNT; i++) EXPECT_EQ(feedback->modulatorInUse[i].load(), 0) << i;
}

TEST_F(FeedbackTest, DraggedParameterGlidesTowardItsValue) {
  feedback->draggedValue = 0.0f;
  feedback->draggedParameter = PARAM_FILTER_CUTOFF;  // the live value is 1
  Render(256, {{0, 0x90, 60, 100}});
  float after = FeedbackGet(feedback->draggedValue);
  EXPECT_NEAR(after, 5.0f * 256 / 48000, 1e-5f);  // at most 5 per second of audio
  EXPECT_EQ(host.instance->renderParameters[PARAM_FILTER_CUTOFF], 1.0f);  // the snapshot is put back
  // A quarter second allows 1.25 of travel at 5 per second, more than the distance left, so the
  // glide must land exactly on 1.
  Render(48000 / 4);
  EXPECT_EQ(FeedbackGet(feedback->draggedValue), 1.0f);
}
