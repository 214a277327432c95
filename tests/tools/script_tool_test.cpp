// solvane_script run as a program: what a script logs goes to standard
// error and it exits 0, a failed run exits 1, limits apply, bad usage exits 2.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_home.h"

namespace {

// Runs the script program on small scripts written to a temporary folder and checks its exit
// status and output. Run sends standard output to out.txt and standard error to errors.txt and
// returns the status. Each call uses the same two names, so a test has to read them before it runs
// the program again.
class ScriptToolTest : public TempHome {
 protected:
  int Run(std::vector<std::string> arguments) {
    return RunProgram(SOLVANE_SCRIPT_PATH, arguments, Path("out.txt"), Path("errors.txt"));
  }
};

TEST_F(ScriptToolTest, ScriptLogsToStandardErrorAndExitsWithZero) {
  WriteFile("hello.script", "void Start() {\n  for int i = 0; i < 3; i += 1 { Log(\"line %i%\"); }\n}\n");
  EXPECT_EQ(Run({Path("hello.script")}), 0);
  EXPECT_EQ(ReadFile("out.txt"), "");
  // Each logged line is followed by a colour reset and a newline, and standard output stays empty.
  EXPECT_EQ(ReadFile("errors.txt"), "line 0\x1b[0;m\nline 1\x1b[0;m\nline 2\x1b[0;m\n");
}

TEST_F(ScriptToolTest, FailedRunsAndLimitsExitWithOne) {
  WriteFile("divide.script", "void Start() {\n  int z = 0;\n  Log(\"%1 / z%\");\n}\n");
  EXPECT_EQ(Run({Path("divide.script")}), 1);
  EXPECT_EQ(ReadFile("errors.txt"),
            "\x1b[0;33mRuntime error on line 3 of '__input__':\x1b[0m\nAttempted division by zero.\n"
            ">>   Log(\"%1 / z%\");\nBack trace:\n\t__input__:3 in Start\n");
  WriteFile("loop.script", "void Start() {\n  while true { }\n}\n");
  // The loop has no end of its own, so the run can finish only through the step limit.
  EXPECT_EQ(Run({"--steps", "1000", Path("loop.script")}), 1);
  EXPECT_NE(ReadFile("errors.txt").find("The script ran past its step limit.\n"), std::string::npos);
  WriteFile("grow.script", "void Start() {\n  str s = \"x\";\n  while true { s = s + s; Log(\"%s:len()%\"); }\n}\n");
  // The string doubles on each pass, so from one character it takes 20 doublings to reach 1 MiB,
  // the whole limit.
  EXPECT_EQ(Run({"--memory", "1", Path("grow.script")}), 1);
  EXPECT_NE(ReadFile("errors.txt").find("Internal error: not enough memory to run the script.\n"), std::string::npos);
}

TEST_F(ScriptToolTest, SeedMakesRandomValuesRepeat) {
  WriteFile("random.script", "void Start() {\n  Log(\"%RandomInt(0, 1000000)% %RandomInt(0, 1000000)%\");\n}\n");
  EXPECT_EQ(Run({"--seed", "42", Path("random.script")}), 0);
  // The first run's values are copied here because the second run writes to the same file.
  std::string first = ReadFile("errors.txt");
  EXPECT_EQ(Run({"--seed", "42", Path("random.script")}), 0);
  EXPECT_EQ(ReadFile("errors.txt"), first);
}

TEST_F(ScriptToolTest, UnreadableFileAndBadUsageExitWithTwo) {
  EXPECT_EQ(Run({Path("missing.script")}), 2);
  EXPECT_EQ(ReadFile("errors.txt"), "solvane_script: cannot read " + Path("missing.script") + "\n");
  EXPECT_EQ(Run({}), 2);
  EXPECT_EQ(ReadFile("errors.txt"), "usage: solvane_script [--steps N] [--memory MIB] [--seed N] FILE\n");
  EXPECT_EQ(Run({"--steps", "many", Path("missing.script")}), 2);
}

}  // namespace
