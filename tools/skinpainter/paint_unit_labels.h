// Painting the names of a unit's controls into its background image: a kit
// function for the unit background painters.
#pragma once
#include "tools/skinpainter/page_art.h"
#include "tools/skinpainter/paint.h"

// Every label the layout gives the unit, at image coordinates, in the dim
// label colour (centred) or the label colour (left-aligned).
void PaintUnitLabels(PaintCanvas *canvas, PageUnit unit);
