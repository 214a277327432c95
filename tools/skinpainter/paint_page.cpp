// The window background (PageMain, drawn from the layout's page art table)
// and the about page of the skin.
#include "tools/skinpainter/paint.h"
#include "tools/skinpainter/page_art.h"
#include "tools/skinpainter/paint_unit_art.h"

#include "ui/palette.h"
#include "ui/text.h"

namespace {

const uint32_t PageBase = PaintArgb(0xff121315);
const uint32_t CardTop = PaintArgb(0xff1e1f23);
const uint32_t CardBottom = PaintArgb(0xff18191c);
const uint32_t CardEdge = PaintArgb(0xff2b2c31);
const uint32_t Separator = PaintArgb(0xff2a2b30);
const uint32_t WellFace = PaintArgb(0xff0e0f11);
const uint32_t WellEdge = PaintArgb(0xff050607);
// The patch display: dark glass set into the header, darker than the header
// itself, so the light patch-name text reads on it.
const uint32_t LcdTop = PaintArgb(0xff0c0d0f);
const uint32_t LcdBottom = PaintArgb(0xff111215);
const uint32_t LcdEdge = PaintArgb(0xff040405);

float F(int v) { return static_cast<float>(v); }

void ArtLogo(PaintCanvas *c, const PageArt &a) {
  // With a border width of 0 the border is not painted, so the last argument has no effect.
  PaintGradientBox(c, a.x, a.y, a.w, a.h, 0, 0, PaintArgb(0xff25262a), PaintArgb(0xff1b1c1f), 0);
  PaintRect(c, F(a.x), F(a.y + a.h - 1), F(a.w), 1, PaintArgb(0xff08090a));
  PaintRect(c, F(a.x), F(a.y), F(a.w), 1, 0x14ffffff);
  // The mark: an accent arc like a dial's value, then the name.
  float cy = F(a.y + a.h / 2);
  // From the lower left clockwise over the top to the right: 225° of a dial's 270° track, like a
  // dial set to about 0.83.
  PaintArc(c, F(a.x + 26), cy, 10, 0.75f * 3.14159265f, 2.0f * 3.14159265f, 2.8f, PaintAccent(), true);
  PaintDisc(c, F(a.x + 26), cy, 3.4f, PaintAccentTint(0.3f));
  float width = PaintLettering(c, F(a.x + 46), cy + 8, 16, 2.3f, PaintOpaque(PAL_TXT_BRIGHT_LABEL));
  // The name's measured width places this text 10 units after its ink: a width of 93.2 puts it at
  // a.x + 149.2.
  PaintLabel(c, a.text, F(a.x + 56) + width, cy - 8, 200, 16, PaintOpaque(PAL_TXT_MAIN_LABEL_DIM), TEXT_ALIGN_LEFT, 0);
}

void ArtCard(PaintCanvas *c, const PageArt &a) {
  // The shadow goes first and one unit lower, so the card covers all but its bottom edge. That
  // edge lies one unit outside the item's box.
  PaintRoundRect(c, F(a.x), F(a.y + 1), F(a.w), F(a.h), 6, 0x60000000);
  PaintGradientBox(c, a.x, a.y, a.w, a.h, 6, 1, CardTop, CardBottom, CardEdge);
  // Inset by the corner radius, which keeps the light line off the rounded corners.
  PaintRect(c, F(a.x + 6), F(a.y + 1), F(a.w - 12), 1, 0x0cffffff);
  // An empty text makes a plain card without tick and title. The text is read here, so it must not
  // be null.
  if (!a.text[0]) return;
  PaintRoundRect(c, F(a.x + 8), F(a.y + 7), 2, 10, 1, PaintAccent());
  PaintLabel(c, a.text, F(a.x + 14), F(a.y + 4), 240, 16, PaintOpaque(PAL_TXT_MAIN_LABEL), TEXT_ALIGN_LEFT, 1);
}

void ArtHeading(PaintCanvas *c, const PageArt &a) {
  // The tick is 8 units tall around the middle, with the half height cut to a whole number: a
  // height of 15 puts it at 3 to 11.
  PaintRoundRect(c, F(a.x), F(a.y + a.h / 2 - 4), 2, 8, 1, PaintAccentTint(0.15f));
  PaintLabel(c, a.text, F(a.x + 6), F(a.y), F(a.w - 6), F(a.h), PaintOpaque(PAL_TXT_MAIN_LABEL_DIM), TEXT_ALIGN_LEFT,
             0);
}

// A faint light rim around the display, a shadow under its top edge, and a
// thin accent line along its bottom that ties it to the accent colour.
void ArtLcd(PaintCanvas *c, const PageArt &a) {
  // Painted one unit larger on every side before the box, so only that outer unit remains visible
  // as the rim.
  PaintRoundRect(c, F(a.x - 1), F(a.y - 1), F(a.w + 2), F(a.h + 2), 5, 0x14ffffff);
  PaintGradientBox(c, a.x, a.y, a.w, a.h, 4, 1, LcdTop, LcdBottom, LcdEdge);
  PaintRect(c, F(a.x + 4), F(a.y + 1), F(a.w - 8), 1, 0x60000000);
  // 0x50 is about 31% opacity. The line is inset by 8 to stay clear of the rounded ends.
  PaintRect(c, F(a.x + 8), F(a.y + a.h - 2), F(a.w - 16), 1, PaintWithAlpha(PaintAccent(), 0x50));
}

void ArtArrow(PaintCanvas *c, const PageArt &a, bool right) {
  // With s = 5 the arrow is 10 units tall, its base 3 from the middle and its tip 4 on the other
  // side. The two triangles are mirror images.
  float cx = F(a.x) + F(a.w) / 2, cy = F(a.y) + F(a.h) / 2, s = 5;
  float left[3][2] = {{cx + s * 0.6f, cy - s}, {cx + s * 0.6f, cy + s}, {cx - s * 0.8f, cy}};
  float rightward[3][2] = {{cx - s * 0.6f, cy - s}, {cx - s * 0.6f, cy + s}, {cx + s * 0.8f, cy}};
  PaintPolygon(c, right ? rightward : left, 3, PaintOpaque(PAL_TXT_MAIN_LABEL_DIM));
}

// A small downward triangle in the middle of the box, as the menu buttons have.
void ArtArrowDown(PaintCanvas *c, const PageArt &a) {
  float cx = F(a.x) + F(a.w) / 2, cy = F(a.y) + F(a.h) / 2;
  float points[3][2] = {{cx - 3, cy - 1.5f}, {cx + 3, cy - 1.5f}, {cx, cy + 2}};
  PaintPolygon(c, points, 3, PaintOpaque(PAL_TXT_MAIN_LABEL_DIM));
}

// One case per kind of art; a kind without a case paints nothing, so a new one needs its case
// here.
void ArtItemPaint(PaintCanvas *c, const PageArt &a) {
  switch (a.kind) {
    case PAGE_ART_LOGO:
      ArtLogo(c, a);
      break;
    case PAGE_ART_CARD:
      ArtCard(c, a);
      break;
    case PAGE_ART_WELL:
      PaintGradientBox(c, a.x, a.y, a.w, a.h, 5, 1, WellFace, PaintArgb(0xff121315), WellEdge);
      break;
    case PAGE_ART_HEADING:
      ArtHeading(c, a);
      break;
    case PAGE_ART_LABEL:
      PaintLabel(c, a.text, F(a.x), F(a.y), F(a.w), F(a.h), PaintOpaque(PAL_TXT_MAIN_LABEL_DIM), TEXT_ALIGN_CENTRE, 0);
      break;
    case PAGE_ART_TEXT:
      PaintLabel(c, a.text, F(a.x), F(a.y), F(a.w), F(a.h), PaintOpaque(PAL_TXT_MAIN_LABEL), TEXT_ALIGN_LEFT, 0);
      break;
    case PAGE_ART_FRAME:
      PaintReadoutFrame(c, a.x, a.y, a.w, a.h);
      break;
    case PAGE_ART_LCD:
      ArtLcd(c, a);
      break;
    // Both directions share one painter, and the kind itself picks the side.
    case PAGE_ART_ARROW_LEFT:
    case PAGE_ART_ARROW_RIGHT:
      ArtArrow(c, a, a.kind == PAGE_ART_ARROW_RIGHT);
      break;
    case PAGE_ART_ARROW_DOWN:
      ArtArrowDown(c, a);
      break;
    case PAGE_ART_DIVIDER:
      PaintRect(c, F(a.x), F(a.y), F(a.w), F(a.h), Separator);
      break;
  }
}

// The page: the base, then every art item of the layout in its order.
void PaintPageMain(PaintCanvas *c, int) {
  int w = c->surface.width * 100 / c->scale, h = c->surface.height * 100 / c->scale;
  PaintRect(c, 0, 0, F(w), F(h), PageBase);
  // Later items cover earlier ones, so in the table a card or well has to come before whatever
  // stands on it.
  for (int i = 0; i < PageArtCount; i++) ArtItemPaint(c, PageArtItems[i]);
}

void PaintAboutPage(PaintCanvas *c, int) {
  // Rounds up to recover the design size from pixels that were cut down: 151 pixels at scale 150
  // are 100.67 units and give 101.
  int w = (c->surface.width * 100 + c->scale - 1) / c->scale, h = (c->surface.height * 100 + c->scale - 1) / c->scale;
  BoxStyle shadow = {{6, 6, 6, 6}, {0, 0, 0, 0}, {12, 12, 12, 12}, BoxStyleSoft, BoxPaintSolid, BoxPaintSolid};
  uint32_t shade = 0x90000000;
  // The soft shadow fills the whole image and must come first. The panel over it leaves 5 units at
  // the sides, 4 at the top and 6 at the bottom, so the shadow looks heavier below.
  PaintBox(c, 0, 0, w, h, &shadow, &shade, &shade, nullptr, nullptr);
  PaintGradientBox(c, 5, 4, w - 10, h - 10, 8, 1, PaintArgb(0xff222327), PaintArgb(0xff18191b), PaintArgb(0xff34353a));
  PaintRect(c, 12, 5, static_cast<float>(w - 24), 1, 0x14ffffff);
  float height = 46, weight = 5.5f;
  // Measured with the same height and weight as the drawing below, which centring depends on: in a
  // page 400 units wide the ink, about 260.2, starts at 69.9.
  float width = PaintLetteringWidth(height, weight);
  PaintLettering(c, (static_cast<float>(w) - width) / 2, 160, height, weight, PaintOpaque(PAL_TXT_BRIGHT_LABEL));
  // The radius is half the height, so the bar has fully round ends. It starts 22 units under the
  // bottom of the lettering.
  PaintRoundRect(c, static_cast<float>(w) / 2 - 40, 182, 80, 2.5f, 1.25f, PaintAccent());
  PaintLabel(c, L"Polyphonic phase-distortion synthesizer", 20, 196, static_cast<float>(w - 40), 24,
             PaintOpaque(PAL_TXT_MAIN_LABEL), TEXT_ALIGN_CENTRE, 2);
}

}  // namespace

// The first entry is flagged opaque because its base colour covers the whole page before anything
// else; the about page is not, since its shadow is translucent. The null entry ends the table and
// must stay last.
const PaintEntry PaintPageEntries[] = {
    {L"PageMain", PaintPageMain, PAINT_OPAQUE},
    {L"AboutPage", PaintAboutPage, 0},
    {nullptr, nullptr, 0},
};
