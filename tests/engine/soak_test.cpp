// The whole engine under random patches, random MIDI and random block sizes:
// the output stays finite. Ten minutes of audio in a normal build, five under
// the sanitizers, which run the same code several times slower; cut into parts
// of their own seeds, which CTest runs side by side and reports one by one.
// Each part stays long enough to play a dozen or more patches.
#include "engine/instance.h"
#include "engine/render.h"
#include "tools/render/offline_host.h"

#include <gtest/gtest.h>
#include <math.h>
#include <random>
#include <string>
#include <vector>

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr double SoakSeconds = 300;
#else
constexpr double SoakSeconds = 600;
#endif
constexpr int SoakParts = 10;

// A random value for a parameter of the given kind, sometimes out of range, and
// then normalised as every value from outside is.
float RandomValue(std::mt19937 *random, int32_t index) {
  std::uniform_real_distribution<float> unit(-0.25f, 1.25f);
  const ParameterKindInfo &kind = ParameterKindTable[ParameterTable[index].kind];
  float value;
  if (!kind.discrete) {
    value = unit(*random);
  } else {
    std::uniform_int_distribution<int32_t> whole(kind.minimum - 2, kind.maximum + 2);
    value = static_cast<float>(whole(*random));
  }
  return ParameterNormaliseValue(index, value);
}

void RandomPatch(std::mt19937 *random, OfflineHost *host) {
  for (int32_t i = 0; i < PARAMETER_COUNT; i++) OfflineHostSetParameter(host, i, RandomValue(random, i));
  // Keep most patches audible: a generator on, a working filter mode.
  OfflineHostSetParameter(host, PARAM_MASTER_VOLUME, 0.5f);
  OfflineHostSetParameter(host, PARAM_GENERATOR_1_ENABLE, 1);
  if ((*random)() % 8) OfflineHostSetParameter(host, PARAM_FILTER_MODE, static_cast<float>(1 + (*random)() % 4));
  std::uniform_int_distribution<int32_t> slotCode(0, 96);
  for (int s = 0; s < 3; s++) OfflineHostSetParameter(host, PARAM_EFFECT_SLOT_1 + s, static_cast<float>(slotCode(*random)));
}

}  // namespace

class Soak : public ::testing::TestWithParam<int> {};

TEST_P(Soak, RandomPatchesMidiAndBlockSizesStayFinite) {
  std::mt19937 random(20261221 + GetParam());
  std::uniform_int_distribution<uint32_t> byte(0, 127), status(0x80, 0xEF), blockSize(1, 2048), rateChoice(0, 3);
  const float rates[] = {44100, 48000, 96000, 22050};
  OfflineHost host = {};
  std::string error;
  ASSERT_TRUE(OfflineHostCreate(&host, 48000, 512, 140, &error)) << error;
  std::vector<float> out(2048 * 2);
  double rendered = 0;
  uint64_t nonFinite = 0, blocks = 0, audibleBlocks = 0;
  float peak = 0;
  while (rendered < SoakSeconds / SoakParts) {
    if (blocks % 200 == 0) {
      RandomPatch(&random, &host);
      float rate = rates[rateChoice(random)];
      host.sampleRate = rate;
      host.tempo = static_cast<float>(20 + random() % 980);
    }
    std::vector<OfflineEvent> events;
    uint32_t frames = blockSize(random);
    for (uint32_t e = random() % 4; e > 0; e--) {
      uint32_t s = status(random);
      // Mostly notes, so voices come and go and the limit is reached.
      if (random() % 3) s = 0x90 | (s & 0x1F);
      events.push_back({host.position + random() % frames, static_cast<uint8_t>(s), static_cast<uint8_t>(byte(random)),
                        static_cast<uint8_t>(byte(random))});
    }
    std::sort(events.begin(), events.end(), [](const OfflineEvent &a, const OfflineEvent &b) { return a.frame < b.frame; });
    ASSERT_TRUE(OfflineHostRender(&host, events.data(), events.size(), frames, out.data(), nullptr, &error)) << error;
    float blockPeak = 0;
    for (uint32_t i = 0; i < frames * 2; i++) {
      if (!std::isfinite(out[i])) nonFinite++;
      blockPeak = std::max(blockPeak, fabsf(out[i]));
    }
    peak = std::max(peak, blockPeak);
    audibleBlocks += blockPeak > 1e-3f;
    rendered += frames / host.sampleRate;
    blocks++;
  }
  EXPECT_EQ(nonFinite, 0u);
  EXPECT_GT(audibleBlocks, blocks / 10);  // the soak really plays
  printf("soak part %d: %.0f s of audio in %llu blocks, %llu audible, peak %.2f\n", GetParam(), rendered,
         static_cast<unsigned long long>(blocks), static_cast<unsigned long long>(audibleBlocks), peak);
  OfflineHostDestroy(&host);
}

INSTANTIATE_TEST_SUITE_P(Parts, Soak, ::testing::Range(0, SoakParts));
