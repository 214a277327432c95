// Painting of the curve editor: grid, shaded curve and its stroke, the point
// and curvature handles under the pointer, and the selection rectangle.
#include <stdlib.h>

#include "base/clamp.h"
#include "editor/curve_editor.h"
#include "engine/instance.h"
#include "ui/colour.h"
#include "ui/editor_state.h"
#include "ui/palette.h"
#include "ui/raster.h"
#include "ui/skin.h"
#include "ui/surface.h"
#include "ui/ui_settings.h"

namespace {

// Paints one curve element from back to front: grid, shading, stroke, then the handles while the
// pointer is over it, then the drag rectangle. CurveWalk is the shared core: it cuts the curve
// into pieces, walks their pixel columns and hands rows and vertices to two callbacks, one for
// shading and one for the stroke. CurvePolylineBuild runs the same walk for its vertices alone, so
// both give the same line. Nothing here changes the curve's points or the selection.
constexpr uint32_t CURVE_LINE_NONE = 0xffff00ff;
constexpr uint32_t CURVE_SHADE_NONE = 0xff00ff;

// One piece of the drawn curve: from (x0, y0) to (x1, y1) with the end's curvature.
struct CurvePiece {
  float x0, y0, x1, y1, curvature;
};

// A curve of n points has n + 1 pieces: a flat lead-in from x 0 to the first point, the n - 1
// segments, and a flat run from the last point to x 1. i goes from 0 to n, and n must not be 0.
CurvePiece PieceAt(const Curve *curve, int32_t i) {
  const CurvePoint *p = curve->points;
  int32_t n = curve->count;
  if (i == 0) return CurvePiece{0, p[0].y, p[0].x, p[0].y, 0};
  if (i == n) return CurvePiece{p[n - 1].x, p[n - 1].y, 1, p[n - 1].y, 0};
  return CurvePiece{p[i - 1].x, p[i - 1].y, p[i].x, p[i].y, p[i].curvature};
}

float PieceValue(const CurvePiece &piece, float x) {
  float width = piece.x1 - piece.x0;
  if (!(width > 0)) return piece.y1;
  // Columns are whole pixels and can fall just before the piece: a start of 0.256 in a 100 pixel
  // area begins in column 25, x 0.25, where t is held at 0.
  float t = Clamp((x - piece.x0) / width, 0.0f, 1.0f);
  return piece.y0 + (piece.y1 - piece.y0) * CurveSegmentShape(t, piece.curvature);
}

float RowOf(const CurveArea &area, float y) { return area.top + (1 - y) * area.height; }

// Calls column(k, row) for every pixel column of every piece and vertex(x, y)
// for the polyline's vertices.
template <typename Column, typename Vertex>
void CurveWalk(const Curve *curve, const CurveArea &area, Column column, Vertex vertex) {
  for (int32_t i = 0; i <= curve->count; i++) {
    CurvePiece piece = PieceAt(curve, i);
    int32_t first = static_cast<int32_t>(piece.x0 * area.width), last = static_cast<int32_t>(piece.x1 * area.width);
    // A piece without width, such as the jump of a pulse, adds one vertex in the same column,
    // which the stroke joins as a vertical line.
    if (!(piece.x1 - piece.x0 > 0)) {
      float row = RowOf(area, piece.y1);
      column(first, row);
      vertex(static_cast<float>(area.left + first), row);
      continue;
    }
    for (int32_t k = first; k <= last; k++) {
      float row = RowOf(area, PieceValue(piece, static_cast<float>(k) / area.width));
      column(k, row);
      // Straight pieces need only their two ends; a curved one bends in between and gets a vertex
      // in each column.
      if (k == first || k == last || piece.curvature != 0) vertex(static_cast<float>(area.left + k), row);
    }
  }
}

// The column from the curve's row to the bottom, alpha falling from 255 at the
// top edge to 0 at the bottom edge.
void ShadeColumn(DrawSurface *surface, const CurveArea &area, int32_t k, float row, uint32_t colour) {
  int32_t x = area.left + k;
  if (x < 0 || x >= surface->width) return;
  int32_t bottom = area.top + area.height;
  int32_t from = Clamp(static_cast<int32_t>(row), area.top, bottom);
  for (int32_t y = from; y < bottom && y < surface->height; y++) {
    // Alpha depends on the row's place in the area, not on the curve: halfway down a 100 pixel
    // area it is 255 - 127 = 128 in each column.
    uint32_t alpha = static_cast<uint32_t>(255 - (y - area.top) * 255 / area.height);
    DrawBlendPixel(&surface->pixels[static_cast<int64_t>(y) * surface->width + x], ColourWithAlpha(colour, alpha));
  }
}

void PaintGrid(DrawSurface *surface, const CurveArea &area, const CurveGrid &grid, int32_t s) {
  uint32_t colour = Palette[PAL_CURVE_GRID];
  int32_t line = s / 100;
  // Four divisions draw five lines, both borders included; zero draws none and is not divided by.
  // Multiplying before dividing spreads the rounding: 10 pixels in 4 parts gives 0, 2, 5, 7 and
  // 10.
  if (grid.horizontal > 0)
    for (int32_t k = 0; k <= grid.horizontal; k++)
      DrawFillRect(surface, area.left + k * area.width / grid.horizontal, area.top, line, area.height, colour);
  if (grid.vertical > 0)
    for (int32_t k = 0; k <= grid.vertical; k++)
      DrawFillRect(surface, area.left, area.top + k * area.height / grid.vertical, area.width, line, colour);
}

// Uses the same inclusive range as Release, so the drag shows beforehand which points it would
// select. The anchor may lie on either side of the pointer.
bool RectangleCovers(const CurveEditorOptions *options, bool dragging, float x) {
  if (!dragging || !options) return false;
  float lo = options->anchorX < options->currentX ? options->anchorX : options->currentX;
  float hi = options->anchorX < options->currentX ? options->currentX : options->anchorX;
  return x >= lo && x <= hi;
}

void PaintHandles(DrawSurface *surface, const Curve *curve, const CurveArea &area, const CurveEditorOptions *options,
                  bool dragging) {
  SkinImage *tension = &SkinImages[SKIN_CURVE_HANDLE_TENSION];
  SkinImage *endpoint = &SkinImages[SKIN_CURVE_HANDLE_ENDPOINT];
  SkinImageLoad(tension);
  SkinImageLoad(endpoint);
  bool selection = options && options->selectionActive;
  for (int32_t k = 1; k < curve->count; k++) {
    float hx, hy;
    if (!CurveHandlePosition(curve, area, k, &hx, &hy)) continue;
    int32_t x = static_cast<int32_t>(hx) - tension->pixelWidth / 2,
            y = static_cast<int32_t>(hy) - tension->pixelHeight / 2;
    bool covered = RectangleCovers(options, dragging, curve->points[k - 1].x) &&
                   RectangleCovers(options, dragging, curve->points[k].x);
    if (covered || (selection && k > options->selectionFirst && k < options->selectionEnd))
      DrawFillRoundedRect(surface, x, y, tension->pixelWidth, tension->pixelHeight, Palette[PAL_CURVE_SELECTION],
                          tension->pixelWidth / 2 + 1);
    DrawImage(surface, tension, x, y, false);
  }
  for (int32_t i = 0; i < curve->count; i++) {
    float px = area.left + curve->points[i].x * area.width, py = RowOf(area, curve->points[i].y);
    int32_t x = static_cast<int32_t>(px) - endpoint->pixelWidth / 2,
            y = static_cast<int32_t>(py) - endpoint->pixelHeight / 2;
    // Loop start 0 gets no mark. Fills come before the image, so the handle is drawn on top of
    // them.
    if (i == curve->loopStart && curve->loopStart > 0)
      DrawFillRect(surface, x, y, endpoint->pixelWidth, endpoint->pixelHeight, Palette[PAL_CURVE_LOOP_START_HANDLE]);
    if (RectangleCovers(options, dragging, curve->points[i].x) ||
        (selection && i >= options->selectionFirst && i < options->selectionEnd))
      DrawFillRect(surface, x, y, endpoint->pixelWidth, endpoint->pixelHeight, Palette[PAL_CURVE_SELECTION]);
    DrawImage(surface, endpoint, x, y, false);
  }
}

}  // namespace

// Counts past capacity without writing, so a result above capacity tells the caller how much room
// is needed.
int32_t CurvePolylineBuild(const Curve *curve, const CurveArea &area, float (*out)[2], int32_t capacity) {
  int32_t count = 0;
  CurveWalk(
      curve, area, [](int32_t, float) {},
      [&](float x, float y) {
        if (count < capacity) out[count][0] = x, out[count][1] = y;
        count++;
      });
  return count;
}

void CurveEditorPaint(MyPlugin *instance, EditorState *editor, UIElement *element) {
  if (CurveEditorDisabled(instance, element)) return;
  const Curve *curve = CurveEditorCurve(instance, element);
  if (!curve) return;
  DrawSurface *surface = &editor->surface;
  CurveArea area = CurveAreaOf(element);
  // An area not wholly on the surface is not painted; ShadeColumn relies on a top that is not
  // negative.
  if (area.width <= 0 || area.height <= 0 || area.left < 0 || area.top < 0 || area.left + area.width > surface->width ||
      area.top + area.height > surface->height)
    return;
  const CurveEditorOptions *options = static_cast<const CurveEditorOptions *>(element->data);
  int32_t s = UISettingsScale();
  PaintGrid(surface, area, editor->curveGrids[static_cast<int32_t>(element->which)], s);

  uint32_t shade = options && options->shadeColour ? *options->shadeColour : CURVE_SHADE_NONE;
  uint32_t line = options && options->lineColour ? *options->lineColour : CURVE_LINE_NONE;
  // Straight pieces give two vertices and curved ones one per column, so the
  // count is bounded by the points and the columns.
  int32_t capacity = 2 * (curve->count + 1) + 2 * (area.width + 1);
  // Three points in a 100 pixel area give room for 2 * 4 + 2 * 101 = 210 vertices. Without the
  // block painting stops after the grid.
  float(*vertices)[2] = static_cast<float(*)[2]>(malloc(sizeof(float[2]) * capacity));
  if (!vertices) return;
  int32_t count = 0, shaded = -1;
  // Pieces meet in a column, and many short pieces share one: each column is
  // shaded once, from the first piece that reaches it.
  CurveWalk(
      curve, area,
      [&](int32_t k, float row) {
        if (k <= shaded) return;
        ShadeColumn(surface, area, k, row, shade);
        shaded = k;
      },
      [&](float x, float y) {
        if (count < capacity) vertices[count][0] = x, vertices[count][1] = y, count++;
      });
  RastStrokePolyline(surface, vertices, count, line, static_cast<float>(2 * s / 100));
  free(vertices);

  // pressState serves whichever element holds the capture, so both are tested.
  bool dragging =
      editor->captureElement == element && static_cast<uint32_t>(editor->pressState) == CURVE_DRAG_RECTANGLE;
  if (ElementIsHovered(editor, element)) PaintHandles(surface, curve, area, options, dragging);
  if (dragging && options) {
    float lo = options->anchorX < options->currentX ? options->anchorX : options->currentX;
    float hi = options->anchorX < options->currentX ? options->currentX : options->anchorX;
    // Pointer x is unclamped and may leave the area: with 200 pixels, -0.1 to 0.25 is drawn from 0
    // to 50.
    int32_t from = lo * area.width > 0 ? static_cast<int32_t>(lo * area.width) : 0;
    int32_t to = hi * area.width < area.width ? static_cast<int32_t>(hi * area.width) : area.width;
    if (to > from)
      DrawFillRect(surface, area.left + from, area.top, to - from, area.height, Palette[PAL_CURVE_SELECTION]);
  }
}
