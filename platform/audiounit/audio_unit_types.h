// The C-level Audio Unit component interface: status codes, formats, buffer
// lists, properties, parameters, selectors and the plug-in interface record.
#pragma once
#include <stddef.h>
#include <stdint.h>

typedef int32_t OSStatus;
typedef uint32_t OSType;  // four characters, first one in the high byte
typedef uint8_t Boolean;
typedef double Float64;
typedef float Float32;

constexpr OSType FourCharCode(const char (&text)[5]) {
  return (static_cast<uint32_t>(static_cast<uint8_t>(text[0])) << 24) |
         (static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 8) | static_cast<uint32_t>(static_cast<uint8_t>(text[3]));
}

// ====== Status codes ======
constexpr OSStatus noErr = 0;
constexpr OSStatus kAudio_ParamError = -50;
constexpr OSStatus kAudio_MemFullError = -108;
constexpr OSStatus kAudioUnitErr_InvalidProperty = -10879;
constexpr OSStatus kAudioUnitErr_InvalidParameter = -10878;
constexpr OSStatus kAudioUnitErr_InvalidElement = -10877;
constexpr OSStatus kAudioUnitErr_NoConnection = -10876;
constexpr OSStatus kAudioUnitErr_FailedInitialization = -10875;
constexpr OSStatus kAudioUnitErr_TooManyFramesToProcess = -10874;
constexpr OSStatus kAudioUnitErr_FormatNotSupported = -10868;
constexpr OSStatus kAudioUnitErr_Uninitialized = -10867;
constexpr OSStatus kAudioUnitErr_InvalidScope = -10866;
constexpr OSStatus kAudioUnitErr_PropertyNotWritable = -10865;
constexpr OSStatus kAudioUnitErr_CannotDoInCurrentContext = -10863;
constexpr OSStatus kAudioUnitErr_InvalidPropertyValue = -10851;
constexpr OSStatus kAudioUnitErr_PropertyNotInUse = -10850;
constexpr OSStatus kAudioUnitErr_Initialized = -10849;
constexpr OSStatus badComponentSelector = static_cast<OSStatus>(0x80008001u);

// ====== Components ======
struct AudioComponentDescription {
  OSType componentType;          // 'aumu' for a music device
  OSType componentSubType;
  OSType componentManufacturer;
  uint32_t componentFlags;
  uint32_t componentFlagsMask;
};
constexpr OSType kAudioUnitType_MusicDevice = FourCharCode("aumu");

typedef uint32_t AudioUnitPropertyID;
typedef uint32_t AudioUnitScope;
typedef uint32_t AudioUnitElement;
typedef uint32_t AudioUnitParameterID;
typedef float AudioUnitParameterValue;
typedef uint32_t AudioUnitRenderActionFlags;
typedef uint32_t MusicDeviceGroupID;
typedef uint32_t NoteInstanceID;

struct AudioComponentPlugInInterface;
struct AudioUnitEvent;

// A host's event listener for the parameter changes an instance announces
// (AUEventListenerNotify); user is the host's, given with the instance.
typedef void (*AudioUnitEventNotify)(void *user, const AudioUnitEvent *event);

// The host's record of one open instance: the handle every AudioUnit call
// takes. The plug-in keeps the pointer it was opened with and hands it back
// in events and in calls the plug-in's own view code makes.
struct AudioComponentInstanceRecord {
  AudioComponentPlugInInterface *plugin;  // the interface the factory returned
  AudioComponentDescription description;  // what the factory was asked for
  AudioUnitEventNotify eventNotify;       // null: nobody listens
  void *eventUser;
};
typedef AudioComponentInstanceRecord *AudioComponentInstance;
typedef AudioComponentInstanceRecord *AudioUnit;

typedef void (*AudioComponentMethod)();  // cast to the selector's signature below

// What the factory returns: Open builds the instance for the host's record,
// Close destroys it and frees the interface; Lookup maps a selector to its
// method (null for a selector the component does not answer). Every method
// takes the interface pointer itself as its first argument.
struct AudioComponentPlugInInterface {
  OSStatus (*Open)(void *self, AudioComponentInstance instance);
  OSStatus (*Close)(void *self);
  AudioComponentMethod (*Lookup)(int16_t selector);
  void *reserved;
};
typedef AudioComponentPlugInInterface *(*AudioComponentFactoryFunction)(const AudioComponentDescription *description);

// ====== Selectors and method signatures ======
enum : int16_t {
  kAudioUnitInitializeSelect = 0x0001,
  kAudioUnitUninitializeSelect = 0x0002,
  kAudioUnitGetPropertyInfoSelect = 0x0003,
  kAudioUnitGetPropertySelect = 0x0004,
  kAudioUnitSetPropertySelect = 0x0005,
  kAudioUnitGetParameterSelect = 0x0006,
  kAudioUnitSetParameterSelect = 0x0007,
  kAudioUnitResetSelect = 0x0009,
  kAudioUnitRenderSelect = 0x000E,
  kMusicDeviceMIDIEventSelect = 0x0101,
  kMusicDeviceSysExSelect = 0x0102,
};

struct AudioTimeStamp;
struct AudioBufferList;

typedef OSStatus (*AudioUnitInitializeProc)(void *self);
typedef OSStatus (*AudioUnitUninitializeProc)(void *self);
typedef OSStatus (*AudioUnitGetPropertyInfoProc)(void *self, AudioUnitPropertyID id, AudioUnitScope scope,
                                                 AudioUnitElement element, uint32_t *outDataSize, Boolean *outWritable);
typedef OSStatus (*AudioUnitGetPropertyProc)(void *self, AudioUnitPropertyID id, AudioUnitScope scope,
                                             AudioUnitElement element, void *outData, uint32_t *ioDataSize);
typedef OSStatus (*AudioUnitSetPropertyProc)(void *self, AudioUnitPropertyID id, AudioUnitScope scope,
                                             AudioUnitElement element, const void *data, uint32_t dataSize);
typedef OSStatus (*AudioUnitGetParameterProc)(void *self, AudioUnitParameterID id, AudioUnitScope scope,
                                              AudioUnitElement element, AudioUnitParameterValue *outValue);
typedef OSStatus (*AudioUnitSetParameterProc)(void *self, AudioUnitParameterID id, AudioUnitScope scope,
                                              AudioUnitElement element, AudioUnitParameterValue value,
                                              uint32_t bufferOffsetInFrames);
typedef OSStatus (*AudioUnitResetProc)(void *self, AudioUnitScope scope, AudioUnitElement element);
typedef OSStatus (*AudioUnitRenderProc)(void *self, AudioUnitRenderActionFlags *ioActionFlags,
                                        const AudioTimeStamp *timeStamp, uint32_t outputBusNumber,
                                        uint32_t numberFrames, AudioBufferList *ioData);
typedef OSStatus (*MusicDeviceMIDIEventProc)(void *self, uint32_t status, uint32_t data1, uint32_t data2,
                                             uint32_t offsetSampleFrame);
typedef OSStatus (*MusicDeviceSysExProc)(void *self, const uint8_t *data, uint32_t length);

// ====== Scopes, properties ======
enum : AudioUnitScope {
  kAudioUnitScope_Global = 0,
  kAudioUnitScope_Input = 1,
  kAudioUnitScope_Output = 2,
  kAudioUnitScope_Group = 3,
  kAudioUnitScope_Part = 4,
};

enum : AudioUnitPropertyID {
  kAudioUnitProperty_ClassInfo = 0,              // CFPropertyListRef: the class-info dictionary
  kAudioUnitProperty_SampleRate = 2,             // Float64, input or output element
  kAudioUnitProperty_ParameterList = 3,          // AudioUnitParameterID[]
  kAudioUnitProperty_ParameterInfo = 4,          // AudioUnitParameterInfo; the element is the parameter id
  kAudioUnitProperty_StreamFormat = 8,           // AudioStreamBasicDescription
  kAudioUnitProperty_ElementCount = 11,          // uint32_t
  kAudioUnitProperty_Latency = 12,               // Float64 seconds
  kAudioUnitProperty_MaximumFramesPerSlice = 14, // uint32_t, global
  kAudioUnitProperty_TailTime = 20,              // Float64 seconds
  kAudioUnitProperty_HostCallbacks = 27,         // HostCallbackInfo, global
  kAudioUnitProperty_CocoaUI = 31,               // AudioUnitCocoaViewInfo
  kAudioUnitProperty_PresentPreset = 36,         // AUPreset
};

// ====== Formats and buffers ======
constexpr OSType kAudioFormatLinearPCM = FourCharCode("lpcm");
enum : uint32_t {
  kAudioFormatFlagIsFloat = 1u << 0,
  kAudioFormatFlagIsBigEndian = 1u << 1,
  kAudioFormatFlagIsSignedInteger = 1u << 2,
  kAudioFormatFlagIsPacked = 1u << 3,
  kAudioFormatFlagIsNonInterleaved = 1u << 5,
};

struct AudioStreamBasicDescription {
  Float64 mSampleRate;
  OSType mFormatID;
  uint32_t mFormatFlags;
  uint32_t mBytesPerPacket;
  uint32_t mFramesPerPacket;
  uint32_t mBytesPerFrame;      // per channel buffer when non-interleaved
  uint32_t mChannelsPerFrame;
  uint32_t mBitsPerChannel;
  uint32_t mReserved;
};

// The canonical stream format: 32-bit float, packed, one buffer per channel.
inline AudioStreamBasicDescription AudioStreamCanonicalFormat(Float64 sampleRate, uint32_t channels) {
  AudioStreamBasicDescription format = {};
  format.mSampleRate = sampleRate;
  format.mFormatID = kAudioFormatLinearPCM;
  format.mFormatFlags = kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked | kAudioFormatFlagIsNonInterleaved;
  format.mBytesPerPacket = 4;
  format.mFramesPerPacket = 1;
  format.mBytesPerFrame = 4;
  format.mChannelsPerFrame = channels;
  format.mBitsPerChannel = 32;
  return format;
}

struct AudioBuffer {
  uint32_t mNumberChannels;
  uint32_t mDataByteSize;
  void *mData;
};

// A list of mNumberBuffers buffers; the record is allocated with room for
// all of them (AudioBufferListSize).
struct AudioBufferList {
  uint32_t mNumberBuffers;
  AudioBuffer mBuffers[1];
};

constexpr size_t AudioBufferListSize(uint32_t buffers) {
  return offsetof(AudioBufferList, mBuffers) + sizeof(AudioBuffer) * (buffers ? buffers : 1);
}

struct SMPTETime {
  int16_t mSubframes, mSubframeDivisor;
  uint32_t mCounter, mType, mFlags;
  int16_t mHours, mMinutes, mSeconds, mFrames;
};

enum : uint32_t {
  kAudioTimeStampSampleTimeValid = 1u << 0,
  kAudioTimeStampHostTimeValid = 1u << 1,
};

struct AudioTimeStamp {
  Float64 mSampleTime;
  uint64_t mHostTime;
  Float64 mRateScalar;
  uint64_t mWordClockTime;
  SMPTETime mSMPTETime;
  uint32_t mFlags;
  uint32_t mReserved;
};

// ====== Parameters ======
typedef const struct CFString *CFStringRef;

enum : uint32_t {
  kAudioUnitParameterFlag_CFNameRelease = 1u << 4,    // the host releases cfNameString
  kAudioUnitParameterFlag_HasCFNameString = 1u << 27,
  kAudioUnitParameterFlag_IsReadable = 1u << 30,
  kAudioUnitParameterFlag_IsWritable = 1u << 31,
};

enum : uint32_t {
  kAudioUnitParameterUnit_Generic = 0,
};

struct AudioUnitParameterInfo {
  char name[52];            // unused when cfNameString is given
  CFStringRef unitName;
  uint32_t clumpID;
  CFStringRef cfNameString;
  uint32_t unit;
  AudioUnitParameterValue minValue;
  AudioUnitParameterValue maxValue;
  AudioUnitParameterValue defaultValue;
  uint32_t flags;
};

// ====== Host callbacks ======
// Each returns 0 when it answered; an out pointer may be null (not wanted).
typedef OSStatus (*HostCallback_GetBeatAndTempo)(void *hostUserData, Float64 *outCurrentBeat, Float64 *outCurrentTempo);
typedef OSStatus (*HostCallback_GetMusicalTimeLocation)(void *hostUserData, uint32_t *outDeltaSampleOffsetToNextBeat,
                                                        Float32 *outTimeSigNumerator, uint32_t *outTimeSigDenominator,
                                                        Float64 *outCurrentMeasureDownBeat);
typedef OSStatus (*HostCallback_GetTransportState)(void *hostUserData, Boolean *outIsPlaying,
                                                   Boolean *outTransportStateChanged,
                                                   Float64 *outCurrentSampleInTimeLine, Boolean *outIsCycling,
                                                   Float64 *outCycleStartBeat, Float64 *outCycleEndBeat);

// Any callback may be null: the host does not supply it.
struct HostCallbackInfo {
  void *hostUserData;
  HostCallback_GetBeatAndTempo beatAndTempoProc;
  HostCallback_GetMusicalTimeLocation musicalTimeLocationProc;
  HostCallback_GetTransportState transportStateProc;
};

// ====== Events ======
enum : uint32_t {
  kAudioUnitEvent_ParameterValueChange = 0,
  kAudioUnitEvent_BeginParameterChangeGesture = 1,
  kAudioUnitEvent_EndParameterChangeGesture = 2,
  kAudioUnitEvent_PropertyChange = 3,
};

struct AudioUnitParameter {
  AudioUnit mAudioUnit;
  AudioUnitParameterID mParameterID;
  AudioUnitScope mScope;
  AudioUnitElement mElement;
};

struct AudioUnitProperty {
  AudioUnit mAudioUnit;
  AudioUnitPropertyID mPropertyID;
  AudioUnitScope mScope;
  AudioUnitElement mElement;
};

struct AudioUnitEvent {
  uint32_t mEventType;
  union {
    AudioUnitParameter mParameter;
    AudioUnitProperty mProperty;
  } mArgument;
};

typedef struct AUEventListenerRecord *AUEventListenerRef;

// ====== Presets and the view location ======
struct AUPreset {
  int32_t presetNumber;
  CFStringRef presetName;
};

typedef const struct CFURL *CFURLRef;

// Where the host finds the view factory: the bundle (the loaded object) and
// the name of the class it exports. The host releases both values.
struct AudioUnitCocoaViewInfo {
  CFURLRef mCocoaAUViewBundleLocation;
  CFStringRef mCocoaAUViewClass[1];
};
