// The window core's element functions on a real instance: visibility, hit
// testing through tutorial, panel and main arrays, hover, the effect-slot
// cluster layout, panel rebuilding, and the entry points' sizes and bounds.
#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>

#include <vector>

#include "engine/instance.h"
#include "tests/support/instance_fixture.h"
#include "ui/editor_entry.h"
#include "ui/editor_state.h"
#include "ui/element.h"
#include "ui/skin.h"
#include "ui/ui_settings.h"
#include "ui/window.h"

namespace {

int paintCount = 0;

int CountingHandler(MyPlugin *, EditorState *, MyPlugin *, UIElement *, int message, void *data) {
  if (message == MSG_PAINT && data && *static_cast<uint8_t *>(data) == 0) paintCount++;
  return 0;
}

UIElement Element(int32_t x, int32_t y, int32_t w, int32_t h) {
  UIElement e = {};
  e.x = x;
  e.y = y;
  e.w = w;
  e.h = h;
  e.param = -1;
  e.page = -1;
  e.handler = CountingHandler;
  return e;
}

class WindowTest : public LiveInstanceTest {
 protected:
  int32_t Hit(int32_t x, int32_t y, UIElementArray **found) { return EditorHitTest({x, y}, editor, instance, found); }
};

}  // namespace

TEST_F(WindowTest, VisibilityFollowsPageConditionAndTabs) {
  editor->pageFilter = 2;
  instance->parameters[7] = 0.25f;
  struct Case {
    int32_t page, matchP;
    float matchI;
    uint32_t tabMask;
    bool visible;
  } cases[] = {
      {-1, 0, 0, 0, true},          {2, 0, 0, 0, true},        {3, 0, 0, 0, false},
      {-1, 7, 0.25f, 0, true},      {-1, 7, 0.5f, 0, false},   {-1, 0, 0.5f, 0, true},  // matchP 0: no condition
      {-1, 0, 0, 0x100, true},      {-1, 0, 0, 0x40100, true}, {-1, 0, 0, 0x200, false},
      {-1, 0, 0, 0x300, false},     {-1, 999, 0, 0, false},
  };
  for (const Case &c : cases) {
    UIElement e = Element(0, 0, 10, 10);
    e.page = c.page;
    e.matchP = c.matchP;
    e.matchI = c.matchI;
    e.tabMask = c.tabMask;
    EXPECT_EQ(ElementVisible(instance->parameters, editor, &e), c.visible)
        << c.page << " " << c.matchP << " " << c.tabMask;
  }
}

TEST_F(WindowTest, HitTestTakesTheFirstVisibleHittableElement) {
  UIElement noHit = Element(0, 0, 100, 100);
  noHit.flags = ELEMENT_NO_HIT;
  UIElement other = Element(200, 0, 10, 10);
  other.page = 5;  // hidden on page 0
  UIElement first = Element(10, 10, 20, 20), second = Element(10, 10, 50, 50);
  for (const UIElement &e : {noHit, other, first, second}) UIElementArrayAppend(&editor->main, &e);
  UIElementArray *found;
  EXPECT_EQ(Hit(10, 10, &found), 2);  // left and top edges belong to the element
  EXPECT_EQ(found, &editor->main);
  EXPECT_EQ(Hit(30, 29, &found), 3);  // the right edge does not
  EXPECT_EQ(Hit(5, 5, &found), -1);   // only the no-hit element is there
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(Hit(205, 5, &found), -1);

  paintCount = 0;
  EditorPaintElementList(instance, editor, instance, &editor->main);
  EXPECT_EQ(paintCount, 4);  // painting tests no visibility
}

TEST_F(WindowTest, PanelIsModalAndTutorialElementsWin) {
  UIElement big = Element(0, 0, 500, 500), small = Element(10, 10, 20, 20);
  UIElementArrayAppend(&editor->main, &big);
  UIElementArrayAppend(&editor->panel, &small);
  PanelTemplate panel = {nullptr, 0, 0, nullptr, nullptr};
  editor->openPanel = &panel;
  UIElementArray *found;
  EXPECT_EQ(Hit(100, 100, &found), -1);  // the main element underneath gets nothing
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(Hit(15, 15, &found), 0);
  EXPECT_EQ(found, &editor->panel);

  UIElement box = Element(12, 12, 5, 5);
  UIElementArrayAppend(&editor->tutorial, &box);
  EXPECT_EQ(Hit(13, 13, &found), 0);
  EXPECT_EQ(found, &editor->panel);  // no step shown: the tutorial is not tested
  int step = 0;
  editor->tutorialStep = &step;
  EXPECT_EQ(Hit(13, 13, &found), 0);
  EXPECT_EQ(found, &editor->tutorial);
  EXPECT_EQ(Hit(25, 25, &found), 0);  // outside the tutorial element: the panel again
  EXPECT_EQ(found, &editor->panel);
  editor->tutorialStep = nullptr;

  // Hover ignores the pointer while a panel is open, and counts only main elements.
  editor->hoveredIndex = 7;
  EditorHoverUpdate(30, 30, editor, instance);
  EXPECT_EQ(editor->hoveredIndex, 7);
  editor->openPanel = nullptr;
  UISettings.UIScale = 200;
  EditorHoverUpdate(1100, 30, editor, instance);  // 550 design units: outside
  EXPECT_EQ(editor->hoveredIndex, -1);
  EditorHoverUpdate(998, 998, editor, instance);  // 499
  EXPECT_EQ(editor->hoveredIndex, 0);
}

TEST_F(WindowTest, ClustersFollowTheEffectSlots) {
  // Template: an unclustered element, a unit of effect code 1 (cluster 2),
  // a unit of code 35 (cluster 36), and the empty-slot elements 98, 99, 100.
  int32_t clusters[] = {0, 2, 36, 98, 99, 100};
  for (int32_t cluster : clusters) {
    UIElement e = Element(10, 20, 5, 5);
    e.cluster = cluster;
    UIElementArrayAppend(&editor->templateElements, &e);
    UIElementArrayAppend(&editor->main, &e);
  }
  auto shown = [&]() {
    std::vector<int32_t> out;
    for (uint64_t i = 0; i < editor->main.count; i++)
      if (ElementVisible(instance->parameters, editor, &editor->main.items[i])) out.push_back(editor->main.items[i].cluster);
    return out;
  };
  instance->parameters[PARAM_EFFECT_SLOT_1] = instance->parameters[PARAM_EFFECT_SLOT_2] =
      instance->parameters[PARAM_EFFECT_SLOT_3] = 0;
  EXPECT_TRUE(EditorLayoutClusters(instance, editor));
  EXPECT_EQ(shown(), (std::vector<int32_t>{0, 98, 99, 100}));
  EXPECT_EQ(editor->main.items[4].x, 10 + 349);
  EXPECT_EQ(editor->main.items[5].x, 10 + 698);
  EXPECT_FALSE(EditorLayoutClusters(instance, editor));  // nothing changed

  instance->parameters[PARAM_EFFECT_SLOT_2] = 1;   // code 1 in the middle slot
  instance->parameters[PARAM_EFFECT_SLOT_3] = 35;  // code 35 in the last
  EXPECT_TRUE(EditorLayoutClusters(instance, editor));
  EXPECT_EQ(shown(), (std::vector<int32_t>{0, 2, 36, 98}));
  EXPECT_EQ(editor->main.items[1].x, 10 + 349);
  EXPECT_EQ(editor->main.items[2].x, 10 + 698);
  EXPECT_EQ(editor->main.items[3].x, 10);  // positions come back from the template

  // Two placements of one cluster both add their offsets.
  instance->parameters[PARAM_EFFECT_SLOT_1] = 1;
  EXPECT_TRUE(EditorLayoutClusters(instance, editor));
  EXPECT_EQ(editor->main.items[1].x, 10 + 0 + 349);
  EXPECT_EQ(shown(), (std::vector<int32_t>{0, 2, 36}));

  for (float odd : {97.0f, -3.0f, NAN, 1e30f}) {
    instance->parameters[PARAM_EFFECT_SLOT_1] = odd;  // outside the effect codes: an empty slot
    EditorLayoutClusters(instance, editor);
    EXPECT_EQ(editor->placements[0].cluster, 98) << odd;
  }
}

int initCount = 0;
void CountInit(EditorState *) { initCount++; }

TEST_F(WindowTest, PanelRebuildCopiesTheTemplateAndFreesWhatThePanelOwned) {
  UIElement templateElements[2] = {Element(1, 2, 3, 4), Element(5, 6, 7, 8)};
  PanelTemplate panel = {templateElements, 2, 0, CountInit, nullptr};
  UIAddLabel(editor, 0, 0, 10, 10, L"old", 0, 0);
  editor->openPanel = &panel;
  initCount = 0;
  EditorPanelRebuild(editor);
  ASSERT_EQ(editor->panel.count, 2u);
  EXPECT_EQ(editor->panel.items[1].x, 5);
  EXPECT_EQ(editor->panelOwned.count, 0u);
  EXPECT_EQ(initCount, 1);
  EditorPanelOffsetElements(editor, 10, -2);
  EXPECT_EQ(editor->panel.items[0].x, 11);
  EXPECT_EQ(editor->panel.items[0].y, 0);

  PanelTemplate empty = {nullptr, 3, 0, nullptr, nullptr};  // no element pointer: zeroed elements
  editor->openPanel = &empty;
  EditorPanelRebuild(editor);
  ASSERT_EQ(editor->panel.count, 3u);
  EXPECT_EQ(editor->panel.items[2].handler, nullptr);
  paintCount = 0;
  EditorPaintElementList(instance, editor, instance, &editor->panel);  // handlerless elements are skipped

  editor->openPanel = nullptr;
  EditorPanelRebuild(editor);
  EXPECT_EQ(editor->panel.count, 0u);
}

TEST_F(WindowTest, EntryPointsReportSizesBoundsAndTheName) {
  UISettings.UIScale = 150;
  SkinLoad();
  int32_t w, h;
  EditorWindowSize(instance, &w, &h);
  EXPECT_EQ(w, 1381 * 150 / 100);
  EXPECT_EQ(h, 702 * 150 / 100);

  UIElement e = Element(10, 21, 33, 7);
  int32_t x, y;
  EditorElementBounds(instance, &e, &x, &y, &w, &h);
  EXPECT_EQ(x, 15);
  EXPECT_EQ(y, 31);
  EXPECT_EQ(w, 49);
  EXPECT_EQ(h, 10);
  // Null: the last pointer position (here where a move to (-1, -1) leaves it) and size 0.
  instance->lastPointerX = -1;
  instance->lastPointerY = 1053;
  EditorElementBounds(instance, nullptr, &x, &y, &w, &h);
  EXPECT_EQ(x, -1);
  EXPECT_EQ(y, 1053);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
  EditorElementBounds(instance, &e, nullptr, nullptr, nullptr, nullptr);

  uint32_t pixels[6];
  EditorSetFramebuffer(instance, pixels, 3, 2);
  EXPECT_EQ(editor->surface.pixels, pixels);
  EXPECT_EQ(editor->surface.width, 3);
  EXPECT_STREQ(EditorCurrentPatchName(instance), "init");
  EXPECT_EQ(EditorPlatformWindowSlot(instance), &instance->platformWindow);
  EXPECT_DOUBLE_EQ(EditorTimerInterval(), 0.05);
}
