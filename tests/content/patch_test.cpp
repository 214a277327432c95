// Patch files through real files in a temporary HOME: save and load, the
// byte layout, hostile files, naming, the history and the init patch.
#include "base/preferences.h"
#include "content/patch.h"
#include "engine/patch_extras.h"
#include "engine/instance.h"
#include "ui/editor_state.h"
#include "platform/instance_lifecycle.h"
#include "editor/editor_lifecycle.h"
#include "ui/user_folders.h"
#include "platform/toolkit/headless/headless.h"
#include "platform/toolkit/toolkit.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_home.h"

#include <fcntl.h>
#include <math.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include "editor/editor_page.h"

namespace {

// Drives patch saving, loading, naming, history and the init patch against real files, and checks
// the file bytes as well as the instance. The fixture gives each test a zero-filled, initialised
// instance in a temporary home, and a fresh second instance supplies reference files that changes
// to the first cannot affect. Tests of bad input take such a file, alter bytes at fixed offsets
// with Put and load the result. Dialogs have to be announced before the call that shows them, and
// TearDown fails a test whose announced and shown dialogs do not match.
const char NotLoaded[] = "The selected file could not be accessed. The patch was not loaded.";
const char NotSupported[] = "The selected file did not contain a supported patch.";
const char NotWritten[] = "The selected file could not be written. The patch was not saved.";

class PatchTest : public TempHome {
 protected:
  // The temporary home and the dialog reset come before the instance, so that initialising it
  // already runs under both.
  void SetUp() override {
    TempHome::SetUp();
    ToolkitHeadlessReset();
    instance = NewInstance();
  }
  void TearDown() override {
    // The instance goes before the dialog counts are read, so a dialog raised while it is
    // destroyed is counted too.
    DeleteInstance(instance);
    EXPECT_EQ(ToolkitHeadlessUnexpectedCount(), 0u);
    EXPECT_EQ(ToolkitHeadlessUnusedExpectationCount(), 0u);
    ToolkitHeadlessReset();
    TempHome::TearDown();
  }
  static MyPlugin *NewInstance() {
    // InstanceInitialise gets zero-filled memory, and DeleteInstance pairs InstanceDestroy with
    // free to match.
    MyPlugin *p = static_cast<MyPlugin *>(calloc(1, sizeof(MyPlugin)));
    InstanceInitialise(p);
    return p;
  }
  static void DeleteInstance(MyPlugin *p) {
    InstanceDestroy(p);
    free(p);
  }
  // A null from means the fixture's instance. The failed ASSERT of a helper ends just the helper,
  // so the calling test goes on.
  void Save(const std::string &relative, MyPlugin *from = nullptr) {
    from = from ? from : instance;
    std::wstring path = Widen(Path(relative));
    ASSERT_TRUE(PatchSave(from, path.c_str(), false));
  }
  bool Load(const std::string &relative, bool showErrors = true) {
    return PatchLoadFromPath(instance, Widen(Path(relative)).c_str(), showErrors);
  }
  // Loads a file that must be refused with the message.
  void LoadRefused(const std::string &relative, const char *message) {
    ToolkitHeadlessExpectAlert(0);
    // The count before the load is the index of the dialog that the load must add, so exactly one
    // new dialog is accepted.
    uint64_t before = ToolkitHeadlessDialogCount();
    EXPECT_FALSE(Load(relative));
    ASSERT_EQ(ToolkitHeadlessDialogCount(), before + 1);
    EXPECT_EQ(ToolkitHeadlessDialogAt(before)->message, message);
  }
  std::string DefaultFile() {
    // A fresh instance is saved, so the bytes do not depend on what the test did to its own
    // instance. The file stays in the home as default.synthpatch.
    MyPlugin *fresh = NewInstance();
    Save("default.synthpatch", fresh);
    DeleteInstance(fresh);
    return ReadFile("default.synthpatch");
  }
  // The bytes a fresh instance saves with the given name.
  std::string DefaultFileNamed(const char *name) {
    MyPlugin *fresh = NewInstance();
    strcpy(fresh->currentPatch.program.name, name);
    Save("named.synthpatch", fresh);
    DeleteInstance(fresh);
    return ReadFile("named.synthpatch");
  }
  MyPlugin *instance = nullptr;
};

// Overwrites bytes in place without growing the string, so offset plus size must lie within it.
void Put(std::string *bytes, size_t offset, const void *data, size_t size) {
  memcpy(&(*bytes)[offset], data, size);
}

}  // namespace

TEST_F(PatchTest, DefaultPatchFileLayout) {
  std::string bytes = DefaultFile();
  // Header, then the per-patch data: version, 32 curves of 3 points, masks, levels, author, text.
  const size_t extras = 1 + 32 * 6 + 12 * 96 + 12 + 384 + 40 + 240;
  ASSERT_EQ(bytes.size(), 16120 + extras);
  uint64_t magic, version;
  // The fields are copied out because a byte string gives no promise of alignment for wider types.
  memcpy(&magic, &bytes[0], 8);
  memcpy(&version, &bytes[8], 8);
  EXPECT_EQ(magic, 0x58f2b8d640265c54ull);
  EXPECT_EQ(version, 14u);
  EXPECT_STREQ(&bytes[16], "init");
  float master, effectSlot, unused;
  // Magic and version take 16 bytes and the name 100, so value i is at 116 + 4 * i; value 186 is
  // at byte 860.
  memcpy(&master, &bytes[116], 4);
  memcpy(&effectSlot, &bytes[116 + 4 * 186], 4);
  memcpy(&unused, &bytes[116 + 4 * 276], 4);
  EXPECT_EQ(master, 0.65f);
  EXPECT_EQ(effectSlot, 5.0f);
  EXPECT_EQ(unused, 0.0f);
  // These four bytes close the fixed part before the per-patch data at 16120. They must be zero so
  // that equal patches give equal files, which other tests compare whole.
  EXPECT_EQ(std::string(&bytes[16116], 4), std::string(4, '\0'));
  EXPECT_EQ(bytes[16120], 2);  // per-patch data version
}

TEST_F(PatchTest, SaveThenLoadRestoresEveryValueAndByte) {
  // The values differ from index to index, so an entry that lands in the wrong place is noticed.
  for (int i = 0; i < PARAMETER_COUNT; i++) instance->currentPatch.program.data[i] = 0.001f * i;
  for (int i = PARAMETER_COUNT; i < PATCH_DATA_COUNT; i++) instance->currentPatch.program.data[i] = 1000.0f + i;
  strcpy(instance->currentPatch.program.name, "Glass Bells");
  instance->extras->curves[3].points[1] = {0.3f, 0.7f, -4.5f};
  instance->extras->trancegateMasks[2][1] = 0x1234;
  instance->extras->patternDelayLevels[1][7][0] = 0.33f;
  strcpy(instance->extras->author, "someone");
  Save("bells.synthpatch");
  std::string saved = ReadFile("bells.synthpatch");

  MyPlugin *other = NewInstance();
  // Load works on the fixture's instance, so the new one is swapped in for the call. The swap back
  // leaves the saved instance as the reference and as the one TearDown deletes.
  std::swap(instance, other);
  ASSERT_TRUE(Load("bells.synthpatch"));
  std::swap(instance, other);
  // Loading normalises, so the expected value goes through the same function. Entries past the
  // real parameters have no table row and are passed as -1.
  for (int i = 0; i < PATCH_DATA_COUNT; i++)
    ASSERT_EQ(other->currentPatch.program.data[i], ParameterNormaliseValue(i < PARAMETER_COUNT ? i : -1,
                                                                           instance->currentPatch.program.data[i]))
        << i;
  // The load must also reach the live parameters, not just the stored patch.
  for (int i = 0; i < PARAMETER_COUNT; i++) EXPECT_EQ(other->parameters[i], other->currentPatch.program.data[i]);
  EXPECT_TRUE(other->resetRequested);
  EXPECT_STREQ(other->currentPatch.program.name, "Glass Bells");
  EXPECT_EQ(other->patchSource.kind, PATCH_SOURCE_FILE);
  EXPECT_EQ(std::wstring(other->patchSource.path), Widen(Path("bells.synthpatch")));
  // Saving the loaded patch again gives the same name, unused entries and per-patch data bytes.
  Save("again.synthpatch", other);
  std::string again = ReadFile("again.synthpatch");
  ASSERT_EQ(again.size(), saved.size());
  // The first 116 bytes are magic, version and name. The parameter values are left out of the
  // comparison because normalising may have changed them on loading.
  EXPECT_TRUE(again.compare(0, 116, saved, 0, 116) == 0);
  EXPECT_TRUE(again.compare(116 + 4 * PARAMETER_COUNT, std::string::npos, saved, 116 + 4 * PARAMETER_COUNT,
                            std::string::npos) == 0);
  DeleteInstance(other);
}

TEST_F(PatchTest, NormalisingValuesFromAFile) {
  std::string bytes = DefaultFile();
  // Stepped values lose their fraction, so 7.9 becomes 7. Continuous ones clamp to 0 and 1, and
  // infinity and NaN become 0 instead of clamping. Effect slots stop at 65536 either way, and 33
  // voices pass unchanged.
  struct Case {
    int index;
    float stored, loaded;
  } cases[] = {
      {PARAM_FILTER_MODE, 7.9f, 7},          {PARAM_FILTER_CUTOFF, -0.2f, 0},   {PARAM_FILTER_RESONANCE, 1.5f, 1},
      {PARAM_AMP_GAIN, INFINITY, 0},         {PARAM_FILTER_DRIVE, NAN, 0},      {PARAM_EFFECT_SLOT_1, 1e30f, 65536},
      {PARAM_EFFECT_SLOT_2, -1e30f, -65536}, {PARAM_MAXIMUM_POLYPHONIC_VOICES, 33, 33},
  };
  for (const Case &c : cases) Put(&bytes, 116 + 4 * c.index, &c.stored, 4);
  // An older version is accepted, and the loaded record then carries the current 14.
  uint64_t oldVersion = 3;
  Put(&bytes, 8, &oldVersion, 8);
  WriteFile("odd.synthpatch", bytes);
  ASSERT_TRUE(Load("odd.synthpatch"));
  for (const Case &c : cases) EXPECT_EQ(instance->parameters[c.index], c.loaded) << c.index;
  EXPECT_EQ(instance->currentPatch.version, 14u);
}

TEST_F(PatchTest, NameWithoutTerminatorIsCutTo99Bytes) {
  std::string bytes = DefaultFile();
  // All 100 bytes of the name field are filled, leaving no room for a terminator. The load has to
  // put one in the last byte, which leaves 99 characters.
  std::string name(100, 'N');
  Put(&bytes, 16, name.data(), 100);
  WriteFile("long.synthpatch", bytes);
  ASSERT_TRUE(Load("long.synthpatch"));
  EXPECT_EQ(std::string(instance->currentPatch.program.name), std::string(99, 'N'));
}

TEST_F(PatchTest, HostileFilesAreRefusedWithTheirMessages) {
  std::string good = DefaultFile();
  // Gives values, name and per-patch data a state unlike the defaults, so that the checks below
  // can tell what a refused load left alone. PatchApply brings the live parameters in line.
  instance->currentPatch.program.data[PARAM_FILTER_CUTOFF] = 0.3f;
  strcpy(instance->currentPatch.program.name, "Mine");
  PatchApply(instance, false);
  instance->extras->trancegateMasks[0][0] = 0x1111;

  // One byte less than the fixed part of 16120 bytes, the largest size that is still too short.
  WriteFile("short.synthpatch", good.substr(0, 16119));
  LoadRefused("short.synthpatch", NotSupported);
  WriteFile("empty.synthpatch", "");
  LoadRefused("empty.synthpatch", NotSupported);
  LoadRefused("missing.synthpatch", NotLoaded);
  // A folder can be opened for reading on some systems but not read as a file, so the test asks
  // for a refusal and a dialog without fixing the text.
  mkdir(Path("folder.synthpatch").c_str(), 0775);
  ToolkitHeadlessExpectAlert(0);
  EXPECT_FALSE(Load("folder.synthpatch"));
  ASSERT_GE(ToolkitHeadlessDialogCount(), 1u);
  EXPECT_EQ(instance->currentPatch.program.data[PARAM_FILTER_CUTOFF], 0.3f);
  EXPECT_EQ(instance->extras->trancegateMasks[0][0], 0x1111);  // nothing examined yet

  // A bad header or per-patch data keeps values and name, resets the per-patch data.
  std::string magic = good;
  magic[0] ^= 1;
  WriteFile("magic.synthpatch", magic);
  LoadRefused("magic.synthpatch", NotSupported);
  EXPECT_EQ(instance->currentPatch.program.data[PARAM_FILTER_CUTOFF], 0.3f);
  EXPECT_EQ(instance->parameters[PARAM_FILTER_CUTOFF], 0.3f);
  EXPECT_STREQ(instance->currentPatch.program.name, "Mine");
  ASSERT_NE(instance->extras, nullptr);
  // The mask set to 0x1111 above is back at its default. Up to here it survived, as those files
  // failed before their header was looked at.
  EXPECT_EQ(instance->extras->trancegateMasks[0][0], TRANCEGATE_MASK_DEFAULT);

  std::string newer = good;
  // One above the current version 14, the smallest version that must be refused.
  uint64_t version = 15;
  Put(&newer, 8, &version, 8);
  WriteFile("newer.synthpatch", newer);
  LoadRefused("newer.synthpatch", NotSupported);
  std::string noExtras = good;
  noExtras[16120] = 0;  // per-patch data version 0
  WriteFile("noextras.synthpatch", noExtras);
  LoadRefused("noextras.synthpatch", NotSupported);
  // At 16 MiB the file is far larger than a real patch, and its content is not a valid header
  // either.
  WriteFile("huge.synthpatch", std::string(16777216, 'x'));
  LoadRefused("huge.synthpatch", NotSupported);

  // Without showing errors nothing is shown.
  EXPECT_FALSE(Load("magic.synthpatch", false));
  // Neither of these calls announces an alert, so a dialog from them would make the count in
  // TearDown fail.
  EXPECT_FALSE(PatchLoadFromFile(instance, -1, nullptr, false));
}

TEST_F(PatchTest, EveryLoadPushesOneHistoryEntryFirst) {
  std::string good = DefaultFile();
  std::string magic = good;
  magic[3] ^= 0x40;
  WriteFile("magic.synthpatch", magic);
  strcpy(instance->currentPatch.program.name, "Before");
  // The load is refused, yet the old patch is already in the history, so the push comes before the
  // file is accepted.
  EXPECT_FALSE(Load("magic.synthpatch", false));
  ASSERT_NE(instance->history.entries[0].data, nullptr);
  // The stored entry begins with the patch name, which is why its data can be read as a C string.
  EXPECT_STREQ(reinterpret_cast<char *>(instance->history.entries[0].data), "Before");
}

TEST_F(PatchTest, SavingToAFullDiskSaysSoAndKeepsTheOldFileWhole) {
  // A name other than "init" makes the old file differ from what the save would write, so a
  // partial or full overwrite shows.
  std::string old = DefaultFileNamed("Older");
  WriteFile("Patches/Keep.synthpatch", old);
  std::wstring path = Widen(Path("Patches/Keep.synthpatch"));
  // In a child whose writes past 4 KiB fail, as on a full disk: the header
  // alone is bigger. The child reports what it saw; the files are shared.
  int result = ChildRun(
      [&] {
        // Announced inside the child, because the dialog records are in that process's memory. The
        // parent's count stays at 0, which is why one dialog is expected further down.
        ToolkitHeadlessExpectAlert(0);
        if (PatchSave(instance, path.c_str(), true)) return 1;
        if (ToolkitHeadlessDialogCount() != 1 || ToolkitHeadlessDialogAt(0)->message != NotWritten) return 2;
        if (strcmp(instance->currentPatch.program.name, "init") != 0) return 3;  // no rename after a failed save
        return 0;
      },
      4096, 20);
  EXPECT_EQ(result, 0);
  // The old file must survive byte for byte, so the new content may not be written straight over
  // it.
  EXPECT_EQ(ReadFile("Patches/Keep.synthpatch"), old);
  EXPECT_EQ(List("Patches"), std::vector<std::string>{"Keep.synthpatch"});  // no partial file

  ToolkitHeadlessExpectAlert(0);
  // Here the folder is missing, so the file cannot even be created and the message speaks of
  // access instead of writing.
  EXPECT_FALSE(PatchSave(instance, Widen(Path("Missing/Keep.synthpatch")).c_str(), true));
  ASSERT_EQ(ToolkitHeadlessDialogCount(), 1u);
  EXPECT_EQ(ToolkitHeadlessDialogAt(0)->message, "The selected file could not be accessed. The patch was not saved.");
}

TEST_F(PatchTest, SavingOverALinkedPatchKeepsTheLink) {
  WriteFile("Shared/Real.synthpatch", "old");
  mkdir(Path("Patches").c_str(), 0775);
  ASSERT_EQ(symlink(Path("Shared/Real.synthpatch").c_str(), Path("Patches/Link.synthpatch").c_str()), 0);
  ASSERT_TRUE(PatchSave(instance, Widen(Path("Patches/Link.synthpatch")).c_str(), false));
  struct stat info;
  // lstat describes the link itself, where stat would follow it and report the regular file.
  ASSERT_EQ(lstat(Path("Patches/Link.synthpatch").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  // The new content must arrive in the file the link points to. The fixture's instance is still
  // unchanged, so it equals a default file.
  EXPECT_EQ(ReadFile("Shared/Real.synthpatch"), DefaultFile());
  // The folder of the real file is listed too, since a temporary file could be left beside the
  // target.
  EXPECT_EQ(List("Shared"), std::vector<std::string>{"Real.synthpatch"});
}

TEST_F(PatchTest, NamingRules) {
  // The name is what follows the last slash or backslash, less an exact ".synthpatch" ending, so
  // "odd.synthpatchx" stays whole. The two bytes of the accented letter become two question marks.
  // A null name marks the overlong case, cut from 150 to 99 characters.
  struct Case {
    std::wstring path;
    const char *name;
  } cases[] = {
      {L"/tmp/My Lead.synthpatch", "My Lead"},
      {L"/tmp/a.b.synthpatch", "a.b"},
      {L"C:\\patches\\Bass.synthpatch", "Bass"},
      {L"/x/Caf" + Widen("\xC3\xA9") + L".synthpatch", "Caf??"},
      {L"/x/plain", "plain"},
      {L"/x/odd.synthpatchx", "odd.synthpatchx"},
      {L"/x/" + std::wstring(150, L'z') + L".synthpatch", nullptr},
  };
  for (const Case &c : cases) {
    PatchNameFromWidePath(instance, c.path.c_str());
    if (c.name)
      EXPECT_STREQ(instance->currentPatch.program.name, c.name);
    else
      EXPECT_EQ(std::string(instance->currentPatch.program.name), std::string(99, 'z'));
  }
  PatchNameFromPath(instance, "patches/Factory Basses/BA 6502.synthpatch");
  EXPECT_STREQ(instance->currentPatch.program.name, "BA 6502");
  // The narrow-path variant cuts at the first dot, so "a.b" becomes "a" here, while the wide
  // variant above keeps "a.b".
  PatchNameFromPath(instance, "patches/x/a.b.synthpatch");
  EXPECT_STREQ(instance->currentPatch.program.name, "a");
}

TEST_F(PatchTest, HistoryKeepsTenAndRestoresAnEntry) {
  // The history holds ten entries with the newest at index 0. After eleven pushes "push 1" has
  // dropped out and "push 2" is last.
  for (int i = 1; i <= 11; i++) {
    snprintf(instance->currentPatch.program.name, PATCH_NAME_SIZE, "push %d", i);
    instance->currentPatch.program.data[PARAM_FILTER_CUTOFF] = i / 20.0f;
    PatchHistoryPush(instance);
  }
  EXPECT_STREQ(reinterpret_cast<char *>(instance->history.entries[9].data), "push 2");
  EXPECT_STREQ(reinterpret_cast<char *>(instance->history.entries[0].data), "push 11");

  strcpy(instance->currentPatch.program.name, "current");
  // The leading number counts from 1, so 3 means index 2: after push 11 and push 10 that is push
  // 9. The current patch is pushed before the restore, which moves push 9 on to index 3.
  PatchHistoryRestore(instance, L"3 push 9");
  EXPECT_STREQ(instance->currentPatch.program.name, "push 9");
  EXPECT_EQ(instance->parameters[PARAM_FILTER_CUTOFF], 9 / 20.0f);
  EXPECT_STREQ(reinterpret_cast<char *>(instance->history.entries[0].data), "current");
  EXPECT_STREQ(reinterpret_cast<char *>(instance->history.entries[3].data), "push 9");
  ASSERT_NE(instance->extras, nullptr);

  // Positions above ten, position zero and text without a number leave the current patch as it is.
  for (const wchar_t *ignored : {L"11 x", L"0 x", L"x"}) {
    PatchHistoryRestore(instance, ignored);
    EXPECT_STREQ(instance->currentPatch.program.name, "push 9");
  }
}

TEST_F(PatchTest, InitPatchSetting) {
  // The preferences file can be written once its folder exists, so both levels are made first.
  mkdir(Path("Library").c_str(), 0775);
  mkdir(Path("Library/Preferences").c_str(), 0775);
  // A path to a missing file: the defaults, named "init", silently.
  PreferencesWrite(L"CustomInitPatch", Widen(Path("gone.synthpatch")).c_str());
  // Moves the cutoff off its default, so that the return to the default can be seen.
  instance->currentPatch.program.data[PARAM_FILTER_CUTOFF] = 0.2f;
  PatchInitialise(instance);
  EXPECT_STREQ(instance->currentPatch.program.name, "init");
  EXPECT_EQ(instance->parameters[PARAM_FILTER_CUTOFF], ParameterTable[PARAM_FILTER_CUTOFF].defaultValue);

  // A valid file: its own name and values.
  strcpy(instance->currentPatch.program.name, "Warm Pad");
  instance->currentPatch.program.data[PARAM_FILTER_CUTOFF] = 0.4f;
  Save("init.synthpatch");
  PreferencesWrite(L"CustomInitPatch", Widen(Path("init.synthpatch")).c_str());
  // The name is changed after saving, so finding "Warm Pad" again shows that it came from the
  // file.
  strcpy(instance->currentPatch.program.name, "other");
  PatchInitialise(instance);
  EXPECT_STREQ(instance->currentPatch.program.name, "Warm Pad");
  EXPECT_EQ(instance->parameters[PARAM_FILTER_CUTOFF], 0.4f);

  // "e" and "!" are the table defaults.
  for (const wchar_t *setting : {L"e", L"!"}) {
    PreferencesWrite(L"CustomInitPatch", setting);
    PatchInitialise(instance);
    EXPECT_STREQ(instance->currentPatch.program.name, "init");
    EXPECT_EQ(instance->parameters[PARAM_FILTER_CUTOFF], 1.0f);
  }
}

TEST_F(PatchTest, SavePatchPanelWritesTheChosenFileAndRenames) {
  // Panels are handled on the main thread, so the test's thread takes that role before the editor
  // is made.
  ToolkitHeadlessSetMainThread();
  EditorInitialise(instance->editor, instance);  // the view whose window carries the sheet
  EditorSetPage(instance->editor, EDITOR_PAGE_NONE);  // a fresh HOME opened the content folders page
  mkdir(Path("Library").c_str(), 0775);
  mkdir(Path("Library/Preferences").c_str(), 0775);
  mkdir(Path("Patches").c_str(), 0775);
  PreferencesWrite(L"UserPatches", Widen(Path("Patches")).c_str());
  strcpy(instance->currentPatch.program.name, "Lead");

  // At 50000 bytes it is longer than the 18141 of the new patch, so a tail left over from the old
  // content would break the comparison below.
  WriteFile("Patches/My Lead.synthpatch", std::string(50000, 'o'));  // an older, longer file
  // The panel's answer is set up before the dialog is shown. The result is then delivered when the
  // main thread queue is pumped.
  ToolkitHeadlessExpectPanel(TOOLKIT_DIALOG_SAVE_PANEL, TOOLKIT_HEADLESS_PANEL_CHOOSE, Path("Patches/My Lead.synthpatch").c_str());
  PatchSaveDialogShow(instance, 1);
  ToolkitMainThreadPump();
  ASSERT_EQ(ToolkitHeadlessDialogCount(), 1u);
  const ToolkitHeadlessDialog *panel = ToolkitHeadlessDialogAt(0);
  EXPECT_EQ(panel->kind, TOOLKIT_DIALOG_SAVE_PANEL);
  ASSERT_EQ(panel->extensions.size(), 1u);
  EXPECT_EQ(panel->extensions[0], ".synthpatch");
  EXPECT_EQ(panel->startFolder, Path("Patches"));
  EXPECT_EQ(panel->initialName, "Lead");
  EXPECT_STREQ(instance->currentPatch.program.name, "My Lead");
  // The instance is renamed after the file is written, so the file still holds the name "Lead"
  // while the instance is already called "My Lead".
  EXPECT_EQ(ReadFile("Patches/My Lead.synthpatch"), DefaultFileNamed("Lead"));
  EXPECT_EQ(instance->patchSource.kind, PATCH_SOURCE_NONE);  // saving does not change the source

  ToolkitHeadlessExpectAlert(0);
  PatchSaveChosenFile(instance, 0, -1, nullptr);  // a panel whose file could not be opened
  ASSERT_EQ(ToolkitHeadlessDialogCount(), 2u);
  EXPECT_EQ(ToolkitHeadlessDialogAt(1)->message, "The selected file could not be accessed. The patch was not saved.");
  EXPECT_NE(ToolkitHeadlessDialogAt(1)->window, nullptr);  // a sheet on the editor
  // Pending main-thread work is run while the editor still exists. The editor is then destroyed
  // before TearDown destroys the instance it belongs to.
  ToolkitMainThreadPump();
  EditorDestroy(instance->editor, instance);
}
