// File and folder panels on real files in a temporary HOME: how the chosen
// file is opened, what reaches the callback, and the not-local messages.
#include "tests/platform/dialog_fixture.h"
#include "base/file.h"
#include "base/widestring.h"

#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Drives the save, open and folder panels through the headless toolkit and checks what reaches the
// callbacks and the disk. A test scripts the answer, calls a browse function, which returns before
// anything is chosen, and pumps the main thread to deliver the answer. FileChosen and FolderChosen
// copy what they receive into the globals Filed and Foldered, which the tests read afterwards.
// Setting WriteOnCallback makes FileChosen write as well, in the place of a real consumer. The
// base fixture's teardown rejects dialogs that were unscripted, never shown or left unanswered.
const char FileNotLocal[] = "This file could not be accessed. Try selecting a file on a local drive.";
const char FolderNotLocal[] = "This folder could not be accessed. Try selecting a folder on a local drive.";

// What the file callback saw, taken while it ran.
struct FileCall {
  int calls;
  MyPlugin *instance;
  uint64_t value;
  // -1 when nothing was opened, as after a save panel or a failed open.
  int file;
  std::wstring path;
  int accessMode;          // O_RDONLY or O_WRONLY, -1 for no descriptor
  bool closeOnExec;
  int64_t sizeAtCallback;  // of the descriptor, -1 for none
  std::string readBack;    // open panels: the file's bytes
};
// Holds the latest call, while calls keeps adding up. A call without a descriptor leaves
// closeOnExec and readBack as an earlier call set them, so check accessMode or file first.
FileCall Filed;
// Null makes FileChosen record only. It is read when the callback runs, so a test may set it
// between the browse call and the pump.
const char *WriteOnCallback = nullptr;

void FileChosen(MyPlugin *instance, uint64_t value, int file, const wchar_t *path) {
  Filed.calls++;
  Filed.instance = instance;
  Filed.value = value;
  Filed.file = file;
  Filed.path = path;
  // Reset on each call, so a call without a descriptor does not show the values of the one before.
  Filed.accessMode = -1;
  Filed.sizeAtCallback = -1;
  if (file >= 0) {
    // F_GETFL also returns status flags such as O_APPEND; the mask leaves just the access mode.
    Filed.accessMode = fcntl(file, F_GETFL) & O_ACCMODE;
    // Close-on-exec belongs to the descriptor and not to the open file, hence F_GETFD here and
    // F_GETFL above.
    Filed.closeOnExec = (fcntl(file, F_GETFD) & FD_CLOEXEC) != 0;
    struct stat info;
    if (fstat(file, &info) == 0) Filed.sizeAtCallback = info.st_size;
    // Contents beyond 256 bytes would be cut off in readBack, so keep the test files shorter.
    char bytes[256];
    ssize_t got = read(file, bytes, sizeof(bytes));
    if (got > 0) Filed.readBack.assign(bytes, static_cast<size_t>(got));
    if (WriteOnCallback) {
      ssize_t length = static_cast<ssize_t>(strlen(WriteOnCallback));
      EXPECT_EQ(write(file, WriteOnCallback, length), length);
    }
    close(file);  // the callback owns the descriptor
  } else if (WriteOnCallback) {
    // A save panel hands over the path only; the callback replaces the file.
    char *bytes = WideStringToBytes(path, WIDE_STRING_WHOLE);
    EXPECT_TRUE(FileWriteAtomic(bytes, WriteOnCallback, strlen(WriteOnCallback)));
    free(bytes);
  }
}

struct FolderCall {
  int calls;
  MenuContext context;
  std::wstring path;
};
FolderCall Foldered;

void FolderChosen(MenuContext *context, const wchar_t *path) {
  Foldered.calls++;
  // Copied by value, so the tests can look at the context after the callback has returned.
  Foldered.context = *context;
  Foldered.path = path;
}

}  // namespace

class DialogPanelTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    // The globals outlive a test, so each one starts by clearing what a previous test in the same
    // process left.
    Filed = FileCall{};
    Foldered = FolderCall{};
    WriteOnCallback = nullptr;
  }
  // The lines land in the [Solvane] section, and each must bring its own newline.
  void WritePreferences(const std::string &lines) { WriteFile("Library/Preferences/kovel.audio.ini", "[Solvane]\n" + lines); }
  // Cuts a longer name to PATCH_NAME_SIZE - 1 characters and terminates it.
  void SetPatchName(const char *name) { snprintf(instance->currentPatch.program.name, PATCH_NAME_SIZE, "%s", name); }
  int FileMode(const std::string &relative) {
    struct stat info;
    // Keeps the permission bits only; -1 stands for a file that cannot be examined.
    return stat(Path(relative).c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 0777) : -1;
  }
  static int CreatedMode() {
    // The mask can only be read by setting it, so it is put back at once. With a mask of 022 the
    // result is 0644, with 077 it is 0600.
    mode_t mask = umask(0);
    umask(mask);
    return 0644 & ~static_cast<int>(mask);
  }
};

TEST_F(DialogPanelTest, SavePanelLeavesAnExistingFileWholeForTheCallback) {
  WriteFile("Patches/Bass.synthpatch", "the old, longer contents");
  // Scripted before the browse call, since a dialog that finds no matching entry counts as
  // unexpected.
  ToolkitHeadlessExpectPanel(TOOLKIT_DIALOG_SAVE_PANEL, TOOLKIT_HEADLESS_PANEL_CHOOSE,
                             Path("Patches/Bass.synthpatch").c_str());
  // The two flags are startInUserPatches and open, so false, false asks for a save panel without a
  // starting folder. The closing 1 is the value handed back to the callback.
  DialogBrowseFile2(instance, ".synthpatch", nullptr, "Patch files", false, false, FileChosen, 1);
  EXPECT_EQ(Filed.calls, 0);
  EXPECT_EQ(ReadFile("Patches/Bass.synthpatch"), "the old, longer contents");  // nothing before OK
  WriteOnCallback = "new";
  // The pump returns how many answers it delivered, here the panel's.
  EXPECT_EQ(ToolkitMainThreadPump(), 1u);
  ASSERT_EQ(Filed.calls, 1);
  EXPECT_EQ(Filed.instance, instance);
  EXPECT_EQ(Filed.value, 1u);
  EXPECT_EQ(Filed.path, Widen(Path("Patches/Bass.synthpatch")));
  EXPECT_EQ(Filed.file, -1);  // nothing opened, so nothing truncated
  EXPECT_EQ(ReadFile("Patches/Bass.synthpatch"), "new");
  EXPECT_EQ(afterDialogCount, 1);
}

TEST_F(DialogPanelTest, SavePanelCreatesNothingBeforeTheCallbackWrites) {
  // Writing a placeholder brings the Patches folder into being, so the later write has somewhere
  // to land.
  WriteFile("Patches/.keep", "");
  ToolkitHeadlessExpectPanel(TOOLKIT_DIALOG_SAVE_PANEL, TOOLKIT_HEADLESS_PANEL_CHOOSE,
                             Path("Patches/Fresh.synthpatch").c_str());
  // Entries are used in the order they were scripted: Fresh for the first panel, Written for the
  // second.
  ToolkitHeadlessExpectPanel(TOOLKIT_DIALOG_SAVE_PANEL, TOOLKIT_HEADLESS_PANEL_CHOOSE,
                             Path("Patches/Written.synthpatch").c_str());
  DialogBrowseFile2(instance, ".synthpatch", nullptr, "Patch files", false, false, FileChosen, 0);
  ToolkitMainThreadPump();
  ASSERT_EQ(Filed.calls, 1);
  EXPECT_EQ(Filed.file, -1);
  // WriteOnCallback was still null, so this shows that the panel itself creates no file.
  EXPECT_FALSE(Exists("Patches/Fresh.synthpatch"));
  WriteOnCallback = "bytes";
  DialogBrowseFile2(instance, ".synthpatch", nullptr, "Patch files", false, false, FileChosen, 0);
  ToolkitMainThreadPump();
  ASSERT_EQ(Filed.calls, 2);
  // The new file must have the mode a plain create with 0644 gives under the current mask. A
  // replacement written through a temporary file that stayed at 0600 would fail here.
  EXPECT_EQ(FileMode("Patches/Written.synthpatch"), CreatedMode());
}

TEST_F(DialogPanelTest, OpenPanelOpensReadOnlyAndNeverCreatesAFile) {
  WriteFile("Banks/Mine.synthbank", "bank bytes");
  ToolkitHeadlessExpectPanel(TOOLKIT_DIALOG_OPEN_PANEL, TOOLKIT_HEADLESS_PANEL_CHOOSE,
                             Path("Banks/Mine.synthbank").c_str());
  ToolkitHeadlessExpectPanel(TOOLKIT_DIALOG_OPEN_PANEL, TOOLKIT_HEADLESS_PANEL_CHOOSE,
                             Path("Banks/Missing.synthbank").c_str());
  DialogBrowseFile2(instance, ".synthbank", nullptr, "Bank files", false, true, FileChosen, 4);
  ToolkitMainThreadPump();
  ASSERT_EQ(Filed.calls, 1);
  EXPECT_EQ(Filed.accessMode, O_RDONLY);
  EXPECT_TRUE(Filed.closeOnExec);
  EXPECT_EQ(Filed.readBack, "bank bytes");
  EXPECT_EQ(Filed.value, 4u);

  // Chooses the file that does not exist. The callback must still run, with the path and no
  // descriptor.
  DialogBrowseFile2(instance, ".synthbank", nullptr, "Bank files", false, true, FileChosen, 4);
  ToolkitMainThreadPump();
  ASSERT_EQ(Filed.calls, 2);
  EXPECT_EQ(Filed.file, -1);  // the callback reports the failure
  EXPECT_EQ(Filed.path, Widen(Path("Banks/Missing.synthbank")));
  EXPECT_FALSE(Exists("Banks/Missing.synthbank"));
  // The hook ran for both choices, including the one whose file could not be opened.
  EXPECT_EQ(afterDialogCount, 2);
}

TEST_F(DialogPanelTest, PathBytesRoundTripThroughTheWidePath) {
  // C3 A9 is a valid UTF-8 pair, while FF can never occur in UTF-8. A path that was decoded and
  // encoded again on its way would lose that byte.
  std::string name = "Patches/Caf\xC3\xA9 \xFF.synthpatch";
  WriteFile("Patches/.keep", "");
  ToolkitHeadlessExpectPanel(TOOLKIT_DIALOG_SAVE_PANEL, TOOLKIT_HEADLESS_PANEL_CHOOSE, Path(name).c_str());
  WriteOnCallback = "bytes";
  DialogBrowseFile2(instance, ".synthpatch", nullptr, "Patch files", false, false, FileChosen, 0);
  ToolkitMainThreadPump();
  ASSERT_EQ(Filed.calls, 1);
  EXPECT_EQ(Filed.path, Widen(Path(name)));
  EXPECT_NE(Filed.path.find(static_cast<wchar_t>(-1)), std::wstring::npos);  // 0xFF sign-extended
  // The file exists under the original name, so narrowing turned the wide -1 back into the byte
  // FF.
  EXPECT_TRUE(Exists(name));
}

TEST_F(DialogPanelTest, PanelRequestsCarryExtensionsFolderAndName) {
  struct Case {
    const char *name;
    const char *preferences;  // null: no preferences file
    const char *patchName;
    const char *extension;
    const char *secondExtension;
    // Governs the initial name as well as the folder: rows with false expect neither, and rows
    // with true expect the patch name even when no folder is set.
    bool startInUserPatches;
    bool open;
    ToolkitDialogKind kind;
    std::vector<std::string> extensions;
    // False goes with an empty startFolder, so a missing folder can be told from one that was
    // passed along.
    bool hasStartFolder;
    const char *startFolder;
    bool hasInitialName;
    const char *initialName;
  };
  const Case cases[] = {
      {"bank import", nullptr, "init", ".synthbank", nullptr, false, true, TOOLKIT_DIALOG_OPEN_PANEL,
       {".synthbank"}, false, "", false, ""},
      {"two extensions", nullptr, "init", ".sfz", ".synthpatch", false, true, TOOLKIT_DIALOG_OPEN_PANEL,
       {".sfz", ".synthpatch"}, false, "", false, ""},
      {"user patches set", "UserPatches=/srv/My Patches\n", "Warm Pad", ".synthpatch", nullptr, true, false,
       TOOLKIT_DIALOG_SAVE_PANEL, {".synthpatch"}, true, "/srv/My Patches", true, "Warm Pad"},
      {"user patches with high bytes", "UserPatches=/srv/Caf\xC3\xA9\n", "Caf\xC3\xA9", ".synthpatch", nullptr, true,
       false, TOOLKIT_DIALOG_SAVE_PANEL, {".synthpatch"}, true, "/srv/Caf\xC3\xA9", true, "Caf\xC3\xA9"},
      {"user patches not set", "UIScale=150\n", "Lead", ".synthpatch", nullptr, true, false,
       TOOLKIT_DIALOG_SAVE_PANEL, {".synthpatch"}, false, "", true, "Lead"},
      {"no preferences file", nullptr, "Lead", ".synthpatch", nullptr, true, true, TOOLKIT_DIALOG_OPEN_PANEL,
       {".synthpatch"}, false, "", true, "Lead"},
  };
  uint64_t index = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Removes what the previous row wrote. The result is ignored because the file may not exist.
    std::remove(Path("Library/Preferences/kovel.audio.ini").c_str());
    if (c.preferences) WritePreferences(c.preferences);
    SetPatchName(c.patchName);
    ToolkitHeadlessExpectPanel(c.kind, TOOLKIT_HEADLESS_PANEL_CANCEL, nullptr);
    DialogBrowseFile2(instance, c.extension, c.secondExtension, "Patch files", c.startInUserPatches, c.open,
                      FileChosen, 0);
    // The request is recorded when the panel is shown, so it can be read before the answer. Each
    // row adds one record, and nothing resets them between rows.
    ToolkitHeadlessDialog dialog = Dialog(index++);
    EXPECT_EQ(dialog.kind, c.kind);
    EXPECT_EQ(dialog.window, SheetWindow());
    EXPECT_EQ(dialog.extensions, c.extensions);
    EXPECT_EQ(dialog.hasStartFolder, c.hasStartFolder);
    EXPECT_EQ(dialog.startFolder, c.startFolder);
    EXPECT_EQ(dialog.hasInitialName, c.hasInitialName);
    EXPECT_EQ(dialog.initialName, c.initialName);
    // Delivers the cancel within the row, since teardown accepts no pending sheet.
    ToolkitMainThreadPump();
  }
  EXPECT_EQ(Filed.calls, 0);  // every panel was cancelled
  EXPECT_EQ(afterDialogCount, 0);
}

TEST_F(DialogPanelTest, AnUnterminatedPatchNameStopsAtTheNameField) {
  // Fills the whole field and leaves no terminator, which SetPatchName could not do.
  memset(instance->currentPatch.program.name, 'a', PATCH_NAME_SIZE);
  ToolkitHeadlessExpectPanel(TOOLKIT_DIALOG_SAVE_PANEL, TOOLKIT_HEADLESS_PANEL_CANCEL, nullptr);
  DialogBrowseFile2(instance, ".synthpatch", nullptr, "Patch files", true, false, FileChosen, 0);
  // Exactly PATCH_NAME_SIZE letters come out, so reading the name is bounded by the field and does
  // not run on into what follows it.
  EXPECT_EQ(Dialog(0).initialName, std::string(PATCH_NAME_SIZE, 'a'));
  ToolkitMainThreadPump();
}

TEST_F(DialogPanelTest, ANonLocalChoiceShowsTheExactMessageAsASheet) {
  struct Case {
    const char *name;
    ToolkitDialogKind kind;
    const char *message;
  };
  const Case cases[] = {
      {"open", TOOLKIT_DIALOG_OPEN_PANEL, FileNotLocal},
      {"save", TOOLKIT_DIALOG_SAVE_PANEL, FileNotLocal},
      {"folder", TOOLKIT_DIALOG_FOLDER_PANEL, FolderNotLocal},
  };
  uint64_t index = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ToolkitHeadlessExpectPanel(c.kind, TOOLKIT_HEADLESS_PANEL_NOT_LOCAL, nullptr);
    // The second entry answers the error sheet, which appears only once the panel's answer has
    // been handled.
    ToolkitHeadlessExpectAlert(0);
    if (c.kind == TOOLKIT_DIALOG_FOLDER_PANEL)
      DialogBrowseFolder(instance, FolderChosen, nullptr);
    else
      DialogBrowseFile2(instance, ".synthpatch", nullptr, "Patch files", false, c.kind == TOOLKIT_DIALOG_OPEN_PANEL,
                        FileChosen, 0);
    ToolkitMainThreadPump();  // the panel's answer, then the error sheet's
    // Steps over the panel's own record. The rows take two records each, so the errors sit at 1, 3
    // and 5.
    index++;
    ToolkitHeadlessDialog error = Dialog(index++);
    EXPECT_EQ(error.kind, TOOLKIT_DIALOG_ALERT);
    EXPECT_EQ(error.window, SheetWindow());
    EXPECT_EQ(error.message, c.message);
  }
  EXPECT_EQ(Filed.calls, 0);
  EXPECT_EQ(Foldered.calls, 0);
  // Neither a refused choice nor the dismissal of its error sheet runs the after-dialog hook.
  EXPECT_EQ(afterDialogCount, 0);
}

TEST_F(DialogPanelTest, CancelledPanelsCallNothing) {
  const ToolkitDialogKind kinds[] = {TOOLKIT_DIALOG_OPEN_PANEL, TOOLKIT_DIALOG_SAVE_PANEL, TOOLKIT_DIALOG_FOLDER_PANEL};
  WriteFile("Patches/Keep.synthpatch", "keep me");
  for (ToolkitDialogKind kind : kinds) {
    SCOPED_TRACE(kind);
    // A path is supplied although the panel is cancelled; it must not reach the callback or touch
    // the file.
    ToolkitHeadlessExpectPanel(kind, TOOLKIT_HEADLESS_PANEL_CANCEL, Path("Patches/Keep.synthpatch").c_str());
    if (kind == TOOLKIT_DIALOG_FOLDER_PANEL)
      DialogBrowseFolder(instance, FolderChosen, nullptr);
    else
      DialogBrowseFile2(instance, ".synthpatch", nullptr, "Patch files", false, kind == TOOLKIT_DIALOG_OPEN_PANEL,
                        FileChosen, 0);
    // A cancel is still an answer that passes through the main loop, so the pump counts it.
    EXPECT_EQ(ToolkitMainThreadPump(), 1u);
  }
  EXPECT_EQ(Filed.calls, 0);
  EXPECT_EQ(Foldered.calls, 0);
  EXPECT_EQ(afterDialogCount, 0);
  EXPECT_EQ(ReadFile("Patches/Keep.synthpatch"), "keep me");  // a cancelled save panel truncates nothing
}

TEST_F(DialogPanelTest, FolderChooserPassesTheUserPointerInTheContext) {
  // Only the address matters: the callback must get this very pointer back.
  int marker = 0;
  std::string folder = "Skins/Caf\xC3\xA9";
  WriteFile(folder + "/.keep", "");
  ToolkitHeadlessExpectPanel(TOOLKIT_DIALOG_FOLDER_PANEL, TOOLKIT_HEADLESS_PANEL_CHOOSE, Path(folder).c_str());
  DialogBrowseFolder(instance, FolderChosen, &marker);
  ToolkitHeadlessDialog dialog = Dialog(0);
  EXPECT_EQ(dialog.kind, TOOLKIT_DIALOG_FOLDER_PANEL);
  EXPECT_EQ(dialog.window, SheetWindow());
  EXPECT_TRUE(dialog.extensions.empty());
  EXPECT_EQ(Foldered.calls, 0);
  ToolkitMainThreadPump();
  ASSERT_EQ(Foldered.calls, 1);
  EXPECT_EQ(Foldered.context.user, &marker);
  EXPECT_EQ(Foldered.context.instance, instance);
  // No menu took part, so the anchor is null and the chosen item 0, while the instance and editor
  // are filled in.
  EXPECT_EQ(Foldered.context.anchor, nullptr);
  EXPECT_EQ(Foldered.context.chosen, 0);
  EXPECT_EQ(Foldered.context.editor, instance->editor);
  EXPECT_EQ(Foldered.context.instanceAgain, instance);
  EXPECT_EQ(Foldered.path, Widen(Path(folder)));
  EXPECT_EQ(afterDialogCount, 1);
  EXPECT_EQ(afterDialogInstance, instance);
}

TEST_F(DialogPanelTest, PanelsShowNothingWhileTheEditorIsClosed) {
  // Clears just the open flag and leaves the window in place, so the flag alone must be enough to
  // hold the panels back.
  EditorClose();
  DialogBrowseFile2(instance, ".synthpatch", nullptr, "Patch files", true, false, FileChosen, 0);
  DialogBrowseFolder(instance, FolderChosen, nullptr);
  // A null instance is treated like a closed editor.
  DialogBrowseFolder(nullptr, FolderChosen, nullptr);
  EXPECT_EQ(ToolkitHeadlessDialogCount(), 0u);
  // Nothing was queued either, so no callback can arrive later.
  EXPECT_EQ(ToolkitMainThreadPump(), 0u);
  EXPECT_EQ(Filed.calls, 0);
  EXPECT_EQ(Foldered.calls, 0);
}
