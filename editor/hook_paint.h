// The instrument hook's painting (the page and its badges, the two feedback
// previews, the value popup beside a dragged control) and the slot clusters.
#pragma once
#include <stdint.h>

struct MyPlugin;
struct EditorState;
struct UIElement;

// Size of the popup box (design units).
constexpr int32_t HOOK_POPUP_WIDTH = 120;
constexpr int32_t HOOK_POPUP_TOOLTIP_WIDTH = 180;
constexpr int32_t HOOK_POPUP_VALUE_BUFFER = 200;
// The preview slots the hook paints: the first shows the two rings before the
// effects, the second the two after them and the clip frame.
constexpr int32_t HOOK_PREVIEW_SLOT_PRE = 4;
constexpr int32_t HOOK_PREVIEW_SLOT_POST = 5;

// Message 21: nothing while a panel is open; else each of slots 4 and 5 gets
// its gridded background and its two scope traces in the slot's mode, and
// slot 5 a clip frame while the feedback's clip level is above 0. Returns 0.
int HookPaintPreviews(MyPlugin *instance, EditorState *editor);

// The popup box for element's parameter: its rectangle (design units).
// False for an element without a valid parameter.
bool HookValuePopupBox(const UIElement *element, int32_t parameter, int32_t *x, int32_t *y, int32_t *w, int32_t *h);

// Message 22: the value popup of the dragged element for parameter (nothing
// for -1 or any index outside 0..275). Returns 0.
int HookPaintValuePopup(MyPlugin *instance, EditorState *editor, int32_t parameter, const UIElement *element);

// The source badges: at y 17, 30 x 16, at the next free x of 800, 835, 870.
constexpr int32_t HOOK_BADGE_COUNT = 3;
constexpr int32_t HOOK_BADGE_X = 800;
constexpr int32_t HOOK_BADGE_STEP = 35;
constexpr int32_t HOOK_BADGE_Y = 17;
constexpr int32_t HOOK_BADGE_WIDTH = 30;
constexpr int32_t HOOK_BADGE_HEIGHT = 16;
constexpr int32_t HOOK_SLOT_SPACING = 349;

struct HookBadgePlace {
  int32_t x;
  const wchar_t *letters;
};

// The badges of the hardware sources (velocity, mod wheel, pressure) that a
// matrix source 1..3 or a Math source names, in that order, each at the next
// free place. Returns how many.
int32_t HookBadgesPlace(const MyPlugin *instance, HookBadgePlace out[HOOK_BADGE_COUNT]);

// Message 20: PageMain copied unblended at the UI scale (cut at the surface),
// then the badges. Returns 0.
int HookPaintOverlays(MyPlugin *instance, EditorState *editor);

// Message 26: placements 0..2 from the three effect slots: slot s at
// (349 s, 0), cluster code + 1 for a held unit, 98 + s for an empty slot.
int HookLayoutClusters(MyPlugin *instance, EditorState *editor);
