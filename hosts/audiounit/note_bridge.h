// The note bridge: the SDK's note objects, each tying one host note to one
// engine note record, started on attack and released on release.
#pragma once
#include <stdint.h>

#include "platform/audiounit/synth_note.h"

struct MyPlugin;
struct NoteRecord;

// Synthesises nothing: the engine renders every voice. The record is valid
// while id is not 0 (the render frees it and clears id in the same hold of
// the render lock; Kill clears id once it released the record).
class InstrumentNote : public SynthNote {
 public:
  InstrumentNote() : record(nullptr), plugin(nullptr), id(0) {}
  ~InstrumentNote() override;

  OSStatus Render(uint64_t absoluteSampleFrame, uint32_t frames, AudioBufferList **outputs,
                  uint32_t numOutputs) override;
  bool Attack(const MusicDeviceNoteParams &params) override;
  void Kill(uint32_t frame) override;
  void Release(uint32_t frame) override;
  void FastRelease(uint32_t frame) override;
  float Amplitude() override;

  NoteRecord *record;
  MyPlugin *plugin;
  uint64_t id;  // 0 while free
};
