// Choice controls and pickers: check boxes and radio buttons, the polyphony
// button, the modulation and pitch-quantize pickers, and the menus they open.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <wchar.h>

#include "editor/parameter_kinds.h"
#include "ui/window.h"
#include "ui/builtin_elements.h"

struct MyPlugin;
struct EditorState;
struct UIElement;
struct MenuContext;

// Declared in ui/builtin_elements.h: ToggleHandler, elements `toggle` and
// `radio` (ELEMENT_RADIO): the check box image, the pressed square, the hint
// box of the pressed element, and the click; PickModulationDestinationHandler,
// element `pick_modulation_destination`: the destination's short name, a
// press enters or leaves modulation-assign mode. Element `polyphony`
// (PolyphonyButtonHandler) is declared in ui/window.h.
// Element `pick_modulation_source`: the source's name and a sorted menu of sources.
int PickModulationSourceHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element,
                                int message, void *data);
// Element `pick_pitch_quantize`: the snap mode's name and the pitch-snap menu.
int PickPitchQuantizeHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element,
                             int message, void *data);

// A tagged pop-up of the names for the anchor's parameter: a name starting
// with '-' gets a separator before it (without sorting), the item holding the
// live value - 1 is checked, sort orders the items naturally. The choice goes
// to EnumChoiceCommit.
void EnumValueMenu(MyPlugin *instance, UIElement *anchor, const wchar_t *const *names, int32_t count, bool sort);
// Builds the immediate-mode menu body, drops a trailing separator and shows
// it below the anchor with the body as its answering callback.
void EditorMenuShow(MyPlugin *instance, UIElement *anchor, void (*body)(MenuContext *context));

// The behaviour row (names, placeholder, typed entry) of the kind of
// parameter index; null for an index outside 0..275.
const ParameterKindBehaviour *ParameterKindOf(int32_t index);

// DrawText on the owner's editor surface, clipped to the editor's text-clip
// element when one is set.
void EditorDrawText(MyPlugin *owner, const wchar_t *text, int x, int y, int w, int h, uint32_t colour, int align,
                    int fontClass);

// The voice limit the editor shows: 1 while Master Mono is above 0.5, else
// Maximum Polyphonic Voices - 1 when that lies in 2..32, otherwise 32.
int32_t PolyphonyVoiceLimit(const MyPlugin *instance);
// The polyphony button's text: sounding voices, "/", the limit, and "*" in legato.
void PolyphonyText(const MyPlugin *instance, wchar_t *buffer, size_t size);
