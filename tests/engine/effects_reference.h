// The reference pattern delay, delay line and flanger: the engine's first,
// sample-by-sample forms of the effects, kept for tests that prove the faster paths give the same samples.
#pragma once
#include <stdint.h>

#include <vector>

#include "engine/patch_extras.h"

struct ReferenceRing {
  std::vector<float> data;  // empty until first needed
  uint32_t writePosition;
};

struct ReferencePatternDelay {
  ReferenceRing left, right;
  float highPassLeft, highPassRight;
  float phase;  // LFO, 0..1
};

struct ReferencePatternDelaySettings {
  float sampleRate;
  float samplesPerBeat;  // already within 20..999 BPM
  float mix;
  bool stereo;
  const float (*levels)[PATTERN_DELAY_CHANNEL_COUNT];  // PATTERN_DELAY_STEP_COUNT rows
};

// One call of the pattern delay over n samples of both channels in place, as
// the effect slot runs it: nothing happens at mix 0, the rings are made at
// the first call, and each sample is written before the taps read.
void ReferencePatternDelayProcess(ReferencePatternDelay *delay, const ReferencePatternDelaySettings *settings,
                                  float *left, float *right, uint32_t n);

struct ReferenceDelayLine {
  ReferenceRing left, right;
};

struct ReferenceDelayLineSettings {
  float samplesPerBeat;  // already within 20..999 BPM
  float time, pan, dry, wet, feedback;  // the effect's settings, 0..1
};

// One call of the delay line over n samples of both channels in place: the
// rings are made at the first call, and each read comes before its sample's write.
void ReferenceDelayLineProcess(ReferenceDelayLine *line, const ReferenceDelayLineSettings *settings, float *left,
                               float *right, uint32_t n);

struct ReferenceFlanger {
  ReferenceRing left, right;
  float phase;  // LFO, 0..1
};

struct ReferenceFlangerSettings {
  float sampleRate;
  float delay, depth, speed, feedback, mix;  // the effect's settings, 0..1
};

// One call of the flanger over n samples of both channels in place: the rings
// are made at the first call, and each sample's reads come before its writes.
void ReferenceFlangerProcess(ReferenceFlanger *flanger, const ReferenceFlangerSettings *settings, float *left,
                             float *right, uint32_t n);
