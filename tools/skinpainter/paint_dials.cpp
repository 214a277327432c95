// Dials and sliders of the skin: knobs with groove and value arcs, their
// modulation layers and disabled looks, vertical sliders and their layers.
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
  float bandWidth;               // the modulation band inside the groove
  float indexInner, indexOuter;  // spine of the index notch between knob and groove
  float indexWidth, markWidth;   // the value layer's notch and the narrower modulation mark on the same spine
  float pointerInner, pointerOuter, pointerWidth;
};

// One geometry per dial size: the value layer, the modulation layer and the
// disabled image share it, so the three line up pixel for pixel.
const DialLook DialNormal = {28.0f, 27.5f, 21.5f, 3.4f, 15.5f, 1.4f, 16.0f, 18.3f, 3.0f, 1.2f, 6.0f, 13.0f, 2.2f};
const DialLook DialSmall = {20.0f, 20.5f, 15.2f, 2.8f, 10.6f, 1.0f, 11.0f, 12.4f, 2.8f, 1.0f, 3.8f, 8.8f, 1.8f};

// The groove is a light veil, so that a modulation band under it shows
// through; the value arc over it is opaque. A disabled control keeps the
// groove (its extent stays) and loses the value.
const uint32_t GrooveColour = 0x16ffffff;
// The index notch matches the knob's shadow on the panels, so a dial without
// modulation reads as a plain dial.
const uint32_t IndexColour = PaintArgb(0xff141517);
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

void DialRadial(PaintCanvas *c, const DialLook &d, float angle, float inner, float outer, float width,
                uint32_t colour) {
  float cs = cosf(angle), sn = sinf(angle);
  PaintLine(c, d.cx + cs * inner, d.cy + sn * inner, d.cx + cs * outer, d.cy + sn * outer, width, colour, true);
}

// An arc from the start of the track, or for a bipolar dial from the top,
// toward the value; no sweep leaves the dot of its round cap.
void DialValueArc(PaintCanvas *c, const DialLook &d, float width, float value, bool bipolar, uint32_t colour) {
  float from = bipolar ? DIAL_TOP : DIAL_START, to = DialAngle(value);
  if (fabsf(to - from) < 1e-3f)
    PaintDisc(c, d.cx + cosf(from) * d.trackRadius, d.cy + sinf(from) * d.trackRadius, width / 2, colour);
  else
    PaintArc(c, d.cx, d.cy, d.trackRadius, from, to, width, colour, true);
}

void DialGroove(PaintCanvas *c, const DialLook &d, uint32_t colour) {
  PaintArc(c, d.cx, d.cy, d.trackRadius, DIAL_START, DIAL_START + DIAL_SWEEP, d.trackWidth, colour, true);
}

// The value layer: groove, value arc, the index notch at the value, knob and
// pointer. Everything the modulation layer paints for the same frame lies
// under the opaque value arc or the notch, so the two together show the
// value layer alone until modulation moves the frames apart.
void DialMain(PaintCanvas *c, const DialLook &d, int frame, bool bipolar) {
  float value = DialValue(frame);
  DialGroove(c, d, GrooveColour);
  DialValueArc(c, d, d.trackWidth, value, bipolar, PaintAccent());
  if (bipolar) {
    // The centre mark, so the neutral position reads at a glance.
    float top = d.cy - d.trackRadius;
    PaintLine(c, d.cx, top - d.trackWidth * 0.5f, d.cx, top + d.trackWidth * 0.5f, 0.8f, 0x60ffffff, false);
  }
  DialRadial(c, d, DialAngle(value), d.indexInner, d.indexOuter, d.indexWidth, IndexColour);
  DialKnob(c, d, false);
  DialRadial(c, d, DialAngle(value), d.pointerInner, d.pointerOuter, d.pointerWidth, PointerColour);
}

// The modulation layer at the played value: a band inside the groove (seen
// beyond the value arc when modulation raises the value) and a mark between
// knob and groove (seen wherever the played value leaves the set one).
void DialMod(PaintCanvas *c, const DialLook &d, int frame, bool bipolar) {
  float value = DialValue(frame);
  uint32_t colour = PaintAccentTint(0.45f);
  DialValueArc(c, d, d.bandWidth, value, bipolar, colour);
  DialRadial(c, d, DialAngle(value), d.indexInner, d.indexOuter, d.markWidth, colour);
}

// The disabled look: the same dial, dimmed, with no value and the pointer up.
void DialDisabled(PaintCanvas *c, const DialLook &d) {
  DialGroove(c, d, GrooveColour);
  DialKnob(c, d, true);
  DialRadial(c, d, DIAL_TOP, d.pointerInner, d.pointerOuter, d.pointerWidth, PaintArgb(0xff5c5d60));
}

void PaintDialNormalUniMain(PaintCanvas *c, int frame) { DialMain(c, DialNormal, frame, false); }
void PaintDialNormalBiMain(PaintCanvas *c, int frame) { DialMain(c, DialNormal, frame, true); }
void PaintDialSmallUniMain(PaintCanvas *c, int frame) { DialMain(c, DialSmall, frame, false); }
void PaintDialSmallBiMain(PaintCanvas *c, int frame) { DialMain(c, DialSmall, frame, true); }
void PaintDialNormalUniMod(PaintCanvas *c, int frame) { DialMod(c, DialNormal, frame, false); }
void PaintDialNormalBiMod(PaintCanvas *c, int frame) { DialMod(c, DialNormal, frame, true); }
void PaintDialSmallUniMod(PaintCanvas *c, int frame) { DialMod(c, DialSmall, frame, false); }
void PaintDialSmallBiMod(PaintCanvas *c, int frame) { DialMod(c, DialSmall, frame, true); }
void PaintDialDisabledNormal(PaintCanvas *c, int) { DialDisabled(c, DialNormal); }
void PaintDialDisabledSmall(PaintCanvas *c, int) { DialDisabled(c, DialSmall); }

// Sliders: a vertical groove with the value filled from the bottom and a
// thumb riding on it. The value layer, the modulation layer and the disabled
// image share one geometry.
struct SliderLook {
  float cx;
  float trackTop, trackBottom, trackWidth;
  float thumbWidth, thumbHeight;
  float bandWidth, markWidth, markHeight;
};

const SliderLook Slider = {14.5f, 6.0f, 89.0f, 4.0f, 19.0f, 10.0f, 1.6f, 13.0f, 1.6f};

float SliderThumbCentre(const SliderLook &s, float value) {
  float low = s.trackBottom - s.thumbHeight / 2, high = s.trackTop + s.thumbHeight / 2;
  return low + (high - low) * value;
}

void SliderTrack(PaintCanvas *c, const SliderLook &s, uint32_t colour) {
  float w = s.trackWidth;
  PaintRoundRect(c, s.cx - w / 2 - 0.5f, s.trackTop - 0.5f, w + 1, s.trackBottom - s.trackTop + 1, w / 2 + 0.5f,
                 0x30000000);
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
  SliderTrack(c, s, GrooveColour);
  float centre = SliderThumbCentre(s, value);
  PaintRoundRect(c, s.cx - s.trackWidth / 2, centre - s.trackWidth / 2, s.trackWidth,
                 s.trackBottom - centre + s.trackWidth / 2, s.trackWidth / 2, PaintAccent());
  SliderThumb(c, s, centre, false);
}

// The modulation layer at the played value: a band inside the groove from
// the bottom (seen above the value fill when modulation raises the value)
// and a mark across the groove that the thumb hides while the two agree.
void PaintSliderModLayer(PaintCanvas *c, int frame) {
  float value = static_cast<float>(frame) / 100.0f;
  const SliderLook &s = Slider;
  float centre = SliderThumbCentre(s, value), bottom = SliderThumbCentre(s, 0);
  uint32_t colour = PaintAccentTint(0.45f);
  PaintRoundRect(c, s.cx - s.bandWidth / 2, centre - s.bandWidth / 2, s.bandWidth, bottom - centre + s.bandWidth,
                 s.bandWidth / 2, colour);
  PaintRoundRect(c, s.cx - s.markWidth / 2, centre - s.markHeight / 2, s.markWidth, s.markHeight, s.markHeight / 2,
                 colour);
}

void PaintSliderDisabled(PaintCanvas *c, int) {
  const SliderLook &s = Slider;
  SliderTrack(c, s, GrooveColour);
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
