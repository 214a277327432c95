// Curve editor cost at 200 %: painting an editor that shows a curve of 2,000
// points, and dragging a point and a selected range over it per pointer event.
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include <filesystem>
#include <string>
#include <vector>

#include "editor/curve_editor.h"
#include "engine/instance.h"
#include "platform/instance_lifecycle.h"
#include "platform/toolkit/headless/headless.h"
#include "ui/editor_entry.h"
#include "ui/editor_state.h"
#include "ui/palette.h"
#include "ui/skin.h"
#include "ui/ui_settings.h"

namespace {

// The dragged point and the selected range in main are derived from this: point 1001 and points
// 500 to 1500.
constexpr int POINTS = 2000;
constexpr int SCALE = 200;
constexpr int PAINTS = 50;
constexpr int DRAG_EVENTS = 400;

double Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

void CurveFill(Curve *curve) {
  // realloc replaces the curve's own array, so points must be null or a heap block, and the old
  // pointer is dead afterwards. The count is set only once all points are written.
  CurvePoint *points = static_cast<CurvePoint *>(realloc(curve->points, sizeof(CurvePoint) * POINTS));
  if (!points) exit(1);
  for (int i = 0; i < POINTS; i++) {
    // Dividing by POINTS - 1 puts the last point at exactly 1: 1999 / 1999. This needs at least
    // two points.
    float x = static_cast<float>(i) / (POINTS - 1);
    // The remainder jumps about between 0 and 100, which keeps y between 0.3 and 0.7. For i = 1 it
    // is 37, so y = 0.5 + 0.4 * (0.37 - 0.5) = 0.448. Every third point gets 0 as its last value
    // and the others 2.5.
    points[i] = {x, 0.5f + 0.4f * ((i * 37 % 101) / 100.0f - 0.5f), i % 3 ? 2.5f : 0.0f};
  }
  curve->points = points;
  curve->count = POINTS;
}

// Calls the element's handler directly, so the rest of the page is not part of the cost.
void Paint(MyPlugin *instance, UIElement *element) {
  uint8_t full = 1;
  element->handler(instance, instance->editor, instance, element, MSG_PAINT, &full);
}

// The best of five runs of PAINTS paints (the machine may be shared): seconds per paint.
double PaintTime(MyPlugin *instance, UIElement *element) {
  double best = 1e9;
  for (int run = 0; run < 5; run++) {
    double start = Now();
    for (int i = 0; i < PAINTS; i++) Paint(instance, element);
    double seconds = (Now() - start) / PAINTS;
    if (seconds < best) best = seconds;
  }
  return best;
}

// Drags from the pixel of point index across the area, painting after every
// event; the time per event.
double DragTime(MyPlugin *instance, UIElement *element, int index, int pageHeight) {
  const Curve *curve = &instance->extras->curves[static_cast<int>(element->which)];
  CurveArea area = CurveAreaOf(element);
  int px = static_cast<int>(area.left + curve->points[index].x * area.width);
  // Curve values grow upwards and pixel rows downwards, hence 1 - y: y = 0.75 in an area with top
  // 100 and height 200 lands on row 150.
  int py = static_cast<int>(area.top + (1 - curve->points[index].y) * area.height);
  // The mouse functions are given y counted from the bottom row, so row 0 of a page 800 high is
  // passed as 799.
  EditorMouseButton(instance, px, pageHeight - 1 - py, MOUSE_BUTTON_LEFT, true, false, false);
  // Without the capture the moves below would not be a drag of this element and the time would
  // describe something else.
  if (instance->editor->captureElement != element) {
    printf("the press missed point %d\n", index);
    exit(1);
  }
  double start = Now();
  for (int i = 0; i < DRAG_EVENTS; i++) {
    // Offsets from the pressed pixel, dx from -20 to 19 and dy from -15 to 14, so the pointer
    // swings around the point and never drifts away.
    int dx = (i % 40) - 20, dy = ((i * 7) % 30) - 15;
    EditorMouseMove(instance, px + dx, pageHeight - 1 - (py + dy), dx, dy, false, i % 5 == 0);
    Paint(instance, element);
  }
  double seconds = Now() - start;
  // Releases the button outside the timed part, so that the next call can begin with a fresh
  // press.
  EditorMouseButton(instance, px, pageHeight - 1 - py, MOUSE_BUTTON_LEFT, false, false, false);
  return seconds / DRAG_EVENTS;
}

}  // namespace

int main() {
  char pattern[] = "/tmp/solvane-curve-bench-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  std::string home = pattern;
  setenv("HOME", home.c_str(), 1);
  std::filesystem::create_directories(home + "/Library/Preferences");

  ToolkitHeadlessSetMainThread();
  MyPlugin *instance = static_cast<MyPlugin *>(calloc(1, sizeof(MyPlugin)));
  if (!instance || !InstanceInitialise(instance)) return 1;
  EditorState *editor = instance->editor;
  editor->hoveredIndex = -1;
  editor->assignSlot = -1;
  for (CurveGrid &grid : editor->curveGrids) grid = {16, 0};
  UISettings.UIScale = SCALE;
  SkinLoad();
  // The page size is read only after SkinLoad, and the framebuffer is sized from it. A change of
  // scale would need both steps again.
  int width = SkinImages[SKIN_PAGE_MAIN].pixelWidth, height = SkinImages[SKIN_PAGE_MAIN].pixelHeight;
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, 0xff101010);
  // Only the raw pointer is handed over, so pixels must not be resized or freed before the last
  // paint.
  EditorSetFramebuffer(instance, pixels.data(), width, height);

  CurveEditorOptions options = {};
  options.lineColour = &Palette[PAL_LFO_MOD_CURVE_LINE];
  options.shadeColour = &Palette[PAL_LFO_MOD_CURVE_SHADE];
  UIElement e = {};
  e.x = 20, e.y = 200, e.w = 600, e.h = 250;
  e.param = -1;
  e.page = -1;
  e.handler = CurveEditorHandler;
  e.which = 18;
  // The element refers to options by address. The selection set before the second drag reaches the
  // handler this way, and options must outlive the element.
  e.data = &options;
  UIElementArrayAppend(&editor->main, &e);
  // Index 0 is the new element only because main held none before the append.
  UIElement *element = &editor->main.items[0];
  CurveFill(&instance->extras->curves[18]);
  CurveArea area = CurveAreaOf(element);

  double plain = PaintTime(instance, element);
  // Marks element 0, the curve editor, as hovered; -1 above stood for no element. The second
  // figure therefore includes the handles.
  editor->hoveredIndex = 0;
  double hovered = PaintTime(instance, element);
  printf("curve of %d points in a %d x %d pixel area at %d %%\n", POINTS, area.width, area.height, SCALE);
  printf("paint: %.3f ms, with the %d point and %d curvature handles: %.3f ms\n", plain * 1e3, POINTS, POINTS - 1,
         hovered * 1e3);

  double point = DragTime(instance, element, POINTS / 2 + 1, height);
  printf("point drag: %.3f ms per pointer event, paint included\n", point * 1e3);
  options.selectionActive = 1;
  // The range is 500 to 1500 with the end left out, which matches the 1000 points printed. The
  // dragged point 1001 lies inside it, so the press lands on a selected point.
  options.selectionFirst = POINTS / 4;
  options.selectionEnd = POINTS / 4 * 3;
  double range = DragTime(instance, element, POINTS / 2 + 1, height);
  printf("drag of %d selected points: %.3f ms per pointer event, paint included\n", POINTS / 2, range * 1e3);

  UIElementArrayFree(&editor->main);
  InstanceDestroy(instance);
  free(instance);
  std::filesystem::remove_all(home);
  return 0;
}
