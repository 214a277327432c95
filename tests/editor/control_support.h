// Shared by the parameter control tests: a real instance with its editor and
// a surface, controls placed in the main array, the window core's pointer
// entry points, and the host notifications recorded.
#pragma once
#include <gtest/gtest.h>
#include <stdint.h>

#include <vector>

#include "editor/parameter_controls.h"
#include "engine/instance.h"
#include "tests/support/instance_fixture.h"
#include "ui/editor_state.h"
#include "ui/element.h"

// One call the plug-in shell would have received.
struct HostCall {
  bool gesture;  // else a value change
  int32_t index;
  int32_t end;
  float value;
};
extern std::vector<HostCall> HostCalls;

class ControlTest : public LiveInstanceTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A main element with the handler, bound to param, 40 × 40 design units.
  UIElement *Add(UIElementHandler handler, int32_t x, int32_t y, int32_t param, uint16_t flags = 0);
  int Send(UIElement *element, int message, void *data = nullptr);
  // The window core's entry points at top-down pixels.
  bool Button(int32_t x, int32_t y, int32_t button, bool pressed, bool shift = false);
  void Move(int32_t dx, int32_t dy, bool shift = false);
  // Sets a live value (and the patch's) the way the editor does.
  void Set(int32_t index, float value);
  float Live(int32_t index) const { return instance->parameters[index]; }
  // Clears both surfaces to the background.
  void Clear();
  // Paints the element onto the surface.
  void Paint(UIElement *element);

  static const int Width = 1381, Height = 702;
  std::vector<uint32_t> pixels;    // the editor's surface
  std::vector<uint32_t> expected;  // the reference surface
  DrawSurface reference = {};
};

constexpr uint32_t Background = 0xff101010;
