// The calls on an open instance, each looked up by selector in its plug-in
// interface, and the delivery of an instance's events to its host listener.
#include "platform/audiounit/audio_unit_calls.h"

#include <stdlib.h>

// Opens and closes component instances and forwards calls to them. AudioComponentInstanceOpen
// builds the record that serves as the handle; the unit calls take the interface from it, ask
// Lookup for the selector's method and run that with the interface as first argument. The
// instance's state is not checked here, so an order such as initialize before render is left to
// the component. AUEventListenerNotify goes the other way, to the callback held in the record.
// After AudioComponentInstanceDispose the handle must not be used again.
OSStatus AudioComponentInstanceOpen(AudioComponentFactoryFunction factory, const AudioComponentDescription *description,
                                    AudioComponentInstance *outInstance) {
  // Tested apart from the other arguments because the next step writes through it; from then on
  // every failure leaves the caller a null handle.
  if (!outInstance) return kAudio_ParamError;
  *outInstance = nullptr;
  if (!factory || !description) return kAudio_ParamError;
  // The zeroed memory is what makes eventNotify null, which AUEventListenerNotify takes as nobody
  // listening.
  AudioComponentInstanceRecord *record =
      static_cast<AudioComponentInstanceRecord *>(calloc(1, sizeof(AudioComponentInstanceRecord)));
  if (!record) return kAudio_MemFullError;
  record->description = *description;
  record->plugin = factory(description);
  if (!record->plugin) {
    free(record);
    return kAudio_MemFullError;
  }
  // Open gets a record with its interface and description already filled in, since the plug-in
  // keeps this pointer.
  OSStatus status = record->plugin->Open(record->plugin, record);
  if (status != noErr) {
    // A failed Open still needs Close, which frees the interface. The caller gets Open's status;
    // the one from Close is dropped.
    record->plugin->Close(record->plugin);
    free(record);
    return status;
  }
  *outInstance = record;
  return noErr;
}

OSStatus AudioComponentInstanceDispose(AudioComponentInstance instance) {
  if (!instance) return noErr;
  // Close must come before the free because the plug-in holds a pointer to the record. The record
  // is freed even when Close reports an error, so the handle is gone either way.
  OSStatus status = instance->plugin->Close(instance->plugin);
  free(instance);
  return status;
}

template <class Method>
static Method MethodOf(AudioUnit unit, int16_t selector) {
  // The cast is unchecked: Method has to be the signature that belongs to the selector, or the
  // call passes the wrong arguments. A null from Lookup stays null and becomes
  // badComponentSelector in AU_CALL.
  return unit && unit->plugin ? reinterpret_cast<Method>(unit->plugin->Lookup(selector)) : nullptr;
}

// A call through the looked-up method: kAudio_ParamError for a null unit,
// badComponentSelector when the component has no such method.
#define AU_CALL(Proc, selector, ...)                            \
  do {                                                          \
    if (!unit) return kAudio_ParamError;                        \
    Proc method = MethodOf<Proc>(unit, selector);               \
    if (!method) return badComponentSelector;                   \
    return method(unit->plugin __VA_OPT__(, ) __VA_ARGS__);     \
  } while (0)

// With no further arguments __VA_OPT__ drops the comma, so the method receives just the interface.
OSStatus AudioUnitInitialize(AudioUnit unit) { AU_CALL(AudioUnitInitializeProc, kAudioUnitInitializeSelect); }

OSStatus AudioUnitUninitialize(AudioUnit unit) { AU_CALL(AudioUnitUninitializeProc, kAudioUnitUninitializeSelect); }

OSStatus AudioUnitGetPropertyInfo(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope,
                                  AudioUnitElement element, uint32_t *outDataSize, Boolean *outWritable) {
  AU_CALL(AudioUnitGetPropertyInfoProc, kAudioUnitGetPropertyInfoSelect, id, scope, element, outDataSize, outWritable);
}

OSStatus AudioUnitGetProperty(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                              void *outData, uint32_t *ioDataSize) {
  AU_CALL(AudioUnitGetPropertyProc, kAudioUnitGetPropertySelect, id, scope, element, outData, ioDataSize);
}

OSStatus AudioUnitSetProperty(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                              const void *data, uint32_t dataSize) {
  AU_CALL(AudioUnitSetPropertyProc, kAudioUnitSetPropertySelect, id, scope, element, data, dataSize);
}

OSStatus AudioUnitGetParameter(AudioUnit unit, AudioUnitParameterID id, AudioUnitScope scope,
                               AudioUnitElement element, AudioUnitParameterValue *outValue) {
  AU_CALL(AudioUnitGetParameterProc, kAudioUnitGetParameterSelect, id, scope, element, outValue);
}

OSStatus AudioUnitSetParameter(AudioUnit unit, AudioUnitParameterID id, AudioUnitScope scope,
                               AudioUnitElement element, AudioUnitParameterValue value, uint32_t bufferOffsetInFrames) {
  AU_CALL(AudioUnitSetParameterProc, kAudioUnitSetParameterSelect, id, scope, element, value, bufferOffsetInFrames);
}

OSStatus AudioUnitReset(AudioUnit unit, AudioUnitScope scope, AudioUnitElement element) {
  AU_CALL(AudioUnitResetProc, kAudioUnitResetSelect, scope, element);
}

OSStatus AudioUnitRender(AudioUnit unit, AudioUnitRenderActionFlags *ioActionFlags, const AudioTimeStamp *timeStamp,
                         uint32_t outputBusNumber, uint32_t numberFrames, AudioBufferList *ioData) {
  AU_CALL(AudioUnitRenderProc, kAudioUnitRenderSelect, ioActionFlags, timeStamp, outputBusNumber, numberFrames, ioData);
}

OSStatus MusicDeviceMIDIEvent(AudioUnit unit, uint32_t status, uint32_t data1, uint32_t data2,
                              uint32_t offsetSampleFrame) {
  AU_CALL(MusicDeviceMIDIEventProc, kMusicDeviceMIDIEventSelect, status, data1, data2, offsetSampleFrame);
}

OSStatus MusicDeviceSysEx(AudioUnit unit, const uint8_t *data, uint32_t length) {
  AU_CALL(MusicDeviceSysExProc, kMusicDeviceSysExSelect, data, length);
}

OSStatus AUEventListenerNotify(AUEventListenerRef, void *, const AudioUnitEvent *event) {
  if (!event) return kAudio_ParamError;
  // The event type tells which union member is filled in; value changes and both gesture events
  // carry a parameter.
  AudioUnit unit = event->mEventType == kAudioUnitEvent_PropertyChange ? event->mArgument.mProperty.mAudioUnit
                                                                        : event->mArgument.mParameter.mAudioUnit;
  if (!unit) return kAudio_ParamError;
  // The listener runs on the calling thread, before this function returns.
  if (unit->eventNotify) unit->eventNotify(unit->eventUser, event);
  return noErr;
}
