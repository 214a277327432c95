// The hook's page painting (message 20: the page copied, then the source
// badges), the slot clusters (message 26) and the tab reset (message 34).
#include <gtest/gtest.h>

#include <math.h>

#include <vector>

#include "content/editor_hook.h"
#include "editor/hook_paint.h"
#include "engine/parameter_ids.h"
#include "engine/render.h"
#include "tests/layout/layout_support.h"
#include "ui/skin.h"
#include "ui/ui_settings.h"

namespace {

// Each test sets parameters straight in the instance, calls the hook code and reads back what it
// produced: badge places, surface pixels, cluster placements or the tab mask. Parameters keep
// their values from one call to the next, so every case must write or clear those it depends on. A
// modulation source is stored one above its code, which leaves 0 to mean that no source is chosen.
// A test that changes the UI scale or the framebuffer puts both back at its end.
class LayoutHookTest : public LayoutTest {
 protected:
  void Source(int32_t parameter, int32_t source) { instance->parameters[parameter] = static_cast<float>(source + 1); }
  int Send(int message) { return SynthEditorHook(instance, editor, instance, message, 0, nullptr); }
  uint32_t Pixel(int x, int y) { return editor->surface.pixels[y * editor->surface.width + x]; }
};

}  // namespace

// A badge's place comes from its rank among the sources in use, not from the parameter that names
// it. The third case lists pressure, wheel and velocity in that order, yet expects VL at 800, MW
// at 835 and AT at 870, in steps of 35. With the wheel alone, MW moves up to 800.
TEST_F(LayoutHookTest, BadgesTakeTheNextFreePlaceInTheirOrder) {
  struct Case {
    std::vector<std::pair<int32_t, int32_t>> sources;  // parameter, source
    std::vector<std::pair<int32_t, const wchar_t *>> badges;
  } cases[] = {
      {{{PARAM_MATRIX_SOURCE_1 + 1, MOD_SOURCE_VELOCITY}, {PARAM_MATH_1_SOURCE, MOD_SOURCE_MIDI_PRESSURE}},
       {{800, L"VL"}, {835, L"AT"}}},
      {{{PARAM_MATH_1_SOURCE + 1, MOD_SOURCE_MOD_WHEEL}}, {{800, L"MW"}}},
      {{{PARAM_MATRIX_SOURCE_1 + 2, MOD_SOURCE_MIDI_PRESSURE},
        {PARAM_MATRIX_SOURCE_1, MOD_SOURCE_MOD_WHEEL},
        {PARAM_MATH_1_SOURCE + 1, MOD_SOURCE_VELOCITY}},
       {{800, L"VL"}, {835, L"MW"}, {870, L"AT"}}},
      // Matrix sources 4..6 and other sources give no badge.
      {{{PARAM_MATRIX_SOURCE_1 + 3, MOD_SOURCE_VELOCITY}, {PARAM_MATRIX_SOURCE_1, MOD_SOURCE_KEY_TRACK}}, {}},
  };
  for (const Case &c : cases) {
    // Sources left by the previous case would add badges, so all six matrix sources and both Math
    // 1 sources go back to 0 first.
    for (int32_t p = PARAM_MATRIX_SOURCE_1; p < PARAM_MATRIX_SOURCE_1 + 6; p++) instance->parameters[p] = 0;
    for (int32_t p = PARAM_MATH_1_SOURCE; p < PARAM_MATH_1_SOURCE + 2; p++) instance->parameters[p] = 0;
    for (auto [parameter, source] : c.sources) Source(parameter, source);
    HookBadgePlace places[HOOK_BADGE_COUNT];
    int32_t count = HookBadgesPlace(instance, places);
    // A wrong count must end the test here, because the loop below indexes the expected badges up
    // to count.
    ASSERT_EQ(count, static_cast<int32_t>(c.badges.size()));
    for (int32_t i = 0; i < count; i++) {
      EXPECT_EQ(places[i].x, c.badges[i].first);
      EXPECT_STREQ(places[i].letters, c.badges[i].second);
    }
  }
}

TEST_F(LayoutHookTest, OverlaysCopyThePageAndFrameTheBadgesAtEveryScale) {
  Source(PARAM_MATRIX_SOURCE_1 + 1, MOD_SOURCE_VELOCITY);
  Source(PARAM_MATH_1_SOURCE, MOD_SOURCE_MIDI_PRESSURE);
  for (int scale : {100, 200}) {
    UISettings.UIScale = scale;
    SkinLoad();
    SkinImage *page = &SkinImages[SKIN_PAGE_MAIN];
    SkinImageLoad(page);
    ASSERT_NE(page->pixels, nullptr);
    // A surface smaller than the page: the copy is cut at its edges.
    int w = 1381 * scale / 100 - 7, h = 702 * scale / 100 - 5;
    // The surface is 1374 x 697 at 100 and 2755 x 1399 at 200. Its rows are shorter than the
    // page's, so the checks below step by w in one and by pixelWidth in the other.
    std::vector<uint32_t> surface(static_cast<size_t>(w) * h, 0x12345678);
    EditorSetFramebuffer(instance, surface.data(), w, h);
    EXPECT_EQ(Send(HOOK_PAINT_OVERLAYS), 0);
    int k = scale / 100;
    for (auto [x, y] : {std::pair{5, 5}, {400, 300}, {w - 1, h - 1}, {790 * k, 20 * k}, {880 * k, 20 * k}})
      EXPECT_EQ(surface[y * w + x], page->pixels[y * page->pixelWidth + x]) << scale << " " << x << " " << y;
    // The badge frames: light grey borders where VL and AT stand, none where MW would.
    uint32_t grey = 0xffc0c0c0;
    // Each probe lies 15 units right of a badge place: 815 for VL at 800, 850 for AT at 835, and
    // 885 for the free third place at 870.
    EXPECT_EQ(surface[(17 * k) * w + 815 * k], grey) << scale;
    EXPECT_EQ(surface[(17 * k) * w + 850 * k], grey) << scale;
    EXPECT_EQ(surface[(17 * k) * w + 885 * k], page->pixels[(17 * k) * page->pixelWidth + 885 * k]) << scale;
  }
  // The scale is global and the last surface ended with the loop, so later code needs the
  // fixture's own pixels again.
  UISettings.UIScale = 100;
  SkinLoad();
  EditorSetFramebuffer(instance, pixels.data(), 1381, 702);
}

// A slot holding unit code n gets cluster n + 1, so 35 gives 36. Anything outside 1 to 96 counts
// as empty and gets 98 plus the slot index: 97 in the third slot gives 100.
TEST_F(LayoutHookTest, ClustersFollowTheSlotsAndTheTabsReset) {
  struct Case {
    float slots[3];
    int32_t clusters[3];
  } cases[] = {
      {{5, 0, 35}, {6, 99, 36}},
      {{1, 96, 97}, {2, 97, 100}},       // code 96 is the last unit; 97 is no unit
      {{0.5f, 1.9f, -3}, {98, 2, 100}},  // the integer part counts
      {{NAN, INFINITY, 2e9f}, {98, 99, 100}},
  };
  for (const Case &c : cases) {
    for (int s = 0; s < 3; s++) instance->parameters[PARAM_EFFECT_SLOT_1 + s] = c.slots[s];
    EXPECT_EQ(Send(HOOK_LAYOUT_CLUSTERS), 0);
    for (int s = 0; s < 3; s++) {
      EXPECT_EQ(editor->placements[s].cluster, c.clusters[s]) << c.slots[s];
      EXPECT_EQ(editor->placements[s].dx, 349 * s);
      EXPECT_EQ(editor->placements[s].dy, 0);
    }
  }
  // Bits 15 and 10 are set before the reset; bits 18 and 8 alone must remain after it.
  editor->tabMask = 0x8400;
  EXPECT_EQ(Send(HOOK_RESET_TABS), 0);
  EXPECT_EQ(editor->tabMask, 0x40100u);
}
