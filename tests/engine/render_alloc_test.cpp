// The audio path allocates nothing once the render state exists: counted by
// replacing the allocator of this test program.
#include "engine/instance.h"
#include "engine/render.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <vector>

extern "C" {
void *__libc_malloc(size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
void __libc_free(void *);
}

namespace {
thread_local bool counting = false;
thread_local uint64_t allocations = 0;
}  // namespace

extern "C" {
void *malloc(size_t size) {
  if (counting) allocations++;
  return __libc_malloc(size);
}
void *calloc(size_t count, size_t size) {
  if (counting) allocations++;
  return __libc_calloc(count, size);
}
void *realloc(void *pointer, size_t size) {
  if (counting) allocations++;
  return __libc_realloc(pointer, size);
}
void free(void *pointer) {
  if (counting) allocations++;
  __libc_free(pointer);
}
}

TEST(RenderAllocation, SteadyRenderingAllocatesNothing) {
  MyPlugin *instance = static_cast<MyPlugin *>(calloc(1, sizeof(MyPlugin)));
  InstanceEngineInitialise(instance);
  instance->sampleRate = 48000;
  instance->samplesPerBeat = 24000;
  std::vector<float> out(4096 * 2);
  auto render = [&](uint64_t frames, bool count) {
    counting = count;
    SynthRender(instance, out.data(), frames);
    counting = false;
    instance->noteEventCount = 0;
    NotesFreeFinished(instance, nullptr, nullptr);
  };
  // Every effect at work: once their buffers exist, nothing more is allocated.
  float *p = instance->renderParameters;
  p[PARAM_EFFECT_SLOT_1] = 1 + 32 * 0 + 4;  // pattern delay
  p[PARAM_EFFECT_SLOT_2] = 1 + 32 * 1 + 5;  // delay line, instance 2
  p[PARAM_EFFECT_SLOT_3] = 1 + 32 * 2 + 3;  // flanger, instance 3
  render(256, false);  // creates the render state and the effect buffers

  uint64_t frames[] = {1, 31, 256, 4096, 100, 32};
  for (int block = 0; block < 600; block++) {
    // Notes come and go between renders, as the MIDI input delivers them.
    if (block % 7 == 0) MidiHandleMessage(instance, 0x90, 40 + block % 40, 100);
    if (block % 11 == 0) MidiHandleMessage(instance, 0x80, 40 + (block + 20) % 40, 0);
    if (block % 101 == 0) MidiHandleMessage(instance, 0xE0, block & 0x7F, 0x40);
    instance->feedback.editorVisible.store(block % 3 == 0);
    // The other kinds take turns in slot 3 (the flanger's buffers are kept).
    if (block == 300) p[PARAM_EFFECT_SLOT_3] = 1 + 32 * 2 + 0;  // trancegate
    if (block == 400) p[PARAM_EFFECT_SLOT_3] = 1 + 32 * 2 + 1;  // five-band EQ
    if (block == 500) p[PARAM_EFFECT_SLOT_3] = 1 + 32 * 2 + 2;  // bitcrusher
    render(frames[block % 6], true);
  }
  EXPECT_EQ(allocations, 0u);
  InstanceEngineDestroy(instance);
  free(instance);
}
