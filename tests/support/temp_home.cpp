// Temporary HOME fixture.
#include "tests/support/temp_home.h"

// Gives each test a HOME of its own and runs programs with their output caught in files. SetUp
// saves the old HOME before replacing it and TearDown puts it back, while the file helpers resolve
// names below the temporary folder. The environment belongs to the whole process, so programs
// started in between inherit the temporary HOME. RunProgram spawns a path directly;
// RunProgramStarted forks by hand because it also changes the folder, PATH and size limit.
extern char **environ;

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

void TempHome::SetUp() {
  const char *old = getenv("HOME");
  // Saved before the assertion below, because gtest calls TearDown even when SetUp fails. The flag
  // tells an unset HOME from an empty one.
  hadHome = old != nullptr;
  if (old) savedHome = old;
  // mkdtemp writes the chosen name into this array, so it must be writable.
  char pattern[] = "/tmp/solvane-home-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  home = pattern;
  setenv("HOME", home.c_str(), 1);
}

void TempHome::TearDown() {
  std::error_code ignored;
  // A test may have taken away access to the folder, which would stop its removal.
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

std::string TempHome::ReadFile(const std::string &relative) const { return ReadWholeFile(Path(relative)); }

std::string ReadWholeFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

bool TempHome::Exists(const std::string &relative) const {
  struct stat info;
  // stat follows symbolic links, so a dangling link counts as missing.
  return stat(Path(relative).c_str(), &info) == 0;
}

std::vector<std::string> TempHome::List(const std::string &relative) const {
  std::vector<std::string> names;
  std::error_code ignored;
  // A missing folder yields no entries, hence an empty list.
  for (const auto &entry : std::filesystem::directory_iterator(Path(relative), ignored))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::wstring Widen(const std::string &bytes) {
  std::wstring text;
  // The cast makes the result the same where char is unsigned: byte 0xE9 becomes -23, not 233.
  // Each byte gives one wide character; UTF-8 is not decoded.
  for (char c : bytes) text.push_back(static_cast<signed char>(c));
  return text;
}

int RunProgram(const std::string &program, std::vector<std::string> arguments, const std::string &outPath,
               const std::string &errorsPath) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!outPath.empty()) posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (!errorsPath.empty())
    posix_spawn_file_actions_addopen(&actions, 2, errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::string name = program;
  std::vector<char *> argv = {name.data()};
  for (std::string &argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid;
  int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns an error number rather than setting errno, and pid is only meaningful
  // after 0.
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int RunProgramStarted(const std::string &program, std::vector<std::string> arguments, const std::string &outPath,
                      const std::string &errorsPath, const ProgramStart &start) {
  // Everything the child needs is made before the fork, so that it only
  // calls functions that are safe there.
  std::vector<std::string> environment;
  // The inherited PATH is left out only when a new one replaces it, so the child does not see two.
  for (char **variable = environ; *variable; variable++)
    if (strncmp(*variable, "PATH=", 5) != 0 || start.pathFolder.empty()) environment.push_back(*variable);
  if (!start.pathFolder.empty()) {
    const char *path = getenv("PATH");
    environment.push_back("PATH=" + start.pathFolder + ":" + (path ? path : "/usr/bin:/bin"));
  }
  std::vector<char *> envp;
  // Pointers are taken once the vector is complete; a later push_back could move the strings.
  for (std::string &variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);
  std::string name = program;
  std::vector<char *> argv = {name.data()};
  for (std::string &argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  struct rlimit limit = {static_cast<rlim_t>(start.fileSizeLimit), static_cast<rlim_t>(start.fileSizeLimit)};

  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    // The folder changes first, so a relative outPath or errorsPath is resolved inside it. Status
    // 126 marks a failed preparation, 127 a failed exec.
    if (!start.folder.empty() && chdir(start.folder.c_str()) != 0) _exit(126);
    // An ignored signal stays ignored across exec, as does the limit, which also covers the
    // redirected output files.
    if (start.fileSizeLimit && (signal(SIGXFSZ, SIG_IGN) == SIG_ERR || setrlimit(RLIMIT_FSIZE, &limit) != 0)) _exit(126);
    const std::string *paths[2] = {&outPath, &errorsPath};
    for (int stream = 0; stream < 2; stream++) {
      if (paths[stream]->empty()) continue;
      int file = open(paths[stream]->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (file < 0 || dup2(file, stream + 1) < 0) _exit(126);
      close(file);
    }
    environ = envp.data();  // execvp searches this environment's PATH
    execvp(name.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
