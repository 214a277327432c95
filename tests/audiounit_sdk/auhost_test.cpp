// The test host: loading plug-ins (and refusing broken bundles), and every
// host check run against the sine test instrument.
#include <gtest/gtest.h>
#include <string>

#include "platform/toolkit/headless/headless.h"
#include "tests/support/temp_home.h"
#include "tools/auhost/checks.h"

// Runs the host's checks against real plug-in objects, first in this process and then through the
// separate host program. In-process tests load a plug-in, point an options struct at it, run
// checks and unload last, because the options keep a pointer to the loaded plug-in. One test
// expects the checks to pass, the next hands them settings under which they have to report a
// failure, so that a check which can never fail is noticed. The remaining tests load from damaged
// bundle folders, or start the program and judge its exit status and printed report.
class AuHostTest : public TempHome {};

// Between blocks: the main loop's turn and one tick of every view's timer.
static void Between(void *) {
  // A call on another thread returns without pumping or ticking, so the toolkit work below stays
  // on the main thread.
  if (!ToolkitIsMainThread()) return;
  ToolkitMainThreadPump();
  // The count is read again on each pass, so the bound follows views that a timer callback opens
  // or closes.
  for (uint64_t i = 0; i < ToolkitHeadlessViewCount(); i++) ToolkitHeadlessViewTimer(ToolkitHeadlessViewAt(i));
}

TEST_F(AuHostTest, EveryCheckPassesOnTheTestInstrument) {
  // Needed before the checks run: on a thread that does not count as the main one, Between would
  // return early and no view timer would tick.
  ToolkitHeadlessSetMainThread();
  AuHostPlugin plugin;
  char error[AUHOST_ERROR_MAX];
  ASSERT_TRUE(AuHostPluginLoad(TEST_SINE_PATH, &plugin, error)) << error;
  EXPECT_STREQ(plugin.info.identifier, "solvane.test.sine");
  // Only the address is used, cast to a non-null parent handle; no real window stands behind it.
  static int window;
  AuHostCheckOptions options = {};
  options.plugin = &plugin;
  options.between = Between;
  // Key 69 is A4, 440 Hz. Parameter 0 is the sine's gain, so going from 1.0 to 0.5 is a clearly
  // measurable change of level.
  options.key = 69;
  options.velocity = 100;
  options.parameter = 0;
  options.valueA = 1.0f;
  options.valueB = 0.5f;
  options.window = reinterpret_cast<ToolkitWindow *>(&window);
  // Taken before the checks so that the comparison after them is relative and does not assume a
  // count of zero.
  uint64_t views = ToolkitHeadlessViewCount();
  for (uint32_t i = 0; i < AuHostCheckCount; i++) {
    AuHostCheckResult result = AuHostChecks[i].run(&options);
    // EXPECT rather than ASSERT, so one failing check does not hide the results of those after it.
    EXPECT_TRUE(result.passed) << AuHostChecks[i].name << ": " << result.message;
  }
  EXPECT_EQ(ToolkitHeadlessViewCount(), views);  // every view made was destroyed
  AuHostPluginUnload(&plugin);
  ToolkitHeadlessReset();
}

TEST_F(AuHostTest, ChecksFindFaults) {
  AuHostPlugin plugin;
  char error[AUHOST_ERROR_MAX];
  ASSERT_TRUE(AuHostPluginLoad(TEST_SINE_PATH, &plugin, error)) << error;
  AuHostCheckOptions options = {};
  options.plugin = &plugin;
  options.key = 69;
  options.velocity = 100;
  // A parameter that the instrument does not have, or a change that changes nothing.
  options.parameter = 7;
  // The sine's parameter ids are 0 to 2, so 7 does not exist. Once the id is valid again, the two
  // equal values still leave no difference to hear, and the check has to fail for that reason
  // instead.
  options.valueA = options.valueB = 1.0f;
  EXPECT_FALSE(AuHostCheckParameterNextBlock(&options).passed);
  EXPECT_FALSE(AuHostCheckParametersWhileRendering(&options).passed);
  options.parameter = 0;
  EXPECT_FALSE(AuHostCheckParameterNextBlock(&options).passed);
  EXPECT_FALSE(AuHostCheckStateTransfer(&options).passed);  // the restored instance sounds like a fresh one
  // A velocity of 0 is a note off: nothing sounds.
  options.velocity = 0;
  EXPECT_FALSE(AuHostCheckBlockSizesAndRates(&options).passed);
  AuHostPluginUnload(&plugin);
}

TEST_F(AuHostTest, BrokenBundlesAreRefusedWithTheReason) {
  // The bytes of the working object are copied into the test folders, so a refusal comes from the
  // one thing a case leaves out or spoils.
  std::string object = ReadWholeFile(TEST_SINE_PATH);
  ASSERT_FALSE(object.empty());
  struct Case {
    const char *what;
    const char *info;  // null: no Info.ini
    bool writeObject;
    const char *reason;
  };
  // The malformed description stops after the type. The third one is complete but has no object
  // beside it, and the last names a factory that the object does not export. The reason is matched
  // as a part of the error text.
  const Case cases[] = {
      {"no description", nullptr, true, "missing or unreadable"},
      {"a malformed description", "identifier=x\ntype=aumu\n", true, "malformed"},
      {"no object", "identifier=x\ntype=aumu\nsubtype=tsin\nmanufacturer=Slvt\nfactory=TestSineFactory\n", false, "TestSine.so"},
      {"a factory that is not there",
       "identifier=x\ntype=aumu\nsubtype=tsin\nmanufacturer=Slvt\nfactory=NoSuchFactory\n", true, "no factory named NoSuchFactory"},
  };
  int index = 0;
  for (const Case &test : cases) {
    SCOPED_TRACE(test.what);
    // A folder per case, bundle0 to bundle3, keeps an Info.ini or object of one case from
    // completing the next.
    std::string folder = "bundle" + std::to_string(index++) + "/";
    WriteFile(folder + "placeholder", "");
    if (test.writeObject) WriteFile(folder + "TestSine.so", object);
    if (test.info) WriteFile(folder + "Info.ini", test.info);
    AuHostPlugin plugin;
    char error[AUHOST_ERROR_MAX];
    EXPECT_FALSE(AuHostPluginLoad(Path(folder + "TestSine.so").c_str(), &plugin, error));
    EXPECT_NE(std::string(error).find(test.reason), std::string::npos) << error;
    // A refused load must leave a null handle, since nothing is unloaded after it here.
    EXPECT_EQ(plugin.handle, nullptr);
  }
}

TEST_F(AuHostTest, TheProgramRunsTheChecks) {
  std::string program = std::string(TEST_SINE_PATH);
  // Cuts the bundle folder and object name off: "/b/TestSine/TestSine.so" becomes
  // "/b/solvane_auhost".
  program = program.substr(0, program.rfind("/TestSine/")) + "/solvane_auhost";
  EXPECT_EQ(RunProgram(program, {TEST_SINE_PATH, "--check", "state-transfer", "--check", "view-cycles", "--cycles", "10"},
                       Path("out.txt"), Path("errors.txt")),
            0)
      << ReadFile("errors.txt");
  std::string out = ReadFile("out.txt");
  EXPECT_NE(out.find("state-transfer"), std::string::npos) << out;
  EXPECT_NE(out.find("view-cycles                  pass"), std::string::npos) << out;
  EXPECT_EQ(out.find("FAIL"), std::string::npos) << out;
  // Two distinct exit statuses: 1 when the named object cannot be loaded, 2 when no object is
  // named at all.
  EXPECT_EQ(RunProgram(program, {Path("nothing.so")}, "", Path("errors.txt")), 1);
  EXPECT_EQ(RunProgram(program, {}, "", Path("errors.txt")), 2);
}

#ifdef SOLVANE_PLUGIN_PATH
// The Solvane plug-in through the host program, in this test's HOME: Master
// Volume (parameter 0) from its default to 0.2 is the audible change.
TEST_F(AuHostTest, EveryCheckPassesOnTheSolvanePlugin) {
  std::string program = std::string(TEST_SINE_PATH);
  program = program.substr(0, program.rfind("/TestSine/")) + "/solvane_auhost";
  // No --check is passed, and the loop below expects each check's name in the report, so a run
  // without that option has to cover the whole table.
  int status = RunProgram(program, {SOLVANE_PLUGIN_PATH, "--parameter", "0", "0.65", "0.2"}, Path("out.txt"),
                          Path("errors.txt"));
  std::string out = ReadFile("out.txt");
  EXPECT_EQ(status, 0) << out << ReadFile("errors.txt");
  EXPECT_NE(out.find("kovel.solvane"), std::string::npos) << out;
  EXPECT_EQ(out.find("FAIL"), std::string::npos) << out;
  // The space after the name stops a name that merely begins a longer one from being found inside
  // it.
  for (uint32_t i = 0; i < AuHostCheckCount; i++)
    EXPECT_NE(out.find(std::string(AuHostChecks[i].name) + " "), std::string::npos) << AuHostChecks[i].name;
}
#endif
