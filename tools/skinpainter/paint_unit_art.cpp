// The layout's art inside unit backgrounds, drawn from the unit art table so
// that names and frames sit where the layout puts the controls.
#include "tools/skinpainter/paint_unit_art.h"

#include "ui/palette.h"
#include "ui/text.h"

void PaintReadoutFrame(PaintCanvas *canvas, int x, int y, int w, int h) {
  PaintGradientBox(canvas, x, y, w, h, 3, 1, PaintArgb(0xff0b0c0d), PaintArgb(0xff111214), PaintArgb(0xff34363c));
  PaintRect(canvas, static_cast<float>(x + 3), static_cast<float>(y + 1), static_cast<float>(w - 6), 1, 0x50000000);
}

void PaintUnitArt(PaintCanvas *canvas, PageUnit unit) {
  for (int i = 0; i < PageUnitArtCount; i++) {
    const PageUnitArt &art = PageUnitArtItems[i];
    if (art.unit != unit) continue;
    if (art.style == PAGE_UNIT_ART_FRAME) {
      PaintReadoutFrame(canvas, art.x, art.y, art.w, art.h);
      continue;
    }
    bool left = art.style == PAGE_UNIT_ART_TEXT;
    PaintLabel(canvas, art.text, static_cast<float>(art.x), static_cast<float>(art.y), static_cast<float>(art.w),
               static_cast<float>(art.h), PaintOpaque(left ? PAL_TXT_MAIN_LABEL : PAL_TXT_MAIN_LABEL_DIM),
               left ? TEXT_ALIGN_LEFT : TEXT_ALIGN_CENTRE, 0);
  }
}
