// The curve editor through the window core: point drags with and without
// snapping, insertion and its limit, handles, range selection and its drag,
// the point menus, painting against the engine's curve, and the sound.
#include <gtest/gtest.h>
#include <math.h>

#include <string>
#include <vector>

#include "editor/curve_menus.h"
#include "editor/patch_commands.h"
#include "engine/instance.h"
#include "engine/parameter_table.h"
#include "engine/render.h"
#include "platform/toolkit/headless/headless.h"
#include "tests/editor/curve_support.h"
#include "tests/support/audio_analysis.h"
#include "ui/editor_state.h"
#include "ui/palette.h"
#include "ui/window.h"

namespace {

// Pointer events go through the window core to a curve editor element, and the tests then read the
// curve's points, the selection in options, the captured element, the painted pixels or the sound
// rendered from the curve. PixelOf turns a curve position into a whole pixel, so exact
// expectations are taken back from that pixel with CurveOfPixel. Fill replaces the curve's points
// between cases. A menu's answer has to be queued with ToolkitHeadlessExpectMenu before the click
// that opens it.
constexpr int32_t Lfo1Curve = 18;

std::vector<std::string> Titles(const ToolkitHeadlessMenu *menu) {
  std::vector<std::string> titles;
  for (const ToolkitHeadlessMenuItem &item : menu->items) titles.push_back(item.separator ? "-" : item.title);
  return titles;
}

// Gives null when no menu was recorded, so a test that cannot be sure of one has to check before
// reading it.
const ToolkitHeadlessMenu *LastMenu() {
  return ToolkitHeadlessMenuCount() ? ToolkitHeadlessMenuAt(ToolkitHeadlessMenuCount() - 1) : nullptr;
}

}  // namespace

TEST_F(CurveEditorTest, DraggedPointFollowsThePointerWithinItsNeighboursAtBothScales) {
  for (int32_t scale : {100, 150}) {
    Scale(scale);
    editor->main.count = 0;
    AddEditor(Lfo1Curve);
    Fill(Lfo1Curve, {{0, 0, 0}, {0.5f, 0.5f, 0}, {1, 1, 0}});
    int32_t px, py;
    PixelOf(0.5f, 0.5f, &px, &py);
    Press(px, py);
    EXPECT_EQ(editor->captureElement, element) << scale;
    // For a point drag pressState holds the index of the grabbed point.
    EXPECT_EQ(editor->pressState, 1);
    int32_t tx, ty;
    PixelOf(0.3f, 0.8f, &tx, &ty);
    MoveTo(tx, ty);
    // 0.3 and 0.8 need not fall on whole pixels, so the wanted values are those of the pixel
    // itself.
    float cx, cy;
    CurveOfPixel(tx, ty, &cx, &cy);
    EXPECT_FLOAT_EQ(CurveAt(Lfo1Curve)->points[1].x, cx) << scale;
    EXPECT_FLOAT_EQ(CurveAt(Lfo1Curve)->points[1].y, cy) << scale;
    PixelOf(1.4f, -0.3f, &tx, &ty);  // past the next point and below the area
    MoveTo(tx, ty);
    // The neighbour's own x is still allowed, so two points may end up at the same x.
    EXPECT_FLOAT_EQ(CurveAt(Lfo1Curve)->points[1].x, 1.0f);
    EXPECT_FLOAT_EQ(CurveAt(Lfo1Curve)->points[1].y, 0.0f);
    Release(tx, ty);
    EXPECT_EQ(editor->captureElement, nullptr);
    EXPECT_FALSE(options.selectionActive);
  }
}

// An end point is free to leave its edge. Outside the outermost points the curve holds their y, so
// the polyline still starts and ends at the area's sides.
TEST_F(CurveEditorTest, EndPointsMoveInwardAndTheCurveRunsFlatToTheEdges) {
  AddEditor(Lfo1Curve);
  Fill(Lfo1Curve, {{0, 0.2f, 0}, {1, 0.8f, 0}});
  int32_t px, py, tx, ty;
  PixelOf(0, 0.2f, &px, &py);
  PixelOf(0.25f, 0.2f, &tx, &ty);
  Press(px, py);
  MoveTo(tx, ty);
  Release(tx, ty);
  PixelOf(1, 0.8f, &px, &py);
  PixelOf(0.75f, 0.8f, &tx, &ty);
  Press(px, py);
  MoveTo(tx, ty);
  Release(tx, ty);
  const Curve *curve = CurveAt(Lfo1Curve);
  EXPECT_FLOAT_EQ(curve->points[0].x, 0.25f);
  EXPECT_FLOAT_EQ(curve->points[1].x, 0.75f);
  float polyline[64][2];
  CurveArea area = CurveAreaOf(element);
  int32_t count = CurvePolylineBuild(curve, area, polyline, 64);
  ASSERT_EQ(count, 6);  // three straight pieces, two vertices each
  EXPECT_FLOAT_EQ(polyline[0][0], area.left);
  // Screen y runs downwards, so the curve value 0.2 lies 0.8 of the height below the top.
  EXPECT_FLOAT_EQ(polyline[0][1], area.top + 0.8f * area.height);
  EXPECT_FLOAT_EQ(polyline[5][0], area.left + area.width);
  EXPECT_FLOAT_EQ(polyline[5][1], area.top + 0.2f * area.height);
}

// Shift rounds to the nearest grid line of each axis, and 0 divisions leave an axis free: 0.33 ×
// 16 = 5.28 goes to 5 / 16 = 0.3125, 0.7 × 2 = 1.4 goes to 1 / 2, and 0.2 × 8 = 1.6 goes to 2 / 8.
TEST_F(CurveEditorTest, ShiftSnapsToTheGrid) {
  struct Case {
    CurveGrid grid;
    float toX, toY, x, y;
  } cases[] = {
      {{16, 0}, 0.33f, 0.41f, 0.3125f, 0.41f},  // the default grid: sixteenths in x, y free
      {{4, 2}, 0.4f, 0.7f, 0.5f, 0.5f},
      {{0, 8}, 0.33f, 0.2f, 0.33f, 0.25f},
  };
  AddEditor(Lfo1Curve);
  for (const Case &c : cases) {
    editor->curveGrids[Lfo1Curve] = c.grid;
    Fill(Lfo1Curve, {{0, 0, 0}, {0.5f, 0.5f, 0}, {1, 1, 0}});
    int32_t px, py, tx, ty;
    PixelOf(0.5f, 0.5f, &px, &py);
    PixelOf(c.toX, c.toY, &tx, &ty);
    Press(px, py);
    MoveTo(tx, ty, true);
    Release(tx, ty);
    float cx, cy;
    CurveOfPixel(tx, ty, &cx, &cy);
    float wantX = c.grid.horizontal ? c.x : cx, wantY = c.grid.vertical ? c.y : cy;
    EXPECT_FLOAT_EQ(CurveAt(Lfo1Curve)->points[1].x, wantX) << c.grid.horizontal;
    EXPECT_FLOAT_EQ(CurveAt(Lfo1Curve)->points[1].y, wantY) << c.grid.vertical;
  }
}

TEST_F(CurveEditorTest, RightPressInsertsAPointThatTheRightDragPlaces) {
  for (int32_t scale : {100, 150}) {
    Scale(scale);
    editor->main.count = 0;
    AddEditor(Lfo1Curve);
    Fill(Lfo1Curve, {{0, 0, 0}, {0.5f, 1, 0}, {1, 0, 0}});
    options.selectionActive = 1;
    int32_t px, py;
    PixelOf(0.75f, 0.9f, &px, &py);
    Press(px, py, MOUSE_BUTTON_RIGHT);
    const Curve *curve = CurveAt(Lfo1Curve);
    ASSERT_EQ(curve->count, 4);
    float cx, cy;
    CurveOfPixel(px, py, &cx, &cy);
    EXPECT_FLOAT_EQ(curve->points[2].x, cx);
    EXPECT_FLOAT_EQ(curve->points[2].y, cy);
    EXPECT_FLOAT_EQ(curve->points[2].curvature, 0);
    EXPECT_EQ(editor->captureElement, element);
    // The new point went in at index 2, between 0.5 and 1, and the drag goes on with that index.
    EXPECT_EQ(editor->pressState, 2);
    EXPECT_FALSE(options.selectionActive);
    int32_t tx, ty;
    PixelOf(0.6f, 0.3f, &tx, &ty);
    MoveTo(tx, ty);
    Release(tx, ty, MOUSE_BUTTON_RIGHT);
    CurveOfPixel(tx, ty, &cx, &cy);
    EXPECT_FLOAT_EQ(curve->points[2].x, cx) << scale;
    EXPECT_FLOAT_EQ(curve->points[2].y, cy);
    EXPECT_EQ(editor->captureElement, nullptr);
    EXPECT_EQ(ToolkitHeadlessMenuCount(), 0u);  // an insertion opens no menu
    ExpectCurveValid(curve);
  }
}

// A new point goes in before the first point whose x is not smaller. Index 1 or 2 pushes a loop
// start of 2 up to 3, so it stays on the same point, while index 3 leaves it alone. A loop start
// of 0 means none and is not moved.
TEST_F(CurveEditorTest, InsertionMovesTheLoopStartUpOnlyAtOrBeforeIt) {
  struct Case {
    float x;
    uint16_t loopStart, after;
  } cases[] = {
      {0.2f, 2, 3},  // before the loop start
      {0.5f, 2, 3},  // at the loop start's own index: it moves up too
      {0.8f, 2, 2},  // after it
      {0.2f, 0, 0},  // no loop start
  };
  AddEditor(Lfo1Curve);
  for (const Case &c : cases) {
    Fill(Lfo1Curve, {{0, 0, 0}, {0.3f, 0.2f, 0}, {0.5f, 0.3f, 0}, {1, 0.1f, 0}}, c.loopStart);
    int32_t px, py;
    PixelOf(c.x, 0.8f, &px, &py);
    Press(px, py, MOUSE_BUTTON_RIGHT);
    Release(px, py, MOUSE_BUTTON_RIGHT);
    EXPECT_EQ(CurveAt(Lfo1Curve)->count, 5);
    EXPECT_EQ(CurveAt(Lfo1Curve)->loopStart, c.after) << c.x << " " << c.loopStart;
  }
}

TEST_F(CurveEditorTest, TwoPointsAtOneXInsertAtTheFirstOfThem) {
  AddEditor(Lfo1Curve);
  Fill(Lfo1Curve, {{0, 0, 0}, {0.5f, 1, 0}, {0.5f, 0, 0}, {1, 0, 0}});
  int32_t px, py;
  PixelOf(0.5f, 0.5f, &px, &py);  // on the vertical edge, far from both points
  Press(px, py, MOUSE_BUTTON_RIGHT);
  Release(px, py, MOUSE_BUTTON_RIGHT);
  ASSERT_EQ(CurveAt(Lfo1Curve)->count, 5);
  // The new point takes index 1 and both old points at 0.5 move up, so the one with y 1 is now at
  // index 2.
  EXPECT_FLOAT_EQ(CurveAt(Lfo1Curve)->points[1].y, 0.5f);
  EXPECT_FLOAT_EQ(CurveAt(Lfo1Curve)->points[2].y, 1.0f);
}

TEST_F(CurveEditorTest, ACurveAtItsPointLimitRefusesANewPoint) {
  AddEditor(Lfo1Curve);
  std::vector<CurvePoint> full(CURVE_POINTS_MAX);
  // Even spacing at y 0.1 fills the curve to its limit and leaves the press at y 0.9 well away
  // from points and handles.
  for (int32_t i = 0; i < CURVE_POINTS_MAX; i++) full[i] = {i / (CURVE_POINTS_MAX - 1.0f), 0.1f, 0};
  Fill(Lfo1Curve, full);
  // The address is compared as well as the count, since a refused insertion must not swap the
  // point array either.
  const CurvePoint *before = CurveAt(Lfo1Curve)->points;
  int32_t px, py;
  PixelOf(0.5f, 0.9f, &px, &py);
  Press(px, py, MOUSE_BUTTON_RIGHT);
  EXPECT_EQ(editor->captureElement, nullptr);
  Release(px, py, MOUSE_BUTTON_RIGHT);
  EXPECT_EQ(CurveAt(Lfo1Curve)->count, CURVE_POINTS_MAX);
  EXPECT_EQ(CurveAt(Lfo1Curve)->points, before);
  ExpectCurveValid(CurveAt(Lfo1Curve));
  Fill(Lfo1Curve, std::vector<CurvePoint>(full.begin(), full.end() - 1));  // one below: accepted
  Press(px, py, MOUSE_BUTTON_RIGHT);
  Release(px, py, MOUSE_BUTTON_RIGHT);
  EXPECT_EQ(CurveAt(Lfo1Curve)->count, CURVE_POINTS_MAX);
}

// The pointer's height at the middle of the segment, as a share g of the way from its start to its
// end, gives the curvature: -log2(g) - 1 below one half and log2(1 - g) + 1 above it, so 0.2 gives
// 1.32 and 0.8 gives -1.32. Holding g within 0.001 to 0.999 keeps the logarithm finite and the
// result just under 9 in size, 8.97.
TEST_F(CurveEditorTest, HandleDragBendsTheSegmentThroughThePointer) {
  AddEditor(Lfo1Curve);
  struct Case {
    float pointerY, curvature;
  } cases[] = {
      {0.2f, -log2f(0.2f) - 1},    // g = 0.2
      {0.8f, log2f(0.2f) + 1},     // g = 0.8
      {1.0f, log2f(0.001f) + 1},   // the end point's y: held at g = 0.999
      {0.0f, -log2f(0.001f) - 1},  // the start's y
  };
  for (const Case &c : cases) {
    Fill(Lfo1Curve, {{0, 0, 0}, {1, 1, 0}});
    float hx, hy;
    ASSERT_TRUE(CurveHandlePosition(CurveAt(Lfo1Curve), CurveAreaOf(element), 1, &hx, &hy));
    Press(static_cast<int32_t>(hx), static_cast<int32_t>(hy));
    // The state carries the segment too: CURVE_DRAG_HANDLE plus the index of the point that ends
    // it.
    EXPECT_EQ(static_cast<uint32_t>(editor->pressState), CURVE_DRAG_HANDLE + 1);
    int32_t tx, ty;
    PixelOf(0.5f, c.pointerY, &tx, &ty);
    MoveTo(tx, ty);
    Release(tx, ty);
    float cx, cy;
    CurveOfPixel(tx, ty, &cx, &cy);
    float g = cy < 0 ? 0 : cy > 1 ? 1 : cy;
    float want = g > 0.5f ? log2f(1 - fminf(g, 0.999f)) + 1 : g < 0.5f ? -log2f(fmaxf(g, 0.001f)) - 1 : 0;
    EXPECT_NEAR(CurveAt(Lfo1Curve)->points[1].curvature, want, 1e-5) << c.pointerY;
    EXPECT_NEAR(want, c.curvature, 0.1f);
    EXPECT_LT(fabsf(CurveAt(Lfo1Curve)->points[1].curvature), 9.0f);
  }
}

TEST_F(CurveEditorTest, RightClickOnAHandleStraightensItWithoutAMenu) {
  AddEditor(Lfo1Curve);
  Fill(Lfo1Curve, {{0, 0, 0}, {1, 1, 3.0f}});
  float hx, hy;
  ASSERT_TRUE(CurveHandlePosition(CurveAt(Lfo1Curve), CurveAreaOf(element), 1, &hx, &hy));
  Press(static_cast<int32_t>(hx), static_cast<int32_t>(hy), MOUSE_BUTTON_RIGHT);
  EXPECT_EQ(editor->captureElement, nullptr);  // on a handle nothing is inserted
  Release(static_cast<int32_t>(hx), static_cast<int32_t>(hy), MOUSE_BUTTON_RIGHT);
  EXPECT_EQ(CurveAt(Lfo1Curve)->count, 2);
  EXPECT_FLOAT_EQ(CurveAt(Lfo1Curve)->points[1].curvature, 0);
  EXPECT_EQ(ToolkitHeadlessMenuCount(), 0u);
}

// The span 0.3 to 0.7 covers the points at 0.4 and 0.6, so first is 2 and end is 4, one past the
// last. Height plays no part: both points lie far from the pointer's y of 0.5.
TEST_F(CurveEditorTest, RectangleSelectsTheCoveredRunAndKeepsNothingWhenEmpty) {
  AddEditor(Lfo1Curve);
  Fill(Lfo1Curve, {{0, 0.1f, 0}, {0.2f, 0.9f, 0}, {0.4f, 0.1f, 0}, {0.6f, 0.9f, 0}, {1, 0.1f, 0}});
  int32_t px, py, tx, ty;
  PixelOf(0.7f, 0.5f, &px, &py);  // right to left, over points 2 and 3
  PixelOf(0.3f, 0.5f, &tx, &ty);
  Press(px, py);
  EXPECT_EQ(static_cast<uint32_t>(editor->pressState), CURVE_DRAG_RECTANGLE);
  MoveTo(tx, ty);
  Release(tx, ty);
  EXPECT_TRUE(options.selectionActive);
  EXPECT_EQ(options.selectionFirst, 2);
  EXPECT_EQ(options.selectionEnd, 4);

  PixelOf(0.45f, 0.7f, &px, &py);  // between points, away from the handle: covers none
  PixelOf(0.55f, 0.7f, &tx, &ty);
  Press(px, py);
  MoveTo(tx, ty);
  Release(tx, ty);
  EXPECT_FALSE(options.selectionActive);  // the press cleared it; the empty rectangle sets none
  // The old bounds are left in place, so they mean something only while selectionActive is set.
  EXPECT_EQ(options.selectionFirst, 2);
  EXPECT_EQ(options.selectionEnd, 4);
}

TEST_F(CurveEditorTest, DraggingASelectedPointMovesTheWholeRangeAsOnePiece) {
  AddEditor(Lfo1Curve);
  Fill(Lfo1Curve, {{0, 0.1f, 0}, {0.2f, 0.5f, 0}, {0.25f, 0.6f, 0}, {0.3f, 0.5f, 0}, {1, 0.1f, 0}});
  options.selectionActive = 1;
  options.selectionFirst = 1;
  options.selectionEnd = 4;
  int32_t px, py, tx, ty;
  PixelOf(0.25f, 0.6f, &px, &py);
  Press(px, py);
  ASSERT_EQ(editor->pressState, 2);
  // The press has taken a copy of all five points as they stood before the drag.
  ASSERT_EQ(CurveAt(Lfo1Curve)->snapshotCount, 5);
  PixelOf(0.55f, 0.7f, &tx, &ty);  // one event, a long way: the range keeps its shape
  // The target passes point 3 at 0.3; if each point were held by its neighbours in turn, the range
  // would be squeezed there.
  MoveTo(tx, ty);
  float cx, cy;
  CurveOfPixel(tx, ty, &cx, &cy);
  const CurvePoint *p = CurveAt(Lfo1Curve)->points;
  float dx = cx - 0.25f, dy = cy - 0.6f;
  EXPECT_NEAR(p[1].x, 0.2f + dx, 1e-5);
  EXPECT_NEAR(p[2].x, 0.25f + dx, 1e-5);
  EXPECT_NEAR(p[3].x, 0.3f + dx, 1e-5);
  EXPECT_NEAR(p[1].y, 0.5f + dy, 1e-5);
  EXPECT_NEAR(p[3].y, 0.5f + dy, 1e-5);
  PixelOf(1.5f, 1.5f, &tx, &ty);  // pushed against the last point and the top
  MoveTo(tx, ty);
  Release(tx, ty);
  // The whole range stops once point 3, its rightmost, meets the last point at x 1 and point 2,
  // its highest, meets y 1.
  EXPECT_FLOAT_EQ(p[3].x, 1.0f);
  EXPECT_FLOAT_EQ(p[2].y, 1.0f);
  EXPECT_TRUE(options.selectionActive);
  ExpectCurveValid(CurveAt(Lfo1Curve));
}

// The pressed point has index 3, equal to selectionEnd. The end is exclusive, so this is the
// nearest point that still counts as outside.
TEST_F(CurveEditorTest, PressOutsideTheSelectionClearsIt) {
  AddEditor(Lfo1Curve);
  Fill(Lfo1Curve, {{0, 0.1f, 0}, {0.3f, 0.5f, 0}, {0.6f, 0.9f, 0}, {1, 0.1f, 0}});
  options.selectionActive = 1;
  options.selectionFirst = 1;
  options.selectionEnd = 3;
  int32_t px, py;
  PixelOf(1, 0.1f, &px, &py);
  Press(px, py);
  Release(px, py);
  EXPECT_FALSE(options.selectionActive);
}

TEST_F(CurveEditorTest, PointMenuOffersDeleteOnlyAboveTwoPoints) {
  AddEditor(Lfo1Curve);
  Fill(Lfo1Curve, {{0, 0.2f, 0}, {1, 0.7f, 0}});
  int32_t px, py;
  PixelOf(1, 0.7f, &px, &py);
  // An empty answer lets the menu open and picks nothing; a number picks the entry at that
  // position, counted from 0 with separators included.
  ToolkitHeadlessExpectMenu({});
  Press(px, py, MOUSE_BUTTON_RIGHT);
  Release(px, py, MOUSE_BUTTON_RIGHT);
  ASSERT_NE(LastMenu(), nullptr);
  EXPECT_EQ(Titles(LastMenu()), (std::vector<std::string>{"Copy value", "Paste value"}));
  EXPECT_EQ(CurveAt(Lfo1Curve)->count, 2);

  Fill(Lfo1Curve, {{0, 0.2f, 0}, {0.5f, 0.4f, 0}, {1, 0.7f, 0}}, 2);
  ToolkitHeadlessExpectMenu({2});
  Press(px, py, MOUSE_BUTTON_RIGHT);
  Release(px, py, MOUSE_BUTTON_RIGHT);
  EXPECT_EQ(Titles(LastMenu()), (std::vector<std::string>{"Copy value", "Paste value", "Delete"}));
  ASSERT_EQ(CurveAt(Lfo1Curve)->count, 2);
  EXPECT_EQ(CurveAt(Lfo1Curve)->loopStart, 0);  // the deleted point was the loop start
  EXPECT_EQ(ToolkitHeadlessUnexpectedCount(), 0u);
}

TEST_F(CurveEditorTest, PointMenuCopiesPastesAndSetsTheLoopStart) {
  AddEditor(Lfo1Curve);
  // Adds the loop entry and its separator, which shifts Copy value from 0 to 2 and Paste value to
  // 3.
  options.loopStartSupport = 1;
  Fill(Lfo1Curve, {{0, 0.2f, 0}, {0.5f, 0.4f, 0}, {1, 0.7f, 0}});
  uint64_t filled = CurveAt(Lfo1Curve)->changes;
  int32_t ax, ay, bx, by;
  PixelOf(1, 0.7f, &ax, &ay);
  PixelOf(0.5f, 0.4f, &bx, &by);
  ToolkitHeadlessExpectMenu({2});  // "Copy value" after the loop item and its separator
  Press(ax, ay, MOUSE_BUTTON_RIGHT);
  Release(ax, ay, MOUSE_BUTTON_RIGHT);
  EXPECT_EQ(Titles(LastMenu()),
            (std::vector<std::string>{"Set loop start", "-", "Copy value", "Paste value", "Delete"}));
  EXPECT_FLOAT_EQ(CurvePointClipboard, 0.7f);
  ToolkitHeadlessExpectMenu({3});
  Press(bx, by, MOUSE_BUTTON_RIGHT);
  Release(bx, by, MOUSE_BUTTON_RIGHT);
  EXPECT_FLOAT_EQ(CurveAt(Lfo1Curve)->points[1].y, 0.7f);
  EXPECT_NE(CurveAt(Lfo1Curve)->changes, filled);
  uint64_t pasted = CurveAt(Lfo1Curve)->changes;
  // The paste moved the point up, so the next click needs its new pixel.
  PixelOf(0.5f, 0.7f, &bx, &by);
  ToolkitHeadlessExpectMenu({0});
  Press(bx, by, MOUSE_BUTTON_RIGHT);
  Release(bx, by, MOUSE_BUTTON_RIGHT);
  EXPECT_EQ(CurveAt(Lfo1Curve)->loopStart, 1);
  EXPECT_NE(CurveAt(Lfo1Curve)->changes, pasted);
  ToolkitHeadlessExpectMenu({});
  Press(bx, by, MOUSE_BUTTON_RIGHT);
  Release(bx, by, MOUSE_BUTTON_RIGHT);
  EXPECT_TRUE(LastMenu()->items[0].checked);
  EXPECT_EQ(ToolkitHeadlessUnexpectedCount(), 0u);
}

// Deletion stops when two points are left, so the first row loses two of its three selected
// points. In the second, two points before the loop start go and it drops from 4 to 2 with its
// point. The third has an end of 5 on a curve of 3 points and deletes nothing, but the selection
// is cleared all the same.
TEST_F(CurveEditorTest, SelectionMenuDeletesTheRangeButKeepsTwoPoints) {
  struct Case {
    std::vector<CurvePoint> points;
    int32_t first, end, countAfter;
    uint16_t loopStart, loopAfter;
  } cases[] = {
      {{{0, 0, 0}, {0.3f, 0.5f, 0}, {0.6f, 0.5f, 0}, {1, 0, 0}}, 1, 4, 2, 0, 0},  // three of four: only two go
      {{{0, 0, 0}, {0.2f, 0.5f, 0}, {0.4f, 0.5f, 0}, {0.6f, 0.5f, 0}, {1, 0, 0}}, 1, 3, 3, 4, 2},
      {{{0, 0, 0}, {0.2f, 0.5f, 0}, {1, 0, 0}}, 1, 5, 3, 0, 0},  // bounds that do not fit: nothing
  };
  AddEditor(Lfo1Curve);
  for (const Case &c : cases) {
    Fill(Lfo1Curve, c.points, c.loopStart);
    options.selectionActive = 1;
    options.selectionFirst = c.first;
    options.selectionEnd = c.end;
    int32_t px, py;
    // Point 1 is inside the selection in every row, which brings up the selection menu and not the
    // point menu.
    PixelOf(c.points[1].x, c.points[1].y, &px, &py);
    ToolkitHeadlessExpectMenu({0});
    Press(px, py, MOUSE_BUTTON_RIGHT);
    Release(px, py, MOUSE_BUTTON_RIGHT);
    EXPECT_EQ(Titles(LastMenu()), (std::vector<std::string>{"Delete selected"}));
    EXPECT_EQ(CurveAt(Lfo1Curve)->count, c.countAfter) << c.first << " " << c.end;
    EXPECT_EQ(CurveAt(Lfo1Curve)->loopStart, c.loopAfter);
    EXPECT_FALSE(options.selectionActive);
    ExpectCurveValid(CurveAt(Lfo1Curve));
  }
  EXPECT_EQ(ToolkitHeadlessUnexpectedCount(), 0u);
}

TEST_F(CurveEditorTest, HoverShowsTheCrosshairOverPointsHandlesAndDrags) {
  AddEditor(Lfo1Curve);
  Fill(Lfo1Curve, {{0, 0, 0}, {1, 1, 0}});
  auto hoverAt = [&](float cx, float cy) {
    int32_t px, py;
    PixelOf(cx, cy, &px, &py);
    UIMouseEvent event = {};
    event.x = px;
    event.y = py;
    // A marker value: getting it back means that nothing along the route chose a cursor for this
    // position.
    event.result = -7;
    return EditorMouseRoute(instance, editor, instance, MSG_HOVER, &event);
  };
  EXPECT_EQ(hoverAt(1, 1), CURSOR_CROSSHAIR);
  EXPECT_EQ(hoverAt(0.5f, 0.5f), CURSOR_CROSSHAIR);  // the handle
  EXPECT_EQ(hoverAt(0.2f, 0.8f), -7);                // left alone
  // With an enable parameter set, the editor is disabled while that parameter is 0.
  options.enableParameter = PARAM_LFO_1_LOOP;
  Set(PARAM_LFO_1_LOOP, 0);
  EXPECT_EQ(hoverAt(1, 1), -7);  // disabled
  int32_t px, py;
  PixelOf(1, 1, &px, &py);
  Press(px, py);
  EXPECT_EQ(editor->captureElement, nullptr);  // a disabled editor takes no press
}

TEST_F(CurveEditorTest, DrawnPolylineFollowsTheEngineCurve) {
  for (int32_t scale : {100, 150, 200}) {
    Scale(scale);
    editor->main.count = 0;
    AddEditor(Lfo1Curve);
    // The shape gathers the hard cases: flat runs before 0.05 and after 0.9, strong curvature both
    // ways, and a jump between two points at 0.5.
    Fill(Lfo1Curve, {{0.05f, 0.2f, 0}, {0.3f, 0.9f, 2.5f}, {0.5f, 0.1f, -4.0f}, {0.5f, 0.6f, 0}, {0.9f, 0.4f, 7.0f}});
    const Curve *curve = CurveAt(Lfo1Curve);
    CurveArea area = CurveAreaOf(element);
    std::vector<float> polyline(2 * 4096);
    int32_t count = CurvePolylineBuild(curve, area, reinterpret_cast<float(*)[2]>(polyline.data()), 4096);
    ASSERT_GT(count, 4);
    ASSERT_LE(count, 4096);
    // Samples sit in the middle of 64 equal parts; the jump at 0.5 falls between two of them, so
    // no sample has two valid answers.
    for (int32_t i = 0; i < 64; i++) {
      float x = (i + 0.5f) / 64;
      float want = area.top + (1 - SynthCurveEvaluate(instance->extras->curves, Lfo1Curve, false, x)) * area.height;
      float px = area.left + x * area.width;
      // The polyline's value at px (the last crossing, as the curve jumps at equal x).
      float got = NAN;
      for (int32_t j = 0; j + 1 < count; j++) {
        float x0 = polyline[2 * j], x1 = polyline[2 * j + 2];
        if (px < x0 || px > x1) continue;
        // A vertical piece has no width; taking its end avoids a division by zero. If no piece
        // covers px, got stays NAN and the comparison fails.
        float t = x1 > x0 ? (px - x0) / (x1 - x0) : 1;
        got = polyline[2 * j + 1] + t * (polyline[2 * j + 3] - polyline[2 * j + 1]);
      }
      // A column's worth of slope is the most the drawing can be off.
      float slope = fabsf(SynthCurveEvaluate(instance->extras->curves, Lfo1Curve, false, x + 1.0f / area.width) -
                          SynthCurveEvaluate(instance->extras->curves, Lfo1Curve, false, x)) *
                    area.height;
      EXPECT_NEAR(got, want, 1.0f + 2 * slope) << scale << " x " << x;
    }
  }
}

TEST_F(CurveEditorTest, PaintDrawsShadeLineAndHandlesInsideTheArea) {
  for (int32_t scale : {100, 150}) {
    Scale(scale);
    editor->main.count = 0;
    AddEditor(Lfo1Curve);
    options.lineColour = &Palette[PAL_LFO_MOD_CURVE_LINE];
    options.shadeColour = &Palette[PAL_LFO_MOD_CURVE_SHADE];
    Fill(Lfo1Curve, {{0, 0.5f, 0}, {1, 0.5f, 0}}, 0);
    Paint(element);
    CurveArea area = CurveAreaOf(element);
    // The scaled surface has longer rows, 2071 pixels at 150, so the fixture's Width would address
    // the wrong pixels.
    int32_t width = 1381 * scale / 100;
    auto at = [&](int32_t x, int32_t y) { return pixels[static_cast<size_t>(y) * width + x]; };
    int32_t mid = area.left + area.width / 3;
    EXPECT_EQ(at(mid, area.top + area.height / 4), Background) << scale;       // above the curve
    EXPECT_NE(at(mid, area.top + area.height * 3 / 4 - 2), Background);        // shaded below it
    EXPECT_EQ(at(area.left - 2, area.top + area.height * 3 / 4), Background);  // nothing outside
    uint32_t line = at(mid, area.top + area.height / 2);
    EXPECT_NE(line, Background);
    // Where two pieces meet, the column is shaded once like any other.
    Fill(Lfo1Curve, {{0, 0.5f, 0}, {0.5f, 0.5f, 0}, {1, 0.5f, 0}}, 0);
    Clear();
    Paint(element);
    int32_t low = area.top + area.height * 9 / 10;
    EXPECT_EQ(at(area.left + area.width / 2, low), at(area.left + area.width / 4, low)) << scale;
    EXPECT_EQ(at(area.left, low), at(area.left + area.width / 4, low));
    // Handles only while hovered.
    int32_t hx = area.left + area.width, hy = area.top + area.height / 2;
    // Kept as the picture without hover; the 9 by 9 square searched below is centred on the last
    // point.
    std::vector<uint32_t> plain(pixels);
    Hover();
    Paint(element);
    bool changed = false;
    for (int32_t dy = -4; dy <= 4; dy++)
      for (int32_t dx = -4; dx <= 4; dx++)
        changed |= at(hx + dx, hy + dy) != plain[static_cast<size_t>(hy + dy) * width + hx + dx];
    EXPECT_TRUE(changed) << scale;
    editor->hoveredIndex = -1;
  }
}

TEST_F(CurveEditorTest, DisabledOrMisplacedEditorPaintsNothing) {
  AddEditor(Lfo1Curve);
  options.enableParameter = PARAM_LFO_1_LOOP;
  Set(PARAM_LFO_1_LOOP, 0);
  Paint(element);
  for (uint32_t pixel : pixels) ASSERT_EQ(pixel, Background);
  // Enabled again first, so that the blank picture below can come only from the position.
  Set(PARAM_LFO_1_LOOP, 1);
  element->x = 1300;  // the area runs past the surface's right edge
  Paint(element);
  for (uint32_t pixel : pixels) ASSERT_EQ(pixel, Background);
  element->x = 100;
  Paint(element);
  bool painted = false;
  for (uint32_t pixel : pixels) painted |= pixel != Background;
  EXPECT_TRUE(painted);
}

TEST_F(CurveEditorTest, BentLfoSegmentChangesTheAmplitudeItModulates) {
  AddEditor(Lfo1Curve);
  // Effects off, no attack or decay and full sustain leave the gain as the thing that changes the
  // level. The gain itself is 0, so with an amount of 1 it follows the LFO's value.
  Set(PARAM_BYPASS_FX, 1);
  Set(PARAM_AMP_ATTACK_TIME, 0);
  Set(PARAM_AMP_DECAY_TIME, 0);
  Set(PARAM_AMP_SUSTAIN_LEVEL, 1);
  Set(PARAM_AMP_GAIN, 0);
  Set(PARAM_LFO_1_ASSIGNMENT_1_DESTINATION, PARAM_AMP_GAIN + 1);
  Set(PARAM_LFO_1_ASSIGNMENT_1_AMOUNT, 1);  // + 1 × LFO
  Set(PARAM_LFO_1_RATE_TEMPO_SYNC, 0);
  Set(PARAM_LFO_1_LOOP, 1);
  Set(PARAM_LFO_1_RATE, powf(0.005f, 0.25f));  // 0.5 Hz: one cycle in two seconds
  Fill(Lfo1Curve, {{0, 0.3f, 0}, {1, 0.9f, 0}});
  // The amplitude follows the gain squared, so the level ratio of two moments is
  // the squared ratio of the curve's values there.
  auto levelRatio = [&]() {
    // 96000 frames at 48000 a second are two seconds, one full LFO cycle.
    std::vector<float> out = Render(96000, {0x90, 60, 100});
    std::vector<float> left = AudioChannel(out.data(), 96000, 0);
    auto rms = [&](double seconds) {
      // A window of 2400 frames centred on the moment, 50 ms, is short against the two-second
      // cycle, so the level hardly moves within it.
      return AudioRms(left.data(), left.size(), static_cast<size_t>(seconds * 48000) - 1200, 2400);
    };
    // The note-off lets the next call start a new note instead of adding to a held one.
    Render(4800, {0x80, 60, 0});
    return rms(1.5) / rms(0.5);
  };
  auto predicted = [&]() {
    // 0.5 s and 1.5 s are a quarter and three quarters of the cycle. On the straight curve that is
    // 0.45 and 0.75, a ratio of 1.667, or 2.78 squared.
    float a = SynthCurveEvaluate(instance->extras->curves, Lfo1Curve, false, 0.25f);
    float b = SynthCurveEvaluate(instance->extras->curves, Lfo1Curve, false, 0.75f);
    return (b / a) * (b / a);
  };
  double straight = levelRatio();
  EXPECT_NEAR(straight, predicted(), 0.04 * predicted());

  float hx, hy;
  ASSERT_TRUE(CurveHandlePosition(CurveAt(Lfo1Curve), CurveAreaOf(element), 1, &hx, &hy));
  Press(static_cast<int32_t>(hx), static_cast<int32_t>(hy));
  int32_t tx, ty;
  PixelOf(0.5f, 0.42f, &tx, &ty);  // g = 0.2
  MoveTo(tx, ty);
  Release(tx, ty);
  // (0.42 - 0.3) / (0.9 - 0.3) = 0.2, which bends the segment to about 1.32.
  ASSERT_GT(CurveAt(Lfo1Curve)->points[1].curvature, 1.0f);
  double bent = levelRatio();
  EXPECT_NEAR(bent, predicted(), 0.04 * predicted());
  EXPECT_GT(bent, straight * 1.15);
}

TEST_F(CurveEditorTest, GeneratorTableFollowsADragAtTheNextBlock) {
  AddEditor(0);
  Fill(0, {{0, 0, 0}, {0.5f, 0.5f, 0}, {1, 1, 0}});
  // This first block builds the table from the straight curve, so the later one has something old
  // to replace.
  Render(256, {0x90, 60, 100});
  ASSERT_NE(instance->renderState, nullptr);
  // Entry j stands for x = j / 128, so entry 32 is the straight line at 0.25.
  EXPECT_NEAR(instance->renderState->curveTables[0].value[32], 0.25f, 1e-6);
  int32_t px, py, tx, ty;
  PixelOf(0.5f, 0.5f, &px, &py);
  PixelOf(0.25f, 0.9f, &tx, &ty);
  Press(px, py);
  MoveTo(tx, ty);
  Render(256);  // mid-drag: the block plays the point where it is now
  for (int32_t j = 0; j < SYNTH_CURVE_TABLE_SIZE; j += 8)
    EXPECT_FLOAT_EQ(instance->renderState->curveTables[0].value[j],
                    SynthCurveEvaluate(instance->extras->curves, 0, false, j / 128.0f))
        << j;
  Release(tx, ty);
}

TEST_F(CurveEditorTest, RectangleDragPaintsItsSpanOverTheFullHeight) {
  AddEditor(Lfo1Curve);
  Fill(Lfo1Curve, {{0, 0.9f, 0}, {1, 0.9f, 0}});
  CurveArea area = CurveAreaOf(element);
  Paint(element);
  std::vector<uint32_t> plain(pixels);
  int32_t px, py, tx, ty;
  PixelOf(0.2f, 0.5f, &px, &py);
  PixelOf(0.6f, 0.5f, &tx, &ty);
  Press(px, py);
  MoveTo(tx, ty);
  Clear();
  Paint(element);
  auto differs = [&](int32_t x, int32_t y) {
    size_t at = static_cast<size_t>(y) * Width + x;
    return pixels[at] != plain[at];
  };
  // The drag spans 0.2 to 0.6 and stays at height 0.5. 0.4 lies inside it, 0.8 and 0.1 outside,
  // and the marks near both edges show that the span ignores the pointer's height.
  EXPECT_TRUE(differs(area.left + area.width * 2 / 5, area.top + 2));  // inside the span, top and bottom
  EXPECT_TRUE(differs(area.left + area.width * 2 / 5, area.top + area.height - 2));
  EXPECT_FALSE(differs(area.left + area.width * 4 / 5, area.top + 2));  // outside it
  EXPECT_FALSE(differs(area.left + area.width / 10, area.top + 2));
  Release(tx, ty);
  Clear();
  Paint(element);
  EXPECT_FALSE(differs(area.left + area.width * 2 / 5, area.top + 2));  // gone with the drag
}

// The render rebuilds a generator curve's table only when its change count
// moves, so every edit must move it.
TEST_F(CurveEditorTest, EveryEditMarksTheCurveChanged) {
  const int32_t which = 2;  // a generator curve
  AddEditor(which);
  Fill(which, {{0, 0, 0}, {0.5f, 0.5f, 0}, {1, 1, 0}});
  uint64_t last = CurveAt(which)->changes;
  // Compares with the count after the previous edit and then moves on, so one edit cannot stand in
  // for a later one that left the count alone.
  auto moved = [&](const char *edit) {
    EXPECT_NE(CurveAt(which)->changes, last) << edit;
    last = CurveAt(which)->changes;
  };
  int32_t px, py, tx, ty;
  PixelOf(0.5f, 0.5f, &px, &py);
  PixelOf(0.4f, 0.8f, &tx, &ty);
  Press(px, py);
  MoveTo(tx, ty);
  Release(tx, ty);
  moved("point drag");
  float hx, hy;
  ASSERT_TRUE(CurveHandlePosition(CurveAt(which), CurveAreaOf(element), 1, &hx, &hy));
  Press(static_cast<int32_t>(hx), static_cast<int32_t>(hy));
  PixelOf(0.2f, 0.2f, &tx, &ty);
  MoveTo(tx, ty);
  Release(tx, ty);
  moved("handle drag");
  ASSERT_TRUE(CurveHandlePosition(CurveAt(which), CurveAreaOf(element), 1, &hx, &hy));
  Press(static_cast<int32_t>(hx), static_cast<int32_t>(hy), MOUSE_BUTTON_RIGHT);
  Release(static_cast<int32_t>(hx), static_cast<int32_t>(hy), MOUSE_BUTTON_RIGHT);
  moved("straighten");
  ASSERT_GE(CurveInsertPoint(instance, CurveAt(which), 0.7f, 0.3f), 0);
  moved("insert");
  ASSERT_TRUE(CurveDeletePoint(instance, CurveAt(which), 1));
  moved("delete");
  ASSERT_GE(CurveInsertPoint(instance, CurveAt(which), 0.8f, 0.3f), 0);
  // Taken again here, because the extra insertion is only preparation. It makes four points, so
  // the range of two can go and still leave two.
  last = CurveAt(which)->changes;
  CurveDeleteRange(instance, CurveAt(which), 1, 3);
  moved("delete range");
  ASSERT_TRUE(CurveCopyPoints(instance, CurveAt(which), CurveAt(Lfo1Curve)));
  moved("copy");
  ASSERT_TRUE(CurveMakeShape(instance, instance, editor, CURVE_PRESET_TRIANGLE, which));
  moved("shape");
  PatchRandomise(instance);
  moved("randomise");
  // None of the edits, the right click on the handle included, opened a menu.
  EXPECT_EQ(ToolkitHeadlessUnexpectedCount(), 0u);
}
