// solvane_scriptc run as a program: nothing printed for a script that
// compiles, its code with --code, the compile message and exit status 1 for
// one that does not, and status 2 for a file it cannot read or bad usage.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_home.h"

namespace {

class ScriptcToolTest : public TempHome {
 protected:
  int Run(std::vector<std::string> arguments) {
    return RunProgram(SOLVANE_SCRIPTC_PATH, arguments, Path("out.txt"), Path("errors.txt"));
  }
};

TEST_F(ScriptcToolTest, ScriptThatCompilesPrintsNothingOrItsCode) {
  WriteFile("good.script", "int Twice(int x) {\n  return x * 2;\n}\n");
  EXPECT_EQ(Run({Path("good.script")}), 0);
  EXPECT_EQ(ReadFile("out.txt"), "");
  EXPECT_EQ(ReadFile("errors.txt"), "");

  EXPECT_EQ(Run({"--code", Path("good.script")}), 0);
  std::string code = ReadFile("out.txt");
  EXPECT_EQ(code.rfind("prelude at 0\n", 0), 0u) << code;
  EXPECT_NE(code.find("function Log of '__base_module__'"), std::string::npos);
  size_t twice = code.find("function Twice of '__input__' at ");
  ASSERT_NE(twice, std::string::npos) << code;
  EXPECT_NE(code.find("NODE_IDENTIFIER -1  ; line 2", twice), std::string::npos) << code.substr(twice);
  EXPECT_NE(code.find("TOKEN_MULTIPLY  ; line 2", twice), std::string::npos) << code.substr(twice);
  EXPECT_EQ(ReadFile("errors.txt"), "");
}

TEST_F(ScriptcToolTest, ScriptThatFailsPrintsItsMessageAndExitsWithOne) {
  WriteFile("bad.script", "void F() {\n  x + 1;\n}\n");
  EXPECT_EQ(Run({"--code", Path("bad.script")}), 1);
  EXPECT_EQ(ReadFile("out.txt"), "");
  EXPECT_EQ(ReadFile("errors.txt"),
            "\x1b[0;33mError on line 2 of '__input__':\x1b[0m\nCould not find identifier 'x' inside its scope.\n>>   x + 1;");
}

TEST_F(ScriptcToolTest, UnreadableFileAndBadUsageExitWithTwo) {
  EXPECT_EQ(Run({Path("missing.script")}), 2);
  EXPECT_EQ(ReadFile("errors.txt"), "solvane_scriptc: cannot read " + Path("missing.script") + "\n");
  EXPECT_EQ(Run({}), 2);
  EXPECT_EQ(ReadFile("errors.txt"), "usage: solvane_scriptc [--code] FILE\n");
  EXPECT_EQ(Run({"--bytes", Path("missing.script")}), 2);
}

}  // namespace
