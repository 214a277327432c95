// The preview display: the column plot with its gradients, band and line, the
// harmonic levels through the editor's FFT, and the two slot backgrounds.
#include "editor/preview.h"

#include <math.h>

#include "ui/fft.h"
#include "ui/colour.h"
#include "ui/design_units.h"
#include "ui/palette.h"
#include "ui/surface.h"
#include "ui/ui_settings.h"

namespace {

// A slot rectangle in pixels, converted like every other design-unit fill
// (so the plot and its background agree); sums are taken in 64 bits.
struct PreviewPixels {
  int64_t left, top, width, height;
};

PreviewPixels PreviewToPixels(int32_t x, int32_t y, int32_t w, int32_t h) {
  int s = UISettings.UIScale;
  return {DesignToPixels(x, s), DesignToPixels(y, s), DesignToPixels(w, s), DesignToPixels(h, s)};
}

// Half the slot height in pixels: h × scale / 200 with the same wrapping product.
int64_t PreviewHalfHeight(int32_t h) {
  return static_cast<int>(static_cast<uint32_t>(h) * static_cast<uint32_t>(UISettings.UIScale)) / 200;
}

// x + d in wrapping 32-bit arithmetic, as the design-unit conversion itself wraps.
int32_t PreviewWrapAdd(int32_t x, int32_t d) {
  return static_cast<int32_t>(static_cast<uint32_t>(x) + static_cast<uint32_t>(d));
}

bool PreviewInsideSurface(const DrawSurface *surface, const PreviewPixels &p) {
  if (!surface->pixels) return false;
  return p.left >= 0 && p.top >= 0 && p.width >= 1 && p.height >= 1 && p.left + p.width <= surface->width &&
         p.top + p.height <= surface->height;
}

// Alpha byte of a gradient row: an integer base times the factor, truncated,
// limited to 0..255 (a NaN factor gives 0).
uint32_t PreviewAlpha(int64_t base, float factor) {
  float alpha = static_cast<float>(base) * factor;
  if (!(alpha > 0)) return 0;
  if (alpha >= 255) return 255;
  return static_cast<uint32_t>(alpha);
}

// Columns whose rows are worked out before their bands are drawn.
constexpr int64_t PREVIEW_PLOT_MAX_COLUMNS = 1024;

// The row of one plot column.
int64_t PreviewColumnRow(const float *values, int64_t column, int64_t width, float divisor, int64_t top, int64_t half,
                         int64_t bottom) {
  float f = static_cast<float>(column * PREVIEW_VALUE_COUNT) / static_cast<float>(width);
  float low = floorf(f);
  int64_t a = static_cast<int64_t>(low), b = static_cast<int64_t>(ceilf(f));
  a = a < 0 ? 0 : a > PREVIEW_VALUE_COUNT - 1 ? PREVIEW_VALUE_COUNT - 1 : a;
  b = b < 0 ? 0 : b > PREVIEW_VALUE_COUNT - 1 ? PREVIEW_VALUE_COUNT - 1 : b;
  float g = f - low;
  float v = -((1 - g) * values[a] + g * values[b]) / divisor;
  if (v != v) v = 0;
  if (v < -1) v = -1;
  if (v > 1) v = 1;
  int64_t row = top + half + static_cast<int64_t>(truncf(v * static_cast<float>(half)));
  if (row == bottom) row = bottom - 1;
  return row;
}

// Blends rows from..to (inclusive, either order) of one column, clipped to
// the rows first..last of the band being drawn; colours holds each band row's
// colour (null: the colour itself, opaque).
void PreviewColumnSpan(DrawSurface *surface, int64_t column, int64_t from, int64_t to, int64_t bandTop,
                       int64_t bandLast, const uint32_t *colours, uint32_t colour) {
  int64_t first = from < to ? from : to, last = from < to ? to : from;
  if (first < bandTop) first = bandTop;
  if (last > bandLast) last = bandLast;
  uint32_t *pixel = &surface->pixels[column + first * surface->width];
  for (int64_t k = first; k <= last; k++, pixel += surface->width)
    DrawBlendPixel(pixel, colours ? colours[k - bandTop] : colour);
}

// The plot is drawn in bands of rows; each row's gradient colours depend on
// the row alone, so they are worked out once per band instead of per pixel.
constexpr int64_t PreviewBandRows = 256;

struct PreviewBand {
  uint32_t above[PreviewBandRows];  // the gradient from the top towards the baseline
  uint32_t below[PreviewBandRows];  // the gradient from the baseline to the bottom
  uint32_t band[PreviewBandRows];   // the band between the trace and the baseline
};

}  // namespace

void PreviewPlot(EditorState *editor, int32_t x, int32_t y, int32_t w, int32_t h,
                 const float values[PREVIEW_VALUE_COUNT], int32_t baselineMode, float alphaFactor, float divisor,
                 bool drawBackground, uint32_t colour, bool startFromFirst) {
  DrawSurface *surface = &editor->surface;
  if (drawBackground && surface->pixels)
    DrawFillRectScaled(surface, x, y, w, h, Palette[PAL_PREVIEW_BACKGROUND_NORMAL]);
  PreviewPixels p = PreviewToPixels(x, y, w, h);
  if (!PreviewInsideSurface(surface, p)) return;
  int64_t top = p.top, bottom = p.top + p.height;
  int64_t half = PreviewHalfHeight(h);
  int64_t distance = baselineMode == PREVIEW_BASELINE_BOTTOM ? p.height : p.height / 2;
  int64_t baseline = top + distance;
  // A slot one pixel high has no distance to its centre line; divide by 1 instead of 0.
  int64_t divide = distance > 0 ? distance : 1;
  int64_t previous = startFromFirst ? PreviewColumnRow(values, 0, p.width, divisor, top, half, bottom) : baseline;
  int64_t rows[PREVIEW_PLOT_MAX_COLUMNS], starts[PREVIEW_PLOT_MAX_COLUMNS];
  PreviewBand colours;
  for (int64_t first = 0; first < p.width; first += PREVIEW_PLOT_MAX_COLUMNS) {
    int64_t count = p.width - first < PREVIEW_PLOT_MAX_COLUMNS ? p.width - first : PREVIEW_PLOT_MAX_COLUMNS;
    for (int64_t c = 0; c < count; c++) {
      starts[c] = previous;
      rows[c] = PreviewColumnRow(values, first + c, p.width, divisor, top, half, bottom);
      previous = rows[c];
    }
    for (int64_t bandTop = top; bandTop < bottom; bandTop += PreviewBandRows) {
      int64_t bandLast = bandTop + PreviewBandRows - 1 < bottom - 1 ? bandTop + PreviewBandRows - 1 : bottom - 1;
      for (int64_t k = bandTop; k <= bandLast; k++) {
        int64_t away = k > baseline ? k - baseline : baseline - k;
        colours.above[k - bandTop] = ColourWithAlpha(colour, PreviewAlpha(85 * (k - top) / divide, alphaFactor));
        colours.below[k - bandTop] =
            bottom != baseline
                ? ColourWithAlpha(colour, PreviewAlpha(85 - 85 * (k - baseline) / (bottom - baseline), alphaFactor))
                : 0;
        colours.band[k - bandTop] = ColourWithAlpha(colour, PreviewAlpha(160 * away / divide + 90, alphaFactor));
      }
      for (int64_t c = 0; c < count; c++) {
        int64_t column = p.left + first + c, row = rows[c];
        PreviewColumnSpan(surface, column, top, row < baseline ? row : baseline, bandTop, bandLast, colours.above,
                          colour);
        if (bottom != baseline)
          PreviewColumnSpan(surface, column, row > baseline ? row : baseline, bottom, bandTop, bandLast, colours.below,
                            colour);
        if (row != baseline)
          PreviewColumnSpan(surface, column, row, baseline, bandTop, bandLast, colours.band, colour);
        PreviewColumnSpan(surface, column, row, starts[c], bandTop, bandLast, nullptr, colour | 0xff000000u);
      }
    }
  }
}

bool PreviewHarmonicLevels(const FftPlan *plan, const float samples[PREVIEW_VALUE_COUNT], float gain,
                           float levels[PREVIEW_HARMONIC_COUNT]) {
  if (plan->size != PREVIEW_FFT_SIZE || !plan->twiddles || !plan->bitReverse) return false;
  FftComplex input[PREVIEW_FFT_SIZE], output[PREVIEW_FFT_SIZE];
  for (int32_t i = 0; i < PREVIEW_FFT_SIZE; i++) input[i] = {samples[i], 0.0f};
  FftPlanExecute(plan, input, output);
  for (int32_t bin = 0; bin < PREVIEW_HARMONIC_COUNT; bin++) {
    float power = output[bin].re * output[bin].re + output[bin].im * output[bin].im;
    float level = logf(power) * gain - 1;
    // Limited with comparisons that keep NaN; the plot reads NaN as 0.
    if (level < -0.99f) level = -0.99f;
    if (level > 0.99f) level = 0.99f;
    levels[bin] = level;
  }
  return true;
}

void PreviewDrawSpectrum(EditorState *editor, int32_t x, int32_t y, int32_t w, int32_t h,
                         const float samples[PREVIEW_VALUE_COUNT], bool drawBackground, float gain, float divisor,
                         uint32_t colour) {
  float levels[PREVIEW_HARMONIC_COUNT];
  if (!PreviewHarmonicLevels(&editor->fftPlan, samples, gain, levels)) {
    if (drawBackground && editor->surface.pixels)
      DrawFillRectScaled(&editor->surface, x, y, w, h, Palette[PAL_PREVIEW_BACKGROUND_NORMAL]);
    return;
  }
  float values[PREVIEW_VALUE_COUNT];
  for (int32_t i = 0; i < PREVIEW_VALUE_COUNT; i++) values[i] = levels[i / 4];
  PreviewPlot(editor, x, y, w, h, values, PREVIEW_BASELINE_BOTTOM, 1.0f, divisor, drawBackground, colour, true);
}

void PreviewSlotDraw(EditorState *editor, const PreviewSlot *slot, const float samples[PREVIEW_VALUE_COUNT],
                     bool drawBackground, float alphaFactor, float harmonicGain, float divisor) {
  uint32_t colour = slot->colour ? *slot->colour : PREVIEW_NO_COLOUR;
  if (slot->harmonicMode)
    PreviewDrawSpectrum(editor, slot->x, slot->y, slot->w, slot->h, samples, drawBackground, harmonicGain, divisor,
                        colour);
  else
    PreviewPlot(editor, slot->x, slot->y, slot->w, slot->h, samples, PREVIEW_BASELINE_CENTRE, alphaFactor, divisor,
                drawBackground, colour, false);
}

void PreviewDrawBackground(EditorState *editor, int32_t x, int32_t y, int32_t w, int32_t h) {
  DrawSurface *surface = &editor->surface;
  if (!surface->pixels) return;
  DrawFillRectScaled(surface, x, y, w, h, Palette[PAL_PREVIEW_BACKGROUND_NORMAL]);
  PreviewPixels p = PreviewToPixels(x, y, w, h);
  if (!PreviewInsideSurface(surface, p)) return;
  uint32_t grid = Palette[PAL_PREVIEW_BACKGROUND_GRID];
  for (int64_t row = p.top; row < p.top + p.height; row += 2)
    for (int64_t column = p.left; column < p.left + p.width; column += 2)
      surface->pixels[column + row * surface->width] = grid;
}

void PreviewDrawDisabled(EditorState *editor, int32_t x, int32_t y, int32_t w, int32_t h) {
  DrawSurface *surface = &editor->surface;
  if (!surface->pixels) return;
  PreviewPixels p =
      PreviewToPixels(PreviewWrapAdd(x, 2), PreviewWrapAdd(y, 2), PreviewWrapAdd(w, -4), PreviewWrapAdd(h, -4));
  // Clipped to the surface: the hatch has no inside test of its own.
  int64_t left = p.left < 0 ? 0 : p.left, top = p.top < 0 ? 0 : p.top;
  int64_t right = p.left + p.width, bottom = p.top + p.height;
  if (right > surface->width) right = surface->width;
  if (bottom > surface->height) bottom = surface->height;
  uint32_t hatch = Palette[PAL_PREVIEW_BACKGROUND_DISABLED];
  for (int64_t row = top; row < bottom; row++)
    for (int64_t column = left; column < right; column++)
      if ((row + column) % 4 == 0) surface->pixels[column + row * surface->width] = hatch;
}

int32_t PreviewSlotAt(const EditorState *editor, int32_t x, int32_t y) {
  for (int32_t i = 0; i < PREVIEW_SLOT_COUNT; i++) {
    const PreviewSlot *slot = &editor->previewSlots[i];
    if (int64_t{x} >= slot->x && int64_t{x} < int64_t{slot->x} + slot->w && int64_t{y} >= slot->y &&
        int64_t{y} < int64_t{slot->y} + slot->h)
      return i;
  }
  return -1;
}

void PreviewSamplesFromRing(const FeedbackFloat ring[FEEDBACK_SCOPE_SIZE], float samples[PREVIEW_VALUE_COUNT]) {
  for (int32_t i = 0; i < PREVIEW_VALUE_COUNT; i++) samples[i] = FeedbackGet(ring[i]);
}
