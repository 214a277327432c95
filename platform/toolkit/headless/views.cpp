// Headless views: every view keeps its state and the last pixels it
// presented; the test injects pointer, wheel, timer and drag events.
#include <mutex>
#include <vector>

#include "platform/toolkit/headless/headless.h"
#include "platform/toolkit/headless/queue.h"

// Stands in for real editor views by storing what the code under test asks for and calling its
// handlers when the test injects an event. Setters only write into the view's state, which the
// test reads back; the injecting functions call the matching handler directly on the calling
// thread and skip handlers that are null. Created views are listed until destroyed, so the test
// can find them by index. Window sizes and centrings are recorded in separate lists that outlive
// the views and are emptied by the reset.
struct ToolkitView {
  ToolkitViewHandlers handlers;
  void *user;
  ToolkitHeadlessViewState state;
};

namespace {

// Guards the lists below, not the fields of a single view, which are read and written without it.
std::mutex viewLock;
std::vector<ToolkitView *> views;
std::vector<ToolkitHeadlessWindowSize> windowSizes;
std::vector<ToolkitHeadlessWindowCentring> windowCentrings;

}  // namespace

ToolkitView *ToolkitViewCreate(int width, int height, const ToolkitViewHandlers *handlers, void *user) {
  // The handler table is copied, so the caller's own need not outlive this call, but it must not
  // be null.
  ToolkitView *view = new ToolkitView{*handlers, user, {}};
  view->state.width = width;
  view->state.height = height;
  std::lock_guard<std::mutex> hold(viewLock);
  views.push_back(view);
  return view;
}

void ToolkitViewDestroy(ToolkitView *view) {
  if (!view) return;
  {
    // The view leaves the list before it is freed, so a lookup by index cannot return a deleted
    // view. The inner scope ends the lock before the delete.
    std::lock_guard<std::mutex> hold(viewLock);
    for (size_t i = 0; i < views.size(); i++)
      if (views[i] == view) views.erase(views.begin() + static_cast<long>(i));
  }
  delete view;
}

void ToolkitViewSetSize(ToolkitView *view, int width, int height) {
  view->state.width = width;
  view->state.height = height;
}

void ToolkitViewSetHidden(ToolkitView *view, bool hidden) { view->state.hidden = hidden; }

void ToolkitViewSetParent(ToolkitView *view, ToolkitWindow *parent) { view->state.parent = parent; }

// A headless view without a parent still carries sheets: its own address stands for its window.
ToolkitWindow *ToolkitViewWindow(ToolkitView *view) {
  if (!view) return nullptr;
  return view->state.parent ? view->state.parent : reinterpret_cast<ToolkitWindow *>(view);
}

void ToolkitViewNeedsDisplay(ToolkitView *view) { view->state.needsDisplay = true; }

void ToolkitViewPresent(ToolkitView *view, const uint32_t *pixels, int width, int height) {
  // Copies the pixels, so the caller may reuse its buffer at once; it must hold width × height
  // words. The cast comes before the multiplication so that the product is computed as size_t and
  // not as int. The presented size is kept apart from the view's own size, and the two may differ.
  view->state.presented.assign(pixels, pixels + static_cast<size_t>(width) * height);
  view->state.presentedWidth = width;
  view->state.presentedHeight = height;
  view->state.presentCount++;
}

// Negative values are stored as 0, the value that means stopped when the test fires the timer.
void ToolkitViewSetTimer(ToolkitView *view, double seconds) { view->state.timerSeconds = seconds > 0 ? seconds : 0; }

void ToolkitViewCapturePointer(ToolkitView *view, bool captured) { view->state.pointerCaptured = captured; }

void ToolkitWindowSetContentSize(ToolkitWindow *window, int width, int height) {
  std::lock_guard<std::mutex> hold(viewLock);
  windowSizes.push_back({window, width, height});
}

void ToolkitWindowCentre(ToolkitWindow *window) {
  std::lock_guard<std::mutex> hold(viewLock);
  // Stores how many sizes were recorded so far, which places the centring among them: a value of 2
  // means it came after the first two resizes and before a third.
  windowCentrings.push_back({window, windowSizes.size()});
}

uint64_t ToolkitHeadlessViewCount() {
  std::lock_guard<std::mutex> hold(viewLock);
  return views.size();
}

ToolkitView *ToolkitHeadlessViewAt(uint64_t index) {
  std::lock_guard<std::mutex> hold(viewLock);
  // Indexes follow the order of creation and shift down when an earlier view is destroyed.
  return index < views.size() ? views[index] : nullptr;
}

// Points at the live state, so later changes show through it; it ends with the view.
const ToolkitHeadlessViewState *ToolkitHeadlessViewStateOf(const ToolkitView *view) { return &view->state; }

void ToolkitHeadlessViewDraw(ToolkitView *view, bool force) {
  if (!force && !view->state.needsDisplay) return;
  // Cleared before the handler runs, so a redraw asked for during drawing stays pending for the
  // next call.
  view->state.needsDisplay = false;
  if (view->handlers.draw) view->handlers.draw(view->user);
}

void ToolkitHeadlessViewButton(ToolkitView *view, int x, int y, ToolkitMouseButton button, bool pressed,
                               int clickCount, bool shift, bool option) {
  if (view->handlers.button) view->handlers.button(view->user, x, y, button, pressed, clickCount, shift, option);
}

void ToolkitHeadlessViewMove(ToolkitView *view, int x, int y, int dx, int dy, bool control, bool shift) {
  if (view->handlers.move) view->handlers.move(view->user, x, y, dx, dy, control, shift);
}

void ToolkitHeadlessViewWheel(ToolkitView *view, double deltaY) {
  if (view->handlers.wheel) view->handlers.wheel(view->user, deltaY);
}

bool ToolkitHeadlessViewTimer(ToolkitView *view) {
  // No time is waited for: one call is one tick. False means the timer is stopped; a running timer
  // gives true even when the view has no timer handler.
  if (view->state.timerSeconds <= 0) return false;
  if (view->handlers.timer) view->handlers.timer(view->user);
  return true;
}

bool ToolkitHeadlessViewDragAndDrop(ToolkitView *view, int x, int y, const char *path) {
  if (view->handlers.dragEntered) view->handlers.dragEntered(view->user);
  // The answer is not used: the drop below is tried whatever the handler says about this position.
  if (view->handlers.dragUpdated) view->handlers.dragUpdated(view->user, x, y);
  // A view without a drop handler counts as refusing the drop.
  bool taken = view->handlers.drop && view->handlers.drop(view->user, x, y, path);
  // The exit is reported only for a refused drop. A taken one ends the drag by itself, so the drop
  // handler must do its own clean-up.
  if (!taken && view->handlers.dragExited) view->handlers.dragExited(view->user);
  return taken;
}

uint64_t ToolkitHeadlessWindowSizeCount() {
  std::lock_guard<std::mutex> hold(viewLock);
  return windowSizes.size();
}

const ToolkitHeadlessWindowSize *ToolkitHeadlessWindowSizeAt(uint64_t index) {
  std::lock_guard<std::mutex> hold(viewLock);
  // Valid only until the next size is recorded or the lists are reset, as either may move or
  // remove the entry.
  return index < windowSizes.size() ? &windowSizes[index] : nullptr;
}

uint64_t ToolkitHeadlessWindowCentringCount() {
  std::lock_guard<std::mutex> hold(viewLock);
  return windowCentrings.size();
}

const ToolkitHeadlessWindowCentring *ToolkitHeadlessWindowCentringAt(uint64_t index) {
  std::lock_guard<std::mutex> hold(viewLock);
  return index < windowCentrings.size() ? &windowCentrings[index] : nullptr;
}

void HeadlessViewReset() {
  std::lock_guard<std::mutex> hold(viewLock);
  // Both lists are cleared together because each centring holds a position in the list of sizes.
  windowSizes.clear();
  windowCentrings.clear();
}
