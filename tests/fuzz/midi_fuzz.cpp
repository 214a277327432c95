// Fuzz target: any byte sequence fed to the MIDI input leaves a consistent
// note list and event queue.
#include "engine/instance.h"
#include "engine/note.h"

#include <set>
#include <stdint.h>
#include <stdlib.h>

namespace {

void Check(bool condition) {
  if (!condition) abort();
}

// Every note is unique and valid; every ON or RELEASED event names a listed
// note, and a note has at most one RELEASED event per queue.
void CheckConsistent(MyPlugin *instance) {
  std::set<NoteRecord *> listed;
  for (uint64_t i = 0; i < instance->noteCount; i++) {
    NoteRecord *note = instance->notes[i];
    Check(listed.insert(note).second);
    Check(note->key < 128 && note->channel < 16);
    Check(note->velocity > 0 && note->velocity <= 1 && note->pressure >= 0 && note->pressure <= 1);
  }
  std::set<NoteRecord *> releasedEvents;
  for (uint64_t i = 0; i < instance->noteEventCount; i++) {
    const NoteEvent &event = instance->noteEvents[i];
    uint64_t kind = NoteEventKind(event.word);
    Check(kind >= NOTE_EVENT_ON && kind <= NOTE_EVENT_REMOVED);
    // A removed note's address may come back for a later note.
    if (kind == NOTE_EVENT_REMOVED) releasedEvents.erase(event.note);
    if (kind == NOTE_EVENT_RELEASED) Check(releasedEvents.insert(event.note).second);
  }
  Check(instance->pitchBend >= -1 && instance->pitchBend < 1);
  Check(instance->modWheel >= 0 && instance->modWheel <= 1);
  Check(instance->channelPressure >= 0 && instance->channelPressure <= 1);
}

// What a render does at the end of a block: released notes finish, the queue empties.
void EndBlock(MyPlugin *instance) {
  for (uint64_t i = 0; i < instance->noteCount; i++) instance->notes[i]->finished = instance->notes[i]->released;
  NotesFreeFinished(instance, nullptr, nullptr);
  instance->noteEventCount = 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  MyPlugin *instance = static_cast<MyPlugin *>(calloc(1, sizeof(MyPlugin)));
  InstanceEngineInitialise(instance);
  for (size_t i = 0; i + 3 <= size; i += 3) {
    uint32_t status = data[i], data1 = data[i + 1], data2 = data[i + 2];
    if (status < 0x80) {
      // Not a status byte: drive the other note operations instead.
      if (status < 8)
        NotesReleaseAll(instance);
      else if (status < 16)
        NotesRemoveWhere(
            instance, [](MyPlugin *, NoteRecord *note, void *user) { return note->key == *static_cast<uint32_t *>(user); },
            &data1);
      else if (status < 24)
        EndBlock(instance);
      else
        MidiHandleMessage(instance, status, data1, data2);  // low status values are ignored
    } else {
      MidiHandleMessage(instance, status, data1, data2);
    }
    CheckConsistent(instance);
    uint64_t events = instance->noteEventCount;
    // ON and RELEASED events must still name listed notes (REMOVED ones are gone).
    for (uint64_t e = 0; e < events; e++) {
      const NoteEvent &event = instance->noteEvents[e];
      if (NoteEventKind(event.word) == NOTE_EVENT_REMOVED) continue;
      bool listed = false;
      for (uint64_t n = 0; n < instance->noteCount && !listed; n++) listed = instance->notes[n] == event.note;
      bool removedLater = false;
      for (uint64_t later = e + 1; later < events && !removedLater; later++)
        removedLater = NoteEventKind(instance->noteEvents[later].word) == NOTE_EVENT_REMOVED &&
                       instance->noteEvents[later].note == event.note;
      Check(listed || removedLater);
    }
  }
  InstanceEngineDestroy(instance);
  free(instance);
  return 0;
}
