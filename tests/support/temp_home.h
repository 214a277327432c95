// Test fixture: a fresh temporary folder as HOME, removed afterwards.
#pragma once
#include <gtest/gtest.h>
#include <string>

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

  std::string home;
  std::string savedHome;
  bool hadHome = false;
};

std::wstring Widen(const std::string &bytes);  // sign-extended, as the program widens
