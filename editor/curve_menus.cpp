// The curve menus: a curve editor's point and selection menus, the ten
// curve shapes, and the copy menus of the unit and curve copy buttons.
#include "editor/curve_menus.h"

#include <math.h>
#include <pthread.h>
#include <stdlib.h>

#include "editor/curve_editor.h"
#include "editor/parameter_menu.h"
#include "editor/unit_preset.h"
#include "engine/instance.h"
#include "engine/parameter_table.h"
#include "ui/editor_state.h"
#include "ui/menu.h"

namespace {

// Builds the curve editor's point and selection menus and the menus behind the copy buttons, and
// carries out what is picked. MenuItem both lists an item and reports whether it was picked, so
// listing and acting share the same code. The editor's menus take their target from
// CurveMenuRecord; a copy menu gets its unit from a trampoline made for that unit, found with
// CopyMenuTrampolineFor. Units that stand for a curve go to CurveCopyMenu, the others to
// UnitCopyMenu. Curve points change through the editing functions or under the instance lock.
constexpr int32_t SHAPE_POINTS_MAX = 100;
// 28 equal steps, so points 7, 14 and 21 fall on the peak, the middle and the trough.
constexpr int32_t SINE_POINTS = 29;
constexpr int32_t GRID_MAX = 16;

// Indexed by preset number, so the order has to follow the CURVE_PRESET constants.
const wchar_t *const ShapeNames[CURVE_PRESET_COUNT] = {
    L"Triangle",    L"Ramp up",     L"Ramp down",     L"Sine",         L"Pulse (25%)",
    L"Pulse (50%)", L"Pulse (75%)", L"Random spikes", L"Random hills", L"Random steps",
};

struct CurveCopyItem {
  int32_t curve;
  const wchar_t *text;
};
// curve is an index into the extras' curves and text the item shown; CurveCopyMenu leaves out the
// entry for the curve it copies to.
const CurveCopyItem CurveCopyItems[] = {
    {13, L"Copy Math 1 curve"}, {14, L"Copy Math 2 curve"}, {18, L"Copy LFO 1 curve"},  {19, L"Copy LFO 2 curve"},
    {20, L"Copy LFO 3 curve"},  {0, L"Copy Gen 1/1 curve"}, {1, L"Copy Gen 1/2 curve"}, {2, L"Copy Gen 1/3 curve"},
    {3, L"Copy Gen 2/1 curve"}, {4, L"Copy Gen 2/2 curve"}, {5, L"Copy Gen 2/3 curve"},
};

// The units another unit copies from, with their item texts.
struct UnitCopySource {
  int32_t unit;
  const wchar_t *text;
};
struct UnitCopyRow {
  int32_t unit;
  int32_t family;
  UnitCopySource sources[2];  // unit UNIT_NONE where there is one source only
};
const UnitCopyRow UnitCopyRows[] = {
    {UNIT_GENERATOR_1,
     UNIT_PRESET_FAMILY_GENERATOR,
     {{UNIT_GENERATOR_2, L"Copy from Generator 2"}, {UNIT_NONE, nullptr}}},
    {UNIT_GENERATOR_2,
     UNIT_PRESET_FAMILY_GENERATOR,
     {{UNIT_GENERATOR_1, L"Copy from Generator 1"}, {UNIT_NONE, nullptr}}},
    {UNIT_ENVELOPE_1,
     UNIT_PRESET_FAMILY_ENVELOPE,
     {{UNIT_ENVELOPE_2, L"Copy from Envelope 2"}, {UNIT_ENVELOPE_3, L"Copy from Envelope 3"}}},
    {UNIT_ENVELOPE_2,
     UNIT_PRESET_FAMILY_ENVELOPE,
     {{UNIT_ENVELOPE_1, L"Copy from Envelope 1"}, {UNIT_ENVELOPE_3, L"Copy from Envelope 3"}}},
    {UNIT_ENVELOPE_3,
     UNIT_PRESET_FAMILY_ENVELOPE,
     {{UNIT_ENVELOPE_1, L"Copy from Envelope 1"}, {UNIT_ENVELOPE_2, L"Copy from Envelope 2"}}},
    {UNIT_MATH_1, UNIT_PRESET_FAMILY_MATH, {{UNIT_MATH_2, L"Copy from Math 2"}, {UNIT_NONE, nullptr}}},
    {UNIT_MATH_2, UNIT_PRESET_FAMILY_MATH, {{UNIT_MATH_1, L"Copy from Math 1"}, {UNIT_NONE, nullptr}}},
    {UNIT_LFO_1, UNIT_PRESET_FAMILY_LFO, {{UNIT_LFO_2, L"Copy from LFO 2"}, {UNIT_LFO_3, L"Copy from LFO 3"}}},
    {UNIT_LFO_2, UNIT_PRESET_FAMILY_LFO, {{UNIT_LFO_1, L"Copy from LFO 1"}, {UNIT_LFO_3, L"Copy from LFO 3"}}},
    {UNIT_LFO_3, UNIT_PRESET_FAMILY_LFO, {{UNIT_LFO_1, L"Copy from LFO 1"}, {UNIT_LFO_2, L"Copy from LFO 2"}}},
};

const UnitCopyRow *UnitCopyRowOf(int32_t unit) {
  for (const UnitCopyRow &row : UnitCopyRows)
    if (row.unit == unit) return &row;
  return nullptr;
}

// The unit's "Copy from" items; true when one acted.
bool UnitCopyItems(MenuContext *context, const UnitCopyRow &row) {
  bool acted = false;
  for (const UnitCopySource &source : row.sources) {
    if (source.unit == UNIT_NONE) continue;
    if (!MenuItem(context, source.text, 0)) continue;
    UnitCopy(context->instance, source.unit, row.unit);
    acted = true;
  }
  return acted;
}

// The curve number a curve copy button's unit stands for, or -1.
int32_t CurveOfUnit(int32_t unit) {
  // Math and LFO units share their number with their curve; the six generator curve units are
  // offset, so UNIT_GENERATOR_CURVE + 2 stands for curve 2.
  if (unit == UNIT_MATH_1 || unit == UNIT_MATH_2 || (unit >= UNIT_LFO_1 && unit <= UNIT_LFO_3)) return unit;
  if (unit >= UNIT_GENERATOR_CURVE && unit < UNIT_GENERATOR_CURVE + 6) return unit - UNIT_GENERATOR_CURVE;
  return -1;
}

float RandomY() { return static_cast<float>(rand()) / 2147483648.0f; }

// Rounds y to the nearest of v steps: 0.4 with v 4 gives floor(2.1) / 4 = 0.5. With v 0 y passes
// through.
float Quantise(float y, int32_t v) { return v ? floorf(y * v + 0.5f) / v : y; }

// Fills points with the preset's shape; the count.
int32_t ShapeFill(CurvePoint *p, int32_t preset, int32_t h, int32_t v) {
  // Curvature is left alone, so the zeros from calloc make every segment straight.
  auto set = [&](int32_t i, float x, float y) { p[i].x = x, p[i].y = y; };
  switch (preset) {
    case CURVE_PRESET_TRIANGLE:
      set(0, 0, 0), set(1, 0.5f, 1), set(2, 1, 0);
      return 3;
    case CURVE_PRESET_RAMP_UP:
      set(0, 0, 0), set(1, 1, 1);
      return 2;
    case CURVE_PRESET_RAMP_DOWN:
      set(0, 0, 1), set(1, 1, 0);
      return 2;
    case CURVE_PRESET_SINE:
      for (int32_t i = 0; i < SINE_POINTS; i++) {
        float x = static_cast<float>(i) / (SINE_POINTS - 1);
        set(i, x, 0.5f + 0.5f * sinf(2 * static_cast<float>(M_PI) * x));
      }
      return SINE_POINTS;
    case CURVE_PRESET_PULSE_25:
    case CURVE_PRESET_PULSE_50:
    case CURVE_PRESET_PULSE_75: {
      // Two points at one x make the jump, and the painter's flat ends supply the rest: 1 before x
      // and 0 after it. The presets have to be numbered in a row to give 0.25, 0.5 and 0.75.
      float x = 0.25f * static_cast<float>(preset - CURVE_PRESET_PULSE_25 + 1);
      set(0, x, 1), set(1, x, 0);
      return 2;
    }
    case CURVE_PRESET_RANDOM_SPIKES: {
      int32_t n = h ? h + 1 : 17;
      for (int32_t j = 0; j < n; j++) set(j, static_cast<float>(j) / (n - 1), Quantise(RandomY(), v));
      return n;
    }
    case CURVE_PRESET_RANDOM_HILLS: {
      // h 4 gives 9 points, two per division plus the end. Odd points repeat the height before
      // them, so flats alternate with slopes, and the last point takes the first one's height so
      // the ends meet.
      int32_t n = h ? 2 * h + 1 : 33;
      for (int32_t i = 0; i < n; i++)
        set(i, static_cast<float>(i) / (n - 1), Quantise(i % 2 ? p[i - 1].y : RandomY(), v));
      set(n - 1, 1, p[0].y);
      return n;
    }
    case CURVE_PRESET_RANDOM_STEPS: {
      // h 4 gives 8 points at x 0, 0.25, 0.25, 0.5, 0.5, 0.75, 0.75 and 1. Each even point and the
      // next share a height, so the jump falls where two points share an x.
      int32_t n = h ? 2 * h : 32;
      for (int32_t j = 0; j < n; j++)
        set(j, static_cast<float>((j + 1) / 2) / static_cast<float>(n / 2),
            Quantise(j % 2 ? p[j - 1].y : RandomY(), v));
      return n;
    }
    default:
      return 0;
  }
}

// With at most 16 divisions a shape has no more than 33 points, which fits in SHAPE_POINTS_MAX.
// Negative values count as no grid.
int32_t GridValue(int32_t value) { return value < 0 ? 0 : value > GRID_MAX ? GRID_MAX : value; }

}  // namespace

// One value for all curves and instances; a paste before any copy sets 0.
float CurvePointClipboard = 0;

void CurveSelectionMenu(MenuContext *context) {
  if (!MenuItem(context, L"Delete selected", 0)) return;
  UIElement *element = CurveMenuRecord.element;
  if (!element) return;
  CurveEditorOptions *options = static_cast<CurveEditorOptions *>(element->data);
  if (!options) return;
  // Only the flag is cleared; the bounds stay in place for the deletion below, which checks them
  // against the curve.
  options->selectionActive = 0;
  Curve *curve = CurveEditorCurve(context->instance, element);
  if (curve) CurveDeleteRange(context->instance, curve, options->selectionFirst, options->selectionEnd);
}

void CurvePointMenu(MenuContext *context) {
  UIElement *element = CurveMenuRecord.element;
  int32_t p = CurveMenuRecord.point;
  MyPlugin *instance = context->instance;
  Curve *curve = element ? CurveEditorCurve(instance, element) : nullptr;
  // The curve may have changed since the right click stored the point, so the index is checked
  // again.
  if (!curve || p < 0 || p >= curve->count) return;
  const CurveEditorOptions *options = static_cast<const CurveEditorOptions *>(element->data);
  if (options && options->loopStartSupport) {
    if (MenuItem(context, L"Set loop start", p == curve->loopStart ? MENU_ITEM_CHECKED : 0)) {
      pthread_mutex_lock(&instance->instanceMutex);
      curve->loopStart = static_cast<uint16_t>(p);
      CurveChanged(curve);
      pthread_mutex_unlock(&instance->instanceMutex);
    }
    MenuItem(context, nullptr, MENU_ITEM_SEPARATOR);
  }
  if (MenuItem(context, L"&Copy value", 0)) CurvePointClipboard = curve->points[p].y;
  if (MenuItem(context, L"Paste &value", 0)) {
    pthread_mutex_lock(&instance->instanceMutex);
    curve->points[p].y = CurvePointClipboard;
    CurveChanged(curve);
    pthread_mutex_unlock(&instance->instanceMutex);
  }
  // Comes last because p no longer names the same point after the deletion. At the minimum count
  // the item is not listed at all.
  if (curve->count > CURVE_POINTS_MIN && MenuItem(context, L"&Delete", 0)) CurveDeletePoint(instance, curve, p);
}

void CurveSelectionMenuTrampoline(MenuContext *context) { CurveSelectionMenu(context); }
void CurvePointMenuTrampoline(MenuContext *context) { CurvePointMenu(context); }

// The loop runs on after a pick so that all the names are listed; the result is the preset number,
// or -1.
int32_t CurveShapeMenu(MenuContext *context) {
  int32_t chosen = -1;
  for (int32_t i = 0; i < CURVE_PRESET_COUNT; i++)
    if (MenuItem(context, ShapeNames[i], 0)) chosen = i;
  return chosen;
}

bool CurveMakeShape(MyPlugin *instance, MyPlugin *, EditorState *editor, int32_t preset, int32_t index) {
  if (!instance || !instance->extras || index < 0 || index >= CURVE_COUNT) return false;
  if (preset < 0 || preset >= CURVE_PRESET_COUNT) return false;
  int32_t h = editor ? GridValue(editor->curveGrids[index].horizontal) : 0;
  int32_t v = editor ? GridValue(editor->curveGrids[index].vertical) : 0;
  // The shape is made before the lock so that a failed allocation leaves the curve whole.
  CurvePoint *points = static_cast<CurvePoint *>(calloc(SHAPE_POINTS_MAX, sizeof(CurvePoint)));
  if (!points) return false;
  int32_t count = ShapeFill(points, preset, h, v);
  pthread_mutex_lock(&instance->instanceMutex);
  Curve *curve = &instance->extras->curves[index];
  // The old points are freed and replaced in one locked step. The block keeps its 100 slots until
  // CurveInsertPoint or CurveCopyPoints resizes it.
  free(curve->points);
  curve->points = points;
  curve->count = static_cast<uint16_t>(count);
  // The old start could lie past the end of a shorter shape.
  curve->loopStart = 0;
  CurveChanged(curve);
  pthread_mutex_unlock(&instance->instanceMutex);
  return true;
}

bool UnitCopyMenu(MenuContext *context, int32_t unit) {
  const UnitCopyRow *row = UnitCopyRowOf(unit);
  if (!row || CurveOfUnit(unit) >= 0) return false;
  bool acted = UnitCopyItems(context, *row);
  MenuItem(context, nullptr, MENU_ITEM_SEPARATOR);
  // UnitMenu stands first so that it runs even when acted is already true; the other order would
  // drop its items.
  return UnitMenu(context, row->family, unit) || acted;
}

bool CurveCopyMenu(MenuContext *context, int32_t unit) {
  int32_t k = CurveOfUnit(unit);
  MyPlugin *instance = context->instance;
  if (k < 0 || !instance) return false;
  bool acted = false;
  int32_t preset = CurveShapeMenu(context);
  if (preset >= 0) acted = CurveMakeShape(instance, instance, context->editor, preset, k);
  MenuItem(context, nullptr, MENU_ITEM_SEPARATOR);
  for (const CurveCopyItem &item : CurveCopyItems) {
    if (item.curve == k || !MenuItem(context, item.text, 0)) continue;
    if (instance->extras)
      acted = CurveCopyPoints(instance, &instance->extras->curves[k], &instance->extras->curves[item.curve]);
  }
  MenuItem(context, nullptr, MENU_ITEM_SEPARATOR);
  const UnitCopyRow *row = UnitCopyRowOf(unit);
  if (row) {
    acted = UnitCopyItems(context, *row) || acted;
    MenuItem(context, nullptr, MENU_ITEM_SEPARATOR);
  }
  // Generator curves have no row of their own, so they use the curve preset family.
  int32_t family = row ? row->family : UNIT_PRESET_FAMILY_CURVE;
  return UnitMenu(context, family, unit) || acted;
}

namespace {

// A menu callback receives only the context, so the unit is built into the function as a template
// argument.
template <int32_t Unit>
void CopyMenuTrampoline(MenuContext *context) {
  if (CurveOfUnit(Unit) >= 0)
    CurveCopyMenu(context, Unit);
  else
    UnitCopyMenu(context, Unit);
}

struct CopyMenuRow {
  int32_t unit;
  void (*trampoline)(MenuContext *context);
};
// A unit needs a row here to have a copy menu; the template argument has to repeat the row's unit.
const CopyMenuRow CopyMenuRows[] = {
    {UNIT_GENERATOR_1, CopyMenuTrampoline<UNIT_GENERATOR_1>},
    {UNIT_GENERATOR_2, CopyMenuTrampoline<UNIT_GENERATOR_2>},
    {UNIT_ENVELOPE_1, CopyMenuTrampoline<UNIT_ENVELOPE_1>},
    {UNIT_ENVELOPE_2, CopyMenuTrampoline<UNIT_ENVELOPE_2>},
    {UNIT_ENVELOPE_3, CopyMenuTrampoline<UNIT_ENVELOPE_3>},
    {UNIT_MATH_1, CopyMenuTrampoline<UNIT_MATH_1>},
    {UNIT_MATH_2, CopyMenuTrampoline<UNIT_MATH_2>},
    {UNIT_LFO_1, CopyMenuTrampoline<UNIT_LFO_1>},
    {UNIT_LFO_2, CopyMenuTrampoline<UNIT_LFO_2>},
    {UNIT_LFO_3, CopyMenuTrampoline<UNIT_LFO_3>},
    {UNIT_GENERATOR_CURVE + 0, CopyMenuTrampoline<UNIT_GENERATOR_CURVE + 0>},
    {UNIT_GENERATOR_CURVE + 1, CopyMenuTrampoline<UNIT_GENERATOR_CURVE + 1>},
    {UNIT_GENERATOR_CURVE + 2, CopyMenuTrampoline<UNIT_GENERATOR_CURVE + 2>},
    {UNIT_GENERATOR_CURVE + 3, CopyMenuTrampoline<UNIT_GENERATOR_CURVE + 3>},
    {UNIT_GENERATOR_CURVE + 4, CopyMenuTrampoline<UNIT_GENERATOR_CURVE + 4>},
    {UNIT_GENERATOR_CURVE + 5, CopyMenuTrampoline<UNIT_GENERATOR_CURVE + 5>},
};

}  // namespace

// Takes a unit and returns its menu function, or null for a unit without a row.
void (*CopyMenuTrampolineFor(int32_t unit))(MenuContext *context) {
  for (const CopyMenuRow &row : CopyMenuRows)
    if (row.unit == unit) return row.trampoline;
  return nullptr;
}
