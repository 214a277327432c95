// The audio analysis helpers on synthetic signals of known frequency, delay
// and amplitude: the accuracy the engine tests rely on.
#include "tests/support/audio_analysis.h"

#include <gtest/gtest.h>
#include <math.h>

namespace {

// Checks the analysis helpers against signals whose right answers follow from how they are made.
// Sine, PhaseDistorted, Noise and Sum build the inputs from their arguments alone, so each run
// sees the same samples. The frequency, lag and Goertzel tests compare with tolerances suited to
// each signal, while the level tests mostly use short buffers whose results can be worked out by
// hand. Empty, silent and non-finite inputs are covered beside the regular ones.
constexpr double TAU = 6.283185307179586476925;

std::vector<float> Sine(double frequency, double rate, double seconds, double amplitude = 1, double phase = 0,
                        double offset = 0) {
  // The length is truncated to whole samples. The phase is computed from the index in double
  // rather than accumulated, so the tone does not drift and only the final rounding to float adds
  // error.
  std::vector<float> samples(static_cast<size_t>(seconds * rate));
  for (size_t i = 0; i < samples.size(); i++)
    samples[i] = static_cast<float>(offset + amplitude * sin(TAU * frequency * static_cast<double>(i) / rate + phase));
  return samples;
}

// A phase-distorted cosine: the phase runs at half speed up to the knee and
// catches up after it, giving a bright, saw-like wave with a DC offset.
std::vector<float> PhaseDistorted(double frequency, double rate, double seconds, double knee) {
  std::vector<float> samples(static_cast<size_t>(seconds * rate));
  for (size_t i = 0; i < samples.size(); i++) {
    double phase = fmod(frequency * static_cast<double>(i) / rate, 1.0);
    // The first half of the cosine fills the phases up to knee and the second half the rest. With
    // knee 0.1, phase 0.05 maps to 0.25, 0.1 to 0.5 and 0.55 to 0.75; a knee of 0.5 would leave a
    // plain cosine. Both ends stay in place, so the period is unchanged.
    double warped = phase < knee ? 0.5 * phase / knee : 0.5 + 0.5 * (phase - knee) / (1 - knee);
    // Each half of the cosine averages to zero at any knee, so the offset is 0.1 and the range
    // -0.6 to 0.8.
    samples[i] = static_cast<float>(0.1 - 0.7 * cos(TAU * warped));
  }
  return samples;
}

// Uniform noise in -amplitude..amplitude from a fixed seed.
std::vector<float> Noise(size_t count, double amplitude, uint32_t seed) {
  std::vector<float> samples(count);
  for (float &sample : samples) {
    // Unsigned arithmetic wraps modulo 2^32, which is part of the generator.
    seed = seed * 1664525u + 1013904223u;
    // The low bits of such a generator repeat after short periods, so the top 24 are used:
    // 0..16777215 becomes -1 to just under 1 before scaling.
    sample = static_cast<float>(amplitude * (static_cast<double>(seed >> 8) / 8388608.0 - 1.0));
  }
  return samples;
}

std::vector<float> Sum(std::vector<float> a, const std::vector<float> &b) {
  // The result keeps the length of a; samples of b beyond it are dropped.
  for (size_t i = 0; i < a.size() && i < b.size(); i++) a[i] += b[i];
  return a;
}

}  // namespace

TEST(AudioFrequency, SteadyTonesAreMeasuredToAThousandthOfAHertz) {
  struct Case {
    const char *name;
    std::vector<float> samples;
    // The tolerance is in Hz. In the noise case, uniform noise with peak 0.005 × sqrt(3) has an
    // RMS of 0.005, a hundredth of the sine's amplitude of 0.5, and its 144000 samples match 3 s
    // at 48 kHz.
    double rate, frequency, tolerance;
  } cases[] = {
      {"sine C4", Sine(261.6256, 48000, 3), 48000, 261.6256, 0.001},
      {"quiet sine with DC", Sine(261.6256, 48000, 3, 0.01, 1.0, 0.3), 48000, 261.6256, 0.001},
      {"phase distorted C4", PhaseDistorted(261.6256, 48000, 3, 0.1), 48000, 261.6256, 0.001},
      {"phase distorted, soft knee", PhaseDistorted(261.6256, 48000, 3, 0.35), 48000, 261.6256, 0.001},
      {"low A", Sine(27.5, 48000, 4), 48000, 27.5, 0.001},
      {"high C", Sine(4186.009, 48000, 2), 48000, 4186.009, 0.001},
      {"A4 at 44.1 kHz", Sine(440, 44100, 3, 0.5, 2.0), 44100, 440, 0.001},
      {"phase distorted A2 at 96 kHz", PhaseDistorted(110, 96000, 3, 0.2), 96000, 110, 0.001},
      {"sine in noise 40 dB down", Sum(Sine(261.6256, 48000, 3, 0.5), Noise(144000, 0.005 * sqrt(3.0), 7)), 48000,
       261.6256, 0.001},
  };
  for (const Case &c : cases) {
    AudioFrequency result = AudioFrequencyEstimate(c.samples.data(), c.samples.size(), c.rate);
    ASSERT_TRUE(result.found) << c.name;
    EXPECT_NEAR(result.frequency, c.frequency, c.tolerance) << c.name;
    // More than two segments show that the phase fit gave the result, since the coarse estimate
    // alone reports 0.
    EXPECT_GT(result.segmentCount, 2u) << c.name;
    EXPECT_LT(result.phaseError, 0.01) << c.name;
  }
}

TEST(AudioFrequency, ShortSignalsFallBackToTheCoarsePeriod) {
  // 1500 samples hold too few four-period segments for a phase fit at 100 Hz.
  std::vector<float> samples = Sine(100, 48000, 0.03125);
  // The period is 480 samples, so four periods need 1920.
  AudioFrequency result = AudioFrequencyEstimate(samples.data(), samples.size(), 48000);
  ASSERT_TRUE(result.found);
  EXPECT_EQ(result.segmentCount, 0u);
  // The coarse period is less exact: a lag of 482 instead of 480 would read about 99.6 Hz and
  // still pass.
  EXPECT_NEAR(result.frequency, 100, 0.5);
}

TEST(AudioFrequency, NoToneNoFrequency) {
  // The tiny sine has about 48 samples, less than half of its 109-sample period.
  std::vector<float> silence(48000, 0.0f), noise = Noise(48000, 0.5, 3), tiny = Sine(440, 48000, 0.001);
  std::vector<float> broken = Sine(440, 48000, 1);
  // A single NaN must be enough to reject an otherwise good tone.
  broken[100] = NAN;
  for (const std::vector<float> *samples : {&silence, &noise, &tiny, &broken})
    EXPECT_FALSE(AudioFrequencyEstimate(samples->data(), samples->size(), 48000).found) << samples->size();
}

TEST(AudioLag, FindsAKnownDelayBesideTheDrySignal) {
  // Noise resembles itself only at lag 0, so each copy in the mix gives one sharp peak.
  std::vector<float> dry = Noise(4000, 0.5, 11);
  // The dry signal followed by an echo at 1234 samples, half as loud.
  std::vector<float> wet(8000, 0.0f);
  for (size_t i = 0; i < dry.size(); i++) {
    wet[i] += dry[i];
    wet[i + 1234] += 0.5f * dry[i];
  }
  // The search starts at 1 to leave out the louder direct copy at lag 0, which the second search
  // includes.
  AudioLag echo = AudioLagFind(dry.data(), dry.size(), wet.data(), wet.size(), 1, 5000);
  ASSERT_TRUE(echo.found);
  EXPECT_EQ(echo.lag, 1234);
  EXPECT_NEAR(echo.refinedLag, 1234, 0.5);
  AudioLag direct = AudioLagFind(dry.data(), dry.size(), wet.data(), wet.size(), 0, 5000);
  EXPECT_EQ(direct.lag, 0);
  // Both peaks share one divisor. The mix has about 1.25 times the energy of the dry signal, so
  // the direct copy gives about 0.89 and the echo about 0.45.
  EXPECT_GT(direct.correlation, echo.correlation);
}

TEST(AudioLag, NegativeLagsAndTheCorrelationScale) {
  std::vector<float> reference = Noise(3000, 1.0, 5);
  std::vector<float> early(reference.begin() + 300, reference.end());  // early[n] = reference[n + 300]
  AudioLag lead = AudioLagFind(reference.data(), reference.size(), early.data(), early.size(), -1000, 1000);
  ASSERT_TRUE(lead.found);
  // signal[n + lag] is reference[n + lag + 300], which equals reference[n] at lag -300: a signal
  // that runs ahead has a negative lag.
  EXPECT_EQ(lead.lag, -300);
  AudioLag same = AudioLagFind(reference.data(), reference.size(), reference.data(), reference.size(), -10, 10);
  EXPECT_EQ(same.lag, 0);
  // Against itself the peak is the signal's energy, and so is the divisor. The peak is also
  // symmetric, so interpolation must not move it.
  EXPECT_NEAR(same.correlation, 1.0, 1e-9);
  EXPECT_NEAR(same.refinedLag, 0.0, 1e-9);
}

TEST(AudioLag, EmptyRangesAndSilenceFindNothing) {
  std::vector<float> noise = Noise(100, 1.0, 9), silence(100, 0.0f);
  // The minimum lies above the maximum, so there is no lag to try.
  EXPECT_FALSE(AudioLagFind(noise.data(), 100, noise.data(), 100, 5, 4).found);
  EXPECT_FALSE(AudioLagFind(noise.data(), 100, noise.data(), 100, 100, 200).found);  // no overlap
  // A silent reference has zero energy, which leaves no correlation to normalise.
  EXPECT_FALSE(AudioLagFind(silence.data(), 100, noise.data(), 100, 0, 10).found);
  EXPECT_FALSE(AudioLagFind(noise.data(), 0, noise.data(), 100, 0, 10).found);
}

TEST(AudioGoertzel, MeasuresTheAmplitudeAtAnyFrequency) {
  struct Case {
    const char *name;
    std::vector<float> samples;
    // The rectangular window gets wider tolerances where leakage matters. The case between bins
    // covers about 256.5 periods, and the half period left over leaks most; the last case expects
    // nothing at 2000 Hz, between two real tones.
    double frequency, amplitude, hannTolerance, rectangularTolerance;
  } cases[] = {
      {"whole periods", Sine(1000, 48000, 1, 0.5), 1000, 0.5, 1e-6, 1e-6},
      {"between bins", Sine(997.3, 48000, 0.2571875, 0.3, 1.3), 997.3, 0.3, 1e-5, 1e-3},
      {"60 dB down", Sine(3000, 48000, 0.5, 0.001, 0.4), 3000, 0.001, 1e-8, 1e-6},
      {"first of two", Sum(Sine(1000, 48000, 0.5, 0.5), Sine(3100, 48000, 0.5, 0.1)), 1000, 0.5, 1e-5, 1e-3},
      {"second of two", Sum(Sine(1000, 48000, 0.5, 0.5), Sine(3100, 48000, 0.5, 0.1)), 3100, 0.1, 1e-5, 1e-3},
      {"between two", Sum(Sine(1000, 48000, 0.5, 0.5), Sine(3100, 48000, 0.5, 0.1)), 2000, 0.0, 1e-5, 1e-3},
  };
  for (const Case &c : cases) {
    EXPECT_NEAR(AudioGoertzelAmplitude(c.samples.data(), c.samples.size(), c.frequency, 48000, AUDIO_WINDOW_HANN),
                c.amplitude, c.hannTolerance)
        << c.name;
    EXPECT_NEAR(
        AudioGoertzelAmplitude(c.samples.data(), c.samples.size(), c.frequency, 48000, AUDIO_WINDOW_RECTANGULAR),
        c.amplitude, c.rectangularTolerance)
        << c.name;
  }
  // With no samples the window's sum is zero too, so the result must be 0 and not a quotient.
  EXPECT_EQ(AudioGoertzelAmplitude(nullptr, 0, 1000, 48000, AUDIO_WINDOW_HANN), 0);
}

TEST(AudioLevels, PeakRmsNonFiniteAndDecibels) {
  std::vector<float> samples = {0.25f, -0.75f, NAN, 0.5f, INFINITY, -INFINITY, 0.0f};
  // The infinities are skipped as well as the NaN, and -0.75 counts by its magnitude.
  EXPECT_EQ(AudioPeak(samples.data(), samples.size()), 0.75f);
  EXPECT_EQ(AudioNonFiniteCount(samples.data(), samples.size()), 3u);
  EXPECT_EQ(AudioPeak(nullptr, 0), 0.0f);

  std::vector<float> sine = Sine(1000, 48000, 1, 0.5);
  EXPECT_NEAR(AudioRms(sine.data(), sine.size(), 0, sine.size()), 0.5 / sqrt(2.0), 1e-7);
  // A period is 48 samples, so 4800 samples from 480 on hold exactly 100; a partial period would
  // shift the RMS.
  EXPECT_NEAR(AudioRms(sine.data(), sine.size(), 480, 4800), 0.5 / sqrt(2.0), 1e-7);  // whole periods
  std::vector<float> steps = {1, 1, 3, 3};
  // Only the two samples of value 3 remain in the range.
  EXPECT_EQ(AudioRms(steps.data(), 4, 2, 100), 3.0);  // the range is clipped to the buffer
  // A start at the very end leaves an empty range, as does the zero length below.
  EXPECT_EQ(AudioRms(steps.data(), 4, 4, 1), 0.0);
  EXPECT_EQ(AudioRms(steps.data(), 4, 1, 0), 0.0);
  // The mean square is (1 + 1 + 9 + 9) / 4 = 5.
  EXPECT_EQ(AudioRms(steps.data(), 4, 0, 4), sqrt(5.0));

  EXPECT_DOUBLE_EQ(AudioDecibels(1.0), 0.0);
  EXPECT_NEAR(AudioDecibels(0.5), -6.0206, 1e-4);
  EXPECT_EQ(AudioDecibels(0.0), -INFINITY);
}

TEST(AudioLevels, OnsetAndChannels) {
  std::vector<float> samples(100, 0.0f);
  samples[40] = 1e-6f;
  samples[60] = -0.5f;
  EXPECT_EQ(AudioOnset(samples.data(), samples.size(), 0.0f), 40u);
  // The sample at 40 is now too quiet, and the negative one at 60 is found by magnitude.
  EXPECT_EQ(AudioOnset(samples.data(), samples.size(), 0.1f), 60u);
  EXPECT_EQ(AudioOnset(samples.data(), samples.size(), 0.5f), 100u);  // strictly above

  float interleaved[] = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(AudioChannel(interleaved, 3, 0), (std::vector<float>{1, 3, 5}));
  EXPECT_EQ(AudioChannel(interleaved, 3, 1), (std::vector<float>{2, 4, 6}));
  // The same values read as two frames of three channels put channel 2 at indices 2 and 5.
  EXPECT_EQ(AudioChannel(interleaved, 2, 2, 3), (std::vector<float>{3, 6}));
}
