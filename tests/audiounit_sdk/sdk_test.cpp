// The SDK stand-in through a real shared object (the sine test instrument):
// notes at frame offsets, buses and buffer lists, parameters, formats,
// elements and scopes, the class-info state, stealing, reset and MIDI routing.
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>
#include <vector>

#include "platform/audiounit/audio_unit_calls.h"
#include "platform/toolkit/headless/headless.h"
#include "tests/audiounit_sdk/test_sine_properties.h"
#include "tools/auhost/auhost.h"

// Drives the sine instrument through the same calls a host makes. The object is loaded once for
// the suite, while each test gets a newly opened instance. Configure has to come before rendering,
// since an unconfigured instance refuses to render. Tests then send MIDI and parameters, render
// with Play, and judge the result in two ways: by the samples returned, and by Counters, a
// property in which the instrument reports its notes, kills, views and host answers.
class SdkTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char error[AUHOST_ERROR_MAX];
    // The result is kept so that SetUp can fail a test at once instead of opening an instance of a
    // plug-in that did not load.
    loaded = AuHostPluginLoad(TEST_SINE_PATH, &plugin, error);
    ASSERT_TRUE(loaded) << error;
  }
  // Runs after the last test's TearDown, so no instance is still open when the object is unloaded.
  static void TearDownTestSuite() { AuHostPluginUnload(&plugin); }

  void SetUp() override {
    ASSERT_TRUE(loaded);
    ASSERT_EQ(AuHostInstanceOpen(&plugin, &instance), noErr);
  }
  void TearDown() override { AuHostInstanceClose(&instance); }

  // May be called again on a configured instance, as the bus test does to change the channel
  // count. A failed ASSERT in here leaves only this helper, not the calling test.
  void Configure(uint32_t channels, uint32_t maxFrames = 512, Float64 rate = 48000) {
    ASSERT_EQ(AuHostInstanceConfigure(&instance, rate, maxFrames, channels), noErr);
  }
  // Takes a snapshot, so tests call it again after each step whose effect they want to see. The
  // struct starts zeroed, which gives defined contents if the read fails.
  TestSineCounters Counters() {
    TestSineCounters counters = {};
    uint32_t size = sizeof(counters);
    EXPECT_EQ(AudioUnitGetProperty(instance.unit, TEST_SINE_PROPERTY_COUNTERS, kAudioUnitScope_Global, 0, &counters,
                                   &size),
              noErr);
    return counters;
  }
  // Renders frames samples in blocks of at most block frames and returns the left channel. Event
  // positions count from the start of this call, not from the instance's first render, and notes
  // still held carry over into the next call. Pass right only when the second channel matters.
  std::vector<float> Play(std::vector<AuHostEvent> events, uint64_t frames, uint32_t block,
                          std::vector<float> *right = nullptr) {
    std::vector<float> left(frames);
    if (right) right->assign(frames, 0);
    EXPECT_EQ(AuHostInstancePlay(&instance, events.data(), events.size(), frames, block, left.data(),
                                 right ? right->data() : nullptr, nullptr, nullptr),
              noErr);
    return left;
  }

  // Shared by the whole suite; instance below belongs to one test.
  static AuHostPlugin plugin;
  static bool loaded;
  AuHostInstance instance;
};

AuHostPlugin SdkTest::plugin;
bool SdkTest::loaded;

TEST_F(SdkTest, NotesStartAndStopAtTheirFrameOffsets) {
  Configure(1, 256);
  struct Case {
    uint64_t on, off;
    uint32_t block;
  };
  // Within one block, across blocks, at a block's first and last frame.
  const Case cases[] = {{0, 100, 256}, {17, 200, 256}, {255, 600, 256}, {64, 65 + 64, 64}, {300, 301 + 31, 32}, {5, 9, 1}};
  // Take on 17, off 200: samples 0 to 17 are zero, 18 is the first to sound, 199 the last, and 200
  // is silent again. In {255, 600, 256} the note starts on the last frame of the first block and
  // ends at frame 88 of the third. The cases share one instance, so each also relies on the
  // previous note having ended.
  for (const Case &test : cases) {
    SCOPED_TRACE(testing::Message() << "on " << test.on << " off " << test.off << " block " << test.block);
    std::vector<float> left = Play({{test.on, 0x90, 69, 127}, {test.off, 0x80, 69, 0}}, 1024, test.block);
    for (uint64_t i = 0; i <= test.on; i++) ASSERT_EQ(left[i], 0.0f) << i;  // the sine starts at phase 0
    EXPECT_NE(left[test.on + 1], 0.0f);
    EXPECT_NE(left[test.off - 1], 0.0f);
    // The release is left at its default here, so the sound stops on the off frame itself, without
    // a tail.
    for (uint64_t i = test.off; i < left.size(); i++) ASSERT_EQ(left[i], 0.0f) << i;
    // The first sample after the start is the sine's first step.
    EXPECT_FLOAT_EQ(left[test.on + 1], static_cast<float>(sin(2 * M_PI * 440.0 / 48000)));
  }
  EXPECT_EQ(Counters().soundingNotes, 0u);
}

TEST_F(SdkTest, OutputBusesOfOneAndTwoBuffers) {
  // Both channel counts run on the same instance, so this also covers reconfiguring one that has
  // already rendered.
  for (uint32_t channels : {1u, 2u}) {
    SCOPED_TRACE(channels);
    Configure(channels, 512);
    uint32_t size = 0;
    Boolean writable = false;
    ASSERT_EQ(AudioUnitGetPropertyInfo(instance.unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, &size,
                                       &writable),
              noErr);
    EXPECT_EQ(size, sizeof(AudioStreamBasicDescription));
    AudioStreamBasicDescription format;
    ASSERT_EQ(AudioUnitGetProperty(instance.unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, &format,
                                   &size),
              noErr);
    EXPECT_EQ(format.mChannelsPerFrame, channels);
    std::vector<float> right;
    std::vector<float> left = Play({{0, 0x90, 69, 127}}, 512, 512, &right);
    EXPECT_NE(left[10], 0.0f);
    // With one channel the right output repeats the left; with two the instrument plays the right
    // at half level. Halving is exact in binary floating point, so no tolerance is needed.
    for (int i = 0; i < 512; i++) ASSERT_EQ(right[i], channels == 2 ? 0.5f * left[i] : left[i]) << i;
    // Sends the note off so that the key is not left held for the next round.
    AuHostInstanceMidi(&instance, 0x80, 69, 0, 0);
  }
}

TEST_F(SdkTest, RendersIntoItsOwnMemoryWhenTheHostGivesNone) {
  Configure(2, 128);
  ASSERT_EQ(AuHostInstanceMidi(&instance, 0x90, 69, 127, 0), noErr);
  // AudioBufferList declares a variable-length tail, so room for two buffers is reserved as
  // aligned bytes. Zeroing them leaves both mData pointers null, which is how the host asks the
  // unit to supply the memory.
  alignas(AudioBufferList) uint8_t storage[AudioBufferListSize(2)] = {};
  AudioBufferList *list = reinterpret_cast<AudioBufferList *>(storage);
  list->mNumberBuffers = 2;
  AudioTimeStamp stamp = {};
  AudioUnitRenderActionFlags flags = 0;
  ASSERT_EQ(AudioUnitRender(instance.unit, &flags, &stamp, 0, 100, list), noErr);
  ASSERT_NE(list->mBuffers[0].mData, nullptr);
  ASSERT_NE(list->mBuffers[1].mData, nullptr);
  // 100 frames of 4-byte floats. The list went in with a size of 0, so the unit must fill in this
  // field as well as the pointer.
  EXPECT_EQ(list->mBuffers[0].mDataByteSize, 400u);
  const float *left = static_cast<const float *>(list->mBuffers[0].mData);
  const float *right = static_cast<const float *>(list->mBuffers[1].mData);
  EXPECT_NE(left[50], 0.0f);
  EXPECT_EQ(right[50], 0.5f * left[50]);
}

TEST_F(SdkTest, RenderCallsThatCannotBeAnswered) {
  // Room for three buffers, so the case that claims three still describes real memory.
  alignas(AudioBufferList) uint8_t storage[AudioBufferListSize(3)] = {};
  AudioBufferList *list = reinterpret_cast<AudioBufferList *>(storage);
  float buffers[3][64];
  list->mNumberBuffers = 2;
  for (int i = 0; i < 3; i++) list->mBuffers[i] = {1, sizeof(buffers[i]), buffers[i]};
  AudioTimeStamp stamp = {};
  AudioUnitRenderActionFlags flags = 0;
  // The list is valid for two channels; the refusal is due to the missing Configure alone.
  EXPECT_EQ(AudioUnitRender(instance.unit, &flags, &stamp, 0, 64, list), kAudioUnitErr_Uninitialized);
  Configure(2, 64);
  struct Case {
    const char *what;
    uint32_t bus, frames, buffers, byteSize;
    OSStatus status;
  };
  // 64 frames of 4-byte floats need 256 bytes, and 252 is one sample short. 65 frames would need
  // 260, so that case breaks the byte size as well, and the frame limit must be the error
  // reported.
  const Case cases[] = {
      {"fits", 0, 64, 2, 256, noErr},
      {"no bus 1", 1, 64, 2, 256, kAudioUnitErr_InvalidElement},
      {"beyond the maximum frames", 0, 65, 2, 256, kAudioUnitErr_TooManyFramesToProcess},
      {"three buffers for two channels", 0, 64, 3, 256, kAudio_ParamError},
      {"one buffer for two channels", 0, 64, 1, 256, kAudio_ParamError},
      {"buffers too small", 0, 64, 2, 252, kAudio_ParamError},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.what);
    list->mNumberBuffers = test.buffers;
    // Filled again for each case, because a render can write pointers and sizes into the list.
    for (int i = 0; i < 3; i++) list->mBuffers[i] = {1, test.byteSize, buffers[i]};
    EXPECT_EQ(AudioUnitRender(instance.unit, &flags, &stamp, test.bus, test.frames, list), test.status);
  }
  EXPECT_EQ(AudioUnitRender(instance.unit, &flags, nullptr, 0, 64, list), kAudio_ParamError);
}

TEST_F(SdkTest, ParameterListAndInfo) {
  uint32_t size = 0;
  ASSERT_EQ(AudioUnitGetPropertyInfo(instance.unit, kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0, &size,
                                     nullptr),
            noErr);
  ASSERT_EQ(size, 3 * sizeof(AudioUnitParameterID));
  AudioUnitParameterID ids[3];
  // The size goes in as the room available; here it still holds the 12 bytes reported by the info
  // call for three ids.
  ASSERT_EQ(AudioUnitGetProperty(instance.unit, kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0, ids, &size),
            noErr);
  for (uint32_t i = 0; i < 3; i++) EXPECT_EQ(ids[i], i);
  AudioUnitParameterInfo info;
  // The same variable served the id list, so it must be set to the room for this struct before the
  // next call.
  size = sizeof(info);
  ASSERT_EQ(AudioUnitGetProperty(instance.unit, kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global,
                                 TEST_SINE_PARAMETER_DETUNE, &info, &size),
            noErr);
  EXPECT_STREQ(CFStringGetCStringPtr(info.cfNameString), "Detune");
  EXPECT_STREQ(info.name, "Detune");
  EXPECT_EQ(info.flags, kAudioUnitParameterFlag_IsReadable | kAudioUnitParameterFlag_IsWritable |
                            kAudioUnitParameterFlag_HasCFNameString | kAudioUnitParameterFlag_CFNameRelease);
  EXPECT_EQ(info.minValue, -12.0f);
  EXPECT_EQ(info.maxValue, 12.0f);
  // The CFNameRelease flag checked above hands the caller a reference to the name, which has to be
  // given back.
  CFRelease(info.cfNameString);
  // This property takes the parameter id in the element argument. That is why 3, one past the last
  // id, yields an invalid parameter and not an invalid element.
  EXPECT_EQ(AudioUnitGetProperty(instance.unit, kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, 3, &info, &size),
            kAudioUnitErr_InvalidParameter);
  EXPECT_EQ(AudioUnitGetProperty(instance.unit, kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Group, 0, &info, &size),
            kAudioUnitErr_InvalidScope);
  // One byte too few: the call must fail rather than return a truncated struct.
  size = sizeof(info) - 1;
  EXPECT_EQ(AudioUnitGetProperty(instance.unit, kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, 0, &info, &size),
            kAudio_ParamError);
}

TEST_F(SdkTest, ParametersGoToTheElementOfTheirScope) {
  struct Case {
    const char *what;
    AudioUnitScope scope;
    AudioUnitElement element;
    AudioUnitParameterID id;
    OSStatus status;
  };
  // The global scope accepts just its indexed ids 0 to 2, while group and part elements are keyed
  // and take ids such as 1000 that were never declared. A missing element and an unknown scope
  // give different errors. Input bus 0 fails because the instrument has no input elements.
  const Case cases[] = {
      {"global gain", kAudioUnitScope_Global, 0, TEST_SINE_PARAMETER_GAIN, noErr},
      {"global element 1", kAudioUnitScope_Global, 1, TEST_SINE_PARAMETER_GAIN, kAudioUnitErr_InvalidElement},
      {"indexed id beyond the count", kAudioUnitScope_Global, 0, 3, kAudioUnitErr_InvalidParameter},
      {"output bus 3", kAudioUnitScope_Output, 3, 0, kAudioUnitErr_InvalidElement},
      {"group 15 keyed", kAudioUnitScope_Group, 15, 1000, noErr},
      {"group 16", kAudioUnitScope_Group, 16, 0, kAudioUnitErr_InvalidElement},
      {"part 0 keyed", kAudioUnitScope_Part, 0, 7, noErr},
      {"input bus 0", kAudioUnitScope_Input, 0, 0, kAudioUnitErr_InvalidElement},
      {"scope 9", 9, 0, 0, kAudioUnitErr_InvalidScope},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.what);
    EXPECT_EQ(AudioUnitSetParameter(instance.unit, test.id, test.scope, test.element, 0.25f, 0), test.status);
    AudioUnitParameterValue value = -1;
    // Reading must give the same status as setting, so a refused write cannot be hidden by a read
    // that succeeds.
    EXPECT_EQ(AudioUnitGetParameter(instance.unit, test.id, test.scope, test.element, &value), test.status);
    if (test.status == noErr) {
      EXPECT_EQ(value, 0.25f);
    }
  }
  // A keyed parameter never set does not exist.
  AudioUnitParameterValue value;
  // Id 1000 was set on this very element, 1001 was not: setting one key does not bring its
  // neighbours into being.
  EXPECT_EQ(AudioUnitGetParameter(instance.unit, 1001, kAudioUnitScope_Group, 15, &value), kAudioUnitErr_InvalidParameter);
}

TEST_F(SdkTest, AGainSetByTheHostScalesTheNextBlock) {
  Configure(1, 256);
  // A second instance gives the full-level signal, since replaying the note on one instance would
  // mix in its earlier state.
  AuHostInstance reference;
  ASSERT_EQ(AuHostInstanceOpen(&plugin, &reference), noErr);
  ASSERT_EQ(AuHostInstanceConfigure(&reference, 48000, 256, 1), noErr);
  std::vector<float> full(256), half(256);
  AuHostEvent note = {0, 0x90, 69, 127};
  ASSERT_EQ(AuHostInstancePlay(&reference, &note, 1, 256, 256, full.data(), nullptr, nullptr, nullptr), noErr);
  ASSERT_EQ(AuHostInstanceSetParameter(&instance, TEST_SINE_PARAMETER_GAIN, 0.5f), noErr);
  ASSERT_EQ(AuHostInstancePlay(&instance, &note, 1, 256, 256, half.data(), nullptr, nullptr, nullptr), noErr);
  // Already the first block after the change has to be scaled, from its first sample on. The
  // comparison is exact because halving a float loses nothing here.
  for (int i = 0; i < 256; i++) ASSERT_EQ(half[i], 0.5f * full[i]) << i;
  AuHostInstanceClose(&reference);
}

TEST_F(SdkTest, StreamFormatsTheBusRefuses) {
  AudioStreamBasicDescription good = {};
  uint32_t size = sizeof(good);
  // Starting from the format the bus itself reports means that each case below differs from an
  // accepted one by its single change.
  ASSERT_EQ(AudioUnitGetProperty(instance.unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, &good, &size),
            noErr);
  EXPECT_EQ(good.mSampleRate, 44100.0);
  EXPECT_EQ(good.mChannelsPerFrame, 2u);
  struct Case {
    const char *what;
    // The lambdas capture nothing, so they convert to this plain function pointer.
    void (*change)(AudioStreamBasicDescription &format);
  };
  // Comparisons with NaN are false, so a test such as rate <= 0 alone would let it pass; hence a
  // case of its own. Nine channels probe the upper limit and none the lower one.
  const Case cases[] = {
      {"interleaved", [](AudioStreamBasicDescription &f) { f.mFormatFlags &= ~kAudioFormatFlagIsNonInterleaved; }},
      {"integer", [](AudioStreamBasicDescription &f) { f.mFormatFlags = kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsPacked | kAudioFormatFlagIsNonInterleaved; }},
      {"16 bits", [](AudioStreamBasicDescription &f) { f.mBitsPerChannel = 16; }},
      {"0 Hz", [](AudioStreamBasicDescription &f) { f.mSampleRate = 0; }},
      {"NaN Hz", [](AudioStreamBasicDescription &f) { f.mSampleRate = NAN; }},
      {"no channels", [](AudioStreamBasicDescription &f) { f.mChannelsPerFrame = 0; }},
      {"nine channels", [](AudioStreamBasicDescription &f) { f.mChannelsPerFrame = 9; }},
      {"not PCM", [](AudioStreamBasicDescription &f) { f.mFormatID = FourCharCode("aac "); }},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.what);
    // A fresh copy each time, so that changes do not pile up from case to case.
    AudioStreamBasicDescription format = good;
    test.change(format);
    EXPECT_EQ(AudioUnitSetProperty(instance.unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, &format,
                                   sizeof(format)),
              kAudioUnitErr_FormatNotSupported);
  }
  EXPECT_EQ(AudioUnitSetProperty(instance.unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 1, &good,
                                 sizeof(good)),
            kAudioUnitErr_InvalidElement);
  EXPECT_EQ(AudioUnitSetProperty(instance.unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Global, 0, &good,
                                 sizeof(good)),
            kAudioUnitErr_InvalidScope);
  Configure(2, 512, 96000);
  // The host's event counter shows that the configuration was also announced to listeners.
  EXPECT_GT(instance.propertyEvents.load(), 0u);
  Float64 rate = 0;
  size = sizeof(rate);
  ASSERT_EQ(AudioUnitGetProperty(instance.unit, kAudioUnitProperty_SampleRate, kAudioUnitScope_Output, 0, &rate, &size),
            noErr);
  // The separate sample rate property must agree with the rate that was configured.
  EXPECT_EQ(rate, 96000.0);
  // The buses keep their format and size while initialised.
  EXPECT_EQ(AudioUnitSetProperty(instance.unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, &good,
                                 sizeof(good)),
            kAudioUnitErr_Initialized);
  uint32_t frames = 1024;
  EXPECT_EQ(AudioUnitSetProperty(instance.unit, kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0,
                                 &frames, sizeof(frames)),
            kAudioUnitErr_Initialized);
  // Without this the next call would be refused for being initialised, and the check of the value
  // 0 would not be reached.
  ASSERT_EQ(AudioUnitUninitialize(instance.unit), noErr);
  frames = 0;
  EXPECT_EQ(AudioUnitSetProperty(instance.unit, kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0,
                                 &frames, sizeof(frames)),
            kAudioUnitErr_InvalidPropertyValue);
}

TEST_F(SdkTest, ElementsOfEveryScope) {
  struct Case {
    AudioUnitScope scope;
    uint32_t count;
  };
  const Case cases[] = {{kAudioUnitScope_Global, 1},
                        {kAudioUnitScope_Input, 0},
                        {kAudioUnitScope_Output, 1},
                        {kAudioUnitScope_Group, 16},
                        {kAudioUnitScope_Part, 1}};
  for (const Case &test : cases) {
    SCOPED_TRACE(test.scope);
    // 99 is no valid answer, so the 0 expected of the input scope must really have been written.
    uint32_t count = 99, size = sizeof(count);
    EXPECT_EQ(AudioUnitGetProperty(instance.unit, kAudioUnitProperty_ElementCount, test.scope, 0, &count, &size), noErr);
    EXPECT_EQ(count, test.count);
  }
  uint32_t count, size = sizeof(count);
  EXPECT_EQ(AudioUnitGetProperty(instance.unit, kAudioUnitProperty_ElementCount, 7, 0, &count, &size),
            kAudioUnitErr_InvalidScope);
  // The number of elements can be read but not set, so the call fails whatever value is passed.
  EXPECT_EQ(AudioUnitSetProperty(instance.unit, kAudioUnitProperty_ElementCount, kAudioUnitScope_Group, 0, &count,
                                 sizeof(count)),
            kAudioUnitErr_PropertyNotWritable);
  EXPECT_EQ(AudioUnitGetProperty(instance.unit, 12345, kAudioUnitScope_Global, 0, &count, &size),
            kAudioUnitErr_InvalidProperty);
  EXPECT_EQ(AudioUnitGetPropertyInfo(instance.unit, kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Output, 0,
                                     &size, nullptr),
            kAudioUnitErr_InvalidScope);
}

// A missing key gives a null value, whose type id is 0, so the type check reports it with the
// key's name. The value is borrowed from the dictionary and not released here.
static int32_t NumberOf(CFDictionaryRef dictionary, const char *key) {
  int32_t value = -1;
  CFTypeRef number = CFDictionaryGetValueForText(dictionary, key);
  EXPECT_EQ(CFGetTypeID(number), kCFNumberTypeID) << key;
  CFNumberGetValue(static_cast<CFNumberRef>(number), kCFNumberSInt32Type, &value);
  return value;
}

TEST_F(SdkTest, ClassInfoStateRoundTrip) {
  ASSERT_EQ(AuHostInstanceSetParameter(&instance, TEST_SINE_PARAMETER_GAIN, 0.25f), noErr);
  ASSERT_EQ(AuHostInstanceSetParameter(&instance, TEST_SINE_PARAMETER_DETUNE, -3.5f), noErr);
  CFPropertyListRef state = nullptr;
  ASSERT_EQ(AuHostInstanceSaveState(&instance, &state), noErr);
  ASSERT_EQ(CFGetTypeID(state), kCFDictionaryTypeID);
  CFDictionaryRef dictionary = static_cast<CFDictionaryRef>(state);
  // Six entries: version, type, subtype, manufacturer, name and data, each looked at below.
  EXPECT_EQ(CFDictionaryGetCount(dictionary), 6);
  EXPECT_EQ(NumberOf(dictionary, "version"), 0);
  // The dictionary holds four-character codes as signed 32-bit numbers, so they are cast back
  // before comparing.
  EXPECT_EQ(static_cast<uint32_t>(NumberOf(dictionary, "type")), FourCharCode("aumu"));
  EXPECT_EQ(static_cast<uint32_t>(NumberOf(dictionary, "subtype")), FourCharCode("tsin"));
  EXPECT_EQ(static_cast<uint32_t>(NumberOf(dictionary, "manufacturer")), FourCharCode("Slvt"));
  EXPECT_STREQ(CFStringGetCStringPtr(static_cast<CFStringRef>(CFDictionaryGetValueForText(dictionary, "name"))),
               "Sine Default");
  CFDataRef data = static_cast<CFDataRef>(CFDictionaryGetValueForText(dictionary, "data"));
  // Four bytes of id and four of value, so 24 bytes for the three parameters.
  ASSERT_EQ(CFDataGetLength(data), 8 * TEST_SINE_PARAMETER_COUNT);  // id and value per parameter
  // 0.25 is the float 0x3E800000. Writing the bytes out fixes the big-endian order, whatever the
  // order of the machine running the test.
  const uint8_t gainEntry[] = {0, 0, 0, 0, 0x3E, 0x80, 0, 0};  // id 0, 0.25f big-endian
  EXPECT_EQ(memcmp(CFDataGetBytePtr(data), gainEntry, 8), 0);

  // The state outlives the instance that made it, and a fresh one takes it.
  AuHostInstanceClose(&instance);
  // The reopened instance takes the fixture's place, so TearDown closes this one.
  ASSERT_EQ(AuHostInstanceOpen(&plugin, &instance), noErr);
  ASSERT_EQ(AuHostInstanceRestoreState(&instance, state), noErr);
  AudioUnitParameterValue gain = 0, detune = 0;
  AuHostInstanceGetParameter(&instance, TEST_SINE_PARAMETER_GAIN, &gain);
  AuHostInstanceGetParameter(&instance, TEST_SINE_PARAMETER_DETUNE, &detune);
  // Both values are exact in binary, and the state stores the float's bits, so they must come back
  // unchanged.
  EXPECT_EQ(gain, 0.25f);
  EXPECT_EQ(detune, -3.5f);
  CFRelease(state);
}

TEST_F(SdkTest, ClassInfoOfAnotherComponentIsRefused) {
  CFPropertyListRef state = nullptr;
  ASSERT_EQ(AuHostInstanceSaveState(&instance, &state), noErr);
  CFMutableDictionaryRef tampered = CFDictionaryCreateMutable();
  // Copies the entries into a new dictionary, then swaps the subtype from "tsin" to "slvn". The
  // rest stays valid, so the subtype alone causes the refusal.
  for (CFIndex i = 0; i < CFDictionaryGetCount(static_cast<CFDictionaryRef>(state)); i++) {
    CFStringRef key;
    CFTypeRef value;
    CFDictionaryGetEntry(static_cast<CFDictionaryRef>(state), i, &key, &value);
    CFDictionarySetValue(tampered, key, value);
  }
  int32_t other = static_cast<int32_t>(FourCharCode("slvn"));
  CFNumberRef subtype = CFNumberCreate(kCFNumberSInt32Type, &other);
  CFDictionarySetValueForText(tampered, "subtype", subtype);
  // The dictionary holds its own reference, so the test can drop this one at once.
  CFRelease(subtype);
  // Set after the state was saved. The state carries the earlier gain, so a refused restore that
  // still applied something would show up as a value other than 0.75.
  ASSERT_EQ(AuHostInstanceSetParameter(&instance, TEST_SINE_PARAMETER_GAIN, 0.75f), noErr);
  EXPECT_EQ(AuHostInstanceRestoreState(&instance, tampered), kAudioUnitErr_InvalidPropertyValue);
  CFStringRef notADictionary = CFStringCreateWithCString("state");
  EXPECT_EQ(AuHostInstanceRestoreState(&instance, notADictionary), kAudioUnitErr_InvalidPropertyValue);
  EXPECT_EQ(AuHostInstanceRestoreState(&instance, nullptr), kAudioUnitErr_InvalidPropertyValue);
  AudioUnitParameterValue gain = 0;
  AuHostInstanceGetParameter(&instance, TEST_SINE_PARAMETER_GAIN, &gain);
  EXPECT_EQ(gain, 0.75f);
  CFRelease(notADictionary);
  CFRelease(tampered);
  CFRelease(state);
}

TEST_F(SdkTest, ANoteBeyondTheNoteSetStealsTheOldest) {
  Configure(1, 256);
  std::vector<AuHostEvent> events;
  // The <= makes one note more than the set holds: with eight notes, keys 60 to 68 start at frames
  // 0 to 8, and the ninth has to take a place.
  for (uint8_t i = 0; i <= TEST_SINE_NOTES; i++) events.push_back({i, 0x90, static_cast<uint8_t>(60 + i), 100});
  Play(events, 256, 256);
  TestSineCounters counters = Counters();
  EXPECT_EQ(counters.kills, 1u);
  EXPECT_EQ(counters.lastKilledKey, 60u);
  EXPECT_EQ(counters.soundingNotes, TEST_SINE_NOTES);
  // Key 60 was the one stolen: its note off finds nothing; key 61's ends one note.
  Play({{0, 0x80, 60, 0}}, 256, 256);
  // Unchanged, because the note off for the stolen key 60 must not end some other note in its
  // place.
  EXPECT_EQ(Counters().soundingNotes, TEST_SINE_NOTES);
  Play({{0, 0x80, 61, 0}}, 256, 256);
  EXPECT_EQ(Counters().soundingNotes, TEST_SINE_NOTES - 1);
}

TEST_F(SdkTest, StealingTakesTheOldestReleasedNoteBeforeAnyHeldOne) {
  Configure(1, 256);
  // 48000 frames is one second, far longer than the few 256-frame blocks played here, so released
  // notes are still fading when the new ones arrive.
  ASSERT_EQ(AuHostInstanceSetParameter(&instance, TEST_SINE_PARAMETER_RELEASE, 48000), noErr);
  std::vector<AuHostEvent> events;
  for (uint8_t i = 0; i < TEST_SINE_NOTES; i++) events.push_back({i, 0x90, static_cast<uint8_t>(60 + i), 100});
  Play(events, 256, 256);
  // 65 is released before 63; both fade on, so all eight still sound.
  Play({{10, 0x80, 65, 0}, {20, 0x80, 63, 0}}, 256, 256);
  EXPECT_EQ(Counters().soundingNotes, TEST_SINE_NOTES);
  Play({{0, 0x90, 80, 100}}, 256, 256);
  // Key 63 started earlier, but 65 was released earlier, and among released notes the time of
  // release decides.
  EXPECT_EQ(Counters().lastKilledKey, 65u);
  Play({{0, 0x90, 81, 100}}, 256, 256);
  // Key 80 took a place in the meantime but is held, so the remaining released note goes before
  // it.
  EXPECT_EQ(Counters().lastKilledKey, 63u);
  // No released note is left: the oldest held one (60) goes.
  Play({{0, 0x90, 82, 100}}, 256, 256);
  TestSineCounters counters = Counters();
  EXPECT_EQ(counters.lastKilledKey, 60u);
  EXPECT_EQ(counters.kills, 3u);
  EXPECT_EQ(counters.soundingNotes, TEST_SINE_NOTES);
}

TEST_F(SdkTest, AReleasedNoteFadesAndEndsAfterItsTail) {
  Configure(1, 256);
  ASSERT_EQ(AuHostInstanceSetParameter(&instance, TEST_SINE_PARAMETER_RELEASE, 300), noErr);
  // The note off at frame 100 plus 300 frames of release ends the sound at frame 400. The tail
  // crosses the block boundary at 256, so the fade must carry on from one block to the next.
  std::vector<float> left = Play({{0, 0x90, 69, 127}, {100, 0x80, 69, 0}}, 768, 256);
  EXPECT_NE(left[350], 0.0f);  // within the tail
  // 290 of the 300 release frames have passed, so hardly any level may be left.
  EXPECT_LT(fabsf(left[390]), 0.05f);
  for (size_t i = 400; i < left.size(); i++) ASSERT_EQ(left[i], 0.0f) << i;
  EXPECT_EQ(Counters().soundingNotes, 0u);
}

TEST_F(SdkTest, ResetKillsEveryNoteAndDropsQueuedOnes) {
  Configure(2, 256);
  Play({{0, 0x90, 60, 100}, {0, 0x90, 64, 100}, {3, 0x90, 67, 100}}, 256, 256);
  EXPECT_EQ(Counters().soundingNotes, 3u);
  ASSERT_EQ(AuHostInstanceMidi(&instance, 0x90, 72, 100, 0), noErr);  // queued, never performed
  ASSERT_EQ(AuHostInstanceReset(&instance), noErr);
  TestSineCounters counters = Counters();
  EXPECT_EQ(counters.soundingNotes, 0u);
  // Three kills and not four: the queued key 72 is dropped without ever having become a sounding
  // note.
  EXPECT_EQ(counters.kills, 3u);
  // Rendering again shows that the dropped note does not start late.
  std::vector<float> left = Play({}, 256, 256);
  for (float sample : left) ASSERT_EQ(sample, 0.0f);
}

TEST_F(SdkTest, MessagesOtherThanNotesReachTheInstrumentAtOnce) {
  Configure(1, 256);
  // A control change on channel 4: controller 7, the channel volume, set to 0. The last argument
  // is a frame offset of 100, yet the gain is expected to change before anything is rendered, so
  // the offset does not delay it.
  ASSERT_EQ(AuHostInstanceMidi(&instance, 0xB3, 7, 0, 100), noErr);
  AudioUnitParameterValue gain = 1;
  AuHostInstanceGetParameter(&instance, TEST_SINE_PARAMETER_GAIN, &gain);
  EXPECT_EQ(gain, 0.0f);  // before any render
  // A pitch bend on channel 6; its status byte is kept whole, channel included, as the counters
  // show.
  ASSERT_EQ(AuHostInstanceMidi(&instance, 0xE5, 0, 64, 0), noErr);
  TestSineCounters counters = Counters();
  EXPECT_EQ(counters.nonNoteEvents, 2u);
  EXPECT_EQ(counters.lastNonNoteStatus, 0xE5u);
  // A note on of velocity 0 is a note off; channel 16's group plays like channel 1's.
  Play({{0, 0x9F, 60, 100}, {10, 0x9F, 60, 0}}, 256, 256);
  EXPECT_EQ(Counters().soundingNotes, 0u);
  Play({{0, 0x9F, 60, 100}}, 256, 256);
  EXPECT_EQ(Counters().soundingNotes, 1u);
  // Running status and system bytes are not channel messages.
  EXPECT_EQ(AuHostInstanceMidi(&instance, 0x40, 1, 2, 0), kAudio_ParamError);
  // 0xF8 is the MIDI timing clock, which belongs to no channel, and the 0x40 above lacks the top
  // bit that marks a status byte. The counter below stays at 2, so neither one reached the
  // instrument.
  EXPECT_EQ(AuHostInstanceMidi(&instance, 0xF8, 0, 0, 0), kAudio_ParamError);
  EXPECT_EQ(Counters().nonNoteEvents, 2u);
}

TEST_F(SdkTest, TheViewFactoryOfTheBundle) {
  char description[64];
  // Starts at 9 so that the expected 0 proves the version was written.
  uint32_t version = 9;
  ASSERT_TRUE(AuHostViewFactoryDescribe(&plugin, &instance, description, sizeof(description), &version));
  EXPECT_STREQ(description, "Test Sine View");
  EXPECT_EQ(version, 0u);
  // Only its address is needed, as a parent handle that can be recognised again in the view's
  // state.
  static int window;
  uint64_t views = ToolkitHeadlessViewCount();
  AuHostView first, second;
  char error[AUHOST_ERROR_MAX];
  ASSERT_TRUE(AuHostViewOpen(&plugin, &instance, reinterpret_cast<ToolkitWindow *>(&window), &first, error)) << error;
  ASSERT_EQ(ToolkitHeadlessViewCount(), views + 1);
  const ToolkitHeadlessViewState *state = ToolkitHeadlessViewStateOf(first.view.view);
  EXPECT_EQ(state->parent, reinterpret_cast<ToolkitWindow *>(&window));
  EXPECT_GT(state->timerSeconds, 0.0);
  // An instance has at most one view at a time. The refusal must leave the first one alone, which
  // the instrument's own count confirms.
  EXPECT_FALSE(AuHostViewOpen(&plugin, &instance, reinterpret_cast<ToolkitWindow *>(&window), &second, error));
  EXPECT_EQ(Counters().viewsOpen, 1u);
  AuHostViewClose(&first);
  EXPECT_EQ(ToolkitHeadlessViewCount(), views);
  // Closing has to end both the toolkit's view and the instrument's record of it; the two are
  // counted separately.
  EXPECT_EQ(Counters().viewsOpen, 0u);
  AuHostViewClose(&first);  // a closed view does nothing
}

TEST_F(SdkTest, HostCallbacksAnswerWhatTheHostReports) {
  Configure(1, 256);
  struct Case {
    const char *what;
    bool reportTempo, reportTransport, playing;
    Float64 tempo;
    OSStatus tempoStatus, transportStatus;
  };
  // The -1 is the status passed on when the host has nothing to report. A tempo of 0 counts as
  // that even with reportTempo set, while the transport still answers: the two callbacks are
  // independent.
  const Case cases[] = {
      {"tempo and transport", true, true, true, 140, noErr, noErr},
      {"a stopped transport", true, true, false, 90, noErr, noErr},
      {"a tempo of 0 is not reported", true, true, true, 0, -1, noErr},
      {"neither reported", false, false, false, 120, -1, -1},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.what);
    instance.reportTempo = test.reportTempo;
    instance.reportTransport = test.reportTransport;
    instance.playing = test.playing;
    instance.tempo = test.tempo;
    // Read before rendering, because Play moves the time on. The 256 frames are a single block, so
    // the position the instrument saw is the one at its start.
    Float64 before = instance.sampleTime;
    Play({}, 256, 256);
    TestSineCounters counters = Counters();
    EXPECT_EQ(counters.tempoStatus, test.tempoStatus);
    EXPECT_EQ(counters.transportStatus, test.transportStatus);
    // The value is compared only where an answer is expected; without one the counter has no
    // meaningful tempo.
    if (test.tempoStatus == noErr) {
      EXPECT_EQ(counters.tempo, test.tempo);
    }
    if (test.transportStatus == noErr) {
      EXPECT_EQ(counters.playing != 0, test.playing);
      EXPECT_EQ(counters.sampleInTimeLine, before);
    }
  }
  // Without the callbacks set, the SDK says it cannot ask.
  HostCallbackInfo none = {};
  // Unlike the stream format, the callbacks can be replaced while the instance is initialised. The
  // status then differs from the -1 above, which separates a host that cannot be asked from one
  // that has no answer.
  ASSERT_EQ(AudioUnitSetProperty(instance.unit, kAudioUnitProperty_HostCallbacks, kAudioUnitScope_Global, 0, &none,
                                 sizeof(none)),
            noErr);
  Play({}, 256, 256);
  EXPECT_EQ(Counters().tempoStatus, kAudioUnitErr_CannotDoInCurrentContext);
  EXPECT_EQ(Counters().transportStatus, kAudioUnitErr_CannotDoInCurrentContext);
}

TEST_F(SdkTest, ThePresentPresetIsTheFactoryOneMadeCurrent) {
  AUPreset preset = {};
  uint32_t size = sizeof(preset);
  ASSERT_EQ(AudioUnitGetProperty(instance.unit, kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0, &preset,
                                 &size),
            noErr);
  EXPECT_EQ(preset.presetNumber, 0);
  EXPECT_STREQ(CFStringGetCStringPtr(preset.presetName), "Sine Default");
  // The preset name comes with a reference that the caller has to release.
  CFRelease(preset.presetName);
  // Starts at -1 so that a latency of 0 must have been written by the call.
  Float64 seconds = -1;
  size = sizeof(seconds);
  ASSERT_EQ(AudioUnitGetProperty(instance.unit, kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0, &seconds, &size),
            noErr);
  EXPECT_EQ(seconds, 0.0);
}

TEST_F(SdkTest, CallsThatTheComponentDoesNotAnswer) {
  EXPECT_EQ(instance.unit->plugin->Lookup(0x0042), nullptr);
  EXPECT_EQ(AudioUnitInitialize(nullptr), kAudio_ParamError);
  uint8_t sysex[] = {0xF0, 0x7E, 0xF7};
  // System exclusive data has a call of its own, framed by 0xF0 and 0xF7, and is accepted here,
  // whereas the channel message call refuses system bytes.
  EXPECT_EQ(MusicDeviceSysEx(instance.unit, sysex, sizeof(sysex)), noErr);
  // A second open of one interface is refused.
  EXPECT_EQ(instance.unit->plugin->Open(instance.unit->plugin, instance.unit), kAudioUnitErr_Initialized);
}
