// Desktop main loop and address opening: functions handed over from worker
// threads, and addresses opened through GIO with a handler of the test's own.
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/desktop/display_fixture.h"

namespace {

struct HandOver {
  std::atomic<int> ran{0};
  std::atomic<bool> onMainThread{false};
  std::atomic<bool> cancel{false};
};

void HandOverRun(void *user) {
  HandOver *handOver = static_cast<HandOver *>(user);
  handOver->onMainThread = ToolkitIsMainThread();
  handOver->ran++;
}

bool HandOverCancelled(void *user) { return static_cast<HandOver *>(user)->cancel; }

TEST_F(DesktopDisplayTest, HandedOverFunctionsRunOnTheMainThreadUnlessCancelledFirst) {
  HandOver handOver;
  bool result = false;
  std::thread worker([&] { result = ToolkitRunOnMainThreadAndWait(HandOverRun, &handOver, nullptr, nullptr); });
  EXPECT_TRUE(PumpUntil([&] { return handOver.ran == 1; }));
  worker.join();
  EXPECT_TRUE(result);
  EXPECT_TRUE(handOver.onMainThread);

  // Cancelled while it waits for the main loop: it never runs, even when the loop turns later.
  HandOver cancelled;
  result = true;
  std::thread waiting([&] { result = ToolkitRunOnMainThreadAndWait(HandOverRun, &cancelled, HandOverCancelled, &cancelled); });
  g_usleep(20000);
  cancelled.cancel = true;
  waiting.join();
  EXPECT_FALSE(result);
  for (int i = 0; i < 5; i++) ToolkitMainThreadPump();
  EXPECT_EQ(cancelled.ran, 0);
  // On the main thread itself the function runs at once.
  EXPECT_TRUE(ToolkitRunOnMainThreadAndWait(HandOverRun, &handOver, nullptr, nullptr));
  EXPECT_EQ(handOver.ran, 2);
}

// A handler for a scheme of the test's own and for folders, registered in the
// private HOME, that writes the one argument it got to a file.
TEST_F(DesktopDisplayTest, AddressesReachTheirHandlerAsOneArgumentWithoutAShell) {
  std::string home = getenv("HOME");
  std::string record = home + "/opened.txt", script = home + "/handler.sh";
  g_mkdir_with_parents((home + "/.local/share/applications").c_str(), 0700);
  g_mkdir_with_parents((home + "/.config").c_str(), 0700);
  std::string handler = "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + record + "'\n";
  ASSERT_TRUE(g_file_set_contents(script.c_str(), handler.c_str(), -1, nullptr));
  chmod(script.c_str(), 0700);
  std::string entry = "[Desktop Entry]\nType=Application\nName=Solvane test handler\nExec=" + script +
                      " %u\nMimeType=x-scheme-handler/x-solvane-test;inode/directory;\n";
  ASSERT_TRUE(g_file_set_contents((home + "/.local/share/applications/solvane-test.desktop").c_str(), entry.c_str(),
                                  -1, nullptr));
  std::string defaults =
      "[Default Applications]\nx-scheme-handler/x-solvane-test=solvane-test.desktop\n"
      "inode/directory=solvane-test.desktop\n";
  ASSERT_TRUE(g_file_set_contents((home + "/.config/mimeapps.list").c_str(), defaults.c_str(), -1, nullptr));
  std::string folder = home + "/Patches";
  g_mkdir_with_parents(folder.c_str(), 0700);
  ToolkitOpenURL("x-solvane-test:a;touch b $(c)", false);
  ToolkitOpenURL(folder.c_str(), true);
  std::string opened;
  EXPECT_TRUE(PumpUntil([&] {
    gchar *text = nullptr;
    if (!g_file_get_contents(record.c_str(), &text, nullptr, nullptr)) return false;
    opened = text;
    g_free(text);
    return std::count(opened.begin(), opened.end(), '\n') == 2;
  }));
  // The handlers run on their own, in either order. GIO hands a local folder over as its path.
  std::vector<std::string> lines;
  for (size_t start = 0, end; (end = opened.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(opened.substr(start, end - start));
  std::sort(lines.begin(), lines.end());
  std::vector<std::string> expected = {folder, "x-solvane-test:a;touch b $(c)"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(lines, expected);
  EXPECT_FALSE(g_file_test((home + "/b").c_str(), G_FILE_TEST_EXISTS));
  ToolkitOpenURL(nullptr, false);
  ToolkitOpenURL("", true);
}

}  // namespace

namespace {

struct RunLog {
  int tickets;
  std::atomic<bool> handedOver{false};
};

gboolean RunQuitLater(gpointer data) {
  RunLog *log = static_cast<RunLog *>(data);
  log->tickets++;
  if (log->handedOver) ToolkitDesktopQuit();
  return log->handedOver ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
}

void RunHandOver(void *user) { static_cast<RunLog *>(user)->handedOver = true; }

TEST_F(DesktopDisplayTest, RunServesHandedOverFunctionsUntilQuit) {
  RunLog log{};
  std::thread worker([&] { ToolkitRunOnMainThreadAndWait(RunHandOver, &log, nullptr, nullptr); });
  g_timeout_add(5, RunQuitLater, &log);
  ToolkitDesktopRun();  // returns once the function ran and the timer asked to quit
  worker.join();
  EXPECT_TRUE(log.handedOver);
  EXPECT_GE(log.tickets, 1);
}

}  // namespace
