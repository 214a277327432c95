// solvane_tutorial_fixture_writer: writes the tutorials of the tutorial tests'
// fixture pack and the lists the pack builder reads them and three patches from.
// Usage: solvane_tutorial_fixture_writer OUT_DIR FACTORY_PATCH_LIST
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "ui/tutorial_step.h"

namespace {

struct FixtureStep {
  int32_t pageFilter, page;
  uint32_t tabMask;
  int32_t x, y, w, h;
  const char *text;
  uint32_t flags;
};

// A tutorial file: its name and its bytes.
struct FixtureTutorial {
  std::string name;
  std::string bytes;
};

void AppendLittle64(std::string *bytes, uint64_t value) {
  for (int i = 0; i < 8; i++) bytes->push_back(static_cast<char>(value >> (8 * i)));
}

// The header (magic, version) and the steps as the pack stores them.
std::string TutorialBytes(const std::vector<FixtureStep> &steps, uint64_t magic = TUTORIAL_MAGIC,
                          uint64_t version = TUTORIAL_VERSION) {
  std::string bytes;
  AppendLittle64(&bytes, magic);
  AppendLittle64(&bytes, version);
  for (const FixtureStep &s : steps) {
    TutorialStep step = {};
    step.pageFilter = s.pageFilter;
    step.page = s.page;
    step.tabMask = s.tabMask;
    step.targetX = s.x;
    step.targetY = s.y;
    step.targetW = s.w;
    step.targetH = s.h;
    strncpy(step.text, s.text, sizeof(step.text) - 1);
    step.flags = s.flags;
    bytes.append(reinterpret_cast<const char *>(&step), sizeof(step));
  }
  return bytes;
}

constexpr uint32_t Tabs = 0x40100;
constexpr uint32_t Reset = TUTORIAL_STEP_RESET_PATCH, Wait = TUTORIAL_STEP_WAIT_FOR_PAGE;
const char LongText[] =
    "This text is long enough to wrap onto several lines of the box, so the box above the target "
    "makes room for every one of them.";

std::vector<FixtureTutorial> FixtureTutorials() {
  std::vector<FixtureTutorial> tutorials = {
      {"Right Edge", TutorialBytes({{0, 0, Tabs, 1340, 100, 41, 30, "At the right edge.", 0}})},
      {"Left Edge", TutorialBytes({{0, 0, Tabs, 0, 100, 20, 20, "At the left edge.", 0}})},
      {"Bottom", TutorialBytes({{0, 0, Tabs, 600, 650, 100, 30, LongText, 0}})},
      {"Three Steps", TutorialBytes({{0, 0, Tabs, 400, 200, 100, 50, "The first step.", 0},
                                     {3, 0, 0x100, 700, 300, 80, 40, "The second step.", 0},
                                     {0, 0, Tabs, 200, 400, 60, 60, "The third step.", 0}})},
      {"Wait About", TutorialBytes({{0, 0, Tabs, 1200, 10, 40, 30, "Open the about panel.", Wait},
                                    {0, -2, Tabs, 500, 200, 300, 200, "This is the about panel.", 0},
                                    {0, 0, Tabs, 500, 200, 300, 200, "Back again.", 0}})},
      {"Wait Here", TutorialBytes({{0, 0, Tabs, 100, 100, 40, 40, "Already here.", Wait},
                                   {0, 0, Tabs, 300, 100, 40, 40, "Moved on.", 0}})},
      {"Reset Patch", TutorialBytes({{0, 0, Tabs, 100, 100, 40, 40, "A fresh patch.", Reset}})},
      {"Bad Magic", TutorialBytes({{0, 0, Tabs, 100, 100, 40, 40, "Never shown.", 0}}, TUTORIAL_MAGIC ^ 1)},
      {"Bad Version", TutorialBytes({{0, 0, Tabs, 100, 100, 40, 40, "Never shown.", 0}}, TUTORIAL_MAGIC, 1)},
      // Magic and all but the last byte of the version, followed in the pack
      // by an entry of zeros: read past its end, the version would be 0.
      {"Short", TutorialBytes({}).substr(0, 15)},
      {"Silent", std::string(16 + sizeof(TutorialStep), '\0')},
      {"Header Only", TutorialBytes({}) + std::string(100, 'x')},
  };
  // Forty in all; "Tour 2" sorts before "Tour 10" in natural order.
  for (int i = 1; tutorials.size() < 40; i++)
    tutorials.push_back({"Tour " + std::to_string(i), TutorialBytes({{0, 0, Tabs, 100, 100, 40, 40, "A tour.", 0}})});
  return tutorials;
}

bool WriteFile(const std::string &path, const std::string &bytes) {
  FILE *file = fopen(path.c_str(), "wb");
  if (!file) {
    fprintf(stderr, "tutorial fixture: cannot write %s\n", path.c_str());
    return false;
  }
  bool ok = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return fclose(file) == 0 && ok;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: solvane_tutorial_fixture_writer OUT_DIR FACTORY_PATCH_LIST\n");
    return 2;
  }
  std::string folder = argv[1], list;
  for (const FixtureTutorial &tutorial : FixtureTutorials()) {
    if (!WriteFile(folder + "/tutorials/" + tutorial.name + ".tutorial", tutorial.bytes)) return 1;
    list += tutorial.name + ".tutorial\n";
  }
  if (!WriteFile(folder + "/tutorials.list", list)) return 1;

  // The first three factory patches of the product's list.
  FILE *factory = fopen(argv[2], "rb");
  if (!factory) {
    fprintf(stderr, "tutorial fixture: cannot read %s\n", argv[2]);
    return 1;
  }
  std::string patches;
  char line[1024];
  for (int n = 0; n < 3 && fgets(line, sizeof(line), factory); n++) patches += line;
  fclose(factory);
  return WriteFile(folder + "/patches.list", patches) ? 0 : 1;
}
