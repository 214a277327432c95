// The window background (PageMain: header bar and section panels) and the
// about page of the skin.
#include "tools/skinpainter/paint.h"

#include "ui/palette.h"
#include "ui/text.h"

namespace {

const uint32_t PageBase = PaintArgb(0xff121315);
const uint32_t SectionTop = PaintArgb(0xff1d1e21);
const uint32_t SectionBottom = PaintArgb(0xff19191c);
const uint32_t SectionEdge = PaintArgb(0xff2a2b2f);
const uint32_t Separator = PaintArgb(0xff26272b);

struct PageSection {
  int x, y, w, h;
  const wchar_t *title;
};

// Provisional until the editor's layout is designed: generators, filter and
// effects above, modulators and the matrix below.
const PageSection PageSections[] = {
    {8, 48, 672, 300, L"GENERATORS"},  {688, 48, 316, 300, L"FILTER"},  {1012, 48, 361, 300, L"EFFECTS"},
    {8, 356, 704, 338, L"MODULATORS"}, {720, 356, 653, 338, L"MATRIX"},
};

void PageHeader(PaintCanvas *c, int w) {
  const int height = 40;
  PaintGradientBox(c, 0, 0, w, height, 0, 0, PaintArgb(0xff25262a), PaintArgb(0xff1c1d20), 0);
  PaintRect(c, 0, height - 1, static_cast<float>(w), 1, PaintArgb(0xff08090a));
  PaintRect(c, 0, 0, static_cast<float>(w), 1, 0x14ffffff);
  // The mark: an accent arc like a dial's value, then the name.
  PaintArc(c, 26, 20, 9, 0.75f * 3.14159265f, 2.0f * 3.14159265f, 2.6f, PaintAccent(), true);
  PaintDisc(c, 26, 20, 3.2f, PaintAccentTint(0.3f));
  PaintLettering(c, 44, 27.5f, 15, 2.2f, PaintOpaque(PAL_TXT_BRIGHT_LABEL));
  PaintLabel(c, L"Polyphonic phase-distortion synthesizer", 152, 12, 320, 16, PaintOpaque(PAL_TXT_MAIN_LABEL_DIM),
             TEXT_ALIGN_LEFT, 1);
}

void PageSectionPanel(PaintCanvas *c, const PageSection &s) {
  PaintRoundRect(c, static_cast<float>(s.x), static_cast<float>(s.y + 1), static_cast<float>(s.w),
                 static_cast<float>(s.h), 6, 0x60000000);
  PaintGradientBox(c, s.x, s.y, s.w, s.h, 6, 1, SectionTop, SectionBottom, SectionEdge);
  PaintRect(c, static_cast<float>(s.x + 6), static_cast<float>(s.y + 1), static_cast<float>(s.w - 12), 1, 0x0cffffff);
  PaintRoundRect(c, static_cast<float>(s.x + 8), static_cast<float>(s.y + 7), 2, 10, 1, PaintAccent());
  PaintLabel(c, s.title, static_cast<float>(s.x + 14), static_cast<float>(s.y + 4), 200, 16,
             PaintOpaque(PAL_TXT_MAIN_LABEL), TEXT_ALIGN_LEFT, 1);
  PaintRect(c, static_cast<float>(s.x + 8), static_cast<float>(s.y + 23), static_cast<float>(s.w - 16), 1, Separator);
}

void PaintPageMain(PaintCanvas *c, int) {
  int w = c->surface.width * 100 / c->scale, h = c->surface.height * 100 / c->scale;
  PaintRect(c, 0, 0, static_cast<float>(w), static_cast<float>(h), PageBase);
  PageHeader(c, w);
  for (const PageSection &s : PageSections) PageSectionPanel(c, s);
  // Inner separators: the two generators side by side, the envelopes apart
  // from the LFOs and math modulators.
  const PageSection &gen = PageSections[0], &mod = PageSections[3];
  PaintRect(c, static_cast<float>(gen.x + gen.w / 2), static_cast<float>(gen.y + 32), 1, static_cast<float>(gen.h - 40),
            Separator);
  PaintRect(c, static_cast<float>(mod.x + 8), static_cast<float>(mod.y + mod.h / 2 + 12),
            static_cast<float>(mod.w - 16), 1, Separator);
}

void PaintAboutPage(PaintCanvas *c, int) {
  int w = (c->surface.width * 100 + c->scale - 1) / c->scale, h = (c->surface.height * 100 + c->scale - 1) / c->scale;
  BoxStyle shadow = {{6, 6, 6, 6}, {0, 0, 0, 0}, {12, 12, 12, 12}, BoxStyleSoft, BoxPaintSolid, BoxPaintSolid};
  uint32_t shade = 0x90000000;
  PaintBox(c, 0, 0, w, h, &shadow, &shade, &shade, nullptr, nullptr);
  PaintGradientBox(c, 5, 4, w - 10, h - 10, 8, 1, PaintArgb(0xff222327), PaintArgb(0xff18191b), PaintArgb(0xff34353a));
  PaintRect(c, 12, 5, static_cast<float>(w - 24), 1, 0x14ffffff);
  float height = 46, weight = 5.5f;
  float width = PaintLetteringWidth(height, weight);
  PaintLettering(c, (static_cast<float>(w) - width) / 2, 160, height, weight, PaintOpaque(PAL_TXT_BRIGHT_LABEL));
  PaintRoundRect(c, static_cast<float>(w) / 2 - 40, 182, 80, 2.5f, 1.25f, PaintAccent());
  PaintLabel(c, L"Polyphonic phase-distortion synthesizer", 20, 196, static_cast<float>(w - 40), 24,
             PaintOpaque(PAL_TXT_MAIN_LABEL), TEXT_ALIGN_CENTRE, 2);
}

}  // namespace

const PaintEntry PaintPageEntries[] = {
    {L"PageMain", PaintPageMain, PAINT_OPAQUE},
    {L"AboutPage", PaintAboutPage, 0},
    {nullptr, nullptr, 0},
};
