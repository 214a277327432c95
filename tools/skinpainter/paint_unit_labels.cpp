// The names of a unit's controls, painted into its background image from
// the layout's unit label table, so they sit where the layout puts the controls.
#include "tools/skinpainter/paint_unit_labels.h"

#include "ui/palette.h"
#include "ui/text.h"

void PaintUnitLabels(PaintCanvas *canvas, PageUnit unit) {
  for (int i = 0; i < PageUnitLabelCount; i++) {
    const PageUnitLabel &label = PageUnitLabels[i];
    if (label.unit != unit) continue;
    PaintLabel(canvas, label.text, static_cast<float>(label.x), static_cast<float>(label.y),
               static_cast<float>(label.w), static_cast<float>(label.h),
               PaintOpaque(label.left ? PAL_TXT_MAIN_LABEL : PAL_TXT_MAIN_LABEL_DIM),
               label.left ? TEXT_ALIGN_LEFT : TEXT_ALIGN_CENTRE, 0);
  }
}
