// The anti-aliased vector rasterizer: canvas, shapes of straight edges, the
// nine paint kinds and the exact-area coverage fill, plus the editor's two entry points.
#pragma once
#include <stdint.h>

#include "ui/surface.h"

// Row y starts at pixels + y × stride bytes. The area row (width floats) and
// the cover row (width + 1 floats) are all 0 between fills.
struct RastCanvas {
  uint32_t *pixels;
  int width, height;
  int stride;
  float *area;
  float *cover;
  bool callerOwnsPixels;
};

// One straight edge, stored top to bottom (y0 < y1). winding is +sign for a
// segment that ran downward, −sign for one that ran upward.
struct RastEdge {
  float x0, y0;
  float x1, y1;
  float dxdy;
  float dydx;
  int winding;
};

// Edges and an integer bounding box (maxX and maxY exclusive). Start one with
// RastShapeInit: minX = minY = 2147483647, maxX = maxY = 0.
struct RastShape {
  RastEdge *items;
  int count, capacity;
  int minX, maxX, minY, maxY;
};

enum RastPaintKind {
  RAST_PAINT_SOLID = 1,
  RAST_PAINT_MASK = 2,
  RAST_PAINT_CHECKER = 3,
  RAST_PAINT_LINEAR = 4,
  RAST_PAINT_RADIAL = 5,
  RAST_PAINT_CONIC = 6,
  RAST_PAINT_CONIC_SOFT = 7,
  RAST_PAINT_NOISE = 8,
  RAST_PAINT_IMAGE = 9,
};

enum RastSpreadMode { RAST_SPREAD_PAD = 0, RAST_SPREAD_REPEAT = 1, RAST_SPREAD_REFLECT = 2 };

// One record for every kind; each kind reads its own fields. Colours hold red,
// green and blue in bits 0-23; alphas are floats 0..1. A matrix maps the pixel's
// column and row (x, y) to u = m0·x + m1·y + m2, v = m3·x + m4·y + m5.
// Start from a zeroed record: RastRampBuild frees ramps it finds.
struct RastPaint {
  int kind;
  uint32_t colour;   // solid, checker's colour A, noise
  float alpha;       // solid, checker's alpha A
  uint32_t colourB;  // checker
  float alphaB;      // checker
  int cellSize;      // checker; 0 or less counts as 1
  uint32_t *rampColours;  // gradients: 256 entries, no alpha
  float *rampAlphas;      // gradients: 256 entries
  float matrix[6];        // gradients and image
  int spread;             // linear, radial and conic gradients (RastSpreadMode)
  float alpha0, alpha1;   // noise
  const uint32_t *image;  // image: alpha in bits 24-31, rows of imageWidth
  int imageWidth, imageHeight;
};

struct RastGradientStop {
  uint32_t colour;  // alpha in bits 24-31
  float position;   // 0..1
};

// A node of the editor's polygons.
struct RastPolygonPoint {
  float x, y;
  const RastPolygonPoint *next;
};

// stride = 4 × width; the rows are allocated zeroed, and the pixels too unless
// the caller owns them (then canvas->pixels must already hold them). False when
// an allocation failed, the pixels are missing or a size is below 1.
bool RastCanvasInit(RastCanvas *canvas, int width, int height, bool callerOwnsPixels);
void RastCanvasDestroy(RastCanvas *canvas);

void RastShapeInit(RastShape *shape);
// Adds one contour of count points: segment i joins Pi to Pi+1 and, unless
// open, the last joins Pn−1 to P0. Horizontal segments and segments with a
// coordinate that is not finite are skipped.
void RastShapeAddContour(RastShape *shape, const float points[][2], int windingSign, bool open, int count);
void RastShapeDestroy(RastShape *shape);
// Orders edges by y0 alone.
int RastEdgeCompare(const void *a, const void *b);
void RastSortEdges(RastShape *shape);

// 2 reflects, 1 repeats (remainders keep the sign of t), anything else clamps
// to 0..1.
float RastSpread(int mode, float t);
// Builds both 256-entry ramps of a gradient paint from its stops; with squared
// set, colour channels interpolate their squares.
void RastRampBuild(RastPaint *paint, const RastGradientStop *stops, int count, bool squared);
void RastPaintDestroy(RastPaint *paint);

// Fills the shape with the paint by the non-zero or the even-odd rule and frees
// its edge list.
void RastFillShape(RastCanvas *canvas, RastShape *shape, const RastPaint *paint, bool evenOdd);

// The editor's strokes and marks on the draw surface, solid paint, non-zero
// rule: an open polyline of the given width in pixels with bevel joins and butt
// caps, and a closed polygon of count linked points.
void RastStrokePolyline(DrawSurface *surface, const float points[][2], int count, uint32_t colour, float width);
void RastFillPolygon(DrawSurface *surface, const RastPolygonPoint *first, int count, uint32_t colour);
