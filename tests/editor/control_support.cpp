// The parameter control fixture: instance, editor surface and reference
// surface, element placement, pointer entry points and host call records.
#include "tests/editor/control_support.h"

#include <stdlib.h>

#include <algorithm>

#include "platform/toolkit/headless/headless.h"
#include "ui/editor_entry.h"
#include "ui/skin.h"
#include "ui/ui_settings.h"
#include "ui/window.h"

// Builds on a live instance: SetUp gives the editor one pixel buffer to paint into, wraps a second
// of the same size as the reference surface, and points the two host hooks at recorders that
// append to HostCalls. The other methods drive the editor through its own entry points, and
// TearDown removes the recorders before the base teardown runs.
std::vector<HostCall> HostCalls;

namespace {

void RecordGesture(MyPlugin *, int32_t index, int32_t end) { HostCalls.push_back({true, index, end, 0}); }
void RecordChange(MyPlugin *, int32_t index, float value) { HostCalls.push_back({false, index, 0, value}); }

}  // namespace

void ControlTest::SetUp() {
  LiveInstanceTest::SetUp();
  // A fatal failure in the base SetUp only returns from that function, so without this check the
  // code below could use an instance that does not exist.
  if (HasFatalFailure()) return;
  pixels.assign(static_cast<size_t>(Width) * Height, Background);
  expected.assign(static_cast<size_t>(Width) * Height, Background);
  // The editor goes on painting through this pointer, so pixels must not be reallocated
  // afterwards; Clear only refills it.
  EditorSetFramebuffer(instance, pixels.data(), Width, Height);
  reference = DrawSurface{Width, Height, expected.data()};
  ToolkitHeadlessReset();
  HostCalls.clear();
  EditorParameterGesture = RecordGesture;
  EditorHostParameterChanged = RecordChange;
}

void ControlTest::TearDown() {
  EditorParameterGesture = nullptr;
  EditorHostParameterChanged = nullptr;
  UISettings.DialSmoothing = 2;
  ToolkitHeadlessReset();
  LiveInstanceTest::TearDown();
}

UIElement *ControlTest::Add(UIElementHandler handler, int32_t x, int32_t y, int32_t param, uint16_t flags) {
  return TestElementAdd(editor, handler, x, y, param, flags);
}

int ControlTest::Send(UIElement *element, int message, void *data) {
  return element->handler(instance, editor, instance, element, message, data);
}

bool ControlTest::Button(int32_t x, int32_t y, int32_t button, bool pressed, bool shift) {
  int32_t height = SkinImages[SKIN_PAGE_MAIN].pixelHeight;
  // Turns top-down y into bottom-up: on a page 702 high, 100 becomes 601.
  return EditorMouseButton(instance, x, height - 1 - y, button, pressed, shift, false);
}

void ControlTest::Move(int32_t dx, int32_t dy, bool shift) {
  EditorMouseMove(instance, 700, 300, dx, dy, false, shift);
}

void ControlTest::Set(int32_t index, float value) { EditorSetParameter(nullptr, instance, index, value); }

void ControlTest::Clear() {
  std::fill(pixels.begin(), pixels.end(), Background);
  std::fill(expected.begin(), expected.end(), Background);
}

void ControlTest::Paint(UIElement *element) {
  uint8_t full = 0;
  Send(element, MSG_PAINT, &full);
}
