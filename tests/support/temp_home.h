// Test fixture: a fresh temporary folder as HOME, removed afterwards.
#pragma once
#include <gtest/gtest.h>
#include <string>
#include <vector>

class TempHome : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Path below the temporary HOME.
  std::string Path(const std::string &relative) const { return home + "/" + relative; }
  // Writes bytes to a file below HOME, creating folders along the way.
  void WriteFile(const std::string &relative, const std::string &bytes) const;
  std::string ReadFile(const std::string &relative) const;
  bool Exists(const std::string &relative) const;
  // Names in a folder below HOME, sorted, "." and ".." left out.
  std::vector<std::string> List(const std::string &relative) const;

  std::string home;
  std::string savedHome;
  bool hadHome = false;
};

std::wstring Widen(const std::string &bytes);
// The bytes of the file at path; empty when it cannot be read.
std::string ReadWholeFile(const std::string &path);  // sign-extended, as the program widens

// Runs program with the arguments, its standard output and standard error in
// the files outPath and errorsPath (either may be empty: inherited). Returns
// the exit status, or -1 when it did not start or did not exit normally.
int RunProgram(const std::string &program, std::vector<std::string> arguments, const std::string &outPath,
               const std::string &errorsPath);

// How RunProgramStarted starts a program, as a shell would: in folder (empty:
// this process's), with pathFolder put first in PATH so that a program name
// without '/' is found there, and files it writes limited to fileSizeLimit
// bytes (0: no limit; a write past it fails with EFBIG instead of a signal).
struct ProgramStart {
  std::string folder;
  std::string pathFolder;
  unsigned long long fileSizeLimit;
};
int RunProgramStarted(const std::string &program, std::vector<std::string> arguments, const std::string &outPath,
                      const std::string &errorsPath, const ProgramStart &start);
