// The choice controls: check boxes and radio buttons with their hint box, the
// polyphony button, and the destination, source and pitch-quantize pickers.
#include "editor/choice_controls.h"

#include <string.h>

#include "base/clamp.h"
#include "editor/edit_menus.h"
#include "editor/parameter_controls.h"
#include "engine/instance.h"
#include "engine/parameter_table.h"
#include "ui/design_units.h"
#include "ui/editor_state.h"
#include "ui/element.h"
#include "ui/palette.h"
#include "ui/skin.h"
#include "ui/surface.h"
#include "ui/text.h"
#include "ui/ui_settings.h"

namespace {

// Paints the choice controls and turns clicks on them into parameter changes, menus or
// modulation-assign mode. The handlers at the end receive the messages and pass the work to the
// helpers above them. They read live values from the instance's parameter array, and write through
// EditorSetParameter or leave the change to a menu. The editor state they share is the captured
// element with its press state, which drives the pressed look, and assignSlot, which holds the
// parameter being assigned or -1 when assign mode is off.
constexpr int32_t HintMaximumLength = 199;
constexpr int32_t HintBoxWidth = 180;
constexpr int32_t HintTextWidth = 160;
constexpr int32_t DisabledOpacity = 79;

// An unbound element reads as 0, so callers need no index check of their own.
float ElementLiveValue(const MyPlugin *instance, const UIElement *element) {
  return ParameterIndexIsValid(element->param) ? instance->parameters[element->param] : 0.0f;
}

// Lines of the hint wrapped to the text width, and the line height in design units.
void HintLayout(const wchar_t *text, int32_t *lines, int32_t *lineHeight) {
  int pixels = 0;
  const uint8_t *glyphs = FontSelect(0, &pixels, nullptr);
  *lines = 1;
  *lineHeight = DesignFromPixels(pixels, UISettingsScale());
  // Both results are already set here, so without a font the hint box still gets the height of one
  // line.
  if (!glyphs) return;
  int start = 0, end, next;
  // Each true result adds one line to the one counted at the start, so two breaks give 3. The
  // width is converted first because the wrapping works in pixels.
  while (TextWrapLine(glyphs, text, start, DesignToPixels(HintTextWidth, UISettingsScale()), &end, &next)) {
    (*lines)++;
    start = next;
  }
}

// The box of the pressed toggle's hint text, beside the element and inside PageMain.
void TogglePaintHint(MyPlugin *owner, EditorState *editor, const UIElement *element) {
  const char *hint = static_cast<const char *>(element->data);
  if (!hint) return;
  // Looking one character past the limit is enough to recognise a hint that is too long. Such a
  // hint is not shown at all, rather than cut.
  size_t length = strnlen(hint, HintMaximumLength + 1);
  if (length > HintMaximumLength) return;
  wchar_t text[HintMaximumLength + 1];
  // The bound includes the terminator, which fits because the buffer has 200 places. Going through
  // unsigned char keeps bytes above 127 from turning negative.
  for (size_t i = 0; i <= length; i++) text[i] = static_cast<unsigned char>(hint[i]);

  int32_t lines, lineHeight;
  HintLayout(text, &lines, &lineHeight);
  int32_t height = lines * lineHeight;
  const SkinImage &page = SkinImages[SKIN_PAGE_MAIN];
  int32_t centre = element->x + element->w / 2;
  // Half the box width is 90, so this centres it under the element but keeps 20 units free at the
  // left; the next line does the same at the right. A centre of 300 gives 210, which a page 400
  // wide pulls back to 200.
  int32_t x = centre < 110 ? 20 : centre - 90;
  if (x > page.designWidth - 200) x = page.designWidth - 200;
  int32_t y = element->y + 15;
  // Flips the box above the element when it would come too near the page bottom. For an element at
  // 500 and a text height of 40, y becomes 450, and the 50-unit box ends exactly at the element's
  // top.
  if (height + element->y + element->h + 40 > page.designHeight) y = element->y - height - 10;
  DrawFillRectScaled(&editor->surface, x, y, HintBoxWidth, height + 10, Palette[PAL_DRAG_OVERLAY_FILL]);
  DrawRectOutline(&editor->surface, x, y, HintBoxWidth, height + 10, Palette[PAL_DRAG_OVERLAY_BORDER], 1);
  EditorDrawText(owner, text, x + 10, y + 4, HintTextWidth, height + 6, Palette[PAL_TXT_DRAG_OVERLAY_SECONDARY],
                 TEXT_ALIGN_WRAP, 0);
}

// A radio button is on only when the live value equals its own number exactly. A check box splits
// at 0.5, the same threshold the click in ToggleHandler uses, so picture and click agree.
bool ToggleIsOn(const MyPlugin *instance, const UIElement *element) {
  if (!ParameterIndexIsValid(element->param)) return false;
  float live = instance->parameters[element->param];
  return (element->flags & ELEMENT_RADIO) ? live == element->which : live >= 0.5f;
}

// The optional data points to one byte; when it is non-zero a highlight is drawn. The order
// matters: highlight first, then the box image, then the pressed square on top.
void TogglePaint(MyPlugin *instance, EditorState *editor, const UIElement *element, const void *data) {
  const uint8_t *asTarget = static_cast<const uint8_t *>(data);
  if (asTarget && *asTarget)
    DrawFillRectScaled(&editor->surface, element->x + 1, element->y - 1, 17, 17,
                       Palette[PAL_MODULATABLE_CHECK_HIGHLIGHT]);
  SkinImage *image = &SkinImages[ToggleIsOn(instance, element) ? SKIN_CHECKBOX_ON : SKIN_CHECKBOX_OFF];
  if (element->disabled)
    DrawImageFaded(&editor->surface, image, element->x, element->y, DisabledOpacity);
  else
    DrawImage(&editor->surface, image, element->x, element->y, true);
  if (editor->captureElement == element && editor->pressState)
    DrawFillRectScaled(&editor->surface, element->x + 4, element->y + 2, 11, 11, Palette[PAL_BUTTON_PRESSED_OVERLAY]);
}

// The voice-steal flash, as the transparency of the outline.
uint32_t PolyphonyOutlineColour(float level) {
  // Clamped before the shift into the top byte. A level of 1.5 gives about 382, of which only the
  // low eight bits would survive, so a strong flash would turn faint.
  int32_t alpha = ParameterTruncate(level * 255.0f);
  alpha = Clamp(alpha, 0, 255);
  return (Palette[PAL_PREVIEW_CLIP_BORDER] & 0x00ffffffu) | static_cast<uint32_t>(alpha) << 24;
}

void PolyphonyPaint(MyPlugin *instance, EditorState *editor, MyPlugin *owner, const UIElement *element) {
  // The partial repaint draws this element alone, so it restores its background.
  DrawImageCopyRegion(&editor->surface, &SkinImages[SKIN_PAGE_MAIN], element->x, element->y, element->w,
                      element->h);
  wchar_t text[16];
  PolyphonyText(instance, text, 16);
  EditorDrawText(owner, text, element->x + 4, element->y, element->w - 19, element->h, Palette[PAL_TXT_DEFAULT],
                 TEXT_ALIGN_CENTRE, 0);
  float level = FeedbackGet(instance->feedback.stealFlash);
  // A relaxed load is enough, as the flag only decides whether to draw and no other data is read
  // on the strength of it.
  if (level > 0 && instance->feedback.editorVisible.load(std::memory_order_relaxed))
    DrawRectOutline(&editor->surface, element->x, element->y, element->w, element->h, PolyphonyOutlineColour(level),
                    1);
}

void DestinationPaint(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element) {
  element->flags |= ELEMENT_NO_PARAMETER_MENU;
  // The picker being assigned draws nothing here, nor does an unbound one.
  if (!ParameterIndexIsValid(element->param) || element->param == editor->assignSlot) return;
  const float *live = instance->parameters;
  // The parameter stores the destination plus one, so 0 means none: it becomes -1, fails the index
  // check below and shows as "(assign)".
  int32_t d = ParameterTruncate(live[element->param] - 1.0f);
  const UIElement *hovered = EditorHoveredElement(editor);
  if (editor->assignSlot == -1 && hovered && hovered->param == d) {
    // The first fill reaches 3 units beyond the element on each side and the second covers its
    // middle, which leaves a 3-unit border.
    DrawFillRectScaled(&editor->surface, element->x - 3, element->y - 3, element->w + 6, element->h + 6,
                       Palette[PAL_TARGET_HINT_BORDER]);
    DrawFillRectScaled(&editor->surface, element->x, element->y, element->w, element->h,
                       Palette[PAL_TARGET_HINT_FILL]);
  }
  if (!ParameterIndexIsValid(d)) {
    EditorDrawText(owner, L"(assign)", element->x, element->y, element->w, element->h,
                   Palette[PAL_TXT_MAIN_LABEL_DIM], TEXT_ALIGN_CENTRE, 0);
    return;
  }
  wchar_t name[32];
  const char *shortName = ParameterTable[d].shortName;
  size_t n = 0;
  // Stops at 31 characters to leave room for the terminator; a longer name is cut.
  for (; shortName[n] && n < 31; n++) name[n] = static_cast<unsigned char>(shortName[n]);
  name[n] = 0;
  // Here 0 means that the destination has no enabling switch, so parameter 0 cannot serve as one.
  int32_t enable = ParameterTable[d].enableParameter;
  bool off = enable != 0 && ParameterIndexIsValid(enable) && live[enable] < 0.5f;
  EditorDrawText(owner, name, element->x, element->y, element->w, element->h,
                 Palette[off ? PAL_TXT_MAIN_LABEL_DISABLED : PAL_TXT_MAIN_LABEL], TEXT_ALIGN_CENTRE, 0);
  if (off)
    DrawRectOutline(&editor->surface, element->x, element->y, element->w, element->h,
                    Palette[PAL_ASSIGN_INVALID_OUTLINE], 1);
}

// Assign mode on when it is off, off when it is on; the "Remove assign" box
// goes below the picker.
void DestinationToggleAssign(EditorState *editor, UIElement *element) {
  if (editor->assignSlot == -1) {
    // An unbound picker cannot start assign mode, though it can still end it through the other
    // branch.
    if (!ParameterIndexIsValid(element->param)) return;
    editor->assignSlot = element->param;
  } else {
    // With the mode on, a press on any destination picker ends it; it does not move the assignment
    // to the pressed one.
    editor->assignSlot = -1;
  }
  editor->assignSource = element;
  // Centres the 100-unit box on the picker: x of 200 and a width of 80 give 190.
  editor->removeAssignBox[0] = element->x + element->w / 2 - 50;
  editor->removeAssignBox[1] = element->y + element->h + 4;
  editor->removeAssignBox[2] = 100;
}

// A centred enumeration name without its leading '-'.
void PickerPaintName(MyPlugin *owner, const UIElement *element, const wchar_t *name, uint32_t colour) {
  if (!name) return;
  // The leading '-' only tells EnumValueMenu to put a separator before the name.
  if (name[0] == L'-') name++;
  EditorDrawText(owner, name, element->x + 6, element->y, element->w - 12, element->h, colour, TEXT_ALIGN_CENTRE, 0);
}

}  // namespace

// Painting, the hint and the click are handled here alone; ElementBaseHandler sees just the
// remaining messages.
int ToggleHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element, int message,
                  void *data) {
  switch (message) {
    case MSG_PAINT:
      element->flags |= ELEMENT_NO_PARAMETER_MENU;
      TogglePaint(instance, editor, element, data);
      return 0;
    case MSG_PAINT_TOOLTIP:
      // Only while the press is still inside the element.
      if (editor->captureElement == element && editor->pressState) TogglePaintHint(owner, editor, element);
      return 0;
    case MSG_ACTIVATE:
      if (!ParameterIndexIsValid(element->param)) return 0;
      // A radio button writes its own number, so clicking the lit one leaves it on. A check box
      // writes exactly 0 or 1, whatever lay between: 0.3 becomes 1 and 0.7 becomes 0.
      if (element->flags & ELEMENT_RADIO)
        EditorSetParameter(nullptr, instance, element->param, element->which);
      else
        EditorSetParameter(nullptr, instance, element->param, ElementLiveValue(instance, element) < 0.5f ? 1.0f : 0.0f);
      return 0;
    default:
      return ElementBaseHandler(instance, editor, owner, element, message, data);
  }
}

// The base handler runs first for every message and its result is dropped; this handler returns 0
// in all cases.
int PolyphonyButtonHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element,
                           int message, void *data) {
  ElementBaseHandler(instance, editor, owner, element, message, data);
  switch (message) {
    case MSG_ACTIVATE:
      EditorMenuShow(instance, element, VoiceModeMenuTrampoline);
      return 0;
    case MSG_PAINT_CONTENT:
      PolyphonyPaint(instance, editor, owner, element);
      return 0;
    case MSG_GET_HIGHLIGHT: {
      // The data must point to a UIHighlight for this message. The highlight is inset by one unit
      // on each side: a 60 by 20 button gets 58 by 18.
      UIHighlight *highlight = static_cast<UIHighlight *>(data);
      highlight->dx = 1;
      highlight->dy = 1;
      highlight->w = element->w - 2;
      highlight->h = element->h - 2;
      return 0;
    }
    default:
      return 0;
  }
}

// Does not pass anything to ElementBaseHandler, and acts on MSG_LEFT_DOWN where the other controls
// wait for MSG_ACTIVATE.
int PickModulationDestinationHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element,
                                     int message, void *) {
  switch (message) {
    case MSG_RESET:
      if (ParameterIndexIsValid(element->param))
        EditorSetParameter(nullptr, instance, element->param, ParameterTable[element->param].defaultValue);
      return 0;
    case MSG_LEFT_DOWN:
      DestinationToggleAssign(editor, element);
      return 0;
    case MSG_PAINT:
      DestinationPaint(instance, editor, owner, element);
      return 0;
    default:
      return 0;
  }
}

int PickModulationSourceHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element,
                                int message, void *data) {
  ElementBaseHandler(instance, editor, owner, element, message, data);
  // Null for an unbound element, so each use below has to test it first.
  const ParameterKindBehaviour *kind = ParameterKindOf(element->param);
  switch (message) {
    case MSG_ACTIVATE:
      if (element->disabled || !kind || !kind->wideNames) return 0;
      // Sorting is on, so this menu gets no separators, and the number of names offered is the
      // kind's maximum.
      EnumValueMenu(instance, element, kind->wideNames, kind->maximum, true);
      return 0;
    case MSG_PAINT_CONTENT:
      // A non-null kind also proves that the parameter index is valid, which the ParameterTable
      // access below depends on.
      if (!kind) return 0;
      PickerPaintName(owner, element, ParameterKindValueWideName(ParameterTable[element->param].kind, ElementLiveValue(instance, element)),
                Palette[element->disabled ? PAL_TXT_MAIN_LABEL_DISABLED : PAL_TXT_MAIN_LABEL]);
      return 0;
    case MSG_GET_HIGHLIGHT: {
      UIHighlight *highlight = static_cast<UIHighlight *>(data);
      highlight->dx = 0;
      highlight->dy = 0;
      highlight->w = element->w;
      highlight->h = element->h;
      highlight->radius = 0;
      return 0;
    }
    default:
      return 0;
  }
}

int PickPitchQuantizeHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element,
                             int message, void *data) {
  ElementBaseHandler(instance, editor, owner, element, message, data);
  switch (message) {
    case MSG_ACTIVATE:
      EditorMenuShow(instance, element, PitchSnapMenuTrampoline);
      return 0;
    case MSG_PAINT_CONTENT: {
      const ParameterKindBehaviour *kind = ParameterKindOf(element->param);
      // With at least one name certain, the fallback to index 0 below stays inside the table.
      if (!kind || !kind->wideNames || kind->maximum <= 0) return 0;
      // The stored value counts from 1, so 1 is the first name. A value of 0 gives -1, and like
      // any index outside the table it shows the first name.
      int32_t i = ParameterTruncate(ElementLiveValue(instance, element)) - 1;
      PickerPaintName(owner, element, kind->wideNames[i >= 0 && i < kind->maximum ? i : 0], Palette[PAL_TXT_MAIN_LABEL]);
      return 0;
    }
    case MSG_GET_HIGHLIGHT:
      // Only the corner radius is replaced; the other fields stay as they are after the base
      // handler.
      static_cast<UIHighlight *>(data)->radius = 0;
      return 0;
    default:
      return 0;
  }
}
