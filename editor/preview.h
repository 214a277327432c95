// The preview display: oscilloscope and harmonic-level plots of 128 samples
// in a preview slot, with the slot's backgrounds.
#pragma once
#include <stdint.h>

#include "ui/preview_slot.h"
#include "engine/feedback.h"
#include "ui/editor_state.h"

constexpr int32_t PREVIEW_VALUE_COUNT = 128;
constexpr int32_t PREVIEW_HARMONIC_COUNT = 32;    // bins shown, four plot points each
constexpr uint32_t PREVIEW_NO_COLOUR = 0xff00ff;  // a slot without a colour draws magenta

// What the preview paint hook passes for its feedback traces.
constexpr float PREVIEW_TRACE_ALPHA = 0.8f;
constexpr float PREVIEW_HARMONIC_GAIN = 0.25f;
constexpr float PREVIEW_VALUE_DIVISOR = 0.5f;

enum PreviewBaseline : int32_t {
  PREVIEW_BASELINE_CENTRE = 0,
  PREVIEW_BASELINE_BOTTOM = 1,
};

// One trace in the slot according to its mode: an oscilloscope of the samples
// (centred, the given alpha factor) or their harmonic levels through the
// editor's FFT plan (bars from the bottom, alpha factor 1). A slot without a
// colour draws in PREVIEW_NO_COLOUR.
void PreviewSlotDraw(EditorState *editor, const PreviewSlot *slot, const float samples[PREVIEW_VALUE_COUNT],
                     bool drawBackground, float alphaFactor, float harmonicGain, float divisor);

// The plot (rectangle in design units): each pixel column interpolates the
// 128 values, value / divisor (limited to -1..1, NaN as 0) sets its row, and
// gradients, the band to the baseline and the line joining the columns are
// blended in colour (red, green and blue; its alpha is ignored). Nothing but
// the background is drawn unless the rectangle lies wholly inside the surface;
// every row drawn lies inside the rectangle.
void PreviewPlot(EditorState *editor, int32_t x, int32_t y, int32_t w, int32_t h,
                 const float values[PREVIEW_VALUE_COUNT], int32_t baselineMode, float alphaFactor, float divisor,
                 bool drawBackground, uint32_t colour, bool startFromFirst);

// The levels of the first 32 harmonics: level = ln(re² + im²) × gain − 1,
// limited to -0.99..0.99, each shown at four plot points. Without a built
// 128-point plan only the background (when asked) is drawn.
void PreviewDrawSpectrum(EditorState *editor, int32_t x, int32_t y, int32_t w, int32_t h,
                         const float samples[PREVIEW_VALUE_COUNT], bool drawBackground, float gain, float divisor,
                         uint32_t colour);
// The 32 levels PreviewDrawSpectrum shows, before they are spread over the
// plot points; false without a built 128-point plan.
bool PreviewHarmonicLevels(const FftPlan *plan, const float samples[PREVIEW_VALUE_COUNT], float gain,
                           float levels[PREVIEW_HARMONIC_COUNT]);

// The normal background with a grid dot on every second pixel of every second
// row (the grid only when the rectangle lies inside the surface).
void PreviewDrawBackground(EditorState *editor, int32_t x, int32_t y, int32_t w, int32_t h);
// A diagonal hatch over the rectangle shrunk by 2 units on each side: the
// pixels whose column plus row (surface coordinates) is a multiple of 4.
void PreviewDrawDisabled(EditorState *editor, int32_t x, int32_t y, int32_t w, int32_t h);

// The first slot whose rectangle (design units) holds the point; -1 for none.
int32_t PreviewSlotAt(const EditorState *editor, int32_t x, int32_t y);
// Copies one feedback oscilloscope ring into plain floats.
void PreviewSamplesFromRing(const FeedbackFloat ring[FEEDBACK_SCOPE_SIZE], float samples[PREVIEW_VALUE_COUNT]);
