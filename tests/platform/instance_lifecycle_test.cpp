// Instance lifetime: defaults, the instance list and the global lock's life.
#include "engine/instance.h"
#include "platform/instance_lifecycle.h"

#include <gtest/gtest.h>
#include <atomic>
#include <memory>
#include <string.h>
#include <unistd.h>

#include <string>

#include "tests/support/temp_home.h"
#include "ui/skin.h"
#include "ui/text.h"
#include "ui/ui_settings.h"

namespace {

// Gives raw zeroed memory and runs no constructor, so InstanceInitialise starts from zero bytes.
// InstanceDestroy does not release this block; the unique_ptr does, which lets tests read fields
// after the destroy.
std::unique_ptr<MyPlugin> NewZeroedInstance() {
  std::unique_ptr<MyPlugin> instance(static_cast<MyPlugin *>(operator new(sizeof(MyPlugin))));
  // The cast to void * tells the compiler that overwriting a class object byte by byte is
  // intended.
  memset(static_cast<void *>(instance.get()), 0, sizeof(MyPlugin));
  return instance;
}

}  // namespace

TEST(Instance, FreshInstanceHoldsTheTableDefaults) {
  auto instance = NewZeroedInstance();
  InstanceInitialise(instance.get());
  // A parameter is held in three places, and all must start from the same table value.
  for (int i = 0; i < PARAMETER_COUNT; i++) {
    EXPECT_EQ(instance->parameters[i], ParameterTable[i].defaultValue) << i;
    EXPECT_EQ(instance->renderParameters[i], ParameterTable[i].defaultValue) << i;
    EXPECT_EQ(instance->currentPatch.program.data[i], ParameterTable[i].defaultValue) << i;
  }
  // The patch's array is longer than the parameter table; the rest must be zero.
  for (int i = PARAMETER_COUNT; i < PATCH_DATA_COUNT; i++) EXPECT_EQ(instance->currentPatch.program.data[i], 0);
  EXPECT_STREQ(instance->currentPatch.program.name, "init");
  EXPECT_EQ(instance->currentPatch.magic, MAGIC_PATCH_RECORD);
  EXPECT_EQ(instance->currentPatch.version, 14u);
  // This pointer and the next lead into the instance itself, so a bytewise copy of an instance
  // would still point at the first one.
  EXPECT_EQ(instance->patch, &instance->currentPatch);
  EXPECT_EQ(instance->feedbackPtr, &instance->feedback);
  // Index 0 is a real parameter, so -1 stands for none.
  EXPECT_EQ(instance->feedback.draggedParameter.load(), -1);
  EXPECT_TRUE(InstanceDestroy(instance.get()));
}

TEST(Instance, DestroyMovesTheLastListedIntoTheGapAndTheLastDestroyFreesTheProcessState) {
  auto a = NewZeroedInstance(), b = NewZeroedInstance(), c = NewZeroedInstance();
  InstanceInitialise(a.get());
  InstanceInitialise(b.get());
  InstanceInitialise(c.get());
  ASSERT_EQ(InstanceList.count, 3u);
  // Destroy returns false while other instances remain and true for the last one.
  EXPECT_FALSE(InstanceDestroy(a.get()));
  ASSERT_EQ(InstanceList.count, 2u);
  // Removing index 0 from a, b, c leaves c, b: the order is not kept, so an index does not keep
  // naming the same instance.
  EXPECT_EQ(InstanceList.items[0], c.get());  // the last moved into the gap
  EXPECT_EQ(InstanceList.items[1], b.get());
  // The global lock still works while instances remain.
  EXPECT_EQ(pthread_mutex_lock(&ParameterMutex), 0);
  pthread_mutex_unlock(&ParameterMutex);
  EXPECT_FALSE(InstanceDestroy(b.get()));
  EXPECT_TRUE(InstanceDestroy(c.get()));
  EXPECT_EQ(InstanceList.count, 0u);
  // The array itself goes with the last instance.
  EXPECT_EQ(InstanceList.items, nullptr);

  // A later instance in the same process builds the state again.
  InstanceInitialise(a.get());
  // The memory of a was not zeroed again, so initialising also has to work on an instance that was
  // destroyed before.
  EXPECT_EQ(InstanceList.count, 1u);
  EXPECT_TRUE(InstanceDestroy(a.get()));
}

TEST(Instance, DestroyWaitsForARunningBankJobAfterAskingItToStop) {
  auto instance = NewZeroedInstance();
  InstanceInitialise(instance.get());
  struct Job {
    static void Run(void *user) {
      MyPlugin *plugin = static_cast<MyPlugin *>(user);
      while (!std::atomic_ref<uint8_t>(plugin->bankCancel).load(std::memory_order_acquire)) usleep(100);
      // Written after the loop, so the 42 is there only if the destroy waited for the job.
      plugin->lastPointerX = 42;  // proves the job ran to its end before teardown
    }
  };
  ASSERT_EQ(WorkerThreadStart(&instance->bankJob, Job::Run, instance.get()), 0);
  // The job loops until bankCancel is set, so the destroy must set it before it waits; in the
  // other order it would wait forever.
  EXPECT_TRUE(InstanceDestroy(instance.get()));
  EXPECT_EQ(instance->lastPointerX, 42);
  EXPECT_FALSE(WorkerThreadIsStarted(&instance->bankJob));
}

namespace {

class InstanceStartTest : public TempHome {};

}  // namespace

TEST_F(InstanceStartTest, FirstInstanceReadsTheUISettingsAndBindsTheSkinAndFonts) {
  // A missing key and a 0 for scale, skin or refresh give the same defaults: 100, 1 and 50.
  struct Case {
    const char *preferences;
    int scale, skin, refresh, smoothing, phase;
  } cases[] = {
      {"", 100, 1, 50, 2, 2},
      {"UIScale=0\nUISkin=0\nUIRefresh=0\n", 100, 1, 50, 2, 2},
      {"UIScale=150\nUIRefresh=17\nDialSmoothing=1\nLFOPhaseIndicator=3\n", 150, 1, 17, 1, 3},
      {"UIScale=37\nUISkin=65535\n", 37, 65535, 50, 2, 2},  // not validated
  };
  for (const Case &c : cases) {
    // Written before the instance is made, because the first instance reads it. Each row destroys
    // its instance, so the next row's is a first one again.
    WriteFile("Library/Preferences/kovel.audio.ini", std::string("[Solvane]\n") + c.preferences);
    auto instance = NewZeroedInstance();
    ASSERT_TRUE(InstanceInitialise(instance.get()));
    EXPECT_EQ(UISettings.UIScale, c.scale) << c.preferences;
    EXPECT_EQ(UISettings.UISkin, c.skin) << c.preferences;
    EXPECT_EQ(UISettings.UIRefresh, c.refresh) << c.preferences;
    EXPECT_EQ(UISettings.DialSmoothing, c.smoothing) << c.preferences;
    EXPECT_EQ(UISettings.LFOPhaseIndicator, c.phase) << c.preferences;
    EXPECT_NE(TextFontTable(), nullptr);
    // The window size is known before the page is decoded.
    EXPECT_EQ(SkinImages[SKIN_PAGE_MAIN].pixelWidth, c.scale * 1381 / 100);
    // Decodes one image, so there is a pixel buffer whose release by the destroy can be checked.
    SkinImageLoad(&SkinImages[SKIN_ADD_BUTTON]);
    EXPECT_EQ(SkinPixelBuffers.count, 1u);
    EXPECT_TRUE(InstanceDestroy(instance.get()));
    EXPECT_EQ(SkinPixelBuffers.count, 0u);
    EXPECT_EQ(SkinImages[SKIN_ADD_BUTTON].pixels, nullptr);
    EXPECT_EQ(TextFontTable(), nullptr);
  }
  // The settings are global and still hold the last row's scale of 37.
  UISettings = UI_SETTINGS_DEFAULTS;
}
