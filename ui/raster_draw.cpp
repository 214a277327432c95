// The editor's two rasterizer entry points: a stroked polyline (curve editor
// lines) and a filled polygon (button marks) on the draw surface, solid paint.
#include "ui/raster.h"

#include "ui/stroke.h"

namespace {

// Fills the shape on a canvas over the surface's pixels with the colour's
// red, green and blue at its alpha, non-zero rule; the shape is always freed.
void SurfaceFillSolid(DrawSurface *surface, RastShape *shape, uint32_t colour) {
  RastCanvas canvas{};
  canvas.pixels = surface->pixels;
  if (!surface->pixels || !RastCanvasInit(&canvas, surface->width, surface->height, true)) {
    RastShapeDestroy(shape);
    return;
  }
  RastPaint paint{};
  paint.kind = RAST_PAINT_SOLID;
  paint.colour = colour & 0xffffff;
  paint.alpha = static_cast<float>(colour >> 24) / 255.0f;
  RastFillShape(&canvas, shape, &paint, false);
  RastCanvasDestroy(&canvas);
}

}  // namespace

void RastStrokePolyline(DrawSurface *surface, const float points[][2], int count, uint32_t colour, float width) {
  if (!surface->pixels) return;
  // Appending merges points within 0.1 of the previously kept one.
  RastPath path{};
  RastPathAddPoints(&path, points, count, 1, 1);
  RastStrokeStyle style{{width / 2, width / 2}, RAST_JOIN_BEVEL, 0, RAST_CAP_BUTT};
  RastShape shape = RastStrokePath(&path, &style, true);
  RastPathDestroy(&path);
  SurfaceFillSolid(surface, &shape, colour);
}

void RastFillPolygon(DrawSurface *surface, const RastPolygonPoint *first, int count, uint32_t colour) {
  if (!surface->pixels) return;
  RastPath path{};
  for (const RastPolygonPoint *p = first; p && count > 0; p = p->next, count--) RastPathAddPoint(&path, p->x, p->y);
  RastShape shape = RastPathFillShape(&path);
  RastPathDestroy(&path);
  SurfaceFillSolid(surface, &shape, colour);
}
