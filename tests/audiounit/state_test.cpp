// The saved state: the dictionary and blob of a fresh instance field by
// field, round trips between instances, and restores of hostile states.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <math.h>
#include <string.h>

#include "content/editor_hook.h"
#include "engine/instance.h"
#include "engine/parameter_table.h"
#include "engine/patch_extras.h"
#include "engine/patch_record.h"
#include "hosts/audiounit/instrument.h"
#include "tests/audiounit/plugin_fixture.h"
#include "tests/support/audio_analysis.h"
#include "tests/support/instance_fixture.h"

namespace {

// Checks the saved state at the level of bytes and of the live instance. Most tests take a blob
// with SavedBlob, change its record through EditedBlob or cut its tail, restore it, then compare
// the parameters, the host's view and a new save. Two kinds of refusal are kept apart: a bad
// header or record leaves the instance untouched, while a good record with unreadable per-patch
// data puts it back to the default patch. Both return kAudioUnitErr_InvalidPropertyValue, so the
// status alone does not tell them apart.
class StateTest : public PluginTest {};

// The blob is eight zero bytes, then the PatchRecord from byte 8 up to 16127, then the per-patch
// stream from 16128 to the end.
constexpr size_t RecordAt = 8;
constexpr size_t ExtrasAt = 16128;
// Taken from the struct with offsetof, so reads of single values from raw bytes follow the
// record's layout.
constexpr size_t ValuesAt = RecordAt + offsetof(PatchRecord, program) + offsetof(PatchProgram, data);

// The default per-patch data stream as this build's own instance writes it.
std::vector<uint8_t> DefaultExtrasStream() {
  MyPlugin *instance = TestInstanceNew();
  EXPECT_NE(instance, nullptr);
  if (!instance) return {};
  // The extras are destroyed and created again, so the stream describes newly made ones and
  // nothing the instance set up earlier.
  SynthEditorHookSend(instance, HOOK_EXTRAS_DESTROY, nullptr);
  SynthEditorHookSend(instance, HOOK_EXTRAS_CREATE, nullptr);
  MemoryStream stream = {};
  StreamCallbacks writer = MemoryStreamWriter(&stream);
  EXPECT_EQ(SynthEditorHookSend(instance, HOOK_EXTRAS_SAVE, &writer), 0);
  // After writing, position is the number of bytes written. They are copied here because the
  // stream's memory is freed next.
  std::vector<uint8_t> bytes(stream.data, stream.data + stream.position);
  MemoryStreamFree(&stream);
  TestInstanceDelete(instance);
  return bytes;
}

int32_t NumberOf(CFDictionaryRef dictionary, const char *key) {
  CFTypeRef value = CFDictionaryGetValueForText(dictionary, key);
  EXPECT_EQ(CFGetTypeID(value), kCFNumberTypeID) << key;
  // EXPECT does not stop the function, so the type is tested again before the cast; a wrong type
  // gives 0 along with the recorded failure.
  if (CFGetTypeID(value) != kCFNumberTypeID) return 0;
  EXPECT_EQ(CFNumberGetType(static_cast<CFNumberRef>(value)), kCFNumberSInt32Type) << key;
  int32_t number = 0;
  CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberSInt32Type, &number);
  return number;
}

TEST_F(StateTest, FreshInstanceStateByteForByte) {
  AudioUnit unit = Open();
  CFPropertyListRef state = nullptr;
  uint32_t size = sizeof(state);
  ASSERT_EQ(AudioUnitGetProperty(unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &state, &size), noErr);
  CFDictionaryRef dictionary = static_cast<CFDictionaryRef>(state);
  ASSERT_EQ(CFGetTypeID(state), kCFDictionaryTypeID);
  // Five entries are checked by name below; the sixth is "data", which SavedBlob reads.
  EXPECT_EQ(CFDictionaryGetCount(dictionary), 6);
  EXPECT_EQ(NumberOf(dictionary, "version"), 1);
  EXPECT_EQ(NumberOf(dictionary, "type"), static_cast<int32_t>(FourCharCode("aumu")));
  EXPECT_EQ(NumberOf(dictionary, "subtype"), static_cast<int32_t>(FourCharCode("slvn")));
  EXPECT_EQ(NumberOf(dictionary, "manufacturer"), static_cast<int32_t>(FourCharCode("Kovl")));
  CFTypeRef name = CFDictionaryGetValueForText(dictionary, "name");
  ASSERT_EQ(CFGetTypeID(name), kCFStringTypeID);
  EXPECT_STREQ(CFStringGetCStringPtr(static_cast<CFStringRef>(name)), "User Patch");
  // The string compared above belongs to the dictionary, so the release has to wait until after
  // that comparison.
  CFRelease(state);

  std::vector<uint8_t> blob = SavedBlob(unit);
  std::vector<uint8_t> extras = DefaultExtrasStream();
  ASSERT_FALSE(extras.empty());
  // Fatal, because the memcmp calls below read up to this size from both vectors.
  ASSERT_EQ(blob.size(), ExtrasAt + extras.size());
  // The whole expected blob, built field by field.
  std::vector<uint8_t> expected(ExtrasAt, 0);
  PatchRecord record;
  // Zeroing the whole record gives the program index, the reserved field, the rest of the name and
  // the values past PARAMETER_COUNT their expected zeros.
  memset(&record, 0, sizeof(record));
  record.magic = MAGIC_PATCH_RECORD;
  record.version = PATCH_VERSION;
  strcpy(record.program.name, "init");
  for (int32_t i = 0; i < PARAMETER_COUNT; i++) record.program.data[i] = ParameterTable[i].defaultValue;
  memcpy(expected.data() + RecordAt, &record, sizeof(record));
  expected.insert(expected.end(), extras.begin(), extras.end());
  struct Field {
    const char *name;
    size_t offset, size;
  };
  // The blob is cut into adjoining ranges, each starting where the one before ends, so a mismatch
  // is reported by the name of the field and not as one large difference.
  const Field fields[] = {
      {"zero word", 0, 8},
      {"magic", RecordAt, 8},
      {"version", RecordAt + 8, 8},
      {"program index", RecordAt + 16, 2},
      {"reserved", RecordAt + 18, 2},
      {"name", RecordAt + 20, PATCH_NAME_SIZE},
      {"parameter values", ValuesAt, PARAMETER_COUNT * 4},
      {"further data", ValuesAt + PARAMETER_COUNT * 4, (PATCH_DATA_COUNT - PARAMETER_COUNT) * 4},
      {"per-patch data", ExtrasAt, extras.size()},
  };
  size_t covered = 0;
  for (const Field &field : fields) {
    EXPECT_EQ(0, memcmp(blob.data() + field.offset, expected.data() + field.offset, field.size)) << field.name;
    covered += field.size;
  }
  // The sizes must add up to the whole blob; a field added to the record but not to the table
  // shows up here as uncompared bytes.
  EXPECT_EQ(covered, blob.size());
  EXPECT_EQ(blob[RecordAt + 20], 'i');
  // The expected stream comes from this build's own code, so a new stream version would change
  // both sides alike. The literal 2 is what catches it.
  EXPECT_EQ(extras[0], 2) << "the per-patch data stream's version byte";
}

// A state blob made from a fresh instance's, with its record edited.
std::vector<uint8_t> EditedBlob(std::vector<uint8_t> blob, void (*edit)(PatchRecord *record)) {
  // The record is edited in an aligned local copy, as a byte vector's offset 8 should not be used
  // as a PatchRecord directly. The blob is taken by value, so the caller's stays as it was, and it
  // must hold a full record. The edit is a plain function pointer, so lambdas passed here cannot
  // capture.
  PatchRecord record;
  memcpy(&record, blob.data() + RecordAt, sizeof(record));
  edit(&record);
  memcpy(blob.data() + RecordAt, &record, sizeof(record));
  return blob;
}

TEST_F(StateTest, RestoredValuesAreNormalised) {
  AudioUnit unit = Open();
  Render(unit, 64);  // takes the reset the first patch requested
  // Starting from 0 is what gives the last check of this test its meaning.
  ASSERT_EQ(Plugin(unit)->resetRequested, 0);
  std::vector<uint8_t> blob = EditedBlob(SavedBlob(unit), [](PatchRecord *record) {
    record->program.data[PARAM_AMP_RELEASE_TIME] = 1.5f;
    record->program.data[PARAM_MASTER_VOLUME] = -0.5f;
    record->program.data[PARAM_FILTER_MODE] = 2.7f;
    record->program.data[PARAM_EFFECT_SLOT_1] = 1e12f;
    record->program.data[PARAM_AMP_SUSTAIN_LEVEL] = NAN;
    record->program.data[PARAM_FILTER_MODE + 1] = -INFINITY;
    record->program.data[400] = 7.25f;  // beyond the parameters: kept as it is
    // Fills the name to its last byte with no terminator; the restore has to put one in, which
    // leaves the 99 characters expected below.
    memset(record->program.name, 'x', PATCH_NAME_SIZE);
    // An older version is accepted, and the patch then carries PATCH_VERSION.
    record->version = 3;
  });
  ASSERT_EQ(RestoreBlob(unit, blob), noErr);
  MyPlugin *plugin = Plugin(unit);
  struct Expected {
    int32_t index;
    float value;
  };
  // Out-of-range values are clamped (1.5 to 1, -0.5 to 0, 1e12 to 65536), the mode loses its
  // fraction (2.7 to 2), and NaN and minus infinity both end as 0.
  const Expected expected[] = {
      {PARAM_AMP_RELEASE_TIME, 1.0f}, {PARAM_MASTER_VOLUME, 0.0f}, {PARAM_FILTER_MODE, 2.0f},
      {PARAM_EFFECT_SLOT_1, 65536.0f}, {PARAM_AMP_SUSTAIN_LEVEL, 0.0f}, {PARAM_FILTER_MODE + 1, 0.0f},
  };
  for (const Expected &e : expected) {
    SCOPED_TRACE(e.index);
    // The value must agree in the three copies the instance keeps and in what the host reads back.
    EXPECT_EQ(plugin->parameters[e.index], e.value);
    EXPECT_EQ(plugin->renderParameters[e.index], e.value);
    EXPECT_EQ(plugin->currentPatch.program.data[e.index], e.value);
    // No expected value is negative, so a call that leaves hosted unwritten cannot pass.
    AudioUnitParameterValue hosted = -1;
    EXPECT_EQ(AudioUnitGetParameter(unit, e.index, kAudioUnitScope_Global, 0, &hosted), noErr);
    EXPECT_EQ(hosted, e.value);
  }
  EXPECT_EQ(plugin->currentPatch.program.data[400], 7.25f);
  EXPECT_EQ(strlen(plugin->currentPatch.program.name), 99u);
  EXPECT_EQ(plugin->currentPatch.version, PATCH_VERSION);
  EXPECT_EQ(plugin->resetRequested, 0) << "a successful restore requests no engine reset";
}

// Runs a restore on another thread, so a restore that never returns fails
// the test at once instead of hanging it.
OSStatus RestoreWithin(const std::function<OSStatus()> &restore) {
  // The async policy forces a real thread; a deferred task would not start until get, and wait_for
  // would never report ready.
  auto running = std::async(std::launch::async, restore);
  if (running.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    ADD_FAILURE() << "the restore did not return";
    // Returning would not help either: the destructor of a future from std::async waits for its
    // task.
    abort();  // the hung restore holds the instance: nothing can be cleaned up
  }
  return running.get();
}

float AudioPeakOf(const std::vector<float> &samples) { return AudioPeak(samples.data(), samples.size()); }

class HostileStateTest : public StateTest {};

TEST_F(HostileStateTest, RefusedStatesLeaveTheInstanceAsItWas) {
  AudioUnit unit = Open();
  // A state of its own first, so "as it was" is not the default.
  std::vector<uint8_t> own = EditedBlob(SavedBlob(unit), [](PatchRecord *record) {
    record->program.data[PARAM_MASTER_VOLUME] = 0.3f;
    strcpy(record->program.name, "Own");
  });
  ASSERT_EQ(RestoreBlob(unit, own), noErr);
  std::vector<uint8_t> before = SavedBlob(unit);
  // An accepted state saves back byte for byte, so any later difference from before must come from
  // a refused restore.
  ASSERT_EQ(before, own);

  struct Case {
    const char *name;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> firstWord = own;
  // Any nonzero byte among the first eight makes the blob foreign, even with an intact record
  // behind it.
  firstWord[3] = 1;
  // Each case breaks one thing in an otherwise good blob or cuts it before the record is complete;
  // the longest cut has 16127 bytes, one less than ExtrasAt.
  std::vector<Case> cases = {
      {"empty", {}},
      {"the zero word only", std::vector<uint8_t>(8, 0)},
      {"one byte short of the record", std::vector<uint8_t>(own.begin(), own.begin() + ExtrasAt - 1)},
      {"first word not zero", firstWord},
      {"foreign magic", EditedBlob(own, [](PatchRecord *record) { record->magic = MAGIC_PATCH_FILE; })},
      {"version 15", EditedBlob(own, [](PatchRecord *record) { record->version = 15; })},
      {"version far above", EditedBlob(own, [](PatchRecord *record) { record->version = ~0ull; })},
      {"program index 1", EditedBlob(own, [](PatchRecord *record) { record->programIndex = 1; })},
      {"program index 65535", EditedBlob(own, [](PatchRecord *record) { record->programIndex = 65535; })},
  };
  MyPlugin *plugin = Plugin(unit);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RestoreWithin([&] { return RestoreBlob(unit, c.bytes); }), kAudioUnitErr_InvalidPropertyValue);
    EXPECT_EQ(SavedBlob(unit), before);
    // The live parameter is checked as well as the saved bytes, so a half-applied restore is
    // noticed.
    EXPECT_EQ(plugin->parameters[PARAM_MASTER_VOLUME], 0.3f);
  }

  // Values of the wrong type: not a dictionary, no "data", "data" not data.
  CFNumberRef number = CFNumberCreate(kCFNumberSInt32Type, &plugin->noteCount);
  CFMutableDictionaryRef empty = CFDictionaryCreateMutable();
  CFMutableDictionaryRef wrongType = CFDictionaryCreateMutable();
  CFDictionarySetValueForText(wrongType, "data", number);
  // In order: a null reference, a number in place of the dictionary, a dictionary without "data",
  // and one whose "data" is a number.
  CFPropertyListRef values[] = {nullptr, number, empty, wrongType};
  for (CFPropertyListRef value : values) {
    EXPECT_EQ(RestoreValue(unit, value), kAudioUnitErr_InvalidPropertyValue);
    EXPECT_EQ(SavedBlob(unit), before);
  }
  CFRelease(number);
  CFRelease(empty);
  CFRelease(wrongType);
}

TEST_F(HostileStateTest, UnreadablePerPatchDataResetsToTheDefaultPatch) {
  AudioUnit unit = Open();
  MyPlugin *plugin = Plugin(unit);
  // Saved before anything is changed, so it serves as the default state each failed restore must
  // return to.
  std::vector<uint8_t> fresh = SavedBlob(unit);
  std::vector<uint8_t> own = EditedBlob(fresh, [](PatchRecord *record) {
    record->program.data[PARAM_MASTER_VOLUME] = 0.3f;
    strcpy(record->program.name, "Own");
  });
  struct Case {
    const char *name;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> zeroVersion = own;
  // The stream's first byte is its version.
  zeroVersion[ExtrasAt] = 0;
  // The record is complete in each case, so the restore gets past it and fails in the stream: no
  // bytes at all, one byte missing at the end, or a version of 0.
  const Case cases[] = {
      {"no per-patch data", std::vector<uint8_t>(own.begin(), own.begin() + ExtrasAt)},
      {"per-patch data cut short", std::vector<uint8_t>(own.begin(), own.end() - 1)},
      {"per-patch data of version 0", zeroVersion},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Every round starts from the own state again, since the round before left the default patch;
    // otherwise a restore that did nothing would pass.
    ASSERT_EQ(RestoreBlob(unit, own), noErr);
    ASSERT_EQ(plugin->parameters[PARAM_MASTER_VOLUME], 0.3f);
    EXPECT_EQ(RestoreWithin([&] { return RestoreBlob(unit, c.bytes); }), kAudioUnitErr_InvalidPropertyValue);
    EXPECT_EQ(SavedBlob(unit), fresh);
    EXPECT_STREQ(plugin->currentPatch.program.name, "init");
    // Unlike a successful restore, falling back to the default patch leaves an engine reset
    // requested.
    EXPECT_EQ(plugin->resetRequested, 1);
    AudioUnitParameterValue hosted = -1;
    EXPECT_EQ(AudioUnitGetParameter(unit, PARAM_MASTER_VOLUME, kAudioUnitScope_Global, 0, &hosted), noErr);
    EXPECT_EQ(hosted, ParameterTable[PARAM_MASTER_VOLUME].defaultValue);
    // The instance still plays.
    ASSERT_EQ(Midi(unit, 0x90, 60, 100), noErr);
    std::vector<float> left = RenderSeconds(unit, 0.1);
    EXPECT_GT(AudioPeakOf(left), 0.0f);
    // Releases the key, so the next round does not begin with it held.
    ASSERT_EQ(Midi(unit, 0x80, 60, 0), noErr);
  }
}

TEST_F(StateTest, HostValuesSetBeforeARestoreDoNotComeBack) {
  AudioUnit unit = Open();
  MyPlugin *plugin = Plugin(unit);
  std::vector<uint8_t> state = EditedBlob(SavedBlob(unit), [](PatchRecord *record) {
    record->program.data[PARAM_MASTER_VOLUME] = 0.3f;
  });
  // The first pass restores a readable state and expects its 0.3; the second restores one without
  // per-patch data and expects the default. The host's 0.9 must survive neither.
  for (bool readable : {true, false}) {
    SCOPED_TRACE(readable);
    ASSERT_EQ(AudioUnitSetParameter(unit, PARAM_MASTER_VOLUME, kAudioUnitScope_Global, 0, 0.9f, 0), noErr);
    // Confirms that the host's value is still waiting; without that the test would prove nothing.
    ASSERT_EQ(plugin->hostParametersPending, 1);
    std::vector<uint8_t> bytes = readable ? state : std::vector<uint8_t>(state.begin(), state.begin() + ExtrasAt);
    EXPECT_EQ(RestoreBlob(unit, bytes), readable ? noErr : kAudioUnitErr_InvalidPropertyValue);
    float expected = readable ? 0.3f : ParameterTable[PARAM_MASTER_VOLUME].defaultValue;
    EXPECT_EQ(plugin->hostParametersPending, 0);
    // A host value still pending would be taken over by a render, so the check of renderParameters
    // comes after one.
    Render(unit, 64);
    EXPECT_EQ(plugin->renderParameters[PARAM_MASTER_VOLUME], expected);
    std::vector<uint8_t> saved = SavedBlob(unit);
    float value;
    // Values are 4-byte floats in index order; memcpy reads one without needing the byte offset to
    // be aligned.
    memcpy(&value, saved.data() + ValuesAt + 4 * PARAM_MASTER_VOLUME, 4);
    EXPECT_EQ(value, expected);
  }
}

TEST_F(StateTest, StateOfOneInstanceRestoredIntoAnotherRendersTheSame) {
  AudioUnit source = Open();
  std::vector<uint8_t> blob = EditedBlob(SavedBlob(source), [](PatchRecord *record) {
    record->program.data[PARAM_FILTER_MODE] = 1;
    record->program.data[PARAM_AMP_RELEASE_TIME] = 0.2f;
    strcpy(record->program.name, "Moved");
  });
  // A changed curve travels in the per-patch data.
  ASSERT_EQ(RestoreBlob(source, blob), noErr);
  MyPlugin *from = Plugin(source);
  // Changed in the source instance only, so the copy can get 0.75 by no other way than the saved
  // bytes.
  from->extras->curves[0].points[0].y = 0.75f;
  std::vector<uint8_t> saved = SavedBlob(source);

  AudioUnit copy = Open();
  ASSERT_EQ(RestoreBlob(copy, saved), noErr);
  // Saving the copy again must give the same bytes, which also covers fields not compared one by
  // one below.
  EXPECT_EQ(SavedBlob(copy), saved);
  MyPlugin *to = Plugin(copy);
  EXPECT_STREQ(to->currentPatch.program.name, "Moved");
  EXPECT_EQ(0, memcmp(to->parameters, from->parameters, sizeof(to->parameters)));
  EXPECT_EQ(to->extras->curves[0].points[0].y, 0.75f);

  // Both from a reset, the same notes give the same audio.
  for (AudioUnit unit : {source, copy}) {
    ASSERT_EQ(AudioUnitReset(unit, kAudioUnitScope_Global, 0), noErr);
    // Both units run the same steps: 0.05 s is 2400 samples, so 10 blocks of 256, and each clock
    // stands at 2560 when the note starts.
    RenderSeconds(unit, 0.05);
    ASSERT_EQ(RestoreBlob(unit, saved), noErr);
    ASSERT_EQ(Midi(unit, 0x90, 60, 100), noErr);
  }
  std::vector<float> a = RenderSeconds(source, 0.5);
  std::vector<float> b = RenderSeconds(copy, 0.5);
  // Two silent renders would also be equal, so the peak is checked first.
  EXPECT_GT(AudioPeakOf(a), 0.01f);
  // The comparison is exact, sample by sample, with no tolerance.
  EXPECT_EQ(a, b);
}

}  // namespace
