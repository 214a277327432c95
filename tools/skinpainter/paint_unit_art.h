// The layout's art inside unit backgrounds (faces, curve boxes, the frames of
// pickers and the names of controls), and the readout frame the page shares.
#pragma once
#include "tools/skinpainter/page_art.h"
#include "tools/skinpainter/paint.h"

// A recessed frame around a readout or picker (design units).
void PaintReadoutFrame(PaintCanvas *canvas, int x, int y, int w, int h);

// Every piece of art the layout gives the unit, at image coordinates: first
// its sections, wells, curve boxes and lines, then the frames of its pickers
// and the names, in the dim label colour (centred) or the label colour
// (left-aligned). The unit background painters call it last.
void PaintUnitArt(PaintCanvas *canvas, PageUnit unit);
