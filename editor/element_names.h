// The synth's own elements by the name the interface file gives them, looked
// up whole when an element is built.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "ui/element.h"

struct CustomElementName {
  const char *name;
  UIElementHandler handler;
};

extern const CustomElementName CustomElements[];
extern const uint32_t CustomElementCount;

// The handler of the element called name (length bytes, not terminated), or
// null for a name the synth does not know.
UIElementHandler CustomElementHandler(const char *name, size_t length);
