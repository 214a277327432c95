// The curve editor element: its options record, its handler, the geometry
// that maps pointer pixels to curve coordinates, and the curve edits it makes.
#pragma once
#include <stdint.h>

#include "engine/patch_extras.h"
#include "ui/element.h"

struct MyPlugin;
struct EditorState;

// Element data of a curve_editor: what the interface file gives, then the
// selection the editor keeps while the element list lives.
struct CurveEditorOptions {
  const uint32_t *lineColour;   // a Palette entry, or null
  const uint32_t *shadeColour;  // a Palette entry, or null
  uint8_t loopStartSupport;     // the point menu offers "Set loop start"
  int32_t enableParameter;      // 0 for none
  uint8_t selectionActive;
  int32_t selectionFirst;
  int32_t selectionEnd;     // exclusive
  float anchorX, currentX;  // the rectangle drag, curve coordinates
};

// Drag modes kept in the editor's press state while the element holds the capture.
constexpr uint32_t CURVE_DRAG_RECTANGLE = 0x40000000;
constexpr uint32_t CURVE_DRAG_HANDLE = 0x80000000;  // plus the segment index
constexpr int32_t CURVE_HIT_DISTANCE = 149;         // squared pixels

// The curve area in pixels at the current scale.
struct CurveArea {
  int32_t left, top, width, height;
};
CurveArea CurveAreaOf(const UIElement *element);

// What a pixel position hits: a point, the curvature handle of a segment
// (the segment ending at point index), or nothing.
constexpr int32_t CURVE_HIT_NONE = 0;
constexpr int32_t CURVE_HIT_POINT = 1;
constexpr int32_t CURVE_HIT_HANDLE = 2;
struct CurveHit {
  int32_t kind;
  int32_t index;
};
CurveHit CurveHitTest(const Curve *curve, const CurveArea &area, float px, float py);

// The segment shape f(t) for the end point's curvature (the engine's formula),
// and the pixel position of segment k's handle: false when the segment has
// none (not more than 0.001 pixels wide and high).
float CurveSegmentShape(float t, float curvature);
bool CurveHandlePosition(const Curve *curve, const CurveArea &area, int32_t k, float *x, float *y);

// The curve the element shows, or null (no per-patch data, or an index outside 0..31).
Curve *CurveEditorCurve(MyPlugin *instance, const UIElement *element);
// Whether the element's enable parameter switches it off.
bool CurveEditorDisabled(MyPlugin *instance, const UIElement *element);

// The polyline the editor strokes, as pixel vertices: writes at most capacity
// of them to out and returns how many the curve has.
int32_t CurvePolylineBuild(const Curve *curve, const CurveArea &area, float (*out)[2], int32_t capacity);

int CurveEditorHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element, int message,
                       void *data);
void CurveEditorPaint(MyPlugin *instance, EditorState *editor, UIElement *element);

// Edits of one curve under the instance's render lock. Insertion refuses a
// curve at CURVE_POINTS_MAX (or when memory runs out) and returns -1, else the
// new point's index; deletion never leaves fewer than 2 points.
int32_t CurveInsertPoint(MyPlugin *instance, Curve *curve, float x, float y);
bool CurveDeletePoint(MyPlugin *instance, Curve *curve, int32_t index);
// Deletes the points first..end-1 while more than 2 remain; nothing for bounds
// that do not fit the curve.
void CurveDeleteRange(MyPlugin *instance, Curve *curve, int32_t first, int32_t end);
// Copies source's points into curve (its loop start stays); false when memory runs out.
bool CurveCopyPoints(MyPlugin *instance, Curve *curve, const Curve *source);

// The element and point the point and selection menus answer for; set by
// the editor before it shows them.
struct CurveMenuTarget {
  UIElement *element;
  int32_t point;
};
extern CurveMenuTarget CurveMenuRecord;
