// Temporary HOME fixture.
#include "tests/support/temp_home.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdlib.h>
#include <sys/stat.h>

void TempHome::SetUp() {
  const char *old = getenv("HOME");
  hadHome = old != nullptr;
  if (old) savedHome = old;
  char pattern[] = "/tmp/solvane-home-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  home = pattern;
  setenv("HOME", home.c_str(), 1);
}

void TempHome::TearDown() {
  std::error_code ignored;
  std::filesystem::permissions(home, std::filesystem::perms::owner_all, ignored);
  std::filesystem::remove_all(home, ignored);
  if (hadHome)
    setenv("HOME", savedHome.c_str(), 1);
  else
    unsetenv("HOME");
}

void TempHome::WriteFile(const std::string &relative, const std::string &bytes) const {
  std::filesystem::path path = Path(relative);
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempHome::ReadFile(const std::string &relative) const {
  std::ifstream in(Path(relative), std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

bool TempHome::Exists(const std::string &relative) const {
  struct stat info;
  return stat(Path(relative).c_str(), &info) == 0;
}

std::wstring Widen(const std::string &bytes) {
  std::wstring text;
  for (char c : bytes) text.push_back(static_cast<signed char>(c));
  return text;
}
