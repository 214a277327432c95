// The synth's own elements by name: whole-name lookup and a table without
// repeated names.
#include <gtest/gtest.h>
#include <string.h>

#include <set>
#include <string>

#include "editor/choice_controls.h"
#include "editor/element_names.h"

TEST(CustomElementNames, OnlyWholeNamesFindTheirHandler) {
  const char *text = "pick_modulation_sources";
  EXPECT_EQ(CustomElementHandler(text, strlen("pick_modulation_source")), PickModulationSourceHandler);
  EXPECT_EQ(CustomElementHandler(text, strlen(text)), nullptr);
  EXPECT_EQ(CustomElementHandler(text, strlen("pick_modulation")), nullptr);
  EXPECT_EQ(CustomElementHandler("pick_pitch_quantize", 19), PickPitchQuantizeHandler);
  EXPECT_EQ(CustomElementHandler("", 0), nullptr);
}

TEST(CustomElementNames, EveryNameIsListedOnceWithAHandler) {
  std::set<std::string> names;
  for (uint32_t i = 0; i < CustomElementCount; i++) {
    EXPECT_NE(CustomElements[i].handler, nullptr) << CustomElements[i].name;
    EXPECT_TRUE(names.insert(CustomElements[i].name).second) << CustomElements[i].name;
    EXPECT_EQ(CustomElementHandler(CustomElements[i].name, strlen(CustomElements[i].name)), CustomElements[i].handler);
  }
}
