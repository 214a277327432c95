// The editor entry points that need no element routing: sizes, the frame
// buffer, element bounds, the patch name and the refresh interval.
#include "ui/editor_entry.h"

#include "engine/instance.h"
#include "ui/design_units.h"
#include "ui/editor_state.h"
#include "ui/skin.h"
#include "ui/ui_settings.h"

// Answers the platform layer from the instance, the skin and the UI settings, and stores the
// buffer that later drawing goes to. Nothing is cached here, so a result reflects the state at the
// time of the call.
PlatformEditorWindow **EditorPlatformWindowSlot(MyPlugin *instance) { return &instance->platformWindow; }

void EditorWindowSize(MyPlugin *, int32_t *width, int32_t *height) {
  const SkinImage *page = &SkinImages[SKIN_PAGE_MAIN];
  *width = page->pixelWidth;
  *height = page->pixelHeight;
}

void EditorSetFramebuffer(MyPlugin *instance, uint32_t *pixels, int32_t width, int32_t height) {
  instance->editor->surface = DrawSurface{width, height, pixels};
}

void EditorElementBounds(MyPlugin *instance, const UIElement *element, int32_t *x, int32_t *y, int32_t *w, int32_t *h) {
  int32_t scale = UISettings.UIScale;
  int32_t bx = instance->lastPointerX, by = instance->lastPointerY, bw = 0, bh = 0;
  if (element) {
    // Each value is converted on its own and truncated: at 125 %, x = 3 and w = 3 give 3 and 3,
    // although a right edge of 6 would convert to 7.
    bx = DesignToPixels(element->x, scale);
    by = DesignToPixels(element->y, scale);
    bw = DesignToPixels(element->w, scale);
    bh = DesignToPixels(element->h, scale);
  }
  if (x) *x = bx;
  if (y) *y = by;
  if (w) *w = bw;
  if (h) *h = bh;
}

const char *EditorCurrentPatchName(MyPlugin *instance) { return instance->currentPatch.program.name; }

// The floating divisor keeps the fraction: 40 gives 0.04.
double EditorTimerInterval(void) { return UISettings.UIRefresh / 1000.0; }
