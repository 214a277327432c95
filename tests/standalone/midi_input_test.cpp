// The standalone's MIDI input on fake sources: messages reach the note list whole, whatever
// packets carry them, and a source that goes away releases its held notes.
#include <time.h>

#include "engine/note.h"
#include "tests/standalone/standalone_fixture.h"

namespace {

class MidiInputTest : public StandaloneTest {
 protected:
  void SetUp() override {
    StandaloneTest::SetUp();
    ToolkitHeadlessAudioSetDevices({Device("Speakers", true)});
    ToolkitHeadlessMidiSetSources({Source("Keyboard"), Source("Pads")});
    Start();
  }
  void Send(std::vector<uint8_t> bytes, const char *source = "Keyboard") {
    ASSERT_TRUE(ToolkitHeadlessMidiSend(source, bytes.data(), bytes.size()));
  }
};

TEST_F(MidiInputTest, MessagesSplitAcrossPacketsReachTheNotesOnceWhole) {
  Send({0x90});
  EXPECT_EQ(instance->noteCount, 0u);
  Send({69, 0xF8});  // a clock byte inside the message counts as its data
  ASSERT_EQ(instance->noteCount, 1u);
  EXPECT_EQ(instance->notes[0]->key, 69u);
  Send({0x90, 72, 100, 0x80, 72, 0, 0xC0, 5, 0x90, 74, 100});
  ASSERT_EQ(instance->noteCount, 3u);
  EXPECT_EQ(instance->notes[1]->released, 1);
  EXPECT_EQ(instance->notes[2]->key, 74u);
}

TEST_F(MidiInputTest, ASourceThatGoesAwayReleasesItsHeldNotes) {
  ASSERT_TRUE(StandaloneDeviceWatchStart(0.4));
  Send({0x90, 60, 100, 0x90, 64, 100, 0x90, 67, 100});
  ASSERT_EQ(instance->noteCount, 3u);
  ToolkitHeadlessMidiSetSources({Source("Pads")});
  struct timespec start, now;
  clock_gettime(CLOCK_MONOTONIC, &start);
  ToolkitHeadlessAudioBlock block;
  do {
    // The output keeps playing meanwhile.
    ASSERT_TRUE(ToolkitHeadlessAudioPull(256, &block));
    ToolkitMainThreadPump();
    struct timespec pause = {0, 10000000};
    nanosleep(&pause, nullptr);
    clock_gettime(CLOCK_MONOTONIC, &now);
  } while (Warnings().empty() && now.tv_sec - start.tv_sec < 10);
  StandaloneDeviceWatchStop();
  EXPECT_EQ(Warnings(), std::vector<std::wstring>({STANDALONE_WARNING_MIDI_GONE}));
  ASSERT_EQ(instance->noteCount, 3u);
  for (uint64_t i = 0; i < instance->noteCount; i++) EXPECT_EQ(instance->notes[i]->released, 1) << i;
  EXPECT_EQ(StandaloneShell.midiInput, nullptr);
  EXPECT_TRUE(ToolkitHeadlessAudioPull(256, &block));
}

}  // namespace
