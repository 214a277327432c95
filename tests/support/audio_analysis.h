// Measurements on rendered audio for tests: channels, levels, non-finite
// samples, pitch, onsets, delays between signals and single-frequency amplitudes.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <vector>

// One channel of an interleaved buffer.
std::vector<float> AudioChannel(const float *interleaved, size_t frames, int channel, int channelCount = 2);

// Largest magnitude among the finite samples; 0 for none.
float AudioPeak(const float *samples, size_t count);
// Root mean square over samples start..start + length - 1, clipped to the
// buffer; 0 for an empty range. Non-finite samples make it non-finite.
double AudioRms(const float *samples, size_t count, size_t start, size_t length);
size_t AudioNonFiniteCount(const float *samples, size_t count);
// 20 log10(amplitude); -infinity for 0.
double AudioDecibels(double amplitude);

// Index of the first sample whose magnitude exceeds threshold; count when
// there is none.
size_t AudioOnset(const float *samples, size_t count, float threshold);

struct AudioFrequency {
  bool found;
  double frequency;     // Hz
  double phaseError;    // root mean square residual of the final phase fit, radians
  size_t segmentCount;  // segments in the final fit; 0 when only the coarse estimate was possible
};

// Fundamental frequency of a steady periodic tone of 20 Hz .. sampleRate / 4.
// A coarse period from the normalised autocorrelation (the shortest lag whose
// peak reaches 90% of the best, parabolically refined) is refined by fitting a
// line to the phase of the fundamental, measured by a Hann-windowed DFT over
// overlapping segments; each pass refits with segments 8 times longer, up to
// an eighth of the signal. The DC offset is removed first. Works for any
// waveform whose fundamental is not negligible; a waveform that is nearly
// periodic at half its period may be read an octave high.
// Measured error at 48 kHz on float samples: a 261.6256 Hz sine, 3 s: 1e-9 Hz
// (1 s: 1e-8 Hz, 0.25 s: 2e-5 Hz); a phase-distorted wave at that pitch, 3 s:
// 5e-9 Hz; the sine with white noise 40 dB down: 1e-5 Hz. A float phase
// accumulator's own drift (about 5e-4 Hz at this pitch) is measured, not hidden.
AudioFrequency AudioFrequencyEstimate(const float *samples, size_t count, double sampleRate);

struct AudioLag {
  bool found;
  int64_t lag;         // signal[n + lag] matches reference[n] best
  double refinedLag;   // with parabolic interpolation of the peak
  double correlation;  // peak over sqrt(energy of reference × energy of signal), -1..1
};

// The lag in minimumLag..maximumLag that maximises sum reference[n] × signal[n + lag]
// (computed by FFT), for echo and delay measurement. Not found for an empty
// range or a silent input.
AudioLag AudioLagFind(const float *reference, size_t referenceCount, const float *signal, size_t signalCount,
                      int64_t minimumLag, int64_t maximumLag);

enum AudioWindow { AUDIO_WINDOW_RECTANGULAR, AUDIO_WINDOW_HANN };

// Amplitude (peak, not RMS) of the sinusoid at frequency, by the Goertzel
// recurrence at that exact frequency (no bin rounding), normalised by the
// window's sum. The Hann window keeps leakage from other components and from
// the negative-frequency image far below the rectangular window's.
double AudioGoertzelAmplitude(const float *samples, size_t count, double frequency, double sampleRate,
                              AudioWindow window);
