// The view factory a host finds through kAudioUnitProperty_CocoaUI: a class
// the loaded object exports under its class name, which makes editor views.
#pragma once
#include <stdint.h>

#include "platform/audiounit/audio_unit_types.h"
#include "platform/audiounit/core_foundation.h"

struct ToolkitView;

struct AUCocoaSize {
  double width, height;
};

// A view handed to the host. The host puts view into one of its windows
// (ToolkitViewSetParent); when it takes it out again it calls
// removedFromWindow(user) once, after which neither the view nor user is used.
struct AUCocoaView {
  ToolkitView *view;
  void (*removedFromWindow)(void *user);
  void *user;
};

// The class: the loaded object exports a constant of this type whose symbol
// is the class name (the name in AudioUnitCocoaViewInfo). An object of the
// class is made with create and given back with release; the host may
// release it as soon as it has its view.
struct AUCocoaUIClass {
  void *(*create)();  // null on failure
  void (*release)(void *object);
  uint32_t (*interfaceVersion)(void *object);
  // A new string the caller releases.
  CFStringRef (*description)(void *object);
  // A view for the audio unit: true with *outView filled, false (nil) when
  // the unit is not one this factory can show.
  bool (*uiViewForAudioUnit)(void *object, AudioUnit unit, AUCocoaSize size, AUCocoaView *outView);
};
