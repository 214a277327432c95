// What the render publishes for the editor. Read by the editor without a
// lock, so shared fields are relaxed atomics.
#pragma once
#include <atomic>
#include <stdint.h>

struct SynthFeedback {
  std::atomic<uint8_t> mtsMaster;         // an MTS-ESP master was present at the last note start
  std::atomic<int32_t> draggedParameter;  // parameter being dragged in the editor, -1 for none
};
