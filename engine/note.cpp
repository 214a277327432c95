// The note list and the note-event queue of an instance.
#include "engine/note.h"
#include "engine/instance.h"
#include "engine/mts_esp.h"

#include <stdlib.h>

#include "base/array.h"

// Keeps an instance's notes as separately allocated records and queues events for their start,
// release and removal. NoteStart tunes and lists a record, NoteRelease marks it, and
// NotesRemoveWhere takes it out with a REMOVED event. Records marked finished are freed by
// NotesFreeFinished without an event. Events carry the record's address, so a REMOVED event
// outlives its note.
bool NoteEventPush(MyPlugin *instance, uint64_t word, NoteRecord *note) {
  // A full queue grows to twice its count plus four.
  uint64_t count = instance->noteEventCount;
  if (!ArrayReserve(&instance->noteEvents, &instance->noteEventCapacity, count + 1, 2 * count + 4)) return false;
  instance->noteEvents[instance->noteEventCount++] = NoteEvent{word, note};
  return true;
}

NoteRecord *NoteStart(MyPlugin *instance, uint64_t key, uint64_t id, uint64_t channel, float velocity, float cents) {
  NoteRecord *note = static_cast<NoteRecord *>(calloc(1, sizeof(NoteRecord)));
  if (!note) return nullptr;
  NoteRecord **notes =
      static_cast<NoteRecord **>(realloc(instance->notes, (instance->noteCount + 1) * sizeof(NoteRecord *)));
  if (!notes) {
    free(note);
    return nullptr;
  }
  // Stored at once, because realloc may have freed the old list. If the ON event then fails,
  // noteCount still leaves out the spare entry.
  instance->notes = notes;
  note->key = key;
  note->id = id;
  note->channel = channel;
  note->velocity = velocity;
  note->cents = cents;
  bool master = false;
  note->tuning = MtsEspClientRetune(&MtsEsp, channel, cents, &master);
  instance->feedback.mtsMaster.store(master ? 1 : 0, std::memory_order_relaxed);
  // A note whose ON event cannot be queued would never sound or be released.
  if (!NoteEventPush(instance, NOTE_EVENT_ON, note)) {
    free(note);
    return nullptr;
  }
  instance->notes[instance->noteCount++] = note;
  return note;
}

void NoteRelease(MyPlugin *instance, NoteRecord *note) {
  if (!note->released) NoteEventPush(instance, NOTE_EVENT_RELEASED, note);
  note->released = 1;
}

void NotesReleaseAll(MyPlugin *instance) {
  for (uint64_t i = 0; i < instance->noteCount; i++) {
    NoteRelease(instance, instance->notes[i]);
    instance->notes[i]->releaseDeferred = 0;
  }
}

void NotesRemoveWhere(MyPlugin *instance, NotePredicate predicate, void *user) {
  for (uint64_t i = 0; i < instance->noteCount; i++) {
    // The last note moves into slot i, so the slot is tested again: with A, B, C and a match on A
    // and C, C lands in slot 0 and goes too, then B stays there.
    while (i < instance->noteCount && predicate(instance, instance->notes[i], user)) {
      NoteRecord *note = instance->notes[i];
      NoteEventPush(instance, NOTE_EVENT_REMOVED | static_cast<uint64_t>(note->released) << 8, note);
      free(note);
      instance->notes[i] = instance->notes[--instance->noteCount];
    }
  }
}

void NotesFreeFinished(MyPlugin *instance, NoteCallback callback, void *user) {
  uint64_t kept = 0;
  for (uint64_t i = 0; i < instance->noteCount; i++) {
    NoteRecord *note = instance->notes[i];
    if (!note->finished) {
      // kept never passes i, so no unread entry is overwritten.
      instance->notes[kept++] = note;
      continue;
    }
    // The callback can still read the note but must not change the list, whose count is
    // overwritten below.
    if (callback) callback(instance, note, user);
    free(note);
  }
  instance->noteCount = kept;
}

// Queues no events. The cleared fields let NoteStart begin a new list, as realloc of null
// allocates.
void NotesFreeAll(MyPlugin *instance) {
  for (uint64_t i = 0; i < instance->noteCount; i++) free(instance->notes[i]);
  free(instance->notes);
  free(instance->noteEvents);
  instance->notes = nullptr;
  instance->noteCount = 0;
  instance->noteEvents = nullptr;
  instance->noteEventCount = 0;
  instance->noteEventCapacity = 0;
}
