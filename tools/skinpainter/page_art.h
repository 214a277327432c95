// The main page's painted art as the layout generator lists it: cards,
// headings, labels and the frames around readouts, in design units.
#pragma once

enum PageArtKind {
  PAGE_ART_CARD,         // a raised card with its title at the top left (empty: no title)
  PAGE_ART_WELL,         // a sunken area that a unit background fills at run time
  PAGE_ART_HEADING,      // a section heading: an accent bar and capitals
  PAGE_ART_LABEL,        // a control's name, centred in the box
  PAGE_ART_TEXT,         // a name beside a control, left-aligned in the box
  PAGE_ART_FRAME,        // a recessed frame around a readout or picker
  PAGE_ART_LCD,          // the light display behind the patch name and author
  PAGE_ART_ARROW_LEFT,   // the previous-patch arrow
  PAGE_ART_ARROW_RIGHT,  // the next-patch arrow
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
