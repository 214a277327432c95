// Skin cost with the real resource pack: the first decode of every image of a
// band, and a full editor frame (the page, 60 dial frames, 40 texts) per scale.
#include <chrono>
#include <stdio.h>
#include <vector>

#include "platform/macos/respack.h"
#include "ui/palette.h"
#include "ui/skin.h"
#include "ui/text.h"
#include "ui/ui_settings.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Load(int scale) {
  UISettings.UIScale = scale;
  SkinLoad();
}

// Decodes every image bound at this scale from a fresh SkinLoad.
void FirstDecode(int scale) {
  Load(scale);
  uint64_t bytes = 0, pixels = 0;
  for (SkinImage &image : SkinImages) bytes += image.pngLength;
  auto start = std::chrono::steady_clock::now();
  for (SkinImage &image : SkinImages) {
    SkinImageLoad(&image);
    pixels += static_cast<uint64_t>(image.pixelWidth) * image.pixelHeight;
  }
  double seconds = Seconds(start);
  printf("first decode of all %d images at %3d %%: %7.1f ms (%.1f MB of PNG, %.1f Mpixel)\n", SKIN_IMAGE_COUNT, scale,
         seconds * 1e3, bytes / 1e6, pixels / 1e6);
}

// One frame: PageMain, a grid of 60 dials (main and modulation layers of
// frames across the strip) and 40 short texts.
void DrawFrame(DrawSurface *surface, int frame) {
  DrawImage(surface, &SkinImages[SKIN_PAGE_MAIN], 0, 0, true);
  for (int i = 0; i < 60; i++) {
    int x = 20 + (i % 15) * 88, y = 120 + (i / 15) * 130;
    int value = (i * 7 + frame) % SKIN_DIAL_NORMAL_UNI_MAIN_LAYER_FRAMES;
    DrawImage(surface, &SkinImages[SKIN_DIAL_NORMAL_UNI_MAIN_LAYER + value], x, y, true);
    DrawImage(surface, &SkinImages[SKIN_DIAL_NORMAL_UNI_MOD_LAYER + value], x, y, true);
  }
  for (int i = 0; i < 40; i++) {
    int x = 20 + (i % 10) * 130, y = 60 + (i / 10) * 150;
    DrawText(surface, L"Cutoff 1.25 kHz", x, y, 120, 14, Palette[PAL_TXT_MAIN_LABEL], TEXT_ALIGN_CENTRE, i % 3,
             nullptr);
  }
}

void FrameTime(int scale) {
  Load(scale);
  SkinImage *page = &SkinImages[SKIN_PAGE_MAIN];
  std::vector<uint32_t> pixels(static_cast<size_t>(page->pixelWidth) * page->pixelHeight);
  DrawSurface surface = {page->pixelWidth, page->pixelHeight, pixels.data()};
  DrawFrame(&surface, 0);  // decodes what the frame uses
  int frames = 0;
  auto start = std::chrono::steady_clock::now();
  while (Seconds(start) < 1.0) DrawFrame(&surface, ++frames);
  printf("frame at %3d %% (%d x %d: page, 60 dials in two layers, 40 texts): %6.2f ms\n", scale, surface.width,
         surface.height, Seconds(start) * 1e3 / frames);
}

}  // namespace

int main() {
  if (!ResPackLoad()) {
    fprintf(stderr, "%s\n", RESPACK_MESSAGE_DAMAGED);
    return 1;
  }
  const ResPackItem *fonts = ResPackFind("fonts");
  TextFontTableSet(fonts ? ResPack(fonts->offset) : nullptr, fonts ? fonts->size : 0);
  for (int scale : {100, 150, 200, 300}) FirstDecode(scale);
  for (int scale : {100, 200}) FrameTime(scale);
  SkinPixelBuffersFree();
  ResPackUnload();
  return 0;
}
