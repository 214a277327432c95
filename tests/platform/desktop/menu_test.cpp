// Desktop pop-up menus under a private Xvfb display, driven from the keyboard:
// choices, columns, dismissal, and a sub-menu filled when it opens.
#include <vector>

#include "tests/platform/desktop/display_fixture.h"

namespace {

struct Opening {
  int calls;
};

// Fills the sub-menu the first time it opens, as the patch menu fills a folder.
void SubmenuFill(ToolkitMenu *menu, void *user) {
  static_cast<Opening *>(user)->calls++;
  if (ToolkitMenuItemCount(menu) != 0) return;
  ToolkitMenuAddItem(menu, "Inner one", 21, false, true, nullptr);
  ToolkitMenuAddItem(menu, "Inner two", 22, false, true, nullptr);
}

class DesktopMenuTest : public DesktopDisplayTest {
 protected:
  // Pops up A, separator, B (checked), C (disabled), Folder (filled on opening)
  // and types the keys; returns whether a choice was made.
  bool PopUpTyping(std::vector<KeySym> keys, ToolkitMenuChoice *choice, ToolkitMenu **top) {
    menu = ToolkitMenuCreate();
    ToolkitMenuAddItem(menu, "A", 11, false, true, nullptr);
    ToolkitMenuAddSeparator(menu);
    ToolkitMenuAddItem(menu, "B", 12, true, true, nullptr);
    ToolkitMenuAddItem(menu, "C", 13, false, false, nullptr);
    ToolkitMenu *folder = ToolkitMenuCreate();
    ToolkitMenuSetOpening(folder, SubmenuFill, &opening);
    ToolkitMenuAddItem(menu, "Folder", 14, false, true, folder);
    TypeLater(keys, 150);
    *top = menu;
    return ToolkitMenuPopUp(window, menu, 20, 30, choice);
  }

  void TearDown() override {
    ToolkitMenuDestroy(menu);
    DesktopDisplayTest::TearDown();
  }

  ToolkitMenu *menu = nullptr;
  Opening opening{};
};

TEST_F(DesktopMenuTest, ChoosingAnItemReportsItsMenuIndexAndTag) {
  ViewShow(200, 150);
  ToolkitMenuChoice choice{};
  ToolkitMenu *top = nullptr;
  // Down selects A, the next Down skips the separator.
  ASSERT_TRUE(PopUpTyping({XK_Down, XK_Down, XK_Return}, &choice, &top));
  EXPECT_EQ(choice.menu, top);
  EXPECT_EQ(choice.index, 2u);  // separators count
  EXPECT_EQ(choice.tag, 12u);
  EXPECT_STREQ(choice.title, "B");
  EXPECT_EQ(opening.calls, 0);  // the folder was never opened
}

// Two columns of two: Right moves from the first item to the one beside it.
TEST_F(DesktopMenuTest, AColumnStartPutsTheNextItemsBesideTheFirst) {
  ViewShow(200, 150);
  menu = ToolkitMenuCreate();
  ToolkitMenuAddItem(menu, "One", 31, false, true, nullptr);
  ToolkitMenuAddItem(menu, "Two", 32, false, true, nullptr);
  ToolkitMenuStartColumn(menu);
  ToolkitMenuAddItem(menu, "Three", 33, false, true, nullptr);
  ToolkitMenuAddItem(menu, "Four", 34, false, true, nullptr);
  TypeLater({XK_Down, XK_Right, XK_Return}, 150);
  ToolkitMenuChoice choice{};
  ASSERT_TRUE(ToolkitMenuPopUp(window, menu, 20, 30, &choice));
  EXPECT_EQ(choice.index, 2u);
  EXPECT_STREQ(choice.title, "Three");
}

TEST_F(DesktopMenuTest, DismissingChoosesNothing) {
  ViewShow(200, 150);
  ToolkitMenuChoice choice{};
  ToolkitMenu *top = nullptr;
  EXPECT_FALSE(PopUpTyping({XK_Down, XK_Escape}, &choice, &top));
}

TEST_F(DesktopMenuTest, ASubmenuIsFilledWhenItOpensAndItsItemCanBeChosen) {
  ViewShow(200, 150);
  ToolkitMenuChoice choice{};
  ToolkitMenu *top = nullptr;
  // A, B, Folder (C is disabled and skipped), into the folder, its second item.
  ASSERT_TRUE(PopUpTyping({XK_Down, XK_Down, XK_Down, XK_Right, XK_Down, XK_Return}, &choice, &top));
  EXPECT_GE(opening.calls, 1);
  EXPECT_NE(choice.menu, top);
  EXPECT_EQ(ToolkitMenuItemCount(choice.menu), 2u);  // filled once, however often it opened
  EXPECT_EQ(choice.index, 1u);
  EXPECT_EQ(choice.tag, 22u);
  EXPECT_STREQ(choice.title, "Inner two");
}

}  // namespace
