// The platform services that the window core and the editor call: pop-up
// menus, the cursor and pointer, and the view's reaction to settings changes.
// The platform layer defines them.
#pragma once
#include <stdint.h>
#include <wchar.h>

#include "ui/menu_context.h"
#include "ui/menu_item.h"

struct MyPlugin;
struct UIElement;

typedef void (*MenuCallback)(MenuContext *context);

// Shows the records below the anchor (or at the pointer), waits until the menu
// closed, and on a choice calls callback with {instance, anchor, the tag or
// index, editor, instance, user}, then ends the hover. Frees every record's
// owned text; the array stays the caller's.
void PlatformMenuShow2(MyPlugin *instance, UIElement *anchor, MenuItemRecord *records, uint64_t count,
                       MenuCallback callback, void *user, bool useTags, bool unused);

// The patch menu's form of PlatformMenuShow2: tags always on, records with a
// sub-menu filled from their data as they first open, and the callback given
// the chosen title with, as the context's user, the data of the sub-menu that
// held the item (the caller's user at the top level). Frees no text.
typedef void (*PatchMenuCallback)(MenuContext *context, const wchar_t *title);
void ShowPatchMenuWithData(MyPlugin *instance, UIElement *anchor, MenuItemRecord *records, uint64_t count,
                           PatchMenuCallback callback, void *user);

// 0 arrow, 1 crosshair, 2 pointing hand; any other kind keeps the cursor.
void PlatformCursorSet(MyPlugin *instance, int32_t kind);
// Puts the pointer back by (dx, dy) pixels after a hidden-pointer drag, where
// the windowing system can move it.
void PlatformMoveMouseRelative(MyPlugin *instance, int32_t dx, int32_t dy);

// Called by editor initialisation: creates the platform record, the frame
// buffer of the editor's size and the view, hands the buffer to the editor,
// sets up the user folders from the home folder, and opens the content
// folders page when they were never chosen.
void PlatformGraphicsInitialiseInstance(MyPlugin *instance);
// Called by the editor's teardown: stops the timer, frees the buffer, the view
// and the record, and clears the instance's slot.
void PlatformGraphicsDestroyInstance(MyPlugin *instance);

// After UIScale or UISkin changed: a buffer and view of the new size, the
// hover ended, a redraw, and the standalone's window resized.
void ScaleAndSkinChanged(MyPlugin *instance);
// After UIRefresh changed: the running timer restarts with the new interval.
void RefreshChanged(MyPlugin *instance);

// A one-line text prompt ("OK"/"Cancel", the field holding initialText) as a
// sheet on the open editor; nothing is shown without one. OK calls back with
// a context holding the instance, no anchor, chosen 0, the editor and value
// as user, and the field's UTF-8 text (the dialog's); Cancel calls nothing.
// unused: callers pass null.
typedef void (*DialogTextCallback)(MenuContext *context, const char *text);
void DialogShowTextPrompt(MyPlugin *instance, const char *message, const char *initialText,
                          DialogTextCallback callback, uint64_t value, void *unused);

// A panel that chooses a folder, as a sheet on the open editor; nothing is
// shown without one. A choice calls back with a context holding the
// instance, no anchor, chosen 0, the editor and user; the path is UTF-32
// widened from the path's bytes and belongs to the dialog. Cancel calls nothing.
typedef void (*DialogFolderCallback)(MenuContext *context, const wchar_t *path);
void DialogBrowseFolder(MyPlugin *instance, DialogFolderCallback callback, void *user);

// The largest UI scale the settings offer here, in percent.
int32_t PlatformCalculateMaximumScale(MyPlugin *instance);

// A text starting with '/' opens that folder; any other opens as a web address.
void PlatformOpenURL(const wchar_t *text);
