// What the test sine instrument publishes beyond the SDK's properties: its
// parameters, and private properties through which the tests look inside.
#pragma once
#include <stdint.h>

constexpr uint32_t TEST_SINE_NOTES = 8;
#define TEST_SINE_BUNDLE_IDENTIFIER "solvane.test.sine"

enum : uint32_t {
  TEST_SINE_PARAMETER_GAIN = 0,    // 0..1, scales every note
  TEST_SINE_PARAMETER_DETUNE = 1,  // semitones, -12..12
  TEST_SINE_PARAMETER_RELEASE = 2, // frames a released note fades over, 0..48000
  TEST_SINE_PARAMETER_COUNT = 3,
};

enum : uint32_t {
  TEST_SINE_PROPERTY_INSTANCE = 0xFFFF0000u,  // the instrument object
  TEST_SINE_PROPERTY_COUNTERS = 0xFFFF0001u,  // TestSineCounters
};

struct TestSineCounters {
  uint32_t soundingNotes;
  uint32_t kills;
  uint32_t lastKilledKey;
  uint32_t nonNoteEvents;
  uint32_t lastNonNoteStatus;
  uint32_t viewsOpen;
  uint64_t framesRendered;
  // What the host callbacks answered in the last render.
  int32_t tempoStatus, transportStatus;
  double tempo, sampleInTimeLine;
  uint8_t playing;
};
