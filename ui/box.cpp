// The styled box painter: straight strips and bands as rectangle fills, the
// corner squares supersampled 8 × 8 (or read by distance for soft boxes).
#include "ui/box.h"

#include <limits.h>
#include <math.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>

#include "ui/colour.h"
#include "ui/design_units.h"
#include "ui/ui_settings.h"
#include "ui/surface.h"

namespace {

// Draws a box as abutting axis-aligned rectangles plus four corner squares, so that the costly
// per-sample work is confined to the corners. BoxDrawAccent goes through BoxDrawScaled, which
// turns design units into pixels and calls BoxDraw. BoxDraw settles edges, paints, radii and
// borders in that order, then sends strips and bands to BoxFillRect and the squares to BoxCorner
// or BoxSoftCorner. Gradients are baked into 256-entry tables by BoxGradientBuild and read through
// an 8.24 position, whose origin and steps BoxDraw sets before drawing. Pixel writes are clipped
// to the target's clip rectangle first.
const float FixedOne = 16777216.0f;  // 1.0 in 8.24 fixed point
const int FixedOneInt = 1 << 24;

// Float to int toward zero; values beyond the int range saturate and NaN
// gives 0, so no conversion is undefined.
int BoxTruncate(float value) {
  // NaN is the only value unequal to itself. It has to be caught here, because both range tests
  // below are false for it and it would reach the cast.
  if (value != value) return 0;
  // The bound is 2^31 because a float cannot hold INT_MAX exactly; 2^31 itself is already out of
  // range, hence >=.
  if (value >= 2147483648.0f) return INT_MAX;
  if (value <= -2147483648.0f) return INT_MIN;
  return static_cast<int>(value);
}

// Edges and sizes are kept within ±2^24 pixels, so sums of them and the
// squared sample distances of corners cannot overflow.
const int SizeLimit = 1 << 24;

// Serves both as a clamp, for radii and borders, and as a range test, where BoxDraw compares an
// edge with its limited value.
int Limit(int value) { return value > SizeLimit ? SizeLimit : value < -SizeLimit ? -SizeLimit : value; }

int Max(int a, int b) { return a > b ? a : b; }
int Min(int a, int b) { return a < b ? a : b; }

// The row is widened before the multiplication, so a large y times stride does not overflow int.
// There is no bounds check: callers pass coordinates already intersected with the clip, and the
// clip must lie inside the pixel buffer.
uint32_t *PixelAt(BoxTarget *target, int x, int y) {
  return target->pixels + (static_cast<ptrdiff_t>(y) * target->stride + x);
}

// The table index of an 8.24 position.
int FixedIndex(int32_t p) {
  // Positions before the start hold the first entry and those near or past the end hold the last.
  // Half way, 0x800000, gives entry 128, while 1.0 is 0x1000000 and would give 256, one past the
  // table, without the clamp.
  if (p < 0) return 0;
  if (p < 0xff0000) return p >> 16;
  return 255;
}

// The 8.24 position at pixel (x, y), in wrapping 32-bit arithmetic.
uint32_t GradientPosition(const BoxGradientTable *table, int x, int y) {
  // Unsigned arithmetic makes overflow wrap instead of being undefined. Pixels left of or above
  // the origin still work: their difference wraps, and the sum read back as int32_t is the
  // expected negative or positive position.
  uint32_t dy = static_cast<uint32_t>(y) - static_cast<uint32_t>(table->originY);
  uint32_t dx = static_cast<uint32_t>(x) - static_cast<uint32_t>(table->originX);
  return dy * static_cast<uint32_t>(table->stepY) + static_cast<uint32_t>(table->stepX) * dx +
         static_cast<uint32_t>(table->start);
}

// Looks at the whole table, not just the entries a box will reach, so the flag stays valid when
// BoxDraw later changes steps and origins. It must run again whenever entries change, since
// BoxFillRect overwrites pixels without blending when it is set.
void TableUpdateOpaque(BoxGradientTable *table) {
  table->opaque = 1;
  for (int i = 0; i < 256; i++)
    if (ColourAlpha(table->entries[i]) < 255) table->opaque = 0;
}

struct FalloffTable {
  float entries[256];
  FalloffTable() {
    // A bell curve over the border band: entry 0 is 1.0, entry 64 about 0.57 and entry 128 about
    // 0.11.
    for (int i = 0; i < 255; i++) {
      double x = i / 256.0;
      entries[i] = static_cast<float>(exp(-9.0 * x * x));
    }
    // The curve would still be slightly above zero here. Forcing 0 matters because FixedIndex maps
    // everything beyond the band to this entry, so pixels outside the fade get nothing.
    entries[255] = 0.0f;
  }
};

}  // namespace

float BoxSoftFalloff(int index) {
  static const FalloffTable table;
  if (index < 0 || index > 255) return 0.0f;
  return table.entries[index];
}

uint32_t BoxGradientLookup(const BoxGradientTable *table, int x, int y) {
  return table->entries[FixedIndex(static_cast<int32_t>(GradientPosition(table, x, y)))];
}

// Resets the origin to 0, so a caller drawing elsewhere must set originX and originY afterwards,
// as BoxDraw does. With fewer than two stops or no stop array the table stays transparent.
void BoxGradientBuild(BoxGradientTable *table, const BoxGradient *gradient, int width, int height,
                      const BoxGradientStop *stops) {
  memset(table->entries, 0, sizeof table->entries);
  table->opaque = 1;
  table->start = BoxTruncate(gradient->start * FixedOne);
  // A box one pixel wide or high has no second column or row: step 0.
  table->stepX = width > 1 ? BoxTruncate(gradient->dx / static_cast<float>(width - 1) * FixedOne) : 0;
  // Dividing by size minus one makes the last row or column land on the full distance. With dy 1.0
  // and height 5 the step is 4194304, so row 4 reaches 1.0 and reads entry 255.
  table->stepY = height > 1 ? BoxTruncate(gradient->dy / static_cast<float>(height - 1) * FixedOne) : 0;
  table->originX = 0;
  table->originY = 0;
  int count = gradient->stopCount;
  if (count >= 2 && stops) {
    for (int i = 0; i + 1 < count; i++) {
      uint32_t words[2] = {stops[i].colour, stops[i + 1].colour};
      // Fading to or from transparent keeps the hue of the visible end.
      if (ColourAlpha(words[0]) && !ColourAlpha(words[1])) words[1] = ColourWithAlpha(words[0], 0);
      if (!ColourAlpha(words[0]) && ColourAlpha(words[1])) words[0] = ColourWithAlpha(words[1], 0);
      float c0[4], c1[4];
      for (int ch = 0; ch < 4; ch++) {
        c0[ch] = static_cast<float>(words[0] >> (8 * ch) & 0xff) / 255.0f;
        c1[ch] = static_cast<float>(words[1] >> (8 * ch) & 0xff) / 255.0f;
      }
      // The first segment starts at 0 and the last ends at 1 whatever their stops say, and
      // neighbours share a boundary, so no entry is left unfilled. Stops at 0, 50 and 100 give
      // entries 0 to 127 and 128 to 255.
      float a = i == 0 ? 0.0f : static_cast<float>(stops[i].position) / 100.0f;
      float b = i + 2 == count ? 1.0f : static_cast<float>(stops[i + 1].position) / 100.0f;
      int lo = Max(0, BoxTruncate(a * 256.0f));
      int hi = Min(BoxTruncate(b * 256.0f), 256);
      // One less than the entry count, so that the segment's last entry reaches t = 1 and shows
      // the end colour exactly. For entries 0 to 127 the span is 127.
      int span = hi - lo - 1;
      for (int j = 0; lo + j < hi; j++) {
        // A segment of one entry takes its start colour.
        float t = span > 0 ? static_cast<float>(j) / static_cast<float>(span) : 0.0f;
        if (t < 0.0f) t = 0.0f;
        if (t > 1.0f) t = 1.0f;
        uint32_t entry = 0;
        for (int ch = 0; ch < 4; ch++) {
          // The squared mix applies to the three colour channels only; the top byte, alpha, is
          // interpolated linearly in both modes.
          float v = (gradient->flags & BoxGradientSquared) && ch < 3 ? LerpSquared(c0[ch], c1[ch], t)
                                                                     : c0[ch] + (c1[ch] - c0[ch]) * t;
          int level = BoxTruncate(v * 255.0f);
          level = Min(Max(level, 0), 255);
          entry |= static_cast<uint32_t>(level) << (8 * ch);
        }
        table->entries[lo + j] = entry;
      }
    }
  }
  // Every entry counts, so a table without a gradient (all transparent) is
  // blended, which draws nothing, rather than stored.
  TableUpdateOpaque(table);
}

void BoxFillRect(BoxTarget *target, int left, int right, int top, int bottom, int kind, const uint32_t *colour,
                 const BoxGradientTable *table) {
  // Empty or inverted rectangles end here, which lets BoxDraw pass bands that have collapsed
  // without testing them.
  BoxRect r = RectIntersect(BoxRect{left, right, top, bottom}, target->clip);
  if (r.right <= r.left || r.bottom <= r.top) return;
  if (kind == BoxPaintSolid) {
    if (!colour) return;
    uint32_t c = *colour;
    uint32_t a = ColourAlpha(c);
    if (a == 0) return;
    for (int y = r.top; y < r.bottom; y++) {
      uint32_t *pixel = PixelAt(target, r.left, y);
      if (a == 255)
        for (int x = 0; x < r.right - r.left; x++) pixel[x] = c;
      else
        for (int x = 0; x < r.right - r.left; x++) DrawBlendPixel(pixel + x, c);
    }
  } else if (kind == BoxPaintGradient) {
    if (!table) return;
    uint32_t step = static_cast<uint32_t>(table->stepX);
    for (int y = r.top; y < r.bottom; y++) {
      uint32_t *pixel = PixelAt(target, r.left, y);
      // The position is computed once per row from the clipped left edge, then stepped. Clipping
      // therefore hides part of a gradient without shifting it.
      uint32_t p = GradientPosition(table, r.left, y);
      for (int x = 0; x < r.right - r.left; x++, p += step) {
        uint32_t c = table->entries[FixedIndex(static_cast<int32_t>(p))];
        if (table->opaque)
          pixel[x] = c;
        else
          DrawBlendPixel(pixel + x, c);
      }
    }
  }
}

// Scales two lengths that share an edge of length n, keeping their proportion: 30 and 10 on an
// edge of 20 become 15 and 5. Pairs that fit are left untouched.
void BoxShrinkPair(int *p, int *q, int n) {
  if (*p + *q <= n) return;
  float share = static_cast<float>(*p) / static_cast<float>(*p + *q);
  float length = static_cast<float>(n);
  *p = BoxTruncate(share * length);
  *q = BoxTruncate((1.0f - share) * length);
}

// The centre is given relative to the square's left and top. Each pixel is split into 64 samples,
// sorted by squared distance into fill, border and outside; the counts become the coverage of each
// paint.
void BoxCorner(BoxTarget *target, BoxRect square, int centreX, int centreY, int borderWidth, int radius, int fillKind,
               uint32_t fillColour, int borderKind, uint32_t borderColour, const BoxGradientTable *fillTable,
               const BoxGradientTable *borderTable) {
  if (radius > SizeLimit || radius < -SizeLimit || borderWidth > SizeLimit || borderWidth < -SizeLimit) return;
  // Distances are in eighths of a pixel to match the samples. Radius 6 with border 2 gives circles
  // of 48 and 32. A border as wide as the radius or wider gives inner 0, since a negative value
  // would become positive when squared and turn border into fill.
  int64_t outer = 8 * static_cast<int64_t>(radius);
  int64_t inner = 8 * static_cast<int64_t>(borderWidth) < outer ? outer - 8 * static_cast<int64_t>(borderWidth) : 0;
  int64_t outer2 = outer * outer, inner2 = inner * inner;
  // No sample farther than both circles on either axis counts.
  int64_t reach = llabs(outer) > llabs(inner) ? llabs(outer) : llabs(inner);
  BoxRect r = RectIntersect(square, target->clip);
  for (int py = r.top; py < r.bottom; py++) {
    for (int px = r.left; px < r.right; px++) {
      int nf = 0, nb = 0;
      int64_t baseX = 8 * (static_cast<int64_t>(px) - square.left - centreX);
      int64_t baseY = 8 * (static_cast<int64_t>(py) - square.top - centreY);
      // Besides saving work, this bounds the coordinates before they are squared, so the sum below
      // fits in 64 bits even for a square far from its centre.
      if (baseX > reach || baseX + 7 < -reach || baseY > reach || baseY + 7 < -reach) continue;
      for (int k = 0; k < 8; k++) {
        int64_t y = baseY + k;
        for (int j = 0; j < 8; j++) {
          int64_t x = baseX + j;
          int64_t d = x * x + y * y;
          if (d <= inner2)
            nf++;
          else if (d <= outer2)
            nb++;
        }
      }
      int no = 64 - nf - nb;
      if (no == 64) continue;
      uint32_t f = 0, e = 0;
      if (fillKind == BoxPaintSolid) f = fillColour;
      if (fillKind == BoxPaintGradient && fillTable) f = BoxGradientLookup(fillTable, px, py);
      if (borderKind == BoxPaintSolid) e = borderColour;
      if (borderKind == BoxPaintGradient && borderTable) e = BoxGradientLookup(borderTable, px, py);
      // Coverage scales alpha, the shift dividing by 64 samples: 16 border samples of an opaque
      // colour give 16 * 255 >> 6 = 63.
      uint32_t edge = ColourWithAlpha(e, (static_cast<uint32_t>(nb) * ColourAlpha(e)) >> 6);
      uint32_t *pixel = PixelAt(target, px, py);
      if (no > 0 || ColourAlpha(f) != 255 || ColourAlpha(e) != 255) {
        DrawBlendPixel(pixel, ColourWithAlpha(f, (ColourAlpha(f) * static_cast<uint32_t>(nf)) >> 6));
        DrawBlendPixel(pixel, edge);
      } else if (nf == 64) {
        *pixel = f;
      } else if (nb == 64) {
        *pixel = e;
      } else {
        // The pixel is fully covered by two opaque paints, so the border is mixed into the fill
        // first and the result stored. Blending both partly covered paints onto the target would
        // let the old background show through.
        uint32_t c = f;
        DrawBlendPixel(&c, edge);
        *pixel = c;
      }
    }
  }
}

// Turns the distance from the centre into a table index: nearer than the band gives entry 0,
// beyond it entry 255. With radius 6 and band 4, a pixel at distance 3 is one pixel into the band
// and reads entry 64, as the first column of a 4 pixel strip does.
void BoxSoftCorner(BoxTarget *target, BoxRect square, int centreX, int centreY, int bandWidth, int radius,
                   const BoxGradientTable *table) {
  if (!table) return;
  float inner = static_cast<float>(radius > bandWidth ? radius - bandWidth : 0);
  float factor = static_cast<float>(bandWidth != 0 ? FixedOneInt / bandWidth : 0);
  BoxRect r = RectIntersect(square, target->clip);
  for (int py = r.top; py < r.bottom; py++) {
    float dy = static_cast<float>(static_cast<int64_t>(py) - square.top - centreY);
    for (int px = r.left; px < r.right; px++) {
      float dx = static_cast<float>(static_cast<int64_t>(px) - square.left - centreX);
      float dist = sqrtf(dy * dy + dx * dx);
      int v = BoxTruncate((dist - inner) * factor);
      DrawBlendPixel(PixelAt(target, px, py), table->entries[FixedIndex(v)]);
    }
  }
}

// The void pointers are read according to the style's kinds: a solid paint must point to a
// uint32_t colour, a gradient to a BoxGradient. Offsets, radii and borders are multiplied by scale
// here, while the edges must already be in pixels.
void BoxDraw(BoxTarget *target, int left, int right, int top, int bottom, const BoxStyle *style, const void *fillPaint,
             const void *borderPaint, const BoxGradientStop *fillStops, const BoxGradientStop *borderStops,
             float scale) {
  float s = scale;
  int L = BoxTruncate(static_cast<float>(left) + style->offsets[0] * s);
  int R = BoxTruncate(static_cast<float>(right) + style->offsets[1] * s);
  int T = BoxTruncate(static_cast<float>(top) + style->offsets[2] * s);
  int B = BoxTruncate(static_cast<float>(bottom) + style->offsets[3] * s);
  // A box with an edge beyond ±2^24 pixels is refused: no drawing is that large.
  if (L != Limit(L) || R != Limit(R) || T != Limit(T) || B != Limit(B)) return;
  // Besides skipping hidden boxes, this guarantees that W and H are positive for the gradient
  // steps and the shrinking below.
  BoxRect visible = RectIntersect(BoxRect{L, R, T, B}, target->clip);
  if (visible.right <= visible.left || visible.bottom <= visible.top) return;
  int W = R - L, H = B - T;
  bool soft = style->flags & BoxStyleSoft;

  // Paints; a missing paint or an unknown kind paints nothing.
  int fillKind = fillPaint ? style->fillKind : BoxPaintNone;
  int borderKind = borderPaint ? style->borderKind : BoxPaintNone;
  if (fillKind > BoxPaintGradient) fillKind = BoxPaintNone;
  if (borderKind > BoxPaintGradient) borderKind = BoxPaintNone;
  uint32_t fillColour = 0, borderColour = 0;
  BoxGradientTable fillTable, borderTable;
  if (fillKind == BoxPaintSolid) fillColour = *static_cast<const uint32_t *>(fillPaint);
  if (fillKind == BoxPaintGradient) {
    BoxGradientBuild(&fillTable, static_cast<const BoxGradient *>(fillPaint), W, H, fillStops);
    // The build left the origin at 0; moving it to the box's corner makes the gradient start at
    // the box rather than at the target.
    fillTable.originX = L;
    fillTable.originY = T;
  }
  if (borderKind == BoxPaintNone && fillKind == BoxPaintNone) return;
  if (borderKind == BoxPaintSolid) borderColour = *static_cast<const uint32_t *>(borderPaint);
  if (borderKind == BoxPaintSolid && soft) {
    // A soft box is one colour whose border band fades out along the falloff.
    for (int i = 0; i < 256; i++)
      borderTable.entries[i] = ColourWithAlpha(
          borderColour, static_cast<uint32_t>(BoxTruncate(BoxSoftFalloff(i) * ColourAlpha(borderColour))));
    // The steps are only neutral starting values, as each strip sets its own below. The caller's
    // fill paint is replaced too, so the interior has the same colour as the strong end of the
    // fade.
    borderTable.start = 0;
    borderTable.stepX = borderTable.stepY = 0;
    borderTable.originX = L;
    borderTable.originY = T;
    TableUpdateOpaque(&borderTable);
    borderKind = BoxPaintGradient;
    fillKind = BoxPaintSolid;
    fillColour = borderColour;
  } else if (borderKind == BoxPaintGradient) {
    BoxGradientBuild(&borderTable, static_cast<const BoxGradient *>(borderPaint), W, H, borderStops);
    borderTable.originX = L;
    borderTable.originY = T;
  }
  const BoxGradientTable *fillTablePointer = fillKind == BoxPaintGradient ? &fillTable : nullptr;
  const BoxGradientTable *borderTablePointer = borderKind == BoxPaintGradient ? &borderTable : nullptr;

  // Radii, rounded, then shrunk pair by pair where they do not fit.
  int radius[4];
  // Adding 0.5 before truncation rounds: 4.5 becomes 5. A soft box uses its first radius for all
  // corners. The height passes follow the width passes and only reduce radii that are not
  // negative, so pairs fitted to the width still fit.
  for (int i = 0; i < 4; i++) radius[i] = Limit(BoxTruncate(style->radii[soft ? 0 : i] * s + 0.5f));
  int &rTL = radius[0], &rTR = radius[1], &rBL = radius[2], &rBR = radius[3];
  BoxShrinkPair(&rTL, &rTR, W);
  BoxShrinkPair(&rBL, &rBR, W);
  BoxShrinkPair(&rTL, &rBL, H);
  BoxShrinkPair(&rTR, &rBR, H);

  // Borders, truncated, shrunk the same way.
  int border[4];
  // Truncation means a border of 1 at scale 1.5 stays 1 pixel, and at 0.75 it vanishes.
  for (int i = 0; i < 4; i++) border[i] = Limit(BoxTruncate(style->borders[soft ? 0 : i] * s));
  int &bl = border[0], &br = border[1], &bt = border[2], &bb = border[3];
  BoxShrinkPair(&bl, &br, W);
  BoxShrinkPair(&bt, &bb, H);
  // Tested after shrinking, which can itself bring a border to 0, because the strip steps below
  // divide by these widths.
  if (soft && (!bl || !br || !bt || !bb)) return;
  // Each corner takes the thicker of its two adjoining borders as its ring width.
  int tTL = Max(bl, bt), tTR = Max(bt, br), tBL = Max(bl, bb), tBR = Max(bb, br);

  auto borderFill = [&](int l, int r, int t, int b) {
    BoxFillRect(target, l, r, t, b, borderKind, &borderColour, borderTablePointer);
  };
  auto fill = [&](int l, int r, int t, int b) {
    BoxFillRect(target, l, r, t, b, fillKind, &fillColour, fillTablePointer);
  };

  // Border strips; a soft table's index grows toward the strip's outer edge.
  if (soft) {
    // The origin is the first column inside the strip, so the fade runs outward. With bl 4 the
    // columns from inside out read entries 64, 128, 192 and 255.
    borderTable.stepX = -FixedOneInt / bl;
    borderTable.originX = L + bl;
    borderTable.stepY = 0;
  }
  borderFill(L, L + bl, T + Max(bt, rTL), B - Max(bb, rBL));
  if (soft) {
    // Mirrors the left strip: the origin is the last interior column, so the strip's first column
    // is already one step into the fade. stepY is still 0 from before.
    borderTable.stepX = FixedOneInt / br;
    borderTable.originX = R - br - 1;
  }
  borderFill(R - br, R, T + Max(bt, rTR), B - Max(bb, rBR));
  if (soft) {
    // The fade now runs vertically, so stepX must be cleared or the colour would also vary along
    // the strip.
    borderTable.stepY = -FixedOneInt / bt;
    borderTable.originY = T + bt;
    borderTable.stepX = 0;
  }
  borderFill(L + rTL, R - rTR, T, T + bt);
  if (soft) {
    borderTable.stepY = FixedOneInt / bb;
    borderTable.originY = B - bb - 1;
  }
  borderFill(L + rBL, R - rBR, B - bb, B);

  // Fill bands, top to bottom, leaving the corner squares out.
  int mT = Min(rTL, rTR), MT = Max(rTL, rTR), mB = Min(rBL, rBR), MB = Max(rBL, rBR);
  // Bands split where a corner square ends. With borders of 1, a left radius of 6 and a right one
  // of 2, row T+1 runs from L+6 to R-2, rows T+2 to T+5 from L+6 to R-1, and the full width starts
  // at T+6.
  fill(L + rTL, R - rTR, T + bt, T + Max(bt, mT));
  if (rTL > rTR)
    fill(L + rTL, R - br, T + Max(bt, mT), T + Max(bt, MT));
  else
    fill(L + bl, R - rTR, T + Max(bt, mT), T + Max(bt, MT));
  fill(L + bl, R - br, T + Max(bt, MT), B - Max(bb, MB));
  if (rBL > rBR)
    fill(L + rBL, R - br, B - Max(bb, MB), B - Max(bb, mB));
  else
    fill(L + bl, R - rBR, B - Max(bb, MB), B - Max(bb, mB));
  fill(L + rBL, R - rBR, B - Max(bb, mB), B - bb);

  // Border columns below or above corners whose radius the border covers.
  if (rTL <= tTL) borderFill(L, L + rTL, T + rTL, T + tTL);
  // With borders of 4 and radius 2, the top strip stops at R-2 and the side strip starts at T+4,
  // which leaves two columns at rows T+2 and T+3 for this call.
  if (rTR <= tTR) borderFill(R - rTR, R, T + rTR, T + tTR);
  if (rBL <= tBL) borderFill(L, L + rBL, B - tBL, B - rBL);
  if (rBR <= tBR) borderFill(R - rBR, R, B - tBR, B - rBR);

  // The four corner squares.
  BoxRect squareTL{L, L + rTL, T, T + rTL}, squareTR{R - rTR, R, T, T + rTR};
  BoxRect squareBL{L, L + rBL, B - rBL, B}, squareBR{R - rBR, R, B - rBR, B};
  if (soft) {
    // A centre of -1 on the right or bottom puts the nearest pixel one step from the centre, just
    // as the radius does on the left or top, so all corners fade alike.
    BoxSoftCorner(target, squareTL, rTL, rTL, bl, rTL, borderTablePointer);
    BoxSoftCorner(target, squareTR, -1, rTR, bl, rTR, borderTablePointer);
    BoxSoftCorner(target, squareBL, rBL, -1, bl, rBL, borderTablePointer);
    BoxSoftCorner(target, squareBR, -1, -1, bl, rBR, borderTablePointer);
    return;
  }
  // Centres sit on the corner of each square that faces the box's interior: at the radius on the
  // left and top, at 0 on the right and bottom.
  BoxCorner(target, squareTL, rTL, rTL, tTL, rTL, fillKind, fillColour, borderKind, borderColour, fillTablePointer,
            borderTablePointer);
  BoxCorner(target, squareTR, 0, rTR, tTR, rTR, fillKind, fillColour, borderKind, borderColour, fillTablePointer,
            borderTablePointer);
  BoxCorner(target, squareBL, rBL, 0, tBL, rBL, fillKind, fillColour, borderKind, borderColour, fillTablePointer,
            borderTablePointer);
  BoxCorner(target, squareBR, 0, 0, tBR, rBR, fillKind, fillColour, borderKind, borderColour, fillTablePointer,
            borderTablePointer);
}

void BoxDrawScaled(DrawSurface *surface, int left, int right, int top, int bottom, const BoxStyle *style,
                   const void *fillPaint, const void *borderPaint, const BoxGradientStop *fillStops,
                   const BoxGradientStop *borderStops) {
  // The clip is the whole surface, and the width doubles as the stride, so rows must follow each
  // other without padding.
  BoxTarget target{BoxRect{0, surface->width, 0, surface->height}, surface->pixels, surface->width};
  int scale = UISettings.UIScale;
  BoxDraw(&target, DesignToPixels(left, scale), DesignToPixels(right, scale), DesignToPixels(top, scale),
          DesignToPixels(bottom, scale), style, fillPaint, borderPaint, fillStops, borderStops,
          static_cast<float>(scale) / 100.0f);
}

// The border colour is read from the settings on each call, so a changed accent shows at the next
// draw. Its address is that of a local, which is enough because BoxDraw copies the colour before
// returning. A solid border needs no stops, hence the null.
void BoxDrawAccent(DrawSurface *surface, int left, int right, int top, int bottom) {
  static const BoxStyle accentStyle = {{1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0, BoxPaintGradient, BoxPaintSolid};
  static const BoxGradient accentFill = {0.0f, 1.0f, 0.0f, 2, 0};
  static const BoxGradientStop accentStops[2] = {{0xff0c0d0e, 0}, {0xff262627, 100}};
  uint32_t border = UISettings.AccentColour;
  BoxDrawScaled(surface, left, right, top, bottom, &accentStyle, &accentFill, &border, accentStops, nullptr);
}
