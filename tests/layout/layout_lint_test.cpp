// Lint of the interface file in the real pack: it parses without a message,
// every statement builds an element, everything lies inside the page, the
// decorative elements take no hits and no two elements that take the pointer
// overlap in any state the tabs, the effect slots and the panel can reach.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "content/editor_hook.h"
#include "editor/choice_controls.h"
#include "editor/curve_editor.h"
#include "editor/editor_page.h"
#include "editor/synth_panels.h"
#include "engine/parameter_ids.h"
#include "tests/layout/layout_support.h"
#include "tools/skinpainter/page_art.h"
#include "ui/builtin_elements.h"

namespace {

constexpr int32_t PageWidth = 1381, PageHeight = 702;

// Every slot content: empty, or one of the 18 effect units (6 kinds × 3 instances).
std::vector<float> SlotContents() {
  std::vector<float> contents = {0};
  for (int i = 0; i < 3; i++)
    for (int k = 0; k < 6; k++) contents.push_back(static_cast<float>(1 + 32 * i + k));
  return contents;
}

// The tab masks the tab switchers can reach: one of envelope 1..3, Math 1, 2
// or the matrix, with one of LFO 1..3.
std::vector<uint32_t> TabMasks() {
  std::vector<uint32_t> masks;
  for (int shared : {8, 9, 10, 13, 14, 15})
    for (int lfo : {18, 19, 20}) masks.push_back(1u << shared | 1u << lfo);
  return masks;
}

bool Overlap(const UIElement &a, const UIElement &b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

std::string Describe(const UIElement &e) {
  return "(" + std::to_string(e.x) + ", " + std::to_string(e.y) + ", " + std::to_string(e.w) + " x " +
         std::to_string(e.h) + ") param " + std::to_string(e.param) + " cluster " + std::to_string(e.cluster);
}

}  // namespace

using LayoutLintTest = LayoutTest;

TEST_F(LayoutLintTest, ParsesWithoutAMessageAndEveryStatementBuildsAnElement) {
  std::string text = InterfaceText();
  UIElementArrayFree(&editor->templateElements);
  testing::internal::CaptureStderr();
  UIInterfaceFileParse(editor, text.data(), text.data() + text.size());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // Statement names are the words followed by a colon; a name that neither
  // the builder nor the synth knows would be dropped silently.
  uint64_t statements = 0, previews = 0;
  const char *position = text.data(), *end = text.data() + text.size();
  UIToken previous = {nullptr, 0, UI_TOKEN_END};
  for (UIToken token = UIParseToken(&position, end); token.kind != UI_TOKEN_END; token = UIParseToken(&position, end)) {
    if (token.kind == UI_TOKEN_COLON && previous.kind == UI_TOKEN_STRING)
      (UITokenIs(previous, "preview_configuration") ? previews : statements)++;
    previous = token;
  }
  EXPECT_EQ(editor->templateElements.count, statements);
  EXPECT_EQ(previews, 2u);
  for (int slot : {4, 5}) {
    const PreviewSlot &p = editor->previewSlots[slot];
    EXPECT_TRUE(p.w > 0 && p.h > 0 && p.x + p.w <= PageWidth && p.y + p.h <= PageHeight) << slot;
  }
}

TEST_F(LayoutLintTest, ElementsLieInsideThePageAndDecorationsTakeNoHits) {
  for (uint64_t i = 0; i < editor->templateElements.count; i++) {
    const UIElement &e = editor->templateElements.items[i];
    EXPECT_TRUE(e.x >= 0 && e.y >= 0 && e.w > 0 && e.h > 0 && e.x + e.w <= PageWidth && e.y + e.h <= PageHeight)
        << Describe(e);
    // A slot's element lies inside the first slot, where the window core
    // places it by 0, 349 or 698: units in neighbouring slots never meet.
    if (e.cluster) {
      EXPECT_TRUE(e.x >= 240 && e.x + e.w <= 240 + 347 && e.y >= 622 && e.y + e.h <= 622 + 76) << Describe(e);
    }
    if (e.handler == UnitBackgroundHandler || e.handler == InfoTextHandler) {
      EXPECT_TRUE(e.flags & ELEMENT_NO_HIT) << Describe(e);
    }
  }
}

TEST_F(LayoutLintTest, NoTwoElementsThatTakeThePointerOverlapInAnyReachableState) {
  std::vector<float> contents = SlotContents();
  int64_t n = static_cast<int64_t>(contents.size()), states = 0, faults = 0;
  for (uint32_t mask : TabMasks()) {
    // Every content in every slot: slot s takes content k + 6 s, so across
    // the run every unit and the empty slot meet every position.
    for (int64_t k = 0; k < n; k++) {
      for (int s = 0; s < 3; s++) instance->parameters[PARAM_EFFECT_SLOT_1 + s] = contents[(k + 6 * s) % n];
      editor->tabMask = mask;
      EditorLayoutClusters(instance, editor);
      // The units stand where message 26 places the clusters.
      ClusterPlacement placed[3];
      memcpy(placed, editor->placements, sizeof(placed));
      SynthEditorHook(instance, editor, instance, HOOK_LAYOUT_CLUSTERS, 0, nullptr);
      ASSERT_EQ(memcmp(placed, editor->placements, sizeof(placed)), 0) << k;
      std::vector<const UIElement *> taking;
      for (uint64_t i = 0; i < editor->main.count; i++) {
        const UIElement &e = editor->main.items[i];
        if (ElementVisible(instance->parameters, editor, &e) && !(e.flags & ELEMENT_NO_HIT)) taking.push_back(&e);
      }
      for (size_t a = 0; a < taking.size(); a++)
        for (size_t b = a + 1; b < taking.size(); b++)
          if (Overlap(*taking[a], *taking[b]) && faults++ < 10)
            ADD_FAILURE() << "tab mask " << std::hex << mask << std::dec << ": " << Describe(*taking[a]) << " overlaps "
                          << Describe(*taking[b]);
      states++;
    }
  }
  EXPECT_EQ(states, 18 * 19);
  EXPECT_EQ(faults, 0);
}

TEST_F(LayoutLintTest, WithThePanelOpenNoMainElementTakesThePointer) {
  EditorSetPage(editor, 1);
  ASSERT_NE(editor->openPanel, nullptr);
  for (uint64_t i = 0; i < editor->main.count; i++) {
    const UIElement &e = editor->main.items[i];
    UIElementArray *found = nullptr;
    EditorHitTest({e.x + e.w / 2, e.y + e.h / 2}, editor, instance, &found);
    EXPECT_NE(found, &editor->main) << Describe(e);
  }
  // The panel's own buttons do not overlap one another.
  for (uint64_t a = 0; a < editor->panel.count; a++)
    for (uint64_t b = a + 1; b < editor->panel.count; b++) {
      const UIElement &x = editor->panel.items[a], &y = editor->panel.items[b];
      if (x.handler != PopupBackgroundHandler && y.handler != PopupBackgroundHandler) {
        EXPECT_FALSE(Overlap(x, y)) << Describe(x) << " " << Describe(y);
      }
    }
  EditorSetPage(editor, 0);
}

namespace {

struct UnitPlace {
  PageUnit unit;
  int32_t x, y;      // where the unit's background lies on the page (effects: the first slot)
  uint32_t tabMask;  // the tabs that show it (one unit each), or 0
  int32_t cluster;   // the cluster of its first instance, or 0
};

const UnitPlace UnitPlaces[] = {
    {PAGE_UNIT_ENVELOPE, 104, 280, 0x700, 0},  {PAGE_UNIT_MATH, 104, 280, 0x6000, 0},
    {PAGE_UNIT_MATRIX, 104, 280, 0x8000, 0},   {PAGE_UNIT_LFO, 104, 456, 0x1c0000, 0},
    {PAGE_UNIT_TRANCEGATE, 240, 622, 0, 2},    {PAGE_UNIT_FIVE_BAND_EQ, 240, 622, 0, 3},
    {PAGE_UNIT_BITCRUSHER, 240, 622, 0, 4},    {PAGE_UNIT_FLANGER, 240, 622, 0, 5},
    {PAGE_UNIT_PATTERN_DELAY, 240, 622, 0, 6}, {PAGE_UNIT_DELAY_LINE, 240, 622, 0, 7},
};

}  // namespace

TEST_F(LayoutLintTest, UnitLabelsSitBesideTheirControlsNotUnderThem) {
  int checked = 0;
  for (const UnitPlace &place : UnitPlaces) {
    // The unit's background lies where the layout put it.
    bool found = false;
    for (uint64_t i = 0; i < editor->templateElements.count; i++) {
      const UIElement &e = editor->templateElements.items[i];
      if (e.handler != UnitBackgroundHandler) continue;
      bool ours = place.tabMask ? (e.tabMask & place.tabMask) != 0 : e.cluster == place.cluster;
      if (ours) found = e.x - (place.tabMask ? 6 : 0) == place.x && e.y - (place.tabMask ? 2 : 0) == place.y;
      if (ours) break;
    }
    EXPECT_TRUE(found) << place.unit;
    for (int l = 0; l < PageUnitArtCount; l++) {
      const PageUnitArt &label = PageUnitArtItems[l];
      if (label.unit != place.unit) continue;
      checked++;
      if (label.style != PAGE_UNIT_ART_LABEL && label.style != PAGE_UNIT_ART_TEXT) continue;
      UIElement box = {};
      box.x = place.x + label.x;
      box.y = place.y + label.y;
      box.w = label.w;
      box.h = label.h;
      for (uint64_t i = 0; i < editor->templateElements.count; i++) {
        const UIElement &e = editor->templateElements.items[i];
        bool ours = place.tabMask ? (e.tabMask & place.tabMask) != 0 : e.cluster == place.cluster;
        if (ours && !(e.flags & ELEMENT_NO_HIT)) {
          EXPECT_FALSE(Overlap(box, e)) << "\"" << testing::PrintToString(std::wstring(label.text)) << "\" over "
                                        << Describe(e);
        }
      }
    }
  }
  EXPECT_EQ(checked, PageUnitArtCount);
}

// A section, well or curve box of a unit background holds each control of
// the unit wholly or not at all: its edge never runs through a control. Each
// curve editor of a unit lies exactly on a curve box of its background.
TEST_F(LayoutLintTest, UnitFacesHoldWholeControlsAndCurveEditorsLieOnTheirBoxes) {
  int faces = 0, curves = 0;
  for (const UnitPlace &place : UnitPlaces) {
    auto ours = [&place](const UIElement &e) {
      return place.tabMask ? (e.tabMask & place.tabMask) != 0 : e.cluster == place.cluster;
    };
    for (int a = 0; a < PageUnitArtCount; a++) {
      const PageUnitArt &art = PageUnitArtItems[a];
      if (art.unit != place.unit ||
          (art.style != PAGE_UNIT_ART_SECTION && art.style != PAGE_UNIT_ART_WELL && art.style != PAGE_UNIT_ART_CURVE))
        continue;
      UIElement face = {};
      face.x = place.x + art.x;
      face.y = place.y + art.y;
      face.w = art.w;
      face.h = art.h;
      for (uint64_t i = 0; i < editor->templateElements.count; i++) {
        const UIElement &e = editor->templateElements.items[i];
        if (!ours(e) || (e.flags & ELEMENT_NO_HIT) || !Overlap(face, e)) continue;
        bool inside = e.x >= face.x && e.y >= face.y && e.x + e.w <= face.x + face.w && e.y + e.h <= face.y + face.h;
        EXPECT_TRUE(inside) << "face " << Describe(face) << " cuts " << Describe(e);
      }
      faces++;
    }
    for (uint64_t i = 0; i < editor->templateElements.count; i++) {
      const UIElement &e = editor->templateElements.items[i];
      if (e.handler != CurveEditorHandler || !ours(e) || (e.tabMask == 0 && e.cluster == 0)) continue;
      bool found = false;
      for (int a = 0; a < PageUnitArtCount && !found; a++) {
        const PageUnitArt &art = PageUnitArtItems[a];
        found = art.unit == place.unit && art.style == PAGE_UNIT_ART_CURVE && art.x == e.x - place.x &&
                art.y == e.y - place.y && art.w == e.w && art.h == e.h;
      }
      EXPECT_TRUE(found) << Describe(e);
      curves += found;
    }
  }
  EXPECT_GE(faces, 5);
  EXPECT_EQ(curves, 5);  // Math 1 and 2, LFO 1 to 3
}

namespace {

bool IsReadout(UIElementHandler handler) {
  return handler == PickModulationDestinationHandler || handler == PickModulationSourceHandler ||
         handler == PickPitchQuantizeHandler || handler == PolyphonyButtonHandler;
}

}  // namespace

TEST_F(LayoutLintTest, EveryPickerAndReadoutSitsInItsPaintedFrame) {
  int framed = 0;
  for (uint64_t i = 0; i < editor->templateElements.count; i++) {
    const UIElement &e = editor->templateElements.items[i];
    if (!IsReadout(e.handler)) continue;
    bool found = false;
    if (e.tabMask == 0 && e.cluster == 0) {
      // On the page itself: a frame of the page art at the element's rectangle.
      for (int a = 0; a < PageArtCount && !found; a++) {
        const PageArt &art = PageArtItems[a];
        found = art.kind == PAGE_ART_FRAME && art.x == e.x && art.y == e.y && art.w == e.w && art.h == e.h;
      }
    } else {
      // In a unit: a frame in that unit's background at the same place.
      for (const UnitPlace &place : UnitPlaces) {
        if (place.tabMask ? (e.tabMask & place.tabMask) == 0 : e.cluster != place.cluster) continue;
        for (int a = 0; a < PageUnitArtCount && !found; a++) {
          const PageUnitArt &art = PageUnitArtItems[a];
          found = art.unit == place.unit && art.style == PAGE_UNIT_ART_FRAME && art.x == e.x - place.x &&
                  art.y == e.y - place.y && art.w == e.w && art.h == e.h;
        }
      }
    }
    EXPECT_TRUE(found) << Describe(e);
    framed += found;
  }
  EXPECT_GT(framed, 40);
}

TEST_F(LayoutLintTest, ModulatorHeadingsClearTheControlsOfTheirUnit) {
  int headings = 0;
  for (uint64_t i = 0; i < editor->templateElements.count; i++) {
    const UIElement &unit = editor->templateElements.items[i];
    if (unit.handler != UnitBackgroundHandler || unit.tabMask == 0 || unit.tabMask == 1u << 15) continue;
    // The widest heading image, where the unit background draws it.
    UIElement heading = {};
    heading.x = unit.x + 101;
    heading.y = unit.y + 11;
    heading.w = 72;
    heading.h = 12;
    for (uint64_t j = 0; j < editor->templateElements.count; j++) {
      const UIElement &e = editor->templateElements.items[j];
      if (j != i && e.tabMask == unit.tabMask) { EXPECT_FALSE(Overlap(heading, e)) << Describe(e); }
    }
    headings++;
  }
  EXPECT_EQ(headings, 8);
}
