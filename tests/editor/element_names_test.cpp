// The synth's own elements by name: whole-name lookup, a table without
// repeated names, in the order of the element factory.
#include <gtest/gtest.h>
#include <string.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "editor/choice_controls.h"
#include "editor/effect_slots.h"
#include "editor/element_names.h"
#include "editor/synth_panels.h"

// Checks the lookup that turns an element name and an explicit length into its handler. The first
// test gives the length by hand, so the lookup can't lean on a terminator. The second walks the
// table and feeds its names back through the lookup, and the third compares the table with a
// written-out sequence and pins seven handlers by name.
TEST(CustomElementNames, OnlyWholeNamesFindTheirHandler) {
  const char *text = "pick_modulation_sources";
  EXPECT_EQ(CustomElementHandler(text, strlen("pick_modulation_source")), PickModulationSourceHandler);
  EXPECT_EQ(CustomElementHandler(text, strlen(text)), nullptr);
  // These 15 characters begin a listed name but end early, so a prefix must not match.
  EXPECT_EQ(CustomElementHandler(text, strlen("pick_modulation")), nullptr);
  EXPECT_EQ(CustomElementHandler("pick_pitch_quantize", 19), PickPitchQuantizeHandler);
  EXPECT_EQ(CustomElementHandler("", 0), nullptr);
}

TEST(CustomElementNames, EveryNameIsListedOnceWithAHandler) {
  std::set<std::string> names;
  for (uint32_t i = 0; i < CustomElementCount; i++) {
    EXPECT_NE(CustomElements[i].handler, nullptr) << CustomElements[i].name;
    // insert reports false in second for a name already in the set, which is how a repeat shows.
    EXPECT_TRUE(names.insert(CustomElements[i].name).second) << CustomElements[i].name;
    EXPECT_EQ(CustomElementHandler(CustomElements[i].name, strlen(CustomElements[i].name)), CustomElements[i].handler);
  }
}

TEST(CustomElementNames, TableFollowsTheFactoryOrderAndKnowsThePanels) {
  const std::vector<std::string> order = {
      "trancegate",          "tab_switcher",           "curve_editor",        "unit_background",
      "pattern_delay_editor", "pick_modulation_source", "pick_pitch_quantize", "button_move_unit",
      "button_add_effect",   "button_delete_unit",     "button_patch_author", "button_grid_settings",
  };
  size_t last = 0;
  for (uint32_t i = 0; i < CustomElementCount; i++) {
    auto at = std::find(order.begin(), order.end(), CustomElements[i].name);
    ASSERT_NE(at, order.end()) << CustomElements[i].name;
    size_t position = static_cast<size_t>(at - order.begin());
    // The comparison is strict, and the first row is exempt because last starts at 0, a valid
    // position. The list may hold names that the table lacks, but not the reverse.
    EXPECT_TRUE(i == 0 || position > last) << CustomElements[i].name;
    last = position;
  }
  EXPECT_EQ(CustomElementHandler("trancegate", 10), TrancegateHandler);
  EXPECT_EQ(CustomElementHandler("tab_switcher", 12), TabSwitcherHandler);
  EXPECT_EQ(CustomElementHandler("unit_background", 15), UnitBackgroundHandler);
  EXPECT_EQ(CustomElementHandler("pattern_delay_editor", 20), PatternDelayEditorHandler);
  EXPECT_EQ(CustomElementHandler("button_move_unit", 16), MoveUnitButtonHandler);
  EXPECT_EQ(CustomElementHandler("button_add_effect", 17), AddEffectButtonHandler);
  EXPECT_EQ(CustomElementHandler("button_delete_unit", 18), DeleteUnitButtonHandler);
}
