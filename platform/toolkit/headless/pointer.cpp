// Headless cursor and pointer: every request is recorded for the tests to read.
#include <mutex>
#include <vector>

#include "platform/toolkit/headless/headless.h"
#include "platform/toolkit/headless/queue.h"

namespace {

std::mutex pointerLock;
// Cursor and move requests share one list, so their order relative to each other is kept.
std::vector<ToolkitHeadlessPointerEvent> pointerEvents;

}  // namespace

void ToolkitCursorSet(ToolkitWindow *window, ToolkitCursor cursor) {
  std::lock_guard<std::mutex> guard(pointerLock);
  // The leading true marks a cursor request; the distances are only filler.
  pointerEvents.push_back({true, window, cursor, 0, 0});
}

void ToolkitPointerMoveRelative(ToolkitWindow *window, int dx, int dy) {
  std::lock_guard<std::mutex> guard(pointerLock);
  // The leading false marks a move; the arrow is only filler here.
  pointerEvents.push_back({false, window, TOOLKIT_CURSOR_ARROW, dx, dy});
}

uint64_t ToolkitHeadlessPointerEventCount() {
  std::lock_guard<std::mutex> guard(pointerLock);
  return pointerEvents.size();
}

const ToolkitHeadlessPointerEvent *ToolkitHeadlessPointerEventAt(uint64_t index) {
  std::lock_guard<std::mutex> guard(pointerLock);
  // The pointer leads into the vector, so use it before the next request is recorded or the list
  // is reset.
  return index < pointerEvents.size() ? &pointerEvents[index] : nullptr;
}

void HeadlessPointerReset() {
  std::lock_guard<std::mutex> guard(pointerLock);
  pointerEvents.clear();
}
