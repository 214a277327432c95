// Modulators of a voice: envelopes, LFOs, Math units, noise, and the 30
// modulation slots that add source values to the render snapshot.
#pragma once
#include <stdint.h>

#include "engine/render.h"

struct MyPlugin;

// Where one slot takes its source, destination and amount from. A slot with a
// fixed source has sourceParameter -1.
struct SynthSlotInfo {
  int32_t sourceParameter;
  int32_t fixedSource;
  int32_t destinationParameter;
  int32_t amountParameter;
};

extern const SynthSlotInfo SynthSlots[SYNTH_SLOT_COUNT];

// Tempo-synced LFO cycle lengths in beats, by note division.
extern const float SynthLfoBeats[27];

// A discrete parameter value as an index: (int) value, or -1 for NaN or a
// value far outside any range.
inline int32_t SynthParameterIndex(float value) {
  if (!(value > -1e6f && value < 1e6f)) return -1;
  return static_cast<int32_t>(value);
}

void SynthSlotTableBuild(SynthSlotTable *slots, const float *parameters);
bool SynthSlotIsActive(const SynthSlotTable *slots, int slot);
// The sources the active slots read, one bit each.
uint32_t SynthSlotReadSources(const SynthSlotTable *slots);

void SynthVoiceModulatorsStart(SynthModulators *modulators, MyPlugin *instance, bool firstNote,
                               const SynthModulators *phaseSource);
void SynthModulatorsLoad(SynthModulators *modulators, const float *parameters);
void SynthEnvelopeLoad(SynthEnvelopeSettings *settings, const float *parameters, int envelope);
// Advances one piece, applies the active slots to renderParameters (saving the
// old values) and returns the amp envelope's value at the start of the piece.
float SynthModulatorsStep(SynthModulators *modulators, bool released, uint32_t pieceLength, MyPlugin *instance,
                          const SynthSlotTable *slots, float saved[SYNTH_SLOT_COUNT]);
// What count calls of SynthModulatorsStep (not released, pieces of one
// length, the settings unchanged) leave, in less time when no slot or Math
// unit reads a source; the slots' destinations are not touched.
void SynthModulatorsStepRun(SynthModulators *modulators, uint32_t pieceLength, uint64_t count, MyPlugin *instance,
                            const SynthSlotTable *slots);
// Puts back the values the step saved.
void SynthModulatorsRestore(const SynthSlotTable *slots, const float saved[SYNTH_SLOT_COUNT], float *parameters);
float SynthEnvelopeStep(SynthEnvelopeState *envelope, const SynthEnvelopeSettings *settings, bool released,
                        uint32_t pieceLength, float sampleRate);
// Advances Math unit's state; its shaped value, or 0 without evaluate (no one reads it).
float SynthMathStep(SynthModulators *modulators, int unit, uint32_t pieceLength, MyPlugin *instance, bool evaluate);
// Envelope segment shape for a curve setting 0..1.
float SynthEnvelopeShape(float progress, float curve);
