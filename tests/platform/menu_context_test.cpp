// MenuContextBind: the editor from the instance, or the instance from the
// editor, and the second instance field either way.
#include "engine/instance.h"
#include "tests/support/zeroed_instance.h"
#include "ui/menu_context.h"

#include <gtest/gtest.h>

#include <stdlib.h>

class MenuContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    instance = TestZeroedInstanceNew();
    // A fatal failure in SetUp skips the test body, which would otherwise read through the null
    // instance.
    ASSERT_NE(instance, nullptr);
  }
  void TearDown() override { TestZeroedInstanceFree(instance); }
  MyPlugin *instance = nullptr;
};

TEST_F(MenuContextTest, AnInstanceGivesItsEditor) {
  int user = 0;
  // The 3 and the user pointer are there to show that binding leaves both fields alone.
  MenuContext context{instance, nullptr, 3, nullptr, nullptr, &user};
  MenuContextBind(instance, &context);
  EXPECT_EQ(context.instance, instance);
  EXPECT_EQ(context.editor, instance->editor);
  EXPECT_EQ(context.instanceAgain, instance);
  EXPECT_EQ(context.chosen, 3);
  EXPECT_EQ(context.user, &user);
}

TEST_F(MenuContextTest, AnEditorGivesTheInstanceThatHoldsIt) {
  // Only the editor is given. It must be the very pointer the instance holds, since that is what
  // leads back to the instance.
  MenuContext context{nullptr, nullptr, 0, instance->editor, nullptr, nullptr};
  MenuContextBind(nullptr, &context);
  EXPECT_EQ(context.instance, instance);
  EXPECT_EQ(context.instanceAgain, instance);
  EXPECT_EQ(context.editor, instance->editor);
}

TEST_F(MenuContextTest, NeitherLeavesTheContextWithoutInstance) {
  // With neither an instance nor an editor there is nothing to look up, and all three fields must
  // stay null.
  MenuContext context{nullptr, nullptr, 0, nullptr, nullptr, nullptr};
  MenuContextBind(nullptr, &context);
  EXPECT_EQ(context.instance, nullptr);
  EXPECT_EQ(context.instanceAgain, nullptr);
  EXPECT_EQ(context.editor, nullptr);
}
