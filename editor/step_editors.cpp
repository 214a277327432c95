// The trancegate and pattern-delay step editors: painting the masks and
// levels of one effect instance, and editing them under the render lock.
#include "base/clamp.h"
#include "editor/synth_panels.h"
#include "engine/instance.h"
#include "engine/parameter_ids.h"
#include "engine/patch_extras.h"
#include "ui/editor_state.h"
#include "ui/element.h"
#include "ui/palette.h"
#include "ui/surface.h"

namespace {

// The effect instance an element edits, or -1 for a which outside 0..2.
int32_t StepEditorInstance(const UIElement *element) {
  float which = element->which;
  // Written as a negated range test so that NaN, which fails every comparison, also gives -1.
  // Fractions are cut off: 1.7 edits instance 1.
  if (!(which >= 0 && which < PATCH_EFFECT_INSTANCE_COUNT)) return -1;
  return static_cast<int32_t>(which);
}

// Covers 4 units more than the element on each side, hence the 8 added to width and height.
void StepEditorPaintDisabled(EditorState *editor, const UIElement *element) {
  DrawFillRectScaled(&editor->surface, element->x - 4, element->y - 4, element->w + 8, element->h + 8,
                     Palette[PAL_TRANCEGATE_DISABLED]);
}

bool TrancegateStereo(const MyPlugin *instance, int32_t n) {
  return instance->parameters[PARAM_TRANCEGATE_STEREO + n] >= 0.5f;
}

bool PatternDelayStereo(const MyPlugin *instance, int32_t n) {
  return instance->parameters[PARAM_PATTERN_DELAY_STEREO + n] > 0.5f;
}

void TrancegatePaint(MyPlugin *instance, EditorState *editor, const UIElement *element, int32_t n) {
  const uint16_t *masks = instance->extras->trancegateMasks[n];
  // In mono the second row repeats the first mask, and the stored second mask stays untouched.
  uint32_t rows[2] = {masks[0], TrancegateStereo(instance, n) ? masks[1] : masks[0]};
  for (int32_t row = 0; row < 2; row++) {
    for (int32_t i = 0; i < PATTERN_DELAY_STEP_COUNT; i++) {
      // Bit i is step i from the left: a mask of 5 lights steps 0 and 2.
      uint32_t colour = (rows[row] >> i) & 1 ? Palette[PAL_TRANCEGATE_STEP_ON] : Palette[PAL_TRANCEGATE_STEP_OFF];
      DrawFillRectScaled(&editor->surface, element->x + STEP_SPACING * i, element->y + TRANCEGATE_ROW_SPACING * row,
                         STEP_WIDTH, TRANCEGATE_STEP_HEIGHT, colour);
    }
  }
}

void TrancegatePress(MyPlugin *instance, const UIElement *element, int32_t n, const UIMouseEvent *event) {
  int32_t dx = event->x - element->x, dy = event->y - element->y;
  int32_t step = StepEditorStepAt(dx);
  if (step < 0 || dy < -TRANCEGATE_STEP_HEIGHT || dy > 240) return;
  // In mono a press on either row edits mask 0, the one both rows show.
  int32_t row = dy > TRANCEGATE_ROW_SPACING && TrancegateStereo(instance, n) ? 1 : 0;
  InstanceRenderLock(instance);
  // The handler tested extras without the lock, so it is tested again while the lock is held. The
  // exclusive or flips one bit: a press on step 3 changes the mask by 8 and a second press
  // restores it.
  if (instance->extras) instance->extras->trancegateMasks[n][row] ^= static_cast<uint16_t>(1u << step);
  InstanceRenderUnlock(instance);
}

// The bar's top offset in the 28-unit step for a level; a level outside 0..1
// (or not a number) draws the full bar.
int32_t PatternDelayBarTop(float level) {
  // The offset grows as the level falls: 0.75 gives 7 and so a bar 21 high, while 0 gives 28 and a
  // bar of no height.
  float top = (1 - level) * PATTERN_DELAY_STEP_HEIGHT;
  if (!(top >= 0 && top <= PATTERN_DELAY_STEP_HEIGHT)) return 0;
  return static_cast<int32_t>(top);
}

void PatternDelayPaint(MyPlugin *instance, EditorState *editor, const UIElement *element, int32_t n) {
  const float(*levels)[PATTERN_DELAY_CHANNEL_COUNT] = instance->extras->patternDelayLevels[n];
  bool stereo = PatternDelayStereo(instance, n);
  for (int32_t i = 0; i < PATTERN_DELAY_STEP_COUNT; i++) {
    int32_t x = element->x + STEP_SPACING * i, y = element->y;
    // The whole step is painted in the off colour first; the two bars then cover its lower part.
    DrawFillRectScaled(&editor->surface, x, y, STEP_WIDTH, PATTERN_DELAY_STEP_HEIGHT, Palette[PAL_TRANCEGATE_STEP_OFF]);
    int32_t top0 = PatternDelayBarTop(levels[i][0]);
    // In mono both bars show channel 0.
    int32_t top1 = stereo ? PatternDelayBarTop(levels[i][1]) : top0;
    DrawFillRectScaled(&editor->surface, x, y + top0, PATTERN_DELAY_BAR_WIDTH, PATTERN_DELAY_STEP_HEIGHT - top0,
                       Palette[PAL_TRANCEGATE_STEP_ON]);
    DrawFillRectScaled(&editor->surface, x + PATTERN_DELAY_BAR_SPACING, y + top1, PATTERN_DELAY_BAR_WIDTH,
                       PATTERN_DELAY_STEP_HEIGHT - top1, Palette[PAL_TRANCEGATE_STEP_ON]);
  }
}

// The edited channel lives in the press state while the element holds the capture.
void PatternDelayDrag(MyPlugin *instance, EditorState *editor, const UIElement *element, int32_t n,
                      const UIMouseEvent *event) {
  float level = PatternDelayLevelAt(event->y - element->y);
  int32_t step = StepEditorStepAt(event->x - element->x);
  // Beside the steps nothing is written, whereas above or below them the level is already limited
  // to 1 or 0, so a drag may leave the element vertically and still set the extremes.
  if (step < 0) return;
  int32_t channel = editor->pressState == 1 ? 1 : 0;
  InstanceRenderLock(instance);
  if (instance->extras) instance->extras->patternDelayLevels[n][step][channel] = level;
  InstanceRenderUnlock(instance);
}

}  // namespace

int32_t StepEditorStepAt(int32_t dx) {
  // Callers use the result as an index after testing only for a negative value, so (158 + 1) /
  // STEP_SPACING must stay below the step count. On the left, division truncates towards zero: -10
  // gives -9 / STEP_SPACING, which is step 0 for a spacing above 9.
  if (dx < -10 || dx > 158) return -1;
  return (dx + 1) / STEP_SPACING;
}

float PatternDelayLevelAt(int32_t dy) {
  // With the step 28 units high, an offset of 1 gives level 1, 15 gives 0.5 and 29 gives 0.
  float level = 1 - static_cast<float>(dy - 1) / PATTERN_DELAY_STEP_HEIGHT;
  return Clamp(level, 0.0f, 1.0f);
}

int TrancegateHandler(MyPlugin *instance, EditorState *editor, MyPlugin *, UIElement *element, int message,
                      void *data) {
  int32_t n = StepEditorInstance(element);
  // Without a valid instance or the extras, every message is ignored, painting included; the
  // functions called below rely on this test for their index and pointer.
  if (n < 0 || !instance->extras) return 0;
  switch (message) {
    case MSG_PAINT:
      if (element->disabled) {
        StepEditorPaintDisabled(editor, element);
      } else {
        TrancegatePaint(instance, editor, element, n);
      }
      return 0;
    case MSG_LEFT_DOWN:
      // There is no drag case, so one press flips one step.
      if (!element->disabled) TrancegatePress(instance, element, n, static_cast<const UIMouseEvent *>(data));
      return 0;
    default:
      return 0;
  }
}

int PatternDelayEditorHandler(MyPlugin *instance, EditorState *editor, MyPlugin *, UIElement *element, int message,
                              void *data) {
  int32_t n = StepEditorInstance(element);
  if (n < 0 || !instance->extras) return 0;
  switch (message) {
    case MSG_PAINT:
      if (element->disabled) {
        StepEditorPaintDisabled(editor, element);
      } else {
        PatternDelayPaint(instance, editor, element, n);
      }
      return 0;
    case MSG_LEFT_DOWN:
    case MSG_RIGHT_DOWN:
      editor->captureElement = element;
      // Must be set before PatternDelayDrag, which reads the channel from it: the left button
      // edits channel 0, the right one channel 1. Later drag messages carry on with the same
      // channel.
      editor->pressState = message == MSG_RIGHT_DOWN ? 1 : 0;
      PatternDelayDrag(instance, editor, element, n, static_cast<const UIMouseEvent *>(data));
      return 0;
    case MSG_DRAG:
      PatternDelayDrag(instance, editor, element, n, static_cast<const UIMouseEvent *>(data));
      return 0;
    default:
      return 0;
  }
}
