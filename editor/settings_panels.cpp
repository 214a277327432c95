// The about panel and the content folders panel: their elements, links,
// buttons, folder choices and paints.
#include "editor/settings_panels.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>

#include "base/preferences.h"
#include "base/version.h"
#include "base/web_addresses.h"
#include "base/widestring.h"
#include "editor/editor_page.h"
#include "editor/standalone.h"
#include "ui/editor_state.h"
#include "ui/menu_context.h"
#include "ui/palette.h"
#include "ui/platform_services.h"
#include "ui/skin.h"
#include "ui/surface.h"
#include "ui/text.h"
#include "ui/user_folders.h"

namespace {

// ---- About panel ----

int LinkHandler(int message, void *data, const wchar_t *address) {
  // Acts on the press itself, without waiting for the release.
  if (message == MSG_LEFT_DOWN) {
    PlatformOpenURL(address);
  } else if (message == MSG_HOVER && data) {
    // The cursor goes back through the event, so a hover without one has nowhere to put its
    // answer.
    static_cast<UIMouseEvent *>(data)->result = CURSOR_POINTING_HAND;
  }
  return 0;
}

// The links come first, so they are hit before the background under them.
constexpr UIElement AboutPanelElements[] = {
    UIElementPlain(583, 412, 200, 27, WebsiteLinkHandler),
    UIElementPlain(400, 490, 160, 24, CommunityLinkHandler),
    UIElementPlain(0, 0, 2189, 2695, PopupBackgroundHandler),
};

// ---- Content folders panel ----

// The button's user value is the folder row it sets.
constexpr uintptr_t BROWSE_PATCHES = USER_FOLDER_PATCHES;
constexpr uintptr_t BROWSE_UNIT_PRESETS = USER_FOLDER_UNIT_PRESETS;

// Receives the folder picked after a Browse press. The row has travelled from the button's user
// value through ContentFoldersBrowse into context->user. The choice only replaces the editor's own
// string here; ContentFoldersConfirm passes the folders on with UserFoldersSet.
void ContentFolderChosen(MenuContext *context, const wchar_t *path) {
  uintptr_t row = reinterpret_cast<uintptr_t>(context->user);
  EditorState *editor = context->editor;
  // The row becomes an array index below, so a value other than the two known rows is refused.
  if (!editor || !path || (row != BROWSE_PATCHES && row != BROWSE_UNIT_PRESETS)) return;
  // One extra character for the terminator, counted in wchar_t: a path of 10 characters needs 11
  // times sizeof(wchar_t) bytes.
  wchar_t *copy = static_cast<wchar_t *>(malloc((WideStringLength(path) + 1) * sizeof(wchar_t)));
  if (!copy) return;
  WideStringCopy(copy, path);
  // The old string is released only after the copy exists, so a failed allocation leaves the
  // previous folder in place. The editor owns the new string from here.
  free(editor->userFolders[row]);
  editor->userFolders[row] = copy;
  editor->dirty = 1;
}

int ContentFoldersBrowse(MenuContext *context) {
  DialogBrowseFolder(context->instance, ContentFolderChosen, context->user);
  return 0;
}

int ContentFoldersConfirm(MenuContext *context) {
  // The folders are handed over before the page closes.
  UserFoldersSet(context);
  EditorSetPage(context->editor, EDITOR_PAGE_NONE);
  return 0;
}

// The page size comes from the skin's main image, in design units, so both panels follow the skin
// that is loaded.
int32_t PageMainWidth() { return SkinImages[SKIN_PAGE_MAIN].designWidth; }
int32_t PageMainHeight() { return SkinImages[SKIN_PAGE_MAIN].designHeight; }

}  // namespace

int WebsiteLinkHandler(MyPlugin *, EditorState *, MyPlugin *, UIElement *, int message, void *data) {
  return LinkHandler(message, data, SOLVANE_WEBSITE_ADDRESS);
}

int CommunityLinkHandler(MyPlugin *, EditorState *, MyPlugin *, UIElement *, int message, void *data) {
  return LinkHandler(message, data, SOLVANE_COMMUNITY_ADDRESS);
}

// The version number is packed with the major part from bit 16 up, the minor in bits 8 to 15 and
// the last part in bits 0 to 7: 0x010203 prints as 1.2.3. The size counts wide characters, not
// bytes.
void AboutVersionLine(wchar_t *text, int size) {
  swprintf(text, static_cast<size_t>(size), L"Version %u.%u.%u | %s", SOLVANE_VERSION_NUMBER >> 16,
           (SOLVANE_VERSION_NUMBER >> 8) & 0xffu, SOLVANE_VERSION_NUMBER & 0xffu, SOLVANE_TARGET_PROCESSOR);
}

void AboutPanelPaint(MyPlugin *, MyPlugin *, EditorState *editor) {
  int32_t w = PageMainWidth(), h = PageMainHeight();
  DrawFillRectScaled(&editor->surface, 0, 0, w, h, Palette[PAL_POPUP_WEAK_BACKGROUND]);
  SkinImage *image = &SkinImages[SKIN_ABOUT_PAGE];
  // Half of the leftover space goes on each side: an image 600 wide on a page of 1000 starts at
  // 200.
  DrawImage(&editor->surface, image, (w - image->designWidth) / 2, (h - image->designHeight) / 2, true);
  wchar_t line[64];
  AboutVersionLine(line, 64);
  // The shadow goes first, one unit right and down, so that the text drawn next lies over it.
  DrawText(&editor->surface, line, 1, h - 19, w, 20, Palette[PAL_TXT_DEFAULT_SHADOW], TEXT_ALIGN_CENTRE, 0, nullptr);
  DrawText(&editor->surface, line, 0, h - 20, w, 20, Palette[PAL_TXT_DEFAULT], TEXT_ALIGN_CENTRE, 0, nullptr);
}

// All of its elements stand in the static array, so it needs no init function, unlike
// ContentFoldersPanel.
const PanelTemplate AboutPanel = {AboutPanelElements, sizeof(AboutPanelElements) / sizeof(UIElement), 0, nullptr,
                                  AboutPanelPaint};

void ContentFoldersDialog(EditorState *editor) {
  // Positions are taken from the middle of the page, as in ContentFoldersPaint, so buttons and
  // texts stay aligned at any page width.
  int32_t half = PageMainWidth() / 2;
  // The path text beside it runs from half - 340 for 617 units, to half + 277, which leaves 12
  // units before the button. A change to either place must keep them apart.
  UIAddButton(editor, half + 289, 200, 59, 21, L"Browse", ContentFoldersBrowse,
              reinterpret_cast<void *>(BROWSE_PATCHES), UI_BUTTON_PLAIN);
  UIAddButton(editor, half + 289, 245, 59, 21, L"Browse", ContentFoldersBrowse,
              reinterpret_cast<void *>(BROWSE_UNIT_PRESETS), UI_BUTTON_PLAIN);
  // The standalone's first run goes on to its audio and MIDI page.
  if (EditorStandalone.active && EditorStandalone.openFromSetup &&
      PreferencesReadInteger(L"StandaloneDoneFirstSetup") == 0)
    UIAddButton(editor, half - 95, 299, 190, 21, L"Configure audio and MIDI...", EditorStandalone.openFromSetup,
                nullptr, UI_BUTTON_PLAIN);
  else
    UIAddButton(editor, half - 36, 299, 73, 21, L"Confirm", ContentFoldersConfirm, nullptr, UI_BUTTON_PLAIN);
}

void ContentFoldersPaint(MyPlugin *, MyPlugin *, EditorState *editor) {
  int32_t w = PageMainWidth(), half = w / 2;
  DrawSurface *surface = &editor->surface;
  DrawFillRectScaled(surface, 0, 0, w + 1, PageMainHeight() + 1, Palette[PAL_POPUP_STRONG_BACKGROUND]);
  uint32_t colour = Palette[PAL_TXT_DEFAULT];
  const wchar_t *patches = editor->userFolders[USER_FOLDER_PATCHES];
  const wchar_t *presets = editor->userFolders[USER_FOLDER_UNIT_PRESETS];
  DrawText(surface, L"Where do you want to store user patches?", half - 350, 189, 440, 14, colour, TEXT_ALIGN_LEFT,
           0, nullptr);
  // A folder that is not set is a null pointer and is drawn as an empty line.
  DrawText(surface, patches ? patches : L"", half - 340, 203, 617, 18, colour, TEXT_ALIGN_LEFT, 2, nullptr);
  DrawText(surface, L"Where do you want to store individual unit presets?", half - 350, 234, 440, 14, colour,
           TEXT_ALIGN_LEFT, 0, nullptr);
  DrawText(surface, presets ? presets : L"", half - 340, 248, 617, 18, colour, TEXT_ALIGN_LEFT, 2, nullptr);
}

// Has no static elements: ContentFoldersDialog adds the buttons, since their places depend on the
// page width and the last one on the standalone's state.
const PanelTemplate ContentFoldersPanel = {nullptr, 0, 1, ContentFoldersDialog, ContentFoldersPaint};
