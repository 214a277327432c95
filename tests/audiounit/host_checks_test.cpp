// What a host relies on, checked on the plug-in through the test host: block
// sizes and rates, reset during notes, automation, state transfer, two
// instances, views while rendering, parameters from a second thread.
#include <gtest/gtest.h>

#include "engine/parameter_ids.h"
#include "platform/toolkit/headless/headless.h"
#include "tests/support/temp_home.h"
#include "tools/auhost/checks.h"

namespace {

class HostChecksTest : public TempHome {};

// Between blocks: the main loop's turn and one tick of every view's timer.
void Between(void *) {
  if (!ToolkitIsMainThread()) return;
  ToolkitMainThreadPump();
  for (uint64_t i = 0; i < ToolkitHeadlessViewCount(); i++) ToolkitHeadlessViewTimer(ToolkitHeadlessViewAt(i));
}

TEST_F(HostChecksTest, EveryCheckPasses) {
  ToolkitHeadlessSetMainThread();
  AuHostPlugin plugin;
  char error[AUHOST_ERROR_MAX];
  ASSERT_TRUE(AuHostPluginLoad(SOLVANE_AU_PLUGIN_PATH, &plugin, error)) << error;
  EXPECT_STREQ(plugin.info.identifier, "kovel.solvane");
  EXPECT_EQ(plugin.info.version, 0x00010000u);
  static int window;
  AuHostCheckOptions options = {};
  options.plugin = &plugin;
  options.between = Between;
  options.key = 60;
  options.velocity = 100;
  options.parameter = PARAM_MASTER_VOLUME;
  options.valueA = 0.8f;
  options.valueB = 0.1f;
  options.window = reinterpret_cast<ToolkitWindow *>(&window);
  uint64_t views = ToolkitHeadlessViewCount();
  for (uint32_t i = 0; i < AuHostCheckCount; i++) {
    AuHostCheckResult result = AuHostChecks[i].run(&options);
    EXPECT_TRUE(result.passed) << AuHostChecks[i].name << ": " << result.message;
  }
  EXPECT_EQ(ToolkitHeadlessViewCount(), views) << "every view made was destroyed";
  AuHostPluginUnload(&plugin);
  ToolkitHeadlessReset();
}

}  // namespace
