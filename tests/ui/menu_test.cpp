// Immediate-mode menus: one body built into records and answered by index,
// with separators merged in both passes.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "ui/editor_state.h"
#include "ui/menu_item.h"
#include "ui/menu.h"

namespace {

// Runs a body once to build and, when chosen ≥ 0, once to answer; the
// records stay in list (their texts freed at the end of the test).
struct MenuRun {
  EditorState editor = {};
  MenuItemList list = {};
  std::vector<int> answered;  // the items (by call order) for which MenuItem returned true

  ~MenuRun() {
    MenuItemRecordsFreeTexts(list.items, list.count);
    MenuItemListFree(&list);
  }
  template <typename Body>
  void Build(Body body) {
    editor.separatorSeen = 0;
    MenuContext context = {nullptr, nullptr, -1, &editor, nullptr, &list};
    int call = 0;
    body(&context, &call);
    MenuItemListDropTrailingSeparator(&list);
  }
  template <typename Body>
  void Answer(Body body, int chosen) {
    editor.separatorSeen = 0;
    MenuContext context = {nullptr, nullptr, chosen, &editor, nullptr, nullptr};
    int call = 0;
    answered.clear();
    body(&context, &call, &answered);
  }
};

// A body of items and separators given as texts ("-" for a separator, a
// leading '!' for a disabled item); records which item answered true.
struct ListedBody {
  std::vector<std::wstring> entries;
  void operator()(MenuContext *context, int *call, std::vector<int> *answered = nullptr) const {
    for (const std::wstring &entry : entries) {
      int index = (*call)++;
      bool hit = entry == L"-" ? MenuItem(context, nullptr, MENU_ITEM_SEPARATOR)
                 : entry[0] == L'!' ? MenuItem(context, entry.c_str() + 1, MENU_ITEM_DISABLED)
                                    : MenuItem(context, entry.c_str(), 0);
      if (hit && answered) answered->push_back(index);
    }
  }
};

}  // namespace

TEST(ImmediateMenu, SeparatorRunsCountOnceInBothPasses) {
  struct Case {
    std::vector<std::wstring> body;
    int records;
    int chosen;
    std::vector<int> answered;
  } cases[] = {
      {{L"A", L"-", L"-", L"B"}, 3, 2, {3}},   // item, two separators, item: B is record 2
      {{L"A", L"-", L"-", L"B"}, 3, 0, {0}},
      {{L"-", L"A", L"B"}, 3, 1, {1}},          // a leading separator is kept, indices still match
      {{L"A", L"-", L"B", L"-"}, 3, 2, {2}},    // the trailing separator is dropped
      {{L"A", L"!B", L"C"}, 3, 1, {}},          // a disabled item reported as chosen answers nothing
      {{L"A", L"B"}, 2, 5, {}},
  };
  for (const Case &c : cases) {
    ListedBody body{c.body};
    MenuRun run;
    run.Build(body);
    EXPECT_EQ(run.list.count, static_cast<uint64_t>(c.records));
    run.Answer(body, c.chosen);
    EXPECT_EQ(run.answered, c.answered) << c.chosen;
  }
}

TEST(ImmediateMenu, RecordsCarryTextWithoutAcceleratorsAndTheFlags) {
  MenuRun run;
  run.Build([](MenuContext *context, int *) {
    EXPECT_FALSE(MenuItem(context, L"&Copy", MENU_ITEM_CHECKED));
    EXPECT_FALSE(MenuItem(context, L"Paste && go", MENU_ITEM_DISABLED | MENU_ITEM_CHECKED));
    EXPECT_FALSE(MenuItem(context, L"Odd", MENU_ITEM_SEPARATOR | MENU_ITEM_DISABLED));  // not exactly 2: an item
    EXPECT_FALSE(MenuItem(context, nullptr, MENU_ITEM_SEPARATOR));
  });
  ASSERT_EQ(run.list.count, 3u);  // the trailing separator went
  EXPECT_STREQ(run.list.items[0].text, L"Copy");
  EXPECT_EQ(run.list.items[0].label, nullptr);
  EXPECT_TRUE(run.list.items[0].checked);
  EXPECT_FALSE(run.list.items[0].disabled);
  EXPECT_STREQ(run.list.items[1].text, L"Paste  go");
  EXPECT_TRUE(run.list.items[1].disabled && run.list.items[1].checked);
  EXPECT_FALSE(run.list.items[2].separator);
  EXPECT_TRUE(run.list.items[2].disabled);
}

TEST(NaturalOrder, MenuItemsSortByTextOrLabel) {
  MenuItemRecord items[3] = {};
  wchar_t texts[3][8] = {L"Pad 10", L"Pad 9", L"Arp"};
  for (int i = 0; i < 3; i++) {
    items[i].text = texts[i];
    items[i].label = texts[2 - i];
  }
  qsort(items, 3, sizeof(items[0]), MenuItemCompareNatural);
  EXPECT_STREQ(items[0].text, L"Arp");
  EXPECT_STREQ(items[2].text, L"Pad 10");
  qsort(items, 3, sizeof(items[0]), MenuItemCompare);
  EXPECT_STREQ(items[0].label, L"Arp");
  EXPECT_STREQ(items[1].label, L"Pad 9");
}
