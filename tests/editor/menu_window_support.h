// Fixture of the menu tests: a live instance whose editor is open with an
// empty interface (the tests place their own elements) and its platform view,
// so menus, prompts and error sheets reach the headless toolkit.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/editor_lifecycle.h"
#include "platform/macos/editor_view.h"
#include "platform/toolkit/headless/headless.h"
#include "tests/support/instance_fixture.h"
#include "ui/editor_entry.h"
#include "ui/skin.h"
#include "ui/user_folders.h"
#include "editor/editor_page.h"

class MenuWindowTest : public LiveInstanceTest {
 protected:
  void SetUp() override {
    LiveInstanceTest::SetUp();
    if (HasFatalFailure()) return;
    ToolkitHeadlessReset();
    ToolkitHeadlessSetMainThread();
    EditorInterfaceSetForTesting("", 0);
    ASSERT_TRUE(EditorInitialise(editor, instance));
    ASSERT_NE(instance->platformWindow, nullptr);
    EditorSetPage(editor, EDITOR_PAGE_NONE);  // a fresh HOME opened the content folders page
  }
  void TearDown() override {
    EXPECT_EQ(ToolkitHeadlessUnexpectedCount(), 0u) << "a dialog or menu was shown that the test did not script";
    EXPECT_EQ(ToolkitHeadlessUnusedExpectationCount(), 0u) << "a scripted dialog was never shown";
    if (instance) EditorDestroy(editor, instance);
    EditorInterfaceSetForTesting(nullptr, 0);
    ToolkitHeadlessReset();
    LiveInstanceTest::TearDown();
  }

  // The titles of the menu shown last ("-" for a separator).
  static std::vector<std::string> LastTitles() {
    std::vector<std::string> titles;
    if (ToolkitHeadlessMenuCount() == 0) return titles;
    for (const ToolkitHeadlessMenuItem &item : ToolkitHeadlessMenuAt(ToolkitHeadlessMenuCount() - 1)->items)
      titles.push_back(item.separator ? "-" : item.title);
    return titles;
  }
  static const ToolkitHeadlessMenu *LastMenu() { return ToolkitHeadlessMenuAt(ToolkitHeadlessMenuCount() - 1); }
  // A pointer button at a top-down pixel point.
  void Button(int32_t x, int32_t y, int32_t button, bool pressed) {
    EditorMouseButton(instance, x, SkinImages[SKIN_PAGE_MAIN].pixelHeight - 1 - y, button, pressed, false, false);
  }
  void RightClick(int32_t x, int32_t y) {
    Button(x, y, MOUSE_BUTTON_RIGHT, true);
    Button(x, y, MOUSE_BUTTON_RIGHT, false);
  }
};
