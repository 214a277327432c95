// The plug-in test fixture: loading the shared object, opening instances,
// rendering into host buffers, MIDI and the saved state through the host calls.
#include "tests/audiounit/plugin_fixture.h"

#include <dlfcn.h>
#include <string.h>

#include "hosts/audiounit/instrument.h"

// Drives plug-in instances through the calls a host would make and hands the results back as plain
// vectors. The module is loaded on the first call and the outcome kept in a static, so a failed
// load stays failed and SetUp stops each later test in the process as well. Open records a unit in
// units and its running sample clock at the same index of sampleTimes; Render finds and advances
// that clock, and Close erases both entries, so the two vectors must change together.
// RenderSeconds is built on Render, and RestoreBlob on RestoreValue.
const PluginModule *PluginModuleLoad() {
  static PluginModule module = [] {
    PluginModule loaded = {};
    loaded.handle = dlopen(SOLVANE_AU_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    if (!loaded.handle) return loaded;
    loaded.factory = reinterpret_cast<AudioComponentFactoryFunction>(dlsym(loaded.handle, "MyInstrumentFactory"));
    loaded.viewClass = static_cast<const AUCocoaUIClass *>(dlsym(loaded.handle, INSTRUMENT_VIEW_CLASS));
    return loaded;
  }();
  return &module;
}

void PluginTest::SetUp() {
  TempHome::SetUp();
  module = PluginModuleLoad();
  // The checks are fatal because Open passes the factory on without testing it; the handle comes
  // first, since the symbols are looked up only when it is set.
  ASSERT_NE(module->handle, nullptr) << dlerror();
  ASSERT_NE(module->factory, nullptr);
  ASSERT_NE(module->viewClass, nullptr);
}

void PluginTest::TearDown() {
  while (!units.empty()) Close(units.back());
  TempHome::TearDown();
}

AudioUnit PluginTest::Open(double rate, uint32_t channels, uint32_t maxFrames) {
  AudioComponentDescription description = {kAudioUnitType_MusicDevice, INSTRUMENT_SUBTYPE, INSTRUMENT_MANUFACTURER,
                                           0, 0};
  AudioUnit unit = nullptr;
  EXPECT_EQ(AudioComponentInstanceOpen(module->factory, &description, &unit), noErr);
  if (!unit) return nullptr;
  // For non-interleaved audio the byte counts describe one channel: 4 bytes a packet, 1 frame a
  // packet, 4 bytes a frame, 32 bits a sample, whatever the channel count.
  AudioStreamBasicDescription format = {rate,
                                        kAudioFormatLinearPCM,
                                        kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked |
                                            kAudioFormatFlagIsNonInterleaved,
                                        4,
                                        1,
                                        4,
                                        channels,
                                        32,
                                        0};
  // Format and maximum slice are set before AudioUnitInitialize, because a unit sizes its
  // rendering resources from them at that point.
  EXPECT_EQ(AudioUnitSetProperty(unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, &format,
                                 sizeof(format)),
            noErr);
  EXPECT_EQ(AudioUnitSetProperty(unit, kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0,
                                 &maxFrames, sizeof(maxFrames)),
            noErr);
  EXPECT_EQ(AudioUnitInitialize(unit), noErr);
  units.push_back(unit);
  sampleTimes.push_back(0);
  return unit;
}

void PluginTest::Close(AudioUnit unit) {
  for (size_t i = 0; i < units.size(); i++) {
    if (units[i] != unit) continue;
    units.erase(units.begin() + static_cast<long>(i));
    // Same index as the erase above, so the remaining units keep their own clocks.
    sampleTimes.erase(sampleTimes.begin() + static_cast<long>(i));
  }
  AudioUnitUninitialize(unit);
  AudioComponentInstanceDispose(unit);
}

MyPlugin *PluginTest::Plugin(AudioUnit unit) {
  MyPlugin *plugin = nullptr;
  uint32_t size = sizeof(plugin);
  EXPECT_EQ(AudioUnitGetProperty(unit, AU_PROPERTY_PLUGIN_INSTANCE, kAudioUnitScope_Global, 0, &plugin, &size),
            noErr);
  return plugin;
}

RenderedBlock PluginTest::Render(AudioUnit unit, uint32_t frames) {
  AudioStreamBasicDescription format = {};
  uint32_t size = sizeof(format);
  // The channel count comes from the unit itself, so the buffer list matches whatever Open or a
  // test configured.
  AudioUnitGetProperty(unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, &format, &size);
  RenderedBlock block = {};
  uint32_t count = format.mChannelsPerFrame;
  block.buffers.assign(count, std::vector<float>(frames, 1234.5f));  // a render must overwrite every sample
  // AudioBufferList has a variable-length tail, so its storage is sized for count buffers and must
  // outlive the render call.
  std::vector<uint8_t> listMemory(AudioBufferListSize(count));
  AudioBufferList *list = reinterpret_cast<AudioBufferList *>(listMemory.data());
  list->mNumberBuffers = count;
  // Each buffer carries one channel of 4-byte floats: 64 frames make 256 bytes.
  for (uint32_t b = 0; b < count; b++) list->mBuffers[b] = {1, frames * 4, block.buffers[b].data()};
  double *sampleTime = &sampleTimes[0];
  for (size_t i = 0; i < units.size(); i++)
    if (units[i] == unit) sampleTime = &sampleTimes[i];
  AudioTimeStamp stamp = {};
  // The clock moves on by frames after each call, even a failed one, so successive blocks are
  // contiguous: blocks of 256 start at 0, 256, 512.
  stamp.mSampleTime = *sampleTime;
  stamp.mFlags = kAudioTimeStampSampleTimeValid;
  AudioUnitRenderActionFlags flags = 0;
  block.status = AudioUnitRender(unit, &flags, &stamp, 0, frames, list);
  *sampleTime += frames;
  // A unit may point mData at memory of its own instead of filling the host's; those samples are
  // copied back so that block.buffers holds the output either way.
  for (uint32_t b = 0; b < count; b++)
    if (list->mBuffers[b].mData != block.buffers[b].data())
      memcpy(block.buffers[b].data(), list->mBuffers[b].mData, frames * 4);
  return block;
}

std::vector<float> PluginTest::RenderSeconds(AudioUnit unit, double seconds, uint32_t frames) {
  AudioStreamBasicDescription format = {};
  uint32_t size = sizeof(format);
  AudioUnitGetProperty(unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, &format, &size);
  std::vector<float> left;
  // Whole blocks are rendered until total is reached, so the result can be longer than asked: 0.1
  // s at 48000 is 4800 samples, which takes 19 blocks of 256 and returns 4864.
  uint64_t total = static_cast<uint64_t>(seconds * format.mSampleRate);
  while (left.size() < total) {
    RenderedBlock block = Render(unit, frames);
    EXPECT_EQ(block.status, noErr);
    // Without this break a failing unit would keep left from growing and the loop would not end.
    if (block.status != noErr) break;
    left.insert(left.end(), block.buffers[0].begin(), block.buffers[0].end());
  }
  return left;
}

OSStatus PluginTest::Midi(AudioUnit unit, uint32_t status, uint32_t data1, uint32_t data2, uint32_t offset) {
  return MusicDeviceMIDIEvent(unit, status, data1, data2, offset);
}

std::vector<uint8_t> PluginTest::SavedBlob(AudioUnit unit) {
  CFPropertyListRef state = nullptr;
  uint32_t size = sizeof(state);
  std::vector<uint8_t> bytes;
  if (AudioUnitGetProperty(unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &state, &size) != noErr)
    return bytes;
  // The value is borrowed from the dictionary, so its bytes are copied out before state, which the
  // caller of the property owns, is released.
  CFTypeRef data = CFDictionaryGetValueForText(static_cast<CFDictionaryRef>(state), "data");
  if (CFGetTypeID(data) == kCFDataTypeID) {
    const uint8_t *start = CFDataGetBytePtr(static_cast<CFDataRef>(data));
    bytes.assign(start, start + CFDataGetLength(static_cast<CFDataRef>(data)));
  }
  CFRelease(state);
  return bytes;
}

OSStatus PluginTest::RestoreValue(AudioUnit unit, CFPropertyListRef state) {
  // The property's value is the reference itself, so its address is passed; a null state therefore
  // arrives as a null reference and not as a missing value.
  return AudioUnitSetProperty(unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &state, sizeof(state));
}

OSStatus PluginTest::RestoreBlob(AudioUnit unit, const std::vector<uint8_t> &bytes) {
  CFMutableDictionaryRef state = CFDictionaryCreateMutable();
  CFDataRef data = CFDataCreate(bytes.data(), static_cast<CFIndex>(bytes.size()));
  CFDictionarySetValueForText(state, "data", data);
  CFRelease(data);
  OSStatus status = RestoreValue(unit, state);
  // The dictionary is kept until the restore has returned, since the unit reads from it during the
  // call.
  CFRelease(state);
  return status;
}
