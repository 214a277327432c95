// The editor of one instance: element arrays, panels, hover and capture, and
// the drawing surface.
#pragma once
#include <stdint.h>

#include "ui/surface.h"

struct EditorState {
  uint8_t visible;  // the view is open and showing
  DrawSurface surface;
};
