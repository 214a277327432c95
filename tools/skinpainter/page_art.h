// The main page's painted art as the layout generator lists it: cards,
// headings, labels, the frames around readouts and the names in unit backgrounds.
#pragma once

enum PageArtKind {
  PAGE_ART_CARD,         // a raised card with its title at the top left (empty: no title)
  PAGE_ART_WELL,         // a sunken area that a unit background fills at run time
  PAGE_ART_HEADING,      // a section heading: an accent bar and capitals
  PAGE_ART_LABEL,        // a control's name, centred in the box
  PAGE_ART_TEXT,         // a name beside a control, left-aligned in the box
  PAGE_ART_FRAME,        // a recessed frame around a readout or picker
  PAGE_ART_LCD,          // the dark display behind the patch name and author
  PAGE_ART_ARROW_LEFT,   // the previous-patch arrow
  PAGE_ART_ARROW_RIGHT,  // the next-patch arrow
  PAGE_ART_ARROW_DOWN,   // the mark of a readout that opens a menu
  PAGE_ART_DIVIDER,      // a thin line (its box's width or height is 1)
  PAGE_ART_LOGO,         // the product mark and its line of text
};

struct PageArt {
  PageArtKind kind;
  int x, y, w, h;
  const wchar_t *text;
};

extern const PageArt PageArtItems[];
extern const int PageArtCount;

// The unit backgrounds that carry the names of their controls.
enum PageUnit {
  PAGE_UNIT_ENVELOPE,
  PAGE_UNIT_MATH,
  PAGE_UNIT_MATRIX,
  PAGE_UNIT_LFO,
  PAGE_UNIT_TRANCEGATE,
  PAGE_UNIT_FIVE_BAND_EQ,
  PAGE_UNIT_BITCRUSHER,
  PAGE_UNIT_FLANGER,
  PAGE_UNIT_PATTERN_DELAY,
  PAGE_UNIT_DELAY_LINE,
};

enum PageUnitArtStyle {
  PAGE_UNIT_ART_LABEL,    // a control's name, centred in the box
  PAGE_UNIT_ART_TEXT,     // a name beside a control, left-aligned
  PAGE_UNIT_ART_FRAME,    // a recessed frame around a picker's rectangle
  PAGE_UNIT_ART_CURVE,    // the sunken box a curve editor draws its curve in
  PAGE_UNIT_ART_WELL,     // a sunken area holding a group of controls
  PAGE_UNIT_ART_SECTION,  // a slightly raised face behind a group of controls
  PAGE_UNIT_ART_DIVIDER,  // a thin line (its box's width or height is 1)
};

// A piece of a unit background's art, at image coordinates.
struct PageUnitArt {
  PageUnit unit;
  PageUnitArtStyle style;
  int x, y, w, h;
  const wchar_t *text;
};

extern const PageUnitArt PageUnitArtItems[];
extern const int PageUnitArtCount;
