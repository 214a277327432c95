// Elements and scopes: parameter storage, the stream format and buffer list
// of a bus, and the element arrays of a scope.
#include "platform/audiounit/au_element.h"

#include <math.h>
#include <new>
#include <stdlib.h>
#include <string.h>

#include "platform/audiounit/au_base.h"

// Keeps parameter values in atomics and gives each bus a buffer list that points at its own memory
// or at the host's. A bus takes its format first and its memory second, because a format change
// frees the memory. During a render SetBufferList binds the host's buffers, the list is filled,
// CopyBufferPointersTo reports where the samples are and ReleaseHostBuffers ends the binding. A
// scope owns its elements and makes them through the Audio Unit's CreateElement, so the unit
// decides their class.
constexpr uint32_t AU_BUS_CHANNELS_MAX = 8;

// ====== Parameters ======

AUElement::AUElement(AUBase *audioUnit)
    : mAudioUnit(audioUnit), mIndexed(false), mIndexedValues(nullptr), mIndexedCount(0), mKeyed(nullptr),
      mKeyedCount(0), mKeyedCapacity(0) {}

AUElement::~AUElement() {
  delete[] mIndexedValues;
  delete[] mKeyed;
}

// The new array is complete before the old storage is touched, which is why a failed allocation
// changes nothing. A count of 0 still allocates one value, but no id reaches it.
bool AUElement::UseIndexedParameters(uint32_t count) {
  std::atomic<float> *values = new (std::nothrow) std::atomic<float>[count ? count : 1];
  if (!values) return false;
  // Before C++20 a default-made atomic has no defined value, so each one is zeroed here.
  for (uint32_t i = 0; i < count; i++) values[i].store(0.0f, std::memory_order_relaxed);
  delete[] mIndexedValues;
  delete[] mKeyed;
  mKeyed = nullptr;
  mKeyedCount = mKeyedCapacity = 0;
  mIndexedValues = values;
  mIndexedCount = count;
  mIndexed = true;
  return true;
}

uint32_t AUElement::GetNumberOfParameters() const { return mIndexed ? mIndexedCount : mKeyedCount; }

// A keyed index past the end gives 0, which may also be a real id, so callers must stay below
// GetNumberOfParameters.
AudioUnitParameterID AUElement::GetParameterIDForIndex(uint32_t index) const {
  if (mIndexed) return index;
  return index < mKeyedCount ? mKeyed[index].id : 0;
}

OSStatus AUElement::GetParameter(AudioUnitParameterID id, AudioUnitParameterValue *value) const {
  if (mIndexed) {
    if (id >= mIndexedCount) return kAudioUnitErr_InvalidParameter;
    *value = mIndexedValues[id].load(std::memory_order_relaxed);
    return noErr;
  }
  for (uint32_t i = 0; i < mKeyedCount; i++)
    if (mKeyed[i].id == id) {
      *value = mKeyed[i].value.load(std::memory_order_relaxed);
      return noErr;
    }
  return kAudioUnitErr_InvalidParameter;
}

OSStatus AUElement::SetParameter(AudioUnitParameterID id, AudioUnitParameterValue value) {
  if (mIndexed) {
    if (id >= mIndexedCount) return kAudioUnitErr_InvalidParameter;
    mIndexedValues[id].store(value, std::memory_order_relaxed);
    return noErr;
  }
  for (uint32_t i = 0; i < mKeyedCount; i++)
    if (mKeyed[i].id == id) {
      mKeyed[i].value.store(value, std::memory_order_relaxed);
      return noErr;
    }
  if (mKeyedCount == mKeyedCapacity) {
    // Capacity runs 0, 8, 16, 32 and so on; only the first set of a new id can get here.
    uint32_t capacity = mKeyedCapacity ? mKeyedCapacity * 2 : 8;
    KeyedParameter *grown = new (std::nothrow) KeyedParameter[capacity];
    if (!grown) return kAudio_MemFullError;
    // Atomics cannot be copied as a block, so each value is loaded and stored. Order is kept, and
    // with it the index of every id.
    for (uint32_t i = 0; i < mKeyedCount; i++) {
      grown[i].id = mKeyed[i].id;
      grown[i].value.store(mKeyed[i].value.load(std::memory_order_relaxed), std::memory_order_relaxed);
    }
    delete[] mKeyed;
    mKeyed = grown;
    mKeyedCapacity = capacity;
  }
  mKeyed[mKeyedCount].id = id;
  mKeyed[mKeyedCount].value.store(value, std::memory_order_relaxed);
  mKeyedCount++;
  return noErr;
}

// ====== Buses ======

AUIOElement::AUIOElement(AUBase *audioUnit)
    : AUElement(audioUnit), mStreamFormat(AudioStreamCanonicalFormat(AU_DEFAULT_SAMPLE_RATE, 2)), mBufferList(nullptr),
      mMemory(nullptr), mMaxFrames(0), mUsingHostBuffers(false) {
  // Made once at full size, so format changes never resize it. If this fails the pointer stays
  // null, which AllocateBuffer, SetBufferList and GetChannelData test for.
  mBufferList = static_cast<AudioBufferList *>(calloc(1, AudioBufferListSize(AU_BUS_CHANNELS_MAX)));
}

AUIOElement::~AUIOElement() {
  free(mMemory);
  free(mBufferList);
}

OSStatus AUIOElement::SetStreamFormat(const AudioStreamBasicDescription &format) {
  constexpr uint32_t flags = kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked | kAudioFormatFlagIsNonInterleaved;
  // The flags are compared for equality, so a format with one extra flag, such as big-endian, is
  // refused too.
  bool supported = format.mFormatID == kAudioFormatLinearPCM && format.mFormatFlags == flags &&
                   format.mBitsPerChannel == 32 && format.mBytesPerFrame == 4 && format.mBytesPerPacket == 4 &&
                   format.mFramesPerPacket == 1 && format.mChannelsPerFrame >= 1 &&
                   format.mChannelsPerFrame <= AU_BUS_CHANNELS_MAX && isfinite(format.mSampleRate) &&
                   format.mSampleRate > 0.0;
  if (!supported) return kAudioUnitErr_FormatNotSupported;
  // The memory is laid out for the old channel count, so it goes before the format changes. A
  // refused format has already returned and keeps its buffers.
  DeallocateBuffer();
  mStreamFormat = AudioStreamCanonicalFormat(format.mSampleRate, format.mChannelsPerFrame);
  return noErr;
}

bool AUIOElement::AllocateBuffer(uint32_t maxFrames) {
  if (!mBufferList) return false;
  // At least one frame is requested, since calloc may return null for size 0 and that would read
  // as a failure. 1156 frames of 2 channels make 2312 floats.
  uint64_t samples = static_cast<uint64_t>(maxFrames ? maxFrames : 1) * mStreamFormat.mChannelsPerFrame;
  float *memory = static_cast<float *>(calloc(samples, sizeof(float)));
  if (!memory) return false;
  free(mMemory);
  mMemory = memory;
  mMaxFrames = maxFrames;
  // Without host buffers bound, this points the list at the new memory, with byte sizes of 0 until
  // a render sets them.
  PrepareBuffer(0);
  return true;
}

void AUIOElement::DeallocateBuffer() {
  free(mMemory);
  mMemory = nullptr;
  mMaxFrames = 0;
  mUsingHostBuffers = false;
  // With no buffers listed, GetChannelData returns null instead of a pointer into freed memory.
  if (mBufferList) mBufferList->mNumberBuffers = 0;
}

// All checks come before the first write, so a refused call leaves the list and the binding as
// they were.
OSStatus AUIOElement::SetBufferList(AudioBufferList *ioData, uint32_t frames) {
  uint32_t channels = mStreamFormat.mChannelsPerFrame;
  if (!ioData || !mBufferList || ioData->mNumberBuffers != channels) return kAudio_ParamError;
  uint32_t bytes = frames * 4;
  for (uint32_t i = 0; i < channels; i++) {
    const AudioBuffer &host = ioData->mBuffers[i];
    if (host.mData && host.mDataByteSize < bytes) return kAudio_ParamError;
  }
  if (frames > mMaxFrames) return kAudioUnitErr_TooManyFramesToProcess;
  mBufferList->mNumberBuffers = channels;
  for (uint32_t i = 0; i < channels; i++) {
    AudioBuffer &buffer = mBufferList->mBuffers[i];
    buffer.mNumberChannels = 1;
    buffer.mDataByteSize = bytes;
    // Channels lie mMaxFrames apart, not frames apart, as in PrepareBuffer: with a maximum of
    // 1156, channel 1 starts at float 1156 even in a 512-frame render.
    buffer.mData = ioData->mBuffers[i].mData ? ioData->mBuffers[i].mData : mMemory + static_cast<uint64_t>(i) * mMaxFrames;
  }
  mUsingHostBuffers = true;
  return noErr;
}

// Entries the host passed with null mData receive pointers into the element's own memory, valid
// until that memory is freed or replaced.
void AUIOElement::CopyBufferPointersTo(AudioBufferList *ioData) const {
  for (uint32_t i = 0; i < ioData->mNumberBuffers && i < mBufferList->mNumberBuffers; i++) {
    ioData->mBuffers[i].mData = mBufferList->mBuffers[i].mData;
    ioData->mBuffers[i].mDataByteSize = mBufferList->mBuffers[i].mDataByteSize;
    ioData->mBuffers[i].mNumberChannels = 1;
  }
}

AudioBufferList &AUIOElement::PrepareBuffer(uint32_t frames) {
  if (mUsingHostBuffers) {
    // Only the sizes change; the pointers bound by SetBufferList must survive until
    // ReleaseHostBuffers.
    for (uint32_t i = 0; i < mBufferList->mNumberBuffers; i++) mBufferList->mBuffers[i].mDataByteSize = frames * 4;
    return *mBufferList;
  }
  uint32_t channels = mMemory ? mStreamFormat.mChannelsPerFrame : 0;
  // Keeps the sizes within the memory: with a maximum of 1156, a request for 2000 frames gives
  // 4624 bytes per channel.
  if (frames > mMaxFrames) frames = mMaxFrames;
  mBufferList->mNumberBuffers = channels;
  for (uint32_t i = 0; i < channels; i++) {
    AudioBuffer &buffer = mBufferList->mBuffers[i];
    buffer.mNumberChannels = 1;
    buffer.mDataByteSize = frames * 4;
    buffer.mData = mMemory + static_cast<uint64_t>(i) * mMaxFrames;
  }
  return *mBufferList;
}

// The list still holds the host's pointers after this; the next PrepareBuffer replaces them.
void AUIOElement::ReleaseHostBuffers() { mUsingHostBuffers = false; }

float *AUIOElement::GetChannelData(uint32_t channel) {
  if (!mBufferList || channel >= mBufferList->mNumberBuffers) return nullptr;
  return static_cast<float *>(mBufferList->mBuffers[channel].mData);
}

// ====== Scopes ======

AUScope::AUScope() : mAudioUnit(nullptr), mScope(kAudioUnitScope_Global), mElements(nullptr), mCount(0) {}

AUScope::~AUScope() { SetNumberOfElements(0); }

AUIOElement *AUScope::GetIOElement(uint32_t index) const {
  // The cast below is valid only if CreateElement returns an AUIOElement for input and output
  // scopes, so an override must keep to that.
  if (mScope != kAudioUnitScope_Input && mScope != kAudioUnitScope_Output) return nullptr;
  return static_cast<AUIOElement *>(GetElement(index));
}

OSStatus AUScope::SetNumberOfElements(uint32_t count) {
  if (count < mCount) {
    for (uint32_t i = count; i < mCount; i++) delete mElements[i];
    mCount = count;
    if (count == 0) {
      free(mElements);
      mElements = nullptr;
    }
    return noErr;
  }
  if (count == mCount) return noErr;
  AUElement **grown = static_cast<AUElement **>(realloc(mElements, sizeof(AUElement *) * count));
  if (!grown) return kAudio_MemFullError;
  // Stored at once, because realloc may have moved the array and the old pointer is then dead even
  // if an element fails below.
  mElements = grown;
  while (mCount < count) {
    // mCount is both the new element's index and the number alive. Growing from 1 to 4 and failing
    // at index 3 leaves a usable scope of 3.
    AUElement *element = mAudioUnit->CreateElement(mScope, mCount);
    if (!element) return kAudio_MemFullError;
    mElements[mCount++] = element;
  }
  return noErr;
}
