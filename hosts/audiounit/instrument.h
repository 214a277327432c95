// MyInstrument, the Audio Unit music device: one synthesizer instance behind
// the SDK's monotimbral instrument, its parameters, properties, render and state.
#pragma once
#include <stdint.h>

#include "hosts/audiounit/note_bridge.h"
#include "platform/audiounit/au_instrument_base.h"

struct MyPlugin;

constexpr uint32_t INSTRUMENT_NOTE_COUNT = 64;
// Private property: the instance's MyPlugin pointer, for the plug-in's own view factory.
constexpr AudioUnitPropertyID AU_PROPERTY_PLUGIN_INSTANCE = 0xFFFFFF9Bu;
constexpr uint32_t INSTRUMENT_VERSION = 0x00010000;
// The component as its bundle describes it.
constexpr OSType INSTRUMENT_SUBTYPE = FourCharCode("slvn");
constexpr OSType INSTRUMENT_MANUFACTURER = FourCharCode("Kovl");
#define INSTRUMENT_BUNDLE_IDENTIFIER "kovel.solvane"
#define INSTRUMENT_VIEW_CLASS "solvane_ViewFactory"

class MyInstrument : public AUMonotimbralInstrumentBase {
 public:
  explicit MyInstrument(AudioComponentInstance instance);
  ~MyInstrument() override;

  // Fails the open when the instance could not be started (the resource pack
  // missing or damaged, or no memory).
  OSStatus PostConstructor() override;
  OSStatus Initialize() override;
  void Cleanup() override;
  // The SDK's reset (every note killed) under the render lock, since MIDI
  // from another thread may reach the engine's notes meanwhile.
  OSStatus Reset(AudioUnitScope scope, AudioUnitElement element) override;
  OSStatus GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                           uint32_t &outDataSize, Boolean &outWritable) override;
  OSStatus GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                       void *outData) override;
  OSStatus SetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                        AudioUnitParameterValue value, uint32_t bufferOffsetInFrames) override;
  OSStatus Render(AudioUnitRenderActionFlags &ioActionFlags, const AudioTimeStamp &timeStamp,
                  uint32_t frames) override;
  OSStatus GetParameterInfo(AudioUnitScope scope, AudioUnitParameterID id, AudioUnitParameterInfo &info) override;
  OSStatus SaveState(CFPropertyListRef *outData) override;
  OSStatus RestoreState(CFPropertyListRef data) override;
  AUElement *CreateElement(AudioUnitScope scope, AudioUnitElement element) override;
  uint32_t Version() override;
  OSStatus HandleNonNoteEvent(uint8_t status, uint8_t channel, uint8_t data1, uint8_t data2,
                              uint32_t startFrame) override;

  InstrumentNote notes[INSTRUMENT_NOTE_COUNT];
  MyPlugin *plugin;  // null when the instance could not be started
  float *renderBuffer;  // interleaved stereo for the engine
  uint64_t renderBufferCapacity;  // bytes
  uint64_t nextNoteId;  // 1 after Initialize
};

// Stores every live value in the global element and tells the host's
// listener that each changed.
void HostParametersNotifyAll(MyPlugin *plugin);
// The editor's gesture (begin, or end when end is set) and value change of
// one parameter, sent to the host as its events.
void HostParameterGesture(MyPlugin *plugin, int32_t index, int32_t end);
void HostParameterChanged(MyPlugin *plugin, int32_t index, float value);
// The same after requesting an engine reset.
void HostParametersChanged(MyPlugin *plugin);
// Replaces the current patch by the built-in default patch and tells the host.
void InstrumentResetToDefaultPatch(MyPlugin *plugin);
