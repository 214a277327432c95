// The layer order of the source tree: a file includes headers of its own
// layer or of layers below it, and a library links only libraries below it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/temp_home.h"

namespace {

namespace fs = std::filesystem;

// Bottom up. Layers of one rank are siblings: neither includes the other.
struct Layer {
  const char *name;
  // Smaller is lower. Siblings share a number, and LayerMayUse asks for a strictly smaller one, so
  // engine and script, both 1, refuse each other.
  int rank;
};

// LayerMayUse recognises a layer by its address, so the tables below must point at these objects
// and never hold copies of them.
constexpr Layer LayerBase = {"base", 0};
constexpr Layer LayerEngine = {"engine", 1};
constexpr Layer LayerScript = {"script", 1};
constexpr Layer LayerDraw = {"drawing core", 1};
constexpr Layer LayerContent = {"content", 2};
constexpr Layer LayerUI = {"ui", 3};
constexpr Layer LayerEditor = {"editor", 4};
constexpr Layer LayerPlatform = {"platform", 5};
constexpr Layer LayerHosts = {"hosts", 6};
constexpr Layer LayerTools = {"tools", 6};

// The folder text ends in a slash, so "ui/" cannot match a sibling folder whose name merely starts
// with "ui".
struct FolderLayer {
  const char *folder;
  const Layer *layer;
};

// LayerOfPath, SourceFiles and LinkViolations all read this table. A folder absent from it is
// neither scanned nor given a layer.
constexpr FolderLayer FolderLayers[] = {
    {"base/", &LayerBase},         {"engine/", &LayerEngine}, {"script/", &LayerScript},
    {"content/", &LayerContent},   {"ui/", &LayerUI},         {"editor/", &LayerEditor},
    {"platform/", &LayerPlatform}, {"hosts/", &LayerHosts},   {"tools/", &LayerTools},
};

// The files of ui/ that make up the drawing core (library solvane_draw and
// the headers it is built from); the build tools use it without the window
// framework.
constexpr const char *DrawCoreFiles[] = {
    "ui/box",        "ui/colour",       "ui/design_units", "ui/inflate",    "ui/palette",
    "ui/palette_ids", "ui/palette_table", "ui/path",         "ui/png",        "ui/raster",
    "ui/raster_draw", "ui/rect",         "ui/skin_ids",     "ui/skin_image", "ui/skin_images",
    "ui/stroke",     "ui/surface",      "ui/text",         "ui/ui_settings",
};

// The layer of a path relative to the tree, or null for files outside the
// layers (tests and benchmarks may include anything).
const Layer *LayerOfPath(const std::string &path) {
  // Cutting at the last dot gives "ui/box" for both ui/box.cpp and ui/box.h. Without a dot, rfind
  // returns npos and the whole path stays.
  std::string stem = path.substr(0, path.rfind('.'));
  // The drawing core must be tried before the folders, since "ui/" would otherwise claim its files
  // for the higher ui layer.
  for (const char *file : DrawCoreFiles)
    if (stem == file) return &LayerDraw;
  // Searching backwards from position 0 can only match at the start, which makes this a prefix
  // test.
  for (const FolderLayer &entry : FolderLayers)
    if (path.rfind(entry.folder, 0) == 0) return entry.layer;
  return nullptr;
}

// Neither pointer may be null; callers check first. With ranks, ui (3) may use the drawing core
// (1), but not the reverse.
bool LayerMayUse(const Layer *user, const Layer *used) { return used == user || used->rank < user->rank; }

// A file that cannot be opened yields an empty string, not an error.
std::string FileText(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<fs::path> SourceFiles(const fs::path &root) {
  std::vector<fs::path> files;
  for (const FolderLayer &entry : FolderLayers) {
    fs::path folder = root / entry.folder;
    // A tree may hold only some of the folders, as the small one in LayerCheckTest does; iterating
    // over a missing folder would throw.
    if (!fs::exists(folder)) continue;
    for (const fs::directory_entry &item : fs::recursive_directory_iterator(folder)) {
      std::string extension = item.path().extension().string();
      if (item.is_regular_file() && (extension == ".cpp" || extension == ".h")) files.push_back(item.path());
    }
  }
  // Directory iteration has no specified order. Sorting fixes the order of the violations, which
  // LayerCheckTest compares as a list.
  std::sort(files.begin(), files.end());
  return files;
}

// Every `#include "..."` of a header from a layer the including file may not use.
std::vector<std::string> IncludeViolations(const fs::path &root) {
  // The pattern itself contains a parenthesis followed by a quote, which would end a plain raw
  // string, hence the "re" delimiter. Includes in angle brackets do not match.
  static const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
  std::vector<std::string> violations;
  for (const fs::path &file : SourceFiles(root)) {
    // Forward slashes and a path relative to the root are what the folder prefixes and drawing
    // core stems are written in.
    std::string relative = fs::relative(file, root).generic_string();
    const Layer *user = LayerOfPath(relative);
    std::istringstream lines(FileText(file));
    std::string line;
    // The count rises in the loop header, so lines skipped by continue are still numbered.
    for (int number = 1; std::getline(lines, line); number++) {
      std::smatch match;
      if (!std::regex_search(line, match, include)) continue;
      const Layer *used = LayerOfPath(match[1].str());
      // A header outside the layers, such as tests/x.h, gives null and is passed over.
      if (user && used && !LayerMayUse(user, used))
        violations.push_back(relative + ":" + std::to_string(number) + ": " + user->name + " includes " +
                             match[1].str() + " (" + used->name + ")");
    }
  }
  return violations;
}

// The layer of each of our libraries.
struct LibraryLayer {
  const char *library;
  const Layer *layer;
};

// Libraries of one layer may link each other, as solvane_engine and solvane_diagnostics may.
constexpr LibraryLayer LibraryLayers[] = {
    {"solvane_base", &LayerBase},          {"solvane_engine", &LayerEngine},
    {"solvane_diagnostics", &LayerEngine}, {"solvane_script", &LayerScript},
    {"solvane_draw", &LayerDraw},          {"solvane_content", &LayerContent},
    {"solvane_ui", &LayerUI},              {"solvane_editor", &LayerEditor},
    {"solvane_platform_macos", &LayerPlatform}, {"solvane_toolkit_headless", &LayerPlatform},
    {"solvane_lifecycle", &LayerPlatform},      {"solvane_toolkit_desktop", &LayerPlatform},
    {"solvane_platform_macos_desktop", &LayerPlatform}, {"solvane_lifecycle_desktop", &LayerPlatform},
    {"solvane_audiounit_sdk", &LayerPlatform}, {"solvane_auhost", &LayerTools},
};

const Layer *LayerOfLibrary(const std::string &name) {
  for (const LibraryLayer &entry : LibraryLayers)
    if (name == entry.library) return entry.layer;
  return nullptr;
}

// Every library of a layer folder's CMakeLists.txt that links one it may not use.
std::vector<std::string> LinkViolations(const fs::path &root) {
  // The bracketed class also matches newlines, so a call spread over several lines is captured
  // whole, up to its first closing parenthesis.
  static const std::regex command(R"(target_link_libraries\s*\(([^)]*)\))");
  std::vector<std::string> violations;
  for (const FolderLayer &entry : FolderLayers) {
    fs::path lists = root / entry.folder / "CMakeLists.txt";
    if (!fs::exists(lists)) continue;
    std::string text = FileText(lists);
    // The iterator refers into text, which therefore has to outlive the loop.
    for (std::sregex_iterator it(text.begin(), text.end(), command), end; it != end; ++it) {
      std::istringstream words((*it)[1].str());
      std::string target, word;
      // The first word is the library being linked; the words after it are what it links.
      words >> target;
      const Layer *user = LayerOfLibrary(target);
      while (user && words >> word) {
        // Keywords such as PUBLIC and libraries missing from the table have no layer, so they are
        // skipped.
        const Layer *used = LayerOfLibrary(word);
        if (used && !LayerMayUse(user, used))
          violations.push_back(std::string(entry.folder) + "CMakeLists.txt: " + target + " links " + word);
      }
    }
  }
  return violations;
}

std::string Joined(const std::vector<std::string> &lines) {
  std::string text;
  for (const std::string &line : lines) text += line + "\n";
  return text;
}

TEST(Layers, EveryIncludeLooksDown) {
  std::vector<std::string> violations = IncludeViolations(SOLVANE_SOURCE_DIR);
  EXPECT_TRUE(violations.empty()) << Joined(violations);
}

TEST(Layers, EveryLibraryLinksDown) {
  std::vector<std::string> violations = LinkViolations(SOLVANE_SOURCE_DIR);
  EXPECT_TRUE(violations.empty()) << Joined(violations);
}

class LayerCheckTest : public TempHome {};

TEST_F(LayerCheckTest, UpwardAndSiblingIncludesAndLinksAreFound) {
  WriteFile("tree/base/a.cpp", "#include \"base/a.h\"\n#include \"engine/voice.h\"\n");
  WriteFile("tree/engine/b.cpp", "#include \"base/a.h\"\n  #  include \"script/parser.h\"\n");
  // ui/box is on the drawing core's list, so including ui/window.h looks up from rank 1 to rank 3
  // although both lie in ui/.
  WriteFile("tree/ui/box.cpp", "#include \"ui/surface.h\"\n#include \"ui/window.h\"\n");
  WriteFile("tree/ui/window.cpp", "#include \"ui/box.h\"\n#include \"content/patch.h\"\n#include <stdio.h>\n");
  WriteFile("tree/editor/dial.h", "#include \"platform/macos/menu.h\"\n");
  // Platform (5) may include editor (4), and tests/ has no layer, so this file adds no violation.
  WriteFile("tree/platform/macos/menu.cpp", "#include \"editor/dial.h\"\n#include \"tests/x.h\"\n");
  // Content (2) may link engine (1) and base (0); only the editor (4) is reported.
  WriteFile("tree/content/CMakeLists.txt",
            "target_link_libraries(solvane_content PUBLIC solvane_engine solvane_editor solvane_base)\n");
  // The target's own layer decides, not the folder's: solvane_draw is judged as drawing core here.
  WriteFile("tree/ui/CMakeLists.txt", "target_link_libraries(solvane_draw PUBLIC solvane_base)\n");

  fs::path root = Path("tree");
  std::vector<std::string> expected = {
      "base/a.cpp:2: base includes engine/voice.h (engine)",
      "editor/dial.h:1: editor includes platform/macos/menu.h (platform)",
      "engine/b.cpp:2: engine includes script/parser.h (script)",
      "ui/box.cpp:2: drawing core includes ui/window.h (ui)",
  };
  EXPECT_EQ(IncludeViolations(root), expected);
  EXPECT_EQ(LinkViolations(root), std::vector<std::string>{"content/CMakeLists.txt: solvane_content links solvane_editor"});
}

}  // namespace
