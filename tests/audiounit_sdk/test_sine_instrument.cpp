// A small instrument on the Audio Unit SDK stand-in, built as a shared
// object: a sine per note, started and stopped at the exact frame offsets.
#include <atomic>
#include <math.h>
#include <string.h>

#include "platform/audiounit/au_instrument_base.h"
#include "platform/audiounit/audio_unit_calls.h"
#include "platform/audiounit/cocoa_view.h"
#include "platform/audiounit/component_factory.h"
#include "platform/toolkit/toolkit.h"
#include "tests/audiounit_sdk/test_sine_properties.h"

// Plays each note as a sine mixed into the output buffers, and keeps counters through which tests
// can see what happened inside. Initialize hands the embedded note objects to the base class, so a
// render goes from the instrument's Render through the base to SineNote::Render, which reaches
// back through GetAudioUnit for the parameters. Before each block the instrument also records what
// the host answers about tempo and transport. Private properties expose the counters and the
// object's own address, and the view factory uses that address to attach at most one view to an
// instance.
class TestSineInstrument;

// Left gets the sine, right half of it, so the channels can be told apart.
// A release fades the note out over the release parameter's frames (at once
// when it is 0) and then ends it.
class SineNote : public SynthNote {
 public:
  // Note objects are reused, so a releaseAt left from the previous note would fade or end the new
  // one early. Velocity maps linearly: 127 gives 1.0, 64 gives about 0.504.
  bool Attack(const MusicDeviceNoteParams &params) override {
    phase = 0;
    amplitude = params.mVelocity / 127.0f;
    releaseAt = UINT64_MAX;
    return true;
  }
  void Release(uint32_t frame) override;
  void FastRelease(uint32_t frame) override { Release(frame); }
  // Defined below the instrument class because it touches that class's members, which need the
  // complete type.
  void Kill(uint32_t frame) override;
  float Amplitude() override { return amplitude; }
  OSStatus Render(uint64_t absoluteSampleFrame, uint32_t frames, AudioBufferList **outputs,
                  uint32_t numOutputs) override;

  double phase = 0;
  float amplitude = 0;
  // Absolute frame where the fade begins. UINT64_MAX means not released, since no real frame
  // reaches it.
  uint64_t releaseAt = UINT64_MAX;
};

class TestSineInstrument : public AUMonotimbralInstrumentBase {
 public:
  explicit TestSineInstrument(AudioComponentInstance instance) : AUMonotimbralInstrumentBase(instance, 0, 1) {
    // The elements must exist before Globals() is used, and the indexed parameters must be set up
    // before values are stored in them.
    CreateElements();
    Globals()->UseIndexedParameters(TEST_SINE_PARAMETER_COUNT);
    Globals()->SetParameter(TEST_SINE_PARAMETER_GAIN, 1.0f);
    Globals()->SetParameter(TEST_SINE_PARAMETER_DETUNE, 0.0f);
    Globals()->SetParameter(TEST_SINE_PARAMETER_RELEASE, 0.0f);
    SetAFactoryPresetAsCurrent({0, CFSTR("Sine Default")});
  }

  OSStatus Initialize() override {
    OSStatus status = AUMonotimbralInstrumentBase::Initialize();
    // The notes are handed over only once the base has initialized. The size argument gives the
    // stride between notes, because a SynthNote pointer alone would step by the base class's size.
    if (status == noErr) status = SetNotes(TEST_SINE_NOTES, TEST_SINE_NOTES, notes, sizeof(SineNote));
    return status;
  }

  OSStatus GetParameterInfo(AudioUnitScope scope, AudioUnitParameterID id, AudioUnitParameterInfo &info) override {
    if (scope != kAudioUnitScope_Global) return kAudioUnitErr_InvalidScope;
    // Guards the table lookup below; the id is unsigned, so one comparison covers both ends.
    if (id >= TEST_SINE_PARAMETER_COUNT) return kAudioUnitErr_InvalidParameter;
    info.flags = kAudioUnitParameterFlag_IsReadable | kAudioUnitParameterFlag_IsWritable;
    struct Info {
      const char *name;
      float minimum, maximum, fallback;
    };
    // Indexed by parameter id, so the rows must follow the enum's order. The last column repeats
    // the defaults set in the constructor.
    static const Info table[TEST_SINE_PARAMETER_COUNT] = {
        {"Gain", 0, 1, 1}, {"Detune", -12, 12, 0}, {"Release", 0, 48000, 0}};
    // Must come after flags is assigned, since it adds name flags of its own that a later
    // assignment would wipe. Passing true gives away the reference to the created string.
    FillInParameterName(info, CFStringCreateWithCString(table[id].name), true);
    info.unit = kAudioUnitParameterUnit_Generic;
    info.minValue = table[id].minimum;
    info.maxValue = table[id].maximum;
    info.defaultValue = table[id].fallback;
    return noErr;
  }

  // The sizes reported here must match what GetProperty copies for the same id, because callers
  // size their buffers by them.
  OSStatus GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope, AudioUnitElement, uint32_t &outDataSize,
                           Boolean &outWritable) override {
    outWritable = false;
    switch (id) {
      case kAudioUnitProperty_CocoaUI: outDataSize = sizeof(AudioUnitCocoaViewInfo); return noErr;
      case TEST_SINE_PROPERTY_INSTANCE: outDataSize = sizeof(void *); return noErr;
      case TEST_SINE_PROPERTY_COUNTERS: outDataSize = sizeof(TestSineCounters); return noErr;
    }
    return kAudioUnitErr_InvalidProperty;
  }

  OSStatus GetProperty(AudioUnitPropertyID id, AudioUnitScope, AudioUnitElement, void *outData) override {
    switch (id) {
      case kAudioUnitProperty_CocoaUI: {
        CFBundleRef bundle = CFBundleGetBundleWithIdentifier(CFSTR(TEST_SINE_BUNDLE_IDENTIFIER));
        if (!bundle) return kAudioUnitErr_InvalidProperty;
        // Both the URL and the string are new references that go to the caller with the struct.
        // The class name must equal the exported symbol test_SineViewFactory.
        AudioUnitCocoaViewInfo info = {CFBundleCopyBundleURL(bundle), {CFStringCreateWithCString("test_SineViewFactory")}};
        memcpy(outData, &info, sizeof(info));
        return noErr;
      }
      case TEST_SINE_PROPERTY_INSTANCE: {
        TestSineInstrument *self = this;
        // Copies the pointer, not the object, so it is valid only while the instrument lives.
        memcpy(outData, &self, sizeof(self));
        return noErr;
      }
      case TEST_SINE_PROPERTY_COUNTERS: {
        // Each atomic is loaded separately, so the values can stem from slightly different
        // moments.
        TestSineCounters counters = {};
        counters.soundingNotes = CountSoundingNotes();
        counters.kills = kills;
        counters.lastKilledKey = lastKilledKey;
        counters.nonNoteEvents = nonNoteEvents.load();
        counters.lastNonNoteStatus = lastNonNoteStatus.load();
        counters.viewsOpen = viewsOpen.load();
        counters.framesRendered = framesRendered.load();
        counters.tempoStatus = tempoStatus;
        counters.transportStatus = transportStatus;
        counters.tempo = hostTempo;
        counters.sampleInTimeLine = hostSample;
        counters.playing = hostPlaying;
        memcpy(outData, &counters, sizeof(counters));
        return noErr;
      }
    }
    return kAudioUnitErr_InvalidProperty;
  }

  // Controller 7 sets the gain at once, on the caller's thread.
  OSStatus HandleNonNoteEvent(uint8_t status, uint8_t channel, uint8_t data1, uint8_t data2,
                              uint32_t startFrame) override {
    nonNoteEvents++;
    // Joins the two halves of the MIDI status byte again: 0xB0 on channel 2 is stored as 0xB2.
    lastNonNoteStatus = status | channel;
    if (status == kMidiMessage_ControlChange && data1 == 7) Globals()->SetParameter(TEST_SINE_PARAMETER_GAIN, data2 / 127.0f);
    return noErr;
  }

  OSStatus Render(AudioUnitRenderActionFlags &ioActionFlags, const AudioTimeStamp &timeStamp,
                  uint32_t frames) override {
    Float64 tempo = 0, sample = 0;
    Boolean playing = false;
    // The locals start at zero, so an answer the host doesn't fill in is recorded as zero, not as
    // the previous block's value.
    tempoStatus = CallHostBeatAndTempo(nullptr, &tempo);
    transportStatus = CallHostTransportState(&playing, nullptr, &sample, nullptr, nullptr, nullptr);
    hostTempo = tempo;
    hostSample = sample;
    hostPlaying = playing;
    OSStatus status = AUMonotimbralInstrumentBase::Render(ioActionFlags, timeStamp, frames);
    framesRendered += frames;
    return status;
  }

  uint32_t Version() override { return 0x00010000; }

  SineNote notes[TEST_SINE_NOTES];
  uint32_t kills = 0, lastKilledKey = 0;
  std::atomic<uint32_t> nonNoteEvents{0}, lastNonNoteStatus{0}, viewsOpen{0};
  std::atomic<uint64_t> framesRendered{0};
  OSStatus tempoStatus = 0, transportStatus = 0;
  Float64 hostTempo = 0, hostSample = 0;
  bool hostPlaying = false;
  // Non-null while a view is shown; FactoryView relies on this to refuse a second one.
  ToolkitView *view = nullptr;
};

// Turns the offset within the block into an absolute frame, so the fade can run across blocks:
// offset 100 in a block starting at 1024 gives 1124.
void SineNote::Release(uint32_t frame) {
  SynthNote::Release(frame);
  releaseAt = GetAudioUnit()->GetAbsoluteSampleFrame() + frame;
}

void SineNote::Kill(uint32_t frame) {
  // The cast holds because these notes are members of a TestSineInstrument, which registers them
  // in Initialize.
  TestSineInstrument *instrument = static_cast<TestSineInstrument *>(GetAudioUnit());
  instrument->kills++;
  instrument->lastKilledKey = static_cast<uint32_t>(GetPitch());
  SynthNote::Kill(frame);
}

// Adds to the buffers instead of overwriting them, so notes sounding together mix. Parameters are
// read once per call and stay constant for the block.
OSStatus SineNote::Render(uint64_t absoluteSampleFrame, uint32_t frames, AudioBufferList **outputs,
                          uint32_t numOutputs) {
  if (numOutputs == 0 || outputs[0]->mNumberBuffers == 0) return noErr;
  AUElement *globals = GetAudioUnit()->Globals();
  AudioUnitParameterValue gain = 0, detune = 0, release = 0;
  globals->GetParameter(TEST_SINE_PARAMETER_GAIN, &gain);
  globals->GetParameter(TEST_SINE_PARAMETER_DETUNE, &detune);
  globals->GetParameter(TEST_SINE_PARAMETER_RELEASE, &release);
  uint64_t tail = release > 0 ? static_cast<uint64_t>(release) : 0;
  // Key 69 without detune gives 440 Hz; a detune of 12 doubles it to 880.
  double frequency = 440.0 * pow(2.0, (GetPitch() + detune - 69.0) / 12.0);
  double increment = 2.0 * M_PI * frequency / SampleRate();
  uint64_t start = GetAbsoluteStartFrame();
  float *left = static_cast<float *>(outputs[0]->mBuffers[0].mData);
  float *right = outputs[0]->mNumberBuffers > 1 ? static_cast<float *>(outputs[0]->mBuffers[1].mData) : nullptr;
  for (uint32_t i = 0; i < frames; i++) {
    uint64_t frame = absoluteSampleFrame + i;
    // Skipped frames don't advance the phase, so the sine starts from zero exactly at the start
    // frame.
    if (frame < start) continue;
    float fade = 1.0f;
    if (frame >= releaseAt) {
      // With releaseAt 1000 and a tail of 100, frame 1050 plays at half level and frame 1100 ends
      // the note. A tail of 0 ends it here on the first released frame, so the division below
      // never sees zero.
      if (frame >= releaseAt + tail) {
        NoteEnded(i);
        return noErr;
      }
      fade = 1.0f - static_cast<float>(frame - releaseAt) / static_cast<float>(tail);
    }
    float sample = static_cast<float>(sin(phase)) * amplitude * gain * fade;
    // The phase persists between calls, which keeps the wave continuous across block borders.
    phase += increment;
    left[i] += sample;
    if (right) right[i] += 0.5f * sample;
  }
  return noErr;
}

// ====== The view factory ======

static void ViewTimer(void *user) {
  TestSineInstrument *instrument = static_cast<TestSineInstrument *>(user);
  // Reads what the render writes, as an editor's meters would.
  (void)instrument->framesRendered.load();
}

// The timer is cleared before the view it belongs to is destroyed. Resetting the pointer lets
// FactoryView accept a new request.
static void ViewRemoved(void *user) {
  TestSineInstrument *instrument = static_cast<TestSineInstrument *>(user);
  ToolkitViewSetTimer(instrument->view, 0);
  ToolkitViewDestroy(instrument->view);
  instrument->view = nullptr;
  instrument->viewsOpen--;
}

// Nothing needs state, so every caller gets the same static address as a non-null handle, and
// FactoryRelease has nothing to free.
static void *FactoryCreate() {
  static int object;
  return &object;
}
static void FactoryRelease(void *) {}
static uint32_t FactoryInterfaceVersion(void *) { return 0; }
static CFStringRef FactoryDescription(void *) { return CFStringCreateWithCString("Test Sine View"); }

// One view per instance: a second request while one is shown is refused.
static bool FactoryView(void *, AudioUnit unit, AUCocoaSize, AUCocoaView *outView) {
  TestSineInstrument *instrument = nullptr;
  uint32_t size = sizeof(instrument);
  // The unit is only a handle, so the C++ object is fetched through the private property.
  if (AudioUnitGetProperty(unit, TEST_SINE_PROPERTY_INSTANCE, kAudioUnitScope_Global, 0, &instrument, &size) != noErr)
    return false;
  if (instrument->view) return false;
  ToolkitViewHandlers handlers = {};
  handlers.timer = ViewTimer;
  instrument->view = ToolkitViewCreate(200, 100, &handlers, instrument);
  if (!instrument->view) return false;
  ToolkitViewSetTimer(instrument->view, 1.0 / 30.0);
  // Counted only after creation succeeded, to pair with the decrement in ViewRemoved.
  instrument->viewsOpen++;
  *outView = {instrument->view, ViewRemoved, instrument};
  return true;
}

extern "C" {
// A const object at namespace scope has internal linkage by default in C++; this extern
// declaration makes the symbol visible outside the shared object.
__attribute__((visibility("default"))) extern const AUCocoaUIClass test_SineViewFactory;
const AUCocoaUIClass test_SineViewFactory = {FactoryCreate, FactoryRelease, FactoryInterfaceVersion,
                                             FactoryDescription, FactoryView};

__attribute__((visibility("default"))) AudioComponentPlugInInterface *TestSineFactory(
    const AudioComponentDescription *description) {
  return APFactory<AUMusicLookup, TestSineInstrument>::Factory(description);
}
}
