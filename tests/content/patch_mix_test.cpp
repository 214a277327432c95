// Mixing a patch file into the current patch through real files: the halfway
// rule for continuous values, either side for other writable kinds, untouched
// read-only kinds, name, per-patch data and history, and refused files.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "base/file.h"
#include "content/patch.h"
#include "engine/instance.h"
#include "engine/parameter_table.h"
#include "platform/toolkit/headless/headless.h"
#include "tests/support/instance_fixture.h"

namespace {

// Mixes saved patch files into a live instance and checks which values move, which stay and which
// files are refused. SaveFile writes the other side of the mix from a second, temporary instance,
// so the fixture's own patch is untouched until Mix runs. Mix opens the file and hands over both
// descriptor and path, and MixRefused does the same for files that must end in one alert.
// Parameter values live in two places, the live parameters and the current patch, and a mix has to
// keep them equal.
class PatchMixTest : public LiveInstanceTest {
 protected:
  void SetUp() override {
    ToolkitHeadlessReset();
    LiveInstanceTest::SetUp();
    if (HasFatalFailure()) return;
  }
  void TearDown() override {
    // The counts are read before the reset. An alert that nobody announced fails the test, and so
    // does an announced one that never came.
    EXPECT_EQ(ToolkitHeadlessUnexpectedCount(), 0u);
    EXPECT_EQ(ToolkitHeadlessUnusedExpectationCount(), 0u);
    ToolkitHeadlessReset();
    LiveInstanceTest::TearDown();
  }
  // Saves a fresh instance's patch, with set applied to its values, as "mix.synthpatch".
  template <typename Set>
  std::wstring SaveFile(Set set) {
    // The values are changed in the current patch, which is what gets saved; the live parameters
    // of this instance stay as they were.
    MyPlugin *other = TestInstanceNew();
    set(other->currentPatch.program.data);
    std::wstring path = Widen(Path("mix.synthpatch"));
    EXPECT_TRUE(PatchSave(other, path.c_str(), false));
    TestInstanceDelete(other);
    return path;
  }
  void Mix(const std::wstring &path) { PatchMixFromFile(instance, 0, FileOpenRead(path.c_str()), path.c_str()); }
  // Mixes a file that must be refused with the message.
  void MixRefused(const std::wstring &path, int descriptor, const char *message) {
    ToolkitHeadlessExpectAlert(0);
    // Dialogs are numbered from 0, so the count before the call is the index of the dialog it
    // adds.
    uint64_t before = ToolkitHeadlessDialogCount();
    PatchMixFromFile(instance, 0, descriptor, path.c_str());
    ASSERT_EQ(ToolkitHeadlessDialogCount(), before + 1);
    EXPECT_EQ(ToolkitHeadlessDialogAt(before)->message, message);
  }
};

}  // namespace

TEST_F(PatchMixTest, IdenticalPatchChangesNothing) {
  std::wstring path = SaveFile([](float *) {});
  // The whole record is compared byte by byte. Halfway between two equal values is the same value,
  // and either side of an equal pair is the same too, so no seed is needed.
  PatchRecord before = instance->currentPatch;
  Mix(path);
  EXPECT_EQ(memcmp(&before, &instance->currentPatch, sizeof(PatchRecord)), 0);
}

TEST_F(PatchMixTest, ContinuousValuesMeetHalfwayAndOthersTakeEitherSide) {
  instance->parameters[PARAM_FILTER_CUTOFF] = instance->currentPatch.program.data[PARAM_FILTER_CUTOFF] = 0.2f;
  std::wstring path = SaveFile([](float *v) {
    v[PARAM_FILTER_CUTOFF] = 0.6f;
    v[PARAM_FILTER_MODE] = 3;
  });
  float mode = instance->parameters[PARAM_FILTER_MODE];
  // If the instance already had mode 3, the two sides could not be told apart.
  ASSERT_NE(mode, 3.0f);
  bool tookFile = false, keptOwn = false;
  for (unsigned seed = 1; seed <= 16; seed++) {
    // Both copies are put back before each round, since the last mix changed them. Without this a
    // second round would start at 0.4 and meet 0.6 at 0.5.
    instance->parameters[PARAM_FILTER_CUTOFF] = instance->currentPatch.program.data[PARAM_FILTER_CUTOFF] = 0.2f;
    instance->parameters[PARAM_FILTER_MODE] = instance->currentPatch.program.data[PARAM_FILTER_MODE] = mode;
    // A fixed seed makes the choice of side repeatable; sixteen seeds give both sides a chance to
    // turn up.
    srand(seed);
    Mix(path);
    // Halfway between 0.2 and 0.6 is 0.4, compared with a tolerance for float rounding.
    EXPECT_FLOAT_EQ(instance->parameters[PARAM_FILTER_CUTOFF], 0.4f);
    EXPECT_FLOAT_EQ(instance->currentPatch.program.data[PARAM_FILTER_CUTOFF], 0.4f);
    float got = instance->parameters[PARAM_FILTER_MODE];
    EXPECT_TRUE(got == 3.0f || got == mode) << got;
    EXPECT_EQ(instance->currentPatch.program.data[PARAM_FILTER_MODE], got);
    tookFile |= got == 3.0f;
    keptOwn |= got == mode;
  }
  EXPECT_TRUE(tookFile && keptOwn);
}

TEST_F(PatchMixTest, ReadOnlyKindsNameAndPerPatchDataStay) {
  std::wstring path = SaveFile([](float *v) {
    // Continuous values go to 0.75 and the other kinds to their maximum, so that a read-only value
    // wrongly taken from the file is likely to show.
    for (int i = 0; i < PARAMETER_COUNT; i++)
      v[i] = ParameterIsContinuousKind(ParameterTable[i].kind) ? 0.75f
                                                         : ParameterKindTable[ParameterTable[i].kind].maximum;
  });
  strcpy(instance->currentPatch.program.name, "Mine");
  float before[PARAMETER_COUNT];
  memcpy(before, instance->parameters, sizeof(before));
  // The pointer is compared afterwards, so this checks that the mix keeps the same per-patch data
  // object.
  PatchExtras *extras = instance->extras;
  Mix(path);
  int readOnly = 0;
  for (int i = 0; i < PARAMETER_COUNT; i++) {
    if (ParameterIsHostWritableKind(ParameterTable[i].kind)) continue;
    readOnly++;
    EXPECT_EQ(instance->parameters[i], before[i]) << i;
  }
  // Guards against a table without read-only kinds, where the loop above would check nothing.
  EXPECT_GT(readOnly, 0);
  EXPECT_STREQ(instance->currentPatch.program.name, "Mine");
  EXPECT_EQ(instance->extras, extras);
}

TEST_F(PatchMixTest, UnreadableAndUnsupportedFilesAreRefused) {
  MixRefused(Widen(Path("none.synthpatch")), -1, "The selected file could not be accessed.");

  std::wstring path = SaveFile([](float *) {});
  std::string bytes = ReadFile("mix.synthpatch");
  // Each case spoils one thing in a valid file: one byte short of the 16120-byte record, a zeroed
  // magic, version 15 where 14 is current, or ten million extra bytes, which give the access
  // message instead.
  struct Case {
    const char *name;
    std::string content;
    const char *message;
  } cases[] = {
      {"short.synthpatch", bytes.substr(0, 16119), "The selected file did not contain a supported patch."},
      {"magic.synthpatch", std::string(8, '\0') + bytes.substr(8), "The selected file did not contain a supported patch."},
      {"newer.synthpatch", bytes.substr(0, 8) + std::string("\x0f\0\0\0\0\0\0\0", 8) + bytes.substr(16),
       "The selected file did not contain a supported patch."},
      {"huge.synthpatch", bytes + std::string(10000000, '\0'), "The selected file could not be accessed."},
  };
  for (const Case &c : cases) {
    WriteFile(c.name, c.content);
    std::wstring wide = Widen(Path(c.name));
    MixRefused(wide, FileOpenRead(wide.c_str()), c.message);
  }
  ToolkitHeadlessExpectAlert(0);  // a file that vanished after the panel chose it
  std::wstring gone = Widen(Path("gone.synthpatch"));
  WriteFile("gone.synthpatch", bytes);
  FileHandle file = FileOpenRead(gone.c_str());
  // The file is opened first and removed after, so the descriptor is valid while the path leads
  // nowhere. The mix must still be refused.
  remove(Path("gone.synthpatch").c_str());
  PatchMixFromFile(instance, 0, file, gone.c_str());
  EXPECT_EQ(ToolkitHeadlessDialogAt(ToolkitHeadlessDialogCount() - 1)->message, "The selected file could not be accessed.");
}
