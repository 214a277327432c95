// The note bridge: attacks start engine notes with the instrument's next id,
// releases follow the sustain pedal, kills release at once; other MIDI goes to the engine.
#include "hosts/audiounit/note_bridge.h"

#include "engine/instance.h"
#include "engine/note.h"
#include "hosts/audiounit/instrument.h"

InstrumentNote::~InstrumentNote() { id = 0; }

OSStatus InstrumentNote::Render(uint64_t, uint32_t, AudioBufferList **, uint32_t) { return noErr; }

bool InstrumentNote::Attack(const MusicDeviceNoteParams &params) {
  MyInstrument *instrument = static_cast<MyInstrument *>(GetAudioUnit());
  int32_t key = static_cast<int32_t>(params.mPitch);
  if (!(key >= 0 && key <= 127)) key = key < 0 ? 0 : 127;
  int32_t velocity = static_cast<int32_t>(params.mVelocity);
  id = instrument->nextNoteId++;
  record = NoteStart(plugin, static_cast<uint64_t>(key), id, GetGroupNumber() & 15,
                     static_cast<float>(velocity) / 127.0f, static_cast<float>(key - 60) * 100.0f);
  if (record) return true;
  id = 0;  // no memory for the note: the object stays free
  return false;
}

namespace {

// A host's note off: deferred while the sustain pedal is down.
void NoteBridgeRelease(InstrumentNote *note) {
  if (note->id == 0 || !note->record) return;
  if (note->plugin->sustainPedal)
    note->record->releaseDeferred = 1;
  else
    NoteRelease(note->plugin, note->record);
}

}  // namespace

void InstrumentNote::Release(uint32_t frame) {
  SynthNote::Release(frame);
  NoteBridgeRelease(this);
}

void InstrumentNote::FastRelease(uint32_t frame) {
  SynthNote::FastRelease(frame);
  NoteBridgeRelease(this);
}

void InstrumentNote::Kill(uint32_t frame) {
  SynthNote::Kill(frame);
  if (id != 0 && record) NoteRelease(plugin, record);
  id = 0;
}

float InstrumentNote::Amplitude() { return 1.0f; }

OSStatus MyInstrument::HandleNonNoteEvent(uint8_t status, uint8_t channel, uint8_t data1, uint8_t data2,
                                          uint32_t startFrame) {
  if (!plugin) return noErr;
  InstanceRenderLock(plugin);
  MidiHandleMessage(plugin, static_cast<uint32_t>(status) | (channel & 15u), data1, data2);
  InstanceRenderUnlock(plugin);
  return noErr;
}
