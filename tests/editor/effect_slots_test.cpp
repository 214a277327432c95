// The effect slot buttons on a live editor: the effect type menu and the
// instance it places, deleting with the Enable rule, moving through the pop-up
// (settings, per-patch data and sound kept), and the pop-up's page and paint.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "content/editor_hook.h"
#include "editor/effect_slots.h"
#include "editor/editor_page.h"
#include "engine/effects.h"
#include "engine/parameter_ids.h"
#include "engine/patch_extras.h"
#include "tests/editor/panel_support.h"
#include "tests/support/audio_analysis.h"
#include "ui/colour.h"
#include "ui/palette.h"
#include "ui/skin.h"

namespace {

constexpr int32_t SlotX[3] = {300, 649, 998};  // the slot clusters sit 349 units apart
constexpr int32_t ButtonY = 600;

// A slot parameter holds 0 when empty, otherwise a code of 1 + kind + 32 × instance: Bitcrusher is
// kind 2, so its three instances are 3, 35 and 67. The buttons of a placed unit belong to cluster
// code + 1, and those of empty slots to clusters 98 to 100. A paint moves each cluster to the slot
// that holds it, so a test that changes slots has to paint before it clicks.
class EffectSlotTest : public PanelTest {
 protected:
  // The three slot parameters are consecutive, so a zero-based slot index is added to the first
  // one.
  float Slot(int32_t s) const { return Live(PARAM_EFFECT_SLOT_1 + s); }
  void SetSlots(float a, float b, float c) {
    Set(PARAM_EFFECT_SLOT_1, a);
    Set(PARAM_EFFECT_SLOT_2, b);
    Set(PARAM_EFFECT_SLOT_3, c);
  }
  // The buttons of every instance's cluster and of the empty slots, at slot 1's
  // position in the template, as the interface file places them.
  void PlaceButtons() {
    // 96 codes cover three instances of 32 possible kinds. The remainder gives the kind, so 38
    // yields 37 % 32 = 5, and codes whose kind does not exist are skipped. Each remaining code
    // adds its delete button first and its move button second; tests that index elements depend on
    // that order.
    for (int32_t code = 1; code <= 96; code++) {
      if ((code - 1) % 32 >= EFFECT_KIND_COUNT) continue;
      Place(DeleteUnitButtonHandler, SlotX[0], ButtonY, 45, 19, 0, -1, code + 1);
      Place(MoveUnitButtonHandler, SlotX[0] + 50, ButtonY, 45, 19, 0, -1, code + 1);
    }
    // Subtracting 349 per slot puts all three at x = 300, for example 998 - 698 for the third. The
    // layout then shifts each cluster to its own slot, where ClickAdd expects it.
    for (int32_t s = 0; s < 3; s++)
      Place(AddEffectButtonHandler, SlotX[s] - 349 * s, ButtonY, 74, 21, 0, PARAM_EFFECT_SLOT_1 + s, 98 + s);
    PaintAll();  // lays out the clusters
  }
  // The click offsets fall inside the buttons as laid out: 30 of the add button's 74 units, 20 of
  // the delete button's 45, and 70 for the move button, which starts 50 units to the right.
  void ClickAdd(int32_t slot) { Click(SlotX[slot] + 30, ButtonY + 10); }
  void ClickDelete(int32_t slot) { Click(SlotX[slot] + 20, ButtonY + 10); }
  void ClickMove(int32_t slot) { Click(SlotX[slot] + 70, ButtonY + 10); }
  // The targets belong to the pop-up and stay at fixed places, 309, 658 and 1007, whatever the
  // slots hold.
  void ClickTarget(int32_t slot) { Click(309 + 349 * slot + 30, 640); }
};

// The lowest unused instance wins, wherever the used ones sit: with only 35 placed the answer is
// 3, not 67. Once all three are placed the result is -1. A fractional slot value such as 3.5 does
// not count as holding code 3.
TEST_F(EffectSlotTest, FirstFreeInstanceOfAKind) {
  struct Case {
    float slots[3];
    int32_t kind, code;
  } cases[] = {
      {{0, 0, 0}, EFFECT_BITCRUSHER, 3},    {{3, 0, 0}, EFFECT_BITCRUSHER, 35}, {{3, 35, 0}, EFFECT_BITCRUSHER, 67},
      {{67, 3, 35}, EFFECT_BITCRUSHER, -1}, {{35, 0, 0}, EFFECT_BITCRUSHER, 3}, {{5, 0, 0}, EFFECT_TRANCEGATE, 1},
      {{1, 65, 0}, EFFECT_TRANCEGATE, 33},  {{6, 38, 70}, EFFECT_DELAY_LINE, -1}, {{3.5f, 0, 0}, EFFECT_BITCRUSHER, 3},
  };
  for (const Case &c : cases) EXPECT_EQ(EffectSlotFirstFree(c.slots, c.kind), c.code) << c.kind << " " << c.slots[0];
}

TEST_F(EffectSlotTest, MenuListsTheKindsAndPlacesTheFirstFreeInstance) {
  PlaceButtons();
  SetSlots(3, 0, 0);  // Bitcrusher instance 0 in slot 1
  // Switched off first, so the 1 read after the click can only come from placing the unit.
  Set(PARAM_BITCRUSHER_ENABLE + 1, 0);
  PaintAll();
  // The menu's answer is queued before the click that opens the menu; the number is the index of
  // the item to pick.
  ToolkitHeadlessExpectMenu({0});  // "Bitcrusher"
  ClickAdd(2);
  EXPECT_EQ(LastTitles(),
            (std::vector<std::string>{"Bitcrusher", "Delay Line", "Five-band EQ", "Flanger", "Pattern Delay", "Trancegate"}));
  for (const ToolkitHeadlessMenuItem &item : LastMenu()->items) EXPECT_FALSE(item.checked) << item.title;
  // Code 3 is taken by slot 1, so the next instance is 3 + 32.
  EXPECT_EQ(Slot(2), 35.0f);
  EXPECT_EQ(Live(PARAM_BITCRUSHER_ENABLE + 1), 1.0f);  // "Bitcrusher Enable (2)"
  EXPECT_EQ(Slot(0), 3.0f);
  EXPECT_EQ(Slot(1), 0.0f);

  // Each item places its own kind.
  const int32_t kinds[] = {EFFECT_BITCRUSHER, EFFECT_DELAY_LINE, EFFECT_FIVE_BAND_EQ,
                           EFFECT_FLANGER,    EFFECT_PATTERN_DELAY, EFFECT_TRANCEGATE};
  // Menu items follow their titles, not the kind numbers: item 0 is kind 2 and stores code 3,
  // while item 5 is kind 0 and stores code 1. Emptying the slots each round keeps instance 0 free,
  // so no multiple of 32 is added.
  for (int32_t item = 0; item < 6; item++) {
    SetSlots(0, 0, 0);
    Set(EffectEnableParameter(kinds[item], 0), 0);
    PaintAll();
    ToolkitHeadlessExpectMenu({item});
    ClickAdd(1);
    EXPECT_EQ(Slot(1), static_cast<float>(1 + kinds[item])) << item;
    EXPECT_EQ(Live(EffectEnableParameter(kinds[item], 0)), 1.0f) << item;
  }
  // A dismissed menu changes nothing.
  SetSlots(0, 0, 0);
  PaintAll();
  // An empty list scripts a menu that closes without a choice.
  ToolkitHeadlessExpectMenu({});
  ClickAdd(0);
  EXPECT_EQ(Slot(0), 0.0f);
}

TEST_F(EffectSlotTest, DeleteEmptiesTheSlotAndSnapsEveryEnable) {
  PlaceButtons();
  SetSlots(5, 38, 67);  // Pattern Delay 0, Delay Line 1, Bitcrusher 2
  // Fractional values on units that stay placed show the snapping: 0.7 becomes 1 and 0.2 becomes
  // 0. Being placed does not by itself turn a unit on.
  Set(PARAM_PATTERN_DELAY_ENABLE, 0.7f);
  Set(PARAM_DELAY_LINE_ENABLE + 1, 1);
  Set(PARAM_BITCRUSHER_ENABLE + 2, 0.2f);
  Set(PARAM_FLANGER_ENABLE, 1);  // enabled but placed nowhere
  PaintAll();
  ClickDelete(1);
  EXPECT_EQ(Slot(0), 5.0f);
  EXPECT_EQ(Slot(1), 0.0f);
  EXPECT_EQ(Slot(2), 67.0f);
  EXPECT_EQ(Live(PARAM_DELAY_LINE_ENABLE + 1), 0.0f);
  EXPECT_EQ(Live(PARAM_PATTERN_DELAY_ENABLE), 1.0f);
  EXPECT_EQ(Live(PARAM_BITCRUSHER_ENABLE + 2), 0.0f);
  EXPECT_EQ(Live(PARAM_FLANGER_ENABLE), 0.0f);
  // The rule reaches all instances of all kinds, not just the deleted unit and the ones set above.
  for (int32_t kind = 0; kind < EFFECT_KIND_COUNT; kind++)
    for (int32_t i = 0; i < 3; i++) {
      float enable = Live(EffectEnableParameter(kind, i));
      EXPECT_TRUE(enable == 0.0f || enable == 1.0f) << kind << " " << i;
    }
}

TEST_F(EffectSlotTest, DeleteWithoutAMatchingSlotStillSyncs) {
  // Cluster 50 stands for code 49, while the only filled slot holds 5.
  Place(DeleteUnitButtonHandler, 300, ButtonY, 45, 19, 0, -1, 50);  // a cluster no slot holds
  SetSlots(5, 0, 0);
  Set(PARAM_PATTERN_DELAY_ENABLE, 0.7f);
  // Sent straight to the element, so neither layout nor hit testing takes part.
  Send(Element(0), MSG_ACTIVATE);
  EXPECT_EQ(Slot(0), 5.0f);
  EXPECT_EQ(Live(PARAM_PATTERN_DELAY_ENABLE), 1.0f);
}

TEST_F(EffectSlotTest, MovingSwapsTheSlotsThroughThePopup) {
  PlaceButtons();
  struct Case {
    float slots[3];
    int32_t from, to;
    float after[3];
  } cases[] = {
      {{5, 0, 0}, 0, 2, {0, 0, 5}},    // onto an empty slot
      {{5, 3, 0}, 0, 1, {3, 5, 0}},    // two units swap
      {{0, 38, 65}, 2, 0, {65, 38, 0}},
      {{5, 3, 0}, 1, 1, {5, 3, 0}},    // onto itself
  };
  for (const Case &c : cases) {
    SetSlots(c.slots[0], c.slots[1], c.slots[2]);
    // Moves the buttons to the slots just written; without it the click would meet the layout of
    // the previous case.
    PaintAll();
    ClickMove(c.from);
    ASSERT_EQ(editor->openPanel, &MoveUnitPopup);
    EXPECT_EQ(editor->page, 1);
    EXPECT_EQ(editor->moveUnitSource, c.from);
    // Three targets, one per slot, and the background.
    EXPECT_EQ(editor->panel.count, 4u);
    PaintAll();
    ClickTarget(c.to);
    EXPECT_EQ(editor->openPanel, nullptr);
    EXPECT_EQ(editor->page, 0);
    EXPECT_EQ(editor->panel.count, 0u);
    for (int32_t s = 0; s < 3; s++) EXPECT_EQ(Slot(s), c.after[s]) << c.from << "->" << c.to << " slot " << s;
  }
}

TEST_F(EffectSlotTest, PopupBackgroundClosesWithoutAMove) {
  PlaceButtons();
  SetSlots(5, 0, 0);
  PaintAll();
  ClickMove(0);
  ASSERT_EQ(editor->openPanel, &MoveUnitPopup);
  // A stale hover is planted so that its reset to -1 on closing can be seen.
  editor->hoveredIndex = 3;
  Click(600, 300);
  EXPECT_EQ(editor->openPanel, nullptr);
  EXPECT_EQ(editor->hoveredIndex, -1);
  EXPECT_EQ(Slot(0), 5.0f);
  EXPECT_EQ(Slot(2), 0.0f);
  // Outside the background nothing is hit: the pop-up stays.
  ClickMove(0);
  // The background starts at x = 0 and is 1189 wide, so x = 1300 is past its right edge.
  Click(1300, 690);
  EXPECT_EQ(editor->openPanel, &MoveUnitPopup);
  EditorSetPage(editor, 0);
}

TEST_F(EffectSlotTest, MoveButtonWithoutAMatchKeepsTheSource) {
  Place(MoveUnitButtonHandler, 300, ButtonY, 45, 19, 0, -1, 50);
  SetSlots(5, 5, 0);
  // Activation with no matching slot leaves this value as it was, yet still opens the pop-up.
  editor->moveUnitSource = 2;
  Send(Element(0), MSG_ACTIVATE);
  EXPECT_EQ(editor->moveUnitSource, 2);
  EXPECT_EQ(editor->openPanel, &MoveUnitPopup);
  EditorSetPage(editor, 0);
  Element(0)->cluster = 6;  // both slots hold code 5: the last match wins
  Send(Element(0), MSG_ACTIVATE);
  EXPECT_EQ(editor->moveUnitSource, 1);
  EditorSetPage(editor, 0);
}

TEST_F(EffectSlotTest, PopupDimsTheWindowAndHidesTheAddButton) {
  Place(AddEffectButtonHandler, 300, ButtonY, 74, 21, 0, PARAM_EFFECT_SLOT_1);
  ClearSurface(0xff000000);
  Send(Element(0), MSG_PAINT);
  // A copy is needed because the surface is cleared and drawn on again for the comparison.
  std::vector<uint32_t> reference(editor->surface.pixels,
                                  editor->surface.pixels + editor->surface.width * editor->surface.height);
  uint32_t *p = editor->surface.pixels;
  ClearSurface(0xff000000);
  // The image is drawn two units left of and one above the element's own position.
  DrawImage(&editor->surface, &SkinImages[SKIN_ADD_BUTTON], 298, ButtonY - 1, true);
  EXPECT_TRUE(std::equal(reference.begin(), reference.end(), p));
  // Guards against two blank surfaces comparing equal.
  EXPECT_TRUE(std::any_of(reference.begin(), reference.end(), [](uint32_t v) { return v != 0xff000000; }));

  EditorSetPage(editor, 1);
  ClearSurface(0xff000000);
  Send(Element(0), MSG_PAINT);
  EXPECT_TRUE(std::all_of(p, p + editor->surface.width * editor->surface.height,
                          [](uint32_t v) { return v == 0xff000000; }));

  // The pop-up's paint blends its colour over every pixel of the window.
  ClearSurface(0xff204060);
  PanelBackgroundPaint(instance, instance, editor);
  // The expected pixel comes from the same blend applied once to the clear colour; the first and
  // last pixels then stand for the whole window.
  uint32_t dimmed = 0xff204060;
  DrawBlendPixel(&dimmed, Palette[PAL_POPUP_WEAK_BACKGROUND]);
  EXPECT_EQ(p[0], dimmed);
  EXPECT_EQ(p[editor->surface.width * editor->surface.height - 1], dimmed);
  EditorSetPage(editor, 0);
}

TEST_F(EffectSlotTest, PressedHighlightsFollowTheButtonSizes) {
  struct Case {
    UIElementHandler handler;
    int32_t w, h;
  } cases[] = {{AddEffectButtonHandler, 74, 21},
               {DeleteUnitButtonHandler, 45, 19},
               {MoveUnitButtonHandler, 45, 19},
               {MoveTargetButtonHandler, 74, 19}};
  for (const Case &c : cases) {
    Unplace();
    // The element is 100 × 100, larger than any expected size, so the width and height must come
    // from the handler. The offsets and radius also start with wrong values, while the colour must
    // pass through unchanged.
    Place(c.handler, 300, 300, 100, 100, 0);
    UIHighlight highlight = {5, 5, 100, 100, 0x12345678, 0};
    Send(Element(0), MSG_GET_HIGHLIGHT, &highlight);
    EXPECT_EQ(highlight.dx, 0);
    EXPECT_EQ(highlight.dy, 0);
    EXPECT_EQ(highlight.w, c.w);
    EXPECT_EQ(highlight.h, c.h);
    EXPECT_EQ(highlight.radius, 2);
    EXPECT_EQ(highlight.colour, 0x12345678u);
  }
}

TEST_F(EffectSlotTest, HookHandsOutTheMovePopup) {
  const PanelTemplate *panel = nullptr;
  EXPECT_EQ(SynthEditorHook(instance, editor, instance, HOOK_GET_POPUP, 1, &panel), 0);
  EXPECT_EQ(panel, &MoveUnitPopup);
  // Preset to a different panel to show that an id without a pop-up leaves the caller's pointer
  // untouched.
  const PanelTemplate *other = &BankJobWaitPanel;
  SynthEditorHook(instance, editor, instance, HOOK_GET_POPUP, 2, &other);
  EXPECT_EQ(other, &BankJobWaitPanel);
  ASSERT_EQ(MoveUnitPopup.count, 4u);
  const int32_t x[] = {309, 658, 1007, 0};
  for (int32_t i = 0; i < 4; i++) {
    EXPECT_EQ(MoveUnitPopup.elements[i].x, x[i]);
    EXPECT_EQ(MoveUnitPopup.elements[i].param, -1);
    EXPECT_EQ(MoveUnitPopup.elements[i].page, -1);
  }
  EXPECT_EQ(MoveUnitPopup.elements[3].w, 1189);
  EXPECT_EQ(MoveUnitPopup.elements[3].h, 695);
  EXPECT_EQ(MoveUnitPopup.closeOnDestroy, 0);
}

// Opening a page that has no panel changes the page number but leaves the earlier panel open. Page
// -4 has a panel of its own with no elements, and only page 0 here closes the panel.
TEST_F(EffectSlotTest, PageSwitchKeepsThePanelForPagesWithoutOne) {
  EditorSetPage(editor, 1);
  EXPECT_EQ(editor->openPanel, &MoveUnitPopup);
  EditorSetPage(editor, -1);
  EXPECT_EQ(editor->openPanel, &MoveUnitPopup);
  EXPECT_EQ(editor->page, -1);
  EditorSetPage(editor, 7);
  EXPECT_EQ(editor->openPanel, &MoveUnitPopup);
  EditorSetPage(editor, -4);
  EXPECT_NE(editor->openPanel, nullptr);
  EXPECT_EQ(editor->panel.count, 0u);
  EditorSetPage(editor, 0);
  EXPECT_EQ(editor->openPanel, nullptr);
  EXPECT_EQ(editor->page, 0);
}

// The same patch, its Pattern Delay in slot 1 on one instance and moved to
// slot 3 through the pop-up on another, renders the same samples.
TEST_F(EffectSlotTest, AMovedUnitKeepsItsSettingsAndSound) {
  MyPlugin *other = TestInstanceNew();
  ASSERT_NE(other, nullptr);
  for (MyPlugin *target : {instance, other}) {
    EditorSetParameter(nullptr, target, PARAM_EFFECT_SLOT_1, 5);
    EditorSetParameter(nullptr, target, PARAM_PATTERN_DELAY_ENABLE, 1);
    EditorSetParameter(nullptr, target, PARAM_PATTERN_DELAY_MIX, 0.6f);
    EditorSetParameter(nullptr, target, PARAM_PATTERN_DELAY_STEREO, 1);
    // The two levels of a step follow different patterns, every third step against every fifth, so
    // a swapped or shifted table would not compare equal. The first index 0 is the instance that
    // code 5 refers to.
    for (int32_t step = 0; step < 16; step++) {
      target->extras->patternDelayLevels[0][step][0] = step % 3 ? 0 : 0.5f;
      target->extras->patternDelayLevels[0][step][1] = step % 5 ? 0 : 0.7f;
    }
  }
  PlaceButtons();
  // Both snapshots are taken before the move, so that everything but the three slot parameters can
  // be compared afterwards.
  std::vector<float> before(instance->parameters, instance->parameters + PARAMETER_COUNT);
  PatchExtras extrasBefore = *instance->extras;
  ClickMove(0);
  ClickTarget(2);
  ASSERT_EQ(Slot(0), 0.0f);
  ASSERT_EQ(Slot(2), 5.0f);
  for (int32_t i = 0; i < PARAMETER_COUNT; i++) {
    if (i >= PARAM_EFFECT_SLOT_1 && i <= PARAM_EFFECT_SLOT_3) continue;
    EXPECT_EQ(instance->parameters[i], before[i]) << i;
  }
  EXPECT_EQ(memcmp(instance->extras->patternDelayLevels, extrasBefore.patternDelayLevels,
                   sizeof(extrasBefore.patternDelayLevels)),
            0);
  EXPECT_EQ(memcmp(instance->extras->trancegateMasks, extrasBefore.trancegateMasks,
                   sizeof(extrasBefore.trancegateMasks)),
            0);
  // The moved unit still shows in its new slot: its buttons moved with it.
  PaintAll();
  // Codes 1 to 4 take elements 0 to 7, two each, which makes element 8 the first button of code 5.
  EXPECT_EQ(Element(8)->x, SlotX[2]);  // the delete button of code 5

  PanelRenderStart(instance);
  PanelRenderStart(other);
  std::vector<float> moved = PanelRender(instance, 48000, 60);
  std::vector<float> original = PanelRender(other, 48000, 60);
  ASSERT_EQ(AudioNonFiniteCount(moved.data(), moved.size()), 0u);
  // Two silent renders would also be equal, so the sound has to be shown first.
  EXPECT_GT(AudioPeak(moved.data(), moved.size()), 0.01f);
  // Exact equality, not a tolerance: the slot a lone unit sits in must not alter a single sample.
  EXPECT_TRUE(moved == original);
  // The delay is heard: with the unit deleted the same render differs.
  ClickDelete(2);
  PanelRenderStart(instance);
  std::vector<float> dry = PanelRender(instance, 48000, 60);
  EXPECT_FALSE(dry == original);
  TestInstanceDelete(other);
}

}  // namespace
