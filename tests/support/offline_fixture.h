// Test fixture: one instance driven by the offline host, with renders whose
// events are given relative to the current position.
#pragma once
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "tools/render/offline_host.h"

class OfflineFixture : public ::testing::Test {
 protected:
  explicit OfflineFixture(float sampleRate = 48000) : rate(sampleRate) {}
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(OfflineHostCreate(&host, rate, 256, 120, &error)) << error;
  }
  void TearDown() override { OfflineHostDestroy(&host); }

  std::vector<float> Render(uint64_t frames, std::vector<OfflineEvent> events = {}) {
    for (OfflineEvent &e : events) e.frame += host.position;
    std::vector<float> out(frames * 2);
    std::string error;
    EXPECT_TRUE(OfflineHostRender(&host, events.data(), events.size(), frames, out.data(), nullptr, &error)) << error;
    return out;
  }
  void Set(int32_t index, float value) { ASSERT_TRUE(OfflineHostSetParameter(&host, index, value)); }

  float rate;
  OfflineHost host = {};
};
