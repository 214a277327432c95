// The rasterizer's canvas, edge lists, paints and coverage fill: per row, each
// edge's slice adds its exact signed area to the area row and carries its height in the cover row.
#include "ui/raster.h"

#include "ui/colour.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "base/array.h"

namespace {

const double Limit = 1073741824.0;  // 2^30: integer parts are cut here so no conversion overflows

// The integer part toward zero, cut to ±2^30; NaN gives 0.
int Truncate(double v) {
  if (!(v == v)) return 0;
  if (v >= Limit) return 1073741824;
  if (v <= -Limit) return -1073741824;
  return static_cast<int>(v);
}

// The integer part of v, limited to lo..hi; NaN gives lo.
int TruncateInto(float v, int lo, int hi) {
  if (!(v >= static_cast<float>(lo))) return lo;
  if (v >= static_cast<float>(hi)) return hi;
  int i = static_cast<int>(v);
  return i > hi ? hi : i;
}

bool ShapeGrow(RastShape *shape, int needed) {
  return needed <= shape->capacity || ArrayReserve(&shape->items, &shape->capacity, static_cast<uint64_t>(needed));
}

// The row set-up that every slice of a row writes into.
struct RowSums {
  float *area;
  float *cover;
  int minX, maxX;
};

// One edge's slice inside a row, x increasing downward from left to right and
// h its height, adds its signed area right of the edge to the area row and its
// full height to the cover entry after its last column. Parts left of minX
// count as vertical at minX (they still cover everything right of them);
// parts right of maxX affect no drawn column and are cut off.
void RowAddSlice(const RowSums &row, double left, double right, double h, double w) {
  if (!(h > 0)) return;
  double minX = row.minX, maxX = row.maxX;
  if (right <= minX) {
    row.area[row.minX] += static_cast<float>(w * h);
    row.cover[row.minX + 1] += static_cast<float>(w * h);
    return;
  }
  if (left < minX) {
    double h1 = h * (minX - left) / (right - left);
    row.area[row.minX] += static_cast<float>(w * h1);
    row.cover[row.minX + 1] += static_cast<float>(w * h1);
    h -= h1;
    left = minX;
  }
  if (left >= maxX) return;
  if (right > maxX) {
    h = h * (maxX - left) / (right - left);
    right = maxX;
  }
  int c0 = static_cast<int>(floor(left));
  int c1 = static_cast<int>(floor(right));
  if (c1 >= row.maxX) c1 = row.maxX - 1;
  if (c0 >= c1) {
    row.area[c0] += static_cast<float>(w * h * ((c0 + 1) - (left + right) * 0.5));
    row.cover[c0 + 1] += static_cast<float>(w * h);
    return;
  }
  double dydx = h / (right - left);
  double width0 = c0 + 1 - left;
  row.area[c0] += static_cast<float>(w * 0.5 * width0 * (width0 * dydx));
  for (int c = c0 + 1; c < c1; c++) row.area[c] += static_cast<float>(w * ((c + 0.5 - left) * dydx));
  double width1 = right - c1;
  row.area[c1] += static_cast<float>(w * h - w * 0.5 * width1 * (width1 * dydx));
  row.cover[c1 + 1] += static_cast<float>(w * h);
}

// The alpha 0..255 of coverage × alpha × 255, cut at 255; 0 for NaN.
uint32_t AlphaByte(float value) {
  if (!(value >= 1.0f)) return 0;
  if (value >= 255.0f) return 255;
  return static_cast<uint32_t>(value);
}

uint32_t NoiseBits(float input) {
  uint32_t b;
  memcpy(&b, &input, 4);
  b += b << 10;
  b ^= b >> 6;
  b += b << 3;
  b ^= b >> 11;
  b += b << 15;
  return b;
}

// A pseudo-random value in [0.5, 1): the hash's low 23 bits as the mantissa of
// a float in [1, 2), halved.
float NoiseValue(float input) {
  uint32_t bits = 0x3f800000u | (NoiseBits(input) & 0x7fffffu);
  float f;
  memcpy(&f, &bits, 4);
  return f * 0.5f;
}

float Channel(uint32_t colour, int shift) { return static_cast<float>(colour >> shift & 0xff) / 255.0f; }

// The bilinear sample of the image at (u × width, v × height); the channels
// are mixed as fractions of 255 and the result keeps its own alpha.
uint32_t ImageSample(const RastPaint *paint, float u, float v) {
  int w = paint->imageWidth, h = paint->imageHeight;
  float px = u * static_cast<float>(w), py = v * static_cast<float>(h);
  // Below 0 both neighbours clamp to column 0; floor equals the integer part
  // wherever the point lies on the image.
  float fx0 = floorf(px), fy0 = floorf(py);
  float fx = px - fx0, fy = py - fy0;
  if (!(fx >= 0 && fx <= 1)) fx = 0;
  if (!(fy >= 0 && fy <= 1)) fy = 0;
  int x0 = TruncateInto(fx0, 0, w - 1), y0 = TruncateInto(fy0, 0, h - 1);
  int x1 = x0 + 1 < w && fx0 >= 0 ? x0 + 1 : x0, y1 = y0 + 1 < h && fy0 >= 0 ? y0 + 1 : y0;
  uint32_t c00 = paint->image[x0 + y0 * w], c10 = paint->image[x1 + y0 * w];
  uint32_t c01 = paint->image[x0 + y1 * w], c11 = paint->image[x1 + y1 * w];
  uint32_t result = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    float top = Channel(c00, shift) + (Channel(c10, shift) - Channel(c00, shift)) * fx;
    float bottom = Channel(c01, shift) + (Channel(c11, shift) - Channel(c01, shift)) * fx;
    float value = (top + (bottom - top) * fy) * 255.0f;
    result |= static_cast<uint32_t>(TruncateInto(value, 0, 255)) << shift;
  }
  return result;
}

// What a fill keeps fixed for every pixel.
struct FillContext {
  const RastPaint *paint;
  int minX, minY;
  int cell;
  uint32_t solid;  // colour of the solid and noise paints without alpha
};

void PaintPixel(const FillContext &fill, uint32_t *pixel, int x, int y, float k) {
  const RastPaint *paint = fill.paint;
  // The solid paint is written out in the fill loop itself.
  switch (paint->kind) {
    case RAST_PAINT_MASK: {
      float old;
      memcpy(&old, pixel, 4);
      float value = fmaxf(k, old);
      memcpy(pixel, &value, 4);
      return;
    }
    case RAST_PAINT_CHECKER: {
      bool odd = ((x - fill.minX) / fill.cell + (y - fill.minY) / fill.cell) & 1;
      uint32_t colour = odd ? paint->colourB : paint->colour;
      uint32_t a = AlphaByte(k * (odd ? paint->alphaB : paint->alpha) * 255.0f);
      if (a) DrawBlendPixel(pixel, (colour & 0xffffff) | a << 24);
      return;
    }
    case RAST_PAINT_LINEAR:
    case RAST_PAINT_RADIAL:
    case RAST_PAINT_CONIC:
    case RAST_PAINT_CONIC_SOFT: {
      const float *m = paint->matrix;
      float fx = static_cast<float>(x), fy = static_cast<float>(y);
      float u = m[0] * fx + m[1] * fy + m[2];
      float v = m[3] * fx + m[4] * fy + m[5];
      const float twoPi = 6.2831853f, pi = 3.14159265f;
      float index;
      if (paint->kind == RAST_PAINT_LINEAR) {
        index = RastSpread(paint->spread, u) * 0.99996f * 256.0f;
      } else if (paint->kind == RAST_PAINT_RADIAL) {
        index = RastSpread(paint->spread, sqrtf(u * u + v * v)) * 255.0f;
      } else if (paint->kind == RAST_PAINT_CONIC) {
        index = RastSpread(paint->spread, atan2f(v, u) / twoPi + 0.5f) * 255.0f;
      } else {
        // The seam at the start angle fades over a width of s.
        float r = sqrtf(u * u + v * v) + 0.001f;
        float s = 0.0015f / r;
        float angle = atan2f(v, u);
        angle += angle >= 0 ? -pi : pi;
        float t = (angle / twoPi + 0.5f) * (1 + s);
        if (t >= 1) t = 1 - (t - 1) / s;
        index = t * 255.0f;
      }
      int i = TruncateInto(index, 0, 255);
      uint32_t a = AlphaByte(paint->rampAlphas[i] * k * 255.0f);
      if (a) DrawBlendPixel(pixel, (paint->rampColours[i] & 0xffffff) | a << 24);
      return;
    }
    case RAST_PAINT_NOISE: {
      float r = NoiseValue(static_cast<float>(x - fill.minX));
      float alpha = paint->alpha0 + r * (paint->alpha1 - paint->alpha0);
      uint32_t a = AlphaByte(k * alpha * 255.0f);
      if (a) DrawBlendPixel(pixel, fill.solid | a << 24);
      return;
    }
    case RAST_PAINT_IMAGE: {
      const float *m = paint->matrix;
      float fx = static_cast<float>(x), fy = static_cast<float>(y);
      DrawBlendPixel(pixel, ImageSample(paint, m[0] * fx + m[1] * fy + m[2], m[3] * fx + m[4] * fy + m[5]));
      return;
    }
    default:
      return;
  }
}

}  // namespace

bool RastCanvasInit(RastCanvas *canvas, int width, int height, bool callerOwnsPixels) {
  if (!callerOwnsPixels) canvas->pixels = nullptr;
  canvas->area = nullptr;
  canvas->cover = nullptr;
  canvas->callerOwnsPixels = callerOwnsPixels;
  canvas->width = width;
  canvas->height = height;
  canvas->stride = 4 * width;
  if (width < 1 || height < 1 || width > 2147483647 / 4) return false;
  canvas->area = static_cast<float *>(calloc(width, sizeof(float)));
  canvas->cover = static_cast<float *>(calloc(width + 1, sizeof(float)));
  if (!callerOwnsPixels) canvas->pixels = static_cast<uint32_t *>(calloc(static_cast<size_t>(width) * height, 4));
  if (!canvas->area || !canvas->cover || !canvas->pixels) {
    RastCanvasDestroy(canvas);
    return false;
  }
  return true;
}

void RastCanvasDestroy(RastCanvas *canvas) {
  free(canvas->area);
  free(canvas->cover);
  if (!canvas->callerOwnsPixels) free(canvas->pixels);
  canvas->area = nullptr;
  canvas->cover = nullptr;
  if (!canvas->callerOwnsPixels) canvas->pixels = nullptr;
}

void RastShapeInit(RastShape *shape) {
  *shape = RastShape{};
  shape->minX = shape->minY = 2147483647;
  shape->maxX = shape->maxY = 0;
}

void RastShapeAddContour(RastShape *shape, const float points[][2], int windingSign, bool open, int count) {
  if (count < 2) return;
  int segments = open ? count - 1 : count;
  for (int i = 0; i < segments; i++) {
    const float *a = points[i], *b = points[i + 1 < count ? i + 1 : 0];
    if (a[1] == b[1]) continue;
    if (!isfinite(a[0]) || !isfinite(a[1]) || !isfinite(b[0]) || !isfinite(b[1])) continue;
    if (!ShapeGrow(shape, shape->count + 1)) return;
    bool down = b[1] > a[1];
    const float *top = down ? a : b, *bottom = down ? b : a;
    RastEdge *edge = &shape->items[shape->count++];
    edge->x0 = top[0];
    edge->y0 = top[1];
    edge->x1 = bottom[0];
    edge->y1 = bottom[1];
    edge->dxdy = (edge->x1 - edge->x0) / (edge->y1 - edge->y0);
    edge->dydx = 1.0f / edge->dxdy;
    edge->winding = down ? windingSign : -windingSign;
    int left = Truncate(fmin(a[0], b[0]));
    int right = Truncate(fmax(static_cast<double>(a[0]) + 1, static_cast<double>(b[0]) + 1));
    int up = Truncate(edge->y0), low = Truncate(static_cast<double>(edge->y1) + 1);
    if (left < shape->minX) shape->minX = left;
    if (up < shape->minY) shape->minY = up;
    if (right > shape->maxX) shape->maxX = right;
    if (low > shape->maxY) shape->maxY = low;
  }
}

void RastShapeDestroy(RastShape *shape) {
  free(shape->items);
  shape->items = nullptr;
  shape->count = 0;
  shape->capacity = 0;
}

int RastEdgeCompare(const void *a, const void *b) {
  float ya = static_cast<const RastEdge *>(a)->y0, yb = static_cast<const RastEdge *>(b)->y0;
  return ya < yb ? -1 : ya > yb ? 1 : 0;
}

void RastSortEdges(RastShape *shape) {
  if (shape->count > 1) qsort(shape->items, shape->count, sizeof(RastEdge), RastEdgeCompare);
}

float RastSpread(int mode, float t) {
  if (mode == RAST_SPREAD_REFLECT) {
    t = fabsf(fmodf(t, 2.0f));
    return t > 1 ? 2 - t : t;
  }
  if (mode == RAST_SPREAD_REPEAT) return fabsf(fmodf(t, 1.0f));
  if (!(t > 0)) return 0;
  return t > 1 ? 1 : t;
}

void RastRampBuild(RastPaint *paint, const RastGradientStop *stops, int count, bool squared) {
  RastPaintDestroy(paint);
  paint->rampColours = static_cast<uint32_t *>(calloc(256, sizeof(uint32_t)));
  paint->rampAlphas = static_cast<float *>(calloc(256, sizeof(float)));
  if (!paint->rampColours || !paint->rampAlphas) {
    RastPaintDestroy(paint);
    return;
  }
  if (count < 2) return;
  for (int i = 0; i + 1 < count; i++) {
    float a = i == 0 ? 0.0f : stops[i].position;
    float b = i + 2 == count ? 1.0f : stops[i + 1].position;
    int lo = Truncate(a * 256.0f), hi = Truncate(b * 256.0f);
    if (lo < 0) lo = 0;
    if (hi > 256) hi = 256;
    uint32_t c0 = stops[i].colour, c1 = stops[i + 1].colour;
    float a0 = static_cast<float>(c0 >> 24) / 255.0f, a1 = static_cast<float>(c1 >> 24) / 255.0f;
    // The end colour is reached only by the next segment.
    for (int e = lo; e < hi; e++) {
      float t = static_cast<float>(e - lo) / static_cast<float>(hi - lo);
      paint->rampAlphas[e] = a0 + (a1 - a0) * t;
      uint32_t colour = 0;
      for (int shift = 0; shift < 24; shift += 8) {
        float from = Channel(c0, shift), to = Channel(c1, shift);
        float value = squared ? sqrtf(from * from + (to * to - from * from) * t) : from + (to - from) * t;
        colour |= static_cast<uint32_t>(TruncateInto(value * 255.0f, 0, 255)) << shift;
      }
      paint->rampColours[e] = colour;
    }
  }
}

void RastPaintDestroy(RastPaint *paint) {
  free(paint->rampColours);
  free(paint->rampAlphas);
  paint->rampColours = nullptr;
  paint->rampAlphas = nullptr;
}

void RastFillShape(RastCanvas *canvas, RastShape *shape, const RastPaint *paint, bool evenOdd) {
  bool gradient = paint->kind >= RAST_PAINT_LINEAR && paint->kind <= RAST_PAINT_CONIC_SOFT;
  bool image = paint->kind == RAST_PAINT_IMAGE;
  int minX = shape->minX < 0 ? 0 : shape->minX, minY = shape->minY < 0 ? 0 : shape->minY;
  int maxX = shape->maxX > canvas->width ? canvas->width : shape->maxX;
  int maxY = shape->maxY > canvas->height ? canvas->height : shape->maxY;
  int *active = nullptr;
  if ((gradient && !(paint->rampColours && paint->rampAlphas)) ||
      (image && !(paint->image && paint->imageWidth > 0 && paint->imageHeight > 0)) || shape->count == 0 ||
      minX >= maxX || minY >= maxY || !(active = static_cast<int *>(malloc(sizeof(int) * shape->count)))) {
    RastShapeDestroy(shape);
    return;
  }
  RastSortEdges(shape);
  FillContext fill{paint, minX, minY, paint->cellSize > 0 ? paint->cellSize : 1, paint->colour & 0xffffff};
  RowSums row{canvas->area, canvas->cover, minX, maxX};
  int activeCount = 0, next = 0;
  bool solid = paint->kind == RAST_PAINT_SOLID;

  for (int y = minY; y < maxY; y++) {
    for (int i = 0; i < activeCount;) {
      if (shape->items[active[i]].y1 <= static_cast<float>(y)) {
        active[i] = active[--activeCount];
      } else {
        i++;
      }
    }
    while (next < shape->count && shape->items[next].y0 < static_cast<float>(y + 1)) active[activeCount++] = next++;

    double rowTop = y, rowBottom = y + 1.0;
    for (int i = 0; i < activeCount; i++) {
      const RastEdge *e = &shape->items[active[i]];
      double y0 = e->y0, y1 = e->y1, x0 = e->x0, dx = static_cast<double>(e->x1) - e->x0, dy = y1 - y0;
      double ys = y0 > rowTop ? y0 : rowTop, ye = y1 < rowBottom ? y1 : rowBottom;
      if (!(ye > ys)) continue;
      double xs = x0 + dx * ((ys - y0) / dy), xe = x0 + dx * ((ye - y0) / dy);
      // Mirrored top to bottom when x decreases downward: same area, same winding.
      if (xs > xe) {
        double swap = xs;
        xs = xe;
        xe = swap;
      }
      RowAddSlice(row, xs, xe, ye - ys, e->winding);
    }

    uint32_t *pixels = reinterpret_cast<uint32_t *>(reinterpret_cast<uint8_t *>(canvas->pixels) +
                                                    static_cast<size_t>(y) * canvas->stride);
    float sum = 0;
    for (int x = minX; x < maxX; x++) {
      sum += canvas->cover[x];
      float c = sum + canvas->area[x];
      canvas->cover[x] = 0;
      canvas->area[x] = 0;
      float k = fabsf(c);
      if (evenOdd) {
        k = fmodf(k, 2.0f);
        if (k > 1) k = 2 - k;
      } else if (k > 1) {
        k = 1;
      }
      if (!(k > 0.0039f)) continue;
      if (solid) {
        // The editor's one paint, written out: the blend rule at coverage × alpha.
        uint32_t a = AlphaByte(k * paint->alpha * 255.0f);
        if (a == 255) {
          pixels[x] = fill.solid | 0xff000000u;
        } else if (a) {
          DrawBlendPixel(pixels + x, fill.solid | a << 24);
        }
        continue;
      }
      PaintPixel(fill, pixels + x, x, y, k);
    }
    // Slices ending in the last column carry into cover[maxX], which no column reads.
    canvas->cover[maxX] = 0;
  }
  free(active);
  RastShapeDestroy(shape);
}
