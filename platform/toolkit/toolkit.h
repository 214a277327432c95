// The stand-in toolkit: the small windowing, dialog and device API that the
// platform layer is written against. One backend is linked: headless or desktop.
#pragma once
#include <stdint.h>

// A top-level window that can carry sheets. Opaque: the backend that made it
// knows what it is (the headless backend accepts any non-null handle).
struct ToolkitWindow;

// Every text crossing this API is UTF-8, every path the file system's bytes.

enum ToolkitDialogKind : uint8_t {
  TOOLKIT_DIALOG_ALERT,
  TOOLKIT_DIALOG_PROMPT,
  TOOLKIT_DIALOG_OPEN_PANEL,
  TOOLKIT_DIALOG_SAVE_PANEL,
  TOOLKIT_DIALOG_FOLDER_PANEL,
};

constexpr int TOOLKIT_ALERT_BUTTONS_MAX = 3;

// A message with one to three buttons; button 0 is the default one, the last
// one the button that dismissing the alert chooses.
struct ToolkitAlertRequest {
  const char *message;
  const char *buttons[TOOLKIT_ALERT_BUTTONS_MAX];
  int buttonCount;
};

// One line of text under a message, with an accept and a dismiss button.
struct ToolkitPromptRequest {
  const char *message;
  const char *initialText;  // null reads as ""
  const char *acceptLabel;
  const char *dismissLabel;
  int fieldWidth;           // points; the field has the focus when shown
};

// A file or folder panel. kind is one of the three panel kinds.
struct ToolkitPanelRequest {
  ToolkitDialogKind kind;
  const char *const *extensions;  // allowed file types as the caller wrote them
  int extensionCount;             // 0: any file
  const char *startFolder;        // null: the backend's choice
  const char *initialName;        // save panels; null: empty
};

// Completions run on the main thread, from the main loop (ToolkitMainThreadPump).
// Texts and paths handed to them live only during the call.
typedef void (*ToolkitAlertDone)(int button, void *user);
typedef void (*ToolkitPromptDone)(bool accepted, const char *text, void *user);
// accepted: the user confirmed a choice; local: it is a local file or folder,
// and only then is path given (otherwise null).
typedef void (*ToolkitPanelDone)(bool accepted, bool local, const char *path, void *user);

// Runs the alert application-modal and returns the index of the button that
// ended it, or -1 (nothing shown) when the request is malformed. Main thread only.
int ToolkitAlertRunModal(const ToolkitAlertRequest *request);

// Begin a sheet on the window and return at once; done (which may be null for
// alerts) gets the answer later on the main thread. False, with nothing shown
// and done never called, when the window is null or the request is malformed.
bool ToolkitAlertBeginSheet(ToolkitWindow *window, const ToolkitAlertRequest *request, ToolkitAlertDone done,
                            void *user);
bool ToolkitPromptBeginSheet(ToolkitWindow *window, const ToolkitPromptRequest *request, ToolkitPromptDone done,
                             void *user);
bool ToolkitPanelBeginSheet(ToolkitWindow *window, const ToolkitPanelRequest *request, ToolkitPanelDone done,
                            void *user);

typedef void (*ToolkitMainThreadFunction)(void *user);
// Asked repeatedly, on the waiting thread, while the function has not started.
typedef bool (*ToolkitCancelCheck)(void *user);

// Called on a worker thread: hands function to the main thread and blocks
// until it ran there (true). Returns false without running it when cancel
// (may be null) says so, before the hand-over or while the function waits to
// start; a function that already started is waited for. Called on the main
// thread itself, it runs the function directly.
bool ToolkitRunOnMainThreadAndWait(ToolkitMainThreadFunction function, void *user, ToolkitCancelCheck cancel,
                                   void *cancelUser);

// One turn of the main loop: runs the functions handed over and delivers the
// sheet answers that are due, including those that arise meanwhile. Returns
// how many it ran; does nothing on a thread other than the main thread.
uint64_t ToolkitMainThreadPump();
bool ToolkitIsMainThread();

// Pointer shapes a view can show.
enum ToolkitCursor : uint8_t {
  TOOLKIT_CURSOR_ARROW,
  TOOLKIT_CURSOR_CROSSHAIR,
  TOOLKIT_CURSOR_POINTING_HAND,
};

// Shows the cursor over the window's view (null: the application's current view).
void ToolkitCursorSet(ToolkitWindow *window, ToolkitCursor cursor);
// Moves the pointer by (dx, dy) pixels where the windowing system allows it;
// otherwise does nothing.
void ToolkitPointerMoveRelative(ToolkitWindow *window, int dx, int dy);

// Pop-up menus. A menu owns its items and the sub-menus attached to them.
struct ToolkitMenu;

ToolkitMenu *ToolkitMenuCreate();
// Frees the menu with its sub-menus; null does nothing.
void ToolkitMenuDestroy(ToolkitMenu *menu);
void ToolkitMenuAddSeparator(ToolkitMenu *menu);
// Appends an item (title UTF-8, copied). A sub-menu, when given, passes to the menu.
void ToolkitMenuAddItem(ToolkitMenu *menu, const char *title, uint64_t tag, bool checked, bool enabled,
                        ToolkitMenu *submenu);
uint64_t ToolkitMenuItemCount(const ToolkitMenu *menu);
// The next item appended starts a new column of the menu.
void ToolkitMenuStartColumn(ToolkitMenu *menu);
// Called each time the sub-menu is about to open, so it can be filled on demand.
typedef void (*ToolkitMenuOpening)(ToolkitMenu *menu, void *user);
void ToolkitMenuSetOpening(ToolkitMenu *menu, ToolkitMenuOpening opening, void *user);

// What the user chose: the menu that held the item, the item's index there
// (separators count), its tag and title (valid until the menu is destroyed).
struct ToolkitMenuChoice {
  ToolkitMenu *menu;
  uint64_t index;
  uint64_t tag;
  const char *title;
};

// Shows the menu at (x, y) top-down pixels in the window's view and returns
// after it closed: true with the choice, false when it was dismissed. Main thread only.
bool ToolkitMenuPopUp(ToolkitWindow *window, ToolkitMenu *menu, int x, int y, ToolkitMenuChoice *choice);

// Opens a web address, or a folder in the file manager, with the system.
void ToolkitOpenURL(const char *address, bool isFolder);

// An editor view: a fixed-size area that shows a pixel buffer and reports
// the pointer, the wheel, a repeating timer and file drags to its handlers.
// Positions are view pixels with y growing upwards from the bottom edge.
struct ToolkitView;

enum ToolkitMouseButton : uint8_t {
  TOOLKIT_MOUSE_LEFT,
  TOOLKIT_MOUSE_RIGHT,
  TOOLKIT_MOUSE_OTHER,
};

struct ToolkitViewHandlers {
  void (*draw)(void *user);  // presents the view's pixels with ToolkitViewPresent
  void (*button)(void *user, int x, int y, ToolkitMouseButton button, bool pressed, int clickCount, bool shift,
                 bool option);
  void (*move)(void *user, int x, int y, int dx, int dy, bool control, bool shift);
  void (*wheel)(void *user, double deltaY);
  void (*timer)(void *user);
  // A file drag: entered, moved to (x, y) (answer whether a drop would be taken), exited.
  void (*dragEntered)(void *user);
  bool (*dragUpdated)(void *user, int x, int y);
  void (*dragExited)(void *user);
  // The first dropped path (the file system's bytes), or null when the drag carries none.
  bool (*drop)(void *user, int x, int y, const char *path);
};

ToolkitView *ToolkitViewCreate(int width, int height, const ToolkitViewHandlers *handlers, void *user);
void ToolkitViewDestroy(ToolkitView *view);
void ToolkitViewSetSize(ToolkitView *view, int width, int height);
void ToolkitViewSetHidden(ToolkitView *view, bool hidden);
// Puts the view into the window (null: takes it out of its window).
void ToolkitViewSetParent(ToolkitView *view, ToolkitWindow *parent);
// The window that carries the view's sheets; null while it has none.
ToolkitWindow *ToolkitViewWindow(ToolkitView *view);
// Asks for a draw call soon.
void ToolkitViewNeedsDisplay(ToolkitView *view);
// Shows width × height colour words (red in the low byte), rows top to bottom.
void ToolkitViewPresent(ToolkitView *view, const uint32_t *pixels, int width, int height);
// Starts (seconds > 0) or stops (0) the repeating timer.
void ToolkitViewSetTimer(ToolkitView *view, double seconds);
// Hides the pointer and reports only movement while captured.
void ToolkitViewCapturePointer(ToolkitView *view, bool captured);
// Resizes the top-level window around its content.
void ToolkitWindowSetContentSize(ToolkitWindow *window, int width, int height);
// Places the top-level window in the middle of its screen: when it is next
// shown, or at once when it is shown already.
void ToolkitWindowCentre(ToolkitWindow *window);
