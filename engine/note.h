// Notes and the note-event queue: every sounding or held note is a record in
// the instance's note list, and every change is announced to the render by an event.
#pragma once
#include <stdint.h>

struct MyPlugin;

struct NoteRecord {
  uint8_t released;         // a release event was queued
  uint8_t finished;         // set by the render once no voice plays a released note
  uint8_t releaseDeferred;  // note-off arrived while the sustain pedal was down
  uint64_t key;             // 0..127
  uint64_t id;              // the plug-in's note id; all ones for MIDI notes
  uint64_t channel;         // 0..15
  float velocity;           // 0..1
  float cents;              // (key - 60) * 100
  float tuning;             // retuning from the MTS-ESP master in cents
  float pressure;           // polyphonic key pressure 0..1
};

enum : uint64_t {
  NOTE_EVENT_ON = 1,
  NOTE_EVENT_RELEASED = 2,
  NOTE_EVENT_REMOVED = 3,  // bits 8-15 hold the note's released byte; the note is freed
};

constexpr uint64_t NOTE_ID_NONE = ~static_cast<uint64_t>(0);

// A removed note's pointer is freed: it may only be compared, never read.
struct NoteEvent {
  uint64_t word;
  NoteRecord *note;
};
static_assert(sizeof(NoteEvent) == 16, "NoteEvent is 16 bytes");

inline uint64_t NoteEventKind(uint64_t word) { return word & 0xFF; }

typedef bool (*NotePredicate)(MyPlugin *instance, NoteRecord *note, void *user);
typedef void (*NoteCallback)(MyPlugin *instance, NoteRecord *note, void *user);

// Starts a note and queues its ON event; null when out of memory.
NoteRecord *NoteStart(MyPlugin *instance, uint64_t key, uint64_t id, uint64_t channel, float velocity, float cents);
void NoteRelease(MyPlugin *instance, NoteRecord *note);
void NotesReleaseAll(MyPlugin *instance);
// Removes (and frees) every note satisfying the predicate, queueing REMOVED
// events; the last note moves into each gap.
void NotesRemoveWhere(MyPlugin *instance, NotePredicate predicate, void *user);
// Frees every finished note, keeping the order of the others.
void NotesFreeFinished(MyPlugin *instance, NoteCallback callback, void *user);
// False when the queue cannot grow (the event is lost).
bool NoteEventPush(MyPlugin *instance, uint64_t word, NoteRecord *note);
// Frees every note, the note list and the queue.
void NotesFreeAll(MyPlugin *instance);

// One MIDI channel message. Data bytes are masked to 7 bits.
void MidiHandleMessage(MyPlugin *instance, uint32_t status, uint32_t data1, uint32_t data2);
