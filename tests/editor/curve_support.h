// Shared by the curve editor tests: a curve editor element on a live
// instance, curves filled by hand, pointer events at curve coordinates, and
// the engine rendered on the instance the way a shell drives it.
#pragma once
#include <gtest/gtest.h>
#include <stdint.h>

#include <vector>

#include "editor/curve_editor.h"
#include "tests/editor/control_support.h"
#include "ui/editor_entry.h"

class CurveEditorTest : public ControlTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The element showing curve which, 208 × 108 design units at (100, 100):
  // its curve area is 200 × 100 units.
  UIElement *AddEditor(int32_t which);
  // Sets the UI scale, reloads the skin and sizes the surface for it.
  void Scale(int32_t percent);
  // Replaces the curve's points (curvature included) and loop start.
  void Fill(int32_t which, const std::vector<CurvePoint> &points, uint16_t loopStart = 0);
  Curve *CurveAt(int32_t which) { return &instance->extras->curves[which]; }

  // The top-down pixel of curve coordinates in the element's area.
  void PixelOf(float cx, float cy, int32_t *px, int32_t *py) const;
  // The curve coordinates a pointer at that pixel reaches the handler with
  // (the window core passes design units, which the handler turns back into pixels).
  void CurveOfPixel(int32_t px, int32_t py, float *cx, float *cy) const;
  // Pointer entry points at top-down pixels.
  void Press(int32_t px, int32_t py, int32_t button = MOUSE_BUTTON_LEFT, bool shift = false);
  void Release(int32_t px, int32_t py, int32_t button = MOUSE_BUTTON_LEFT);
  void MoveTo(int32_t px, int32_t py, bool shift = false);
  // Makes the element the hovered one, as a pointer move over it does.
  void Hover();

  // Renders frames of stereo from the instance (sample rate 48 kHz), after
  // the MIDI messages (status, data1, data2 triples).
  std::vector<float> Render(uint64_t frames, const std::vector<uint8_t> &midi = {});

  UIElement *element = nullptr;
  CurveEditorOptions options = {};
  int32_t pageHeight = 702;
};

// Points in order, inside 0..1, curvature within ±20 and nothing NaN.
void ExpectCurveValid(const Curve *curve);
