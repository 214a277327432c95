// The instrument hook's painting: the page and the source badges, the gridded
// previews with their scope traces and clip frame, the popup box, and the slot clusters.
#include "editor/hook_paint.h"

#include <wchar.h>

#include "editor/parameter_kinds.h"
#include "editor/preview.h"
#include "engine/instance.h"
#include "engine/parameter_ids.h"
#include "engine/render.h"
#include "ui/box.h"
#include "ui/window.h"
#include "engine/parameter_table.h"
#include "ui/colour.h"
#include "ui/editor_state.h"
#include "ui/element.h"
#include "ui/palette.h"
#include "ui/skin.h"
#include "ui/surface.h"
#include "ui/text.h"

namespace {

// Draws the instrument hook's share of the editor and places the effect slot clusters.
// HookPaintOverlays copies the page unblended and sets the source badges on it, so within a frame
// it has to come before the previews and the popup, or it covers them. HookValuePopupBox and
// HookBadgesPlace work out positions without drawing, and the painters draw from their results.
// Scope rings and the clip level come from instance->feedback, badges and slots from
// instance->parameters.
void HookPaintPreviewSlot(EditorState *editor, const PreviewSlot *slot, const FeedbackFloat *first,
                          const FeedbackFloat *second) {
  // Drawn once ahead of the loop: a background per ring would wipe the first trace.
  PreviewDrawBackground(editor, slot->x, slot->y, slot->w, slot->h);
  float samples[PREVIEW_VALUE_COUNT];
  for (const FeedbackFloat *ring : {first, second}) {
    PreviewSamplesFromRing(ring, samples);
    PreviewSlotDraw(editor, slot, samples, false, PREVIEW_TRACE_ALPHA, PREVIEW_HARMONIC_GAIN, PREVIEW_VALUE_DIVISOR);
  }
}

// The clip level as an alpha byte: level × 255 truncated, kept to 255 for
// levels above 1.
uint32_t HookClipAlpha(float level) {
  float alpha = level * 255.0f;
  // Tested before the cast, because converting a float beyond the uint32_t range is undefined. A
  // level of 0.5 gives 127.5, so 127.
  if (alpha >= 255.0f) return 255;
  return static_cast<uint32_t>(alpha);
}

// A null and an empty tooltip both count as none; sizing and painting share this test, so box and
// text agree.
bool HookTooltipPresent(const wchar_t *tooltip) { return tooltip && tooltip[0]; }

void HookPopupText(EditorState *editor, const wchar_t *text, int32_t x, int32_t y, int32_t w, int32_t h,
                   uint32_t colour, int align) {
  const UIElement *clip = editor->textClip;
  // The element's rectangle is copied to a local that lives through the DrawText call; without a
  // clip element DrawText gets null.
  TextClip rectangle = clip ? TextClip{clip->x, clip->y, clip->w, clip->h} : TextClip{};
  DrawText(&editor->surface, text, x, y, w, h, colour, align, 0, clip ? &rectangle : nullptr);
}

}  // namespace

int HookPaintPreviews(MyPlugin *instance, EditorState *editor) {
  if (!instance || !editor || editor->openPanel) return 0;
  SynthFeedback *feedback = &instance->feedback;
  const PreviewSlot *pre = &editor->previewSlots[HOOK_PREVIEW_SLOT_PRE];
  const PreviewSlot *post = &editor->previewSlots[HOOK_PREVIEW_SLOT_POST];
  HookPaintPreviewSlot(editor, pre, feedback->scopePreLeft, feedback->scopePreRight);
  HookPaintPreviewSlot(editor, post, feedback->scopePostLeft, feedback->scopePostRight);
  float clip = FeedbackGet(feedback->clip);
  // A NaN level fails this comparison too, so HookClipAlpha gets a positive number to convert.
  if (clip > 0 && editor->surface.pixels) {
    // The level replaces the palette colour's own alpha in the top byte: 0.5 puts 0x7f there and
    // keeps the low 24 bits.
    uint32_t colour = (Palette[PAL_PREVIEW_CLIP_BORDER] & 0x00ffffffu) | (HookClipAlpha(clip) << 24);
    DrawRectOutline(&editor->surface, post->x, post->y, post->w, post->h, colour, 1);
  }
  return 0;
}

bool HookValuePopupBox(const UIElement *element, int32_t parameter, int32_t *x, int32_t *y, int32_t *w, int32_t *h) {
  // On false the four outputs stay unwritten, so the caller must not read them.
  if (!element || !ParameterIndexIsValid(parameter)) return false;
  const ParameterInfo &row = ParameterTable[parameter];
  bool tooltip = HookTooltipPresent(row.tooltip);
  int32_t width = tooltip ? HOOK_POPUP_TOOLTIP_WIDTH : HOOK_POPUP_WIDTH;
  int32_t height;
  // The tooltip is measured at width - 20, the width HookPaintValuePopup draws it at. The 25 extra
  // units cover its start at y + 18 and leave 5 below the text area of h - 23. Without a tooltip,
  // 40 makes room for the shift hint at y + 15.
  if (tooltip)
    height = DrawMeasureWrappedText(row.tooltip, width - 20, 0) + 25;
  else
    height = row.kind == PARAM_KIND_SEMITONES || row.kind == PARAM_KIND_MOD_AMOUNT ? 40 : 20;
  const SkinImage &page = SkinImages[SKIN_PAGE_MAIN];
  // Centred on the element, in 64 bits so that extreme coordinates can't overflow. An element at x
  // 300, 50 wide, puts a 120 wide box at 265.
  int64_t left = int64_t{element->x} + element->w / 2 - width / 2;
  if (left < 20) left = 20;
  if (left > page.designWidth - width - 20) left = page.designWidth - width - 20;
  int64_t bottom = int64_t{element->y} + element->h;
  // The box hangs below the element, overlapping it by 5, unless fewer than 30 units would remain
  // under it. On a page 600 high, an element ending at 580 with a 20 high box gives 630, so the
  // box goes above.
  int64_t top = bottom + height + 30 > page.designHeight ? int64_t{element->y} - height : bottom - 5;
  *x = static_cast<int32_t>(left);
  *y = static_cast<int32_t>(top);
  *w = width;
  *h = height;
  return true;
}

int HookPaintValuePopup(MyPlugin *instance, EditorState *editor, int32_t parameter, const UIElement *element) {
  int32_t x, y, w, h;
  if (!instance || !editor || !editor->surface.pixels) return 0;
  if (!HookValuePopupBox(element, parameter, &x, &y, &w, &h)) return 0;
  const ParameterInfo &row = ParameterTable[parameter];
  DrawSurface *surface = &editor->surface;
  DrawFillRectScaled(surface, x, y, w, h, Palette[PAL_DRAG_OVERLAY_FILL]);
  DrawRectOutline(surface, x, y, w, h, Palette[PAL_DRAG_OVERLAY_BORDER], 1);

  char value[HOOK_POPUP_VALUE_BUFFER];
  // The value -1 asks ParameterFormatValue for the live value.
  ParameterFormatValue(instance, parameter, value, sizeof value, false, -1);
  wchar_t text[HOOK_POPUP_VALUE_BUFFER];
  size_t i = 0;
  // Widened through unsigned char, so a byte above 127 doesn't turn negative; i + 1 keeps room for
  // the terminator.
  for (; i + 1 < HOOK_POPUP_VALUE_BUFFER && value[i]; i++) text[i] = static_cast<unsigned char>(value[i]);
  text[i] = 0;
  uint32_t colour = Palette[PAL_TXT_DEFAULT];
  HookPopupText(editor, text, x, y, w, 20, colour, TEXT_ALIGN_CENTRE);
  if (row.kind == PARAM_KIND_SEMITONES)
    HookPopupText(editor, L"(hold shift for octaves)", x, y + 15, w, 20, colour, TEXT_ALIGN_CENTRE);
  else if (row.kind == PARAM_KIND_MOD_AMOUNT)
    HookPopupText(editor, L"(hold shift to snap)", x, y + 15, w, 20, colour, TEXT_ALIGN_CENTRE);
  if (HookTooltipPresent(row.tooltip))
    HookPopupText(editor, row.tooltip, x + 10, y + 18, w - 20, h - 23, Palette[PAL_TXT_DRAG_OVERLAY_SECONDARY],
                  TEXT_ALIGN_WRAP);
  return 0;
}

namespace {

struct HookBadge {
  int32_t source;
  const wchar_t *letters;
};

// The hardware sources that get a badge, in the order the badges are placed.
const HookBadge HookBadges[] = {
    {MOD_SOURCE_VELOCITY, L"VL"}, {MOD_SOURCE_MOD_WHEEL, L"MW"}, {MOD_SOURCE_MIDI_PRESSURE, L"AT"}};
// Parameters that name a modulation source plus one: matrix sources 1..3 and the two Math sources.
const int32_t HookBadgeParameters[] = {PARAM_MATRIX_SOURCE_1, PARAM_MATRIX_SOURCE_1 + 1, PARAM_MATRIX_SOURCE_1 + 2,
                                       PARAM_MATH_1_SOURCE, PARAM_MATH_1_SOURCE + 1};

// The comparison is exact: source 3 counts as used when a parameter holds 4.0, not 4.5.
bool HookSourceInUse(const MyPlugin *instance, int32_t source) {
  for (int32_t p : HookBadgeParameters)
    if (instance->parameters[p] == static_cast<float>(source + 1)) return true;
  return false;
}

}  // namespace

// Badges close up, so with velocity unused the next two stand at 800 and 835. Entries of out from
// the returned count on stay unset.
int32_t HookBadgesPlace(const MyPlugin *instance, HookBadgePlace out[HOOK_BADGE_COUNT]) {
  int32_t count = 0;
  for (const HookBadge &badge : HookBadges)
    if (HookSourceInUse(instance, badge.source))
      out[count] = {HOOK_BADGE_X + count * HOOK_BADGE_STEP, badge.letters}, count++;
  return count;
}

int HookPaintOverlays(MyPlugin *instance, EditorState *editor) {
  if (!instance || !editor || !editor->surface.pixels) return 0;
  DrawImageCopy(&editor->surface, &SkinImages[SKIN_PAGE_MAIN], 0, 0);
  HookBadgePlace places[HOOK_BADGE_COUNT];
  int32_t count = HookBadgesPlace(instance, places);
  const BoxStyle style = {{100, 100, 100, 100}, {0, 0, 0, 0}, {1, 1, 1, 1}, 0, 0, 1};
  const uint32_t border = 0xffc0c0c0;
  for (int32_t i = 0; i < count; i++) {
    int32_t x = places[i].x;
    // The box takes its edges as left, right, top, bottom, whereas DrawText below takes a position
    // and a size.
    BoxDrawScaled(&editor->surface, x, x + HOOK_BADGE_WIDTH, HOOK_BADGE_Y, HOOK_BADGE_Y + HOOK_BADGE_HEIGHT, &style,
                  nullptr, &border, nullptr, nullptr);
    DrawText(&editor->surface, places[i].letters, x, HOOK_BADGE_Y, HOOK_BADGE_WIDTH, HOOK_BADGE_HEIGHT, 0xffffffffu,
             TEXT_ALIGN_CENTRE, 0, nullptr);
  }
  return 0;
}

int HookLayoutClusters(MyPlugin *instance, EditorState *editor) {
  if (!instance || !editor) return 0;
  for (int32_t s = 0; s < EDITOR_EFFECT_SLOTS; s++) {
    float value = instance->parameters[PARAM_EFFECT_SLOT_1 + s];
    // (int) of the value, then minus one; a NaN or huge value is an empty slot.
    int64_t c = value >= -1e9f && value <= 1e9f ? static_cast<int64_t>(value) - 1 : -1;
    ClusterPlacement *placement = &editor->placements[s];
    placement->dx = HOOK_SLOT_SPACING * s;
    placement->dy = 0;
    // Codes 0..95 become clusters 2..97, which keeps them apart from the empty ones at 98 + s. A
    // value of 1 gives code 0 and cluster 2; a value of 0 gives -1, and so 98 in the first slot.
    placement->cluster = c >= 0 && c <= 95 ? static_cast<int32_t>(c) + 2 : 98 + s;
  }
  return 0;
}
