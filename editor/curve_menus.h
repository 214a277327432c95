// The curve menus: the point and selection menus of a curve editor, the ten
// curve shapes, and the copy menus of the unit and curve copy buttons.
#pragma once
#include <stdint.h>

struct MenuContext;
struct MyPlugin;
struct EditorState;

enum CurvePreset : int32_t {
  CURVE_PRESET_TRIANGLE = 0,
  CURVE_PRESET_RAMP_UP = 1,
  CURVE_PRESET_RAMP_DOWN = 2,
  CURVE_PRESET_SINE = 3,
  CURVE_PRESET_PULSE_25 = 4,
  CURVE_PRESET_PULSE_50 = 5,
  CURVE_PRESET_PULSE_75 = 6,
  CURVE_PRESET_RANDOM_SPIKES = 7,
  CURVE_PRESET_RANDOM_HILLS = 8,
  CURVE_PRESET_RANDOM_STEPS = 9,
  CURVE_PRESET_COUNT = 10,
};

// The y that "Copy value" took; one for the process, 0 at start.
extern float CurvePointClipboard;

// Bodies for the point recorded in CurveMenuRecord.
void CurveSelectionMenu(MenuContext *context);
void CurvePointMenu(MenuContext *context);
void CurveSelectionMenuTrampoline(MenuContext *context);
void CurvePointMenuTrampoline(MenuContext *context);

// Appends the ten shape items; the chosen preset, or -1.
int32_t CurveShapeMenu(MenuContext *context);
// Replaces curve number curve by the preset's points under the render lock;
// the random shapes follow the curve's grid. False for a bad preset or curve,
// or when memory runs out (the curve then stays as it was).
bool CurveMakeShape(MyPlugin *instance, MyPlugin *owner, EditorState *editor, int32_t preset, int32_t curve);

// The copy-button menu body for a UnitKind (generators, envelopes, Math and
// LFO units, single generator curves), or null for a unit without one.
void (*CopyMenuTrampolineFor(int32_t unit))(MenuContext *context);
// The bodies themselves: the unit copy menu of a generator or envelope, and
// the curve menu of a Math unit, an LFO or one generator curve.
bool UnitCopyMenu(MenuContext *context, int32_t unit);
bool CurveCopyMenu(MenuContext *context, int32_t unit);
