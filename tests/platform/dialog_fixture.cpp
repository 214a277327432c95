// The dialog fixture: instance lifetime, the after-dialog hook and the
// checks that every test's script was met exactly.
#include "tests/platform/dialog_fixture.h"
#include "platform/instance_lifecycle.h"

#include "editor/editor_lifecycle.h"

#include <stdlib.h>
#include "editor/editor_page.h"

std::atomic<int> DialogTest::afterDialogCount{0};
MyPlugin *DialogTest::afterDialogInstance = nullptr;

namespace {

void CountAfterDialog(MyPlugin *instance) {
  DialogTest::afterDialogCount++;
  DialogTest::afterDialogInstance = instance;
}

}  // namespace

void DialogTest::SetUp() {
  TempHome::SetUp();
  ToolkitHeadlessReset();
  ToolkitHeadlessSetMainThread();
  instance = static_cast<MyPlugin *>(calloc(1, sizeof(MyPlugin)));
  ASSERT_NE(instance, nullptr);
  InstanceInitialise(instance);
  EditorInitialise(instance->editor, instance);  // the view whose window carries the sheets
  ASSERT_NE(instance->platformWindow, nullptr);
  EditorSetPage(instance->editor, EDITOR_PAGE_NONE);  // a fresh HOME opened the content folders page
  afterDialogCount = 0;
  afterDialogInstance = nullptr;
  PlatformAfterDialogHook = CountAfterDialog;
}

void DialogTest::TearDown() {
  EXPECT_EQ(ToolkitHeadlessUnexpectedCount(), 0u) << "a dialog was shown that the test did not script";
  EXPECT_EQ(ToolkitHeadlessUnusedExpectationCount(), 0u) << "a scripted dialog was never shown";
  EXPECT_EQ(ToolkitHeadlessPendingCount(), 0u) << "a sheet was left unanswered";
  PlatformAfterDialogHook = nullptr;
  if (instance) {
    EditorDestroy(instance->editor, instance);
    InstanceDestroy(instance);
    free(instance);
  }
  ToolkitHeadlessReset();
  TempHome::TearDown();
}

ToolkitHeadlessDialog DialogTest::Dialog(uint64_t index) {
  const ToolkitHeadlessDialog *dialog = ToolkitHeadlessDialogAt(index);
  if (dialog) return *dialog;
  ToolkitHeadlessDialog none{};
  none.message = "<none>";
  return none;
}
