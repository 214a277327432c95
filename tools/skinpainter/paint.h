// The skin painter's drawing kit: a canvas at one native scale, shapes and
// text in design units, and the painter tables each image family provides.
#pragma once
#include <stdint.h>

#include "ui/box.h"
#include "ui/path.h"
#include "ui/surface.h"

// One image being painted. Every size handed to the kit is in design units
// and multiplied by k, so each scale is drawn natively. Nothing global is
// read or written, so several canvases can be painted at once.
struct PaintCanvas {
  DrawSurface surface;
  int scale;  // 100, 200 or 300
  float k;    // scale / 100: pixels per design unit
};

// What a painter needs from the canvas set-up.
constexpr uint8_t PAINT_OPAQUE = 1;   // paints every pixel opaque itself: painted once
constexpr uint8_t PAINT_PALETTE = 2;  // simple and flat: may be stored with a palette

// A painter of one single image (frame −1) or of every frame of a strip.
typedef void (*PaintFunction)(PaintCanvas *canvas, int frame);

struct PaintEntry {
  const wchar_t *name;  // the image's name, or the strip's name before "/"
  PaintFunction paint;
  uint8_t flags;
};

// The families' tables, ended by a null name.
extern const PaintEntry PaintDialEntries[];
extern const PaintEntry PaintPanelEntries[];
extern const PaintEntry PaintPageEntries[];

// A colour written as 0xAARRGGBB, as the palette defaults are, to the colour word.
constexpr uint32_t PaintArgb(uint32_t argb) {
  return (argb & 0xff00ff00u) | (argb & 0xffu) << 16 | (argb >> 16 & 0xffu);
}

// Palette defaults as colour words, and mixing.
uint32_t PaintColour(int paletteIndex);                  // with its own alpha
uint32_t PaintOpaque(int paletteIndex);                  // alpha forced to 255 (text colours carry 0)
uint32_t PaintMix(uint32_t from, uint32_t to, float t);  // every channel, alpha too
uint32_t PaintWithAlpha(uint32_t colour, int alpha);

// Shapes, anti-aliased, non-zero rule. Angles in radians, 0 pointing right,
// growing clockwise on screen.
void PaintFillPath(PaintCanvas *canvas, RastPath *path, uint32_t colour);  // path already in pixels; freed
void PaintRect(PaintCanvas *canvas, float x, float y, float w, float h, uint32_t colour);
void PaintRoundRect(PaintCanvas *canvas, float x, float y, float w, float h, float radius, uint32_t colour);
void PaintDisc(PaintCanvas *canvas, float cx, float cy, float r, uint32_t colour);
void PaintRing(PaintCanvas *canvas, float cx, float cy, float r, float width, uint32_t colour);
void PaintArc(PaintCanvas *canvas, float cx, float cy, float r, float a0, float a1, float width, uint32_t colour,
              bool roundCaps);
void PaintLine(PaintCanvas *canvas, float x0, float y0, float x1, float y1, float width, uint32_t colour,
               bool roundCaps);
// An open polyline of n points with round joins and caps.
void PaintPolyline(PaintCanvas *canvas, const float points[][2], int n, float width, uint32_t colour);
void PaintPolygon(PaintCanvas *canvas, const float points[][2], int n, uint32_t colour);
// A disc filled with a radial gradient from inner (at the centre, moved by
// (dx, dy)) to outer at the rim.
void PaintShadedDisc(PaintCanvas *canvas, float cx, float cy, float r, float dx, float dy, uint32_t inner,
                     uint32_t outer);
// A soft glow: a disc of the colour fading out between radius r0 and r1.
void PaintGlow(PaintCanvas *canvas, float cx, float cy, float r0, float r1, uint32_t colour);

// A styled box (BoxDraw) with edges in design units.
void PaintBox(PaintCanvas *canvas, int x, int y, int w, int h, const BoxStyle *style, const void *fill,
              const void *border, const BoxGradientStop *fillStops, const BoxGradientStop *borderStops);
// A rounded box with a vertical two-colour gradient and a solid border.
void PaintGradientBox(PaintCanvas *canvas, int x, int y, int w, int h, int radius, int borderWidth, uint32_t top,
                      uint32_t bottom, uint32_t border);

// Text in the bitmap font, one line in the box, in font class 0, 1 or 2 at the
// canvas's scale. The first choice that fits the width at every scale is
// drawn, trying the classes from fontClass down to 0; when none fits, the last
// choice is cut to fit in class 0. Alignment codes as DrawText's.
void PaintText(PaintCanvas *canvas, const wchar_t *const *choices, int choiceCount, float x, float y, float w, float h,
               uint32_t colour, int align, int fontClass);
void PaintLabel(PaintCanvas *canvas, const wchar_t *text, float x, float y, float w, float h, uint32_t colour,
                int align, int fontClass);

// The product name drawn as stroked letters ("Solvane" only): capital height
// in design units, left end of the baseline at (x, y). Returns the width.
float PaintLettering(PaintCanvas *canvas, float x, float y, float height, float weight, uint32_t colour);
float PaintLetteringWidth(float height, float weight);

// Shared looks.
uint32_t PaintAccent(void);
// A tint of the accent toward white (amount 0..1).
uint32_t PaintAccentTint(float amount);
