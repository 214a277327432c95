// solvane_screenshot run as a program into a temporary folder: every PNG it
// names is there with the window's size at its scale, the contact sheet too,
// and no shot is a single colour once there is an interface to paint.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/temp_home.h"
#include "ui/design_units.h"
#include "ui/png.h"

namespace {

// Runs the screenshot program and checks the PNG files it leaves in a temporary folder. ToolRun
// starts it and turns each output line of the form "path (W x H)" into an entry of the files map.
// ExpectShots then decodes each entry through ImageRead and compares its size with the reported
// one and with the scale in its name, and ExpectNoSingleColourShot looks at the pixels.
// ExpectShots uses fatal assertions, which end only the helper itself, so a test has to ask
// HasFatalFailure before it goes on. An Image keeps decoded false when its file could not be
// decoded.
struct Image {
  bool decoded = false;
  uint32_t width = 0, height = 0;
  std::vector<uint32_t> pixels;
};

Image ImageRead(const std::string &path) {
  Image image;
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  std::string data = bytes.str();
  PNGReader reader = PNGReaderMake(reinterpret_cast<const uint8_t *>(data.data()), data.size());
  uint32_t *pixels = nullptr;
  // The decoder gets its memory through these two callbacks, so the pixel block comes from malloc
  // and is given back with free once it has been copied.
  auto allocate = [](uint64_t size) { return malloc(size); };
  auto release = [](void *block) { free(block); };
  if (!PNGDecode(&reader, &pixels, &image.width, &image.height, allocate, release)) return image;
  // The width is widened before the multiplication, which would otherwise be done in 32 bits.
  image.pixels.assign(pixels, pixels + static_cast<size_t>(image.width) * image.height);
  free(pixels);
  image.decoded = true;
  return image;
}

bool SingleColour(const Image &image) {
  // An image without pixels skips the loop and counts as a single colour, so a shot that could not
  // be decoded fails the colour check too.
  for (uint32_t pixel : image.pixels)
    if (pixel != image.pixels[0]) return false;
  return true;
}

// One run of the tool: its exit status, what it printed, and the files it named.
struct ToolRunResult {
  int status = -1;
  std::string output, errors;
  std::map<std::string, std::pair<int, int>> files;  // name → size it reported
  bool hasInterface = false;
};

class ScreenshotToolTest : public TempHome {
 protected:
  ToolRunResult ToolRun(const std::vector<std::string> &arguments) {
    ToolRunResult run;
    run.status = RunProgram(SOLVANE_SCREENSHOT_PATH, arguments, Path("out.txt"), Path("errors.txt"));
    run.output = ReadFile("out.txt");
    run.errors = ReadFile("errors.txt");
    // The program says so when its pack has no interface file; without that sentence, an interface
    // is taken to be there.
    run.hasInterface = run.output.find("the pack holds no interface file") == std::string::npos;
    std::istringstream lines(run.output);
    std::string line;
    while (std::getline(lines, line)) {
      int w = 0, h = 0;
      // The size is the last bracket on the line. Searching from the end keeps a folder name that
      // contains " (" from being taken for it.
      size_t open = line.rfind(" (");
      // Both numbers must be read; a line in another form is not about a file and is skipped.
      if (open == std::string::npos || sscanf(line.c_str() + open, " (%d x %d)", &w, &h) != 2) continue;
      run.files[std::filesystem::path(line.substr(0, open)).filename().string()] = {w, h};
    }
    return run;
  }

  // Every file named has its reported size; the shots have the window's size
  // at their scale; the states of the script are all there at every scale.
  void ExpectShots(const ToolRunResult &run, const std::string &folder) {
    ASSERT_EQ(run.status, 0) << run.errors;
    ASSERT_TRUE(run.files.count("main_100.png")) << run.output;
    ASSERT_TRUE(run.files.count("contact_sheet.png")) << run.output;
    // The main shot at 100 percent is the base from which the size of each scaled shot is worked
    // out.
    Image main = ImageRead(folder + "/main_100.png");
    ASSERT_TRUE(main.decoded);
    for (const auto &[name, size] : run.files) {
      SCOPED_TRACE(name);
      Image image = ImageRead(folder + "/" + name);
      ASSERT_TRUE(image.decoded);
      EXPECT_EQ(static_cast<int>(image.width), size.first);
      EXPECT_EQ(static_cast<int>(image.height), size.second);
      if (name == "contact_sheet.png") continue;
      // Names have the form STATE_SCALE.png, and states may contain underscores, so the last one
      // is the divider: "effects_1_150.png" gives state "effects_1" and scale 150. atoi stops at
      // the dot.
      int scale = atoi(name.substr(name.rfind('_') + 1).c_str());
      ASSERT_TRUE(scale == 100 || scale == 150 || scale == 200);
      EXPECT_EQ(static_cast<int>(image.width), DesignToPixels(static_cast<int>(main.width), scale));
      EXPECT_EQ(static_cast<int>(image.height), DesignToPixels(static_cast<int>(main.height), scale));
      std::string state = name.substr(0, name.rfind('_'));
      // Each shot asks for its state at all three scales, so a state left out at one scale is
      // noticed from the others.
      for (const char *other : {"_100.png", "_150.png", "_200.png"})
        EXPECT_TRUE(run.files.count(state + other)) << state << other;
    }
    for (const char *state : {"main", "effects_1", "effects_2", "move_unit", "about", "content_folders"})
      EXPECT_TRUE(run.files.count(std::string(state) + "_100.png")) << state;
    size_t written = 0;
    // Together with the decoding above, equal counts mean that the folder holds the named files
    // and nothing else; a file written but not reported makes the numbers differ.
    for (const auto &entry : std::filesystem::directory_iterator(folder)) written += entry.is_regular_file();
    EXPECT_EQ(written, run.files.size());
  }

  void ExpectNoSingleColourShot(const ToolRunResult &run, const std::string &folder) {
    for (const auto &[name, size] : run.files) {
      if (name == "contact_sheet.png") continue;
      EXPECT_FALSE(SingleColour(ImageRead(folder + "/" + name))) << name << " is one colour";
    }
  }
};

TEST_F(ScreenshotToolTest, ThePacksEditorInEveryStateAtThreeScales) {
  ToolRunResult run = ToolRun({Path("shots")});
  ExpectShots(run, Path("shots"));
  // Without this the test would go on to judge shots after a fatal assertion had already failed in
  // the helper.
  if (HasFatalFailure()) return;
  // Blank shots still have the right sizes, so those were checked above; only the colour check
  // makes no sense here.
  if (!run.hasInterface) GTEST_SKIP() << "the pack holds no interface file yet: every shot is blank, not checked";
  ExpectNoSingleColourShot(run, Path("shots"));
}

TEST_F(ScreenshotToolTest, ALayoutOfItsOwnPaintsEveryShot) {
  // The layout comes from the source tree, so the colour check needs no interface in the pack and
  // is not skipped.
  const std::string layout = std::string(SOLVANE_SOURCE_DIR) + "/tests/fuzz/corpus/interface_file/layout";
  ToolRunResult run = ToolRun({"--interface", layout, Path("shots")});
  ExpectShots(run, Path("shots"));
  if (HasFatalFailure()) return;
  // The drag shot is not among the states ExpectShots demands, as it depends on the layout having
  // a dial.
  EXPECT_TRUE(run.files.count("drag_100.png")) << "the layout's first dial was not dragged";
  ExpectNoSingleColourShot(run, Path("shots"));
}

TEST_F(ScreenshotToolTest, AnUnreadableLayoutOrAMissingFolderArgumentIsRefused) {
  EXPECT_EQ(ToolRun({}).status, 2);
  EXPECT_EQ(ToolRun({"--interface", Path("none.txt"), Path("shots")}).status, 1);
  // A layout that cannot be read has to stop the program before it creates the output folder.
  EXPECT_FALSE(std::filesystem::exists(Path("shots")));
}

}  // namespace
