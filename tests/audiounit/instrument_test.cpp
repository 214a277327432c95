// The instrument as a host sees it: parameter info, properties, the host
// inbox, the render into one or two buffers, tempo and transport, the notes.
#include <gtest/gtest.h>

#include <atomic>
#include <dlfcn.h>
#include <stdio.h>
#include <sys/stat.h>
#include <math.h>
#include <string.h>
#include <thread>

#include "engine/instance.h"
#include "engine/parameter_table.h"
#include "hosts/audiounit/instrument.h"
#include "tests/audiounit/plugin_fixture.h"
#include "tests/support/audio_analysis.h"

namespace {

// Drives the instrument through the calls a host makes and compares the results with the engine
// state behind the unit. The tests open units through the fixture, send MIDI or parameters, render
// blocks, and then read the MyPlugin of that unit for values, note records and the host inbox.
// Most effects of a call show only after a render, so the order of send, render and check matters;
// where a test checks without rendering first, the effect has to come from the call itself. Two
// tests also send from a second thread while the main one renders.
class InstrumentTest : public PluginTest {};

struct ParameterInfoCase {
  AudioUnitScope scope;
  AudioUnitParameterID id;
  OSStatus status;
  bool writable;
  float maximum;
};

TEST_F(InstrumentTest, ParameterInfoFollowsTheTable) {
  AudioUnit unit = Open();
  const ParameterInfoCase cases[] = {
      {kAudioUnitScope_Global, PARAM_MASTER_VOLUME, noErr, true, 1.0f},
      {kAudioUnitScope_Global, PARAM_FILTER_MODE, noErr, true, 4095.0f},
      {kAudioUnitScope_Global, PARAM_EFFECT_SLOT_1, noErr, false, 4095.0f},
      {kAudioUnitScope_Global, 275, noErr, ParameterIsHostWritableKind(ParameterTable[275].kind),
       ParameterIsContinuousKind(ParameterTable[275].kind) ? 1.0f : 4095.0f},
      {kAudioUnitScope_Global, 276, kAudioUnitErr_InvalidParameter, false, 0},
      {kAudioUnitScope_Group, PARAM_MASTER_VOLUME, kAudioUnitErr_InvalidScope, false, 0},
      {kAudioUnitScope_Output, 0, kAudioUnitErr_InvalidScope, false, 0},
  };
  for (const ParameterInfoCase &c : cases) {
    SCOPED_TRACE(c.id);
    AudioUnitParameterInfo info;
    // Filled with a nonzero pattern so that a field the plug-in forgets to write cannot pass as
    // the expected 0 or null.
    memset(&info, 0x5A, sizeof(info));
    uint32_t size = sizeof(info);
    OSStatus status = AudioUnitGetProperty(unit, kAudioUnitProperty_ParameterInfo, c.scope, c.id, &info, &size);
    EXPECT_EQ(status, c.status);
    // A refused call has no name to compare or release.
    if (status != noErr) continue;
    // A writable parameter must report 0xC8000010 and one that is not writable 0x48000010, with no
    // other bits set.
    EXPECT_EQ(info.flags, 0x48000010u | (c.writable ? 0x80000000u : 0u));
    EXPECT_STREQ(CFStringGetCStringPtr(info.cfNameString), ParameterTable[c.id].name);
    EXPECT_EQ(info.unit, kAudioUnitParameterUnit_Generic);
    EXPECT_EQ(info.minValue, 0.0f);
    EXPECT_EQ(info.maxValue, c.maximum);
    EXPECT_EQ(info.defaultValue, ParameterTable[c.id].defaultValue);
    EXPECT_EQ(info.unitName, nullptr);
    // The caller owns the returned name and releases it, after the last use of the string pointer
    // borrowed from it.
    CFRelease(info.cfNameString);
  }
}

TEST_F(InstrumentTest, GlobalElementStartsWithTheLiveValues) {
  AudioUnit unit = Open();
  uint32_t size = 0;
  Boolean writable = 0;
  ASSERT_EQ(AudioUnitGetPropertyInfo(unit, kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0, &size,
                                     &writable),
            noErr);
  EXPECT_EQ(size, PARAMETER_COUNT * sizeof(AudioUnitParameterID));
  MyPlugin *plugin = Plugin(unit);
  // With nothing set by the host yet, reading through the unit must give the engine's live value
  // for each id.
  for (int32_t i = 0; i < PARAMETER_COUNT; i++) {
    AudioUnitParameterValue value = -1;
    ASSERT_EQ(AudioUnitGetParameter(unit, i, kAudioUnitScope_Global, 0, &value), noErr);
    EXPECT_EQ(value, plugin->parameters[i]) << i;
  }
}

TEST_F(InstrumentTest, PropertiesOfTheViewAndTheInstance) {
  AudioUnit unit = Open();
  struct Case {
    AudioUnitPropertyID id;
    AudioUnitScope scope;
    OSStatus status;
    uint32_t size;
  };
  const Case cases[] = {
      {kAudioUnitProperty_CocoaUI, kAudioUnitScope_Global, noErr, 16},
      {AU_PROPERTY_PLUGIN_INSTANCE, kAudioUnitScope_Global, noErr, 8},
      {AU_PROPERTY_PLUGIN_INSTANCE, kAudioUnitScope_Output, noErr, 8},
      {0x7777, kAudioUnitScope_Global, kAudioUnitErr_InvalidProperty, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.id);
    uint32_t size = 0;
    // Starts at 1 so that the expected 0 has to be written by the call.
    Boolean writable = 1;
    EXPECT_EQ(AudioUnitGetPropertyInfo(unit, c.id, c.scope, 0, &size, &writable), c.status);
    if (c.status != noErr) continue;
    EXPECT_EQ(size, c.size);
    EXPECT_EQ(writable, 0);
  }
  uint8_t scratch[16];
  uint32_t size = sizeof(scratch);
  EXPECT_EQ(AudioUnitGetProperty(unit, 0x7777, kAudioUnitScope_Global, 0, scratch, &size),
            kAudioUnitErr_InvalidProperty);

  // The number starts at -1, so the 0 expected below must come from the plug-in.
  AUPreset preset = {-1, nullptr};
  size = sizeof(preset);
  ASSERT_EQ(AudioUnitGetProperty(unit, kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0, &preset, &size),
            noErr);
  EXPECT_EQ(preset.presetNumber, 0);
  EXPECT_STREQ(CFStringGetCStringPtr(preset.presetName), "Factory Default");
  CFRelease(preset.presetName);

  MyPlugin *plugin = Plugin(unit);
  ASSERT_NE(plugin, nullptr);
  EXPECT_NE(plugin->instrument, nullptr);
  EXPECT_EQ(plugin->instrument->Version(), 0x00010000u);
  EXPECT_EQ(plugin->samplesPerBeat, 19200.0f);

  AudioUnitCocoaViewInfo view = {};
  size = sizeof(view);
  ASSERT_EQ(AudioUnitGetProperty(unit, kAudioUnitProperty_CocoaUI, kAudioUnitScope_Global, 0, &view, &size), noErr);
  EXPECT_STREQ(CFStringGetCStringPtr(view.mCocoaAUViewClass[0]), "solvane_ViewFactory");
  char resolved[4096];
  // Both paths are resolved before they are compared, so a symbolic link or a relative part in
  // either one makes no difference.
  ASSERT_NE(realpath(SOLVANE_AU_PLUGIN_PATH, resolved), nullptr);
  char located[4096];
  ASSERT_NE(realpath(CFURLGetFileSystemPath(view.mCocoaAUViewBundleLocation), located), nullptr);
  EXPECT_STREQ(located, resolved);
  // Released last, because the strings compared above point into these objects.
  CFRelease(view.mCocoaAUViewBundleLocation);
  CFRelease(view.mCocoaAUViewClass[0]);
}

// A copy of the plug-in's bundle in a folder of its own; the pack beside it
// when withPack. The path of its object.
std::string BundleCopy(const std::string &folder, bool withPack) {
  std::string source = SOLVANE_AU_PLUGIN_PATH;
  // Keeps the final slash: "/a/b/Solvane.so" gives "/a/b/", to which a file name can be added
  // directly.
  std::string bundle = source.substr(0, source.rfind('/') + 1);
  std::vector<std::string> files = {"Solvane.so", "Info.ini"};
  if (withPack) files.push_back("respack.dat");
  mkdir(folder.c_str(), 0700);
  for (const std::string &name : files) {
    std::string bytes = ReadWholeFile(bundle + name);
    EXPECT_FALSE(bytes.empty()) << name;
    FILE *file = fopen((folder + "/" + name).c_str(), "wb");
    EXPECT_NE(file, nullptr);
    if (!file) continue;
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
  }
  return folder + "/Solvane.so";
}

TEST_F(InstrumentTest, ThePackIsFoundBesideTheObjectOrTheOpenFails) {
  for (bool withPack : {false, true}) {
    SCOPED_TRACE(withPack);
    std::string object = BundleCopy(Path(withPack ? "with" : "without"), withPack);
    // The copy is opened by its own path, and RTLD_LOCAL keeps its symbols out of the global
    // lookup. The factory is then taken from this very handle, so the folder searched for the pack
    // is the copy's.
    void *handle = dlopen(object.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    auto factory = reinterpret_cast<AudioComponentFactoryFunction>(dlsym(handle, "MyInstrumentFactory"));
    ASSERT_NE(factory, nullptr);
    AudioComponentDescription description = {kAudioUnitType_MusicDevice, INSTRUMENT_SUBTYPE, INSTRUMENT_MANUFACTURER,
                                             0, 0};
    AudioUnit unit = nullptr;
    OSStatus status = AudioComponentInstanceOpen(factory, &description, &unit);
    EXPECT_EQ(status, withPack ? noErr : kAudioUnitErr_FailedInitialization);
    EXPECT_EQ(unit != nullptr, withPack);
    // The unit goes before dlclose, because its code lives in the object being unloaded.
    if (unit) AudioComponentInstanceDispose(unit);
    dlclose(handle);
  }
}

// The inbox as bytes, to see that a refused call leaves it alone.
std::vector<uint8_t> Inbox(const MyPlugin *plugin) {
  // Joins the values, the dirty bits and the pending flag into one byte string. Comparing bytes
  // instead of floats also lets a stored NaN equal itself.
  std::vector<uint8_t> bytes(reinterpret_cast<const uint8_t *>(plugin->hostParameters),
                             reinterpret_cast<const uint8_t *>(plugin->hostParameters) + sizeof(plugin->hostParameters));
  bytes.insert(bytes.end(), plugin->hostParameterDirty, plugin->hostParameterDirty + sizeof(plugin->hostParameterDirty));
  bytes.push_back(plugin->hostParametersPending);
  return bytes;
}

TEST_F(InstrumentTest, SetParameterFillsTheInboxOrChangesNothing) {
  AudioUnit unit = Open();
  MyPlugin *plugin = Plugin(unit);
  struct Refused {
    AudioUnitParameterID id;
    AudioUnitScope scope;
    AudioUnitElement element;
    OSStatus status;
  };
  // Id 276 is the first one past the table, as 275 is accepted in the parameter info test. The
  // last row shows that the output scope itself is accepted here and only its element 5 is
  // refused.
  const Refused refused[] = {
      {300, kAudioUnitScope_Global, 0, kAudioUnitErr_InvalidParameter},
      {276, kAudioUnitScope_Global, 0, kAudioUnitErr_InvalidParameter},
      {PARAM_MASTER_VOLUME, 9, 0, kAudioUnitErr_InvalidScope},
      {PARAM_MASTER_VOLUME, kAudioUnitScope_Global, 1, kAudioUnitErr_InvalidElement},
      {PARAM_MASTER_VOLUME, kAudioUnitScope_Output, 5, kAudioUnitErr_InvalidElement},
  };
  std::vector<uint8_t> before = Inbox(plugin);
  for (const Refused &r : refused) {
    SCOPED_TRACE(r.id);
    EXPECT_EQ(AudioUnitSetParameter(unit, r.id, r.scope, r.element, 0.25f, 0), r.status);
    // Compared after each refused call, so a call that returns the right error but has already
    // stored its value is caught.
    EXPECT_EQ(Inbox(plugin), before);
  }

  // Values from the host pass the patch rule.
  struct Accepted {
    AudioUnitParameterID id;
    float value, stored;
  };
  // The stored column shows the rule at work: 1.5 is limited to 1, 2.7 loses its fraction and
  // becomes 2, NaN becomes 0, and 1e9 is limited to 65536.
  const Accepted accepted[] = {
      {PARAM_MASTER_VOLUME, 0.25f, 0.25f}, {PARAM_AMP_RELEASE_TIME, 1.5f, 1.0f},
      {PARAM_FILTER_MODE, 2.7f, 2.0f},     {PARAM_FILTER_MODE + 1, NAN, 0.0f},
      {PARAM_EFFECT_SLOT_1, 1e9f, 65536.0f},
  };
  for (const Accepted &a : accepted) {
    SCOPED_TRACE(a.id);
    ASSERT_EQ(AudioUnitSetParameter(unit, a.id, kAudioUnitScope_Global, 0, a.value, 0), noErr);
    EXPECT_EQ(plugin->hostParameters[a.id], a.stored);
    // One bit per parameter, eight to a byte: id 10 is bit 2 of byte 1, mask 4.
    EXPECT_TRUE(plugin->hostParameterDirty[a.id / 8] & (1u << (a.id % 8)));
    AudioUnitParameterValue value = -1;
    // Reads back the inbox value although the live one has not changed yet, so a host sees what it
    // has just set.
    EXPECT_EQ(AudioUnitGetParameter(unit, a.id, kAudioUnitScope_Global, 0, &value), noErr);
    EXPECT_EQ(value, a.stored);
  }
  EXPECT_EQ(plugin->hostParametersPending, 1);
  // The live value waits for the editor (or a save) to apply it.
  EXPECT_EQ(plugin->parameters[PARAM_MASTER_VOLUME], ParameterTable[PARAM_MASTER_VOLUME].defaultValue);
}

TEST_F(InstrumentTest, HostValueReachesTheSoundInTheNextBlock) {
  AudioUnit unit = Open();
  ASSERT_EQ(Midi(unit, 0x90, 60, 100), noErr);
  RenderSeconds(unit, 0.3);
  // The level before the change is the yardstick for both limits below. It must be well above
  // zero, or the comparisons would prove nothing.
  double loud = AudioRms(Render(unit, 512).buffers[0].data(), 512, 0, 512);
  ASSERT_GT(loud, 1e-3);
  ASSERT_EQ(AudioUnitSetParameter(unit, PARAM_MASTER_VOLUME, kAudioUnitScope_Global, 0, 0.0f, 0), noErr);
  RenderedBlock next = Render(unit, 512);
  RenderedBlock after = Render(unit, 512);
  EXPECT_LT(AudioRms(after.buffers[0].data(), 512, 0, 512), loud * 0.01);
  // Only the second half of the first block is measured, and against a looser limit than the block
  // after it, which leaves the volume room to fall smoothly.
  EXPECT_LT(AudioRms(next.buffers[0].data(), 512, 256, 256), loud * 0.1);
}

TEST_F(InstrumentTest, OneBufferTakesTheLeftChannelTwoTakeBoth) {
  AudioUnit mono = Open(48000, 1);
  AudioUnit stereo = Open(48000, 2);
  // A wide stereo patch: the pan of the voice is spread, so the channels differ.
  for (AudioUnit unit : {mono, stereo}) ASSERT_EQ(Midi(unit, 0x90, 48, 110), noErr);
  // Both units got the same note and must render the same number of blocks of the same size,
  // because the buffers are compared for exact equality.
  for (int b = 0; b < 40; b++) {
    RenderedBlock one = Render(mono, 256);
    RenderedBlock two = Render(stereo, 256);
    ASSERT_EQ(one.status, noErr);
    ASSERT_EQ(one.buffers.size(), 1u);
    ASSERT_EQ(two.buffers.size(), 2u);
    ASSERT_EQ(one.buffers[0], two.buffers[0]) << "block " << b;
    EXPECT_EQ(AudioNonFiniteCount(two.buffers[1].data(), 256), 0u);
    for (float sample : two.buffers[1]) ASSERT_NE(sample, 1234.5f);
  }
  // From here the stereo unit is a block ahead of the mono one, so their buffers can no longer be
  // compared.
  RenderedBlock last = Render(stereo, 256);
  EXPECT_GT(AudioPeak(last.buffers[1].data(), 256), 0.01f) << "the right channel sounds";
  std::vector<float> left = RenderSeconds(stereo, 0.1);
  EXPECT_GT(AudioPeak(left.data(), left.size()), 0.01f);
}

TEST_F(InstrumentTest, RendersAtEveryBlockSizeAndRate) {
  const double rates[] = {44100, 48000, 88200, 96000, 176400, 192000};
  const uint32_t sizes[] = {1, 2, 31, 32, 33, 64, 255, 512, 1000, 4096};
  for (double rate : rates) {
    SCOPED_TRACE(rate);
    AudioUnit unit = Open(rate);
    ASSERT_EQ(Midi(unit, 0x90, 57, 100), noErr);
    ASSERT_EQ(Midi(unit, 0x90, 64, 100), noErr);
    float peak = 0;
    // The sizes run on in one unit without a restart, 6026 frames in all, so each block continues
    // the notes from the one before. The peak is gathered over all of them, since a block of one
    // frame may well be near silence.
    for (uint32_t frames : sizes) {
      RenderedBlock block = Render(unit, frames);
      ASSERT_EQ(block.status, noErr) << frames;
      for (const std::vector<float> &buffer : block.buffers) {
        ASSERT_EQ(AudioNonFiniteCount(buffer.data(), frames), 0u) << frames;
        for (float sample : buffer) ASSERT_NE(sample, 1234.5f) << frames;
        peak = fmaxf(peak, AudioPeak(buffer.data(), frames));
      }
    }
    EXPECT_GT(peak, 0.01f);
    EXPECT_LE(peak, 4.0f);
    // The engine must have taken over the rate the unit was opened with.
    EXPECT_EQ(Plugin(unit)->sampleRate, static_cast<float>(rate));
    Close(unit);
  }
}

// ====== Tempo and transport ======

struct HostTime {
  OSStatus tempoStatus;
  double tempo;
  OSStatus transportStatus;
  Boolean playing;
  double sample;
};

OSStatus HostBeatAndTempo(void *user, Float64 *beat, Float64 *tempo) {
  const HostTime *host = static_cast<const HostTime *>(user);
  // The output pointers may be null when the caller wants only some of the values.
  if (beat) *beat = 0;
  if (tempo) *tempo = host->tempo;
  // The tempo is written even when the status is an error, so a caller that ignores the status
  // would pick up a wrong tempo.
  return host->tempoStatus;
}

OSStatus HostTransport(void *user, Boolean *playing, Boolean *changed, Float64 *sample, Boolean *cycling,
                       Float64 *cycleStart, Float64 *cycleEnd) {
  // Only the playing flag and the sample position are filled in; the change flag and the cycle
  // outputs stay untouched.
  const HostTime *host = static_cast<const HostTime *>(user);
  if (playing) *playing = host->playing;
  if (sample) *sample = host->sample;
  return host->transportStatus;
}

TEST_F(InstrumentTest, TempoAndTransportFromTheHost) {
  struct Case {
    bool tempoCallback, transportCallback;
    HostTime host;
    float samplesPerBeat;
    uint8_t timelineValid;
    double timelineSample;
  };
  // At 48000 Hz the samples per beat are 48000 * 60 / tempo: 120 gives 24000 and 60 gives 48000.
  // Without a usable tempo the value stays 19200, which is 150 beats per minute. That covers no
  // callback, a tempo of 0 or -30, and an error status; the 90 beside the error would have given
  // 32000.
  const Case cases[] = {
      {false, false, {0, 0, 0, 0, 0}, 19200.0f, 0, 0},
      {true, true, {0, 120, 0, 1, 4800}, 24000.0f, 1, 4800},
      {true, true, {0, 0, 0, 0, 4800}, 19200.0f, 0, 0},       // no tempo yet, transport stopped
      {true, true, {-1, 90, -1, 1, 4800}, 19200.0f, 0, 0},    // the host cannot answer
      {true, false, {0, -30, 0, 1, 0}, 19200.0f, 0, 0},
      {true, true, {0, 60, 0, 1, 123456789}, 48000.0f, 1, 123456789},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.host.tempo);
    AudioUnit unit = Open(48000);
    // The callbacks keep the address of this copy, so it has to live until the unit is closed at
    // the end of the pass.
    HostTime host = c.host;
    HostCallbackInfo callbacks = {&host, c.tempoCallback ? HostBeatAndTempo : nullptr, nullptr,
                                  c.transportCallback ? HostTransport : nullptr};
    ASSERT_EQ(AudioUnitSetProperty(unit, kAudioUnitProperty_HostCallbacks, kAudioUnitScope_Global, 0, &callbacks,
                                   sizeof(callbacks)),
              noErr);
    ASSERT_EQ(Render(unit, 64).status, noErr);
    MyPlugin *plugin = Plugin(unit);
    EXPECT_EQ(plugin->samplesPerBeat, c.samplesPerBeat);
    EXPECT_EQ(plugin->timelineValid, c.timelineValid);
    // The position is compared only when it is marked valid.
    if (c.timelineValid) {
      EXPECT_EQ(plugin->timelineSample, c.timelineSample);
    }
    Close(unit);
  }
}

// ====== Notes ======

NoteRecord *NoteOfKey(MyPlugin *plugin, uint64_t key) {
  // Searches the engine's current records, released ones included, and returns the first match. A
  // note that is still fading out is therefore found, and null means that its record is gone.
  for (uint64_t i = 0; i < plugin->noteCount; i++)
    if (plugin->notes[i]->key == key) return plugin->notes[i];
  return nullptr;
}

TEST_F(InstrumentTest, NoteOnStartsAnEngineNoteWithTheNextId) {
  AudioUnit unit = Open();
  MyPlugin *plugin = Plugin(unit);
  // The low four bits of the status byte are the channel, so 0x93 plays on channel 3.
  ASSERT_EQ(Midi(unit, 0x93, 64, 127, 10), noErr);
  ASSERT_EQ(Midi(unit, 0x90, 60, 64, 20), noErr);
  ASSERT_EQ(Render(unit, 128).status, noErr);
  ASSERT_EQ(plugin->noteCount, 2u);
  NoteRecord *first = NoteOfKey(plugin, 64);
  NoteRecord *second = NoteOfKey(plugin, 60);
  ASSERT_TRUE(first && second);
  // Ids are given out in order of arrival, starting at 1.
  EXPECT_EQ(first->id, 1u);
  EXPECT_EQ(first->channel, 3u);
  EXPECT_EQ(first->velocity, 1.0f);
  // Cents count from key 60: key 64 is four semitones above it, so 400.
  EXPECT_EQ(first->cents, 400.0f);
  EXPECT_EQ(second->id, 2u);
  EXPECT_EQ(second->channel, 0u);
  EXPECT_EQ(second->velocity, 64.0f / 127.0f);
  EXPECT_EQ(second->cents, 0.0f);
  // The render has taken every queued note event.
  EXPECT_EQ(plugin->noteEventCount, 0u);
}

TEST_F(InstrumentTest, SustainPedalDefersTheRelease) {
  AudioUnit unit = Open();
  MyPlugin *plugin = Plugin(unit);
  // Controller 64 is the sustain pedal, and 127 presses it before the note starts.
  ASSERT_EQ(Midi(unit, 0xB0, 64, 127), noErr);
  ASSERT_EQ(Midi(unit, 0x90, 60, 100), noErr);
  Render(unit, 256);
  ASSERT_EQ(Midi(unit, 0x80, 60, 0), noErr);
  Render(unit, 256);
  NoteRecord *note = NoteOfKey(plugin, 60);
  ASSERT_NE(note, nullptr);
  // The key is up but the pedal is down, so the record only remembers that a release is due.
  EXPECT_EQ(note->released, 0);
  EXPECT_EQ(note->releaseDeferred, 1);
  // 63 is the highest value that counts as pedal up.
  ASSERT_EQ(Midi(unit, 0xB0, 64, 63), noErr);
  // Looked up again with no render in between: lifting the pedal must release the note within the
  // MIDI call itself.
  note = NoteOfKey(plugin, 60);
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->released, 1);
}

TEST_F(InstrumentTest, ReleasedNoteKeepsItsObjectUntilTheEngineFinishesIt) {
  AudioUnit unit = Open();
  MyPlugin *plugin = Plugin(unit);
  MyInstrument *instrument = plugin->instrument;
  ASSERT_EQ(Midi(unit, 0x90, 60, 100), noErr);
  Render(unit, 256);
  ASSERT_EQ(Midi(unit, 0x80, 60, 0), noErr);
  Render(unit, 256);
  ASSERT_EQ(plugin->noteCount, 1u);
  EXPECT_EQ(plugin->notes[0]->released, 1);
  EXPECT_EQ(instrument->CountSoundingNotes(), 1u);
  InstrumentNote *object = nullptr;
  // The first note has id 1. The pointer into the instrument's own array stays usable after the
  // note ends, so the checks at the end can see the object become free.
  for (InstrumentNote &note : instrument->notes)
    if (note.id == 1) object = &note;
  ASSERT_NE(object, nullptr);
  EXPECT_TRUE(object->IsReleased());
  EXPECT_EQ(object->record, plugin->notes[0]);
  int blocks = 0;
  // At most 3750 blocks, or 20 seconds at 48000 Hz, so a note that never ends fails the test
  // instead of hanging it.
  while (plugin->noteCount > 0 && blocks < 48000 * 20 / 256) {
    Render(unit, 256);
    blocks++;
  }
  EXPECT_EQ(plugin->noteCount, 0u);
  EXPECT_EQ(instrument->CountSoundingNotes(), 0u);
  // Id 0 marks an object as free for another note.
  EXPECT_EQ(object->id, 0u);
  EXPECT_FALSE(object->IsSounding());
}

TEST_F(InstrumentTest, NotesFromBeforeAReinitialisationNeverEndNewOnes) {
  AudioUnit unit = Open();
  MyPlugin *plugin = Plugin(unit);
  ASSERT_EQ(Midi(unit, 0x90, 50, 100), noErr);
  Render(unit, 256);
  // No note-off is sent, so the old record is still in the engine when the unit starts again.
  ASSERT_EQ(AudioUnitUninitialize(unit), noErr);
  ASSERT_EQ(AudioUnitInitialize(unit), noErr);
  ASSERT_EQ(Midi(unit, 0x90, 62, 100), noErr);
  Render(unit, 256);
  NoteRecord *fresh = NoteOfKey(plugin, 62);
  ASSERT_NE(fresh, nullptr);
  // Numbering restarts at 1, which is also the id the old note had. When the old note ends, its id
  // alone therefore cannot tell whose object to free.
  EXPECT_EQ(fresh->id, 1u);
  // Renders until the old record is gone, for at most 1875 blocks or 10 seconds.
  for (int b = 0; b < 48000 * 10 / 256 && NoteOfKey(plugin, 50); b++) Render(unit, 256);
  EXPECT_EQ(NoteOfKey(plugin, 50), nullptr) << "the old note was released and ended";
  MyInstrument *instrument = plugin->instrument;
  EXPECT_EQ(instrument->CountSoundingNotes(), 1u) << "the new note keeps its object";
  // The same record as before, not another one started for the same key.
  ASSERT_EQ(NoteOfKey(plugin, 62), fresh);
  EXPECT_EQ(fresh->released, 0);
}

TEST_F(InstrumentTest, StolenNoteReleasesItsRecordAtOnce) {
  AudioUnit unit = Open();
  MyPlugin *plugin = Plugin(unit);
  // Keys 20 to 83 take all 64 objects, with ids 1 to 64.
  for (uint32_t key = 20; key < 20 + INSTRUMENT_NOTE_COUNT; key++) ASSERT_EQ(Midi(unit, 0x90, key, 100), noErr);
  Render(unit, 64);
  ASSERT_EQ(plugin->noteCount, 64u);
  for (uint64_t i = 0; i < plugin->noteCount; i++) EXPECT_EQ(plugin->notes[i]->released, 0);
  // The 65th note finds no free object and has to take the one of key 20, the oldest.
  ASSERT_EQ(Midi(unit, 0x90, 100, 100), noErr);
  Render(unit, 64);
  NoteRecord *oldest = NoteOfKey(plugin, 20);
  // The oldest note lost its object at once: released (or, without a voice
  // left to play it, already finished and freed).
  EXPECT_TRUE(!oldest || oldest->released);
  MyInstrument *instrument = plugin->instrument;
  bool reused = false;
  for (InstrumentNote &object : instrument->notes) {
    // Id 1 belonged to key 20 and may not remain on any object; one of them must now carry 65.
    EXPECT_NE(object.id, 1u);
    reused |= object.id == 65;
  }
  EXPECT_TRUE(reused);
  NoteRecord *newest = NoteOfKey(plugin, 100);
  ASSERT_NE(newest, nullptr);
  EXPECT_EQ(newest->id, 65u);
  EXPECT_EQ(newest->released, 0);
  // The other 63 notes must go on unreleased, so exactly one note was given up.
  for (uint32_t key = 21; key < 20 + INSTRUMENT_NOTE_COUNT; key++) {
    NoteRecord *note = NoteOfKey(plugin, key);
    ASSERT_NE(note, nullptr) << key;
    EXPECT_EQ(note->released, 0) << key;
  }
}

TEST_F(InstrumentTest, ResetDuringNotesSilencesThem) {
  AudioUnit unit = Open();
  MyPlugin *plugin = Plugin(unit);
  for (uint32_t key : {48u, 55u, 60u}) ASSERT_EQ(Midi(unit, 0x90, key, 100), noErr);
  RenderSeconds(unit, 0.2);
  ASSERT_EQ(AudioUnitReset(unit, kAudioUnitScope_Global, 0), noErr);
  // Checked before any render, so the reset itself must have released the notes.
  for (uint64_t i = 0; i < plugin->noteCount; i++) EXPECT_EQ(plugin->notes[i]->released, 1);
  std::vector<float> tail = RenderSeconds(unit, 10);
  EXPECT_EQ(plugin->noteCount, 0u);
  // Covers the last 4800 samples of the ten seconds, leaving the releases and effects time to die
  // away.
  EXPECT_LT(AudioPeak(tail.data() + tail.size() - 4800, 4800), 1e-4f);
  // Playing again after the reset.
  ASSERT_EQ(Midi(unit, 0x90, 60, 100), noErr);
  std::vector<float> again = RenderSeconds(unit, 0.2);
  EXPECT_GT(AudioPeak(again.data(), again.size()), 0.01f);
}

TEST_F(InstrumentTest, ParametersSetFromAnotherThreadWhileRendering) {
  AudioUnit unit = Open();
  ASSERT_EQ(Midi(unit, 0x90, 60, 100), noErr);
  std::atomic<bool> done{false};
  std::atomic<uint64_t> sets{0};
  std::thread setter([&] {
    // Walks through all parameters again and again. Continuous ones get values from 0 to 0.99,
    // while the others are set to their default, so the patch keeps its modes as the values
    // change.
    for (uint32_t n = 0; !done.load(); n++) {
      AudioUnitParameterID id = n % PARAMETER_COUNT;
      float value = ParameterIsContinuousKind(ParameterTable[id].kind) ? (n % 100) / 100.0f
                                                                          : ParameterTable[id].defaultValue;
      if (AudioUnitSetParameter(unit, id, kAudioUnitScope_Global, 0, value, 0) == noErr) sets++;
    }
  });
  for (int b = 0; b < 2000; b++) {
    RenderedBlock block = Render(unit, 64);
    ASSERT_EQ(block.status, noErr);
    ASSERT_EQ(AudioNonFiniteCount(block.buffers[0].data(), 64), 0u);
  }
  // Set before the join, because the setter loops until it sees the flag.
  done = true;
  setter.join();
  EXPECT_GT(sets.load(), 0u);
  // With the setter finished, no other thread can overwrite this value before it is saved.
  ASSERT_EQ(AudioUnitSetParameter(unit, PARAM_MASTER_VOLUME, kAudioUnitScope_Global, 0, 0.125f, 0), noErr);
  std::vector<uint8_t> blob = SavedBlob(unit);
  ASSERT_GE(blob.size(), 16128u);
  float saved;
  // The values start at byte 128 (8 + 20 + 100) with four bytes each, so id 3 would be at 140.
  memcpy(&saved, blob.data() + 8 + 20 + 100 + 4 * PARAM_MASTER_VOLUME, 4);
  EXPECT_EQ(saved, 0.125f);
  // Saving applied the waiting host values and left the inbox empty.
  EXPECT_EQ(Plugin(unit)->hostParametersPending, 0);
}

TEST_F(InstrumentTest, MidiFromAnotherThreadWhileRenderingAndResetting) {
  AudioUnit unit = Open();
  std::atomic<bool> done{false};
  std::thread player([&] {
    // The last message starts key 67 on channel 1 and nothing in the list ends it, so the resets
    // have to.
    const uint32_t messages[][3] = {{0x90, 60, 100}, {0xB0, 64, 127}, {0xE0, 0, 90}, {0x80, 60, 0},
                                    {0xB0, 1, 64},   {0xB0, 64, 0},   {0xD0, 40, 0}, {0x91, 67, 80}};
    for (uint32_t n = 0; !done.load(); n++) {
      const uint32_t *m = messages[n % 8];
      // The last argument runs from 0 to 63, which stays within one block of 64 frames.
      Midi(unit, m[0], m[1], m[2], n % 64);
    }
  });
  for (int b = 0; b < 1500; b++) {
    RenderedBlock block = Render(unit, 64);
    ASSERT_EQ(block.status, noErr);
    ASSERT_EQ(AudioNonFiniteCount(block.buffers[0].data(), 64), 0u);
    // True for block 99, 199 and so on up to 1499, which makes 15 resets while the other thread
    // plays.
    if (b % 100 == 99) {
      ASSERT_EQ(AudioUnitReset(unit, kAudioUnitScope_Global, 0), noErr);
    }
  }
  done = true;
  player.join();
  ASSERT_EQ(AudioUnitReset(unit, kAudioUnitScope_Global, 0), noErr);
  // The player may have stopped between pedal down and pedal up, so the pedal is lifted here
  // before the wait for the notes to end.
  ASSERT_EQ(Midi(unit, 0xB0, 64, 0), noErr);
  RenderSeconds(unit, 12);
  EXPECT_EQ(Plugin(unit)->noteCount, 0u) << "no note hangs";
}

TEST_F(InstrumentTest, TwoInstancesPlayIndependently) {
  AudioUnit a = Open();
  AudioUnit b = Open();
  ASSERT_EQ(Midi(a, 0x90, 60, 100), noErr);
  for (int n = 0; n < 40; n++) {
    RenderedBlock first = Render(a, 256);
    RenderedBlock second = Render(b, 256);
    // Exactly zero, not just quiet: this instance has received no note, so any sound would have
    // leaked from the other one.
    EXPECT_EQ(AudioPeak(second.buffers[0].data(), 256), 0.0f);
    EXPECT_EQ(AudioPeak(second.buffers[1].data(), 256), 0.0f);
    // Only the last block is checked for sound, when the note has had 39 blocks to build up.
    if (n == 39) {
      EXPECT_GT(AudioPeak(first.buffers[0].data(), 256), 0.01f);
    }
  }
  EXPECT_EQ(Plugin(b)->noteCount, 0u);
  // The first instance is closed before the second plays, which shows that closing one leaves the
  // other working.
  Close(a);
  ASSERT_EQ(Midi(b, 0x90, 60, 100), noErr);
  std::vector<float> left = RenderSeconds(b, 0.2);
  EXPECT_GT(AudioPeak(left.data(), left.size()), 0.01f);
}

}  // namespace
