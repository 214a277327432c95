// The base class of every Audio Unit: scopes and elements, initialisation,
// properties, parameters, the render entry, presets and the class-info state.
#pragma once
#include <stdint.h>

#include "platform/audiounit/au_element.h"
#include "platform/audiounit/audio_unit_types.h"
#include "platform/audiounit/core_foundation.h"

// Largest render the buses are made for until the host says otherwise.
constexpr uint32_t AU_DEFAULT_MAX_FRAMES_PER_SLICE = 1156;
// The default sample rate of every bus.
constexpr Float64 AU_DEFAULT_SAMPLE_RATE = 44100.0;

// Every method reports failure as a status, never by throwing. Property,
// parameter, initialisation and reset calls come from the host's threads;
// the host never renders while it initialises, uninitialises, resets or
// changes a bus format (the calls this class answers with
// kAudioUnitErr_Initialized while initialised keep it so).
class AUBase {
 public:
  AUBase(AudioComponentInstance instance, uint32_t numInputs, uint32_t numOutputs, uint32_t numGroups = 0,
         uint32_t numParts = 0);
  virtual ~AUBase();
  AUBase(const AUBase &) = delete;
  AUBase &operator=(const AUBase &) = delete;

  // Runs once after construction, before any other call; a failure destroys
  // the instance and fails the host's open. Makes the elements.
  virtual OSStatus PostConstructor();
  // Makes the elements of every scope (through CreateElement) and the global
  // element; does nothing the second time. Derived constructors may call it
  // early, to set parameters up.
  OSStatus CreateElements();
  // The element for (scope, element); null on a failed allocation.
  virtual AUElement *CreateElement(AudioUnitScope scope, AudioUnitElement element);

  // ------ Life cycle ------
  OSStatus DoInitialize();   // makes the bus buffers, then Initialize; 0 when already initialised
  void DoCleanup();          // Cleanup and the buffers freed, when initialised
  virtual OSStatus Initialize();
  virtual void Cleanup();
  virtual OSStatus Reset(AudioUnitScope scope, AudioUnitElement element);
  bool IsInitialized() const { return mInitialized; }

  // ------ Properties ------
  // The Dispatch calls answer the properties this class knows and pass every
  // other id to the virtual ones.
  OSStatus DispatchGetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                   uint32_t *outDataSize, Boolean *outWritable);
  // kAudio_ParamError when *ioDataSize is below the property's size; sets
  // *ioDataSize to the size written.
  OSStatus DispatchGetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, void *outData,
                               uint32_t *ioDataSize);
  OSStatus DispatchSetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                               const void *data, uint32_t dataSize);
  // kAudioUnitErr_InvalidProperty by default.
  virtual OSStatus GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                   uint32_t &outDataSize, Boolean &outWritable);
  // outData has room for the size GetPropertyInfo gave.
  virtual OSStatus GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                               void *outData);
  virtual OSStatus SetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                               const void *data, uint32_t dataSize);
  // Tells the host's listener that a property changed.
  void PropertyChanged(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element);

  // ------ Parameters ------
  // The ids of the scope's element 0 in order; outList may be null to count.
  virtual OSStatus GetParameterList(AudioUnitScope scope, AudioUnitParameterID *outList, uint32_t &outCount);
  // kAudioUnitErr_InvalidParameter by default.
  virtual OSStatus GetParameterInfo(AudioUnitScope scope, AudioUnitParameterID id, AudioUnitParameterInfo &info);
  // The value stored in the element of (scope, element).
  virtual OSStatus GetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                                AudioUnitParameterValue &value);
  // Stores the value in the element of (scope, element): kAudioUnitErr_InvalidScope,
  // kAudioUnitErr_InvalidElement or the element's own status when it cannot.
  virtual OSStatus SetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                                AudioUnitParameterValue value, uint32_t bufferOffsetInFrames);
  // Gives info the name as a CF string; with release, the host releases it.
  static void FillInParameterName(AudioUnitParameterInfo &info, CFStringRef name, bool release);

  // ------ Render ------
  // Checks the call (kAudioUnitErr_Uninitialized, kAudioUnitErr_InvalidElement
  // for a bus that does not exist, kAudioUnitErr_TooManyFramesToProcess above
  // the maximum, kAudio_ParamError for a list that does not fit the format),
  // binds the bus to the host's buffers, runs Render and hands the buffers back.
  OSStatus DoRender(AudioUnitRenderActionFlags *ioActionFlags, const AudioTimeStamp *timeStamp, uint32_t bus,
                    uint32_t frames, AudioBufferList *ioData);
  // Fills the output buses for frames frames (silence by default).
  virtual OSStatus Render(AudioUnitRenderActionFlags &ioActionFlags, const AudioTimeStamp &timeStamp,
                          uint32_t frames);
  uint32_t GetMaxFramesPerSlice() const { return mMaxFramesPerSlice; }

  // ------ State ------
  // The class-info dictionary: "version" 0, "type", "subtype",
  // "manufacturer" (32-bit numbers), "name" (the present preset's name) and
  // "data" (the global element's parameters as id and value pairs, each 4
  // bytes big-endian). The caller releases it.
  virtual OSStatus SaveState(CFPropertyListRef *outData);
  // Reads such a dictionary back: kAudioUnitErr_InvalidPropertyValue when it
  // is not a dictionary or its type, subtype or manufacturer differ.
  virtual OSStatus RestoreState(CFPropertyListRef data);
  virtual uint32_t Version();

  // ------ Presets ------
  // Makes the preset current (its name retained). False for a null name.
  bool SetAFactoryPresetAsCurrent(const AUPreset &preset);
  const AUPreset &GetPresentPreset() const { return mPresentPreset; }

  // ------ Scopes and elements ------
  AUElement *Globals() const { return mGlobal.GetElement(0); }
  // Null for a scope this class does not have.
  AUScope *GetScope(AudioUnitScope scope);
  // 0 with the element, kAudioUnitErr_InvalidScope or kAudioUnitErr_InvalidElement.
  OSStatus GetElement(AudioUnitScope scope, AudioUnitElement element, AUElement **outElement);
  AUScope &Inputs() { return mInputs; }
  AUScope &Outputs() { return mOutputs; }
  AUScope &Groups() { return mGroups; }
  AUScope &Parts() { return mParts; }
  // Null when the bus does not exist.
  AUIOElement *GetOutput(uint32_t bus) const { return mOutputs.GetIOElement(bus); }
  AUIOElement *GetInput(uint32_t bus) const { return mInputs.GetIOElement(bus); }

  // ------ The host ------
  AudioComponentInstance GetComponentInstance() const { return mComponentInstance; }
  const AudioComponentDescription &GetComponentDescription() const { return mComponentInstance->description; }
  // What the host set with kAudioUnitProperty_HostCallbacks (zeroed until then).
  const HostCallbackInfo &GetHostCallbackInfo() const { return mHostCallbackInfo; }
  // kAudioUnitErr_CannotDoInCurrentContext when the host gave no such callback.
  OSStatus CallHostBeatAndTempo(Float64 *outCurrentBeat, Float64 *outCurrentTempo);
  OSStatus CallHostTransportState(Boolean *outIsPlaying, Boolean *outTransportStateChanged,
                                  Float64 *outCurrentSampleInTimeLine, Boolean *outIsCycling,
                                  Float64 *outCycleStartBeat, Float64 *outCycleEndBeat);

 protected:
  AudioComponentInstance mComponentInstance;
  HostCallbackInfo mHostCallbackInfo;

 private:
  OSStatus SetMaxFramesPerSlice(uint32_t frames);
  uint32_t mInitialCounts[4];  // inputs, outputs, groups, parts
  bool mElementsCreated;
  bool mInitialized;
  uint32_t mMaxFramesPerSlice;
  AUPreset mPresentPreset;
  AUScope mGlobal, mInputs, mOutputs, mGroups, mParts;
};
