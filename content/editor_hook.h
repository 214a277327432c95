// The instrument hook: the one entry through which the generic editor, patch
// and state code reach what only this synthesizer knows, by message number.
// The editor defines it.
#pragma once
#include <stdint.h>

struct MyPlugin;
struct EditorState;

// Numbering continues the element messages, which end at 19.
enum HookMessage : int32_t {
  HOOK_PAINT_OVERLAYS = 20,
  HOOK_PAINT_PREVIEWS = 21,
  HOOK_PAINT_VALUE_POPUP = 22,
  HOOK_DRAG_VALUE = 25,
  HOOK_LAYOUT_CLUSTERS = 26,
  HOOK_CREATE_ELEMENT = 27,
  HOOK_RESET_TABS = 34,
  HOOK_EXTRAS_CREATE = 37,
  HOOK_EXTRAS_DESTROY = 38,
  HOOK_EXTRAS_SAVE = 39,
  HOOK_EXTRAS_LOAD = 40,
  HOOK_EXTRAS_RANDOMISE = 41,
  HOOK_GET_DISPLAY_KIND = 42,
  HOOK_UNIT_SAVE = 43,
  HOOK_UNIT_LOAD = 44,
  HOOK_GET_POPUP = 48,
};

// Handles one message for the instance (owner is the same instance in every
// sender). The per-patch data messages: 37 puts fresh defaults in place
// without releasing a previous block; 38 releases the block; 39 writes it to
// the StreamCallbacks in data (0, or -1 when a write fails); 40 replaces it
// from the StreamCallbacks in data (0, or -1); 41 randomises the curves of
// the UnitKind in argument, or of every unit for -1. 21 paints the two
// scope previews, 22 the value popup of the dragged control. 25 computes a dragged
// value, 42 the display kind of a parameter. 27 installs the handler of a
// synth element for the CustomElementRequest in data (1, or 0 for a name the
// synth does not know). 43 writes the values and curves
// of the unit in argument to the StreamCallbacks in data, 44 reads them back
// into a like unit (0, or -1). Takes no lock: senders of 37, 38, 40, 41 and
// 44 hold the instance's render lock. Any message not handled returns 0.
int SynthEditorHook(MyPlugin *instance, EditorState *editor, MyPlugin *owner, int message, int argument,
                    void *data);

// The hook as the data senders call it: the instance's own editor, the
// instance as owner, argument 0.
int SynthEditorHookSend(MyPlugin *instance, int message, void *data);
