// The selector tables of the component factory: each method finds the
// object in its factory block and calls the matching Audio Unit entry.
#include "platform/audiounit/component_factory.h"

// Turns the calls a host makes through a factory block into calls on the C++ object built inside
// that block. A Lookup maps a selector to one of the static functions here with its signature
// erased, and the host calls that function with the block's address as self. ObjectOf and
// MusicDeviceOf then read the object pointer from the block, which stays null until Open has
// succeeded. A null self or a missing object gives kAudio_ParamError, so a method fetched before
// Open never reaches an unbuilt object. Close ends the block's life, and self must not be used
// after it.
static AUBase *ObjectOf(void *self) { return self ? static_cast<ComponentPlugInBlock *>(self)->object : nullptr; }
// Also null after a successful Open when the object is not a music device, so the MIDI methods
// then answer kAudio_ParamError.
static MusicDeviceBase *MusicDeviceOf(void *self) {
  return self ? static_cast<ComponentPlugInBlock *>(self)->musicDevice : nullptr;
}

OSStatus ComponentPlugInBlockClose(void *self) {
  ComponentPlugInBlock *block = static_cast<ComponentPlugInBlock *>(self);
  if (!block) return kAudio_ParamError;
  // Without a successful Open there is no object to destroy and only the memory goes. Destruction
  // has to precede free because the object lives in the block's own storage.
  if (block->object) block->destruct(block);
  free(block);
  return noErr;
}

static OSStatus MethodInitialize(void *self) {
  AUBase *object = ObjectOf(self);
  return object ? object->DoInitialize() : kAudio_ParamError;
}

static OSStatus MethodUninitialize(void *self) {
  AUBase *object = ObjectOf(self);
  if (!object) return kAudio_ParamError;
  object->DoCleanup();
  return noErr;
}

static OSStatus MethodGetPropertyInfo(void *self, AudioUnitPropertyID id, AudioUnitScope scope,
                                      AudioUnitElement element, uint32_t *outDataSize, Boolean *outWritable) {
  AUBase *object = ObjectOf(self);
  return object ? object->DispatchGetPropertyInfo(id, scope, element, outDataSize, outWritable) : kAudio_ParamError;
}

static OSStatus MethodGetProperty(void *self, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                  void *outData, uint32_t *ioDataSize) {
  AUBase *object = ObjectOf(self);
  return object ? object->DispatchGetProperty(id, scope, element, outData, ioDataSize) : kAudio_ParamError;
}

static OSStatus MethodSetProperty(void *self, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                  const void *data, uint32_t dataSize) {
  AUBase *object = ObjectOf(self);
  return object ? object->DispatchSetProperty(id, scope, element, data, dataSize) : kAudio_ParamError;
}

static OSStatus MethodGetParameter(void *self, AudioUnitParameterID id, AudioUnitScope scope,
                                   AudioUnitElement element, AudioUnitParameterValue *outValue) {
  AUBase *object = ObjectOf(self);
  // GetParameter takes the value by reference, so a null outValue has to be stopped before it is
  // dereferenced.
  if (!object || !outValue) return kAudio_ParamError;
  return object->GetParameter(id, scope, element, *outValue);
}

static OSStatus MethodSetParameter(void *self, AudioUnitParameterID id, AudioUnitScope scope,
                                   AudioUnitElement element, AudioUnitParameterValue value, uint32_t offset) {
  AUBase *object = ObjectOf(self);
  return object ? object->SetParameter(id, scope, element, value, offset) : kAudio_ParamError;
}

static OSStatus MethodReset(void *self, AudioUnitScope scope, AudioUnitElement element) {
  AUBase *object = ObjectOf(self);
  return object ? object->Reset(scope, element) : kAudio_ParamError;
}

static OSStatus MethodRender(void *self, AudioUnitRenderActionFlags *ioActionFlags, const AudioTimeStamp *timeStamp,
                             uint32_t bus, uint32_t frames, AudioBufferList *ioData) {
  AUBase *object = ObjectOf(self);
  return object ? object->DoRender(ioActionFlags, timeStamp, bus, frames, ioData) : kAudio_ParamError;
}

static OSStatus MethodMIDIEvent(void *self, uint32_t status, uint32_t data1, uint32_t data2, uint32_t offset) {
  MusicDeviceBase *object = MusicDeviceOf(self);
  return object ? object->MIDIEvent(status, data1, data2, offset) : kAudio_ParamError;
}

static OSStatus MethodSysEx(void *self, const uint8_t *data, uint32_t length) {
  MusicDeviceBase *object = MusicDeviceOf(self);
  // Null data is accepted with length 0, an empty message; null with a nonzero length is refused
  // before SysEx could read from it.
  if (!object || (length && !data)) return kAudio_ParamError;
  return object->SysEx(data, length);
}

// Erases the signature so that one return type serves every selector. The caller must cast the
// pointer back to the exact signature of the method before calling it; a changed parameter list
// here therefore has to change on the host's side too.
template <class Method>
static AudioComponentMethod AsMethod(Method method) {
  return reinterpret_cast<AudioComponentMethod>(method);
}

AudioComponentMethod AUBaseLookup::Lookup(int16_t selector) {
  switch (selector) {
    case kAudioUnitInitializeSelect: return AsMethod(MethodInitialize);
    case kAudioUnitUninitializeSelect: return AsMethod(MethodUninitialize);
    case kAudioUnitGetPropertyInfoSelect: return AsMethod(MethodGetPropertyInfo);
    case kAudioUnitGetPropertySelect: return AsMethod(MethodGetProperty);
    case kAudioUnitSetPropertySelect: return AsMethod(MethodSetProperty);
    case kAudioUnitGetParameterSelect: return AsMethod(MethodGetParameter);
    case kAudioUnitSetParameterSelect: return AsMethod(MethodSetParameter);
    case kAudioUnitResetSelect: return AsMethod(MethodReset);
    case kAudioUnitRenderSelect: return AsMethod(MethodRender);
  }
  return nullptr;
}

// Tries the two MIDI selectors first and hands the rest to AUBaseLookup, so a method added there
// is found for music devices as well.
AudioComponentMethod AUMusicLookup::Lookup(int16_t selector) {
  switch (selector) {
    case kMusicDeviceMIDIEventSelect: return AsMethod(MethodMIDIEvent);
    case kMusicDeviceSysExSelect: return AsMethod(MethodSysEx);
  }
  return AUBaseLookup::Lookup(selector);
}
