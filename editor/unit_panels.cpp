// The units' painted backgrounds and headings, and the tab switcher of the
// envelope, Math and LFO families with its activity traces and target hints.
#include "editor/synth_panels.h"
#include "engine/effects.h"
#include "engine/instance.h"
#include "engine/parameter_ids.h"
#include "ui/colour.h"
#include "ui/editor_state.h"
#include "ui/element.h"
#include "ui/palette.h"
#include "ui/skin.h"
#include "ui/surface.h"
#include "ui/ui_settings.h"

namespace {

constexpr int32_t TAB_COUNT = 3;
constexpr int32_t TAB_BAR_WIDTH = 4;
constexpr int32_t TAB_BAR_HEIGHT = 46;
constexpr int32_t TARGET_HINT_THICKNESS = 3;
// Bounds the sample index wherever one is read from a unit's modulator ring.
constexpr int32_t RING_SIZE = FEEDBACK_SCOPE_SIZE;

// The envelope and Math families share one place in the panel: choosing a
// tab of either clears the tab bits of both (units 8..17).
constexpr uint32_t SHARED_TAB_BITS = 0x3ff00;

struct UnitBackgroundRow {
  int32_t unit;
  int32_t background;
  int32_t heading;  // -1 for none
};

// A unit without a row here gets no background at all. The row for unit 15 is the one without a
// heading.
const UnitBackgroundRow UnitBackgrounds[] = {
    {UNIT_ENVELOPE_1, SKIN_BACKGROUND_ENVELOPE_MODULATOR, SKIN_HEADING_ENVELOPE1},
    {UNIT_ENVELOPE_2, SKIN_BACKGROUND_ENVELOPE_MODULATOR, SKIN_HEADING_ENVELOPE2},
    {UNIT_ENVELOPE_3, SKIN_BACKGROUND_ENVELOPE_MODULATOR, SKIN_HEADING_ENVELOPE3},
    {UNIT_MATH_1, SKIN_BACKGROUND_MATH_MODULATOR, SKIN_HEADING_MATH1},
    {UNIT_MATH_2, SKIN_BACKGROUND_MATH_MODULATOR, SKIN_HEADING_MATH2},
    {15, SKIN_BACKGROUND_MATRIX, -1},
    {UNIT_LFO_1, SKIN_BACKGROUND_LFO_MODULATOR, SKIN_HEADING_LFO1},
    {UNIT_LFO_2, SKIN_BACKGROUND_LFO_MODULATOR, SKIN_HEADING_LFO2},
    {UNIT_LFO_3, SKIN_BACKGROUND_LFO_MODULATOR, SKIN_HEADING_LFO3},
};

// Effect backgrounds by EffectKind.
const int32_t EffectBackgrounds[EFFECT_KIND_COUNT] = {
    SKIN_EFFECT_UNIT_BACKGROUND_TRANCEGATE,     SKIN_EFFECT_UNIT_BACKGROUND_FIVE_BAND_EQ,
    SKIN_EFFECT_UNIT_BACKGROUND_BITCRUSHER,     SKIN_EFFECT_UNIT_BACKGROUND_FLANGER,
    SKIN_EFFECT_UNIT_BACKGROUND_PATTERN_DELAY,  SKIN_EFFECT_UNIT_BACKGROUND_DELAY_LINE,
};
// Upper bound that UnitBackgroundHandler checks while the value is still a float, before
// converting it to a unit number.
constexpr int32_t EFFECT_UNIT_LAST = 197;

// One unit of a tab: its activity colours and the destinations whose values
// name what it modulates.
struct TabUnit {
  int32_t unit;
  int32_t colours[2];  // palette entries; -1 for colour 0
  // Indices into the instance's parameters. Each of those parameters holds the number of the
  // parameter it modulates plus 1, which is what UnitTargets compares.
  int32_t destinations[18];
  // How many leading entries of destinations count. The rest of the array is zero-filled, and
  // reading it would wrongly consult parameter 0.
  int32_t destinationCount;
};

const TabUnit TabUnits[] = {
    {UNIT_ENVELOPE_1, {PAL_MOD_ENV_1_COL_1, PAL_MOD_ENV_1_COL_2}, {78, 81, 84}, 3},
    {UNIT_ENVELOPE_2, {PAL_MOD_ENV_2_COL_1, PAL_MOD_ENV_2_COL_2}, {79, 82, 85}, 3},
    {UNIT_ENVELOPE_3, {PAL_MOD_ENV_3_COL_1, PAL_MOD_ENV_3_COL_2}, {80, 83, 86}, 3},
    {UNIT_MATH_1, {PAL_MOD_MATH_1_COL_1, PAL_MOD_MATH_1_COL_2}, {132, 134, 136}, 3},
    {UNIT_MATH_2, {PAL_MOD_MATH_2_COL_1, PAL_MOD_MATH_2_COL_2}, {133, 135, 137}, 3},
    {15, {-1, -1}, {150, 151, 152, 153, 154, 155, 156, 157, 158, 159, 160, 161, 162, 163, 164, 165, 166, 167}, 18},
    {UNIT_LFO_1, {PAL_MOD_LFO_1_COL_1, PAL_MOD_LFO_1_COL_2}, {108, 111, 114}, 3},
    {UNIT_LFO_2, {PAL_MOD_LFO_2_COL_1, PAL_MOD_LFO_2_COL_2}, {109, 112, 115}, 3},
    {UNIT_LFO_3, {PAL_MOD_LFO_3_COL_1, PAL_MOD_LFO_3_COL_2}, {110, 113, 116}, 3},
};

// Linear search by unit number. The result is null for a unit without a row, so callers test it
// before use.
const TabUnit *TabUnitOf(int32_t unit) {
  for (const TabUnit &row : TabUnits)
    if (row.unit == unit) return &row;
  return nullptr;
}

uint32_t TabUnitColour(const TabUnit *unit, int32_t which) {
  int32_t entry = unit->colours[which];
  return entry >= 0 ? Palette[entry] : 0;
}

// A tab family: its first unit, its images and whether its focus bar sits at
// the left edge.
struct TabFamily {
  // Tab i stands for unit base + i, so the three units of a family must be numbered consecutively.
  int32_t base;
  int32_t notFocused;
  int32_t overlay;
  bool barAtLeft;
};

// The selector is compared as a float for exact equality, so any value other than 2 or 3 falls
// through to the LFO family.
TabFamily TabFamilyOf(const UIElement *element) {
  float which = element->which;
  if (which == 2) return {UNIT_ENVELOPE_1, SKIN_MODULATOR_BUTTON_NOT_FOCUSED, SKIN_MODULATORS_OVERLAY1, false};
  if (which == 3) return {UNIT_MATH_1, SKIN_MODULATOR_BUTTON_NOT_FOCUSED_FLIPPED, SKIN_MODULATORS_OVERLAY2, true};
  return {UNIT_LFO_1, SKIN_MODULATOR_BUTTON_NOT_FOCUSED, SKIN_MODULATORS_OVERLAY3, false};
}

bool UnitInUse(const MyPlugin *instance, int32_t unit) {
  // The unsigned cast lets one comparison check both ends: a unit just below UNIT_ENVELOPE_1 gives
  // -1, which wraps to 4294967295 and fails the range test.
  uint32_t ring = static_cast<uint32_t>(unit - UNIT_ENVELOPE_1);
  return ring < FEEDBACK_UNIT_COUNT && instance->feedback.modulatorInUse[ring].load(std::memory_order_relaxed) != 0;
}

// The index must already be wrapped to 0..RING_SIZE - 1; only the unit is checked here. Holding
// the result to 0..1 keeps the trace line inside its band.
float RingValue(const MyPlugin *instance, int32_t unit, int32_t index) {
  uint32_t ring = static_cast<uint32_t>(unit - UNIT_ENVELOPE_1);
  if (ring >= FEEDBACK_UNIT_COUNT) return 0;
  float v = FeedbackGet(instance->feedback.modulatorRing[ring][index]);
  if (!(v >= 0)) return 0;  // not a number counts as 0
  return v > 1 ? 1 : v;
}

void FillPixel(DrawSurface *surface, int32_t x, int32_t y, uint32_t colour, int32_t alpha) {
  DrawFillRect(surface, x, y, 1, 1, ColourWithAlpha(colour, static_cast<uint32_t>(alpha)));
}

// The line colour of a column at t (0..1 across the trace): the unit's first
// colour, fading to white over the last part.
uint32_t TraceLineColour(uint32_t first, float t) {
  // Up to 0.83 the colour is unchanged, past 0.94 it is white, and between them each channel moves
  // linearly towards 255. At t = 0.885 f is about 0.5, so a red of 100 becomes about 177. The
  // result has alpha 0 because FillPixel supplies the alpha.
  if (t <= 0.83f) return first;
  if (t > 0.94f) return 0xffffff;
  float f = (t - 0.83f) / 0.11f;
  uint32_t r = ColourRed(first), g = ColourGreen(first), b = ColourBlue(first);
  r += static_cast<uint32_t>((255 - r) * f);
  g += static_cast<uint32_t>((255 - g) * f);
  b += static_cast<uint32_t>((255 - b) * f);
  return ColourMake(r, g, b, 0);
}

// The unit's recent values across its tab's band, newest at the right, in pixels.
void TabPaintTrace(MyPlugin *instance, EditorState *editor, const UIElement *element, const TabUnit *unit, int32_t tab) {
  int32_t s = UISettingsScale();
  // The scale is a percentage, so dividing by 300 gives a third of the element's height in pixels:
  // 138 units at 150 make 69. The tab images are stacked by their own design height instead, so
  // traces and images line up when the element is three images high.
  int32_t bandHeight = element->h * s / 300;
  int32_t bandTop = element->y * s / 100 + tab * bandHeight;
  int32_t bandBottom = bandTop + bandHeight;  // first row below the band
  int32_t width = element->w * s / 100;
  int32_t left = element->x * s / 100;
  // A scale of 0 also gives width 0 and leaves here, before the column loop divides by s.
  if (width < 1 || bandHeight < 1) return;
  uint32_t first = TabUnitColour(unit, 0), second = TabUnitColour(unit, 1);
  // Loaded once, so every column is placed against the same ring position even if it advances
  // during the paint.
  int32_t position = instance->feedback.ringPosition.load(std::memory_order_relaxed) % RING_SIZE;
  float band = static_cast<float>(bandHeight);
  int32_t previous = 0;
  for (int32_t c = 0; c < width; c++) {
    float t = static_cast<float>(c) / static_cast<float>(width);
    // The trace fades in over the first quarter of the width: t = 0.125 gives alpha 127, and from
    // t = 0.25 on it is 255.
    int32_t alpha = static_cast<int32_t>(255 * (4 * t < 1 ? 4 * t : 1.0f));
    uint32_t line = TraceLineColour(first, t);
    // One ring entry covers one design unit, so at scale 200 two pixel columns share an entry.
    // Column 0 reads the entry element->w places before the ring position, and the last column
    // reads the one just before it.
    int32_t index = (c * 100 / s - element->w + position) % RING_SIZE;
    // The remainder keeps the sign of a negative dividend but stays above -RING_SIZE, so one
    // addition is enough to bring it into range.
    if (index < 0) index += RING_SIZE;
    float v = RingValue(instance, unit->unit, index);
    // The line uses the middle 60 percent of the band: value 0 lies about 80 percent down and
    // value 1 about 20 percent down. In a band 100 high, 0.5 lands near row 50.
    int32_t row = static_cast<int32_t>((1 - (0.2f + 0.6f * v)) * band + static_cast<float>(bandTop));
    // The vertical span runs from the previous column's row to this one, so a steep change stays a
    // connected line: rows 40 then 55 paint 40..55. Column 0 has no predecessor and paints a
    // single row.
    int32_t spanTop = c == 0 || row < previous ? row : previous;
    int32_t spanBottom = c == 0 || row > previous ? row : previous;
    previous = row;
    int32_t x = left + c;
    for (int32_t y = bandTop; y < spanTop && y < bandBottom; y++)
      FillPixel(&editor->surface, x, y, second, static_cast<int32_t>(alpha * (static_cast<float>(y - bandTop) / band)));
    for (int32_t y = spanTop; y <= spanBottom; y++) FillPixel(&editor->surface, x, y, line, alpha);
    // Starting at + 2 leaves one row under the line without fill, so the background shows there as
    // a gap. The fill weakens downwards to a fifth of the column's alpha on the band's last row.
    for (int32_t y = spanBottom + 2; y < bandBottom; y++) {
      float d = static_cast<float>(bandBottom - 1 - y);
      float fade = d / band + 0.2f;
      FillPixel(&editor->surface, x, y, second, static_cast<int32_t>(alpha * (fade < 1 ? fade : 1.0f)));
    }
  }
}

// Whether one of the unit's destinations names parameter p.
bool UnitTargets(const MyPlugin *instance, const TabUnit *unit, int32_t p) {
  // Targets are stored as index + 1, so parameter 41 matches a stored 42, and a stored 0 matches
  // no valid parameter. Exact float comparison works because these are small whole numbers.
  for (int32_t i = 0; i < unit->destinationCount; i++)
    if (instance->parameters[unit->destinations[i]] == static_cast<float>(p + 1)) return true;
  return false;
}

void TabPaintHint(EditorState *editor, int32_t x, int32_t y, int32_t w, int32_t h) {
  uint32_t colour = Palette[PAL_TARGET_HINT_BORDER_BRIGHT];
  const int32_t t = TARGET_HINT_THICKNESS;
  DrawFillRectScaled(&editor->surface, x, y, w, t, colour);
  DrawFillRectScaled(&editor->surface, x, y + h - t, w, t, colour);
  // The side strips start below the top strip and end above the bottom one, so no corner is
  // painted twice.
  DrawFillRectScaled(&editor->surface, x, y + t, t, h - 2 * t, colour);
  DrawFillRectScaled(&editor->surface, x + w - t, y + t, t, h - 2 * t, colour);
}

// The paint order matters: background fill, focused image, focus bar and trace for each tab, then
// the family overlay across all three, and the hints last so that nothing covers them.
void TabSwitcherPaint(MyPlugin *instance, EditorState *editor, const UIElement *element) {
  TabFamily family = TabFamilyOf(element);
  int32_t tabWidth = SkinImages[SKIN_MODULATOR_BUTTON_NOT_FOCUSED].designWidth;
  int32_t tabHeight = SkinImages[SKIN_MODULATOR_BUTTON_NOT_FOCUSED].designHeight;
  for (int32_t i = 0; i < TAB_COUNT; i++) {
    int32_t unit = family.base + i;
    bool shown = (editor->tabMask >> unit) & 1;
    int32_t x = element->x, y = element->y + i * tabHeight;
    // A unit not in use shows just its button image, without fill, bar or trace.
    if (!UnitInUse(instance, unit)) {
      DrawImage(&editor->surface, &SkinImages[shown ? SKIN_MODULATOR_BUTTON_FOCUSED : family.notFocused], x, y, true);
      continue;
    }
    DrawFillRectScaled(&editor->surface, x, y, tabWidth, tabHeight, Palette[PAL_PREVIEW_BACKGROUND_NORMAL]);
    if (shown) {
      DrawImage(&editor->surface, &SkinImages[SKIN_MODULATOR_BUTTON_FOCUSED], x, y, true);
      int32_t barX = family.barAtLeft ? x : x + tabWidth - TAB_BAR_WIDTH;
      DrawFillRectScaled(&editor->surface, barX, y, TAB_BAR_WIDTH, TAB_BAR_HEIGHT, Palette[PAL_TAB_ACTIVE_LINE]);
    }
    const TabUnit *row = TabUnitOf(unit);
    if (row) TabPaintTrace(instance, editor, element, row, i);
  }
  DrawImage(&editor->surface, &SkinImages[family.overlay], element->x, element->y, true);

  const UIElement *hovered = EditorHoveredElement(editor);
  // Hints need a hovered element with a valid parameter and are held back while assignSlot is
  // anything but -1.
  if (!hovered || editor->assignSlot != -1 || !ParameterIndexIsValid(hovered->param)) return;
  for (int32_t i = 0; i < TAB_COUNT; i++) {
    int32_t unit = family.base + i;
    const TabUnit *row = TabUnitOf(unit);
    // The tab already shown gets no hint; the frame points to a hidden unit that modulates the
    // hovered parameter.
    if (((editor->tabMask >> unit) & 1) || !row || !UnitTargets(instance, row, hovered->param)) continue;
    TabPaintHint(editor, element->x, element->y + i * tabHeight, tabWidth, tabHeight);
  }
}

void TabSwitcherPress(EditorState *editor, const UIElement *element, const UIMouseEvent *event) {
  TabFamily family = TabFamilyOf(element);
  // Scales the offset to a tab number: with a height of 138, an offset of 50 gives 150 / 138 = 1.
  // The 64-bit product cannot overflow, and a height of 0 picks tab 0 instead of dividing by it.
  int32_t tab = element->h != 0 ? static_cast<int32_t>(static_cast<int64_t>(event->y - element->y) * TAB_COUNT /
                                                       element->h)
                                : 0;
  if (tab < 0) tab = 0;
  // An offset equal to the full height computes to 3, which is held to the last tab.
  if (tab > TAB_COUNT - 1) tab = TAB_COUNT - 1;
  // The family's three bits are cleared before one is set, so exactly one of its units is shown
  // afterwards. An LFO press leaves the envelope and Math bits alone, and a press on either of
  // those leaves the LFO choice alone.
  uint32_t mask = editor->tabMask & ~(7u << family.base);
  if (family.base != UNIT_LFO_1) mask &= ~SHARED_TAB_BITS;
  editor->tabMask = mask | 1u << (family.base + tab);
}

}  // namespace

int UnitBackgroundHandler(MyPlugin *, EditorState *editor, MyPlugin *, UIElement *element, int message, void *) {
  if (message != MSG_PAINT) return 0;
  float which = element->which;
  // Written as a negated range test so that a NaN is rejected too. Converting a NaN or an
  // out-of-range float to an integer would be undefined.
  if (!(which >= 0 && which <= EFFECT_UNIT_LAST)) return 0;
  int32_t unit = static_cast<int32_t>(which);
  if (unit >= UNIT_EFFECT) {
    // Effect units repeat every UNIT_EFFECT_INSTANCE_STRIDE numbers, so the remainder is the kind
    // whichever instance the unit belongs to. A remainder past the table takes the first
    // background.
    int32_t kind = (unit - UNIT_EFFECT) % UNIT_EFFECT_INSTANCE_STRIDE;
    int32_t image = EffectBackgrounds[kind < EFFECT_KIND_COUNT ? kind : 0];
    DrawImageClipped(&editor->surface, &SkinImages[image], element->x, element->y);
    return 0;
  }
  // Backgrounds and headings are cut at the window's edges rather than
  // dropped whole, so a card that reaches past an edge shows the part inside.
  for (const UnitBackgroundRow &row : UnitBackgrounds) {
    if (row.unit != unit) continue;
    // The picture starts 6 units left of and 2 above the element's origin, while the heading is
    // placed from that same origin, not from the picture's corner.
    DrawImageClipped(&editor->surface, &SkinImages[row.background], element->x - 6, element->y - 2);
    if (row.heading >= 0)
      DrawImageClipped(&editor->surface, &SkinImages[row.heading], element->x + 101, element->y + 11);
  }
  return 0;
}

// The tab changes as soon as the left button goes down. Data is read as a mouse event for that
// message alone, and every message returns 0.
int TabSwitcherHandler(MyPlugin *instance, EditorState *editor, MyPlugin *, UIElement *element, int message,
                       void *data) {
  switch (message) {
    case MSG_PAINT:
      TabSwitcherPaint(instance, editor, element);
      return 0;
    case MSG_LEFT_DOWN:
      TabSwitcherPress(editor, element, static_cast<const UIMouseEvent *>(data));
      return 0;
    default:
      return 0;
  }
}
