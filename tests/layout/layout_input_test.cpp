// The built main page through the window core's entry points: a press at the
// centre of each element reaches that element in every tab and slot state,
// and a drag on each kind of dial moves its parameter by the drag formula.
#include <gtest/gtest.h>

#include <string>

#include "engine/parameter_set.h"
#include "engine/parameter_ids.h"
#include "engine/parameter_table.h"
#include "tests/layout/layout_support.h"
#include "ui/builtin_elements.h"

namespace {

UIElement *Pressed = nullptr;

int PressSpy(MyPlugin *, EditorState *, MyPlugin *, UIElement *element, int message, void *) {
  if (message == MSG_LEFT_DOWN) Pressed = element;
  return 0;
}

class LayoutInputTest : public LayoutTest {
 protected:
  void Button(int32_t x, int32_t y, bool pressed) {
    EditorMouseButton(instance, x, 702 - 1 - y, MOUSE_BUTTON_LEFT, pressed, false, false);
  }
};

}  // namespace

TEST_F(LayoutInputTest, APressAtTheCentreOfEachElementReachesIt) {
  const float slotStates[][3] = {{5, 0, 0}, {1, 35, 68}, {4, 2, 38}, {6, 65, 33}, {0, 3, 70}, {67, 66, 0}};
  int reached = 0;
  for (const auto &slots : slotStates)
    for (int shared : {8, 9, 10, 13, 14, 15})
      for (int lfo : {18, 19, 20}) {
        for (int s = 0; s < 3; s++) instance->parameters[PARAM_EFFECT_SLOT_1 + s] = slots[s];
        editor->tabMask = 1u << shared | 1u << lfo;
        EditorLayoutClusters(instance, editor);
        // Clusters restore the template; every element now records its press.
        for (uint64_t i = 0; i < editor->main.count; i++) editor->main.items[i].handler = PressSpy;
        for (uint64_t i = 0; i < editor->main.count; i++) {
          UIElement *e = &editor->main.items[i];
          if (!ElementVisible(instance->parameters, editor, e) || (e->flags & ELEMENT_NO_HIT)) continue;
          Pressed = nullptr;
          Button(e->x + e->w / 2, e->y + e->h / 2, true);
          Button(e->x + e->w / 2, e->y + e->h / 2, false);
          EXPECT_EQ(Pressed, e) << "element " << i << " at (" << e->x << ", " << e->y << ") param " << e->param;
          reached += Pressed == e;
        }
        // The next layout must copy the template back in.
        editor->placements[0].cluster = -1;
      }
  EXPECT_GT(reached, 6 * 18 * 100);
}

TEST_F(LayoutInputTest, ADragOnEachDialKindMovesItsParameterByTheDragFormula) {
  UIElementHandler kinds[] = {DialHandler, DialSmallHandler, DialBipolarHandler, DialSmallBipolarHandler};
  for (UIElementHandler kind : kinds) {
    UIElement *dial = nullptr;
    for (uint64_t i = 0; i < editor->main.count && !dial; i++) {
      UIElement *e = &editor->main.items[i];
      if (e->handler == kind && ElementVisible(instance->parameters, editor, e)) dial = e;
    }
    ASSERT_NE(dial, nullptr);
    int32_t p = dial->param;
    ASSERT_TRUE(ParameterIndexIsValid(p));
    // Upward raises the value: 0.5 per 100 units, 0.3 for semitone rows.
    float rate = ParameterTable[p].kind == PARAM_KIND_SEMITONES ? 0.3f : 0.5f;
    EditorSetParameter(nullptr, instance, p, 0.2f);
    Button(dial->x + dial->w / 2, dial->y + dial->h / 2, true);
    ASSERT_EQ(editor->hiddenPointerElement, dial) << ParameterTable[p].name;
    EditorMouseMove(instance, 700, 300, 0, -60, false, false);
    EXPECT_NEAR(instance->parameters[p], 0.2f + rate * 0.6f, 1e-5) << ParameterTable[p].name;
    EditorMouseMove(instance, 700, 300, 0, 20, false, false);
    EXPECT_NEAR(instance->parameters[p], 0.2f + rate * 0.4f, 1e-5) << ParameterTable[p].name;
    Button(dial->x + dial->w / 2, dial->y + dial->h / 2, false);
    EXPECT_EQ(editor->hiddenPointerElement, nullptr);
  }
}
