// The whole editor painted from the built page at 100 % and 200 %: the page
// covers the window, every visible dial draws over it, and the pictures are
// kept in contact-sheets/ for a look.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "engine/parameter_ids.h"
#include "tests/layout/layout_support.h"
#include "tools/pngwrite/png_writer.h"
#include "ui/builtin_elements.h"
#include "ui/skin.h"
#include "ui/ui_settings.h"

using LayoutPaintTest = LayoutTest;

// Paints the editor in three slot and tab states, each at both scales, and checks the pixels in
// two ways. The surface starts filled with a marker colour, so a pixel that still holds it was
// never painted. Each visible dial is then compared with the bare page image inside its own
// rectangle, where more than a tenth of the pixels must differ. The scale and framebuffer are
// shared with later code, so both are restored after the loops.
TEST_F(LayoutPaintTest, TheEditorPaintsOverTheWholePageAndEveryDialShows) {
  // Between them the three states show every kind of unit background and the empty slots.
  struct State {
    // Goes into the picture's file name, so two states with one name would overwrite each other's
    // pictures.
    const char *name;
    // Codes run in steps of 32 per instance, so 5, 35 and 68 are kinds 4, 2 and 3 counted from 0;
    // state b adds kinds 0, 1 and 5.
    float slots[3];
    uint32_t tabMask;
  } states[] = {
      {"a", {5, 35, 68}, 0x40100}, {"b", {1, 2, 6}, 1u << 13 | 1u << 19}, {"c", {0, 0, 0}, 1u << 15 | 1u << 20}};
  std::string folder = std::string(SOLVANE_BINARY_DIR) + "/contact-sheets";
  // The result is ignored because the folder may remain from an earlier run; if it could not be
  // made, the PNG write below fails.
  mkdir(folder.c_str(), 0775);
  for (const State &state : states) {
    for (int scale : {100, 200}) {
      for (int s = 0; s < 3; s++) instance->parameters[PARAM_EFFECT_SLOT_1 + s] = state.slots[s];
      editor->tabMask = state.tabMask;
      UISettings.UIScale = scale;
      SkinLoad();
      int w = 1381 * scale / 100, h = 702 * scale / 100;
      std::vector<uint32_t> surface(static_cast<size_t>(w) * h, 0x00abcdef);
      EditorSetFramebuffer(instance, surface.data(), w, h);
      EditorPaint(instance, editor, instance, false);
      int unpainted = 0;
      for (uint32_t p : surface) unpainted += p == 0x00abcdef;
      EXPECT_EQ(unpainted, 0) << scale;
      SkinImage *page = &SkinImages[SKIN_PAGE_MAIN];
      int k = scale / 100, dials = 0;
      for (uint64_t i = 0; i < editor->main.count; i++) {
        const UIElement &e = editor->main.items[i];
        bool dial = e.handler == DialHandler || e.handler == DialSmallHandler || e.handler == DialBipolarHandler ||
                    e.handler == DialSmallBipolarHandler;
        if (!dial || !ElementVisible(instance->parameters, editor, &e)) continue;
        int changed = 0;
        // Element rectangles are in unscaled units, so both edges are multiplied by k to reach
        // surface pixels.
        for (int y = e.y * k; y < (e.y + e.h) * k; y++)
          for (int x = e.x * k; x < (e.x + e.w) * k; x++)
            changed += surface[y * w + x] != page->pixels[y * page->pixelWidth + x];
        // The division comes last, so only the final product is rounded down: a 40 x 40 dial at
        // 200 covers 6400 pixels and needs more than 640 changed.
        EXPECT_GT(changed, e.w * e.h * k * k / 10) << "dial at (" << e.x << ", " << e.y << ") " << scale;
        dials++;
      }
      EXPECT_GT(dials, 40);
      std::string path = folder + "/main-page-" + state.name + "-" + std::to_string(scale) + ".png";
      EXPECT_TRUE(PNGWriteFile(path.c_str(), surface.data(), w, h, false)) << path;
    }
  }
  UISettings.UIScale = 100;
  SkinLoad();
  EditorSetFramebuffer(instance, pixels.data(), 1381, 702);
}
