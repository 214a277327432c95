// Desktop backend faults: without a display the backend says so and every
// call stays harmless; without a JACK server the lists have no JACK entries.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "platform/toolkit/audio.h"
#include "platform/toolkit/desktop/desktop.h"
#include "platform/toolkit/midi.h"
#include "tests/support/child_process.h"

namespace {

// Two step functions change the environment and then call the toolkit as a program would on a
// machine lacking a display or a JACK server. Each returns 0 when all went as expected, or a
// number of its own for the check that failed. They run through ChildRun, and the tests compare
// its result with 0, so a failing number leads straight to its line.
int NoDisplaySteps() {
  // Both variables go before the first toolkit call, since GTK picks its display from them when it
  // starts.
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  if (ToolkitDesktopInitialise()) return 1;
  if (ToolkitDesktopWindowCreate("no display", nullptr, nullptr)) return 2;
  ToolkitViewHandlers handlers{};
  ToolkitView *view = ToolkitViewCreate(40, 30, &handlers, nullptr);
  if (!view) return 3;
  uint32_t pixels[40 * 30] = {};
  // These calls give no result to check; getting past them without a crash is the test.
  ToolkitViewPresent(view, pixels, 40, 30);
  ToolkitViewSetSize(view, 80, 60);
  ToolkitViewSetTimer(view, 0.01);
  ToolkitViewCapturePointer(view, true);
  ToolkitViewNeedsDisplay(view);
  ToolkitCursorSet(nullptr, TOOLKIT_CURSOR_CROSSHAIR);
  ToolkitPointerMoveRelative(nullptr, 3, 4);
  if (ToolkitViewWindow(view)) return 4;
  ToolkitAlertRequest alert = {"message", {"OK"}, 1};
  if (ToolkitAlertRunModal(&alert) != -1) return 5;
  // The view has no window, as checked above, so this passes a null window and the sheet must be
  // refused.
  if (ToolkitAlertBeginSheet(ToolkitViewWindow(view), &alert, nullptr, nullptr)) return 6;
  ToolkitMenu *menu = ToolkitMenuCreate();
  ToolkitMenuAddItem(menu, "item", 1, false, true, nullptr);
  ToolkitMenuChoice choice{};
  if (ToolkitMenuPopUp(nullptr, menu, 0, 0, &choice)) return 7;
  ToolkitMenuDestroy(menu);
  ToolkitViewDestroy(view);
  return 0;
}

TEST(DesktopFaults, WithoutADisplayStartUpFailsAndCallsStayHarmless) {
  EXPECT_EQ(ChildRun(NoDisplaySteps, 0, 30), 0);
}

int NoJackSteps() {
  // The process id makes a server name that no running server should have, and the second variable
  // keeps the JACK library from starting one.
  std::string name = "solvane-absent-" + std::to_string(getpid());
  setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
  setenv("JACK_NO_START_SERVER", "1", 1);
  ToolkitAudioDevice devices[64];
  int count = ToolkitAudioListDevices(devices, 64);
  // Bounded by the array as well as by count, so a count above 64 can't lead the loop past the
  // end.
  for (int i = 0; i < count && i < 64; i++)
    if (strstr(devices[i].system, "JACK")) return 1;
  ToolkitMidiSource sources[64];
  int sourceCount = ToolkitMidiListSources(sources, 64);
  for (int i = 0; i < sourceCount && i < 64; i++)
    if (sources[i].system == TOOLKIT_MIDI_JACK) return 2;
  ToolkitMidiInput *input = nullptr;
  ToolkitMidiResult result = ToolkitMidiInputOpen("solvane:out", "Solvane", "Solvane Input",
                                                  [](void *, const uint8_t *, uint64_t) {}, nullptr, &input);
  // The open must fail and also leave input null.
  if (result == TOOLKIT_MIDI_OK || input) return 3;
  // This machine has no sound card either: nothing is listed at all.
  if (access("/dev/snd", F_OK) != 0 && count != 0) return 4;
  return 0;
}

TEST(DesktopFaults, WithoutAJackServerTheListsHaveNoJackEntries) {
  EXPECT_EQ(ChildRun(NoJackSteps, 0, 60), 0);
}

}  // namespace
