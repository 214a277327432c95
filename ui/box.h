// The styled box painter: boxes with per-edge offsets and borders, per-corner
// radii, solid or gradient fills and borders, 8 × 8 supersampled corners and soft shadows.
#pragma once
#include <stdint.h>

#include "ui/rect.h"

struct DrawSurface;

// Any 32-bit pixel buffer: pixel (x, y) at pixels[x + y × stride]; nothing
// outside clip (right and bottom exclusive) is written.
struct BoxTarget {
  BoxRect clip;
  uint32_t *pixels;
  int stride;
};

// Paint kinds of a style's fill and border.
const uint8_t BoxPaintNone = 0;
const uint8_t BoxPaintSolid = 1;     // the paint points at a u32 colour
const uint8_t BoxPaintGradient = 2;  // the paint points at a BoxGradient

// BoxStyle.flags bit 0: every border takes borders[0], every radius radii[0],
// and the box is drawn soft (a shadow).
const uint8_t BoxStyleSoft = 1;

// Sizes are in design units and are multiplied by the drawing scale.
struct BoxStyle {
  int8_t borders[4];  // left, right, top, bottom
  int8_t offsets[4];  // added to the left, right, top and bottom edges
  int8_t radii[4];    // top-left, top-right, bottom-left, bottom-right
  uint8_t flags;
  uint8_t fillKind;
  uint8_t borderKind;
};

// BoxGradient.flags bit 0: red, green and blue interpolate their squares.
const uint8_t BoxGradientSquared = 1;

struct BoxGradient {
  float dx;     // change of position from the left column to the right column
  float dy;     // change from the top row to the bottom row
  float start;  // position at the top-left pixel
  uint8_t stopCount;
  uint8_t flags;
};

struct BoxGradientStop {
  uint32_t colour;
  int8_t position;  // percent, 0..100
};

// A gradient resolved for one box: colours by position × 256, positions in
// 8.24 fixed point (1.0 = 2^24).
struct BoxGradientTable {
  uint32_t entries[256];
  int start;
  int stepX, stepY;
  int originX, originY;
  uint8_t opaque;  // every entry has alpha 255
};

// exp(−9 × (index / 256)²) for 0..254 and 0 at 255: the fade of a soft border.
float BoxSoftFalloff(int index);

// The table entry for p = (y − originY) × stepY + (x − originX) × stepX + start
// (wrapping 32-bit arithmetic): index 0 below 0, p >> 16 below 0xff0000, else 255.
uint32_t BoxGradientLookup(const BoxGradientTable *table, int x, int y);

// Builds the table of a gradient over a box width × height pixels; the caller
// sets the origin. A box one pixel wide or high gets step 0 on that axis.
void BoxGradientBuild(BoxGradientTable *table, const BoxGradient *gradient, int width, int height,
                      const BoxGradientStop *stops);

// One paint over one rectangle, clipped: kind 1 the colour, kind 2 the table.
void BoxFillRect(BoxTarget *target, int left, int right, int top, int bottom, int kind, const uint32_t *colour,
                 const BoxGradientTable *table);

// Shrinks p and q in proportion (single-precision, truncated) when p + q > n.
void BoxShrinkPair(int *p, int *q, int n);

// One r × r corner square, 8 × 8 samples per pixel counted against the circles
// of radius r and r − borderWidth around the centre (offsets from the square's
// left and top).
void BoxCorner(BoxTarget *target, BoxRect square, int centreX, int centreY, int borderWidth, int radius, int fillKind,
               uint32_t fillColour, int borderKind, uint32_t borderColour, const BoxGradientTable *fillTable,
               const BoxGradientTable *borderTable);

// One soft corner square: the table read by distance from the centre, full
// strength inside radius − bandWidth, transparent at the radius.
void BoxSoftCorner(BoxTarget *target, BoxRect square, int centreX, int centreY, int bandWidth, int radius,
                   const BoxGradientTable *table);

// A styled box with edges in pixels; the style's sizes are multiplied by scale.
// Paints are a u32 colour (kind 1) or a BoxGradient (kind 2) with its stops.
void BoxDraw(BoxTarget *target, int left, int right, int top, int bottom, const BoxStyle *style, const void *fillPaint,
             const void *borderPaint, const BoxGradientStop *fillStops, const BoxGradientStop *borderStops,
             float scale);

// BoxDraw on a surface with the edges in design units (each converted on
// its own) at the current UI scale.
void BoxDrawScaled(DrawSurface *surface, int left, int right, int top, int bottom, const BoxStyle *style,
                   const void *fillPaint, const void *borderPaint, const BoxGradientStop *fillStops,
                   const BoxGradientStop *borderStops);

// The accent box: a one-unit border in the accent colour around a dark
// vertical gradient (design units).
void BoxDrawAccent(DrawSurface *surface, int left, int right, int top, int bottom);
