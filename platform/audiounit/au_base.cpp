// The base class of every Audio Unit: element creation, initialisation, the
// properties it answers itself, parameters, the render entry and the state.
#include "platform/audiounit/au_base.h"

#include <new>
#include <string.h>

#include "platform/audiounit/audio_unit_calls.h"

// Answers a host's calls on behalf of an Audio Unit and leaves the specifics to a derived class.
// After construction PostConstructor fills the five scopes with elements; DoInitialize then
// allocates the bus buffers, and DoRender works only between it and DoCleanup. Property calls pass
// through the Dispatch functions, which check scope, size and writability before touching data,
// and hand ids they don't know to the overridable GetPropertyInfo, GetProperty and SetProperty.
// Parameter values live in the elements, and SaveState and RestoreState carry those of the global
// element to and from a dictionary.
AUBase::AUBase(AudioComponentInstance instance, uint32_t numInputs, uint32_t numOutputs, uint32_t numGroups,
               uint32_t numParts)
    : mComponentInstance(instance), mHostCallbackInfo(), mInitialCounts{numInputs, numOutputs, numGroups, numParts},
      mElementsCreated(false), mInitialized(false), mMaxFramesPerSlice(AU_DEFAULT_MAX_FRAMES_PER_SLICE),
      mPresentPreset{-1, nullptr} {
  mGlobal.Initialise(this, kAudioUnitScope_Global);
  mInputs.Initialise(this, kAudioUnitScope_Input);
  mOutputs.Initialise(this, kAudioUnitScope_Output);
  mGroups.Initialise(this, kAudioUnitScope_Group);
  mParts.Initialise(this, kAudioUnitScope_Part);
}

// The unit holds one reference to the preset's name; the places that replace the name retain the
// new one first, and this gives back the last.
AUBase::~AUBase() { CFRelease(mPresentPreset.presetName); }

// Kept apart from the constructor because a virtual call made there would not reach a derived
// class's override.
OSStatus AUBase::PostConstructor() { return CreateElements(); }

// Does nothing once it has succeeded. The first failing scope stops the chain, and as the flag is
// set only at the end, a later call tries again from the start.
OSStatus AUBase::CreateElements() {
  if (mElementsCreated) return noErr;
  OSStatus status = mGlobal.SetNumberOfElements(1);
  if (status == noErr) status = mInputs.SetNumberOfElements(mInitialCounts[0]);
  if (status == noErr) status = mOutputs.SetNumberOfElements(mInitialCounts[1]);
  if (status == noErr) status = mGroups.SetNumberOfElements(mInitialCounts[2]);
  if (status == noErr) status = mParts.SetNumberOfElements(mInitialCounts[3]);
  if (status == noErr) mElementsCreated = true;
  return status;
}

// Input and output elements must be AUIOElement: the format properties cast elements of these two
// scopes to that type without a check.
AUElement *AUBase::CreateElement(AudioUnitScope scope, AudioUnitElement) {
  if (scope == kAudioUnitScope_Input || scope == kAudioUnitScope_Output) return new (std::nothrow) AUIOElement(this);
  return new (std::nothrow) AUElement(this);
}

// ====== Life cycle ======

static void BusesDeallocate(AUScope &scope) {
  for (uint32_t i = 0; i < scope.GetNumberOfElements(); i++) scope.GetIOElement(i)->DeallocateBuffer();
}

// Stops at the first bus that fails and leaves the earlier ones allocated; the caller frees them
// all.
static bool BusesAllocate(AUScope &scope, uint32_t frames) {
  for (uint32_t i = 0; i < scope.GetNumberOfElements(); i++)
    if (!scope.GetIOElement(i)->AllocateBuffer(frames)) return false;
  return true;
}

// Bus buffers are sized from mMaxFramesPerSlice before Initialize runs, so a derived class finds
// them ready. Either failure frees the buffers of both scopes and leaves the unit uninitialised,
// so the host can try again. A repeated call on an initialised unit succeeds without work.
OSStatus AUBase::DoInitialize() {
  if (mInitialized) return noErr;
  if (!BusesAllocate(mOutputs, mMaxFramesPerSlice) || !BusesAllocate(mInputs, mMaxFramesPerSlice)) {
    BusesDeallocate(mOutputs);
    BusesDeallocate(mInputs);
    return kAudio_MemFullError;
  }
  OSStatus status = Initialize();
  if (status != noErr) {
    BusesDeallocate(mOutputs);
    BusesDeallocate(mInputs);
    return status;
  }
  mInitialized = true;
  return noErr;
}

// The reverse order of DoInitialize: the derived class cleans up while the bus buffers still
// exist. Without a successful DoInitialize before it, Cleanup is not called.
void AUBase::DoCleanup() {
  if (!mInitialized) return;
  Cleanup();
  BusesDeallocate(mOutputs);
  BusesDeallocate(mInputs);
  mInitialized = false;
}

OSStatus AUBase::Initialize() { return noErr; }
void AUBase::Cleanup() {}
OSStatus AUBase::Reset(AudioUnitScope, AudioUnitElement) { return noErr; }
uint32_t AUBase::Version() { return 0; }

// ====== Scopes and elements ======

AUScope *AUBase::GetScope(AudioUnitScope scope) {
  switch (scope) {
    case kAudioUnitScope_Global: return &mGlobal;
    case kAudioUnitScope_Input: return &mInputs;
    case kAudioUnitScope_Output: return &mOutputs;
    case kAudioUnitScope_Group: return &mGroups;
    case kAudioUnitScope_Part: return &mParts;
  }
  return nullptr;
}

// Tells an unknown scope from a missing element by separate error codes. On either error the
// result is null, so callers may use it only after noErr.
OSStatus AUBase::GetElement(AudioUnitScope scope, AudioUnitElement element, AUElement **outElement) {
  *outElement = nullptr;
  AUScope *found = GetScope(scope);
  if (!found) return kAudioUnitErr_InvalidScope;
  *outElement = found->GetElement(element);
  return *outElement ? noErr : kAudioUnitErr_InvalidElement;
}

// ====== Properties ======

OSStatus AUBase::DispatchGetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                         uint32_t *outDataSize, Boolean *outWritable) {
  // Results gather in locals and reach the caller only on success, so a failed query leaves the
  // caller's variables untouched. Either out pointer may be null.
  uint32_t size = 0;
  Boolean writable = false;
  OSStatus status = noErr;
  AUElement *found = nullptr;
  switch (id) {
    case kAudioUnitProperty_ClassInfo:
    case kAudioUnitProperty_Latency:
    case kAudioUnitProperty_TailTime:
    case kAudioUnitProperty_MaximumFramesPerSlice:
    case kAudioUnitProperty_HostCallbacks:
    case kAudioUnitProperty_PresentPreset:
      // These describe the unit as a whole, so another scope is refused. The element number is not
      // checked.
      if (scope != kAudioUnitScope_Global) {
        status = kAudioUnitErr_InvalidScope;
        break;
      }
      size = id == kAudioUnitProperty_ClassInfo               ? sizeof(CFPropertyListRef)
             : id == kAudioUnitProperty_MaximumFramesPerSlice ? sizeof(uint32_t)
             : id == kAudioUnitProperty_HostCallbacks         ? sizeof(HostCallbackInfo)
             : id == kAudioUnitProperty_PresentPreset         ? sizeof(AUPreset)
                                                              : sizeof(Float64);
      // The remaining three, latency, tail time and present preset, are read-only through this
      // path.
      writable = id == kAudioUnitProperty_ClassInfo || id == kAudioUnitProperty_MaximumFramesPerSlice ||
                 id == kAudioUnitProperty_HostCallbacks;
      break;
    case kAudioUnitProperty_SampleRate:
    case kAudioUnitProperty_StreamFormat:
      if (scope != kAudioUnitScope_Input && scope != kAudioUnitScope_Output) {
        status = kAudioUnitErr_InvalidScope;
        break;
      }
      // Sample rate and format belong to one bus, so the element must exist; its error is returned
      // after the switch.
      status = GetElement(scope, element, &found);
      size = id == kAudioUnitProperty_SampleRate ? sizeof(Float64) : sizeof(AudioStreamBasicDescription);
      writable = true;
      break;
    case kAudioUnitProperty_ParameterList: {
      uint32_t count = 0;
      // A null list asks for the count alone. Three parameters give a size of 12 bytes, as an id
      // takes four.
      status = GetParameterList(scope, nullptr, count);
      size = count * sizeof(AudioUnitParameterID);
      break;
    }
    case kAudioUnitProperty_ParameterInfo:
      size = sizeof(AudioUnitParameterInfo);
      break;
    case kAudioUnitProperty_ElementCount:
      if (!GetScope(scope)) status = kAudioUnitErr_InvalidScope;
      size = sizeof(uint32_t);
      break;
    default: {
      // The derived class fills its own pair of variables, which are passed on only if it accepts
      // the id.
      uint32_t ownSize = 0;
      Boolean ownWritable = false;
      status = GetPropertyInfo(id, scope, element, ownSize, ownWritable);
      size = ownSize;
      writable = ownWritable;
    }
  }
  if (status != noErr) return status;
  if (outDataSize) *outDataSize = size;
  if (outWritable) *outWritable = writable;
  return noErr;
}

OSStatus AUBase::DispatchGetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                     void *outData, uint32_t *ioDataSize) {
  uint32_t size = 0;
  // The info call does the scope and element checks and gives the size, so the cases below can
  // rely on them. Its own result for an unknown id comes from the derived class.
  OSStatus status = DispatchGetPropertyInfo(id, scope, element, &size, nullptr);
  if (status != noErr) return status;
  // A larger buffer is accepted, and the size actually used is written back at the end. A smaller
  // one is refused before anything is copied.
  if (!outData || !ioDataSize || *ioDataSize < size) return kAudio_ParamError;
  AUElement *found = nullptr;
  switch (id) {
    case kAudioUnitProperty_ClassInfo: {
      // SaveState creates the dictionary, and its reference passes to the host with the copied
      // pointer.
      CFPropertyListRef state = nullptr;
      status = SaveState(&state);
      if (status == noErr) memcpy(outData, &state, sizeof(state));
      break;
    }
    case kAudioUnitProperty_Latency:
    case kAudioUnitProperty_TailTime: {
      // Zero seconds unless a derived class handles these ids before they get here.
      Float64 seconds = 0;
      memcpy(outData, &seconds, sizeof(seconds));
      break;
    }
    case kAudioUnitProperty_MaximumFramesPerSlice: memcpy(outData, &mMaxFramesPerSlice, sizeof(uint32_t)); break;
    case kAudioUnitProperty_HostCallbacks: memcpy(outData, &mHostCallbackInfo, sizeof(HostCallbackInfo)); break;
    case kAudioUnitProperty_PresentPreset: {
      AUPreset preset = mPresentPreset;
      // The host gets a reference of its own, so the name outlives a later preset change in the
      // unit.
      CFRetain(preset.presetName);
      memcpy(outData, &preset, sizeof(preset));
      break;
    }
    case kAudioUnitProperty_SampleRate:
    case kAudioUnitProperty_StreamFormat: {
      // The result needs no check: the info call has already found this element and restricted the
      // scope to input or output, which also makes the cast valid.
      GetElement(scope, element, &found);
      const AudioStreamBasicDescription &format = static_cast<AUIOElement *>(found)->GetStreamFormat();
      if (id == kAudioUnitProperty_SampleRate)
        memcpy(outData, &format.mSampleRate, sizeof(Float64));
      else
        memcpy(outData, &format, sizeof(format));
      break;
    }
    case kAudioUnitProperty_ParameterList: {
      // The count goes in as the room available and comes back as the number written.
      uint32_t count = size / sizeof(AudioUnitParameterID);
      status = GetParameterList(scope, static_cast<AudioUnitParameterID *>(outData), count);
      break;
    }
    case kAudioUnitProperty_ParameterInfo: {
      AudioUnitParameterInfo info;
      memset(&info, 0, sizeof(info));
      // For this property the element argument carries the parameter id, not an element number.
      status = GetParameterInfo(scope, element, info);
      if (status == noErr) memcpy(outData, &info, sizeof(info));
      break;
    }
    case kAudioUnitProperty_ElementCount: {
      uint32_t count = GetScope(scope)->GetNumberOfElements();
      memcpy(outData, &count, sizeof(count));
      break;
    }
    default: status = GetProperty(id, scope, element, outData);
  }
  if (status == noErr) *ioDataSize = size;
  return status;
}

// Works in two steps. The first switch validates the ids this class knows and sends all others to
// SetProperty; the second stores the value. Known read-only ids end in
// kAudioUnitErr_PropertyNotWritable, so a derived class's SetProperty is not asked about them.
OSStatus AUBase::DispatchSetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                     const void *data, uint32_t dataSize) {
  uint32_t size = 0;
  Boolean writable = false;
  switch (id) {
    case kAudioUnitProperty_ClassInfo:
    case kAudioUnitProperty_MaximumFramesPerSlice:
    case kAudioUnitProperty_HostCallbacks:
    case kAudioUnitProperty_SampleRate:
    case kAudioUnitProperty_StreamFormat:
    case kAudioUnitProperty_Latency:
    case kAudioUnitProperty_TailTime:
    case kAudioUnitProperty_PresentPreset:
    case kAudioUnitProperty_ParameterList:
    case kAudioUnitProperty_ParameterInfo:
    case kAudioUnitProperty_ElementCount: {
      OSStatus status = DispatchGetPropertyInfo(id, scope, element, &size, &writable);
      if (status != noErr) return status;
      if (!writable) return kAudioUnitErr_PropertyNotWritable;
      // Sizes must match exactly except for the host callbacks, whose structure may arrive shorter
      // or longer than the one here.
      if (!data || (id != kAudioUnitProperty_HostCallbacks && dataSize != size) ||
          (id == kAudioUnitProperty_HostCallbacks && dataSize < sizeof(void *)))
        return kAudio_ParamError;
      break;
    }
    default: return SetProperty(id, scope, element, data, dataSize);
  }
  switch (id) {
    case kAudioUnitProperty_ClassInfo: {
      CFPropertyListRef state;
      memcpy(&state, data, sizeof(state));
      // The reference stays the caller's; RestoreState retains only the name it keeps.
      return RestoreState(state);
    }
    case kAudioUnitProperty_MaximumFramesPerSlice: {
      uint32_t frames;
      memcpy(&frames, data, sizeof(frames));
      return SetMaxFramesPerSlice(frames);
    }
    case kAudioUnitProperty_HostCallbacks: {
      // Starts from zeros so that callbacks missing from a short structure stay null. With 8-byte
      // pointers, 16 bytes bring the user data and the beat and tempo callback, while the
      // transport callback remains null and CallHostTransportState reports that it can't answer.
      HostCallbackInfo info = {};
      memcpy(&info, data, dataSize < sizeof(info) ? dataSize : sizeof(info));
      mHostCallbackInfo = info;
      return noErr;
    }
    case kAudioUnitProperty_SampleRate:
    case kAudioUnitProperty_StreamFormat: {
      // The format is fixed while the unit is initialised; the host has to uninitialise it first.
      if (mInitialized) return kAudioUnitErr_Initialized;
      AUElement *found = nullptr;
      GetElement(scope, element, &found);
      AUIOElement *bus = static_cast<AUIOElement *>(found);
      // Begins with the bus's present format, so setting the sample rate alone keeps the channel
      // count and sample layout. The bus may still refuse the result.
      AudioStreamBasicDescription format = bus->GetStreamFormat();
      if (id == kAudioUnitProperty_SampleRate)
        memcpy(&format.mSampleRate, data, sizeof(Float64));
      else
        memcpy(&format, data, sizeof(format));
      OSStatus status = bus->SetStreamFormat(format);
      // Listeners are told of the stream format even when only the rate was set, since the rate is
      // part of it.
      if (status == noErr) PropertyChanged(kAudioUnitProperty_StreamFormat, scope, element);
      return status;
    }
  }
  return kAudioUnitErr_InvalidProperty;
}

// Refused while initialised, because the bus buffers were allocated for the old limit and DoRender
// checks against this value. Zero frames is refused too. Listeners hear of each accepted value,
// even an unchanged one.
OSStatus AUBase::SetMaxFramesPerSlice(uint32_t frames) {
  if (mInitialized) return kAudioUnitErr_Initialized;
  if (frames == 0) return kAudioUnitErr_InvalidPropertyValue;
  mMaxFramesPerSlice = frames;
  PropertyChanged(kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0);
  return noErr;
}

// This and the two functions below are the end of the line for ids neither this class nor a
// derived one knows. A derived class that overrides them should pass unknown ids on to keep that
// answer.
OSStatus AUBase::GetPropertyInfo(AudioUnitPropertyID, AudioUnitScope, AudioUnitElement, uint32_t &, Boolean &) {
  return kAudioUnitErr_InvalidProperty;
}

OSStatus AUBase::GetProperty(AudioUnitPropertyID, AudioUnitScope, AudioUnitElement, void *) {
  return kAudioUnitErr_InvalidProperty;
}

OSStatus AUBase::SetProperty(AudioUnitPropertyID, AudioUnitScope, AudioUnitElement, const void *, uint32_t) {
  return kAudioUnitErr_InvalidProperty;
}

// Both listener arguments are null, so the event names only the property that changed and not an
// originating listener.
void AUBase::PropertyChanged(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element) {
  AudioUnitEvent event = {};
  event.mEventType = kAudioUnitEvent_PropertyChange;
  event.mArgument.mProperty = {mComponentInstance, id, scope, element};
  AUEventListenerNotify(nullptr, nullptr, &event);
}

// ====== Parameters ======

OSStatus AUBase::GetParameterList(AudioUnitScope scope, AudioUnitParameterID *outList, uint32_t &outCount) {
  AUScope *found = GetScope(scope);
  if (!found) return kAudioUnitErr_InvalidScope;
  // Only element 0 of the scope is asked, so its parameters stand for those of the whole scope. An
  // empty scope gives a count of zero and no error.
  AUElement *element = found->GetElement(0);
  uint32_t count = element ? element->GetNumberOfParameters() : 0;
  if (outList) {
    // Never writes past the room the caller gave: with five parameters and room for three, three
    // ids are written and the count returned is three.
    if (count > outCount) count = outCount;
    for (uint32_t i = 0; i < count; i++) outList[i] = element->GetParameterIDForIndex(i);
  }
  outCount = count;
  return noErr;
}

OSStatus AUBase::GetParameterInfo(AudioUnitScope, AudioUnitParameterID, AudioUnitParameterInfo &) {
  return kAudioUnitErr_InvalidParameter;
}

OSStatus AUBase::GetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                              AudioUnitParameterValue &value) {
  AUElement *found = nullptr;
  OSStatus status = GetElement(scope, element, &found);
  return status == noErr ? found->GetParameter(id, &value) : status;
}

// The unnamed last argument is ignored, so a change meant for a later frame within the block is
// not delayed here.
OSStatus AUBase::SetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                              AudioUnitParameterValue value, uint32_t) {
  AUElement *found = nullptr;
  OSStatus status = GetElement(scope, element, &found);
  return status == noErr ? found->SetParameter(id, value) : status;
}

// Gives the name both as a CFString and as the older fixed-size text. With release set, the flag
// tells the host to release the string, so the caller must hand over a reference it owns.
void AUBase::FillInParameterName(AudioUnitParameterInfo &info, CFStringRef name, bool release) {
  info.cfNameString = name;
  info.flags |= kAudioUnitParameterFlag_HasCFNameString;
  if (release) info.flags |= kAudioUnitParameterFlag_CFNameRelease;
  const char *text = CFStringGetCStringPtr(name);
  // There may be no direct C pointer to the characters; then the fixed-size text is left as it was
  // and only the CFString counts.
  if (text) {
    strncpy(info.name, text, sizeof(info.name) - 1);
    // strncpy adds no terminator when the text fills the space, so the last byte is set by hand.
    info.name[sizeof(info.name) - 1] = 0;
  }
}

// ====== Render ======

OSStatus AUBase::DoRender(AudioUnitRenderActionFlags *ioActionFlags, const AudioTimeStamp *timeStamp, uint32_t bus,
                          uint32_t frames, AudioBufferList *ioData) {
  // The checks run before any buffer is touched. The frame limit matters most: bus buffers hold
  // mMaxFramesPerSlice frames, so with a limit of 512 a request for 513 is refused.
  if (!mInitialized) return kAudioUnitErr_Uninitialized;
  AUIOElement *output = GetOutput(bus);
  if (!output) return kAudioUnitErr_InvalidElement;
  if (frames > mMaxFramesPerSlice) return kAudioUnitErr_TooManyFramesToProcess;
  if (!timeStamp || !ioData) return kAudio_ParamError;
  // Shows the output bus the host's buffers before rendering, so that Render can reach them
  // through the bus.
  OSStatus status = output->SetBufferList(ioData, frames);
  if (status != noErr) return status;
  // Render takes the flags by reference, but the host may pass null, so a local stands in and is
  // copied back when there is somewhere to put it.
  AudioUnitRenderActionFlags flags = ioActionFlags ? *ioActionFlags : 0;
  status = Render(flags, *timeStamp, frames);
  if (ioActionFlags) *ioActionFlags = flags;
  // The host's list gets the buffer pointers only after a successful render. This must come before
  // the bus lets go of the host's buffers, which happens whether Render succeeded or not.
  if (status == noErr) output->CopyBufferPointersTo(ioData);
  output->ReleaseHostBuffers();
  return status;
}

// The default output is silence on every output bus, not just the one the host asked for. A
// derived class replaces this with its own sound.
OSStatus AUBase::Render(AudioUnitRenderActionFlags &, const AudioTimeStamp &, uint32_t frames) {
  for (uint32_t bus = 0; bus < mOutputs.GetNumberOfElements(); bus++) {
    AudioBufferList &list = GetOutput(bus)->PrepareBuffer(frames);
    for (uint32_t i = 0; i < list.mNumberBuffers; i++) memset(list.mBuffers[i].mData, 0, list.mBuffers[i].mDataByteSize);
  }
  return noErr;
}

// ====== State ======

static void BigEndianPut(uint8_t *bytes, uint32_t value) {
  // Most significant byte first, whatever the machine's own order, so saved states can move
  // between machines: 0x3F800000, the bits of 1.0, becomes 3F 80 00 00.
  bytes[0] = static_cast<uint8_t>(value >> 24);
  bytes[1] = static_cast<uint8_t>(value >> 16);
  bytes[2] = static_cast<uint8_t>(value >> 8);
  bytes[3] = static_cast<uint8_t>(value);
}

// Each byte is widened before the shift; otherwise a top byte of 0x80 or more would be shifted
// into the sign of an int.
static uint32_t BigEndianGet(const uint8_t *bytes) {
  return (static_cast<uint32_t>(bytes[0]) << 24) | (static_cast<uint32_t>(bytes[1]) << 16) |
         (static_cast<uint32_t>(bytes[2]) << 8) | bytes[3];
}

// The number created here is released here, stored or not, so the dictionary must hold a reference
// of its own.
static bool NumberPut(CFMutableDictionaryRef dictionary, const char *key, int32_t value) {
  CFNumberRef number = CFNumberCreate(kCFNumberSInt32Type, &value);
  bool stored = number && CFDictionarySetValueForText(dictionary, key, number);
  CFRelease(number);
  return stored;
}

// The type is checked before the value is read. Codes are stored as signed 32-bit numbers and
// compared as unsigned, so one with its top bit set, saved as a negative number, still matches.
static bool NumberMatches(CFDictionaryRef dictionary, const char *key, uint32_t expected) {
  CFTypeRef value = CFDictionaryGetValueForText(dictionary, key);
  int32_t number = 0;
  return CFGetTypeID(value) == kCFNumberTypeID && CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberSInt32Type, &number) &&
         static_cast<uint32_t>(number) == expected;
}

// Writes the global element's parameters as 8-byte records, a big-endian id followed by the
// value's float bits, beside the component's identity and the preset name. On success the caller
// owns the dictionary; on failure the result stays null.
OSStatus AUBase::SaveState(CFPropertyListRef *outData) {
  *outData = nullptr;
  AUElement *globals = Globals();
  uint32_t count = globals ? globals->GetNumberOfParameters() : 0;
  // Three parameters take 24 bytes of data. The extra byte keeps the allocation from being empty
  // when there are no parameters, and is not saved.
  uint8_t *bytes = new (std::nothrow) uint8_t[count * 8 + 1];
  CFMutableDictionaryRef dictionary = CFDictionaryCreateMutable();
  if (!bytes || !dictionary) {
    delete[] bytes;
    CFRelease(dictionary);
    return kAudio_MemFullError;
  }
  for (uint32_t i = 0; i < count; i++) {
    AudioUnitParameterID id = globals->GetParameterIDForIndex(i);
    AudioUnitParameterValue value = 0;
    globals->GetParameter(id, &value);
    uint32_t bits;
    // Copies the float's bits unchanged, so a restored value is exact and not rounded through
    // text.
    memcpy(&bits, &value, 4);
    BigEndianPut(bytes + i * 8, id);
    BigEndianPut(bytes + i * 8 + 4, bits);
  }
  const AudioComponentDescription &description = GetComponentDescription();
  CFDataRef data = CFDataCreate(bytes, count * 8);
  delete[] bytes;
  // Both branches yield a reference this function owns, so the single release below is right for
  // either.
  CFStringRef name = mPresentPreset.presetName ? static_cast<CFStringRef>(CFRetain(mPresentPreset.presetName))
                                               : CFStringCreateWithCString("Untitled");
  // The chain stops at the first failure, and the half-filled dictionary is then released instead
  // of returned.
  bool made = data && name && NumberPut(dictionary, "version", 0) &&
              NumberPut(dictionary, "type", static_cast<int32_t>(description.componentType)) &&
              NumberPut(dictionary, "subtype", static_cast<int32_t>(description.componentSubType)) &&
              NumberPut(dictionary, "manufacturer", static_cast<int32_t>(description.componentManufacturer)) &&
              CFDictionarySetValueForText(dictionary, "data", data) &&
              CFDictionarySetValueForText(dictionary, "name", name);
  CFRelease(data);
  CFRelease(name);
  if (!made) {
    CFRelease(dictionary);
    return kAudio_MemFullError;
  }
  *outData = dictionary;
  return noErr;
}

// Type, subtype and manufacturer must all match before anything is changed, so a state from
// another component is refused with the unit as it was. The stored version is not compared.
OSStatus AUBase::RestoreState(CFPropertyListRef state) {
  if (CFGetTypeID(state) != kCFDictionaryTypeID) return kAudioUnitErr_InvalidPropertyValue;
  CFDictionaryRef dictionary = static_cast<CFDictionaryRef>(state);
  const AudioComponentDescription &description = GetComponentDescription();
  if (!NumberMatches(dictionary, "type", description.componentType) ||
      !NumberMatches(dictionary, "subtype", description.componentSubType) ||
      !NumberMatches(dictionary, "manufacturer", description.componentManufacturer))
    return kAudioUnitErr_InvalidPropertyValue;
  CFTypeRef data = CFDictionaryGetValueForText(dictionary, "data");
  AUElement *globals = Globals();
  if (CFGetTypeID(data) == kCFDataTypeID && globals) {
    CFDataRef bytes = static_cast<CFDataRef>(data);
    const uint8_t *cursor = CFDataGetBytePtr(bytes);
    // Reads whole records only: 20 bytes give two parameters, and the last four bytes are ignored.
    for (CFIndex left = CFDataGetLength(bytes); left >= 8; left -= 8, cursor += 8) {
      uint32_t bits = BigEndianGet(cursor + 4);
      AudioUnitParameterValue value;
      memcpy(&value, &bits, 4);
      // The result is not looked at, so an id the element refuses does not stop the records after
      // it. Parameters absent from the data keep their present values.
      globals->SetParameter(BigEndianGet(cursor), value);
    }
  }
  CFTypeRef name = CFDictionaryGetValueForText(dictionary, "name");
  if (CFGetTypeID(name) == kCFStringTypeID) {
    // Looking up the name gives no reference of its own, so one is taken before it is kept.
    // Retaining before the release also covers the case where both names are the same object.
    CFRetain(name);
    CFRelease(mPresentPreset.presetName);
    // The number -1, as in the constructor, marks a preset that is not one of the factory's.
    mPresentPreset = {-1, static_cast<CFStringRef>(name)};
  }
  return noErr;
}

// ====== Presets and the host ======

bool AUBase::SetAFactoryPresetAsCurrent(const AUPreset &preset) {
  // A preset without a name is refused and the current one stays.
  if (!preset.presetName) return false;
  // Retained first because the argument may share its name with the current preset, whose
  // reference is dropped next. Neither parameters nor listeners are touched here; that is left to
  // the caller.
  CFRetain(preset.presetName);
  CFRelease(mPresentPreset.presetName);
  mPresentPreset = preset;
  return true;
}

// The host may have given no callbacks, so callers must expect an error here and then not rely on
// the beat and tempo variables, which are left unwritten.
OSStatus AUBase::CallHostBeatAndTempo(Float64 *outCurrentBeat, Float64 *outCurrentTempo) {
  if (!mHostCallbackInfo.beatAndTempoProc) return kAudioUnitErr_CannotDoInCurrentContext;
  return mHostCallbackInfo.beatAndTempoProc(mHostCallbackInfo.hostUserData, outCurrentBeat, outCurrentTempo);
}

OSStatus AUBase::CallHostTransportState(Boolean *outIsPlaying, Boolean *outTransportStateChanged,
                                        Float64 *outCurrentSampleInTimeLine, Boolean *outIsCycling,
                                        Float64 *outCycleStartBeat, Float64 *outCycleEndBeat) {
  // Checked separately from the beat callback, as a host can supply one without the other.
  if (!mHostCallbackInfo.transportStateProc) return kAudioUnitErr_CannotDoInCurrentContext;
  return mHostCallbackInfo.transportStateProc(mHostCallbackInfo.hostUserData, outIsPlaying, outTransportStateChanged,
                                              outCurrentSampleInTimeLine, outIsCycling, outCycleStartBeat,
                                              outCycleEndBeat);
}
