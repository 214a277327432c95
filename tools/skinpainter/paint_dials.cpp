// Dials and sliders of the skin: knobs with track and value arcs, their
// modulation overlays and disabled looks, vertical sliders and their overlays.
#include "tools/skinpainter/paint.h"

#include <math.h>

namespace {

constexpr float PI = 3.14159265f;
// The track runs 270° clockwise from the lower left to the lower right.
constexpr float DIAL_START = 0.75f * PI;
constexpr float DIAL_SWEEP = 1.5f * PI;
constexpr float DIAL_TOP = 1.5f * PI;

struct DialLook {
  float cx, cy;
  float trackRadius, trackWidth;
  float knobRadius;
  float modRadius, modWidth;
  float pointerInner, pointerOuter, pointerWidth;
};

const DialLook DialNormal = {28.0f, 27.5f, 21.5f, 3.4f, 15.5f, 25.4f, 1.8f, 6.0f, 13.0f, 2.2f};
const DialLook DialSmall = {20.0f, 20.5f, 15.2f, 2.6f, 10.6f, 18.3f, 1.4f, 3.8f, 8.8f, 1.8f};
const DialLook DialDisabledNormal = {18.5f, 20.0f, 16.2f, 2.8f, 11.8f, 0, 0, 4.5f, 10.0f, 2.0f};
const DialLook DialDisabledSmall = {14.5f, 16.5f, 12.4f, 2.2f, 8.8f, 0, 0, 3.2f, 7.4f, 1.6f};

const uint32_t TrackColour = PaintArgb(0xff2b2c30);
const uint32_t TrackDisabledColour = PaintArgb(0xff26272a);
const uint32_t PointerColour = 0xffefefef;

// A strip frame 10..90 as a value 0..1.
float DialValue(int frame) {
  float v = static_cast<float>(frame - 10) / 80.0f;
  return v < 0 ? 0 : v > 1 ? 1 : v;
}

float DialAngle(float value) { return DIAL_START + value * DIAL_SWEEP; }

void DialKnob(PaintCanvas *c, const DialLook &d, bool disabled) {
  float r = d.knobRadius;
  PaintGlow(c, d.cx, d.cy + r * 0.12f, r * 0.9f, r + 2.6f, 0x70000000);
  uint32_t inner = disabled ? PaintArgb(0xff2c2d30) : PaintArgb(0xff3d3f44),
           outer = disabled ? PaintArgb(0xff1d1e20) : PaintArgb(0xff18191b);
  PaintShadedDisc(c, d.cx, d.cy, r, -0.35f * r, -0.45f * r, inner, outer);
  // A faint light edge on the rim and a darker face keep the knob readable on any panel.
  PaintRing(c, d.cx, d.cy, r - 0.4f, 0.8f, disabled ? 0x14ffffff : 0x22ffffff);
  PaintShadedDisc(c, d.cx, d.cy, r * 0.72f, 0.0f, 0.25f * r, disabled ? PaintArgb(0xff252628) : PaintArgb(0xff2a2b2f),
                  disabled ? PaintArgb(0xff222325) : PaintArgb(0xff242528));
}

void DialPointer(PaintCanvas *c, const DialLook &d, float angle, uint32_t colour) {
  float cs = cosf(angle), sn = sinf(angle);
  PaintLine(c, d.cx + cs * d.pointerInner, d.cy + sn * d.pointerInner, d.cx + cs * d.pointerOuter,
            d.cy + sn * d.pointerOuter, d.pointerWidth, colour, true);
}

// The value arc: from the start of the track, or for a bipolar dial from the
// top toward the value.
void DialValueArc(PaintCanvas *c, const DialLook &d, float radius, float width, float value, bool bipolar,
                  uint32_t colour) {
  float from = bipolar ? DIAL_TOP : DIAL_START, to = DialAngle(value);
  // No sweep leaves the dot of the arc's round cap, so the start still shows.
  if (fabsf(to - from) < 1e-3f)
    PaintDisc(c, d.cx + cosf(from) * radius, d.cy + sinf(from) * radius, width / 2, colour);
  else
    PaintArc(c, d.cx, d.cy, radius, from, to, width, colour, true);
}

void DialMain(PaintCanvas *c, const DialLook &d, int frame, bool bipolar) {
  float value = DialValue(frame);
  PaintArc(c, d.cx, d.cy, d.trackRadius, DIAL_START, DIAL_START + DIAL_SWEEP, d.trackWidth, TrackColour, true);
  DialValueArc(c, d, d.trackRadius, d.trackWidth, value, bipolar, PaintAccent());
  if (bipolar) {
    // The centre mark, so the neutral position reads at a glance.
    float top = d.cy - d.trackRadius;
    PaintLine(c, d.cx, top - d.trackWidth * 0.5f, d.cx, top + d.trackWidth * 0.5f, 0.8f, 0x60ffffff, false);
  }
  DialKnob(c, d, false);
  DialPointer(c, d, DialAngle(value), PointerColour);
}

void DialMod(PaintCanvas *c, const DialLook &d, int frame, bool bipolar) {
  DialValueArc(c, d, d.modRadius, d.modWidth, DialValue(frame), bipolar, PaintAccentTint(0.45f));
}

void DialDisabled(PaintCanvas *c, const DialLook &d) {
  PaintArc(c, d.cx, d.cy, d.trackRadius, DIAL_START, DIAL_START + DIAL_SWEEP, d.trackWidth, TrackDisabledColour, true);
  DialKnob(c, d, true);
  DialPointer(c, d, DIAL_TOP, PaintArgb(0xff5c5d60));
}

void PaintDialNormalUniMain(PaintCanvas *c, int frame) { DialMain(c, DialNormal, frame, false); }
void PaintDialNormalBiMain(PaintCanvas *c, int frame) { DialMain(c, DialNormal, frame, true); }
void PaintDialSmallUniMain(PaintCanvas *c, int frame) { DialMain(c, DialSmall, frame, false); }
void PaintDialSmallBiMain(PaintCanvas *c, int frame) { DialMain(c, DialSmall, frame, true); }
void PaintDialNormalUniMod(PaintCanvas *c, int frame) { DialMod(c, DialNormal, frame, false); }
void PaintDialNormalBiMod(PaintCanvas *c, int frame) { DialMod(c, DialNormal, frame, true); }
void PaintDialSmallUniMod(PaintCanvas *c, int frame) { DialMod(c, DialSmall, frame, false); }
void PaintDialSmallBiMod(PaintCanvas *c, int frame) { DialMod(c, DialSmall, frame, true); }
void PaintDialDisabledNormal(PaintCanvas *c, int) { DialDisabled(c, DialDisabledNormal); }
void PaintDialDisabledSmall(PaintCanvas *c, int) { DialDisabled(c, DialDisabledSmall); }

// Sliders: a vertical track with the value filled from the bottom and a
// thumb riding on it.
struct SliderLook {
  float cx;
  float trackTop, trackBottom, trackWidth;
  float thumbWidth, thumbHeight;
};

const SliderLook Slider = {14.5f, 6.0f, 89.0f, 4.0f, 19.0f, 10.0f};
const SliderLook SliderDisabled = {11.5f, 5.0f, 85.0f, 4.0f, 16.0f, 9.0f};

float SliderThumbCentre(const SliderLook &s, float value) {
  float low = s.trackBottom - s.thumbHeight / 2, high = s.trackTop + s.thumbHeight / 2;
  return low + (high - low) * value;
}

void SliderTrack(PaintCanvas *c, const SliderLook &s, uint32_t colour) {
  float w = s.trackWidth;
  PaintRoundRect(c, s.cx - w / 2 - 0.5f, s.trackTop - 0.5f, w + 1, s.trackBottom - s.trackTop + 1, w / 2 + 0.5f,
                 0x50000000);
  PaintRoundRect(c, s.cx - w / 2, s.trackTop, w, s.trackBottom - s.trackTop, w / 2, colour);
}

void SliderThumb(PaintCanvas *c, const SliderLook &s, float centre, bool disabled) {
  float w = s.thumbWidth, h = s.thumbHeight, x = s.cx - w / 2, y = centre - h / 2;
  PaintRoundRect(c, x - 0.5f, y + 0.2f, w + 1, h + 1.3f, 3.0f, 0x60000000);
  PaintRoundRect(c, x, y, w, h, 2.5f, disabled ? PaintArgb(0xff2e2f32) : PaintArgb(0xff4c4f55));
  PaintRoundRect(c, x + 0.6f, y + 0.6f, w - 1.2f, h / 2 - 0.6f, 2.0f, disabled ? 0x08ffffff : 0x16ffffff);
  PaintRect(c, x + 3, centre - 0.5f, w - 6, 1.0f, disabled ? PaintArgb(0xff55565a) : PointerColour);
}

void PaintSlider(PaintCanvas *c, int frame) {
  float value = static_cast<float>(frame) / 100.0f;
  const SliderLook &s = Slider;
  SliderTrack(c, s, TrackColour);
  float centre = SliderThumbCentre(s, value);
  if (value > 0)
    PaintRoundRect(c, s.cx - s.trackWidth / 2, centre, s.trackWidth, s.trackBottom - centre, s.trackWidth / 2,
                   PaintAccent());
  SliderThumb(c, s, centre, false);
}

void PaintSliderModLayer(PaintCanvas *c, int frame) {
  float value = static_cast<float>(frame) / 100.0f;
  const SliderLook &s = Slider;
  float centre = SliderThumbCentre(s, value);
  float x = s.cx + s.thumbWidth / 2 + 1.2f;
  // The bar runs from the thumb's lowest position to its position now, with
  // round ends reaching half its width beyond both; at 0 it is a dot.
  float bottom = SliderThumbCentre(s, 0) + 0.9f, top = centre - 0.9f;
  PaintRoundRect(c, x, top, 1.8f, bottom - top, 0.9f, PaintAccentTint(0.45f));
}

void PaintSliderDisabled(PaintCanvas *c, int) {
  const SliderLook &s = SliderDisabled;
  SliderTrack(c, s, TrackDisabledColour);
  SliderThumb(c, s, SliderThumbCentre(s, 0), true);
}

}  // namespace

const PaintEntry PaintDialEntries[] = {
    {L"DialNormalUniMainLayer", PaintDialNormalUniMain, 0},
    {L"DialNormalUniModLayer", PaintDialNormalUniMod, 0},
    {L"DialNormalBiMainLayer", PaintDialNormalBiMain, 0},
    {L"DialNormalBiModLayer", PaintDialNormalBiMod, 0},
    {L"DialSmallUniMainLayer", PaintDialSmallUniMain, 0},
    {L"DialSmallUniModLayer", PaintDialSmallUniMod, 0},
    {L"DialSmallBiMainLayer", PaintDialSmallBiMain, 0},
    {L"DialSmallBiModLayer", PaintDialSmallBiMod, 0},
    {L"DialDisabledNormal", PaintDialDisabledNormal, 0},
    {L"DialDisabledSmall", PaintDialDisabledSmall, 0},
    {L"Slider", PaintSlider, 0},
    {L"SliderModLayer", PaintSliderModLayer, 0},
    {L"SliderDisabled", PaintSliderDisabled, 0},
    {nullptr, nullptr, 0},
};
