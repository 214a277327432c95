// Random pointer sequences over curve editors, seeded and bounded in time,
// while a render thread plays the curves: the per-patch data stays valid
// (points in order and in range, nothing NaN) and the audio stays finite.
#include <gtest/gtest.h>
#include <math.h>
#include <pthread.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

#include "engine/instance.h"
#include "engine/parameter_table.h"
#include "platform/toolkit/headless/headless.h"
#include "tests/editor/curve_support.h"
#include "ui/editor_state.h"

namespace {

constexpr double FUZZ_SECONDS = 20.0;
constexpr uint32_t FUZZ_SEED = 20261226;

}  // namespace

TEST_F(CurveEditorTest, RandomPointerSequencesKeepTheCurvesValid) {
  AddEditor(0);  // generator 1's first curve, which the render plays through its table
  Set(PARAM_GENERATOR_1_DISTORTION_1, 1);
  std::atomic<bool> stop{false}, finite{true};
  Render(256, {0x90, 60, 100});
  std::thread audio([&] {
    while (!stop.load()) {
      std::vector<float> out = Render(256);
      for (float v : out)
        if (!std::isfinite(v)) finite = false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));  // about the pace of a sound card
    }
  });
  std::mt19937 random(FUZZ_SEED);
  auto start = std::chrono::steady_clock::now();
  uint64_t events = 0, rounds = 0;
  const int32_t buttons[] = {MOUSE_BUTTON_LEFT, MOUSE_BUTTON_RIGHT, MOUSE_BUTTON_LEFT_DOUBLE, MOUSE_BUTTON_OTHER};
  while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < FUZZ_SECONDS) {
    rounds++;
    element->which = static_cast<float>(random() % 2 ? 0 : 18);
    options.loopStartSupport = random() % 2;
    editor->curveGrids[static_cast<int32_t>(element->which)] = {static_cast<int32_t>(random() % 17),
                                                                static_cast<int32_t>(random() % 17)};
    for (int step = 0; step < 200; step++, events++) {
      // Mostly inside the area, sometimes well outside it.
      float cx = std::uniform_real_distribution<float>(-0.3f, 1.3f)(random);
      float cy = std::uniform_real_distribution<float>(-0.3f, 1.3f)(random);
      int32_t px, py;
      PixelOf(cx, cy, &px, &py);
      if (px < 0) px = 0;
      if (py < 0) py = 0;
      bool shift = random() % 4 == 0;
      switch (random() % 6) {
        case 0:
        case 1:
          MoveTo(px, py, shift);
          break;
        case 2:
          Press(px, py, buttons[random() % 4], shift);
          break;
        case 3:
          // A right release outside a drag opens a menu: dismissed.
          ToolkitHeadlessExpectMenu({});
          Release(px, py, buttons[random() % 2]);
          ToolkitHeadlessReset();
          break;
        case 4: {
          // A right click: the point and selection menus get a random answer.
          // Every menu has a first item; a point menu also has a third item
          // with more than two points or with the loop item.
          const Curve *shown = CurveAt(static_cast<int32_t>(element->which));
          bool third = !options.selectionActive && (shown->count > 2 || options.loopStartSupport);
          int answer = static_cast<int>(random() % 3) - 1;
          if (answer == 1) answer = third ? 2 : 0;
          ToolkitHeadlessExpectMenu(answer < 0 ? std::vector<int>{} : std::vector<int>{answer});
          Press(px, py, MOUSE_BUTTON_RIGHT, shift);
          Release(px, py, MOUSE_BUTTON_RIGHT);
          ToolkitHeadlessReset();
          break;
        }
        default:
          Hover();
          Paint(element);
          break;
      }
      const Curve *curve = CurveAt(static_cast<int32_t>(element->which));
      ExpectCurveValid(curve);
      if (HasFatalFailure()) {
        stop = true;
        audio.join();
        FAIL() << "round " << rounds << " step " << step;
      }
      if (options.selectionActive) {
        ASSERT_GE(options.selectionFirst, 0);
        ASSERT_LT(options.selectionFirst, options.selectionEnd);
      }
    }
    // Release whatever is held, as a real pointer eventually does.
    Release(0, 0, MOUSE_BUTTON_LEFT);
  }
  stop = true;
  audio.join();
  EXPECT_TRUE(finite.load());
  EXPECT_GT(events, 1000u);
  printf("%llu pointer events in %llu rounds\n", static_cast<unsigned long long>(events),
         static_cast<unsigned long long>(rounds));
}
