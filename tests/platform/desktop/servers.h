// Test servers of the desktop backend's tests: a private Xvfb display and a
// private JACK server with the dummy driver, each started and stopped by the test.
#pragma once
#include <sys/types.h>

#include <string>

// True when the program is on the PATH.
bool ProgramOnPath(const char *program);

// Whether a JACK server can run for this test: jackd installed and the
// shared-memory folder writable. Tests skip, with the reason, only when it
// cannot; a server that can run but does not start is a failure.
bool JackUsable(std::string *why);

struct TestServer {
  pid_t pid;    // -1 when not running
  std::string name;  // the display (":N") or the JACK server name
};

// Starts Xvfb on a display number it picks itself and sets DISPLAY to it.
// False (nothing running) when it did not come up.
bool XvfbStart(TestServer *server);
// Starts "jackd -n NAME -d dummy -r 48000 -p 256", names it for this process's
// clients (JACK_DEFAULT_SERVER, never starting a server by themselves) and
// waits until it takes clients.
bool JackStart(TestServer *server, const char *name);
// Whether a server of that name answers now.
bool JackServerAnswers(const char *name);
// Every test's server takes the first free one of a few fixed names
// ("solvane-test-0" on), tried again for thirty seconds when none comes up:
// a machine registers at most eight servers and frees the entry of one that
// ended uncleanly only when its name is used again, so the names must repeat.
constexpr int JACK_TEST_NAMES = 6;
bool JackStartPooled(TestServer *server);
// Points HOME and the desktop's settings, data and cache folders at a fresh
// folder of this process, removed at exit, so that what GTK keeps (recent
// files, settings) never reaches the real HOME. Settings stay in memory.
bool PrivateHomeMake();
// Stops the server and waits for it; a server not running is left alone.
void TestServerStop(TestServer *server);
