// Headless toolkit backend: alerts are recorded instead of shown.
#include "platform/toolkit/headless/headless.h"
#include "platform/toolkit/toolkit.h"

#include <mutex>
#include <string>
#include <vector>

namespace {

// Stores alert messages in order under one lock; the title is ignored, and a null message is kept
// as an empty string so the alert still counts.
std::mutex headlessLock;
std::vector<std::wstring> headlessAlerts;

}  // namespace

void ToolkitAlertShow(const wchar_t *title, const wchar_t *message) {
  std::lock_guard<std::mutex> hold(headlessLock);
  headlessAlerts.emplace_back(message ? message : L"");
}

uint64_t ToolkitHeadlessAlertCount() {
  std::lock_guard<std::mutex> hold(headlessLock);
  return headlessAlerts.size();
}

const wchar_t *ToolkitHeadlessAlertMessage(uint64_t index) {
  std::lock_guard<std::mutex> hold(headlessLock);
  // The pointer refers to the stored string, so use it before another alert is added or the list
  // is cleared.
  return index < headlessAlerts.size() ? headlessAlerts[index].c_str() : nullptr;
}

void ToolkitHeadlessReset() {
  std::lock_guard<std::mutex> hold(headlessLock);
  headlessAlerts.clear();
}
