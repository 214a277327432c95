// Audio measurements for tests: levels and onsets by direct scans; pitch by
// autocorrelation and a phase fit; delays by FFT cross-correlation; Goertzel amplitudes.
#include "tests/support/audio_analysis.h"

#include <math.h>

#include <complex>

namespace {

// Takes measurements from sample buffers, keeping no state between calls. Pitch is found in two
// stages: a coarse period from an autocorrelation made with the FFT, then repeated phase fits over
// ever longer segments, each starting from the frequency the last one gave. Delay finding uses the
// same FFT to correlate two signals and reads the peak within the allowed lags. The remaining
// measurements are single passes over the samples. Pitch and delay searches report unusable input
// by leaving found false.
typedef std::complex<double> AudioComplex;

constexpr double AUDIO_TAU = 6.283185307179586476925;
constexpr double AUDIO_MINIMUM_FREQUENCY = 20.0;
// Samples the coarse search reads, unless four of the longest lags need more: at 48 kHz those are
// 9600, at 96 kHz 19200, which then becomes the window.
constexpr size_t AUDIO_COARSE_WINDOW = 16384;
constexpr double AUDIO_PEAK_SHARE = 0.9;  // of the best autocorrelation peak
constexpr double AUDIO_PEAK_LEAST = 0.5;  // below this no period is reported

size_t AudioPowerOfTwoAtLeast(size_t n) {
  size_t size = 1;
  while (size < n) size <<= 1;
  return size;
}

// In-place radix-2 FFT (size a power of two); the inverse is scaled by 1/n.
void AudioFft(std::vector<AudioComplex> *data, bool inverse) {
  std::vector<AudioComplex> &a = *data;
  size_t n = a.size();
  // Puts the input in bit-reversed order. j counts up with its carry running from the top bit
  // down: for n = 8, i = 1, 2, 3 gives j = 4, 2, 6. Swapping only when i < j keeps a pair from
  // being swapped back.
  for (size_t i = 1, j = 0; i < n; i++) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  // Each stage joins pairs of finished transforms of half the length. Twiddles come straight from
  // cos and sin rather than by repeated multiplication, so rounding errors do not build up.
  for (size_t length = 2; length <= n; length <<= 1) {
    double angle = (inverse ? AUDIO_TAU : -AUDIO_TAU) / static_cast<double>(length);
    size_t half = length / 2;
    for (size_t k = 0; k < half; k++) {
      AudioComplex twiddle(cos(angle * static_cast<double>(k)), sin(angle * static_cast<double>(k)));
      for (size_t i = k; i < n; i += length) {
        AudioComplex v = a[i + half] * twiddle;
        a[i + half] = a[i] - v;
        a[i] += v;
      }
    }
  }
  if (inverse)
    for (AudioComplex &value : a) value /= static_cast<double>(n);
}

// Symmetric Hann window of length samples: sin²(π (j + 0.5) / length).
double AudioHann(size_t j, size_t length) {
  // The half-sample shift makes the window mirror itself with no weight at zero: length 4 gives
  // about 0.146, 0.854, 0.854, 0.146.
  double s = sin(AUDIO_TAU * 0.5 * (static_cast<double>(j) + 0.5) / static_cast<double>(length));
  return s * s;
}

// Period in samples from the normalised square difference function of the
// first samples (McLeod's peak picking); 0 when there is no clear period.
double AudioCoarsePeriod(const std::vector<double> &y, double sampleRate) {
  size_t maximumLag = static_cast<size_t>(ceil(sampleRate / AUDIO_MINIMUM_FREQUENCY));
  size_t window = y.size() < AUDIO_COARSE_WINDOW ? y.size() : AUDIO_COARSE_WINDOW;
  if (window < 4 * maximumLag) window = y.size() < 4 * maximumLag ? y.size() : 4 * maximumLag;
  // With lags of at most half the window, every lag still compares at least half of the samples.
  if (maximumLag > window / 2) maximumLag = window / 2;
  size_t minimumLag = 4;  // sampleRate / 4
  if (maximumLag <= minimumLag + 1) return 0;

  // Padding with zeros to twice the window keeps the circular correlation from wrapping the end
  // onto the start.
  std::vector<AudioComplex> transform(AudioPowerOfTwoAtLeast(2 * window));
  for (size_t i = 0; i < window; i++) transform[i] = y[i];
  AudioFft(&transform, false);
  for (AudioComplex &value : transform) value = std::norm(value);
  AudioFft(&transform, true);  // now the autocorrelation
  // Running sums of squares give the energy of any stretch by one subtraction, so each lag below
  // costs the same.
  std::vector<double> squares(window + 1, 0.0);
  for (size_t i = 0; i < window; i++) squares[i + 1] = squares[i] + y[i] * y[i];

  // One entry past the longest lag, so that the peak fit can read the right neighbour of a key at
  // maximumLag.
  std::vector<double> nsdf(maximumLag + 2, 0.0);
  for (size_t lag = 0; lag <= maximumLag + 1 && lag < window; lag++) {
    // Energy of the two overlapping stretches, the first window - lag samples and the last.
    // Dividing by it keeps values within -1 and 1, with 1 for an exact repeat.
    double energy = squares[window - lag] + (squares[window] - squares[lag]);
    nsdf[lag] = energy > 0 ? 2.0 * transform[lag].real() / energy : 0.0;
  }
  // Key maxima: the highest point of every positive region after the first
  // negative value.
  std::vector<size_t> keys;
  // Skips the slope down from lag 0, where any signal matches itself.
  size_t lag = 1;
  while (lag <= maximumLag && nsdf[lag] > 0) lag++;
  while (lag <= maximumLag) {
    while (lag <= maximumLag && nsdf[lag] <= 0) lag++;
    size_t best = lag;
    while (lag <= maximumLag && nsdf[lag] > 0) {
      if (nsdf[lag] > nsdf[best]) best = lag;
      lag++;
    }
    // When no positive region is left, best is maximumLag + 1 and is dropped here.
    if (best <= maximumLag && best >= minimumLag) keys.push_back(best);
  }
  double highest = 0;
  for (size_t key : keys) highest = nsdf[key] > highest ? nsdf[key] : highest;
  if (highest < AUDIO_PEAK_LEAST) return 0;
  // The shortest lag near the best wins, because multiples of the period score about as high. With
  // 0.97 at lag 100 and 0.99 at lag 200, the bar is 0.891 and 100 is taken.
  for (size_t key : keys) {
    if (nsdf[key] < AUDIO_PEAK_SHARE * highest) continue;
    double a = nsdf[key - 1], b = nsdf[key], c = nsdf[key + 1];
    // The top of a parabola through three points gives the fraction of a sample: 0.8, 0.9, 0.86
    // has curvature -0.14 and puts the peak 0.21 to the right.
    double curvature = a - 2 * b + c;
    double offset = curvature < 0 ? 0.5 * (a - c) / curvature : 0.0;
    return static_cast<double>(key) + offset;
  }
  return 0;
}

// Result of one refinement: the corrected frequency in Hz, the weighted RMS distance of the phases
// from the fitted line in radians, and the number of segments. It is written only when the fit
// succeeds.
struct AudioPhaseFit {
  double frequency;
  double phaseError;
  size_t segmentCount;
};

// One refinement: the phase of the fundamental at the guessed frequency over
// Hann segments of length samples, half overlapping; its slope against time
// is the frequency error. False when fewer than three segments fit.
bool AudioPhaseRefine(const std::vector<double> &y, double sampleRate, double frequency, size_t length,
                      AudioPhaseFit *fit) {
  size_t hop = length / 2;
  if (hop == 0 || y.size() < length + 2 * hop) return false;
  size_t segments = (y.size() - length) / hop + 1;
  double omega = AUDIO_TAU * frequency / sampleRate;
  std::vector<AudioComplex> kernel(length);
  for (size_t j = 0; j < length; j++)
    kernel[j] =
        AudioHann(j, length) * AudioComplex(cos(omega * static_cast<double>(j)), -sin(omega * static_cast<double>(j)));

  std::vector<double> times(segments), phases(segments), weights(segments);
  double previous = 0, unwrapped = 0;
  for (size_t k = 0; k < segments; k++) {
    size_t start = k * hop;
    AudioComplex sum = 0;
    for (size_t j = 0; j < length; j++) sum += kernel[j] * y[start + j];
    // Taking off the phase the guess gains up to the segment's start leaves a constant if the
    // guess is right and a steady drift if it is off.
    double phase = remainder(std::arg(sum) - omega * static_cast<double>(start), AUDIO_TAU);
    // Unwrapping holds only while the drift per hop is under half a turn, so the guess must be
    // within sampleRate / (2 * hop): 100 Hz for a hop of 240 at 48 kHz.
    unwrapped = k == 0 ? phase : unwrapped + remainder(phase - previous, AUDIO_TAU);
    previous = phase;
    times[k] = static_cast<double>(start);
    phases[k] = unwrapped;
    // Weak segments have unreliable phases, so each counts by its magnitude in the line fit.
    weights[k] = std::abs(sum);
  }
  // Weighted least squares line through (time, phase).
  double total = 0, meanTime = 0, meanPhase = 0;
  for (size_t k = 0; k < segments; k++) {
    total += weights[k];
    meanTime += weights[k] * times[k];
    meanPhase += weights[k] * phases[k];
  }
  if (!(total > 0)) return false;
  meanTime /= total;
  meanPhase /= total;
  double covariance = 0, variance = 0;
  for (size_t k = 0; k < segments; k++) {
    covariance += weights[k] * (times[k] - meanTime) * (phases[k] - meanPhase);
    variance += weights[k] * (times[k] - meanTime) * (times[k] - meanTime);
  }
  double slope = covariance / variance;  // radians per sample
  double residual = 0;
  for (size_t k = 0; k < segments; k++) {
    double error = phases[k] - (meanPhase + slope * (times[k] - meanTime));
    residual += weights[k] * error * error;
  }
  // Turns radians per sample into Hz: a slope of 0.001 at 48 kHz adds about 7.64 Hz.
  fit->frequency = frequency + slope * sampleRate / AUDIO_TAU;
  fit->phaseError = sqrt(residual / total);
  fit->segmentCount = segments;
  return true;
}

}  // namespace

// The channel counts from 0 and must be below channelCount; neither is checked.
std::vector<float> AudioChannel(const float *interleaved, size_t frames, int channel, int channelCount) {
  std::vector<float> samples(frames);
  for (size_t i = 0; i < frames; i++) samples[i] = interleaved[i * channelCount + channel];
  return samples;
}

// NaN and infinite samples are passed over, so a finite peak does not show that the buffer is
// finite; AudioNonFiniteCount tells that.
float AudioPeak(const float *samples, size_t count) {
  float peak = 0;
  for (size_t i = 0; i < count; i++) {
    float magnitude = fabsf(samples[i]);
    if (isfinite(magnitude) && magnitude > peak) peak = magnitude;
  }
  return peak;
}

double AudioRms(const float *samples, size_t count, size_t start, size_t length) {
  if (start >= count) return 0;
  // Comparing with what is left, instead of adding first, keeps a huge length from overflowing; it
  // then simply means up to the end.
  size_t end = length > count - start ? count : start + length;
  if (end == start) return 0;
  double sum = 0;
  for (size_t i = start; i < end; i++) sum += static_cast<double>(samples[i]) * samples[i];
  return sqrt(sum / static_cast<double>(end - start));
}

size_t AudioNonFiniteCount(const float *samples, size_t count) {
  size_t nonFinite = 0;
  for (size_t i = 0; i < count; i++) nonFinite += !isfinite(samples[i]);
  return nonFinite;
}

double AudioDecibels(double amplitude) { return amplitude > 0 ? 20.0 * log10(amplitude) : -INFINITY; }

// Gives count when nothing exceeds the threshold. A NaN compares false and is passed over.
size_t AudioOnset(const float *samples, size_t count, float threshold) {
  for (size_t i = 0; i < count; i++)
    if (fabsf(samples[i]) > threshold) return i;
  return count;
}

AudioFrequency AudioFrequencyEstimate(const float *samples, size_t count, double sampleRate) {
  AudioFrequency result{};
  if (count < 64 || !(sampleRate > 0) || AudioNonFiniteCount(samples, count)) return result;
  // The mean must go: an offset could keep the autocorrelation above zero, and the coarse search
  // looks for peaks only after its first drop to zero or below.
  double mean = 0;
  for (size_t i = 0; i < count; i++) mean += samples[i];
  mean /= static_cast<double>(count);
  std::vector<double> y(count);
  for (size_t i = 0; i < count; i++) y[i] = samples[i] - mean;

  double period = AudioCoarsePeriod(y, sampleRate);
  if (!(period > 0)) return result;
  // Set from the coarse period alone: if no refinement fits, that frequency stands with phaseError
  // and segmentCount at 0.
  result.found = true;
  result.frequency = sampleRate / period;

  // Four periods per segment separate the fundamental from DC and the second
  // harmonic; longer segments then average the harmonics' leakage away.
  size_t length = static_cast<size_t>(ceil(4.0 * period));
  if (length < 64) length = 64;
  // An eighth of the input leaves about 15 half-overlapping segments for the last fit.
  size_t longest = count / 8;
  // Short segments tolerate a rough guess, long ones are more exact, so the length grows eightfold
  // as the guess improves. A period of 100 in 48000 samples runs 400, 3200, 6000.
  while (true) {
    AudioPhaseFit fit;
    if (!AudioPhaseRefine(y, sampleRate, result.frequency, length, &fit)) break;
    result.frequency = fit.frequency;
    result.phaseError = fit.phaseError;
    result.segmentCount = fit.segmentCount;
    if (length >= longest) break;
    length = length * 8 < longest ? length * 8 : longest;
  }
  return result;
}

// A positive lag means the signal comes later: a click at 10 in the reference and at 25 in the
// signal gives 15. Limits are cut to lags that overlap; if none remain, or either input is silent,
// found stays false.
AudioLag AudioLagFind(const float *reference, size_t referenceCount, const float *signal, size_t signalCount,
                      int64_t minimumLag, int64_t maximumLag) {
  AudioLag result{};
  if (referenceCount == 0 || signalCount == 0) return result;
  // Lags with any overlap at all.
  int64_t lowest = -static_cast<int64_t>(referenceCount - 1), highest = static_cast<int64_t>(signalCount - 1);
  if (minimumLag < lowest) minimumLag = lowest;
  if (maximumLag > highest) maximumLag = highest;
  if (minimumLag > maximumLag) return result;
  double referenceEnergy = 0, signalEnergy = 0;
  for (size_t i = 0; i < referenceCount; i++) referenceEnergy += static_cast<double>(reference[i]) * reference[i];
  for (size_t i = 0; i < signalCount; i++) signalEnergy += static_cast<double>(signal[i]) * signal[i];
  if (!(referenceEnergy > 0 && signalEnergy > 0)) return result;

  // Room for both lengths keeps positive and negative lags from sharing an entry.
  size_t size = AudioPowerOfTwoAtLeast(referenceCount + signalCount);
  std::vector<AudioComplex> a(size), b(size);
  for (size_t i = 0; i < referenceCount; i++) a[i] = reference[i];
  for (size_t i = 0; i < signalCount; i++) b[i] = signal[i];
  AudioFft(&a, false);
  AudioFft(&b, false);
  for (size_t i = 0; i < size; i++) a[i] = std::conj(a[i]) * b[i];
  AudioFft(&a, true);
  // Negative lags sit at the end of the circular result: with size 8, lag -2 is entry 6.
  auto at = [&](int64_t lag) {
    return a[static_cast<size_t>(lag < 0 ? lag + static_cast<int64_t>(size) : lag)].real();
  };

  int64_t best = minimumLag;
  // Compares signed values, so an inverted copy does not count as a match; equal peaks give the
  // smallest lag.
  for (int64_t lag = minimumLag; lag <= maximumLag; lag++)
    if (at(lag) > at(best)) best = lag;
  result.found = true;
  result.lag = best;
  result.refinedLag = static_cast<double>(best);
  // At the edge of the range the true peak may lie outside it, so the whole lag is kept there.
  if (best > minimumLag && best < maximumLag) {
    double left = at(best - 1), middle = at(best), right = at(best + 1);
    double curvature = left - 2 * middle + right;
    if (curvature < 0) result.refinedLag += 0.5 * (left - right) / curvature;
  }
  // Normalised by the energy of both whole inputs, so it stays within -1 and 1 and a partial
  // overlap lowers it.
  result.correlation = at(best) / sqrt(referenceEnergy * signalEnergy);
  return result;
}

double AudioGoertzelAmplitude(const float *samples, size_t count, double frequency, double sampleRate,
                              AudioWindow window) {
  if (count == 0) return 0;
  double omega = AUDIO_TAU * frequency / sampleRate;
  double coefficient = 2.0 * cos(omega);
  double s1 = 0, s2 = 0, windowSum = 0;
  for (size_t i = 0; i < count; i++) {
    double weight = window == AUDIO_WINDOW_HANN ? AudioHann(i, count) : 1.0;
    // Two-term recursion that gathers one frequency without an FFT; the frequency need not fit a
    // whole number of cycles into count.
    double s = weight * samples[i] + coefficient * s1 - s2;
    s2 = s1;
    s1 = s;
    windowSum += weight;
  }
  double real = s1 - s2 * cos(omega), imaginary = s2 * sin(omega);
  // Dividing by the sum of weights undoes the window's gain, and the 2 restores the half of a real
  // sine that lies at the negative frequency. At frequency 0 there is no such half, so a constant
  // reads double.
  return 2.0 * sqrt(real * real + imaginary * imaginary) / windowSum;
}
