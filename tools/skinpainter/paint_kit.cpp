// The skin painter's drawing kit: colours, filled and stroked shapes, boxes,
// fitted bitmap-font text and the stroked product name, all in design units.
#include "tools/skinpainter/paint.h"

#include <math.h>
#include <string.h>
#include <wchar.h>

#include "ui/colour.h"
#include "ui/design_units.h"
#include "ui/palette.h"
#include "ui/raster.h"
#include "ui/stroke.h"
#include "ui/text.h"

namespace {

constexpr float PI = 3.14159265f;
const int KitScales[3] = {100, 200, 300};

// Halves go up for negative values too: 2.5 gives 3 and -2.5 gives -2, where a plain cast would
// cut toward zero and shift shapes left of or above the origin differently.
int KitRound(float v) { return static_cast<int>(floorf(v + 0.5f)); }

// Fills the shape (pixels) with the paint over the canvas's pixels; the
// shape is always freed.
void KitFillShape(PaintCanvas *canvas, RastShape *shape, const RastPaint *paint) {
  // The raster canvas borrows the surface's own pixels, so fills land directly in the image. The
  // paint stays with the caller: gradient callers destroy theirs after this returns.
  RastCanvas raster{};
  raster.pixels = canvas->surface.pixels;
  // Without a raster canvas the fill never runs, so the shape has to be released here to keep the
  // promise above.
  if (!RastCanvasInit(&raster, canvas->surface.width, canvas->surface.height, true)) {
    RastShapeDestroy(shape);
    return;
  }
  RastFillShape(&raster, shape, paint, false);
  RastCanvasDestroy(&raster);
}

// Splits a colour into its low 24 bits and an opacity from the top byte: 0x80ff0000 becomes colour
// 0xff0000 with alpha 128/255, about 0.5.
RastPaint KitSolid(uint32_t colour) {
  RastPaint paint{};
  paint.kind = RAST_PAINT_SOLID;
  paint.colour = colour & 0xffffff;
  paint.alpha = static_cast<float>(colour >> 24) / 255.0f;
  return paint;
}

// Strokes a path already in pixels with a width in design units, half of it on either side: width
// 2.8 at k = 2 reaches 2.8 pixels each way. It destroys the path, so callers must not touch or
// free it afterwards.
void KitStroke(PaintCanvas *canvas, RastPath *path, float width, uint32_t colour, int cap, int join) {
  RastStrokeStyle style{{width * canvas->k / 2, width * canvas->k / 2}, join, 2.0f, cap};
  RastShape shape = RastStrokePath(path, &style, true);
  RastPathDestroy(path);
  RastPaint paint = KitSolid(colour);
  KitFillShape(canvas, &shape, &paint);
}

// A full circle as one closed contour in pixels; reversed runs the other way
// round, which cuts holes under the non-zero rule.
void KitCircle(RastPath *path, const PaintCanvas *canvas, float cx, float cy, float r, bool reversed) {
  float k = canvas->k;
  if (reversed)
    RastPathAddArc(path, cx * k, cy * k, r * k, 2 * PI, 0);
  else
    RastPathAddArc(path, cx * k, cy * k, r * k, 0, 2 * PI);
  RastPathEndContour(path);
}

// A radial gradient paint around (gx, gy) reaching its last stop at radius R (pixels).
RastPaint KitRadial(float gx, float gy, float R, const RastGradientStop *stops, int count) {
  RastPaint paint{};
  paint.kind = RAST_PAINT_RADIAL;
  RastRampBuild(&paint, stops, count, false);
  // The matrix takes a pixel to gradient space, where the last stop lies at distance 1. The 0.5
  // samples at the pixel's centre: with gx = 10 and R = 20, pixel 29 maps to (29.5 - 10) / 20 =
  // 0.975. R must not be zero. The ramp built above is the caller's to release with
  // RastPaintDestroy.
  paint.matrix[0] = 1.0f / R;
  paint.matrix[1] = 0;
  paint.matrix[2] = (0.5f - gx) / R;
  paint.matrix[3] = 0;
  paint.matrix[4] = 1.0f / R;
  paint.matrix[5] = (0.5f - gy) / R;
  paint.spread = RAST_SPREAD_PAD;
  return paint;
}

int KitAdvance(const uint8_t *glyphs, const wchar_t *text, int length) {
  int sum = 0;
  for (int i = 0; i < length; i++) sum += FontGlyphRead(glyphs, text[i]).advance;
  return sum;
}

// Width in design units of the first length characters: the widest of the
// three scales, rounded up, so a text that fits fits at every scale.
float KitTextWidth(const wchar_t *text, int length, int fontClass) {
  float widest = 0;
  for (int scale : KitScales) {
    int lineHeight;
    const uint8_t *glyphs = FontSelectAtScale(fontClass, scale, &lineHeight, nullptr);
    // A missing font measures 0 and so counts as fitting; KitTextDraw makes its own check and
    // draws nothing if it finds no font either.
    if (!glyphs) return 0;
    float w = static_cast<float>(KitAdvance(glyphs, text, length)) * 100.0f / static_cast<float>(scale);
    if (w > widest) widest = w;
  }
  return widest;
}

void KitTextDraw(PaintCanvas *canvas, const wchar_t *text, int length, float x, float y, float w, float h,
                 uint32_t colour, int align, int fontClass) {
  int lineHeight, textHeight;
  const uint8_t *glyphs = FontSelectAtScale(fontClass, canvas->scale, &lineHeight, &textHeight);
  if (!glyphs) return;
  float k = canvas->k;
  int sum = KitAdvance(glyphs, text, length);
  int X = KitRound(x * k);
  // Centres the text height on the middle of the box, in whole pixels, since glyphs are placed at
  // integer positions.
  int top = KitRound(y * k + h * k / 2) - textHeight / 2;
  int pen = X;
  // The box's middle is rounded first, then half the run is taken off: x = 10, w = 40, k = 2 and a
  // run of 31 pixels start at 60 - 15 = 45. Any other alignment value keeps the left edge.
  if (align == TEXT_ALIGN_CENTRE) pen = KitRound((x + w / 2) * k) - sum / 2;
  if (align == TEXT_ALIGN_RIGHT) pen = KitRound((x + w) * k) - sum;
  for (int i = 0; i < length; i++)
    pen += DrawGlyph(&canvas->surface, TextFontTable(), glyphs, pen, top, text[i], colour, nullptr);
}

// Lettering: the strokes of each letter of the product name on a unit grid,
// capital height 1, baseline at 0, y growing downward.
constexpr float LETTER_X_HEIGHT = 0.70f;
constexpr float LETTER_GAP = 0.17f;

// Maps the letter grid to pixels. The path is borrowed: the letters only add contours to it, and
// whoever made the pen strokes or destroys it.
struct LetterPen {
  RastPath *path;
  float x0, y0, size;  // pixels: origin and capital height
};

void LetterPoint(LetterPen *pen, float u, float v) {
  RastPathAddPoint(pen->path, pen->x0 + u * pen->size, pen->y0 + v * pen->size);
}

// Only centre and radius are scaled. With y growing downward, rising angles run clockwise on
// screen: 0 is right, PI / 2 is down.
void LetterArc(LetterPen *pen, float cu, float cv, float r, float a0, float a1) {
  RastPathAddArc(pen->path, pen->x0 + cu * pen->size, pen->y0 + cv * pen->size, r * pen->size, a0, a1);
}

// Lifts the pen. Without it the next stroke would be joined to this one by a line.
void LetterEnd(LetterPen *pen) { RastPathEndContour(pen->path); }

// Draws letter c at unit offset u and returns its advance.
float LetterStrokes(LetterPen *pen, char c, float u) {
  const float X = LETTER_X_HEIGHT, r = X / 2;
  switch (c) {
    case 'S':
      // The upper bowl runs counterclockwise and ends at its lowest point, (0.25, -0.5), which is
      // exactly where the lower bowl starts clockwise, so the two arcs form one continuous stroke.
      LetterArc(pen, u + 0.25f, -0.75f, 0.25f, -0.5f, -1.5f * PI);
      LetterArc(pen, u + 0.25f, -0.25f, 0.25f, -0.5f * PI, PI - 0.5f);
      LetterEnd(pen);
      return 0.5f;
    case 'o':
      LetterArc(pen, u + r, -r, r, 0, 2 * PI);
      LetterEnd(pen);
      return X;
    case 'l':
      LetterPoint(pen, u, -1.04f);
      LetterPoint(pen, u, 0);
      LetterEnd(pen);
      // A single upright has no width between centre lines; the gap and weight added by the caller
      // are its whole spacing.
      return 0;
    case 'v':
      LetterPoint(pen, u, -X);
      LetterPoint(pen, u + 0.31f, 0);
      LetterPoint(pen, u + 0.62f, -X);
      LetterEnd(pen);
      return 0.62f;
    case 'a':
      LetterArc(pen, u + r, -r, r, 0, 2 * PI);
      LetterEnd(pen);
      LetterPoint(pen, u + X, -X);
      LetterPoint(pen, u + X, 0);
      LetterEnd(pen);
      return X;
    case 'n':
      LetterPoint(pen, u, -X);
      LetterPoint(pen, u, 0);
      LetterEnd(pen);
      // The arch begins on the stem at its own centre height, rises to the x-height and comes down
      // 0.58 to the right, twice its radius.
      LetterPoint(pen, u, -X + 0.29f);
      LetterArc(pen, u + 0.29f, -X + 0.29f, 0.29f, PI, 2 * PI);
      LetterPoint(pen, u + 0.58f, 0);
      LetterEnd(pen);
      return 0.58f;
    case 'e':
      // The bar and the bowl as strokes of their own: one stroke turning the
      // sharp corner between them would fold its inner side.
      LetterPoint(pen, u + 0.03f, -r);
      LetterPoint(pen, u + X, -r);
      LetterEnd(pen);
      // Runs counterclockwise from the bar's right end and stops 0.8 radians short of a full turn,
      // which leaves the opening at the lower right.
      LetterArc(pen, u + r, -r, r, 0, -2 * PI + 0.8f);
      LetterEnd(pen);
      return X;
    default:
      // A character without strokes draws nothing, yet the callers still add a gap for it.
      return 0;
  }
}

const char LetteringWord[] = "Solvane";

}  // namespace

uint32_t PaintColour(int paletteIndex) { return PaletteSwapRedBlue(PaletteDefaults[paletteIndex]); }

// Forces full alpha whatever the palette entry holds.
uint32_t PaintOpaque(int paletteIndex) { return PaintColour(paletteIndex) | 0xff000000u; }

// Mixes each of the four bytes, alpha included: 0x40 toward 0xff at t = 0.45 is 64 + 191 * 0.45 =
// 149.95, stored as 150. A t outside 0..1 extrapolates, and the clamp keeps a byte from spilling
// into its neighbour.
uint32_t PaintMix(uint32_t from, uint32_t to, float t) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    float a = static_cast<float>(from >> shift & 0xff), b = static_cast<float>(to >> shift & 0xff);
    int v = KitRound(a + (b - a) * t);
    out |= static_cast<uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v) << shift;
  }
  return out;
}

// The clamp comes before the cast, since a negative alpha would turn into a huge unsigned value.
uint32_t PaintWithAlpha(uint32_t colour, int alpha) {
  return ColourWithAlpha(colour, static_cast<uint32_t>(alpha < 0 ? 0 : alpha > 255 ? 255 : alpha));
}

uint32_t PaintAccent(void) { return PaintOpaque(PAL_ACCENT_COLOR); }

// The white is opaque, so the tint stays opaque: 0 gives the accent itself, 1 gives white.
uint32_t PaintAccentTint(float amount) { return PaintMix(PaintAccent(), 0xffffffffu, amount); }

// Takes over the path, which must already be in pixels, and destroys it once the shape is built.
// The callers therefore have no cleanup of their own.
void PaintFillPath(PaintCanvas *canvas, RastPath *path, uint32_t colour) {
  RastShape shape = RastPathFillShape(path);
  RastPathDestroy(path);
  RastPaint paint = KitSolid(colour);
  KitFillShape(canvas, &shape, &paint);
}

void PaintPolygon(PaintCanvas *canvas, const float points[][2], int n, uint32_t colour) {
  RastPath path{};
  RastPathAddPoints(&path, points, n, canvas->k, canvas->k);
  RastPathEndContour(&path);
  PaintFillPath(canvas, &path, colour);
}

void PaintRect(PaintCanvas *canvas, float x, float y, float w, float h, uint32_t colour) {
  const float points[4][2] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
  PaintPolygon(canvas, points, 4, colour);
}

void PaintRoundRect(PaintCanvas *canvas, float x, float y, float w, float h, float radius, uint32_t colour) {
  float r = radius;
  // The radius is cut to half the shorter side, so corners never overlap: 6 on a 2 by 8 box
  // becomes 1, a pill. An empty box ends up with radius 0 and goes to PaintRect.
  if (r > w / 2) r = w / 2;
  if (r > h / 2) r = h / 2;
  if (r <= 0) {
    PaintRect(canvas, x, y, w, h, colour);
    return;
  }
  float k = canvas->k;
  RastPath path{};
  // The corners go clockwise from the top right. No straight sides are added, because each arc's
  // start is joined to the end of the one before.
  RastPathAddArc(&path, (x + w - r) * k, (y + r) * k, r * k, -0.5f * PI, 0);
  RastPathAddArc(&path, (x + w - r) * k, (y + h - r) * k, r * k, 0, 0.5f * PI);
  RastPathAddArc(&path, (x + r) * k, (y + h - r) * k, r * k, 0.5f * PI, PI);
  RastPathAddArc(&path, (x + r) * k, (y + r) * k, r * k, PI, 1.5f * PI);
  RastPathEndContour(&path);
  PaintFillPath(canvas, &path, colour);
}

void PaintDisc(PaintCanvas *canvas, float cx, float cy, float r, uint32_t colour) {
  RastPath path{};
  KitCircle(&path, canvas, cx, cy, r, false);
  PaintFillPath(canvas, &path, colour);
}

// The radius is that of the band's middle: r = 3.8 and width 2.6 fill from 2.5 to 5.1. The inner
// circle runs backwards to cut the hole, so width must stay below 2 * r.
void PaintRing(PaintCanvas *canvas, float cx, float cy, float r, float width, uint32_t colour) {
  RastPath path{};
  KitCircle(&path, canvas, cx, cy, r + width / 2, false);
  KitCircle(&path, canvas, cx, cy, r - width / 2, true);
  PaintFillPath(canvas, &path, colour);
}

void PaintArc(PaintCanvas *canvas, float cx, float cy, float r, float a0, float a1, float width, uint32_t colour,
              bool roundCaps) {
  // No sweep draws nothing, not even the round caps; a caller that wants a dot there has to paint
  // a disc. A negative sweep is fine and runs counterclockwise.
  if (fabsf(a1 - a0) < 1e-4f) return;
  float k = canvas->k;
  RastPath path{};
  RastPathAddArc(&path, cx * k, cy * k, r * k, a0, a1);
  KitStroke(canvas, &path, width, colour, roundCaps ? RAST_CAP_ROUND : RAST_CAP_BUTT, RAST_JOIN_ROUND);
}

void PaintLine(PaintCanvas *canvas, float x0, float y0, float x1, float y1, float width, uint32_t colour,
               bool roundCaps) {
  float k = canvas->k;
  RastPath path{};
  RastPathAddPoint(&path, x0 * k, y0 * k);
  RastPathAddPoint(&path, x1 * k, y1 * k);
  KitStroke(canvas, &path, width, colour, roundCaps ? RAST_CAP_ROUND : RAST_CAP_BUTT, RAST_JOIN_ROUND);
}

void PaintPolyline(PaintCanvas *canvas, const float points[][2], int n, float width, uint32_t colour) {
  RastPath path{};
  RastPathAddPoints(&path, points, n, canvas->k, canvas->k);
  KitStroke(canvas, &path, width, colour, RAST_CAP_ROUND, RAST_JOIN_ROUND);
}

void PaintShadedDisc(PaintCanvas *canvas, float cx, float cy, float r, float dx, float dy, uint32_t inner,
                     uint32_t outer) {
  float k = canvas->k;
  RastGradientStop stops[2] = {{inner, 0}, {outer, 1}};
  // The gradient's centre is moved by (dx, dy) while the disc stays put. The rim point farthest
  // from that centre is r plus the offset's length away, so the outer colour is reached just
  // there: r = 10 with offset (-3, -4) gives 15.
  RastPaint paint = KitRadial((cx + dx) * k, (cy + dy) * k, (r + sqrtf(dx * dx + dy * dy)) * k, stops, 2);
  RastPath path{};
  KitCircle(&path, canvas, cx, cy, r, false);
  RastShape shape = RastPathFillShape(&path);
  RastPathDestroy(&path);
  KitFillShape(canvas, &shape, &paint);
  // The paint owns its colour ramp, so it may go only after the fill has used it.
  RastPaintDestroy(&paint);
}

void PaintGlow(PaintCanvas *canvas, float cx, float cy, float r0, float r1, uint32_t colour) {
  float k = canvas->k;
  // Full colour up to r0, then a fade to nothing at r1: r0 = 2.5 and r1 = 6 put the middle stop at
  // 0.417. The last stop keeps the colour and drops only its alpha, so the fade does not darken.
  // r0 must not exceed r1, and r1 must be above zero.
  RastGradientStop stops[3] = {{colour, 0}, {colour, r0 / r1}, {colour & 0xffffff, 1}};
  RastPaint paint = KitRadial(cx * k, cy * k, r1 * k, stops, 3);
  RastPath path{};
  KitCircle(&path, canvas, cx, cy, r1, false);
  RastShape shape = RastPathFillShape(&path);
  RastPathDestroy(&path);
  KitFillShape(canvas, &shape, &paint);
  RastPaintDestroy(&paint);
}

void PaintBox(PaintCanvas *canvas, int x, int y, int w, int h, const BoxStyle *style, const void *fill,
              const void *border, const BoxGradientStop *fillStops, const BoxGradientStop *borderStops) {
  DrawSurface *s = &canvas->surface;
  BoxTarget target{BoxRect{0, s->width, 0, s->height}, s->pixels, s->width};
  int scale = canvas->scale;
  // Both edges are converted, not a position and a width, so boxes that touch in design units
  // share the same pixel edge at every scale. What fill and border point to depends on the style:
  // a BoxGradient for a gradient, a colour for a solid.
  BoxDraw(&target, DesignToPixels(x, scale), DesignToPixels(x + w, scale), DesignToPixels(y, scale),
          DesignToPixels(y + h, scale), style, fill, border, fillStops, borderStops, canvas->k);
}

void PaintGradientBox(PaintCanvas *canvas, int x, int y, int w, int h, int radius, int borderWidth, uint32_t top,
                      uint32_t bottom, uint32_t border) {
  // The style holds signed bytes, so radius and border width must stay within 127.
  int8_t b = static_cast<int8_t>(borderWidth), r = static_cast<int8_t>(radius);
  BoxStyle style = {
      {b, b, b, b}, {0, 0, 0, 0}, {r, r, r, r}, 0, BoxPaintGradient, borderWidth > 0 ? BoxPaintSolid : BoxPaintNone};
  BoxGradient gradient = {0.0f, 1.0f, 0.0f, 2, 0};
  BoxGradientStop stops[2] = {{top, 0}, {bottom, 100}};
  PaintBox(canvas, x, y, w, h, &style, &gradient, &border, stops, nullptr);
}

void PaintText(PaintCanvas *canvas, const wchar_t *const *choices, int choiceCount, float x, float y, float w, float h,
               uint32_t colour, int align, int fontClass) {
  if (choiceCount < 1) return;
  // A longer wording in a smaller class wins over a shorter wording in a larger one: every class
  // from fontClass down to 0 is tried before the next choice. Order the choices from most to least
  // wanted.
  for (int i = 0; i < choiceCount; i++) {
    int length = static_cast<int>(wcslen(choices[i]));
    for (int c = fontClass; c >= 0; c--) {
      if (KitTextWidth(choices[i], length, c) <= w) {
        KitTextDraw(canvas, choices[i], length, x, y, w, h, colour, align, c);
        return;
      }
    }
  }
  // Nothing fits: the last choice, cut, in the smallest class.
  const wchar_t *last = choices[choiceCount - 1];
  // Characters are dropped from the end until the rest fits, but one is kept even if it is wider
  // than the box.
  int length = static_cast<int>(wcslen(last));
  while (length > 1 && KitTextWidth(last, length, 0) > w) length--;
  KitTextDraw(canvas, last, length, x, y, w, h, colour, align, 0);
}

void PaintLabel(PaintCanvas *canvas, const wchar_t *text, float x, float y, float w, float h, uint32_t colour,
                int align, int fontClass) {
  PaintText(canvas, &text, 1, x, y, w, h, colour, align, fontClass);
}

// Must add up the same gaps and advances as PaintLettering, or centred lettering drifts. Height 46
// and weight 5.5 give 3.8 units of letters and six gaps of 0.17 + 5.5 / 46, about 260.2 in all.
// Height must not be zero.
float PaintLetteringWidth(float height, float weight) {
  float u = 0;
  for (int i = 0; LetteringWord[i]; i++) {
    if (i) u += LETTER_GAP + weight / height;
    // Advances without drawing: a pen on a scratch path.
    RastPath scratch{};
    // Size 1 at the origin keeps everything in letter units.
    LetterPen pen{&scratch, 0, 0, 1};
    u += LetterStrokes(&pen, LetteringWord[i], u);
    RastPathDestroy(&scratch);
  }
  return u * height + weight;
}

// y is the bottom of the ink, as the baseline's centre line lies half a weight above it. The
// height is also between centre lines, so a capital's ink is height + weight tall. Returns the
// inked width, for placing what follows.
float PaintLettering(PaintCanvas *canvas, float x, float y, float height, float weight, uint32_t colour) {
  float k = canvas->k;
  RastPath path{};
  // The strokes' centre lines start half a weight in, so the ink starts at x.
  LetterPen pen{&path, (x + weight / 2) * k, (y - weight / 2) * k, height * k};
  float u = 0;
  for (int i = 0; LetteringWord[i]; i++) {
    if (i) u += LETTER_GAP + weight / height;
    u += LetterStrokes(&pen, LetteringWord[i], u);
  }
  KitStroke(canvas, &path, weight, colour, RAST_CAP_ROUND, RAST_JOIN_ROUND);
  return u * height + weight;
}
