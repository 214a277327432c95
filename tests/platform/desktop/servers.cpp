// Test servers of the desktop backend's tests: Xvfb reports the display it
// took through a pipe; jackd is ready once a client can join it.
#include "tests/platform/desktop/servers.h"

#include <errno.h>
#include <fcntl.h>
#include <jack/jack.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

// Forks and runs the program with its output sent to /dev/null; keep (-1 for none) stays open in the child.
pid_t ProgramStart(const char *const *arguments, int keep) {
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid != 0) return pid;
  // The server ends with the test, however the test ends.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != parent) _exit(127);
  int null = open("/dev/null", O_RDWR);
  if (null >= 0) {
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
  }
  for (int fd = 3; fd < 1024; fd++)
    if (fd != keep) close(fd);
  execvp(arguments[0], const_cast<char *const *>(arguments));
  _exit(127);
}

// False once the process ended (it is reaped then).
bool ProcessAlive(pid_t pid) {
  pid_t ended;
  do {
    ended = waitpid(pid, nullptr, WNOHANG);
  } while (ended < 0 && errno == EINTR);
  return ended == 0;
}

std::string privateHome;

void JackQuiet(const char *) {}

void PrivateHomeRemove() {
  std::error_code ignored;
  if (!privateHome.empty()) std::filesystem::remove_all(privateHome, ignored);
}

}  // namespace

bool ProgramOnPath(const char *program) {
  const char *path = getenv("PATH");
  std::string folders = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= folders.size()) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    std::string candidate = folders.substr(start, end - start) + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

bool JackUsable(std::string *why) {
  if (!ProgramOnPath("jackd")) {
    *why = "jackd is not installed (package jackd2)";
    return false;
  }
  // The server and its clients meet in shared memory under /dev/shm.
  if (access("/dev/shm", W_OK) != 0) {
    *why = "jackd cannot run here: /dev/shm is not writable by this user";
    return false;
  }
  return true;
}

bool XvfbStart(TestServer *server) {
  server->pid = -1;
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return false;
  std::string fd = std::to_string(pipeEnds[1]);
  const char *arguments[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                             nullptr};
  pid_t pid = ProgramStart(arguments, pipeEnds[1]);
  close(pipeEnds[1]);
  if (pid < 0) {
    close(pipeEnds[0]);
    return false;
  }
  // Xvfb writes the display number and a newline once it accepts clients.
  std::string number;
  char c;
  while (read(pipeEnds[0], &c, 1) == 1 && c != '\n') number += c;
  close(pipeEnds[0]);
  if (number.empty()) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return false;
  }
  server->pid = pid;
  server->name = ":" + number;
  setenv("DISPLAY", server->name.c_str(), 1);
  unsetenv("WAYLAND_DISPLAY");
  setenv("NO_AT_BRIDGE", "1", 1);  // no accessibility bus to wait for
  return true;
}

bool JackStart(TestServer *server, const char *name) {
  server->pid = -1;
  server->name = name;
  // Clients get five seconds to answer (not half a second): many test
  // processes share the machine.
  const char *arguments[] = {"jackd", "-n", name, "-r", "-t", "5000", "-d", "dummy", "-r", "48000", "-p", "256", nullptr};
  pid_t pid = ProgramStart(arguments, -1);
  if (pid < 0) return false;
  setenv("JACK_DEFAULT_SERVER", name, 1);
  setenv("JACK_NO_START_SERVER", "1", 1);
  jack_set_error_function(JackQuiet);  // the attempts before the server is up fail
  for (int attempt = 0; attempt < 200 && ProcessAlive(pid); attempt++) {
    jack_status_t status;
    jack_client_t *probe = jack_client_open("solvane-probe", JackNoStartServer, &status);
    if (probe) {
      jack_client_close(probe);
      server->pid = pid;
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return false;
}

bool JackServerAnswers(const char *name) {
  jack_set_error_function(JackQuiet);
  jack_set_info_function(JackQuiet);
  jack_status_t status;
  jack_client_t *probe = jack_client_open("solvane-probe", static_cast<jack_options_t>(JackNoStartServer | JackServerName),
                                          &status, name);
  if (!probe) return false;
  jack_client_close(probe);
  return true;
}

bool JackStartPooled(TestServer *server) {
  for (int round = 0; round < 30; round++) {
    for (int n = 0; n < JACK_TEST_NAMES; n++) {
      std::string name = "solvane-test-" + std::to_string(n);
      if (!JackServerAnswers(name.c_str()) && JackStart(server, name.c_str())) return true;
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  return false;
}

void TestServerStop(TestServer *server) {
  if (server->pid <= 0) return;
  kill(server->pid, SIGTERM);
  for (int attempt = 0; attempt < 100 && ProcessAlive(server->pid); attempt++)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (ProcessAlive(server->pid)) {
    kill(server->pid, SIGKILL);
    waitpid(server->pid, nullptr, 0);
  }
  server->pid = -1;
}

bool PrivateHomeMake() {
  if (!privateHome.empty()) return true;
  char folder[] = "/tmp/solvane-desktop-home-XXXXXX";
  if (!mkdtemp(folder)) return false;
  privateHome = folder;
  atexit(PrivateHomeRemove);
  setenv("HOME", folder, 1);
  setenv("XDG_CONFIG_HOME", (privateHome + "/.config").c_str(), 1);
  setenv("XDG_DATA_HOME", (privateHome + "/.local/share").c_str(), 1);
  setenv("XDG_CACHE_HOME", (privateHome + "/.cache").c_str(), 1);
  setenv("GSETTINGS_BACKEND", "memory", 1);
  return true;
}
