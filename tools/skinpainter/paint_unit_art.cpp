// The layout's art inside unit backgrounds, drawn from the unit art table so
// that faces, names and frames sit where the layout puts the controls.
#include "tools/skinpainter/paint_unit_art.h"

#include "ui/palette.h"
#include "ui/text.h"

namespace {

float F(int v) { return static_cast<float>(v); }

// Faces first: the sections, wells, curve boxes and lines the frames and
// names are painted on.
void UnitFacePaint(PaintCanvas *canvas, const PageUnitArt &art) {
  switch (art.style) {
    case PAGE_UNIT_ART_SECTION:
      PaintGradientBox(canvas, art.x, art.y, art.w, art.h, 4, 1, PaintArgb(0xff222327), PaintArgb(0xff1d1e21),
                       PaintArgb(0xff26272b));
      PaintRect(canvas, F(art.x + 4), F(art.y + 1), F(art.w - 8), 1, 0x0cffffff);
      break;
    case PAGE_UNIT_ART_WELL:
      PaintGradientBox(canvas, art.x, art.y, art.w, art.h, 4, 1, PaintArgb(0xff151618), PaintArgb(0xff131416),
                       PaintArgb(0xff2c2d31));
      break;
    case PAGE_UNIT_ART_CURVE:
      // Exactly the curve editor's rectangle; the editor draws its own grid.
      PaintGradientBox(canvas, art.x, art.y, art.w, art.h, 4, 1, PaintArgb(0xff111214), PaintArgb(0xff0d0e10),
                       PaintArgb(0xff2c2d31));
      break;
    case PAGE_UNIT_ART_DIVIDER:
      PaintRect(canvas, F(art.x), F(art.y), F(art.w), F(art.h), PaintArgb(0xff2a2b2f));
      break;
    default:
      break;
  }
}

void UnitMarkPaint(PaintCanvas *canvas, const PageUnitArt &art) {
  if (art.style == PAGE_UNIT_ART_FRAME) {
    PaintReadoutFrame(canvas, art.x, art.y, art.w, art.h);
    return;
  }
  if (art.style != PAGE_UNIT_ART_LABEL && art.style != PAGE_UNIT_ART_TEXT) return;
  bool left = art.style == PAGE_UNIT_ART_TEXT;
  PaintLabel(canvas, art.text, F(art.x), F(art.y), F(art.w), F(art.h),
             PaintOpaque(left ? PAL_TXT_MAIN_LABEL : PAL_TXT_MAIN_LABEL_DIM), left ? TEXT_ALIGN_LEFT : TEXT_ALIGN_CENTRE,
             0);
}

}  // namespace

void PaintReadoutFrame(PaintCanvas *canvas, int x, int y, int w, int h) {
  PaintGradientBox(canvas, x, y, w, h, 3, 1, PaintArgb(0xff0b0c0d), PaintArgb(0xff111214), PaintArgb(0xff34363c));
  PaintRect(canvas, F(x + 3), F(y + 1), F(w - 6), 1, 0x50000000);
}

void PaintUnitArt(PaintCanvas *canvas, PageUnit unit) {
  for (int i = 0; i < PageUnitArtCount; i++)
    if (PageUnitArtItems[i].unit == unit) UnitFacePaint(canvas, PageUnitArtItems[i]);
  for (int i = 0; i < PageUnitArtCount; i++)
    if (PageUnitArtItems[i].unit == unit) UnitMarkPaint(canvas, PageUnitArtItems[i]);
}
