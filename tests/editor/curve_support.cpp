// The curve editor fixture: the element and its options, hand-filled curves,
// pointer events at pixels, and renders of the live instance.
#include "tests/editor/curve_support.h"

#include <math.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>

#include "engine/instance.h"
#include "engine/note.h"
#include "engine/render.h"
#include "ui/design_units.h"
#include "ui/editor_state.h"
#include "ui/skin.h"
#include "ui/ui_settings.h"

// Drives a curve editor element on a live instance: tests add the element, fill curves, send
// pointer events at pixels and render audio. Tests count pixel rows from the top, and the pointer
// helpers flip them with pageHeight, which Scale refreshes. Fill and Render both take
// instanceMutex, so a curve is not replaced in the middle of a block. AddEditor has to come before
// the helpers that use the element.
void CurveEditorTest::SetUp() {
  ControlTest::SetUp();
  // A fatal failure in the base only returns from the base's SetUp, so it is checked before the
  // editor is touched.
  if (HasFatalFailure()) return;
  for (CurveGrid &grid : editor->curveGrids) grid = {16, 0};
  CurveMenuRecord = {nullptr, -1};
}

void CurveEditorTest::TearDown() {
  // The scale and skin outlive the test, so they are put back for the next one.
  if (UISettings.UIScale != UI_SETTINGS_DEFAULTS.UIScale) {
    UISettings.UIScale = UI_SETTINGS_DEFAULTS.UIScale;
    SkinLoad();
  }
  CurveMenuRecord = {nullptr, -1};
  ControlTest::TearDown();
}

UIElement *CurveEditorTest::AddEditor(int32_t which) {
  element = Add(CurveEditorHandler, 100, 100, -1);
  element->w = 208;
  element->h = 108;
  element->which = static_cast<float>(which);
  // The handler gets the fixture's own options, so tests can change and inspect them directly.
  element->data = &options;
  return element;
}

void CurveEditorTest::Scale(int32_t percent) {
  UISettings.UIScale = percent;
  SkinLoad();
  int32_t width = 1381 * percent / 100, height = 702 * percent / 100;
  // Read after SkinLoad, since the page image changes size with the scale.
  pageHeight = SkinImages[SKIN_PAGE_MAIN].pixelHeight;
  pixels.assign(static_cast<size_t>(width) * height, Background);
  // Follows the assign, which may move the pixel storage.
  EditorSetFramebuffer(instance, pixels.data(), width, height);
}

void CurveEditorTest::Fill(int32_t which, const std::vector<CurvePoint> &points, uint16_t loopStart) {
  Curve *curve = CurveAt(which);
  pthread_mutex_lock(&instance->instanceMutex);
  CurvePoint *copy = static_cast<CurvePoint *>(realloc(curve->points, sizeof(CurvePoint) * points.size()));
  ASSERT_NE(copy, nullptr);
  memcpy(copy, points.data(), sizeof(CurvePoint) * points.size());
  curve->points = copy;
  curve->count = static_cast<uint16_t>(points.size());
  curve->loopStart = loopStart;
  // Runs once points, count and loop start agree, still under the lock.
  CurveChanged(curve);
  pthread_mutex_unlock(&instance->instanceMutex);
}

// The y axis points up: in a 200 by 100 pixel area, (0.25, 0.75) is 50 right of the left edge and
// 25 below the top.
void CurveEditorTest::PixelOf(float cx, float cy, int32_t *px, int32_t *py) const {
  CurveArea area = CurveAreaOf(element);
  *px = static_cast<int32_t>(lroundf(area.left + cx * area.width));
  *py = static_cast<int32_t>(lroundf(area.top + (1 - cy) * area.height));
}

void CurveEditorTest::CurveOfPixel(int32_t px, int32_t py, float *cx, float *cy) const {
  int32_t s = UISettingsScale();
  CurveArea area = CurveAreaOf(element);
  float x = static_cast<float>(DesignToPixels(DesignFromPixels(px, s), s));
  float y = static_cast<float>(DesignToPixels(DesignFromPixels(py, s), s));
  *cx = (x - area.left) / area.width;
  *cy = 1 - (y - area.top) / area.height;
}

void CurveEditorTest::Press(int32_t px, int32_t py, int32_t button, bool shift) {
  // With a page height of 702, top row 0 becomes 701 and row 701 becomes 0.
  EditorMouseButton(instance, px, pageHeight - 1 - py, button, true, shift, false);
}

void CurveEditorTest::Release(int32_t px, int32_t py, int32_t button) {
  EditorMouseButton(instance, px, pageHeight - 1 - py, button, false, false, false);
}

void CurveEditorTest::MoveTo(int32_t px, int32_t py, bool shift) {
  EditorMouseMove(instance, px, pageHeight - 1 - py, 0, 0, false, shift);
}

void CurveEditorTest::Hover() {
  // Compares addresses, so element must still point into the editor's item array.
  for (uint64_t i = 0; i < editor->main.count; i++)
    if (&editor->main.items[i] == element) editor->hoveredIndex = static_cast<int32_t>(i);
}

std::vector<float> CurveEditorTest::Render(uint64_t frames, const std::vector<uint8_t> &midi) {
  instance->sampleRate = 48000;
  instance->samplesPerBeat = 48000 * 60.0f / 120;
  std::vector<float> out(frames * 2);
  constexpr uint64_t BLOCK = 256;
  // 600 frames render as blocks of 256, 256 and 88.
  for (uint64_t done = 0; done < frames; done += BLOCK) {
    uint64_t n = frames - done < BLOCK ? frames - done : BLOCK;
    // Parameters are copied for each block, and this lock is released before instanceMutex is
    // taken, so the two are not nested.
    pthread_mutex_lock(&ParameterMutex);
    memcpy(instance->renderParameters, instance->parameters, sizeof(instance->renderParameters));
    if (instance->resetRequested) {
      instance->resetPending = 1;
      instance->resetRequested = 0;
    }
    pthread_mutex_unlock(&ParameterMutex);
    pthread_mutex_lock(&instance->instanceMutex);
    // MIDI goes in before the first block; an incomplete trailing triple is dropped.
    if (done == 0)
      for (size_t i = 0; i + 2 < midi.size(); i += 3) MidiHandleMessage(instance, midi[i], midi[i + 1], midi[i + 2]);
    SynthRender(instance, out.data() + done * 2, n);
    // Cleared so the next block starts without this block's note events.
    instance->noteEventCount = 0;
    NotesFreeFinished(instance, nullptr, nullptr);
    pthread_mutex_unlock(&instance->instanceMutex);
  }
  return out;
}

void ExpectCurveValid(const Curve *curve) {
  ASSERT_NE(curve->points, nullptr);
  ASSERT_GE(curve->count, CURVE_POINTS_MIN);
  for (int32_t i = 0; i < curve->count; i++) {
    const CurvePoint &p = curve->points[i];
    // Written as ranges that must hold, because comparisons with NaN are false and so fail here.
    ASSERT_TRUE(p.x >= 0 && p.x <= 1) << i << " x " << p.x;
    ASSERT_TRUE(p.y >= 0 && p.y <= 1) << i << " y " << p.y;
    ASSERT_TRUE(p.curvature >= -CURVE_CURVATURE_MAX && p.curvature <= CURVE_CURVATURE_MAX) << i << " c " << p.curvature;
    if (i > 0) {
      // Equal x values are allowed: they form a vertical step.
      ASSERT_GE(p.x, curve->points[i - 1].x) << i;
    }
  }
}
