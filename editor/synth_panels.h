// The synth panels' own elements: the trancegate and pattern-delay step
// editors, the painted backgrounds of the units, and the modulator tab switcher.
#pragma once
#include <stdint.h>

struct MyPlugin;
struct EditorState;
struct UIElement;

// Step geometry in design units, relative to the element: step i starts at
// x + 10 i; a trancegate step is 7 × 13 with its second row 15 units lower; a
// pattern-delay step is 7 × 28 with one 3-wide bar per channel, 4 apart.
constexpr int32_t STEP_SPACING = 10;
constexpr int32_t STEP_WIDTH = 7;
constexpr int32_t TRANCEGATE_STEP_HEIGHT = 13;
constexpr int32_t TRANCEGATE_ROW_SPACING = 15;
constexpr int32_t PATTERN_DELAY_STEP_HEIGHT = 28;
constexpr int32_t PATTERN_DELAY_BAR_WIDTH = 3;
constexpr int32_t PATTERN_DELAY_BAR_SPACING = 4;

// Element `trancegate` (which: effect instance 0..2): the 16 steps of both
// masks; a press flips one step under the render lock. A disabled element
// shows its cover and ignores presses.
int TrancegateHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element, int message,
                      void *data);
// Element `pattern_delay_editor` (which: effect instance 0..2): the 16 level
// bars of both channels; a left press and drag sets channel 0's levels, a
// right one channel 1's, under the render lock, also while disabled.
int PatternDelayEditorHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element,
                              int message, void *data);
// Element `unit_background` (which: a UnitKind): the background and heading
// images of a modulator unit, or the background of an effect unit.
int UnitBackgroundHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element, int message,
                          void *data);
// Element `tab_switcher` (which: 2 envelopes, 3 Math and matrix, else LFOs):
// three tabs choosing the shown unit of the family in the editor's tab mask,
// with each unit's recent activity and the hovered control's target hint.
int TabSwitcherHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element, int message,
                       void *data);

// The step under a pointer offset dx from the element's left edge: 0..15, or
// -1 outside -10..158.
int32_t StepEditorStepAt(int32_t dx);
// The level a pattern-delay drag at pointer offset dy from the element's top
// sets: 1 - (dy - 1) / 28, held to 0..1.
float PatternDelayLevelAt(int32_t dy);
