// Painting the generic button: a soft shadow, a bordered gradient body, the
// label clipped to the button, and the menu triangle or check mark.
#include "ui/box.h"
#include "ui/editor_state.h"
#include "ui/element.h"
#include "ui/palette.h"
#include "ui/raster.h"
#include "ui/text.h"
#include "ui/ui_settings.h"

namespace {

// A closed polygon of design-unit points, scaled to pixels as floats.
void ButtonMark(EditorState *editor, const float (*points)[2], int count, uint32_t colour) {
  float k = static_cast<float>(UISettings.UIScale) / 100.0f;
  // Holds at most four points, so count must not exceed 4.
  RastPolygonPoint linked[4];
  for (int i = 0; i < count; i++) {
    linked[i].x = points[i][0] * k;
    linked[i].y = points[i][1] * k;
    // The modulo closes the ring: with count 3, point 2 links back to point 0.
    linked[i].next = &linked[(i + 1) % count];
  }
  RastFillPolygon(&editor->surface, linked, count, colour);
}

}  // namespace

// A null button still gets its shadow and body, but no label or mark. Later steps paint over
// earlier ones, so their order matters.
void UIButtonPaint(EditorState *editor, UIElement *element, const UIButton *button) {
  int32_t x = element->x, y = element->y, w = element->w, h = element->h;
  uint32_t shadow = Palette[PAL_WIDGET_BUTTON_SHADOW];
  BoxStyle shadowStyle = {{4, 4, 4, 4}, {0, 0, 0, 0}, {2, 2, 2, 2}, BoxStyleSoft, BoxPaintSolid, BoxPaintSolid};
  // Reaches 2 units past each side, 1 above and 3 below, so the shadow appears to fall downwards
  // once the body covers its middle.
  BoxDrawScaled(&editor->surface, x - 2, x + w + 2, y - 1, y + h + 3, &shadowStyle, &shadow, &shadow, nullptr, nullptr);

  uint32_t border = Palette[PAL_WIDGET_BUTTON_BORDER];
  BoxGradient gradient = {0, 1, 0, 2, 0};
  BoxGradientStop stops[2] = {{Palette[PAL_WIDGET_BUTTON_BACKGROUND_1], 0}, {Palette[PAL_WIDGET_BUTTON_BACKGROUND_2], 100}};
  BoxStyle bodyStyle = {{2, 2, 2, 2}, {0, 0, 0, 0}, {1, 1, 1, 1}, 0, BoxPaintGradient, BoxPaintSolid};
  BoxDrawScaled(&editor->surface, x, x + w, y, y + h, &bodyStyle, &gradient, &border, stops, nullptr);

  if (button && button->label) {
    editor->textClip = element;
    TextClip clip = {x, y, w, h};
    int align = button->kind == UI_BUTTON_PLAIN ? TEXT_ALIGN_CENTRE : TEXT_ALIGN_LEFT;
    DrawText(&editor->surface, button->label, x + 8, y, w - 16, h, Palette[PAL_TXT_DEFAULT], align, 0, &clip);
    editor->textClip = nullptr;  // the clip is cleared afterwards
  }

  uint32_t icon = Palette[PAL_WIDGET_BUTTON_ICON];
  float X = static_cast<float>(x + w - 13);
  if (button && button->kind == UI_BUTTON_MENU) {
    // Whole-number division: h 25 gives 12, so Y is y + 9.
    float Y = static_cast<float>(y + h / 2 - 3);
    // The first point is the lowest, so the triangle points down.
    const float triangle[3][2] = {{X + 3, Y + 6}, {X, Y + 1}, {X + 6, Y + 1}};
    ButtonMark(editor, triangle, 3, icon);
  } else if (button && button->kind == UI_BUTTON_CHECK) {
    float Y = static_cast<float>(y + h / 2 - 4);
    // The stem is a slanted bar from upper right to lower left, and the foot a small triangle in
    // the lower left corner. The stem ends on the line y = x + 4 and the foot begins on y = x +
    // 5.1, relative to X and Y, which leaves a narrow gap between them.
    const float stem[4][2] = {{X + 6, Y}, {X + 8, Y + 2}, {X + 3, Y + 7}, {X + 1, Y + 5}};
    const float foot[3][2] = {{X + 2.9f, Y + 8}, {X, Y + 8}, {X, Y + 5.1f}};
    ButtonMark(editor, stem, 4, icon);
    ButtonMark(editor, foot, 3, icon);
  }
}
