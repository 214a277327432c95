// Rendered audio measured: pitch, gains, pan, velocity, filter responses,
// glide timing, and finite output under extreme settings.
#include "engine/instance.h"
#include "engine/render.h"
#include "tests/support/audio_analysis.h"
#include "tools/render/offline_host.h"

#include <gtest/gtest.h>
#include <math.h>
#include <string>
#include <vector>

namespace {

struct Rendered {
  std::vector<float> left, right;
  float detune;  // of the first voice, in cents
};

struct Setting {
  int32_t index;
  float value;
};

// Renders one held note for seconds at rate with the given settings.
Rendered RenderNote(float rate, uint8_t key, double seconds, std::vector<Setting> settings = {},
                    uint8_t velocity = 100, std::vector<OfflineEvent> before = {}) {
  OfflineHost host = {};
  std::string error;
  EXPECT_TRUE(OfflineHostCreate(&host, rate, 256, 120, &error)) << error;
  // These tests measure the voice: the default patch's pattern delay stays out.
  OfflineHostSetParameter(&host, PARAM_BYPASS_FX, 1);
  for (const Setting &s : settings) OfflineHostSetParameter(&host, s.index, s.value);
  uint64_t frames = static_cast<uint64_t>(seconds * rate);
  std::vector<float> out(frames * 2);
  std::vector<OfflineEvent> events = before;
  events.push_back({0, 0x90, key, velocity});
  EXPECT_TRUE(OfflineHostRender(&host, events.data(), events.size(), frames, out.data(), nullptr, &error)) << error;
  Rendered r = {AudioChannel(out.data(), frames, 0), AudioChannel(out.data(), frames, 1),
                host.instance->renderState && host.instance->renderState->activeCount
                    ? host.instance->renderState->voices[0].detune
                    : 0};
  OfflineHostDestroy(&host);
  return r;
}

// Generator 1 with no phase distortion: close to a sine, so the filter tests
// see mostly the fundamental.
std::vector<Setting> Plain(std::vector<Setting> more = {}) {
  std::vector<Setting> s = {{PARAM_GENERATOR_1_DISTORTION_1, 0}};
  s.insert(s.end(), more.begin(), more.end());
  return s;
}

double ExpectedFrequency(int key, float detune, double cents = 0) {
  return 4.0878997 * 64 * pow(2.0, (key - 60) / 12.0 + (detune + cents) / 1200.0);
}

// Amplitude of the fundamental over the steady part (after 0.2 s).
double Fundamental(const std::vector<float> &x, double frequency, double rate) {
  size_t skip = static_cast<size_t>(0.2 * rate);
  return AudioGoertzelAmplitude(x.data() + skip, x.size() - skip, frequency, rate, AUDIO_WINDOW_HANN);
}

double SteadyRms(const std::vector<float> &x, double rate) {
  size_t skip = static_cast<size_t>(0.2 * rate);
  return AudioRms(x.data(), x.size(), skip, x.size() - skip);
}

// The filter cutoff setting that puts the cutoff at frequency.
float CutoffFor(double frequency) { return static_cast<float>(log2(frequency / 40.0) / 9.070121); }

}  // namespace

TEST(VoiceAudio, PitchOfAHeldNoteAcrossKeysAndRates) {
  struct Case {
    float rate;
    int key;
  } cases[] = {{48000, 60}, {44100, 69}, {96000, 36}, {48000, 84}, {22050, 48}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.rate) + " Hz, key " + std::to_string(c.key));
    Rendered r = RenderNote(c.rate, static_cast<uint8_t>(c.key), 3.0);
    size_t skip = static_cast<size_t>(0.1 * c.rate);
    AudioFrequency f = AudioFrequencyEstimate(r.left.data() + skip, r.left.size() - skip, c.rate);
    ASSERT_TRUE(f.found);
    EXPECT_NEAR(f.frequency, ExpectedFrequency(c.key, r.detune), 0.01);
  }
}

TEST(VoiceAudio, PitchFollowsCoarseFineAndBend) {
  struct Case {
    const char *name;
    std::vector<Setting> settings;
    double cents;
    std::vector<OfflineEvent> midi;
  } cases[] = {
      {"generator coarse +1 semitone", {{PARAM_GENERATOR_1_COARSE_PITCH, 37.0f / 72}}, 100, {}},
      {"master coarse -12", {{PARAM_MASTER_COARSE_PITCH, 24.0f / 72}}, -1200, {}},
      {"master coarse octave quantised", {{PARAM_MASTER_COARSE_PITCH, 0.6f}, {PARAM_MASTER_COARSE_PITCH_QUANTIZE, 3}}, 1200, {}},
      {"generator fine +50", {{PARAM_GENERATOR_1_FINE_PITCH, 1}}, 50, {}},
      {"master fine -25", {{PARAM_MASTER_FINE_PITCH, 0.25f}}, -25, {}},
      {"bend up 2 semitones", {}, 200 * 8191.0 / 8192, {{0, 0xE0, 0x7F, 0x7F}}},
      {"bend down 2 semitones", {}, -200, {{0, 0xE0, 0, 0}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Rendered r = RenderNote(48000, 60, 2.0, c.settings, 100, c.midi);
    AudioFrequency f = AudioFrequencyEstimate(r.left.data() + 14400, r.left.size() - 14400, 48000);
    ASSERT_TRUE(f.found);
    EXPECT_NEAR(f.frequency, ExpectedFrequency(60, r.detune, c.cents), 0.01);
  }
}

TEST(VoiceAudio, PanGainsSplitTheGenerator) {
  Rendered hardLeft = RenderNote(48000, 60, 1.0, {{PARAM_GENERATOR_1_PAN, 0}});
  EXPECT_LT(SteadyRms(hardLeft.right, 48000), 1e-6 * SteadyRms(hardLeft.left, 48000));
  Rendered hardRight = RenderNote(48000, 60, 1.0, {{PARAM_GENERATOR_1_PAN, 1}});
  EXPECT_LT(SteadyRms(hardRight.left, 48000), 1e-3 * SteadyRms(hardRight.right, 48000));
  Rendered centre = RenderNote(48000, 60, 1.0);
  double ratio = SteadyRms(centre.right, 48000) / SteadyRms(centre.left, 48000);
  EXPECT_NEAR(ratio, 0.9853 / 1.0001, 0.005);
  // Hard left carries the 1.4223 gain against the centre's 1.0001.
  EXPECT_NEAR(SteadyRms(hardLeft.left, 48000) / SteadyRms(centre.left, 48000), 1.4223 / 1.0001, 0.01);
}

TEST(VoiceAudio, LevelsScaleWithGainVolumeAndVelocity) {
  double base = SteadyRms(RenderNote(48000, 60, 1.0).left, 48000);
  ASSERT_GT(base, 0.01);
  struct Case {
    const char *name;
    std::vector<Setting> settings;
    uint8_t velocity;
    double ratio;
  } cases[] = {
      {"amp gain halved is squared", {{PARAM_AMP_GAIN, 0.325f}}, 100, 0.25},
      {"master volume halved is cubed", {{PARAM_MASTER_VOLUME, 0.325f}}, 100, 0.125},
      {"velocity 50 of 100", {}, 50, 0.5},
      {"velocity ignored: 0.8 for any", {{PARAM_VELOCITY_TO_AMP, 0}}, 50, 0.8 / (100 / 127.0)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    double rms = SteadyRms(RenderNote(48000, 60, 1.0, c.settings, c.velocity).left, 48000);
    EXPECT_NEAR(rms / base, c.ratio, 0.01 * c.ratio);
  }
}

TEST(VoiceAudio, FilterModesAttenuateAsLaddersDo) {
  const double rate = 48000, note = ExpectedFrequency(60, 0);
  double open = Fundamental(RenderNote(rate, 60, 1.0, Plain()).left, note, rate);
  ASSERT_GT(open, 0.01);
  auto response = [&](int mode, double cutoff) {
    Rendered r = RenderNote(rate, 60, 1.0,
                            Plain({{PARAM_FILTER_MODE, static_cast<float>(mode)}, {PARAM_FILTER_CUTOFF, CutoffFor(cutoff)}}));
    return Fundamental(r.left, ExpectedFrequency(60, r.detune), rate) / open;
  };
  // Four poles at the cutoff: (1/sqrt 2)^4.
  EXPECT_NEAR(response(1, note), 0.25, 0.01);
  EXPECT_NEAR(response(2, note), 0.25, 0.01);
  // Two octaves away: 1 / (1 + (1/4)^2)^2 in the pass band, (1/4)^4 / (1 + (1/4)^2)^2 in the stop band.
  EXPECT_NEAR(response(1, note * 4), 0.886, 0.01);
  EXPECT_NEAR(response(1, note / 4), 0.00346, 0.001);
  EXPECT_NEAR(response(2, note * 4), 0.00346, 0.001);
  EXPECT_NEAR(response(2, note / 4), 0.886, 0.01);
  // Band pass peaks at its cutoff; band stop notches there.
  double bandAt = response(3, note);
  EXPECT_GT(bandAt, 3 * response(3, note * 8));
  EXPECT_GT(bandAt, 3 * response(3, note / 8));
  EXPECT_LT(response(4, note), 0.7 * response(4, note * 8));
  // An unknown mode renders nothing.
  EXPECT_LT(response(7, note), 1e-4);
}

TEST(VoiceAudio, PortamentoGlidesForItsTimeThenHoldsThePitch) {
  OfflineHost host = {};
  std::string error;
  ASSERT_TRUE(OfflineHostCreate(&host, 48000, 32, 120, &error));
  OfflineHostSetParameter(&host, PARAM_BYPASS_FX, 1);
  OfflineHostSetParameter(&host, PARAM_MASTER_MONO, 1);
  OfflineHostSetParameter(&host, PARAM_PORTAMENTO_TIME, 0.6f);  // 5 × 0.6^6 s = 0.23328 s
  std::vector<float> out(48000 * 2);
  OfflineEvent first = {0, 0x90, 48, 100};
  ASSERT_TRUE(OfflineHostRender(&host, &first, 1, 4800, out.data(), nullptr, &error));
  OfflineEvent second = {host.position, 0x90, 60, 100};
  const double glide = 0.23328 * 48000;
  ASSERT_TRUE(OfflineHostRender(&host, &second, 1, 32, out.data(), nullptr, &error));
  SynthVoice *voice = &host.instance->renderState->voices[0];
  double start = voice->glideStart;
  EXPECT_NEAR(start, -1200, 1);
  for (int block = 1; block < 300; block++) {
    ASSERT_TRUE(OfflineHostRender(&host, nullptr, 0, 32, out.data(), nullptr, &error));
    // The offset is set at the start of each piece from the samples already glided.
    double progress = 32.0 * block;
    double expected = progress < glide ? (start - 0) * (1 - progress / glide) : 0;
    ASSERT_NEAR(voice->glideOffset, expected, 0.05) << block;
  }
  std::vector<float> steady(48000 * 2);
  ASSERT_TRUE(OfflineHostRender(&host, nullptr, 0, 48000, steady.data(), nullptr, &error));
  std::vector<float> left = AudioChannel(steady.data(), 48000, 0);
  AudioFrequency f = AudioFrequencyEstimate(left.data(), left.size(), 48000);
  EXPECT_NEAR(f.frequency, ExpectedFrequency(60, voice->detune), 0.01);
  OfflineHostDestroy(&host);
}

TEST(VoiceAudio, ExtremeSettingsStayFinite) {
  std::vector<Setting> wild = {{PARAM_FILTER_RESONANCE, 1},       {PARAM_FILTER_DRIVE, 1},
                               {PARAM_GENERATOR_1_SYNC_AMOUNT, 1}, {PARAM_GENERATOR_2_ENABLE, 1},
                               {PARAM_GENERATOR_2_SYNC_AMOUNT, 1}, {PARAM_GENERATOR_1_DISTORTION_2, 1},
                               {PARAM_GENERATOR_1_DISTORTION_3, 1}, {PARAM_GENERATOR_2_DISTORTION_3, 1},
                               {PARAM_AMP_GAIN, 1},                {PARAM_MASTER_VOLUME, 1},
                               {PARAM_FILTER_KEY_TRACK, 1}};
  for (int mode = 1; mode <= 4; mode++)
    for (float cutoff : {0.0f, 0.5f, 1.0f}) {
      std::vector<Setting> s = wild;
      s.push_back({PARAM_FILTER_MODE, static_cast<float>(mode)});
      s.push_back({PARAM_FILTER_CUTOFF, cutoff});
      for (uint8_t key : {0, 127}) {
        Rendered r = RenderNote(44100, key, 0.5, s, 127);
        EXPECT_EQ(AudioNonFiniteCount(r.left.data(), r.left.size()), 0u) << mode << " " << cutoff << " " << int(key);
        EXPECT_EQ(AudioNonFiniteCount(r.right.data(), r.right.size()), 0u);
      }
    }
}
