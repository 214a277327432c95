// The host program on the desktop toolkit: the sine instrument's views in a
// GTK window on a private Xvfb display while it renders, and without a display.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string>

#include "tests/platform/desktop/servers.h"
#include "tests/support/temp_home.h"

class AuHostDesktopTest : public TempHome {
 protected:
  std::string Program() {
    std::string path = TEST_SINE_PATH;
    return path.substr(0, path.rfind("/TestSine/")) + "/solvane_auhost_desktop";
  }
  // Runs the checks that touch the toolkit; returns the exit status, output in out.
  int Run(std::string *out) {
    int status = RunProgram(Program(),
                            {TEST_SINE_PATH, "--check", "view-cycles", "--check", "parameter-next-block", "--cycles", "20"},
                            Path("out.txt"), Path("errors.txt"));
    *out = ReadFile("out.txt") + ReadFile("errors.txt");
    return status;
  }
};

TEST_F(AuHostDesktopTest, ViewsComeAndGoInAWindowWhileRendering) {
  if (!ProgramOnPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  TestServer display = {-1, ""};
  ASSERT_TRUE(XvfbStart(&display));
  std::string out;
  int status = Run(&out);
  TestServerStop(&display);
  unsetenv("DISPLAY");
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("on the desktop toolkit\n"), std::string::npos) << out;
  EXPECT_NE(out.find("view-cycles                  pass"), std::string::npos) << out;
}

TEST_F(AuHostDesktopTest, WithoutADisplayViewsLiveWithoutAWindow) {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  std::string out;
  EXPECT_EQ(Run(&out), 0) << out;
  EXPECT_NE(out.find("without a display"), std::string::npos) << out;
}
