// Elements of an Audio Unit and the scopes that hold them: parameter values,
// and for input and output buses the stream format and the buffer list.
#pragma once
#include <atomic>
#include <stdint.h>

#include "platform/audiounit/audio_unit_types.h"

class AUBase;

// One element: its parameters, either indexed (ids 0..count-1, fixed storage
// made once) or keyed (each id made on first set).
class AUElement {
 public:
  explicit AUElement(AUBase *audioUnit);
  virtual ~AUElement();
  AUElement(const AUElement &) = delete;
  AUElement &operator=(const AUElement &) = delete;

  AUBase *GetAudioUnit() const { return mAudioUnit; }

  // Switches to count indexed parameters, all 0; the keyed ones are dropped.
  // False on a failed allocation (the element keeps what it had).
  bool UseIndexedParameters(uint32_t count);
  bool HasIndexedParameters() const { return mIndexed; }
  uint32_t GetNumberOfParameters() const;
  // The id of the index-th parameter.
  AudioUnitParameterID GetParameterIDForIndex(uint32_t index) const;

  // 0 with the value, or kAudioUnitErr_InvalidParameter for an id the element
  // does not have.
  OSStatus GetParameter(AudioUnitParameterID id, AudioUnitParameterValue *value) const;
  // Indexed: kAudioUnitErr_InvalidParameter beyond the count. Keyed: makes
  // the parameter when it is new (kAudio_MemFullError when that fails).
  OSStatus SetParameter(AudioUnitParameterID id, AudioUnitParameterValue value);

 private:
  struct KeyedParameter {
    AudioUnitParameterID id;
    std::atomic<float> value;
  };
  AUBase *mAudioUnit;
  bool mIndexed;
  std::atomic<float> *mIndexedValues;
  uint32_t mIndexedCount;
  KeyedParameter *mKeyed;  // in order of first set
  uint32_t mKeyedCount, mKeyedCapacity;
};

// An input or output bus: its stream format (32-bit float, non-interleaved
// by default, one buffer per channel) and the buffers it renders into.
class AUIOElement : public AUElement {
 public:
  explicit AUIOElement(AUBase *audioUnit);
  ~AUIOElement() override;

  const AudioStreamBasicDescription &GetStreamFormat() const { return mStreamFormat; }
  // Accepts linear PCM 32-bit float, packed, non-interleaved, 1 to 8
  // channels, any finite rate above 0 (kAudioUnitErr_FormatNotSupported
  // otherwise). Drops the buffers; AllocateBuffer makes them again.
  OSStatus SetStreamFormat(const AudioStreamBasicDescription &format);
  uint32_t NumberChannels() const { return mStreamFormat.mChannelsPerFrame; }

  // Makes the element's own memory for maxFrames frames in every buffer.
  bool AllocateBuffer(uint32_t maxFrames);
  void DeallocateBuffer();

  // Points the buffer list at the host's buffers where ioData carries
  // memory, at the element's own memory where a buffer's mData is null, and
  // sets every byte size for frames. kAudio_ParamError when ioData's buffer
  // count does not match the format or a host buffer is too small.
  OSStatus SetBufferList(AudioBufferList *ioData, uint32_t frames);
  // Writes the pointers the element rendered into back into the host's list.
  void CopyBufferPointersTo(AudioBufferList *ioData) const;
  // After a render: the element's own memory again.
  void ReleaseHostBuffers();
  // The list for a render of frames frames: without host buffers, the
  // element's own; byte sizes set for frames. Never allocates.
  AudioBufferList &PrepareBuffer(uint32_t frames);
  AudioBufferList &GetBufferList() { return *mBufferList; }
  // The buffer of one channel, or null.
  float *GetChannelData(uint32_t channel);

 private:
  AudioStreamBasicDescription mStreamFormat;
  AudioBufferList *mBufferList;  // room for 8 buffers
  float *mMemory;                // own memory: channels × mMaxFrames
  uint32_t mMaxFrames;
  bool mUsingHostBuffers;
};

// The elements of one scope, made by the Audio Unit's CreateElement.
class AUScope {
 public:
  AUScope();
  ~AUScope();
  AUScope(const AUScope &) = delete;
  AUScope &operator=(const AUScope &) = delete;

  void Initialise(AUBase *audioUnit, AudioUnitScope scope) {
    mAudioUnit = audioUnit;
    mScope = scope;
  }
  AudioUnitScope GetScope() const { return mScope; }
  uint32_t GetNumberOfElements() const { return mCount; }
  // Null past the end.
  AUElement *GetElement(uint32_t index) const { return index < mCount ? mElements[index] : nullptr; }
  AUIOElement *GetIOElement(uint32_t index) const;
  // Grows (making elements through CreateElement) or shrinks the scope.
  // kAudio_MemFullError when an element cannot be made.
  OSStatus SetNumberOfElements(uint32_t count);

 private:
  AUBase *mAudioUnit;
  AudioUnitScope mScope;
  AUElement **mElements;
  uint32_t mCount;
};
