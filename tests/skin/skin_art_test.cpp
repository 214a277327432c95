// The built-in skin's art measured on its decoded pixels at 100, 150 and
// 200 %: dial and slider layers, disabled looks, Bypass FX, contrasts, edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <math.h>
#include <string>
#include <vector>

#include "platform/macos/respack.h"
#include "tools/skinpainter/page_art.h"
#include "ui/colour.h"
#include "ui/design_units.h"
#include "ui/palette.h"
#include "ui/skin.h"
#include "ui/text.h"
#include "ui/ui_settings.h"

namespace {

const int Scales[] = {100, 150, 200};

class SkinArtTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ResPackLoad());
    const ResPackItem *fonts = ResPackFind("fonts");
    ASSERT_NE(fonts, nullptr);
    TextFontTableSet(ResPack(fonts->offset), fonts->size);
  }
  void TearDown() override {
    UISettings.UIScale = UI_SETTINGS_DEFAULTS.UIScale;
    SkinPixelBuffersFree();
    TextFontTableSet(nullptr, 0);
    ResPackUnload();
  }
  void ScaleSet(int scale) {
    UISettings.UIScale = scale;
    SkinLoad();
  }
};

// A surface of one colour, with its own pixels.
struct Canvas {
  std::vector<uint32_t> pixels;
  DrawSurface surface;
  Canvas(int w, int h, uint32_t colour) : pixels(static_cast<size_t>(w) * h, colour), surface{w, h, nullptr} {
    surface.pixels = pixels.data();
  }
};

// The panel face the controls sit on.
const uint32_t PanelFace = 0xff221f1e;

struct Box {
  int left, top, right, bottom;  // right and bottom exclusive; empty when right <= left
};

// The box of the image's pixels with at least the given alpha, in surface
// pixels when the image is drawn at the design position (x, y).
Box InkBox(SkinImage *image, int x, int y, uint32_t alpha) {
  SkinImageLoad(image);
  Box box = {1 << 30, 1 << 30, -(1 << 30), -(1 << 30)};
  int dx = DesignToPixels(x, UISettings.UIScale), dy = DesignToPixels(y, UISettings.UIScale);
  for (int row = 0; row < image->pixelHeight; row++)
    for (int col = 0; col < image->pixelWidth; col++) {
      if (ColourAlpha(image->pixels[static_cast<size_t>(row) * image->pixelWidth + col]) < alpha) continue;
      box.left = std::min(box.left, col + dx);
      box.top = std::min(box.top, row + dy);
      box.right = std::max(box.right, col + dx + 1);
      box.bottom = std::max(box.bottom, row + dy + 1);
    }
  return box;
}

void ExpectBoxesAlike(const Box &a, const Box &b, const char *what, int scale) {
  ASSERT_GT(a.right, a.left) << what << " at " << scale;
  EXPECT_LE(abs(a.left - b.left), 1) << what << " at " << scale;
  EXPECT_LE(abs(a.top - b.top), 1) << what << " at " << scale;
  EXPECT_LE(abs(a.right - b.right), 1) << what << " at " << scale;
  EXPECT_LE(abs(a.bottom - b.bottom), 1) << what << " at " << scale;
}

// The knob: the run of opaque pixels through the ink box's middle, across
// and down, as a centre (x, y) and a radius, in pixels.
struct Knob {
  float x, y, radius;
};

Knob KnobMeasure(SkinImage *image, int x, int y) {
  Box box = InkBox(image, x, y, 48);
  int dx = DesignToPixels(x, UISettings.UIScale), dy = DesignToPixels(y, UISettings.UIScale);
  int cx = (box.left + box.right) / 2 - dx, cy = (box.top + box.bottom) / 2 - dy;
  auto opaque = [image](int col, int row) {
    return col >= 0 && row >= 0 && col < image->pixelWidth && row < image->pixelHeight &&
           ColourAlpha(image->pixels[static_cast<size_t>(row) * image->pixelWidth + col]) == 255;
  };
  int left = cx, right = cx, top = cy, bottom = cy;
  while (opaque(left - 1, cy)) left--;
  while (opaque(right + 1, cy)) right++;
  while (opaque(cx, top - 1)) top--;
  while (opaque(cx, bottom + 1)) bottom++;
  return {(left + right + 1) / 2.0f + dx, (top + bottom + 1) / 2.0f + dy, (right - left + 1 + bottom - top + 1) / 4.0f};
}

// WCAG relative luminance and contrast of two opaque colour words.
double Channel(uint32_t c) {
  double v = c / 255.0;
  return v <= 0.03928 ? v / 12.92 : pow((v + 0.055) / 1.055, 2.4);
}
double Luminance(uint32_t colour) {
  return 0.2126 * Channel(ColourRed(colour)) + 0.7152 * Channel(ColourGreen(colour)) +
         0.0722 * Channel(ColourBlue(colour));
}
double Contrast(uint32_t a, uint32_t b) {
  double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

int ChannelDifference(uint32_t a, uint32_t b) {
  int d = 0;
  for (int shift = 0; shift < 24; shift += 8)
    d = std::max(d, abs(static_cast<int>(a >> shift & 0xff) - static_cast<int>(b >> shift & 0xff)));
  return d;
}

// A value layer, its modulation layer, the frames' count and the disabled image.
struct Control {
  const char *name;
  int main, mod, frames, disabled;
  int dx, dy;  // where the handlers draw the layers and the disabled image
};

const Control Controls[] = {
    {"normal uni dial", SKIN_DIAL_NORMAL_UNI_MAIN_LAYER, SKIN_DIAL_NORMAL_UNI_MOD_LAYER, 81, SKIN_DIAL_DISABLED_NORMAL, 0, 1},
    {"normal bi dial", SKIN_DIAL_NORMAL_BI_MAIN_LAYER, SKIN_DIAL_NORMAL_BI_MOD_LAYER, 81, SKIN_DIAL_DISABLED_NORMAL, 0, 1},
    {"small uni dial", SKIN_DIAL_SMALL_UNI_MAIN_LAYER, SKIN_DIAL_SMALL_UNI_MOD_LAYER, 81, SKIN_DIAL_DISABLED_SMALL, 0, 0},
    {"small bi dial", SKIN_DIAL_SMALL_BI_MAIN_LAYER, SKIN_DIAL_SMALL_BI_MOD_LAYER, 81, SKIN_DIAL_DISABLED_SMALL, 0, 0},
    {"slider", SKIN_SLIDER, SKIN_SLIDER_MOD_LAYER, 101, SKIN_SLIDER_DISABLED, -3, 1},
};

// The control composited as the handlers do it, the modulation frame q under
// the value frame p, on the panel face.
std::vector<uint32_t> Composite(const Control &c, int p, int q) {
  SkinImage *main = &SkinImages[c.main + p];
  SkinImageLoad(main);
  Canvas canvas(main->pixelWidth + 8, main->pixelHeight + 8, PanelFace);
  const int at = 4;  // pixels in from every edge
  if (q >= 0) DrawImage(&canvas.surface, &SkinImages[c.mod + q], at, at, false);
  DrawImage(&canvas.surface, main, at, at, false);
  return canvas.pixels;
}

}  // namespace

// With no modulation the two layers show the value layer alone: no pixel of
// the modulation layer is left to see. Once modulation moves the frames
// apart, up or down, the modulation layer shows.
TEST_F(SkinArtTest, ModulationLayerShowsOnlyWhereModulationMovesTheValue) {
  for (int scale : Scales) {
    ScaleSet(scale);
    for (const Control &c : Controls) {
      int worst = 0, worstFrame = -1;
      for (int p = 0; p < c.frames; p++) {
        std::vector<uint32_t> alone = Composite(c, p, -1), both = Composite(c, p, p);
        for (size_t i = 0; i < alone.size(); i++) {
          int d = ChannelDifference(alone[i], both[i]);
          if (d > worst) worst = d, worstFrame = p;
        }
      }
      // Below what the eye tells apart on a dark panel: an edge pixel of the
      // value arc a shade lighter, never a second arc or a second dot.
      EXPECT_LE(worst, 8) << c.name << " at " << scale << ", frame " << worstFrame;
      RecordProperty(std::string(c.name) + " " + std::to_string(scale), worst);
      int step = c.frames / 4;
      for (int p : {step, c.frames / 2, c.frames - 1 - step}) {
        for (int q : {p - step, p + step}) {
          std::vector<uint32_t> alone = Composite(c, p, -1), both = Composite(c, p, q);
          int shown = 0;
          for (size_t i = 0; i < alone.size(); i++) shown += ChannelDifference(alone[i], both[i]) > 48;
          EXPECT_GE(shown, 2 * scale / 100) << c.name << " at " << scale << ": value " << p << ", played " << q;
        }
      }
    }
  }
}

// A disabled dial or slider covers what the enabled one covers, with its
// knob where the enabled knob is and as large.
TEST_F(SkinArtTest, DisabledControlsKeepTheirSizeAndPlace) {
  for (int scale : Scales) {
    ScaleSet(scale);
    for (const Control &c : Controls) {
      // Against the control at its neutral value: 0, or the middle for a bipolar dial.
      bool bipolar = c.main == SKIN_DIAL_NORMAL_BI_MAIN_LAYER || c.main == SKIN_DIAL_SMALL_BI_MAIN_LAYER;
      int rest = bipolar ? c.frames / 2 : 0;
      SkinImage *enabled = &SkinImages[c.main + rest], *disabled = &SkinImages[c.disabled];
      // Every pixel the groove covers counts (it is a light veil of alpha 22).
      ExpectBoxesAlike(InkBox(disabled, c.dx, c.dy, 16), InkBox(enabled, c.dx, c.dy, 16), c.name, scale);
      if (c.main == SKIN_SLIDER) continue;
      // The knob at a quarter, where neither the index notch nor the value arc
      // lies on the runs through its middle.
      Knob on = KnobMeasure(&SkinImages[c.main + c.frames / 4], c.dx, c.dy), off = KnobMeasure(disabled, c.dx, c.dy);
      EXPECT_NEAR(off.x, on.x, 1.0f) << c.name << " at " << scale;
      EXPECT_NEAR(off.y, on.y, 1.0f) << c.name << " at " << scale;
      EXPECT_NEAR(off.radius, on.radius, 1.0f) << c.name << " at " << scale;
      RecordProperty(std::string(c.name) + " knob " + std::to_string(scale),
                     std::to_string(on.x) + "," + std::to_string(on.y) + " r " + std::to_string(on.radius) + " / " +
                         std::to_string(off.x) + "," + std::to_string(off.y) + " r " + std::to_string(off.radius));
      float designRadius = c.disabled == SKIN_DIAL_DISABLED_NORMAL ? 15.5f : 10.6f;
      EXPECT_NEAR(off.radius, designRadius * scale / 100, 1.5f) << c.name << " at " << scale;
    }
  }
}

// Engaged, the button is lit in place: its image is drawn 3 units up and
// left, and its content lies where the plain button's does.
TEST_F(SkinArtTest, BypassFXOnAndOffShareTheirContentBox) {
  for (int scale : Scales) {
    ScaleSet(scale);
    for (uint32_t alpha : {48u, 255u}) {
      Box off = InkBox(&SkinImages[SKIN_BYPASS_FX_OFF], 0, 0, alpha);
      Box on = InkBox(&SkinImages[SKIN_BYPASS_FX_ON], -3, -3, alpha);
      ExpectBoxesAlike(on, off, alpha == 255 ? "Bypass FX body" : "Bypass FX ink", scale);
    }
  }
}

// The unused indicator against every panel a dial sits on (the unit
// backgrounds and the window), and the patch name against the display it is
// written on: each panel's colour is its most common painted colour.
TEST_F(SkinArtTest, IndicatorAndPatchNameStandOutFromTheirBackgrounds) {
  const int panels[] = {SKIN_PAGE_MAIN,
                        SKIN_BACKGROUND_ENVELOPE_MODULATOR,
                        SKIN_BACKGROUND_LFO_MODULATOR,
                        SKIN_BACKGROUND_MATH_MODULATOR,
                        SKIN_BACKGROUND_MATRIX,
                        SKIN_EFFECT_UNIT_BACKGROUND_BITCRUSHER,
                        SKIN_EFFECT_UNIT_BACKGROUND_DELAY_LINE,
                        SKIN_EFFECT_UNIT_BACKGROUND_FIVE_BAND_EQ,
                        SKIN_EFFECT_UNIT_BACKGROUND_FLANGER,
                        SKIN_EFFECT_UNIT_BACKGROUND_PATTERN_DELAY,
                        SKIN_EFFECT_UNIT_BACKGROUND_TRANCEGATE};
  for (int scale : Scales) {
    ScaleSet(scale);
    double weakest = 100;
    for (int panel : panels) {
      SkinImage *image = &SkinImages[panel];
      SkinImageLoad(image);
      std::vector<uint32_t> colours(image->pixels, image->pixels + static_cast<size_t>(image->pixelWidth) * image->pixelHeight);
      std::sort(colours.begin(), colours.end());
      uint32_t face = colours[0];
      size_t run = 0, best = 0;
      for (size_t i = 0; i < colours.size(); i++) {
        run = i > 0 && colours[i] == colours[i - 1] ? run + 1 : 1;
        if (run > best) best = run, face = colours[i];
      }
      SkinImage *dot = &SkinImages[SKIN_UNUSED_INDICATOR];
      SkinImageLoad(dot);
      Canvas canvas(dot->pixelWidth, dot->pixelHeight, face | 0xff000000);
      DrawImage(&canvas.surface, dot, 0, 0, false);
      double strongest = 0;
      for (uint32_t pixel : canvas.pixels) strongest = std::max(strongest, Contrast(pixel, face));
      weakest = std::min(weakest, strongest);
      EXPECT_GE(strongest, 3.0) << "unused indicator on image " << panel << " at " << scale;
    }
    RecordProperty("UnusedIndicatorContrast" + std::to_string(scale), std::to_string(weakest));

    // The patch display as the layout places it, between its two arrows,
    // where the name and the author are written: the lightest pixel there.
    const PageArt *display = nullptr, *left = nullptr, *right = nullptr;
    for (int i = 0; i < PageArtCount; i++) {
      const PageArt &a = PageArtItems[i];
      if (a.kind == PAGE_ART_LCD) display = &a;
      if (a.kind == PAGE_ART_ARROW_LEFT) left = &a;
      if (a.kind == PAGE_ART_ARROW_RIGHT) right = &a;
    }
    ASSERT_TRUE(display && left && right);
    SkinImage *page = &SkinImages[SKIN_PAGE_MAIN];
    SkinImageLoad(page);
    uint32_t lightest = 0xff000000;
    for (int row = DesignToPixels(display->y, scale); row < DesignToPixels(display->y + display->h, scale); row++)
      for (int col = DesignToPixels(left->x + left->w, scale); col < DesignToPixels(right->x, scale); col++) {
        uint32_t pixel = page->pixels[static_cast<size_t>(row) * page->pixelWidth + col];
        if (Luminance(pixel) > Luminance(lightest)) lightest = pixel;
      }
    for (int entry : {PAL_TXT_PATCH_DISPLAY, PAL_TXT_PATCH_DISPLAY_SECONDARY}) {
      double ratio = Contrast(Palette[entry] | 0xff000000, lightest);
      EXPECT_GE(ratio, 4.5) << "palette entry " << entry << " at " << scale;
      RecordProperty("PatchDisplayContrast" + std::to_string(entry) + "_" + std::to_string(scale), std::to_string(ratio));
    }
  }
}

namespace {

const struct {
  PageUnit unit;
  int image;
} UnitImages[] = {
    {PAGE_UNIT_ENVELOPE, SKIN_BACKGROUND_ENVELOPE_MODULATOR},
    {PAGE_UNIT_MATH, SKIN_BACKGROUND_MATH_MODULATOR},
    {PAGE_UNIT_MATRIX, SKIN_BACKGROUND_MATRIX},
    {PAGE_UNIT_LFO, SKIN_BACKGROUND_LFO_MODULATOR},
    {PAGE_UNIT_TRANCEGATE, SKIN_EFFECT_UNIT_BACKGROUND_TRANCEGATE},
    {PAGE_UNIT_FIVE_BAND_EQ, SKIN_EFFECT_UNIT_BACKGROUND_FIVE_BAND_EQ},
    {PAGE_UNIT_BITCRUSHER, SKIN_EFFECT_UNIT_BACKGROUND_BITCRUSHER},
    {PAGE_UNIT_FLANGER, SKIN_EFFECT_UNIT_BACKGROUND_FLANGER},
    {PAGE_UNIT_PATTERN_DELAY, SKIN_EFFECT_UNIT_BACKGROUND_PATTERN_DELAY},
    {PAGE_UNIT_DELAY_LINE, SKIN_EFFECT_UNIT_BACKGROUND_DELAY_LINE},
};

int BrightestChannel(uint32_t c) { return std::max({ColourRed(c), ColourGreen(c), ColourBlue(c)}); }

// A design box in image pixels, one pixel larger on every side for the
// rounding at 150 %.
Box PixelBox(const PageUnitArt &a, int scale) {
  return {DesignToPixels(a.x, scale) - 1, DesignToPixels(a.y, scale) - 1, DesignToPixels(a.x + a.w, scale) + 1,
          DesignToPixels(a.y + a.h, scale) + 1};
}

}  // namespace

// Each unit background carries the layout's art for its unit: a name is
// written in each name box, a picker frame or curve box is dark inside, and
// nothing as dark as those lies anywhere else (no curve area, grid or row of
// slots of its own that the layout does not have).
TEST_F(SkinArtTest, UnitBackgroundsCarryTheirLayoutArtAtTheLayoutsPlaces) {
  for (int scale : Scales) {
    ScaleSet(scale);
    for (const auto &u : UnitImages) {
      SkinImage *image = &SkinImages[u.image];
      SkinImageLoad(image);
      auto pixel = [image](int col, int row) {
        return image->pixels[static_cast<size_t>(row) * image->pixelWidth + col];
      };
      int names = 0, boxes = 0;
      for (int i = 0; i < PageUnitArtCount; i++) {
        const PageUnitArt &a = PageUnitArtItems[i];
        if (a.unit != u.unit) continue;
        int x0 = DesignToPixels(a.x, scale), y0 = DesignToPixels(a.y, scale);
        int x1 = DesignToPixels(a.x + a.w, scale), y1 = DesignToPixels(a.y + a.h, scale);
        if (a.style == PAGE_UNIT_ART_LABEL || a.style == PAGE_UNIT_ART_TEXT) {
          int ink = 0;
          for (int row = y0; row < y1; row++)
            for (int col = x0; col < x1; col++) ink += BrightestChannel(pixel(col, row)) >= 0x80;
          EXPECT_GE(ink, 8 * scale * scale / 10000)
              << testing::PrintToString(std::wstring(a.text)) << " in image " << u.image << " at " << scale;
          names++;
        } else if (a.style == PAGE_UNIT_ART_FRAME || a.style == PAGE_UNIT_ART_CURVE) {
          EXPECT_LE(BrightestChannel(pixel((x0 + x1) / 2, (y0 + y1) / 2)), 0x14)
              << "box at (" << a.x << ", " << a.y << ") in image " << u.image << " at " << scale;
          boxes++;
        }
      }
      EXPECT_GT(names, 0) << u.image;
      int stray = 0;
      for (int row = 0; row < image->pixelHeight; row++)
        for (int col = 0; col < image->pixelWidth; col++) {
          if (BrightestChannel(pixel(col, row)) > 0x14) continue;
          bool inside = false;
          for (int i = 0; i < PageUnitArtCount && !inside; i++) {
            const PageUnitArt &a = PageUnitArtItems[i];
            if (a.unit != u.unit || (a.style != PAGE_UNIT_ART_FRAME && a.style != PAGE_UNIT_ART_CURVE)) continue;
            Box b = PixelBox(a, scale);
            inside = col >= b.left && col < b.right && row >= b.top && row < b.bottom;
          }
          if (!inside && stray++ < 3)
            ADD_FAILURE() << "dark pixel (" << col << ", " << row << ") outside the layout's boxes in image " << u.image
                          << " at " << scale;
        }
      EXPECT_EQ(stray, 0) << u.image << " at " << scale;
      RecordProperty("UnitArt" + std::to_string(u.image) + "_" + std::to_string(scale),
                     std::to_string(names) + " names, " + std::to_string(boxes) + " boxes");
    }
  }
}

// An image whose design rectangle lies in the window is drawn at every
// scale, even touching the right and bottom edges: rounding never pushes it
// a pixel out.
TEST_F(SkinArtTest, ImagesThatFitInDesignUnitsAreDrawnAtEveryScale) {
  const int images[] = {SKIN_BACKGROUND_ENVELOPE_MODULATOR, SKIN_BACKGROUND_LFO_MODULATOR, SKIN_BACKGROUND_MATRIX,
                        SKIN_EFFECT_UNIT_BACKGROUND_TRANCEGATE, SKIN_HEADING_LFO2, SKIN_UNUSED_INDICATOR};
  for (int scale : {37, 99, 100, 101, 125, 133, 150, 167, 175, 199, 200, 201, 250, 299, 300}) {
    ScaleSet(scale);
    const SkinImage &page = SkinImages[SKIN_PAGE_MAIN];
    int width = DesignToPixels(page.designWidth, scale), height = DesignToPixels(page.designHeight, scale);
    Canvas canvas(width, height, 0xff000000);
    for (int i : images) {
      SkinImage *image = &SkinImages[i];
      int x = page.designWidth - image->designWidth, y = page.designHeight - image->designHeight;
      std::fill(canvas.pixels.begin(), canvas.pixels.end(), 0xff000000);
      DrawImage(&canvas.surface, image, x, y, true);
      ASSERT_NE(image->pixels, nullptr);
      EXPECT_EQ(image->pixelWidth, DesignToPixels(image->designWidth, scale)) << i << " at " << scale;
      EXPECT_EQ(image->pixelHeight, DesignToPixels(image->designHeight, scale)) << i << " at " << scale;
      bool drawn = false;
      for (uint32_t pixel : canvas.pixels) drawn = drawn || pixel != 0xff000000;
      EXPECT_TRUE(drawn) << i << " at " << scale;
    }
  }
}
