// Rasterizer cost on a 1000 × 700 surface: filled anti-aliased circles and
// stroked polylines per second, with the pixels they cover per second.
#include "ui/raster.h"
#include "ui/stroke.h"

#include <chrono>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <vector>

namespace {

// Measures three kinds of drawing on one pixel buffer: filled circles, stroked polylines and
// dashed curves. main owns the pixels, and each benchmark draws over what the previous one left. A
// benchmark repeats batches until a second has passed, then divides its count by the time really
// taken. Each seeds its own generator, so its shapes do not depend on which benchmarks ran before
// it.
const int Width = 1000, Height = 700;

// A small fixed generator so every run draws the same shapes.
struct Random {
  uint32_t state;
  float Next(float lo, float hi) {
    // Unsigned arithmetic wraps at 32 bits, which serves as the modulus of this linear
    // congruential generator.
    state = state * 1664525u + 1013904223u;
    // The upper 24 bits fit a float exactly and give a fraction from 0 to just under 1. Seed 1
    // first yields about 0.236, so a range of 4 to 12 gives 5.89.
    return lo + (hi - lo) * static_cast<float>(state >> 8) / 16777216.0f;
  }
};

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Circles(DrawSurface *surface, float minRadius, float maxRadius) {
  RastCanvas canvas{};
  canvas.pixels = surface->pixels;
  RastCanvasInit(&canvas, Width, Height, true);
  RastPaint paint{};
  paint.kind = RAST_PAINT_SOLID;
  paint.alpha = 0.8f;
  Random random{1};
  int count = 0;
  double area = 0;
  auto start = std::chrono::steady_clock::now();
  // The clock is read once per batch to keep its cost out of the figure. The last batch runs past
  // the second, which is why the time is taken again afterwards.
  while (Seconds(start) < 1.0) {
    for (int i = 0; i < 100; i++) {
      float r = random.Next(minRadius, maxRadius);
      RastPath path{};
      RastPathAddArc(&path, random.Next(0, Width), random.Next(0, Height), r, 0, 6.2831853f);
      RastShape shape = RastPathFillShape(&path);
      // The fill below needs just the shape, so the path can go first.
      RastPathDestroy(&path);
      paint.colour = static_cast<uint32_t>(random.Next(0, 16777215));
      RastFillShape(&canvas, &shape, &paint, false);
      // This is the geometric area of the whole circle, not a count of pixels written.
      area += M_PI * r * r;
    }
    count += 100;
  }
  double seconds = Seconds(start);
  printf("filled circles, radius %3.0f-%3.0f: %9.0f per second, %6.1f Mpixel/s\n", minRadius, maxRadius,
         count / seconds, area / seconds / 1e6);
  RastCanvasDestroy(&canvas);
}

void Polylines(DrawSurface *surface, int points, float width) {
  std::vector<float> line(points * 2);
  Random random{2};
  int count = 0;
  double length = 0;
  auto start = std::chrono::steady_clock::now();
  while (Seconds(start) < 1.0) {
    for (int i = 0; i < 20; i++) {
      // A curve-editor-like wave across the surface.
      float phase = random.Next(0, 6.28f), y = random.Next(100, Height - 100);
      for (int p = 0; p < points; p++) {
        // Dividing by points - 1 puts the last point exactly at Width, so at least two points are
        // needed.
        line[p * 2] = static_cast<float>(p) * Width / (points - 1);
        // y lies between 100 and 600 and the wave adds 80 either way, which keeps the centre line
        // within 20 to 680 of the 700 rows.
        line[p * 2 + 1] = y + 80 * sinf(phase + p * 0.05f);
        // Sums the segment lengths; the first point has no predecessor. Length times stroke width
        // later gives the area reported.
        if (p) length += hypot(line[p * 2] - line[p * 2 - 2], line[p * 2 + 1] - line[p * 2 - 1]);
      }
      RastStrokePolyline(surface, reinterpret_cast<const float(*)[2]>(line.data()), points, 0xc0ffa040, width);
    }
    count += 20;
  }
  double seconds = Seconds(start);
  printf("stroked polylines, %4d points, width %.1f: %8.0f per second, %6.2f Mpixel/s of line\n", points, width,
         count / seconds, length * width / seconds / 1e6);
}

void Dashed(DrawSurface *surface) {
  RastCanvas canvas{};
  canvas.pixels = surface->pixels;
  RastCanvasInit(&canvas, Width, Height, true);
  RastPaint paint{};
  paint.kind = RAST_PAINT_SOLID;
  paint.colour = 0x40c0ff;
  paint.alpha = 1;
  RastStrokeStyle style{{1.5f, 1.5f}, RAST_JOIN_ROUND, 0, RAST_CAP_ROUND};
  const RastDash dash{12, 6, &style};
  Random random{3};
  int count = 0;
  auto start = std::chrono::steady_clock::now();
  while (Seconds(start) < 1.0) {
    for (int i = 0; i < 20; i++) {
      RastPath path{};
      // Braced initialisers are evaluated left to right, so the random values land in the same
      // coordinates on every run.
      const float cubic[4][2] = {{random.Next(0, Width), random.Next(0, Height)},
                                 {random.Next(0, Width), random.Next(0, Height)},
                                 {random.Next(0, Width), random.Next(0, Height)},
                                 {random.Next(0, Width), random.Next(0, Height)}};
      RastPathAddCubics(&path, cubic, 4, 1, 1);
      // The dashes come back as an ordinary fillable shape, so the rate covers both building the
      // outline and filling it.
      RastShape shape = RastDashPath(&path, &dash, 1, true);
      RastPathDestroy(&path);
      RastFillShape(&canvas, &shape, &paint, false);
    }
    count += 20;
  }
  printf("dashed cubic paths, round joins and caps: %8.0f per second\n", count / Seconds(start));
  RastCanvasDestroy(&canvas);
}

}  // namespace

int main() {
  std::vector<uint32_t> pixels(Width * Height, 0xff202020);
  // The surface borrows the vector's memory, so pixels must outlive it and keep its size.
  DrawSurface surface{Width, Height, pixels.data()};
  // Small circles weigh the cost per shape, and the larger ones that follow shift the weight to
  // the cost per pixel.
  Circles(&surface, 4, 12);
  Circles(&surface, 20, 50);
  Circles(&surface, 150, 300);
  Polylines(&surface, 200, 1.5f);
  // Five times the points over the same width shortens the horizontal step from about 5 pixels to
  // 1, which stresses the joins.
  Polylines(&surface, 1000, 2.0f);
  Dashed(&surface);
  return 0;
}
