// Pop-up menus through the headless toolkit: sub-menus filled on opening,
// records shown below their anchor, choices by index or tag reaching the
// callback, menus of strings, immediate-mode bodies answered end to end, and
// opening addresses.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "platform/macos/menu.h"
#include "tests/platform/dialog_fixture.h"
#include "ui/editor_state.h"
#include "ui/element.h"
#include "ui/menu.h"

namespace {

class MenuPopupTest : public DialogTest {};

struct Answer {
  int calls = 0;
  MenuContext context = {};
};
// Shared by the tests of this file, so each one that uses it clears it first.
Answer answer;

// Copies the whole context, so the tests can look at it after the menu call has returned.
void RecordAnswer(MenuContext *context) {
  answer.calls++;
  answer.context = *context;
}

// The text is a heap copy because PlatformMenuShow2 frees it and sets the pointer to null; a
// literal must not be put there.
MenuItemRecord Item(const wchar_t *text, uint64_t tag = 0) {
  MenuItemRecord record = {};
  size_t n = wcslen(text);
  record.text = static_cast<wchar_t *>(malloc((n + 1) * sizeof(wchar_t)));
  // One more than the length, to take the terminator along.
  wmemcpy(record.text, text, n + 1);
  record.tag = tag;
  return record;
}

// Has no text, but still takes up an index in the menu.
MenuItemRecord Separator() {
  MenuItemRecord record = {};
  record.separator = 1;
  return record;
}

int openings = 0;
// Runs each time the sub-menu opens. The count check adds the item only on the first opening,
// while openings counts them all.
void FillOnce(ToolkitMenu *menu, void *) {
  openings++;
  if (ToolkitMenuItemCount(menu) == 0) ToolkitMenuAddItem(menu, "Inner", 42, false, true, nullptr);
}

}  // namespace

TEST(HeadlessMenu, PathsOpenSubMenusAndChooseItems) {
  ToolkitHeadlessReset();
  ToolkitMenu *menu = ToolkitMenuCreate();
  ToolkitMenuAddItem(menu, "A", 7, true, true, nullptr);
  ToolkitMenuAddSeparator(menu);
  ToolkitMenu *folder = ToolkitMenuCreate();
  ToolkitMenuSetOpening(folder, FillOnce, nullptr);
  ToolkitMenuAddItem(menu, "Folder", 0, false, true, folder);
  ToolkitMenuAddItem(menu, "Off", 9, false, false, nullptr);

  openings = 0;
  // The indexes are A 0, the separator 1, Folder 2 and Off 3. So the path opens Folder, goes back,
  // opens it again and picks Inner at 0.
  ToolkitHeadlessExpectMenu({2, TOOLKIT_HEADLESS_MENU_BACK, 2, 0});  // opened twice, filled once
  ToolkitMenuChoice choice;
  ASSERT_TRUE(ToolkitMenuPopUp(nullptr, menu, 5, 6, &choice));
  EXPECT_EQ(openings, 2);
  EXPECT_EQ(ToolkitMenuItemCount(folder), 1u);
  // The choice names the sub-menu that holds the item and not the menu that was popped up.
  EXPECT_EQ(choice.menu, folder);
  EXPECT_EQ(choice.tag, 42u);
  EXPECT_STREQ(choice.title, "Inner");

  ToolkitHeadlessExpectMenu({3});  // a disabled item cannot be chosen
  EXPECT_FALSE(ToolkitMenuPopUp(nullptr, menu, 0, 0, &choice));
  EXPECT_EQ(ToolkitHeadlessUnexpectedCount(), 1u);
  // An empty path scripts a dismissal, so the count below stays at 1 from the disabled item.
  ToolkitHeadlessExpectMenu({});
  EXPECT_FALSE(ToolkitMenuPopUp(nullptr, menu, 0, 0, &choice));
  EXPECT_EQ(ToolkitHeadlessUnexpectedCount(), 1u);  // dismissing was scripted
  // The refused and the dismissed pop-up are recorded as well as the chosen one.
  ASSERT_EQ(ToolkitHeadlessMenuCount(), 3u);
  const ToolkitHeadlessMenu *shown = ToolkitHeadlessMenuAt(0);
  EXPECT_EQ(shown->x, 5);
  ASSERT_EQ(shown->items.size(), 4u);
  EXPECT_TRUE(shown->items[0].checked);
  EXPECT_TRUE(shown->items[1].separator);
  EXPECT_TRUE(shown->items[2].hasSubmenu);
  EXPECT_FALSE(shown->items[3].enabled);
  ToolkitMenuDestroy(menu);
  ToolkitHeadlessReset();
}

TEST_F(MenuPopupTest, ChoiceByIndexReachesTheCallbackAndTextsAreFreed) {
  UIElement anchor = {};
  anchor.x = 10;
  anchor.y = 20;
  anchor.w = 30;
  anchor.h = 40;
  int user = 0;
  MenuItemRecord records[] = {Item(L"A"), Separator(), Item(L"B")};
  records[0].checked = 1;
  records[2].disabled = 0;
  answer = {};
  ToolkitHeadlessExpectMenu({2});
  // With the first of the two flags false, the callback receives the record's index. The later
  // calls pass true and get the tag.
  PlatformMenuShow2(instance, &anchor, records, 3, RecordAnswer, &user, false, false);
  ASSERT_EQ(answer.calls, 1);
  EXPECT_EQ(answer.context.chosen, 2);  // the record's index; the separator counts
  EXPECT_EQ(answer.context.instance, instance);
  EXPECT_EQ(answer.context.instanceAgain, instance);
  EXPECT_EQ(answer.context.editor, instance->editor);
  EXPECT_EQ(answer.context.anchor, &anchor);
  EXPECT_EQ(answer.context.user, &user);
  // The caller keeps the array but no longer owns the texts: they were freed during the call.
  for (const MenuItemRecord &record : records) EXPECT_EQ(record.text, nullptr);
  const ToolkitHeadlessMenu *shown = ToolkitHeadlessMenuAt(0);
  EXPECT_EQ(shown->x, 10);
  // The anchor's y plus its height: 20 + 40 = 60.
  EXPECT_EQ(shown->y, 60);  // just below the anchor
  EXPECT_EQ(shown->items[0].title, "A");
  EXPECT_TRUE(shown->items[0].checked);
  // The hover ended: the pointer counts as outside the window.
  EXPECT_EQ(instance->lastPointerX, -1);
  EXPECT_EQ(instance->editor->hoveredIndex, -1);

  // Dismissed: no callback; the texts are freed all the same.
  MenuItemRecord again[] = {Item(L"C", 5)};
  ToolkitHeadlessExpectMenu({});
  PlatformMenuShow2(instance, nullptr, again, 1, RecordAnswer, nullptr, true, false);
  // Still 1 from the first menu, since a dismissal calls nobody.
  EXPECT_EQ(answer.calls, 1);
  EXPECT_EQ(again[0].text, nullptr);
  // The pointer has to be placed again, because a menu leaves lastPointerX at -1.
  instance->lastPointerX = 77;
  instance->lastPointerY = 88;
  MenuItemRecord tagged[] = {Item(L"C", 5), Item(L"D", 6)};
  // A label is shown in place of the text and stays with its owner, so a literal is fine here.
  tagged[0].label = L"Borrowed";
  ToolkitHeadlessExpectMenu({1});
  PlatformMenuShow2(instance, nullptr, tagged, 2, RecordAnswer, nullptr, true, false);
  EXPECT_EQ(answer.context.chosen, 6);  // the tag
  const ToolkitHeadlessMenu *atPointer = ToolkitHeadlessMenuAt(2);
  EXPECT_EQ(atPointer->x, 77);  // no anchor: at the pointer
  EXPECT_EQ(atPointer->y, 88);
  EXPECT_EQ(atPointer->items[0].title, "Borrowed");
}

TEST_F(MenuPopupTest, MenuOfStringsTagsEachItemWithItsIndex) {
  const wchar_t *strings[] = {L"&First", L"-Second", L"Third"};
  // The indexes of the checked strings, ended by -1; only string 2, "Third", is checked.
  const int64_t checked[4] = {2, -1, -1, -1};
  answer = {};
  // This is the index in the shown menu: First 0, separator 1, Second 2, Third 3. The callback
  // still gets 1, the place of "Second" among the strings.
  ToolkitHeadlessExpectMenu({2});
  EditorMenuFromStrings(instance, nullptr, strings, 3, checked, RecordAnswer, nullptr);
  const ToolkitHeadlessMenu *shown = ToolkitHeadlessMenuAt(0);
  ASSERT_EQ(shown->items.size(), 4u);
  // The "&" is dropped from the title, and a leading "-" becomes a separator before its item.
  EXPECT_EQ(shown->items[0].title, "First");
  EXPECT_TRUE(shown->items[1].separator);
  EXPECT_EQ(shown->items[2].title, "Second");
  EXPECT_TRUE(shown->items[3].checked);
  EXPECT_FALSE(shown->items[0].checked);
  ASSERT_EQ(answer.calls, 1);
  EXPECT_EQ(answer.context.chosen, 1);
}

namespace {

std::vector<std::string> acted;

// One body builds and answers the same three items.
void Body(MenuContext *context) {
  // The body runs twice. While building, MenuItem adds a record and the branch is not taken; while
  // answering, it returns true for the chosen item alone.
  if (MenuItem(context, L"&Copy", 0)) acted.push_back("copy");
  // A run of separators yields one record, and the one at the end is removed before the menu is
  // shown.
  MenuItem(context, nullptr, MENU_ITEM_SEPARATOR);
  MenuItem(context, nullptr, MENU_ITEM_SEPARATOR);
  if (MenuItem(context, L"Paste", MENU_ITEM_DISABLED)) acted.push_back("paste");
  if (MenuItem(context, L"Reset", MENU_ITEM_CHECKED)) acted.push_back("reset");
  MenuItem(context, nullptr, MENU_ITEM_SEPARATOR);
}

void Answering(MenuContext *context) {
  // Cleared before both runs, so that separators are counted alike and the chosen index means the
  // same item in the answer as in the list.
  context->editor->separatorSeen = 0;
  Body(context);
}

}  // namespace

TEST_F(MenuPopupTest, ImmediateModeBodyIsBuiltShownAndAnswered) {
  struct Case {
    // Copy is 0, the single separator 1, Paste 2 and Reset 3.
    int chosen;  // record index the user picks
    const char *acted;
  } cases[] = {{0, "copy"}, {3, "reset"}};
  for (const Case &c : cases) {
    acted.clear();
    instance->editor->separatorSeen = 0;
    MenuItemList list = {};
    // Nothing is chosen yet, hence -1, and the user pointer carries the list that MenuItem fills.
    MenuContext building = {instance, nullptr, -1, instance->editor, instance, &list};
    Body(&building);
    MenuItemListDropTrailingSeparator(&list);
    ASSERT_EQ(list.count, 4u);  // Copy, one separator for the run, Paste, Reset
    ToolkitHeadlessExpectMenu({c.chosen});
    PlatformMenuShow2(instance, nullptr, list.items, list.count, Answering, nullptr, false, false);
    MenuItemListFree(&list);
    // An exact match, which also shows that the building run acted on nothing.
    EXPECT_EQ(acted, std::vector<std::string>{c.acted});
  }
}

TEST_F(MenuPopupTest, AddressesOpenAsFoldersOrWebPages) {
  PlatformOpenURL(L"/home/user/Patches");
  PlatformOpenURL(L"https://example.org/manual");
  PlatformOpenURL(nullptr);
  // The null address is ignored, so only two of the three calls are recorded.
  ASSERT_EQ(ToolkitHeadlessOpenedAddressCount(), 2u);
  EXPECT_EQ(ToolkitHeadlessOpenedAddressAt(0)->address, "/home/user/Patches");
  EXPECT_TRUE(ToolkitHeadlessOpenedAddressAt(0)->isFolder);
  EXPECT_EQ(ToolkitHeadlessOpenedAddressAt(1)->address, "https://example.org/manual");
  EXPECT_FALSE(ToolkitHeadlessOpenedAddressAt(1)->isFolder);
}
