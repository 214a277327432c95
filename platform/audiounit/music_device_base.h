// A music device: an Audio Unit that takes MIDI, with group elements (one
// per MIDI channel) beside its buses.
#pragma once
#include <stdint.h>

#include "platform/audiounit/au_base.h"
#include "platform/audiounit/au_midi_base.h"

class MusicDeviceBase : public AUBase, public AUMIDIBase {
 public:
  MusicDeviceBase(AudioComponentInstance instance, uint32_t numInputs, uint32_t numOutputs, uint32_t numGroups = 0,
                  uint32_t numParts = 0);
  ~MusicDeviceBase() override;
};
