// Test fixture for the platform dialogs: a real instance whose editor counts
// as open, a temporary HOME, and a headless toolkit whose script must be met.
#pragma once
#include "engine/instance.h"
#include "ui/editor_state.h"
#include "platform/macos/dialog.h"
#include "platform/macos/editor_window.h"
#include "platform/toolkit/headless/headless.h"
#include "tests/support/temp_home.h"

#include <atomic>
#include <string>

class DialogTest : public TempHome {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Closes the editor the way the view's teardown would.
  void EditorClose() { instance->editor->editorOpen = 0; }
  ToolkitWindow *SheetWindow() const { return PlatformEditorSheetWindow(instance); }
  // The dialog shown index-th, or a record of kind alert with message "<none>".
  static ToolkitHeadlessDialog Dialog(uint64_t index);
  // Call at the end of a test that shows unexpected dialogs on purpose.
  static void ForgetUnexpected() { ToolkitHeadlessReset(); }

  MyPlugin *instance = nullptr;

 public:
  // What the after-dialog hook saw: how often it ran, and for which instance.
  static std::atomic<int> afterDialogCount;
  static MyPlugin *afterDialogInstance;
};
