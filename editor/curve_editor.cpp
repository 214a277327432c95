// The curve editor's geometry, hit test and pointer handling: point drags,
// curvature handles, range selection, point insertion and the point menus.
#include "editor/curve_editor.h"

#include <math.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>

#include "base/clamp.h"
#include "editor/choice_controls.h"
#include "editor/curve_menus.h"
#include "engine/fast_math.h"
#include "engine/instance.h"
#include "engine/parameter_table.h"
#include "ui/design_units.h"
#include "ui/editor_state.h"
#include "ui/platform_services.h"
#include "ui/ui_settings.h"

namespace {

// Turns pointer messages on a curve element into edits of the curve it shows, and holds the
// geometry that painting shares. CurveEditorHandler passes mouse messages to small functions, and
// EditableCurve gives them the curve, or null when nothing may be edited. A press hit tests the
// pointer and stores the drag mode in the editor's pressState; the following drags decode that
// mode, and the release of a rectangle drag turns it into a selection. The selection lives in the
// element's options, which may be null. The points themselves are written with the instance lock
// held.
CurveEditorOptions *OptionsOf(UIElement *element) { return static_cast<CurveEditorOptions *>(element->data); }

void SelectionClear(CurveEditorOptions *options) {
  if (options) options->selectionActive = 0;
}

// The bounds are half open: first 2 and end 5 hold points 2, 3 and 4.
bool SelectionHolds(const CurveEditorOptions *options, int32_t index) {
  return options && options->selectionActive && index >= options->selectionFirst && index < options->selectionEnd;
}

// Segment k runs from point k - 1 to point k, and both must be selected, hence the strict test on
// first: with first 2 and end 5 only segments 3 and 4 count.
bool SelectionHoldsSegment(const CurveEditorOptions *options, int32_t k) {
  return options && options->selectionActive && k > options->selectionFirst && k < options->selectionEnd;
}

// A selection whose bounds fit the curve, so its points can be walked.
bool SelectionFits(const CurveEditorOptions *options, const Curve *curve) {
  // The options keep their bounds when another edit, such as CurveMakeShape, gives the curve fewer
  // points, so the bounds are compared with the present count.
  return options && options->selectionActive && options->selectionFirst >= 0 &&
         options->selectionFirst < options->selectionEnd && options->selectionEnd <= curve->count;
}

// The pointer in curve coordinates (x unclamped, y unclamped).
void PointerCurve(const UIMouseEvent *event, const CurveArea &area, float *x, float *y) {
  int32_t scale = UISettingsScale();
  float px = static_cast<float>(DesignToPixels(event->x, scale));
  float py = static_cast<float>(DesignToPixels(event->y, scale));
  *x = (px - area.left) / area.width;
  *y = 1 - (py - area.top) / area.height;
}

CurveHit HitAt(const Curve *curve, const CurveArea &area, const UIMouseEvent *event) {
  int32_t scale = UISettingsScale();
  return CurveHitTest(curve, area, static_cast<float>(DesignToPixels(event->x, scale)),
                      static_cast<float>(DesignToPixels(event->y, scale)));
}

bool AreaUsable(const CurveArea &area) { return area.width > 0 && area.height > 0; }

// The curve the element may edit now, or null.
Curve *EditableCurve(MyPlugin *instance, UIElement *element, CurveArea *area) {
  if (CurveEditorDisabled(instance, element)) return nullptr;
  Curve *curve = CurveEditorCurve(instance, element);
  if (!curve) return nullptr;
  *area = CurveAreaOf(element);
  // An area without width or height would make PointerCurve divide by zero. Callers may read area
  // only when the result is not null.
  return AreaUsable(*area) ? curve : nullptr;
}

// Rounds to the nearest grid line: 0.3 with 4 divisions gives floor(1.7) / 4 = 0.25. Zero
// divisions means no grid and leaves the value alone.
float Snap(float value, int32_t divisions) {
  if (divisions == 0) return value;
  return floorf(value * divisions + 0.5f) / divisions;
}

// Keeps the points as they were at the press, so DragPoint can place a selected range by offsets
// from them. The block stays with the curve and is reused by the next press.
void TakeSnapshot(Curve *curve) {
  size_t bytes = sizeof(CurvePoint) * curve->count;
  CurvePoint *copy = static_cast<CurvePoint *>(realloc(curve->snapshot, bytes));
  if (!copy) return;
  memcpy(copy, curve->points, bytes);
  curve->snapshot = copy;
  curve->snapshotCount = curve->count;
}

// mode is a plain point index, CURVE_DRAG_HANDLE plus a segment index, or CURVE_DRAG_RECTANGLE.
// Drag casts it back to unsigned before decoding, as the handle bit makes pressState negative.
void Capture(EditorState *editor, UIElement *element, uint32_t mode) {
  editor->captureElement = element;
  editor->pressState = static_cast<int32_t>(mode);
}

void LeftDown(MyPlugin *instance, EditorState *editor, UIElement *element, const UIMouseEvent *event) {
  CurveArea area;
  Curve *curve = EditableCurve(instance, element, &area);
  if (!curve) return;
  CurveEditorOptions *options = OptionsOf(element);
  CurveHit hit = HitAt(curve, area, event);
  if (hit.kind == CURVE_HIT_POINT) {
    // Pressing a selected point keeps the selection for a range move; pressing any other point
    // drops it and drags that point alone.
    if (SelectionHolds(options, hit.index))
      TakeSnapshot(curve);
    else
      SelectionClear(options);
    Capture(editor, element, static_cast<uint32_t>(hit.index));
  } else if (hit.kind == CURVE_HIT_HANDLE) {
    if (SelectionHoldsSegment(options, hit.index))
      TakeSnapshot(curve);
    else
      SelectionClear(options);
    Capture(editor, element, CURVE_DRAG_HANDLE + static_cast<uint32_t>(hit.index));
  } else {
    float x, y;
    PointerCurve(event, area, &x, &y);
    if (options) {
      options->anchorX = options->currentX = x;
      SelectionClear(options);
    }
    Capture(editor, element, CURVE_DRAG_RECTANGLE);
  }
}

// The curvature that makes segment k pass through the pointer at its middle.
float HandleCurvature(const Curve *curve, int32_t k, float pointerY) {
  float y0 = curve->points[k - 1].y, y1 = curve->points[k].y;
  // g is the pointer's height as a fraction of the way from the start point to the end point,
  // which also works for falling segments.
  float g = (Clamp(pointerY, 0.0f, 1.0f) - y0) / (y1 - y0);
  // A flat segment with the pointer exactly level gives 0 / 0, which is not a number; it stays
  // straight.
  if (!(g == g)) return 0;
  // Inverts CurveSegmentShape at t = 0.5: g 0.75 gives log2(0.25) + 1 = -1, and curvature -1 gives
  // 1 - 0.5^2 = 0.75 again. The limits 0.001 and 0.999 keep the logarithm finite and the curvature
  // within about -8.97 to 8.97.
  if (g > 0.5f) return log2f(1 - (g > 0.999f ? 0.999f : g)) + 1;
  if (g < 0.5f) return -log2f(g < 0.001f ? 0.001f : g) - 1;
  return 0;
}

void DragHandle(MyPlugin *instance, Curve *curve, CurveEditorOptions *options, int32_t k, float pointerY) {
  if (k < 1 || k >= curve->count) return;
  float c = HandleCurvature(curve, k, pointerY);
  pthread_mutex_lock(&instance->instanceMutex);
  if (SelectionFits(options, curve)) {
    // Every segment with both ends selected takes the curvature worked out from the dragged one,
    // so the loop starts one past the first selected point.
    for (int32_t j = options->selectionFirst + 1; j < options->selectionEnd; j++) curve->points[j].curvature = c;
  } else {
    curve->points[k].curvature = c;
  }
  CurveChanged(curve);
  pthread_mutex_unlock(&instance->instanceMutex);
}

// Places point j at (x, y), snapped with shift, between its neighbours: the
// left one as it stands now, the right one at right (1 past the end).
void PlacePoint(Curve *curve, int32_t j, float x, float y, bool shift, const CurveGrid &grid, float right) {
  if (shift) {
    x = Snap(x, grid.horizontal);
    y = Snap(y, grid.vertical);
  }
  float left = j > 0 ? curve->points[j - 1].x : 0.0f;
  // Written as a negated test so that an x that is not a number also ends up at the left limit.
  if (!(x >= left)) x = left;
  if (x > right) x = right;
  curve->points[j].x = x;
  curve->points[j].y = Clamp(y == y ? y : 0.0f, 0.0f, 1.0f);
  CurveChanged(curve);
}

void DragPoint(MyPlugin *instance, EditorState *editor, UIElement *element, Curve *curve, int32_t d, float x, float y,
               bool shift) {
  if (d < 0 || d >= curve->count) return;
  CurveEditorOptions *options = OptionsOf(element);
  int32_t which = static_cast<int32_t>(element->which);
  const CurveGrid &grid = editor->curveGrids[which];
  // The snapshot has to match the present count, or its indices would not name the same points;
  // otherwise only point d moves.
  bool moveRange = SelectionFits(options, curve) && SelectionHolds(options, d) && curve->snapshot &&
                   curve->snapshotCount == curve->count;
  pthread_mutex_lock(&instance->instanceMutex);
  if (moveRange) {
    // The range moves as one piece, so only the points outside it limit it.
    int32_t end = options->selectionEnd;
    float right = end < curve->count ? curve->points[end].x : 1.0f;
    const CurvePoint *snapshot = curve->snapshot;
    // Offsets come from the press, not from the last drag: if point d was at 0.4 and j at 0.5, a
    // pointer at 0.45 sends j to 0.55. Ascending order matters, since PlacePoint limits each point
    // by its left neighbour's new position.
    for (int32_t j = options->selectionFirst; j < end; j++)
      PlacePoint(curve, j, x - snapshot[d].x + snapshot[j].x, y - snapshot[d].y + snapshot[j].y, shift, grid, right);
  } else {
    float right = d + 1 < curve->count ? curve->points[d + 1].x : 1.0f;
    PlacePoint(curve, d, x, Clamp(y, 0.0f, 1.0f), shift, grid, right);
  }
  pthread_mutex_unlock(&instance->instanceMutex);
}

void Drag(MyPlugin *instance, EditorState *editor, UIElement *element, const UIMouseEvent *event) {
  if (editor->captureElement != element) return;
  CurveArea area;
  Curve *curve = EditableCurve(instance, element, &area);
  if (!curve) return;
  CurveEditorOptions *options = OptionsOf(element);
  float x, y;
  PointerCurve(event, area, &x, &y);
  uint32_t mode = static_cast<uint32_t>(editor->pressState);
  // The rectangle is an exact value and is compared first; after that the top bit alone tells a
  // handle drag from a point drag.
  if (mode == CURVE_DRAG_RECTANGLE) {
    if (options) options->currentX = x;
  } else if (mode & CURVE_DRAG_HANDLE) {
    DragHandle(instance, curve, options, static_cast<int32_t>(mode - CURVE_DRAG_HANDLE), y);
  } else {
    DragPoint(instance, editor, element, curve, static_cast<int32_t>(mode), x, y, event->shift != 0);
  }
}

void Release(MyPlugin *instance, EditorState *editor, UIElement *element) {
  if (static_cast<uint32_t>(editor->pressState) != CURVE_DRAG_RECTANGLE) return;
  CurveEditorOptions *options = OptionsOf(element);
  Curve *curve = CurveEditorCurve(instance, element);
  if (!options || !curve || !curve->points) return;
  float lo = fminf(options->anchorX, options->currentX), hi = fmaxf(options->anchorX, options->currentX);
  int32_t first = -1, end = curve->count;
  // The points are in x order, so those inside form one run. With x at 0, 0.25, 0.5 and 1 and a
  // rectangle from 0.2 to 0.6, first is 1 and end is 3.
  for (int32_t i = 0; i < curve->count; i++) {
    bool inside = curve->points[i].x >= lo && curve->points[i].x <= hi;
    if (first < 0 && inside) {
      first = i;
    } else if (first >= 0 && !inside) {
      end = i;
      break;
    }
  }
  if (first < 0) return;
  options->selectionActive = 1;
  options->selectionFirst = first;
  options->selectionEnd = end;
}

void RightDown(MyPlugin *instance, EditorState *editor, UIElement *element, const UIMouseEvent *event) {
  CurveArea area;
  Curve *curve = EditableCurve(instance, element, &area);
  if (!curve || HitAt(curve, area, event).kind != CURVE_HIT_NONE) return;
  float x, y;
  PointerCurve(event, area, &x, &y);
  int32_t g = CurveInsertPoint(instance, curve, Clamp(x, 0.0f, 1.0f), Clamp(y, 0.0f, 1.0f));
  if (g < 0) return;
  Capture(editor, element, static_cast<uint32_t>(g));
  PlatformCursorSet(instance, CURSOR_CROSSHAIR);
  // The insertion may have shifted the indices a selection refers to.
  SelectionClear(OptionsOf(element));
}

void RightUp(MyPlugin *instance, UIElement *element, const UIMouseEvent *event) {
  CurveArea area;
  Curve *curve = EditableCurve(instance, element, &area);
  if (!curve) return;
  CurveEditorOptions *options = OptionsOf(element);
  CurveHit hit = HitAt(curve, area, event);
  if (hit.kind == CURVE_HIT_HANDLE) {
    // After this a remaining selection includes the hit segment, so SelectionFits below decides
    // between straightening the whole range and just this segment.
    if (!SelectionHoldsSegment(options, hit.index)) SelectionClear(options);
    pthread_mutex_lock(&instance->instanceMutex);
    if (SelectionFits(options, curve)) {
      for (int32_t j = options->selectionFirst + 1; j < options->selectionEnd; j++) curve->points[j].curvature = 0;
    } else {
      curve->points[hit.index].curvature = 0;
    }
    CurveChanged(curve);
    pthread_mutex_unlock(&instance->instanceMutex);
  } else if (hit.kind == CURVE_HIT_POINT) {
    if (!SelectionHolds(options, hit.index)) SelectionClear(options);
    PlatformCursorSet(instance, CURSOR_ARROW);
    // Set before the menu is shown, because the menu functions read their element and point from
    // it.
    CurveMenuRecord = {element, hit.index};
    bool selection = options && options->selectionActive;
    EditorMenuShow(instance, nullptr, selection ? CurveSelectionMenuTrampoline : CurvePointMenuTrampoline);
  }
}

void Hover(MyPlugin *instance, EditorState *editor, UIElement *element, UIMouseEvent *event) {
  if (editor->captureElement == element) {
    if (static_cast<uint32_t>(editor->pressState) != CURVE_DRAG_RECTANGLE) event->result = CURSOR_CROSSHAIR;
    return;
  }
  CurveArea area;
  Curve *curve = EditableCurve(instance, element, &area);
  if (curve && HitAt(curve, area, event).kind != CURVE_HIT_NONE) event->result = CURSOR_CROSSHAIR;
}

}  // namespace

CurveArea CurveAreaOf(const UIElement *element) {
  int32_t s = UISettingsScale();
  return CurveArea{DesignToPixels(element->x + 4, s), DesignToPixels(element->y + 4, s),
                   DesignToPixels(element->w - 8, s), DesignToPixels(element->h - 8, s)};
}

// Curvature 0 is a straight line; positive values sag below it and negative ones mirror that
// above: at t 0.5 curvature 1 gives about 0.25 and -1 about 0.75.
float CurveSegmentShape(float t, float curvature) {
  if (curvature > 0) return FastPow(t, curvature + 1);
  if (curvature < 0) return 1 - FastPow(1 - t, 1 - curvature);
  return t;
}

// The caller keeps k between 1 and count - 1. The handle sits at the segment's horizontal middle,
// at the height the segment shape has for t = 0.5.
bool CurveHandlePosition(const Curve *curve, const CurveArea &area, int32_t k, float *x, float *y) {
  const CurvePoint &a = curve->points[k - 1], &b = curve->points[k];
  float x0 = area.left + a.x * area.width, x1 = area.left + b.x * area.width;
  float y0 = area.top + (1 - a.y) * area.height, y1 = area.top + (1 - b.y) * area.height;
  if (!(fabsf(x1 - x0) > 0.001f && fabsf(y1 - y0) > 0.001f)) return false;
  float c = b.curvature, f;
  if (c > 0)
    f = exp2f(-(1 + c));
  else if (c < 0)
    f = 1 - powf(0.5f, 1 - c);
  else
    f = 0.5f;
  *x = (x0 + x1) * 0.5f;
  *y = y0 + (y1 - y0) * f;
  return true;
}

CurveHit CurveHitTest(const Curve *curve, const CurveArea &area, float px, float py) {
  CurveHit hit = {CURVE_HIT_NONE, -1};
  if (!curve->points) return hit;
  // One above the limit, since only a smaller whole distance is accepted; 149 still hits, about 12
  // pixels away.
  int32_t best = CURVE_HIT_DISTANCE + 1;
  for (int32_t i = 0; i < curve->count; i++) {
    float dx = px - (area.left + curve->points[i].x * area.width);
    float dy = py - (area.top + (1 - curve->points[i].y) * area.height);
    float squared = dx * dx + dy * dy;
    // Compared as a float first, so a huge or undefined distance is not converted to an integer.
    if (!(squared < static_cast<float>(best))) continue;
    int32_t distance = static_cast<int32_t>(squared);
    if (distance < best) best = distance, hit = {CURVE_HIT_POINT, i};
  }
  for (int32_t k = 1; k < curve->count; k++) {
    float hx, hy;
    if (!CurveHandlePosition(curve, area, k, &hx, &hy)) continue;
    float dx = px - hx, dy = py - hy;
    float squared = dx * dx + dy * dy;
    if (!(squared < static_cast<float>(best))) continue;
    int32_t distance = static_cast<int32_t>(squared);
    // A handle has to be strictly nearer than the best point, so a point wins a tie.
    if (distance < best) best = distance, hit = {CURVE_HIT_HANDLE, k};
  }
  return hit;
}

Curve *CurveEditorCurve(MyPlugin *instance, const UIElement *element) {
  if (!instance || !instance->extras) return nullptr;
  float which = element->which;
  // Checked while still a float, which also turns away a value that is not a number.
  if (!(which >= 0 && which < CURVE_COUNT)) return nullptr;
  Curve *curve = &instance->extras->curves[static_cast<int32_t>(which)];
  return curve->points && curve->count >= CURVE_POINTS_MIN ? curve : nullptr;
}

bool CurveEditorDisabled(MyPlugin *instance, const UIElement *element) {
  const CurveEditorOptions *options = static_cast<const CurveEditorOptions *>(element->data);
  if (!options || options->enableParameter <= 0 || !ParameterIndexIsValid(options->enableParameter)) return false;
  return instance->parameters[options->enableParameter] < 0.5f;
}

// Messages that carry a pointer position are ignored without an event; paint and release work
// without one. The result is 0 for every message, and Hover answers through event->result instead.
int CurveEditorHandler(MyPlugin *instance, EditorState *editor, MyPlugin *, UIElement *element, int message,
                       void *data) {
  UIMouseEvent *event = static_cast<UIMouseEvent *>(data);
  switch (message) {
    case MSG_PAINT:
      CurveEditorPaint(instance, editor, element);
      break;
    case MSG_LEFT_DOWN:
      if (event) LeftDown(instance, editor, element, event);
      break;
    case MSG_DRAG:
      if (event) Drag(instance, editor, element, event);
      break;
    case MSG_RELEASE:
      Release(instance, editor, element);
      break;
    case MSG_RIGHT_DOWN:
      if (event) RightDown(instance, editor, element, event);
      break;
    case MSG_RIGHT_UP:
      if (event) RightUp(instance, element, event);
      break;
    case MSG_HOVER:
      if (event) Hover(instance, editor, element, event);
      break;
    default:
      break;
  }
  return 0;
}
