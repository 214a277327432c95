// Every reader of a named file meets a FIFO in its place: each returns at
// once with its refusal instead of waiting in open for a writer that never comes.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wchar.h>

#include <functional>
#include <string>

#include "base/file.h"
#include "base/preferences.h"
#include "content/patch.h"
#include "content/sample_import.h"
#include "content/sample_index.h"
#include "engine/instance.h"
#include "platform/instance_lifecycle.h"
#include "platform/macos/respack.h"
#include "platform/toolkit/headless/headless.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_home.h"
#include "ui/skin.h"
#include "ui/ui_settings.h"

namespace {

// Runs a table of cases, each putting a FIFO where a reader or writer expects a regular file. The
// arrange function prepares files and preferences in the parent, then the step runs in a child
// process and reports through its exit code, where 0 means the expected refusal. A step that hangs
// is ended by the child's time limit and so fails its own case without blocking the rest. The
// cases share one temporary home, so what one leaves on disk is there for the next.
const char PrefsFile[] = "Library/Preferences/kovel.audio.ini";

class NonRegularFileTest : public TempHome {
 public:
  // The cases' steps reach the fixture through a pointer.
  using TempHome::Path;
  // The base class makes the home first, then the folders go into it. mkdir creates one level at a
  // time, so Library comes before Library/Preferences.
  void SetUp() override {
    TempHome::SetUp();
    ToolkitHeadlessReset();
    mkdir(Path("Library").c_str(), 0775);
    mkdir(Path("Library/Preferences").c_str(), 0775);
    mkdir(Path("Store").c_str(), 0775);
    mkdir(Path("Skin").c_str(), 0775);
  }
  void TearDown() override {
    ToolkitHeadlessReset();
    TempHome::TearDown();
  }
  void Prefs(const std::string &lines) { WriteFile(PrefsFile, "[Solvane]\n" + lines); }
  // mkfifo fails on a name that already exists, so an earlier file of that name is removed first.
  void Fifo(const std::string &relative) {
    unlink(Path(relative).c_str());
    ASSERT_EQ(mkfifo(Path(relative).c_str(), 0644), 0);
  }
  bool StillFifo(const std::string &relative) {
    // lstat looks at the entry itself. The type matters, because a write that swapped the FIFO for
    // a regular file would leave the name in place.
    struct stat info;
    return lstat(Path(relative).c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
  }
};

// 0 when the only dialog shown carried the message.
int ShownOnly(const char *message) {
  // The codes 10 and 11 become the child's exit code, telling a wrong number of dialogs from a
  // wrong text.
  if (ToolkitHeadlessDialogCount() != 1) return 10;
  return ToolkitHeadlessDialogAt(0)->message == message ? 0 : 11;
}

MyPlugin *InstanceNew() {
  MyPlugin *instance = static_cast<MyPlugin *>(calloc(1, sizeof(MyPlugin)));
  return InstanceInitialise(instance) ? instance : nullptr;
}

}  // namespace

TEST_F(NonRegularFileTest, EveryReaderRefusesAFifoAtOnce) {
  // Exit codes of 1 and 2 mean that the FIFO was not refused as expected, 10 and 11 come from
  // ShownOnly, and 20 to 22 mean that the step could not set itself up.
  struct Case {
    const char *name;
    std::function<void(NonRegularFileTest *)> arrange;  // in the parent
    std::function<int(NonRegularFileTest *)> step;      // in a child: 0 for the refusal expected
  } cases[] = {
      {"preferences read", [](NonRegularFileTest *t) { t->Fifo(PrefsFile); },
       [](NonRegularFileTest *) {
         wchar_t *value = PreferencesRead(L"UIScale", 0);
         free(value);
         return value ? 1 : 0;
       }},
      {"preferences write", [](NonRegularFileTest *t) { t->Fifo(PrefsFile); },
       [](NonRegularFileTest *t) {
         PreferencesWrite(L"UIScale", L"200");
         return t->StillFifo(PrefsFile) ? 0 : 1;
       }},
      {"patch load", [](NonRegularFileTest *t) { t->Fifo("Lead.synthpatch"); },
       [](NonRegularFileTest *t) {
         MyPlugin *instance = InstanceNew();
         if (!instance) return 20;
         // The alert is announced before the load that raises it.
         ToolkitHeadlessExpectAlert(0);
         if (PatchLoadFromPath(instance, Widen(t->Path("Lead.synthpatch")).c_str(), true)) return 1;
         return ShownOnly("The selected file could not be accessed. The patch was not loaded.");
       }},
      {"WAV import", [](NonRegularFileTest *t) {
         t->Prefs("UserContentStore=" + t->Path("Store") + "\n");
         t->Fifo("Kick.wav");
       },
       [](NonRegularFileTest *t) {
         uint64_t id = 0;
         ToolkitHeadlessExpectAlert(0);
         std::wstring path = Widen(t->Path("Kick.wav"));
         if (SampleDatabaseImportFile(nullptr, path.c_str(), L"Kick", 0, 0, 1, &id, false)) return 1;
         return ShownOnly("The selected file could not be accessed.");
       }},
      {"sample index", [](NonRegularFileTest *t) {
         t->Prefs("UserContentStore=" + t->Path("Store") + "\n");
         t->Fifo("Store/index.ini");
       },
       [](NonRegularFileTest *) {
         SampleDatabaseLoadIndex();
         if (SampleIndex.count != 0) return 1;
         // Appending to it is refused too, without waiting for a reader.
         uint64_t id = 0;
         // The length is given because the header holds zero bytes, at which a plain C string
         // would end.
         std::string riff("RIFF\x24\x01\x00\x00WAVE", 12);
         const char *error = SampleDatabaseImport(reinterpret_cast<const uint8_t *>(riff.data()), riff.size(), L"x", 0,
                                                  0, 1, &id, false, false, nullptr);
         // A returned error text is the refusal; null would mean that the import went through.
         return error ? 0 : 2;
       }},
      {"the resource pack", [](NonRegularFileTest *t) { t->Fifo("respack.dat"); },
       [](NonRegularFileTest *t) {
         std::string path = t->Path("respack.dat");
         ResPackSetPathForTesting(path.c_str());
         if (ResPackLoad()) return 1;
         // InstanceInitialise is called directly because its failure is the wanted result: without
         // a resource pack no instance may come up.
         MyPlugin *instance = static_cast<MyPlugin *>(calloc(1, sizeof(MyPlugin)));
         return InstanceInitialise(instance) ? 2 : 0;
       }},
      {"custom palette", [](NonRegularFileTest *t) {
         t->Prefs("CustomSkin=" + t->Path("Skin") + "\n");
         t->Fifo("Skin/palette.ini");
       },
       [](NonRegularFileTest *) {
         UISettings.UISkin = UI_SKIN_CUSTOM;
         SkinLoad();
         // There is no result to compare. Coming back from SkinLoad before the time limit is what
         // the case checks.
         return 0;
       }},
      {"custom skin image", [](NonRegularFileTest *t) { t->Prefs("CustomSkin=" + t->Path("Skin") + "\n"); },
       [](NonRegularFileTest *t) {
         // The real pack has to load first, since the check below expects pixels from the built-in
         // image.
         if (!ResPackLoad()) return 20;
         UISettings.UIScale = 100;
         UISettings.UISkin = UI_SKIN_CUSTOM;
         SkinLoad();
         for (SkinImage &image : SkinImages) {
           if (!image.png) continue;
           wchar_t file[256];
           // The file name carries the scale as a factor, so a nativeScale of 200 gives a name
           // ending in "_2x.png".
           swprintf(file, 256, L"Skin/%ls_%dx.png", image.name, image.nativeScale / 100);
           std::string bytes;
           for (const wchar_t *c = file; *c; c++) bytes.push_back(static_cast<char>(*c));
           // The name is known only after the pack is loaded, so the FIFO is made here in the
           // child and not by the arrange function.
           if (mkfifo(t->Path(bytes).c_str(), 0644) != 0) return 21;
           SkinImageLoad(&image);
           return image.pixels ? 0 : 1;  // the built-in image instead
         }
         return 22;
       }},
      {"whole-file read", [](NonRegularFileTest *t) { t->Fifo("any.bin"); },
       [](NonRegularFileTest *t) {
         uint64_t size;
         return FileReadAll(Widen(t->Path("any.bin")).c_str(), 1000, &size) ? 1 : 0;
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The next arrange may write preferences, and opening a FIFO for writing waits for a reader,
    // here in the parent where the child's time limit does not reach.
    unlink(Path(PrefsFile).c_str());  // the case before may have left a FIFO there
    c.arrange(this);
    // A reader that waits in open is killed by the timeout and fails here.
    EXPECT_EQ(ChildRun([&] { return c.step(this); }, 0, 10), 0);
  }
}
