// What the render publishes for the editor: oscilloscopes, modulation
// display, voice, clip and activity indicators. Written by the audio thread
// and read by the editor without a lock, so every field is a relaxed atomic;
// a torn picture lasts one repaint.
#pragma once
#include <atomic>
#include <stdint.h>

#include "engine/parameter_table.h"

constexpr int FEEDBACK_SCOPE_SIZE = 128;
constexpr int FEEDBACK_UNIT_COUNT = 15;

typedef std::atomic<float> FeedbackFloat;
typedef std::atomic<uint8_t> FeedbackByte;

struct SynthFeedback {
  FeedbackFloat scopePreLeft[FEEDBACK_SCOPE_SIZE];
  FeedbackFloat scopePreRight[FEEDBACK_SCOPE_SIZE];
  FeedbackFloat scopePostLeft[FEEDBACK_SCOPE_SIZE];
  FeedbackFloat scopePostRight[FEEDBACK_SCOPE_SIZE];
  FeedbackFloat modulationOffset[PARAMETER_COUNT];
  FeedbackFloat stealFlash;
  std::atomic<int32_t> activeVoices;
  FeedbackByte soundActive;
  FeedbackByte editorVisible;  // set by the shells
  FeedbackByte idle;
  FeedbackByte mtsMaster;  // set by the note input
  FeedbackByte modulatorInUse[FEEDBACK_UNIT_COUNT];
  FeedbackFloat modulatorRing[FEEDBACK_UNIT_COUNT][FEEDBACK_SCOPE_SIZE];
  std::atomic<int32_t> ringPosition;
  std::atomic<int32_t> ringCountdown;
  FeedbackFloat clip;
  FeedbackFloat unitValue[FEEDBACK_UNIT_COUNT];
  FeedbackByte unitValueValid[FEEDBACK_UNIT_COUNT];
  FeedbackByte unitLooped[FEEDBACK_UNIT_COUNT];
  std::atomic<int64_t> draggedParameter;  // set by the editor; -1 for none
  FeedbackFloat draggedValue;
};

inline float FeedbackGet(const FeedbackFloat &field) { return field.load(std::memory_order_relaxed); }
inline void FeedbackSet(FeedbackFloat &field, float value) { field.store(value, std::memory_order_relaxed); }
