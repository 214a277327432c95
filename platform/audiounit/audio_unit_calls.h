// The calls a host (or a plug-in's own view code) makes on an open instance,
// each looked up by selector in the instance's plug-in interface.
#pragma once
#include <stdint.h>

#include "platform/audiounit/audio_unit_types.h"

// Makes the record, asks factory for an interface and opens it. The record
// starts without an event listener. 0 with *outInstance set; the factory's
// or Open's failure otherwise (kAudio_MemFullError when the factory returned null).
OSStatus AudioComponentInstanceOpen(AudioComponentFactoryFunction factory, const AudioComponentDescription *description,
                                    AudioComponentInstance *outInstance);
// Closes the instance and frees its record; null does nothing.
OSStatus AudioComponentInstanceDispose(AudioComponentInstance instance);

// Each returns badComponentSelector when the component does not answer the
// selector and kAudio_ParamError for a null unit.
OSStatus AudioUnitInitialize(AudioUnit unit);
OSStatus AudioUnitUninitialize(AudioUnit unit);
OSStatus AudioUnitGetPropertyInfo(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope,
                                  AudioUnitElement element, uint32_t *outDataSize, Boolean *outWritable);
OSStatus AudioUnitGetProperty(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                              void *outData, uint32_t *ioDataSize);
OSStatus AudioUnitSetProperty(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                              const void *data, uint32_t dataSize);
OSStatus AudioUnitGetParameter(AudioUnit unit, AudioUnitParameterID id, AudioUnitScope scope,
                               AudioUnitElement element, AudioUnitParameterValue *outValue);
OSStatus AudioUnitSetParameter(AudioUnit unit, AudioUnitParameterID id, AudioUnitScope scope,
                               AudioUnitElement element, AudioUnitParameterValue value, uint32_t bufferOffsetInFrames);
OSStatus AudioUnitReset(AudioUnit unit, AudioUnitScope scope, AudioUnitElement element);
OSStatus AudioUnitRender(AudioUnit unit, AudioUnitRenderActionFlags *ioActionFlags, const AudioTimeStamp *timeStamp,
                         uint32_t outputBusNumber, uint32_t numberFrames, AudioBufferList *ioData);
OSStatus MusicDeviceMIDIEvent(AudioUnit unit, uint32_t status, uint32_t data1, uint32_t data2,
                              uint32_t offsetSampleFrame);
OSStatus MusicDeviceSysEx(AudioUnit unit, const uint8_t *data, uint32_t length);

// Hands the event to the listener of the instance it names (the parameter's
// or property's mAudioUnit); listener and object are unused (null). 0 also
// when nobody listens; kAudio_ParamError for a null event or unit.
OSStatus AUEventListenerNotify(AUEventListenerRef listener, void *object, const AudioUnitEvent *event);
