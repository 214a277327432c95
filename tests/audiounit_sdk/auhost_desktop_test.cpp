// The host program on the desktop toolkit: the sine instrument's views in a
// GTK window on a private Xvfb display while it renders, and without a display.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string>
#include <vector>

#include "tests/platform/desktop/servers.h"
#include "tests/support/temp_home.h"

class AuHostDesktopTest : public TempHome {
 protected:
  std::string Program() {
    std::string path = TEST_SINE_PATH;
    return path.substr(0, path.rfind("/TestSine/")) + "/solvane_auhost_desktop";
  }
  // Runs the checks that touch the toolkit on the object; returns the exit
  // status, output in out. Parameter 0 is the sine's gain and Solvane's Master Volume.
  int Run(std::string *out, const char *object = TEST_SINE_PATH) {
    int status = RunProgram(Program(),
                            {object, "--check", "view-cycles", "--check", "parameter-next-block", "--cycles", "20",
                             "--parameter", "0", "0.65", "0.2"},
                            Path("out.txt"), Path("errors.txt"));
    *out = ReadFile("out.txt") + ReadFile("errors.txt");
    return status;
  }
};

TEST_F(AuHostDesktopTest, ViewsComeAndGoInAWindowWhileRendering) {
  if (!ProgramOnPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  std::vector<const char *> objects = {TEST_SINE_PATH};
#ifdef SOLVANE_PLUGIN_PATH
  objects.push_back(SOLVANE_PLUGIN_PATH);
#endif
  TestServer display = {-1, ""};
  ASSERT_TRUE(XvfbStart(&display));
  for (const char *object : objects) {
    SCOPED_TRACE(object);
    std::string out;
    EXPECT_EQ(Run(&out, object), 0) << out;
    EXPECT_NE(out.find("on the desktop toolkit\n"), std::string::npos) << out;
    EXPECT_NE(out.find("view-cycles                  pass"), std::string::npos) << out;
  }
  TestServerStop(&display);
  unsetenv("DISPLAY");
}

TEST_F(AuHostDesktopTest, WithoutADisplayViewsLiveWithoutAWindow) {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  std::string out;
  EXPECT_EQ(Run(&out), 0) << out;
  EXPECT_NE(out.find("without a display"), std::string::npos) << out;
}
