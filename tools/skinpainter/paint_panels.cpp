// Buttons, checkboxes, handles, indicators, headings, modulator tabs and
// overlays, modulator backgrounds and effect unit backgrounds of the skin.
#include "tools/skinpainter/paint.h"
#include "tools/skinpainter/paint_unit_art.h"

#include "ui/palette.h"
#include "ui/text.h"

namespace {

const uint32_t PanelBase = PaintArgb(0xff17181a);
const uint32_t PanelFace = PaintArgb(0xff1e1f22);
const uint32_t PanelFaceLow = PaintArgb(0xff1a1b1e);
const uint32_t PanelEdge = PaintArgb(0xff2c2d31);

// The design size of the canvas (exact: the pixel size came from it).
int DesignWidth(const PaintCanvas *c) { return (c->surface.width * 100 + c->scale - 1) / c->scale; }
int DesignHeight(const PaintCanvas *c) { return (c->surface.height * 100 + c->scale - 1) / c->scale; }

// Buttons: a rounded gradient box in the box (x, y, w, h) of the image, whose
// shadow is the box's last row, with a centred label or a mark.
void ButtonBody(PaintCanvas *c, int x, int y, int w, int h) {
  float fx = static_cast<float>(x), fy = static_cast<float>(y);
  PaintRoundRect(c, fx, fy + 1, static_cast<float>(w), static_cast<float>(h - 1), 4, 0x50000000);
  PaintGradientBox(c, x, y, w, h - 1, 4, 1, PaintOpaque(PAL_WIDGET_BUTTON_BACKGROUND_1),
                   PaintOpaque(PAL_WIDGET_BUTTON_BACKGROUND_2), PaintOpaque(PAL_WIDGET_BUTTON_BORDER));
  // A light first row under the border: the top edge catches the light.
  PaintRect(c, fx + 3, fy + 1, static_cast<float>(w - 6), 1, 0x18ffffff);
}

void LabelButtonAt(PaintCanvas *c, const wchar_t *label, int x, int y, int w, int h) {
  ButtonBody(c, x, y, w, h);
  PaintLabel(c, label, static_cast<float>(x + 3), static_cast<float>(y), static_cast<float>(w - 6),
             static_cast<float>(h - 1), PaintOpaque(PAL_TXT_WIDGET_LABEL), TEXT_ALIGN_CENTRE, 1);
}

void LabelButton(PaintCanvas *c, const wchar_t *label) { LabelButtonAt(c, label, 0, 0, DesignWidth(c), DesignHeight(c)); }

// A menu button's image is drawn 4 units left of its element: the body
// starts 4 units in, so what shows is what takes the click and the highlight.
void MenuButton(PaintCanvas *c, const wchar_t *label) {
  LabelButtonAt(c, label, 4, 0, DesignWidth(c) - 4, DesignHeight(c));
}

// An effect slot button's image is drawn 2 units left of and 1 above its
// element and is 4 units larger each way: the body covers the element, its
// shadow the row below.
void SlotButton(PaintCanvas *c, const wchar_t *label) {
  LabelButtonAt(c, label, 2, 1, DesignWidth(c) - 4, DesignHeight(c) - 3);
}

void PaintAddButton(PaintCanvas *c, int) { SlotButton(c, L"Add"); }
void PaintDeleteButton(PaintCanvas *c, int) { SlotButton(c, L"Delete"); }
void PaintMoveButton(PaintCanvas *c, int) { SlotButton(c, L"Move"); }
void PaintMoveHereButton(PaintCanvas *c, int) { SlotButton(c, L"Move here"); }
void PaintSettingsButton(PaintCanvas *c, int) { LabelButton(c, L"Settings"); }
void PaintGridButton(PaintCanvas *c, int) { MenuButton(c, L"Grid"); }
void PaintStateButton(PaintCanvas *c, int) { MenuButton(c, L"State"); }
void PaintPitchBendButton(PaintCanvas *c, int) { MenuButton(c, L"Bend"); }
void PaintBypassFXOff(PaintCanvas *c, int) { LabelButton(c, L"Bypass FX"); }
void PaintTutorialExit(PaintCanvas *c, int) { LabelButton(c, L"Exit tutorial"); }

// Bypass engaged: the same button in the same place, lit in the accent. The
// image is drawn 3 units up and left of the plain one, so its body starts 3
// units in and the content box of the two is one.
void PaintBypassFXOn(PaintCanvas *c, int) {
  int w = DesignWidth(c) - 3, h = DesignHeight(c) - 3;
  PaintRoundRect(c, 3, 4, static_cast<float>(w), static_cast<float>(h - 1), 4, 0x50000000);
  PaintGradientBox(c, 3, 3, w, h - 1, 4, 1, PaintArgb(0xff4a2e3a), PaintArgb(0xff38242d), PaintAccent());
  PaintRect(c, 6, 4, static_cast<float>(w - 6), 1, 0x20ffffff);
  PaintLabel(c, L"Bypass FX", 6, 3, static_cast<float>(w - 6), static_cast<float>(h - 1), PaintAccentTint(0.6f),
             TEXT_ALIGN_CENTRE, 1);
}

void ArrowButton(PaintCanvas *c, bool right) {
  int w = DesignWidth(c), h = DesignHeight(c);
  ButtonBody(c, 0, 0, w, h);
  float cx = w / 2.0f, cy = (h - 1) / 2.0f, d = right ? 1.0f : -1.0f;
  const float chevron[3][2] = {{cx - 2.4f * d, cy - 5.0f}, {cx + 2.6f * d, cy}, {cx - 2.4f * d, cy + 5.0f}};
  PaintPolyline(c, chevron, 3, 2.0f, PaintOpaque(PAL_WIDGET_BUTTON_ICON));
}

void PaintTutorialLeft(PaintCanvas *c, int) { ArrowButton(c, false); }
void PaintTutorialRight(PaintCanvas *c, int) { ArrowButton(c, true); }

void PaintHelpButton(PaintCanvas *c, int) {
  float w = static_cast<float>(DesignWidth(c)), r = w / 2 - 1.0f;
  PaintGlow(c, w / 2, w / 2 + 0.8f, r - 1, r + 1.2f, 0x60000000);
  PaintShadedDisc(c, w / 2, w / 2, r, 0, -r * 0.6f, PaintOpaque(PAL_WIDGET_BUTTON_BACKGROUND_1),
                  PaintOpaque(PAL_WIDGET_BUTTON_BACKGROUND_2));
  PaintRing(c, w / 2, w / 2, r - 0.5f, 1.0f, PaintOpaque(PAL_WIDGET_BUTTON_BORDER));
  PaintLabel(c, L"?", 0, 0, w, w, PaintOpaque(PAL_TXT_WIDGET_LABEL), TEXT_ALIGN_CENTRE, 2);
}

void PaintMTSESPBadge(PaintCanvas *c, int) {
  int w = DesignWidth(c), h = DesignHeight(c);
  PaintGradientBox(c, 0, 2, w, h - 4, 3, 1, PaintArgb(0xff2a2b2f), PaintArgb(0xff222326), PaintAccent());
  static const wchar_t *const names[] = {L"MTS-ESP", L"MTS"};
  PaintText(c, names, 2, 2, 2, static_cast<float>(w - 4), static_cast<float>(h - 4), PaintAccentTint(0.5f),
            TEXT_ALIGN_CENTRE, 0);
}

// Checkboxes: a 13-unit square in the middle of the image.
void CheckboxSquare(PaintCanvas *c, uint32_t fill, uint32_t border) {
  PaintRoundRect(c, 3, 4, 13, 13, 3, border);
  PaintRoundRect(c, 4, 5, 11, 11, 2, fill);
}

void CheckboxTick(PaintCanvas *c, uint32_t colour) {
  const float tick[3][2] = {{6.0f, 10.6f}, {8.6f, 13.2f}, {13.0f, 7.8f}};
  PaintPolyline(c, tick, 3, 1.8f, colour);
}

void PaintCheckboxOn(PaintCanvas *c, int) {
  PaintRoundRect(c, 3, 4, 13, 13, 3, PaintAccent());
  CheckboxTick(c, 0xffffffff);
}

void PaintCheckboxOff(PaintCanvas *c, int) { CheckboxSquare(c, PaintArgb(0xff1c1d20), PaintArgb(0xff55585e)); }

void PaintCheckboxBypassed(PaintCanvas *c, int) {
  CheckboxSquare(c, PaintArgb(0xff2e2f32), PaintArgb(0xff404246));
  CheckboxTick(c, PaintArgb(0xff75767a));
}

void PaintCurveHandleEndpoint(PaintCanvas *c, int) {
  PaintDisc(c, 6.5f, 6.5f, 5.0f, 0x90000000);
  PaintDisc(c, 6.5f, 6.5f, 4.0f, 0xffefefef);
}

void PaintCurveHandleTension(PaintCanvas *c, int) {
  PaintRing(c, 6.5f, 6.5f, 3.8f, 2.6f, 0x90000000);
  PaintRing(c, 6.5f, 6.5f, 3.8f, 1.4f, 0xffefefef);
}

// Unused: a grey dot light enough to be found on every panel (at least 3:1
// against the panel faces), yet plainly not lit.
void PaintUnusedIndicator(PaintCanvas *c, int) {
  PaintDisc(c, 3, 3, 2.9f, 0x70000000);
  PaintDisc(c, 3, 3, 2.3f, PaintArgb(0xff8a8c92));
}

void PaintUsedIndicator(PaintCanvas *c, int) {
  PaintGlow(c, 6, 6, 2.5f, 6.0f, PaintWithAlpha(PaintAccent(), 0x90));
  PaintDisc(c, 6, 6, 2.6f, PaintAccentTint(0.2f));
}

// Headings: capitals in the smallest class, light grey on nothing.
void Heading(PaintCanvas *c, const wchar_t *text) {
  PaintLabel(c, text, 0, 0, static_cast<float>(DesignWidth(c)), static_cast<float>(DesignHeight(c)),
             PaintOpaque(PAL_TXT_MAIN_LABEL), TEXT_ALIGN_CENTRE, 0);
}

void PaintHeadingEnvelope1(PaintCanvas *c, int) { Heading(c, L"ENVELOPE 1"); }
void PaintHeadingEnvelope2(PaintCanvas *c, int) { Heading(c, L"ENVELOPE 2"); }
void PaintHeadingEnvelope3(PaintCanvas *c, int) { Heading(c, L"ENVELOPE 3"); }
void PaintHeadingLFO1(PaintCanvas *c, int) { Heading(c, L"LFO 1"); }
void PaintHeadingLFO2(PaintCanvas *c, int) { Heading(c, L"LFO 2"); }
void PaintHeadingLFO3(PaintCanvas *c, int) { Heading(c, L"LFO 3"); }
void PaintHeadingMath1(PaintCanvas *c, int) { Heading(c, L"MATH 1"); }
void PaintHeadingMath2(PaintCanvas *c, int) { Heading(c, L"MATH 2"); }
void PaintHeadingMatrix(PaintCanvas *c, int) { Heading(c, L"MATRIX"); }

// Modulator tabs: the shown tab is lit (a lighter face in an accent frame),
// the others are dim. The not-focused look leans to one side (its rounded
// corners and stripe), so its flipped form is the exact mirror image.
void PaintModulatorButtonFocused(PaintCanvas *c, int) {
  int w = DesignWidth(c), h = DesignHeight(c);
  PaintRoundRect(c, 1, 2, static_cast<float>(w - 2), static_cast<float>(h - 2), 6, 0x50000000);
  PaintGradientBox(c, 1, 1, w - 2, h - 3, 6, 2, PaintArgb(0xff34353b), PaintArgb(0xff27282d), PaintAccent());
  PaintRect(c, 6, 3, static_cast<float>(w - 12), 1, 0x1cffffff);
}

void ModulatorNotFocused(PaintCanvas *c) {
  int w = DesignWidth(c), h = DesignHeight(c);
  BoxStyle style = {{1, 1, 1, 1}, {0, 0, 0, 0}, {6, 2, 2, 6}, 0, BoxPaintGradient, BoxPaintSolid};
  BoxGradient gradient = {1.0f, 0.0f, 0.0f, 2, 0};
  BoxGradientStop stops[2] = {{PaintArgb(0xff2a2b2f), 0}, {PaintArgb(0xff1f2023), 100}};
  uint32_t border = PaintArgb(0xff2f3034);
  PaintRoundRect(c, 1, 2, static_cast<float>(w - 2), static_cast<float>(h - 2), 4, 0x40000000);
  PaintBox(c, 1, 1, w - 2, h - 3, &style, &gradient, &border, stops, nullptr);
  PaintRoundRect(c, 2, 6, 2, static_cast<float>(h - 15), 1, PaintArgb(0xff45464b));
}

void PaintModulatorButtonNotFocused(PaintCanvas *c, int) { ModulatorNotFocused(c); }

void PaintModulatorButtonNotFocusedFlipped(PaintCanvas *c, int) {
  ModulatorNotFocused(c);
  DrawSurface *s = &c->surface;
  for (int y = 0; y < s->height; y++) {
    uint32_t *row = s->pixels + static_cast<long>(y) * s->width;
    for (int a = 0, b = s->width - 1; a < b; a++, b--) {
      uint32_t t = row[a];
      row[a] = row[b];
      row[b] = t;
    }
  }
}

// Overlays over a family's column of three tabs: each tab's caption at its
// top. They are drawn over whichever tab is shown, so they mark no tab
// themselves: the tab images underneath show which one is lit.
struct TabCaptions {
  const wchar_t *full[3];
  const wchar_t *brief[3];
};

const TabCaptions EnvelopeCaptions = {{L"ENVELOPE 1", L"ENVELOPE 2", L"ENVELOPE 3"}, {L"ENV 1", L"ENV 2", L"ENV 3"}};
const TabCaptions MathCaptions = {{L"MATH 1", L"MATH 2", L"MATRIX"}, {L"MATH 1", L"MATH 2", L"MATRIX"}};
const TabCaptions LFOCaptions = {{L"LFO 1", L"LFO 2", L"LFO 3"}, {L"LFO 1", L"LFO 2", L"LFO 3"}};

void ModulatorsOverlay(PaintCanvas *c, const TabCaptions &captions) {
  int w = DesignWidth(c);
  const int tab = 46;
  for (int i = 0; i < 3; i++) {
    float y = static_cast<float>(i * tab);
    const wchar_t *choices[2] = {captions.full[i], captions.brief[i]};
    // A dark copy one unit down keeps the caption readable over an activity trace.
    PaintText(c, choices, 2, 7, y + 5, static_cast<float>(w - 14), 12, 0xa0000000, TEXT_ALIGN_CENTRE, 0);
    PaintText(c, choices, 2, 7, y + 4, static_cast<float>(w - 14), 12, PaintOpaque(PAL_TXT_BRIGHT_LABEL),
              TEXT_ALIGN_CENTRE, 0);
  }
}

void PaintModulatorsOverlay1(PaintCanvas *c, int) { ModulatorsOverlay(c, EnvelopeCaptions); }
void PaintModulatorsOverlay2(PaintCanvas *c, int) { ModulatorsOverlay(c, MathCaptions); }
void PaintModulatorsOverlay3(PaintCanvas *c, int) { ModulatorsOverlay(c, LFOCaptions); }

// Modulator and effect backgrounds: a panel, then the layout's art for the
// unit (its sections, curve boxes, picker frames and control names), so
// everything painted lies where the layout puts the controls.
void UnitPanel(PaintCanvas *c, int radius) {
  int w = DesignWidth(c), h = DesignHeight(c);
  PaintRect(c, 0, 0, static_cast<float>(w), static_cast<float>(h), PanelBase);
  PaintGradientBox(c, 0, 0, w, h, radius, 1, PanelFace, PanelFaceLow, PanelEdge);
}

void ModulatorBackground(PaintCanvas *c, PageUnit unit) {
  UnitPanel(c, 6);
  PaintUnitArt(c, unit);
}

void PaintBackgroundEnvelopeModulator(PaintCanvas *c, int) { ModulatorBackground(c, PAGE_UNIT_ENVELOPE); }
void PaintBackgroundLFOModulator(PaintCanvas *c, int) { ModulatorBackground(c, PAGE_UNIT_LFO); }
void PaintBackgroundMathModulator(PaintCanvas *c, int) { ModulatorBackground(c, PAGE_UNIT_MATH); }
void PaintBackgroundMatrix(PaintCanvas *c, int) { ModulatorBackground(c, PAGE_UNIT_MATRIX); }

// Effect units: the effect's name at the top left, level with the move and
// delete buttons, over a line under the buttons.
void EffectUnit(PaintCanvas *c, const wchar_t *name, PageUnit unit) {
  int w = DesignWidth(c);
  UnitPanel(c, 5);
  PaintRoundRect(c, 6, 7, 2, 9, 1, PaintAccent());
  PaintLabel(c, name, 11, 4, 200, 15, PaintOpaque(PAL_TXT_MAIN_LABEL), TEXT_ALIGN_LEFT, 1);
  PaintRect(c, 6, 23, static_cast<float>(w - 12), 1, PaintArgb(0xff2a2b2f));
  PaintUnitArt(c, unit);
}

void PaintEffectBitcrusher(PaintCanvas *c, int) { EffectUnit(c, L"Bitcrusher", PAGE_UNIT_BITCRUSHER); }
void PaintEffectDelayLine(PaintCanvas *c, int) { EffectUnit(c, L"Delay line", PAGE_UNIT_DELAY_LINE); }
void PaintEffectFiveBandEQ(PaintCanvas *c, int) { EffectUnit(c, L"Five-band EQ", PAGE_UNIT_FIVE_BAND_EQ); }
void PaintEffectFlanger(PaintCanvas *c, int) { EffectUnit(c, L"Flanger", PAGE_UNIT_FLANGER); }
void PaintEffectPatternDelay(PaintCanvas *c, int) { EffectUnit(c, L"Pattern delay", PAGE_UNIT_PATTERN_DELAY); }
void PaintEffectTrancegate(PaintCanvas *c, int) { EffectUnit(c, L"Trancegate", PAGE_UNIT_TRANCEGATE); }

}  // namespace

const PaintEntry PaintPanelEntries[] = {
    {L"AddButton", PaintAddButton, 0},
    {L"DeleteButton", PaintDeleteButton, 0},
    {L"MoveButton", PaintMoveButton, 0},
    {L"MoveHereButton", PaintMoveHereButton, 0},
    {L"SettingsButton", PaintSettingsButton, 0},
    {L"GridButton", PaintGridButton, 0},
    {L"StateButton", PaintStateButton, 0},
    {L"PitchBendButton", PaintPitchBendButton, 0},
    {L"BypassFXOff", PaintBypassFXOff, 0},
    {L"BypassFXOn", PaintBypassFXOn, 0},
    {L"TutorialExit", PaintTutorialExit, 0},
    {L"TutorialLeft", PaintTutorialLeft, 0},
    {L"TutorialRight", PaintTutorialRight, 0},
    {L"HelpButton", PaintHelpButton, 0},
    {L"MTSESPBadge", PaintMTSESPBadge, 0},
    {L"CheckboxOn", PaintCheckboxOn, PAINT_PALETTE},
    {L"CheckboxOff", PaintCheckboxOff, PAINT_PALETTE},
    {L"CheckboxBypassed", PaintCheckboxBypassed, PAINT_PALETTE},
    {L"CurveHandleEndpoint", PaintCurveHandleEndpoint, PAINT_PALETTE},
    {L"CurveHandleTension", PaintCurveHandleTension, PAINT_PALETTE},
    {L"UnusedIndicator", PaintUnusedIndicator, PAINT_PALETTE},
    {L"UsedIndicator", PaintUsedIndicator, PAINT_PALETTE},
    {L"HeadingEnvelope1", PaintHeadingEnvelope1, 0},
    {L"HeadingEnvelope2", PaintHeadingEnvelope2, 0},
    {L"HeadingEnvelope3", PaintHeadingEnvelope3, 0},
    {L"HeadingLFO1", PaintHeadingLFO1, 0},
    {L"HeadingLFO2", PaintHeadingLFO2, 0},
    {L"HeadingLFO3", PaintHeadingLFO3, 0},
    {L"HeadingMath1", PaintHeadingMath1, 0},
    {L"HeadingMath2", PaintHeadingMath2, 0},
    {L"HeadingMatrix", PaintHeadingMatrix, 0},
    {L"ModulatorButtonFocused", PaintModulatorButtonFocused, 0},
    {L"ModulatorButtonNotFocused", PaintModulatorButtonNotFocused, 0},
    {L"ModulatorButtonNotFocusedFlipped", PaintModulatorButtonNotFocusedFlipped, 0},
    {L"ModulatorsOverlay1", PaintModulatorsOverlay1, 0},
    {L"ModulatorsOverlay2", PaintModulatorsOverlay2, 0},
    {L"ModulatorsOverlay3", PaintModulatorsOverlay3, 0},
    {L"BackgroundEnvelopeModulator", PaintBackgroundEnvelopeModulator, PAINT_OPAQUE},
    {L"BackgroundLFOModulator", PaintBackgroundLFOModulator, PAINT_OPAQUE},
    {L"BackgroundMathModulator", PaintBackgroundMathModulator, PAINT_OPAQUE},
    {L"BackgroundMatrix", PaintBackgroundMatrix, PAINT_OPAQUE},
    {L"EffectUnitBackgroundBitcrusher", PaintEffectBitcrusher, PAINT_OPAQUE},
    {L"EffectUnitBackgroundDelayLine", PaintEffectDelayLine, PAINT_OPAQUE},
    {L"EffectUnitBackgroundFiveBandEQ", PaintEffectFiveBandEQ, PAINT_OPAQUE},
    {L"EffectUnitBackgroundFlanger", PaintEffectFlanger, PAINT_OPAQUE},
    {L"EffectUnitBackgroundPatternDelay", PaintEffectPatternDelay, PAINT_OPAQUE},
    {L"EffectUnitBackgroundTrancegate", PaintEffectTrancegate, PAINT_OPAQUE},
    {nullptr, nullptr, 0},
};
