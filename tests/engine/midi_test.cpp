// Notes and MIDI input: the note list, the event queue and controller state.
#include "engine/instance.h"
#include "engine/note.h"

#include <gtest/gtest.h>
#include <string.h>
#include <vector>

// Feeds raw MIDI messages to a bare engine instance, with no audio rendered, and checks the note
// list, the event queue and the controller values. Send passes each message to MidiHandleMessage,
// which changes the instance and may append to the queue. Nothing here consumes that queue, so
// TakeEvents reads and empties it, and each check sees only what was queued since the last call. A
// released note stays in the list until it is removed or freed as finished.
class MidiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The instance is zeroed C memory, so no constructor runs. It must go back through free, and
    // only after InstanceEngineDestroy has used it.
    instance = static_cast<MyPlugin *>(calloc(1, sizeof(MyPlugin)));
    InstanceEngineInitialise(instance);
  }
  void TearDown() override {
    InstanceEngineDestroy(instance);
    free(instance);
  }
  void Send(uint32_t status, uint32_t data1, uint32_t data2) { MidiHandleMessage(instance, status, data1, data2); }
  // The kinds of the queued events, then the queue is emptied as after a render.
  std::vector<uint64_t> TakeEvents() {
    std::vector<uint64_t> kinds;
    // The event word holds more than the kind, such as the released bit of a removal, so the kind
    // is taken out before comparing.
    for (uint64_t i = 0; i < instance->noteEventCount; i++) kinds.push_back(NoteEventKind(instance->noteEvents[i].word));
    instance->noteEventCount = 0;
    return kinds;
  }
  MyPlugin *instance;
};

using Kinds = std::vector<uint64_t>;

TEST_F(MidiTest, NoteOnStartsANoteWithItsPitchAndVelocity) {
  Send(0x93, 64, 127);
  ASSERT_EQ(instance->noteCount, 1u);
  NoteRecord *note = instance->notes[0];
  EXPECT_EQ(note->key, 64u);
  EXPECT_EQ(note->channel, 3u);
  EXPECT_EQ(note->id, NOTE_ID_NONE);
  EXPECT_EQ(note->velocity, 1.0f);
  // Cents count from key 60: (64 - 60) * 100 = 400.
  EXPECT_EQ(note->cents, 400.0f);
  EXPECT_EQ(note->tuning, 0.0f);
  ASSERT_EQ(instance->noteEventCount, 1u);
  EXPECT_EQ(instance->noteEvents[0].note, note);
  EXPECT_EQ(TakeEvents(), Kinds{NOTE_EVENT_ON});
  Send(0x83, 64, 0);
  EXPECT_EQ(TakeEvents(), Kinds{NOTE_EVENT_RELEASED});
  EXPECT_TRUE(note->released);
  Send(0x83, 64, 0);  // a second note-off queues nothing
  EXPECT_EQ(TakeEvents(), Kinds{});
}

TEST_F(MidiTest, SustainPedalDefersTheReleaseUntilPedalUp) {
  Send(0x90, 60, 100);
  Send(0xB0, 64, 127);
  Send(0x80, 60, 0);
  EXPECT_EQ(TakeEvents(), Kinds{NOTE_EVENT_ON});
  // With the pedal down, the note-off queues nothing and only marks the note. The pedal-up message
  // then turns that mark into the release event.
  EXPECT_TRUE(instance->notes[0]->releaseDeferred);
  Send(0xB0, 64, 0);
  EXPECT_EQ(TakeEvents(), Kinds{NOTE_EVENT_RELEASED});
  EXPECT_FALSE(instance->notes[0]->releaseDeferred);
  EXPECT_FALSE(instance->sustainPedal);
}

TEST_F(MidiTest, VelocityZeroReleasesAtOnceEvenWithThePedalDown) {
  Send(0x90, 60, 100);
  Send(0xB0, 64, 100);
  Send(0x90, 60, 0);
  EXPECT_EQ(TakeEvents(), (Kinds{NOTE_EVENT_ON, NOTE_EVENT_RELEASED}));
  // A release marks the note but does not take it off the list.
  EXPECT_EQ(instance->noteCount, 1u);
}

TEST_F(MidiTest, SameKeyTwiceReleasesTheFirstAndStartsASecond) {
  Send(0x90, 60, 100);
  Send(0x90, 60, 50);
  EXPECT_EQ(TakeEvents(), (Kinds{NOTE_EVENT_ON, NOTE_EVENT_RELEASED, NOTE_EVENT_ON}));
  ASSERT_EQ(instance->noteCount, 2u);
  EXPECT_TRUE(instance->notes[0]->released);
  EXPECT_FALSE(instance->notes[1]->released);
  // Another channel's key is a different note.
  Send(0x91, 60, 50);
  EXPECT_EQ(TakeEvents(), Kinds{NOTE_EVENT_ON});
}

TEST_F(MidiTest, PedalUpOnAnotherChannelClearsThePedalButKeepsDeferredNotes) {
  Send(0x90, 60, 100);
  Send(0xB0, 64, 127);
  Send(0x80, 60, 0);
  // The pedal is one flag for the whole instance, so a pedal-up on channel 1 clears it. Deferred
  // notes are released by their own channel only, so the note on channel 0 keeps waiting.
  Send(0xB1, 64, 0);
  EXPECT_EQ(TakeEvents(), Kinds{NOTE_EVENT_ON});
  EXPECT_TRUE(instance->notes[0]->releaseDeferred);
  EXPECT_FALSE(instance->sustainPedal);
  Send(0x80, 60, 0);  // now releases at once
  EXPECT_EQ(TakeEvents(), Kinds{NOTE_EVENT_RELEASED});
}

TEST_F(MidiTest, ControllersPressureAndBend) {
  struct Case {
    uint32_t data1, data2;
    float bend;
  } bends[] = {{0x00, 0x40, 0.0f}, {0x7F, 0x7F, 8191.0f / 8192}, {0x00, 0x00, -1.0f}, {0x80, 0xC0, 0.0f} /* masked to 7 bits */};
  // The bend is (data2 * 128 + data1 - 8192) / 8192: 0x40 and 0 give 8192 and so 0, while two 0x7F
  // bytes give 16383 and so 8191 / 8192. Division by a power of two is exact, which allows the
  // equality check.
  for (const Case &c : bends) {
    Send(0xE5, c.data1, c.data2);
    EXPECT_EQ(instance->pitchBend, c.bend) << c.data1 << " " << c.data2;
  }
  Send(0xB0, 1, 127);
  EXPECT_EQ(instance->modWheel, 1.0f);
  Send(0xB0, 1 + 128, 0);  // controller numbers are compared as they arrive
  EXPECT_EQ(instance->modWheel, 1.0f);
  Send(0xB0, 64 + 128, 127);
  EXPECT_FALSE(instance->sustainPedal);
  Send(0xB0, 7, 10);
  Send(0xC0, 5, 0);
  Send(0xF0, 1, 2);
  // Channel pressure carries its value in the first data byte, unlike key pressure below, where
  // that byte is the key.
  Send(0xD2, 127, 0);
  EXPECT_EQ(instance->channelPressure, 1.0f);

  Send(0x90, 60, 100);
  Send(0xA0, 61, 64);  // no note holds key 61: nothing changes
  EXPECT_EQ(instance->notes[0]->pressure, 0.0f);
  Send(0xA1, 60, 64);  // other channel
  EXPECT_EQ(instance->notes[0]->pressure, 0.0f);
  Send(0xA0, 60, 127);
  EXPECT_EQ(instance->notes[0]->pressure, 1.0f);
}

TEST_F(MidiTest, RemoveWhereCarriesTheReleasedByteAndFillsGaps) {
  for (uint32_t key = 60; key < 65; key++) Send(0x90, key, 100);
  Send(0x80, 61, 0);
  TakeEvents();
  NotePredicate even = [](MyPlugin *, NoteRecord *note, void *) { return note->key % 2 == 0; };
  NoteRecord *removed61 = nullptr;
  // The predicate has no captures, so it hands the matching note out through the user pointer.
  NotePredicate odd61 = [](MyPlugin *, NoteRecord *note, void *user) {
    if (note->key != 61) return false;
    *static_cast<NoteRecord **>(user) = note;
    return true;
  };
  NotesRemoveWhere(instance, even, nullptr);
  ASSERT_EQ(instance->noteCount, 2u);
  EXPECT_EQ(TakeEvents(), (Kinds{NOTE_EVENT_REMOVED, NOTE_EVENT_REMOVED, NOTE_EVENT_REMOVED}));
  NotesRemoveWhere(instance, odd61, &removed61);
  ASSERT_EQ(instance->noteEventCount, 1u);
  // Bit 8 of a removal word tells that the note was already released, as key 61 was before its
  // removal.
  EXPECT_EQ(instance->noteEvents[0].word, NOTE_EVENT_REMOVED | (1u << 8));
  EXPECT_EQ(instance->noteEvents[0].note, removed61);  // compared only: the note is freed
  ASSERT_EQ(instance->noteCount, 1u);
  EXPECT_EQ(instance->notes[0]->key, 63u);
}

TEST_F(MidiTest, FreeFinishedKeepsOrderAndCallsBack) {
  for (uint32_t key = 60; key < 66; key++) Send(0x90, key, 100);
  // The flags are set by hand at indices 1 and 4, keys 61 and 64. The callback can still read each
  // note's key, and the survivors close up in their old order.
  instance->notes[1]->finished = 1;
  instance->notes[4]->finished = 1;
  std::vector<uint64_t> freed;
  NotesFreeFinished(
      instance, [](MyPlugin *, NoteRecord *note, void *user) { static_cast<std::vector<uint64_t> *>(user)->push_back(note->key); },
      &freed);
  EXPECT_EQ(freed, (std::vector<uint64_t>{61, 64}));
  ASSERT_EQ(instance->noteCount, 4u);
  EXPECT_EQ(instance->notes[0]->key, 60u);
  EXPECT_EQ(instance->notes[1]->key, 62u);
  EXPECT_EQ(instance->notes[2]->key, 63u);
  EXPECT_EQ(instance->notes[3]->key, 65u);
}

TEST_F(MidiTest, ReleaseAllAndQueueGrowth) {
  Send(0xB0, 64, 127);
  // The velocity is 1 + i % 127 because a note-on with velocity 0 would count as a release. The
  // 100 keys all differ, so no note retriggers another.
  for (uint32_t i = 0; i < 100; i++) Send(0x90 | (i % 16), i, 1 + i % 127);
  // Key 5 was started on channel 5 and the pedal is down, so this note-off on channel 0 adds no
  // event and the count stays at 100.
  Send(0x80, 5, 0);
  EXPECT_GE(instance->noteEventCapacity, 100u);
  EXPECT_EQ(instance->noteEventCount, 100u);
  TakeEvents();
  NotesReleaseAll(instance);
  EXPECT_EQ(instance->noteEventCount, 100u);
  for (uint64_t i = 0; i < instance->noteCount; i++) {
    EXPECT_TRUE(instance->notes[i]->released);
    EXPECT_FALSE(instance->notes[i]->releaseDeferred);
  }
  TakeEvents();
  // The notes are all released by now, so a second call must queue nothing.
  NotesReleaseAll(instance);
  EXPECT_EQ(instance->noteEventCount, 0u);
}
