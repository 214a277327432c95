// Test fixture for the plug-in: the built shared object loaded with dlopen as
// a host loads it, instances opened through its factory, rendered and played.
#pragma once
#include <stdint.h>

#include <vector>

#include "platform/audiounit/audio_unit_calls.h"
#include "platform/audiounit/cocoa_view.h"
#include "platform/audiounit/core_foundation.h"
#include "tests/support/temp_home.h"

struct MyPlugin;

// The plug-in's two entries, found once per process; the object stays loaded.
struct PluginModule {
  void *handle;
  AudioComponentFactoryFunction factory;
  const AUCocoaUIClass *viewClass;
};
const PluginModule *PluginModuleLoad();

// What a render gave: one vector per buffer of the list.
struct RenderedBlock {
  OSStatus status;
  std::vector<std::vector<float>> buffers;
};

class PluginTest : public TempHome {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Opens an instance with an output of channels non-interleaved float
  // buffers at rate, at most maxFrames a render, initialised. Closed by TearDown.
  AudioUnit Open(double rate = 48000, uint32_t channels = 2, uint32_t maxFrames = 4096);
  void Close(AudioUnit unit);
  // The instance record behind the unit (read only: the plug-in has its own
  // copy of the code that works on it).
  MyPlugin *Plugin(AudioUnit unit);
  RenderedBlock Render(AudioUnit unit, uint32_t frames);
  // Renders blocks of frames for seconds of audio; the left channel, or every
  // buffer interleaved when all is set.
  std::vector<float> RenderSeconds(AudioUnit unit, double seconds, uint32_t frames = 256);
  OSStatus Midi(AudioUnit unit, uint32_t status, uint32_t data1, uint32_t data2, uint32_t offset = 0);
  // The class-info dictionary's "data" bytes; empty when saving failed.
  std::vector<uint8_t> SavedBlob(AudioUnit unit);
  // Restores a dictionary holding bytes as "data"; the plug-in's status.
  OSStatus RestoreBlob(AudioUnit unit, const std::vector<uint8_t> &bytes);
  OSStatus RestoreValue(AudioUnit unit, CFPropertyListRef state);

  const PluginModule *module = nullptr;
  std::vector<AudioUnit> units;
  std::vector<double> sampleTimes;
};
