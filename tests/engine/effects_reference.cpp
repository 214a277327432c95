// The pattern delay, the delay line and the flanger as the engine first ran them,
// one sample and one tap at a time with every ring position checked; tests compare the faster paths with them.
#include "tests/engine/effects_reference.h"

#include <math.h>

#include "engine/dsp.h"
#include "engine/lfo_phase.h"

namespace {

// Three effects run sample by sample over pairs of ring buffers. Each process function works out a
// ring capacity from its settings and swaps in two zeroed rings when the size differs, so a change
// of tempo or rate can drop the stored audio. A read position is the write position less a delay
// in samples, often negative, which Read wraps and interpolates. Rings, LFO phases and filter
// states live in the caller's structs, so successive calls continue the same sound.
struct Spot {
  uint32_t i0, i1;
  float fraction;
};

// Wraps once only, so a delay must not exceed the capacity: with capacity 8, -0.5 becomes 7.5,
// giving i0 7, i1 0 and fraction 0.5.
Spot SpotAt(uint32_t capacity, float position) {
  float size = static_cast<float>(capacity);
  if (position < 0) position += size;
  // Written as a negation so that NaN also goes to 0, as does a tiny negative position whose sum
  // rounds up to size.
  if (!(position >= 0 && position < size)) position = 0;
  uint32_t i0 = static_cast<uint32_t>(position);
  if (i0 >= capacity) i0 = 0;
  // Steps the integer, because just below 4 the float position plus 1 rounds to 5 and would skip
  // index 4.
  uint32_t i1 = i0 + 1 < capacity ? i0 + 1 : 0;
  return {i0, i1, position - static_cast<float>(static_cast<uint32_t>(position))};
}

float Read(const ReferenceRing *ring, float position) {
  Spot spot = SpotAt(static_cast<uint32_t>(ring->data.size()), position);
  return ring->data[spot.i0] + spot.fraction * (ring->data[spot.i1] - ring->data[spot.i0]);
}

void Write(ReferenceRing *ring, float value) {
  ring->data[ring->writePosition] = value;
  if (++ring->writePosition >= ring->data.size()) ring->writePosition = 0;
}

float Triangle(float phase) { return phase < 0.5f ? 4 * phase - 1 : 3 - 4 * phase; }

}  // namespace

void ReferencePatternDelayProcess(ReferencePatternDelay *delay, const ReferencePatternDelaySettings *settings,
                                  float *left, float *right, uint32_t n) {
  const float sampleRate = settings->sampleRate;
  const float mix = settings->mix;
  if (mix == 0) return;
  // At 48 kHz and 24000 samples per beat this is 96320; the modulation takes at most 96 of the 288
  // samples the last term adds.
  uint32_t capacity = static_cast<uint32_t>(4 * settings->samplesPerBeat + 32 + 0.006f * sampleRate);
  if (delay->left.data.size() != capacity) {
    delay->left = {std::vector<float>(capacity, 0.0f), 0};
    delay->right = {std::vector<float>(capacity, 0.0f), 0};
  }
  // The clamp keeps the tangent's argument below a quarter turn at very low rates.
  float t = tanf(3.1415925f * Clamp(140.64868f / sampleRate, 0.0f, 0.48f));
  float g = t / (1 + t);
  int channels[2] = {0, settings->stereo ? 1 : 0};
  const float increment = 0.19468f / sampleRate;
  for (uint32_t j = 0; j < n; j++) {
    float tri = Triangle(delay->phase);
    delay->phase = LfoPhaseStep(delay->phase, increment);
    // Writing first puts the newest sample at next - 1, so a tap lags by offset + modulation - 1
    // samples.
    Write(&delay->left, left[j]);
    Write(&delay->right, right[j]);
    float modulation = 0.001f * sampleRate * (1 + tri);
    ReferenceRing *rings[2] = {&delay->left, &delay->right};
    float *samples[2] = {left, right};
    float *highPass[2] = {&delay->highPassLeft, &delay->highPassRight};
    for (int c = 0; c < 2; c++) {
      float next = static_cast<float>(rings[c]->writePosition);
      float wet = settings->levels[0][channels[c]] * samples[c][j];
      for (int32_t k = 1; k < PATTERN_DELAY_STEP_COUNT; k++) {
        float level = settings->levels[k][channels[c]];
        if (level == 0) continue;
        float offset = static_cast<float>(k) * settings->samplesPerBeat / 4;
        wet += level * Read(rings[c], next - offset - modulation);
      }
      // Subtracting the low-passed y leaves the high-passed wet signal.
      float y = OnePoleStep(wet, highPass[c], g);
      samples[c][j] = samples[c][j] * (1 - mix) + mix * (wet - y);
    }
  }
  OnePoleSettle(&delay->highPassLeft, g);
  OnePoleSettle(&delay->highPassRight, g);
}

void ReferenceDelayLineProcess(ReferenceDelayLine *line, const ReferenceDelayLineSettings *settings, float *left,
                               float *right, uint32_t n) {
  uint32_t capacity = static_cast<uint32_t>(4 * settings->samplesPerBeat + 32);
  if (line->left.data.size() != capacity) {
    line->left = {std::vector<float>(capacity, 0.0f), 0};
    line->right = {std::vector<float>(capacity, 0.0f), 0};
  }
  // At time 1 and 24000 samples per beat this is 96004, still inside the 96032-sample ring.
  float d = settings->time * 4 * settings->samplesPerBeat + 4;
  float pan = settings->pan;
  float gainLeft = pan >= 0.5f ? 2 - 2 * pan : 1;
  float gainRight = pan <= 0.5f ? 2 * pan : 1;
  for (uint32_t j = 0; j < n; j++) {
    float w = gainLeft * settings->wet * Read(&line->left, static_cast<float>(line->left.writePosition) - d);
    float in = left[j];
    left[j] = w + in * settings->dry;
    // w already carries pan and wet, so at wet and feedback 0.5 with centred pan the echoes are
    // 0.5, then 0.125.
    Write(&line->left, in + w * settings->feedback);
    w = gainRight * settings->wet * Read(&line->right, static_cast<float>(line->right.writePosition) - d);
    in = right[j];
    right[j] = w + in * settings->dry;
    Write(&line->right, in + w * settings->feedback);
  }
}

void ReferenceFlangerProcess(ReferenceFlanger *flanger, const ReferenceFlangerSettings *settings, float *left,
                             float *right, uint32_t n) {
  const float sampleRate = settings->sampleRate;
  // The longest delay, with delay and depth at 1, is 0.04 seconds.
  uint32_t capacity = static_cast<uint32_t>(sampleRate * 0.04f + 32);
  if (flanger->left.data.size() != capacity) {
    flanger->left = {std::vector<float>(capacity, 0.0f), 0};
    flanger->right = {std::vector<float>(capacity, 0.0f), 0};
  }
  float delay = settings->delay, depth = settings->depth, s = settings->speed;
  float minimum = delay * delay * delay * delay * 0.0199f + 0.0001f;
  float sweep = depth * depth * depth * depth * 0.00995f + 0.00005f;
  // Maps 0..1 to -0.9..0.9, with none at 0.5; staying below 1 makes the repeats decay.
  float feedback = 1.8f * settings->feedback - 0.9f;
  float mix = settings->mix;
  // Both pieces give 2.5 at s = 0.5, so the speed has no jump there.
  float speed = s < 0.5f ? 5 * s : 95 * s - 45;
  float increment = 2 * speed / sampleRate;
  for (uint32_t j = 0; j < n; j++) {
    float tri = Triangle(flanger->phase);
    flanger->phase = LfoPhaseStep(flanger->phase, increment);
    float d = (minimum + sweep + sweep * tri) * sampleRate;
    float readLeft = Read(&flanger->left, static_cast<float>(flanger->left.writePosition) - d);
    float readRight = Read(&flanger->right, static_cast<float>(flanger->right.writePosition) - 0.75f * d);
    Write(&flanger->left, left[j] + feedback * readLeft);
    Write(&flanger->right, right[j] + feedback * readRight);
    left[j] = left[j] * (1 - mix) + mix * readLeft;
    right[j] = right[j] * (1 - mix) + mix * readRight;
  }
}
