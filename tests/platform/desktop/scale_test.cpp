// Desktop views at two display pixels per logical unit (GDK_SCALE=2): frames
// still one to one, positions and distances still in the display's pixels.
#include <stdlib.h>

#include <vector>

#include "tests/platform/desktop/display_fixture.h"

namespace {

class DesktopScaleTest : public DesktopDisplayTest {
 protected:
  void SetUp() override {
    setenv("GDK_SCALE", "2", 1);  // read once, when GTK starts in this process
    DesktopDisplayTest::SetUp();
  }
};

TEST_F(DesktopScaleTest, FrameIsShownOneToOneOnTheDisplaysPixels) {
  int width = 240, height = 120;
  log.pixels.resize(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++)  // single-pixel detail that any scaling would blur
      log.pixels[static_cast<size_t>(y) * width + x] = ((x + y) & 1) ? 0xFFFFFFFFu : 0xFF102030u + (x & 0x3F);
  ViewShow(width, height);
  ASSERT_EQ(DesktopViewScale(view), 2);
  EXPECT_TRUE(PumpUntil([&] { return Capture() == log.pixels; }));
}

TEST_F(DesktopScaleTest, PositionsAndDistancesAreDisplayPixels) {
  ViewShow(200, 160);
  PointerTo(20, 40);
  ASSERT_TRUE(PumpUntil([&] { return !log.moves.empty(); }));
  EXPECT_EQ(log.moves.back().x, 20);
  EXPECT_EQ(log.moves.back().y, 160 - 1 - 40);
  Button(1, true);
  ASSERT_TRUE(PumpUntil([&] { return log.buttons.size() == 1; }));
  EXPECT_EQ(log.buttons[0].x, 20);
  EXPECT_EQ(log.buttons[0].y, 160 - 1 - 40);
  ToolkitViewCapturePointer(view, true);
  size_t before = log.moves.size();
  XTestFakeRelativeMotionEvent(xdisplay, 14, 6, CurrentTime);
  XFlush(xdisplay);
  ASSERT_TRUE(PumpUntil([&] { return log.moves.size() > before; }));
  EXPECT_EQ(log.moves[before].dx, 14);
  EXPECT_EQ(log.moves[before].dy, 6);
  Button(1, false);
  ASSERT_TRUE(PumpUntil([&] { return log.buttons.size() == 2; }));
  ToolkitViewCapturePointer(view, false);
}

}  // namespace
