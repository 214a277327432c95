// Seeded random pointer input over every synth panel element and the effect
// slot buttons, with random feedback and settings between events: masks,
// levels, slots and the tab mask stay valid, nothing is NaN, nothing crashes.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <chrono>
#include <random>

#include "editor/effect_slots.h"
#include "editor/editor_page.h"
#include "editor/synth_panels.h"
#include "engine/effects.h"
#include "engine/parameter_ids.h"
#include "engine/patch_extras.h"
#include "tests/editor/panel_support.h"

namespace {

constexpr int32_t SlotX = 300, SlotY = 400;

class PanelFuzzTest : public PanelTest {
 protected:
  void PlaceEverything() {
    for (int32_t n = 0; n < 3; n++) {
      Place(TrancegateHandler, SlotX + 20, SlotY + 40, 160, 28, static_cast<float>(n), -1,
            EffectSlotCode(EFFECT_TRANCEGATE, n) + 1);
      Place(PatternDelayEditorHandler, SlotX + 20, SlotY + 80, 160, 28, static_cast<float>(n), -1,
            EffectSlotCode(EFFECT_PATTERN_DELAY, n) + 1);
    }
    for (int32_t code = 1; code <= 96; code++) {
      if ((code - 1) % 32 >= EFFECT_KIND_COUNT) continue;
      // Backgrounds take no presses, so the controls over them get them.
      Place(UnitBackgroundHandler, SlotX, SlotY, 340, 200, static_cast<float>(101 + code), -1, code + 1);
      Element(editor->main.count - 1)->flags |= ELEMENT_NO_HIT;
      editor->templateElements.items[editor->templateElements.count - 1].flags |= ELEMENT_NO_HIT;
      Place(DeleteUnitButtonHandler, SlotX, SlotY + 170, 45, 19, 0, -1, code + 1);
      Place(MoveUnitButtonHandler, SlotX + 50, SlotY + 170, 45, 19, 0, -1, code + 1);
    }
    for (int32_t s = 0; s < 3; s++) {
      Place(AddEffectButtonHandler, SlotX, SlotY + 90, 74, 21, 0, PARAM_EFFECT_SLOT_1 + s, 98 + s);
      Element(editor->main.count - 1)->flags |= ELEMENT_NO_PARAMETER_MENU;
      editor->templateElements.items[editor->templateElements.count - 1].flags |= ELEMENT_NO_PARAMETER_MENU;
    }
    const float units[] = {8, 9, 10, 13, 14, 15, 18, 19, 20};
    for (int32_t i = 0; i < 9; i++) Place(UnitBackgroundHandler, 20 + 120 * (i % 3), 20 + 120 * (i / 3), 100, 100, units[i]);
    Place(TabSwitcherHandler, 400, 20, 80, 138, 2);
    Place(TabSwitcherHandler, 500, 20, 80, 138, 3);
    Place(TabSwitcherHandler, 600, 20, 80, 138, 18);
    // A control for the target hints, without a parameter menu.
    Place(UnitBackgroundHandler, 720, 20, 40, 40, 0, PARAM_FILTER_CUTOFF);
    Element(editor->main.count - 1)->flags |= ELEMENT_NO_PARAMETER_MENU;
    editor->templateElements.items[editor->templateElements.count - 1].flags |= ELEMENT_NO_PARAMETER_MENU;
  }

  void CheckState() {
    const PatchExtras *extras = instance->extras;
    ASSERT_NE(extras, nullptr);
    for (int32_t n = 0; n < 3; n++)
      for (int32_t step = 0; step < 16; step++)
        for (int32_t c = 0; c < 2; c++) {
          float level = extras->patternDelayLevels[n][step][c];
          ASSERT_TRUE(level >= 0 && level <= 1) << n << " " << step << " " << c << " " << level;
        }
    for (int32_t i = 0; i < PARAMETER_COUNT; i++) ASSERT_FALSE(isnan(Live(i))) << i;
    // Slots hold nothing or a placeable code, never one code twice.
    for (int32_t s = 0; s < 3; s++) {
      float v = Live(PARAM_EFFECT_SLOT_1 + s);
      EffectSlotTarget target;
      ASSERT_TRUE(v == 0 || EffectSlotDecode(v, &target)) << s << " " << v;
      for (int32_t t = s + 1; t < 3; t++)
        ASSERT_TRUE(v == 0 || v != Live(PARAM_EFFECT_SLOT_1 + t)) << s << " " << t;
    }
    // One shown unit in the envelope and Math place, one LFO, nothing else.
    uint32_t mask = editor->tabMask;
    ASSERT_EQ(mask & ~0x1fff00u, 0u) << std::hex << mask;
    ASSERT_EQ(__builtin_popcount(mask & 0x3ff00u), 1) << std::hex << mask;
    ASSERT_EQ(__builtin_popcount(mask & 0x1c0000u), 1) << std::hex << mask;
    ASSERT_LT(static_cast<uint32_t>(editor->moveUnitSource), 3u);
    ASSERT_TRUE(editor->openPanel == nullptr || editor->openPanel == &MoveUnitPopup);
  }
};

TEST_F(PanelFuzzTest, RandomPointerEventsKeepEveryValueInRange) {
  PlaceEverything();
  std::mt19937 random(0x5eed);
  auto below = [&](uint32_t n) { return static_cast<int32_t>(random() % n); };
  auto unit = [&]() { return static_cast<float>(random() % 10001) / 10000.0f; };
  auto start = std::chrono::steady_clock::now();
  int32_t x = 0, y = 0;
  int64_t events = 0;
  // What the events reached, so that a change that stops them reaching the
  // panels shows.
  int32_t popups = 0, slotChanges = 0, maskChanges = 0, levelChanges = 0, tabChanges = 0;
  float slots[3] = {Live(PARAM_EFFECT_SLOT_1), Live(PARAM_EFFECT_SLOT_2), Live(PARAM_EFFECT_SLOT_3)};
  PatchExtras seen = *instance->extras;
  uint32_t tabs = editor->tabMask;
  // 20 seconds of events, but never fewer than the 10,000 that reach every
  // kind of panel element with this seed, however slow the build.
  for (; events < 40000; events++) {
    if (events >= 10000 && events % 256 == 0 &&
        std::chrono::steady_clock::now() - start > std::chrono::seconds(20))
      break;
    if (ToolkitHeadlessUnusedExpectationCount() == 0) {
      int32_t choice = below(7) - 1;
      ToolkitHeadlessExpectMenu(choice < 0 ? std::vector<int>{} : std::vector<int>{choice});
    }
    // Mostly near the elements, sometimes anywhere in the window or outside it.
    int32_t where = below(10);
    if (where < 6) {
      x = SlotX - 20 + below(1100);
      y = SlotY - 20 + below(260);
    } else if (where < 9) {
      x = below(800);
      y = below(180);
    } else {
      x = below(1500) - 50;
      y = below(800) - 50;
    }
    // The platform reports no negative pixels.
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    switch (below(9)) {
      case 7: {
        // A click inside a random element, or inside a pop-up button while the pop-up is open.
        const UIElementArray *array = editor->openPanel ? &editor->panel : &editor->main;
        const UIElement *e = &array->items[below(static_cast<uint32_t>(array->count))];
        if (e->w > 0 && e->h > 0) {
          x = e->x + below(static_cast<uint32_t>(e->w));
          y = e->y + below(static_cast<uint32_t>(e->h));
          Click(x, y);
        }
        break;
      }
      case 0:
      case 1:
        Press(x, y, below(3) ? MOUSE_BUTTON_LEFT : MOUSE_BUTTON_RIGHT);
        break;
      case 2:
      case 3:
        Release(x, y, below(3) ? MOUSE_BUTTON_LEFT : MOUSE_BUTTON_RIGHT);
        break;
      case 4:
      case 5:
        MoveTo(x, y);
        break;
      case 6: {
        // Settings and feedback the panels read.
        int32_t n = below(3);
        Set(PARAM_TRANCEGATE_STEREO + n, static_cast<float>(below(2)));
        Set(PARAM_PATTERN_DELAY_STEREO + n, static_cast<float>(below(2)));
        Set(EffectEnableParameter(below(EFFECT_KIND_COUNT), n), unit());
        Set(PARAM_ENVELOPE_1_ASSIGNMENT_1_DESTINATION + below(9), static_cast<float>(below(3)));
        int32_t ring = below(FEEDBACK_UNIT_COUNT);
        instance->feedback.modulatorInUse[ring].store(static_cast<uint8_t>(below(2)));
        float values[] = {unit(), NAN, INFINITY, -INFINITY, 7.0f, -3.0f};
        FeedbackSet(instance->feedback.modulatorRing[ring][below(128)], values[below(6)]);
        instance->feedback.ringPosition.store(below(128));
        for (uint64_t i = 0; i < editor->main.count; i++)
          if (below(4) == 0) editor->main.items[i].disabled = static_cast<uint8_t>(below(2));
        break;
      }
      default:
        if (below(4) == 0) UISettings.UIScale = below(3) == 0 ? 150 : 100;
        PaintAll();
        UISettings.UIScale = 100;
        break;
    }
    CheckState();
    if (HasFatalFailure()) break;
    popups += editor->openPanel != nullptr;
    for (int32_t i = 0; i < 3; i++) {
      slotChanges += slots[i] != Live(PARAM_EFFECT_SLOT_1 + i);
      slots[i] = Live(PARAM_EFFECT_SLOT_1 + i);
    }
    maskChanges += memcmp(seen.trancegateMasks, instance->extras->trancegateMasks, sizeof(seen.trancegateMasks)) != 0;
    levelChanges +=
        memcmp(seen.patternDelayLevels, instance->extras->patternDelayLevels, sizeof(seen.patternDelayLevels)) != 0;
    memcpy(seen.trancegateMasks, instance->extras->trancegateMasks, sizeof(seen.trancegateMasks));
    memcpy(seen.patternDelayLevels, instance->extras->patternDelayLevels, sizeof(seen.patternDelayLevels));
    tabChanges += tabs != editor->tabMask;
    tabs = editor->tabMask;
  }
  EXPECT_GT(popups, 0);
  EXPECT_GT(slotChanges, 0);
  EXPECT_GT(maskChanges, 0);
  EXPECT_GT(levelChanges, 0);
  EXPECT_GT(tabChanges, 0);
  printf("%lld events: %d slot changes, %d mask, %d level and %d tab changes\n", static_cast<long long>(events),
         slotChanges, maskChanges, levelChanges, tabChanges);
  // Let go of any press and close the pop-up, so the editor ends idle.
  Release(x, y);
  EditorSetPage(editor, 0);
  ToolkitHeadlessReset();
  ToolkitHeadlessSetMainThread();
  EXPECT_GT(events, 1000);
  RecordProperty("events", static_cast<int>(events));
}

}  // namespace
