// Every parameter row has a control on the main page, except the rows the
// layout source lists as deliberately without one, each with its reason.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "engine/parameter_table.h"
#include "tests/layout/layout_support.h"

namespace {

// The rows of the source's "unedited ROWS "REASON"" lines; ROWS is a
// comma-separated list of indices and first-last runs.
std::set<int> UneditedRows(std::string *problems) {
  std::ifstream in(std::string(SOLVANE_SOURCE_DIR) + "/resources/layout/main.layout");
  std::set<int> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, 9, "unedited ") != 0) continue;
    std::istringstream words(line.substr(9));
    std::string list, reason;
    words >> list;
    std::getline(words, reason);
    if (reason.find_first_not_of(" \"") == std::string::npos) *problems += "no reason: " + line + "\n";
    std::istringstream runs(list);
    std::string run;
    while (std::getline(runs, run, ',')) {
      int first = atoi(run.c_str()), last = first;
      size_t dash = run.find('-');
      if (dash != std::string::npos) last = atoi(run.c_str() + dash + 1);
      for (int p = first; p <= last; p++) rows.insert(p);
    }
  }
  return rows;
}

}  // namespace

using LayoutCoverageTest = LayoutTest;

TEST_F(LayoutCoverageTest, EveryRowHasAControlOrIsListedWithAReason) {
  std::string problems;
  std::set<int> unedited = UneditedRows(&problems);
  EXPECT_EQ(problems, "");
  EXPECT_FALSE(unedited.empty());
  std::set<int> controlled;
  for (uint64_t i = 0; i < editor->templateElements.count; i++) {
    int32_t p = editor->templateElements.items[i].param;
    if (p >= 0) controlled.insert(p);
  }
  for (int p : unedited) {
    EXPECT_TRUE(p >= 0 && p < PARAMETER_COUNT) << p;
    EXPECT_EQ(controlled.count(p), 0u) << ParameterTable[p].name << " is listed as without a control but has one";
  }
  for (int p = 0; p < PARAMETER_COUNT; p++)
    EXPECT_TRUE(controlled.count(p) || unedited.count(p)) << ParameterTable[p].name << " has no control";
}
