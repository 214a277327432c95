// The header controls: previous and next patch, the loaded-patch display and
// its menu, the author prompt, the bypass switches, the tuning badge, and
// the pitch-bend and grid buttons with their menus.
#include "editor/header_buttons.h"

#include <string.h>

#include "editor/choice_controls.h"
#include "editor/curve_menus.h"
#include "editor/edit_menus.h"
#include "editor/patch_menu.h"
#include "editor/patch_step.h"
#include "engine/instance.h"
#include "engine/parameter_set.h"
#include "engine/patch_extras.h"
#include "ui/editor_state.h"
#include "ui/palette.h"
#include "ui/platform_services.h"
#include "ui/skin.h"
#include "ui/surface.h"
#include "ui/text.h"
#include "ui/ui_settings.h"

namespace {

// Width and height of the pressed highlight of the two bypass switches.
constexpr int32_t BYPASS_HIGHLIGHT_W = 74, BYPASS_HIGHLIGHT_H = 21;

UIHighlight *Highlight(void *data) { return static_cast<UIHighlight *>(data); }

// Changes the colour alone; the position and size already in the highlight stay as they are.
void HighlightLighter(void *data) { Highlight(data)->colour = Palette[PAL_BUTTON_PRESSED_OVERLAY_LIGHTER]; }

void HighlightBypass(void *data) {
  UIHighlight *highlight = Highlight(data);
  highlight->dx = 2;
  highlight->dy = 5;
  highlight->w = BYPASS_HIGHLIGHT_W;
  highlight->h = BYPASS_HIGHLIGHT_H;
  highlight->radius = 2;
}

// The parameter becomes 1 when its live value is below 0.5, else 0.
void ParameterToggle(MyPlugin *instance, const UIElement *element) {
  // An element without a valid parameter is left alone; the test has to come before the parameter
  // array is indexed.
  if (!ParameterIndexIsValid(element->param)) return;
  EditorSetParameter(nullptr, instance, element->param, instance->parameters[element->param] < 0.5f ? 1.0f : 0.0f);
}

// The bytes widened one by one, taken as signed.
void WidenSigned(const char *bytes, int32_t size, wchar_t *out) {
  int32_t n = 0;
  // Stops at the terminator or after size - 1 characters, which leaves room for the zero written
  // below; out must hold size characters and size must be at least 1. A byte above 127 turns
  // negative first: 0xE9 is -23, which a 16-bit wchar_t holds as 0xFFE9.
  for (; n < size - 1 && bytes[n]; n++) out[n] = static_cast<wchar_t>(static_cast<signed char>(bytes[n]));
  out[n] = 0;
}

// Plain A to Z only, whatever the locale; an accented capital does not start a category tag.
bool IsCapital(wchar_t c) { return c >= L'A' && c <= L'Z'; }

// Draws the name in one of two layouts. With a tag, an element at x 100 and 200 wide has its tag
// box from 105 to 131 and the rest of the name from 136 to 294. Without one, the whole name runs
// from 106 to 294.
void PatchDisplayPaint(MyPlugin *owner, EditorState *editor, UIElement *element, const char *name) {
  wchar_t tag[3], rest[PATCH_NAME_SIZE];
  int32_t x = element->x, y = element->y, w = element->w, h = element->h;
  EditorTextClipSet(editor, element);
  if (PatchDisplayName(name, tag, rest)) {
    DrawFillRoundedRectScaled(&editor->surface, x + 5, y + 5, 26, h - 10, Palette[PAL_PATCH_DISPLAY_CATEGORY], 3);
    EditorDrawText(owner, tag, x + 5, y, 26, h, Palette[PAL_TXT_PATCH_DISPLAY_CATEGORY], TEXT_ALIGN_CENTRE, 0);
    EditorDrawText(owner, rest, x + 36, y, w - 42, h, Palette[PAL_TXT_PATCH_DISPLAY], TEXT_ALIGN_LEFT, 1);
  } else {
    EditorDrawText(owner, rest, x + 6, y, w - 12, h, Palette[PAL_TXT_PATCH_DISPLAY], TEXT_ALIGN_LEFT, 1);
  }
  EditorTextClipClear(editor);
}

void PatchAuthorPaint(MyPlugin *instance, MyPlugin *owner, EditorState *editor, UIElement *element) {
  wchar_t author[PATCH_AUTHOR_SIZE];
  // The instance may have no extras, so the pointer is tested before the author is read. The text
  // is widened again at each paint, and a changed author shows at the next one.
  WidenSigned(instance->extras ? instance->extras->author : "", PATCH_AUTHOR_SIZE, author);
  EditorTextClipSet(editor, element);
  EditorDrawText(owner, author, element->x, element->y, element->w, element->h,
                 Palette[PAL_TXT_PATCH_DISPLAY_SECONDARY], TEXT_ALIGN_CENTRE, 0);
  EditorTextClipClear(editor);
  int scale = UISettings.UIScale;
  // DrawFillRect takes pixels, unlike the Scaled calls, so the design units are multiplied by the
  // scale in percent here. The lines stop 4 units short of the top and bottom: y 10 and h 30 at
  // 150 percent give top 21 and height 33.
  int top = (element->y + 4) * scale / 100, height = (element->h - 8) * scale / 100;
  for (int32_t x : {element->x, element->x + element->w - 1})
    DrawFillRect(&editor->surface, x * scale / 100, top, scale / 100, height, Palette[PAL_PATCH_DISPLAY_DIVIDER]);
}

void PatchAuthorPrompt(MyPlugin *instance) {
  char author[PATCH_AUTHOR_SIZE] = {};
  // The buffer starts zeroed and its last byte is never copied over, so the prompt's text is
  // terminated even when the stored author fills its array.
  if (instance->extras) memcpy(author, instance->extras->author, PATCH_AUTHOR_SIZE - 1);
  DialogShowTextPrompt(instance, "Enter the author of the patch:", author, PatchAuthorCommit, 0, nullptr);
}

// The button of a menu: its image drawn 4 units left, the highlight the element's size with radius 3.
int MenuButton(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element, int message, void *data,
               int image, void (*body)(MenuContext *context)) {
  // The body is used on activation alone, so a caller that keeps MSG_ACTIVATE away, as
  // CopyButtonHandler does, may pass a null one.
  ElementBaseHandler(instance, editor, owner, element, message, data);
  if (message == MSG_ACTIVATE) {
    EditorMenuShow(instance, element, body);
  } else if (message == MSG_PAINT_CONTENT) {
    DrawImage(&editor->surface, &SkinImages[image], element->x - 4, element->y, true);
  } else if (message == MSG_GET_HIGHLIGHT) {
    Highlight(data)->radius = 3;
  }
  return 0;
}

}  // namespace

// The editor holds a single clip element, so these pairs cannot be nested: a second set replaces
// the first, and clearing removes the clip without restoring an earlier one.
void EditorTextClipSet(EditorState *editor, UIElement *element) { editor->textClip = element; }
void EditorTextClipClear(EditorState *editor) { editor->textClip = nullptr; }

// "BA Deep" gives the tag "BA" and the rest "Deep"; "Bass" has no second capital and stays whole.
bool PatchDisplayName(const char *name, wchar_t tag[3], wchar_t rest[PATCH_NAME_SIZE]) {
  wchar_t whole[PATCH_NAME_SIZE];
  WidenSigned(name, PATCH_NAME_SIZE, whole);
  // The order of the tests matters for short names: each one stops at the terminator before a
  // character beyond it is read, since the rest of the buffer is not filled.
  if (!IsCapital(whole[0]) || !IsCapital(whole[1]) || whole[2] != L' ') {
    wcscpy(rest, whole);
    tag[0] = 0;
    return false;
  }
  tag[0] = whole[0];
  tag[1] = whole[1];
  tag[2] = 0;
  // With the first three characters known to be set, index 3 is at worst the terminator, and a
  // name of just a tag and a space leaves rest empty.
  wcscpy(rest, whole + 3);
  return true;
}

int PreviousPatchButtonHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element,
                               int message, void *data) {
  ElementBaseHandler(instance, editor, owner, element, message, data);
  if (message == MSG_ACTIVATE) {
    PatchStep(instance, PATCH_STEP_PREVIOUS);
  } else if (message == MSG_GET_HIGHLIGHT) {
    // Takes 3 units off the top of the highlight: a height of 20 becomes 17, moved down by 3. The
    // next-patch button keeps dy and so loses its lowest 3 units instead.
    Highlight(data)->dy = 3;
    Highlight(data)->h -= 3;
    HighlightLighter(data);
  }
  return 0;
}

int NextPatchButtonHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element,
                           int message, void *data) {
  ElementBaseHandler(instance, editor, owner, element, message, data);
  if (message == MSG_ACTIVATE) {
    PatchStep(instance, PATCH_STEP_NEXT);
  } else if (message == MSG_GET_HIGHLIGHT) {
    Highlight(data)->h -= 3;
    HighlightLighter(data);
  }
  return 0;
}

int BypassSequencerButtonHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element,
                                 int message, void *data) {
  ElementBaseHandler(instance, editor, owner, element, message, data);
  if (message == MSG_ACTIVATE) {
    ParameterToggle(instance, element);
  } else if (message == MSG_GET_HIGHLIGHT) {
    HighlightBypass(data);
  }
  return 0;
}

int BypassFxButtonHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element,
                          int message, void *data) {
  ElementBaseHandler(instance, editor, owner, element, message, data);
  if (message == MSG_ACTIVATE) {
    ParameterToggle(instance, element);
  } else if (message == MSG_PAINT_CONTENT) {
    // Set again on every paint, which changes nothing after the first time.
    element->flags |= ELEMENT_NO_PARAMETER_MENU;
    // A button without a valid parameter shows the off image; the validity test guards the array
    // access after it.
    bool on = ParameterIndexIsValid(element->param) && instance->parameters[element->param] > 0.5f;
    if (on)
      DrawImage(&editor->surface, &SkinImages[SKIN_BYPASS_FX_ON], element->x - 3, element->y - 3, true);
    else
      DrawImage(&editor->surface, &SkinImages[SKIN_BYPASS_FX_OFF], element->x, element->y, true);
  } else if (message == MSG_GET_HIGHLIGHT) {
    HighlightBypass(data);
  }
  return 0;
}

// The tuning badge is drawn on MSG_PAINT and without the base handler, unlike the buttons around
// it. The flag is atomic, and a relaxed load is enough because no other data is read on the
// strength of it.
int InfoTextHandler(MyPlugin *instance, EditorState *editor, MyPlugin *, UIElement *, int message, void *) {
  if (message != MSG_PAINT || !instance->feedback.mtsMaster.load(std::memory_order_relaxed)) return 0;
  const SkinImage &page = SkinImages[SKIN_PAGE_MAIN];
  // The position comes from the page size and not from the element, which keeps the badge in the
  // lower right corner wherever the element lies.
  DrawImage(&editor->surface, &SkinImages[SKIN_MTSESP_BADGE], page.designWidth - 30, page.designHeight - 26, true);
  return 0;
}

int PatchMenuButtonHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element,
                           int message, void *data) {
  ElementBaseHandler(instance, editor, owner, element, message, data);
  if (message == MSG_ACTIVATE) {
    PatchMenuShow(instance, element);
  } else if (message == MSG_PAINT_CONTENT) {
    // The name is read from the current patch at paint time, so no separate copy has to be kept in
    // step when a patch is loaded.
    PatchDisplayPaint(owner, editor, element, instance->currentPatch.program.name);
  } else if (message == MSG_GET_HIGHLIGHT) {
    HighlightLighter(data);
  }
  return 0;
}

int PatchAuthorButtonHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element,
                             int message, void *data) {
  ElementBaseHandler(instance, editor, owner, element, message, data);
  if (message == MSG_ACTIVATE) {
    PatchAuthorPrompt(instance);
  } else if (message == MSG_PAINT_CONTENT) {
    PatchAuthorPaint(instance, owner, editor, element);
  } else if (message == MSG_GET_HIGHLIGHT) {
    HighlightLighter(data);
  }
  return 0;
}

int PitchBendButtonHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element,
                           int message, void *data) {
  return MenuButton(instance, editor, owner, element, message, data, SKIN_PITCH_BEND_BUTTON,
                    PitchBendRangeMenuTrampoline);
}

int GridSettingsButtonHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element,
                              int message, void *data) {
  return MenuButton(instance, editor, owner, element, message, data, SKIN_GRID_BUTTON, GridMenuTrampoline);
}

int CopyButtonHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element, int message,
                      void *data) {
  // The body by the UnitKind in which; a unit without a copy menu opens nothing.
  void (*body)(MenuContext *context) = CopyMenuTrampolineFor(ParameterTruncate(element->which));
  // Only the activation is held back, from the base handler as well; the button without a menu is
  // still painted and highlighted through MenuButton.
  if (message == MSG_ACTIVATE && !body) return 0;
  return MenuButton(instance, editor, owner, element, message, data, SKIN_STATE_BUTTON, body);
}
