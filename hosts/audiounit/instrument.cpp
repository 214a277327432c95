// MyInstrument: construction around one MyPlugin, the parameter interface and
// host inbox, the properties, and the render that de-interleaves the engine's output.
#include "hosts/audiounit/instrument.h"

#include <atomic>
#include <new>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/respack.h"
#include "content/patch.h"
#include "engine/instance.h"
#include "engine/note.h"
#include "engine/parameter_set.h"
#include "engine/parameter_table.h"
#include "engine/render.h"
#include "hosts/audiounit/factory.h"
#include "platform/audiounit/audio_unit_calls.h"
#include "platform/instance_lifecycle.h"
#include "ui/editor_state.h"

namespace {

// Connects one MyPlugin to the Audio Unit host. Host parameter writes wait in an inbox under
// hostParameterMutex, and Render lays them over its own snapshot of the parameters; changes made
// in the editor travel the other way as element values and host events. Render takes the render
// lock around the notes and ParameterMutex around the snapshot, one after the other, then copies
// the interleaved engine output into the host's buffers. A failed construction leaves plugin null,
// which the entry points that need it test for.
constexpr uint32_t PARAMETER_FLAGS_READ = kAudioUnitParameterFlag_IsReadable |
                                          kAudioUnitParameterFlag_HasCFNameString |
                                          kAudioUnitParameterFlag_CFNameRelease;
// The upper limit reported for parameters that are not continuous, whose values are not confined
// to 0..1.
constexpr float PARAMETER_DISCRETE_MAXIMUM = 4095.0f;
// Stands until the host reports a usable tempo; at 48 kHz it corresponds to 150 beats per minute.
constexpr float INITIAL_SAMPLES_PER_BEAT = 19200.0f;

// The engine's finished notes end their note objects, so the SDK only reuses
// an object once its note is silent.
void InstrumentNoteReap(MyPlugin *plugin, NoteRecord *note, void *user) {
  MyInstrument *instrument = static_cast<MyInstrument *>(user);
  for (InstrumentNote &object : instrument->notes) {
    if (object.id != note->id) continue;
    // An object that has already stopped sounding is not ended twice; it only loses its link to
    // the record, which must not outlive the finished note.
    if (object.IsSounding()) object.NoteEnded(0);
    object.id = 0;
    object.record = nullptr;
    return;
  }
}

// A buffer of the host's that is not one channel of frames floats is zeroed whole.
void BufferFill(AudioBuffer *buffer, const float *interleaved, uint32_t channel, uint32_t frames) {
  // The host may supply no memory for a buffer, and then there is nothing to fill.
  if (!buffer->mData) return;
  float *out = static_cast<float *>(buffer->mData);
  if (!interleaved || buffer->mDataByteSize != frames * sizeof(float)) {
    memset(out, 0, buffer->mDataByteSize);
    return;
  }
  // The engine's frames are left-right pairs: channel 1 of frame 3 is at index 7.
  for (uint32_t i = 0; i < frames; i++) out[i] = interleaved[2 * i + channel];
}

// Host values still waiting for the editor to apply them already sound: the
// render takes them over its snapshot, so automation plays with no view open.
// Called inside ParameterMutex (the inbox lock nests inside it).
void HostParametersOverlay(MyPlugin *plugin) {
  // The flag spares the render the lock while no host value waits. The acquire pairs with the
  // release store in SetParameter.
  if (!std::atomic_ref<uint8_t>(plugin->hostParametersPending).load(std::memory_order_acquire)) return;
  pthread_mutex_lock(&plugin->hostParameterMutex);
  for (int32_t byte = 0; byte < (PARAMETER_COUNT + 7) / 8; byte++) {
    // The dirty bits are read from a copy and stay set in the inbox, so the values are laid over
    // each new snapshot for as long as they wait. Bit 3 of byte 2 is parameter 19.
    uint8_t dirty = plugin->hostParameterDirty[byte];
    for (int32_t bit = 0; dirty; bit++, dirty >>= 1)
      if (dirty & 1) plugin->renderParameters[byte * 8 + bit] = plugin->hostParameters[byte * 8 + bit];
  }
  pthread_mutex_unlock(&plugin->hostParameterMutex);
}

}  // namespace

MyInstrument::MyInstrument(AudioComponentInstance instance)
    : AUMonotimbralInstrumentBase(instance, 0, 1, 16, 1),
      plugin(nullptr),
      renderBuffer(nullptr),
      renderBufferCapacity(0),
      nextNoteId(0) {
  // Elements that could not be made fail the open in PostConstructor.
  if (CreateElements() != noErr || !Globals() || !Globals()->UseIndexedParameters(PARAMETER_COUNT)) return;
  CFStringRef presetName = CFStringCreateWithCString("Factory Default");
  SetAFactoryPresetAsCurrent(AUPreset{0, presetName});
  CFRelease(presetName);
  // Zeroed memory gives the record a defined start, with no notes, no dirty bits and no pending
  // flags.
  MyPlugin *record = static_cast<MyPlugin *>(calloc(1, sizeof(MyPlugin)));
  if (!record) return;
  record->samplesPerBeat = INITIAL_SAMPLES_PER_BEAT;
  record->instrument = this;
  pthread_mutex_init(&record->hostParameterMutex, nullptr);
  // On failure the steps so far are undone and plugin stays null, so neither the destructor nor
  // the render touches a half-built instance.
  if (!InstanceInitialise(record)) {
    fprintf(stderr, "%s\n", RESPACK_MESSAGE_DAMAGED);
    pthread_mutex_destroy(&record->hostParameterMutex);
    free(record);
    return;
  }
  plugin = record;
  // Patches the editor applies reach the host's view of the parameters.
  PatchHostParametersChanged = HostParametersNotifyAll;
  // The editor's drags and value changes reach the host as its events.
  EditorParameterGesture = HostParameterGesture;
  EditorHostParameterChanged = HostParameterChanged;
  // The host reads parameter values from the global element, so it starts out with the engine's
  // own values.
  for (int32_t i = 0; i < PARAMETER_COUNT; i++) Globals()->SetParameter(i, plugin->parameters[i]);
}

MyInstrument::~MyInstrument() {
  if (plugin) {
    // A host may dispose of the unit while its view is still shown: the
    // editor and its timer go first, so nothing draws into the freed instance.
    if (plugin->editor && std::atomic_ref<uint8_t>(plugin->editor->editorOpen).load(std::memory_order_acquire))
      EditorClose(plugin);
    pthread_mutex_destroy(&plugin->hostParameterMutex);
    InstanceDestroy(plugin);
    free(plugin);
  }
  // The render buffer belongs to the instrument and not to the plug-in record; it is null if
  // nothing was rendered, which free accepts.
  free(renderBuffer);
}

OSStatus MyInstrument::PostConstructor() {
  OSStatus status = AUMonotimbralInstrumentBase::PostConstructor();
  if (status != noErr) return status;
  // A constructor cannot return a status, so its failures surface here. The test of plugin comes
  // first because a failed construction may also have left no global element to ask.
  if (!plugin || Globals()->GetNumberOfParameters() != PARAMETER_COUNT) return kAudioUnitErr_FailedInitialization;
  return noErr;
}

OSStatus MyInstrument::Initialize() {
  // Ids start again at 1: notes still sounding from before a re-initialisation
  // are released and lose their ids, so the render never ends a new note
  // object for one of them.
  if (plugin) {
    // Render handles the same note list under this lock, so the list cannot change while it is
    // walked.
    InstanceRenderLock(plugin);
    for (uint64_t i = 0; i < plugin->noteCount; i++) {
      NoteRelease(plugin, plugin->notes[i]);
      plugin->notes[i]->id = NOTE_ID_NONE;
    }
    InstanceRenderUnlock(plugin);
  }
  // Ids begin at 1 because 0 marks a note object without a note, as InstrumentNoteReap leaves it.
  nextNoteId = 1;
  // Every note object needs its plug-in before the SDK can start a note on it.
  for (InstrumentNote &note : notes) note.plugin = plugin;
  OSStatus status = AUMonotimbralInstrumentBase::Initialize();
  if (status != noErr) return status;
  // The SDK steps through the array by the given size, since InstrumentNote is larger than or
  // equal to the base type it knows.
  return SetNotes(INSTRUMENT_NOTE_COUNT, INSTRUMENT_NOTE_COUNT, notes, sizeof(InstrumentNote));
}

void MyInstrument::Cleanup() {}

// The base class resets under the render lock, so a reset cannot run in the middle of note
// handling in Render. Without a plug-in there is no lock to take.
OSStatus MyInstrument::Reset(AudioUnitScope scope, AudioUnitElement element) {
  if (!plugin) return AUMonotimbralInstrumentBase::Reset(scope, element);
  InstanceRenderLock(plugin);
  OSStatus status = AUMonotimbralInstrumentBase::Reset(scope, element);
  InstanceRenderUnlock(plugin);
  return status;
}

// CreateElements calls this from the constructor, before plugin is set, so nothing here may depend
// on it. A null result reports an element that could not be made.
AUElement *MyInstrument::CreateElement(AudioUnitScope scope, AudioUnitElement element) {
  if (scope == kAudioUnitScope_Group) {
    MidiControls *controls = new (std::nothrow) MidiControls();
    if (!controls) return nullptr;
    AUElement *group = new (std::nothrow) SynthGroupElement(this, element, controls);
    // The controls pass to the group element only if it was made; otherwise they have to be freed
    // here.
    if (!group) delete controls;
    return group;
  }
  if (scope == kAudioUnitScope_Part) return new (std::nothrow) SynthPartElement(this, element);
  return AUMonotimbralInstrumentBase::CreateElement(scope, element);
}

OSStatus MyInstrument::GetParameterInfo(AudioUnitScope scope, AudioUnitParameterID id, AudioUnitParameterInfo &info) {
  if (scope != kAudioUnitScope_Global) return kAudioUnitErr_InvalidScope;
  if (!ParameterIndexIsValid(id)) return kAudioUnitErr_InvalidParameter;
  const ParameterInfo &row = ParameterTable[id];
  memset(static_cast<void *>(&info), 0, sizeof(info));
  info.flags = PARAMETER_FLAGS_READ;
  // Parameters of the other kinds stay readable, but the host is told it cannot set them.
  if (ParameterIsHostWritableKind(row.kind)) info.flags |= kAudioUnitParameterFlag_IsWritable;
  // The name is created for this call and its reference goes to the host, which the CFNameRelease
  // flag tells to release it.
  FillInParameterName(info, CFStringCreateWithCString(row.name), true);
  info.unit = kAudioUnitParameterUnit_Generic;
  info.minValue = 0.0f;
  info.maxValue = ParameterIsContinuousKind(row.kind) ? 1.0f : PARAMETER_DISCRETE_MAXIMUM;
  info.defaultValue = row.defaultValue;
  return noErr;
}

OSStatus MyInstrument::GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                       uint32_t &outDataSize, Boolean &outWritable) {
  if (id == kAudioUnitProperty_CocoaUI) {
    outDataSize = sizeof(AudioUnitCocoaViewInfo);
    outWritable = false;
    return noErr;
  }
  if (id == AU_PROPERTY_PLUGIN_INSTANCE) {
    // The view factory compares the returned size with that of a pointer and refuses the view on a
    // mismatch.
    outDataSize = sizeof(MyPlugin *);
    outWritable = false;
    return noErr;
  }
  return kAudioUnitErr_InvalidProperty;
}

OSStatus MyInstrument::GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                   void *outData) {
  if (id == AU_PROPERTY_PLUGIN_INSTANCE) {
    // Copies the pointer, not the record. It can be null, so a reader has to test it, as the view
    // factory does.
    memcpy(outData, &plugin, sizeof(plugin));
    return noErr;
  }
  if (id != kAudioUnitProperty_CocoaUI) return kAudioUnitErr_InvalidProperty;
  CFStringRef identifier = CFStringCreateWithCString(INSTRUMENT_BUNDLE_IDENTIFIER);
  // A bundle obtained by a Get function is not owned and is not released, unlike the URL copied
  // from it.
  CFBundleRef bundle = CFBundleGetBundleWithIdentifier(identifier);
  CFRelease(identifier);
  CFURLRef location = bundle ? CFBundleCopyBundleURL(bundle) : nullptr;
  CFStringRef className = location ? CFStringCreateWithCString(INSTRUMENT_VIEW_CLASS) : nullptr;
  if (!className) {
    CFRelease(location);
    return kAudioUnitErr_InvalidProperty;
  }
  // Both references leave with the structure, and releasing them falls to the caller.
  AudioUnitCocoaViewInfo info = {location, {className}};
  memcpy(outData, &info, sizeof(info));
  return noErr;
}

OSStatus MyInstrument::SetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                                    AudioUnitParameterValue value, uint32_t bufferOffsetInFrames) {
  if (!ParameterIndexIsValid(id)) return kAudioUnitErr_InvalidParameter;
  // A bad scope or element changes nothing.
  AUElement *target = nullptr;
  OSStatus status = GetElement(scope, element, &target);
  if (status != noErr) return status;
  if (!plugin) return kAudioUnitErr_Uninitialized;
  // Normalised once, so the inbox and the element below hold the same value.
  value = ParameterNormaliseValue(static_cast<int32_t>(id), value);
  pthread_mutex_lock(&plugin->hostParameterMutex);
  plugin->hostParameters[id] = value;
  // One bit per parameter: id 19 sets bit 3 of byte 2. A second write before the value is picked
  // up replaces the first.
  plugin->hostParameterDirty[id / 8] |= static_cast<uint8_t>(1u << (id % 8));
  // Set after the value and its bit, still inside the lock, so a render that sees the flag finds
  // them complete. The frame offset goes unused: the value counts from the next snapshot on.
  std::atomic_ref<uint8_t>(plugin->hostParametersPending).store(1, std::memory_order_release);
  pthread_mutex_unlock(&plugin->hostParameterMutex);
  // The element keeps its own copy, from which the host reads the value back.
  return target->SetParameter(id, value);
}

uint32_t MyInstrument::Version() { return INSTRUMENT_VERSION; }

OSStatus MyInstrument::Render(AudioUnitRenderActionFlags &ioActionFlags, const AudioTimeStamp &timeStamp,
                              uint32_t frames) {
  if (!plugin) return kAudioUnitErr_Uninitialized;
  InstanceRenderLock(plugin);
  // Events the host queued for this time are delivered first, so their notes are in place when the
  // engine renders.
  PerformEvents(timeStamp);
  InstanceRenderUnlock(plugin);

  // Two floats per frame, so 512 frames need 4096 bytes; computed in 64 bits so that a large frame
  // count cannot wrap.
  uint64_t needed = static_cast<uint64_t>(frames) * 2 * sizeof(float);
  if (renderBufferCapacity < needed) {
    // The buffer only ever grows. If realloc fails, the old block remains valid and owned, and
    // this call outputs silence.
    float *grown = static_cast<float *>(realloc(renderBuffer, needed));
    if (grown) {
      renderBuffer = grown;
      renderBufferCapacity = needed;
    }
  }
  bool buffered = renderBufferCapacity >= needed && renderBuffer;

  AUIOElement *output = GetOutput(0);
  if (!output) return kAudioUnitErr_InvalidElement;
  plugin->sampleRate = static_cast<float>(output->GetStreamFormat().mSampleRate);

  const HostCallbackInfo &host = GetHostCallbackInfo();
  if (host.beatAndTempoProc) {
    Float64 tempo = 0;
    OSStatus answered = host.beatAndTempoProc(host.hostUserData, nullptr, &tempo);
    // An unanswered or absurd tempo keeps the previous value; the bounds also reject NaN and a
    // division by zero. At 48 kHz, 120 beats per minute give 24000 samples.
    if (answered != -1 && tempo > 0.0 && tempo < 1e9)
      plugin->samplesPerBeat = static_cast<float>(plugin->sampleRate / (tempo / 60.0));
  }
  // Cleared on each render, so a position from an earlier call is not reused once the transport
  // stops.
  plugin->timelineValid = 0;
  if (host.transportStateProc) {
    Boolean playing = 0;
    Float64 sample = 0;
    OSStatus answered =
        host.transportStateProc(host.hostUserData, &playing, nullptr, &sample, nullptr, nullptr, nullptr);
    if (answered != -1 && playing) {
      plugin->timelineSample = sample;
      plugin->timelineValid = 1;
    }
  }

  pthread_mutex_lock(&ParameterMutex);
  // The engine modulates this copy in place, so the parameters shared with the editor stay
  // untouched. The overlay has to follow the copy, which would otherwise overwrite the host's
  // values.
  memcpy(plugin->renderParameters, plugin->parameters, sizeof(plugin->renderParameters));
  HostParametersOverlay(plugin);
  // The request is moved, not copied, under the mutex that HostParametersChanged sets it under, so
  // one request leads to one reset.
  plugin->resetPending = plugin->resetRequested;
  plugin->resetRequested = 0;
  pthread_mutex_unlock(&ParameterMutex);

  InstanceRenderLock(plugin);
  if (buffered) SynthRender(plugin, renderBuffer, frames);
  // The events are spent even when no buffer was available; otherwise they would pile up for a
  // later call.
  plugin->noteEventCount = 0;
  // Finished notes are freed after the render that silenced them, under the lock because this
  // shortens the note list.
  NotesFreeFinished(plugin, InstrumentNoteReap, this);
  InstanceRenderUnlock(plugin);

  uint32_t buses = Outputs().GetNumberOfElements();
  for (uint32_t bus = 0; bus < buses; bus++) {
    AUIOElement *element = GetOutput(bus);
    if (!element) continue;
    AudioBufferList &list = element->PrepareBuffer(frames);
    for (uint32_t b = 0; b < list.mNumberBuffers; b++) {
      // Only the first two buffers of bus 0 carry sound. The rest get a null source, which makes
      // BufferFill zero them.
      bool channel = bus == 0 && b < 2 && buffered;
      BufferFill(&list.mBuffers[b], channel ? renderBuffer : nullptr, b, frames);
    }
  }
  AdvanceAbsoluteSampleFrame(frames);
  return noErr;
}

namespace {

// Sends the host an event of one global parameter of the instrument.
void HostParameterNotify(MyInstrument *instrument, uint32_t type, int32_t index) {
  AudioUnitEvent event = {};
  event.mEventType = type;
  event.mArgument.mParameter = {instrument->GetComponentInstance(), static_cast<AudioUnitParameterID>(index),
                                kAudioUnitScope_Global, 0};
  // With no sending listener named, none is left out of the notification.
  AUEventListenerNotify(nullptr, nullptr, &event);
}

}  // namespace

void HostParameterGesture(MyPlugin *plugin, int32_t index, int32_t end) {
  MyInstrument *instrument = plugin->instrument;
  if (!instrument || !ParameterIndexIsValid(index)) return;
  HostParameterNotify(instrument, end ? kAudioUnitEvent_EndParameterChangeGesture
                                      : kAudioUnitEvent_BeginParameterChangeGesture, index);
}

void HostParameterChanged(MyPlugin *plugin, int32_t index, float value) {
  MyInstrument *instrument = plugin->instrument;
  if (!instrument || !ParameterIndexIsValid(index)) return;
  // The element is updated before the event, so a host that reads the value on hearing it gets the
  // new one. Going to the element directly also bypasses MyInstrument::SetParameter, so the change
  // does not come back through the inbox.
  instrument->Globals()->SetParameter(static_cast<AudioUnitParameterID>(index), value);
  HostParameterNotify(instrument, kAudioUnitEvent_ParameterValueChange, index);
}

void HostParametersNotifyAll(MyPlugin *plugin) {
  MyInstrument *instrument = plugin->instrument;
  if (!instrument) return;
  float values[PARAMETER_COUNT];
  // The values are copied under the mutex and sent after it is released, so listeners never run
  // while it is held and a render waits only for the copy.
  pthread_mutex_lock(&ParameterMutex);
  memcpy(values, plugin->parameters, sizeof(values));
  pthread_mutex_unlock(&ParameterMutex);
  AUElement *global = instrument->Globals();
  for (int32_t i = 0; i < PARAMETER_COUNT; i++) {
    global->SetParameter(i, values[i]);
    HostParameterNotify(instrument, kAudioUnitEvent_ParameterValueChange, i);
  }
}

void HostParametersChanged(MyPlugin *plugin) {
  pthread_mutex_lock(&ParameterMutex);
  // Set before the host is told, so the next Render can already pass the reset on to the engine.
  plugin->resetRequested = 1;
  pthread_mutex_unlock(&ParameterMutex);
  HostParametersNotifyAll(plugin);
}
