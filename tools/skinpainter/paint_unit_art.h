// The layout's art inside unit backgrounds (the names of a unit's controls
// and the frames of its pickers), and the readout frame the page shares.
#pragma once
#include "tools/skinpainter/page_art.h"
#include "tools/skinpainter/paint.h"

// A recessed frame around a readout or picker (design units).
void PaintReadoutFrame(PaintCanvas *canvas, int x, int y, int w, int h);

// Every piece of art the layout gives the unit, at image coordinates: names
// in the dim label colour (centred) or the label colour (left-aligned), and
// the frames of its pickers. The unit background painters call it last.
void PaintUnitArt(PaintCanvas *canvas, PageUnit unit);
