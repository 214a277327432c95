// The standalone's MIDI byte queue: which messages a byte stream gives, in
// whatever packets it arrives, and how an unterminated message is dropped.
#include "engine/instance.h"
#include "engine/note.h"
#include "hosts/standalone/midi_bytes.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

struct Message {
  uint32_t status, data1, data2;
  bool operator==(const Message &other) const {
    return status == other.status && data1 == other.data1 && data2 == other.data2;
  }
};
using Messages = std::vector<Message>;

void PrintTo(const Message &m, std::ostream *out) { *out << std::hex << m.status << " " << m.data1 << " " << m.data2; }

void Collect(void *user, uint32_t status, uint32_t data1, uint32_t data2) {
  static_cast<Messages *>(user)->push_back({status, data1, data2});
}

// The queue is 64 KiB; tests keep theirs on the heap.
struct Queue {
  MidiByteQueue *queue = static_cast<MidiByteQueue *>(calloc(1, sizeof(MidiByteQueue)));
  ~Queue() { free(queue); }
};

// Feeds stream in packets that end after each offset in cuts.
Messages Feed(MidiByteQueue *queue, const Bytes &stream, const std::vector<size_t> &cuts, uint32_t *left) {
  Messages messages;
  size_t start = 0;
  for (size_t cut : cuts) {
    MidiByteQueueReceive(queue, stream.data() + start, cut - start, Collect, &messages);
    start = cut;
  }
  MidiByteQueueReceive(queue, stream.data() + start, stream.size() - start, Collect, &messages);
  *left = queue->count;
  return messages;
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes &part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

struct StreamCase {
  const char *name;
  Bytes stream;
  std::vector<size_t> cuts;  // packet boundaries
  Messages messages;
  uint32_t left;             // bytes still waiting at the end
};

std::vector<StreamCase> StreamCases() {
  const Bytes noteOn = {0x90, 0x3C, 0x40};
  return {
      {"a note-on", noteOn, {}, {{0x90, 0x3C, 0x40}}, 0},
      {"a note-on split after its status", noteOn, {1}, {{0x90, 0x3C, 0x40}}, 0},
      {"a note-on split after its first data byte", noteOn, {2}, {{0x90, 0x3C, 0x40}}, 0},
      {"an incomplete note-on waits", {0x90, 0x3C}, {}, {}, 2},
      {"program change and channel pressure take two bytes, pitch bend three",
       {0xC1, 0x05, 0xD2, 0x40, 0xE3, 0x00, 0x40, 0xB0, 0x01, 0x7F},
       {3},
       {{0xC1, 0x05, 0}, {0xD2, 0x40, 0}, {0xE3, 0x00, 0x40}, {0xB0, 0x01, 0x7F}},
       0},
      // No running status: the second note's data and the next status form one group.
      {"running status gives only the first note",
       {0x90, 0x3C, 0x40, 0x3E, 0x40, 0xB0, 0x01, 0x02},
       {},
       {{0x90, 0x3C, 0x40}, {0x3E, 0x40, 0xB0}},
       2},
      {"a clock byte inside a note-on is one of its data bytes",
       {0x90, 0xF8, 0x3C, 0x40},
       {1},
       {{0x90, 0xF8, 0x3C}},
       1},
      {"a clock byte between messages is taken alone", {0xF8, 0x90, 0x3C, 0x40, 0xFE, 0xFF}, {}, {{0x90, 0x3C, 0x40}}, 0},
      {"system exclusive is taken up to its end",
       Join({{0xF0, 0x7E, 0x90, 0x3C, 0x40, 0xF7}, noteOn}),
       {},
       {{0x90, 0x3C, 0x40}},
       0},
      {"system exclusive split over packets waits for its end",
       Join({{0xF0, 0x01, 0x02, 0x03, 0xF7}, noteOn}),
       {1, 2, 4},
       {{0x90, 0x3C, 0x40}},
       0},
      {"an unended system exclusive holds later messages", Join({{0xF0, 0x01}, noteOn}), {}, {}, 5},
      {"a lone system exclusive start waits", {0xF0}, {}, {}, 1},
      {"an end without a start is taken alone", Join({{0xF7}, noteOn}), {}, {{0x90, 0x3C, 0x40}}, 0},
      {"quarter frame and song select take two bytes, song position three",
       Join({{0xF1, 0x90, 0xF3, 0x90, 0xF2, 0x90, 0x3C}, noteOn}),
       {5},
       {{0x90, 0x3C, 0x40}},
       0},
      {"an incomplete song position waits", {0xF2, 0x01}, {}, {}, 2},
      {"single-byte system messages", Join({{0xF4, 0xF5, 0xF6, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD}, noteOn}), {}, {{0x90, 0x3C, 0x40}}, 0},
      {"a data byte at the front starts a group of three",
       {0x3C, 0x40, 0x00, 0x80, 0x3C, 0x00},
       {},
       {{0x3C, 0x40, 0x00}, {0x80, 0x3C, 0x00}},
       0},
      {"a long system exclusive within the limit is taken whole, status bytes in it too",
       Join({{0xF0}, Bytes(MIDI_SYSEX_LIMIT - 4, 0x11), noteOn, {0xF7}, {0x80, 0x3C, 0x00}}),
       {1000, 40000},
       {{0x80, 0x3C, 0x00}},
       0},
      {"past the limit the message is dropped and a status byte resynchronises",
       Join({{0xF0}, Bytes(MIDI_SYSEX_LIMIT, 0x11), noteOn, {0xF7}, {0x80, 0x3C, 0x00}}),
       {1000, 40000},
       {{0x90, 0x3C, 0x40}, {0x80, 0x3C, 0x00}},
       0},
      {"data bytes of a dropped message are skipped to its end",
       Join({{0xF0}, Bytes(3 * MIDI_SYSEX_LIMIT, 0x22), {0xF8}, Bytes(100, 0x22), {0xF7}, {0x01, 0x02, 0x03}, noteOn}),
       {70000},
       {{0x01, 0x02, 0x03}, {0x90, 0x3C, 0x40}},
       0},
  };
}

}  // namespace

// Every case gives the same messages in its own packets, in one packet and
// one byte at a time: a message is handed on once, when it is complete.
TEST(MidiByteQueueTest, StreamsGiveTheirMessagesInAnyPackets) {
  for (const StreamCase &c : StreamCases()) {
    SCOPED_TRACE(c.name);
    std::vector<size_t> everyByte;
    for (size_t i = 1; i < c.stream.size(); i++) everyByte.push_back(i);
    for (const std::vector<size_t> &cuts : {c.cuts, std::vector<size_t>{}, everyByte}) {
      Queue q;
      uint32_t left = 0;
      EXPECT_EQ(Feed(q.queue, c.stream, cuts, &left), c.messages) << cuts.size() << " cuts";
      EXPECT_EQ(left, c.left) << cuts.size() << " cuts";
    }
  }
}

// Waiting bytes stay for the next packet, however many calls come between.
TEST(MidiByteQueueTest, IncompleteMessagesJoinTheirRestAcrossManyPackets) {
  Queue q;
  Messages messages;
  const Bytes sysexStart = {0xF0, 0x01, 0x02};
  MidiByteQueueReceive(q.queue, sysexStart.data(), sysexStart.size(), Collect, &messages);
  for (int i = 0; i < 1000; i++) {
    const uint8_t more[2] = {0x03, 0xF8};
    MidiByteQueueReceive(q.queue, more, 2, Collect, &messages);
    MidiByteQueueReceive(q.queue, more, 0, Collect, &messages);
  }
  EXPECT_EQ(q.queue->count, 2003u);
  const Bytes end = {0xF7, 0x92, 0x45};
  MidiByteQueueReceive(q.queue, end.data(), end.size(), Collect, &messages);
  EXPECT_TRUE(messages.empty());
  const uint8_t velocity = 0x64;
  MidiByteQueueReceive(q.queue, &velocity, 1, Collect, &messages);
  EXPECT_EQ(messages, (Messages{{0x92, 0x45, 0x64}}));
  EXPECT_EQ(q.queue->count, 0u);
}

// A stream of unended system exclusive never fills more than the queue, in
// packets of any size, and the note after it still plays.
TEST(MidiByteQueueTest, AnUnendedSystemExclusiveKeepsTheQueueBounded) {
  const size_t sizes[] = {1, 4096, MIDI_SYSEX_LIMIT + 1, 1 << 20};
  for (size_t size : sizes) {
    SCOPED_TRACE(size);
    Queue q;
    Messages messages;
    Bytes packet(size, 0x33);
    packet[0] = 0xF0;
    uint32_t most = 0;
    for (size_t sent = 0; sent < 3 * MIDI_SYSEX_LIMIT; sent += size) {
      MidiByteQueueReceive(q.queue, packet.data(), packet.size(), Collect, &messages);
      packet[0] = 0x33;
      most = std::max(most, q.queue->count);
    }
    EXPECT_LE(most, MIDI_SYSEX_LIMIT);
    const Bytes noteOn = {0x90, 0x3C, 0x40};
    MidiByteQueueReceive(q.queue, noteOn.data(), noteOn.size(), Collect, &messages);
    EXPECT_EQ(messages, (Messages{{0x90, 0x3C, 0x40}}));
    EXPECT_EQ(q.queue->count, 0u);
  }
}

namespace {

void PlayMessage(void *user, uint32_t status, uint32_t data1, uint32_t data2) {
  MidiHandleMessage(static_cast<MyPlugin *>(user), status, data1, data2);
}

}  // namespace

// Through the engine's note handling: running status starts one note, and the
// ignored group after it starts nothing; a split note-off ends the note.
TEST(MidiByteQueueTest, TheNoteListPlaysWhatTheStreamHolds) {
  MyPlugin *instance = static_cast<MyPlugin *>(calloc(1, sizeof(MyPlugin)));
  InstanceEngineInitialise(instance);
  Queue q;
  const Bytes running = {0x90, 0x3C, 0x40, 0x3E, 0x40, 0x40, 0x90, 0xF8, 0x45};
  MidiByteQueueReceive(q.queue, running.data(), running.size(), PlayMessage, instance);
  ASSERT_EQ(instance->noteCount, 2u);
  EXPECT_EQ(instance->notes[0]->key, 0x3Cu);
  // The clock byte became the key (masked to 0x78), the 0x45 its velocity.
  EXPECT_EQ(instance->notes[1]->key, 0x78u);
  EXPECT_EQ(q.queue->count, 0u);
  const Bytes off1 = {0x80}, off2 = {0x3C, 0x00};
  MidiByteQueueReceive(q.queue, off1.data(), off1.size(), PlayMessage, instance);
  EXPECT_EQ(instance->notes[0]->released, 0);
  MidiByteQueueReceive(q.queue, off2.data(), off2.size(), PlayMessage, instance);
  EXPECT_EQ(instance->notes[0]->released, 1);
  EXPECT_EQ(instance->notes[1]->released, 0);
  InstanceEngineDestroy(instance);
  free(instance);
}
