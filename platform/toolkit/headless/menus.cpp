// Headless pop-up menus and URL opening: menus are built like native ones,
// recorded when they pop up, and answered by a scripted path of item indices.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/toolkit/headless/headless.h"
#include "platform/toolkit/headless/queue.h"

// Builds menus as trees of entries and answers each pop-up from a queue of scripted index paths. A
// pop-up copies its top menu into a record, takes the oldest path, walks it through the live
// menus, calling opening handlers on the way, and then logs the outcome. The script, records,
// opened addresses and count share menuLock, but the menus themselves are not guarded by it.
// Destroying a menu destroys its sub-menus too, so a sub-menu belongs to the one entry it was
// added with.
struct ToolkitMenuEntry {
  std::string title;
  bool separator, checked, enabled;
  uint64_t tag;
  ToolkitMenu *submenu;
  bool newColumn;
};

struct ToolkitMenu {
  std::vector<ToolkitMenuEntry> entries;
  ToolkitMenuOpening opening;
  void *openingUser;
  bool columnPending;  // the next entry starts a new column
};

namespace {

std::mutex menuLock;
std::deque<std::vector<int>> menuScript;
std::deque<ToolkitHeadlessMenu> menus;
std::vector<ToolkitHeadlessOpenedAddress> openedAddresses;
uint64_t menuUnexpectedCount = 0;

// Follows the path through the menu; false when it does not fit.
bool MenuFollow(ToolkitMenu *top, const std::vector<int> &path, ToolkitMenuChoice *choice) {
  // The stack of open menus, innermost last. Path {2, 0} opens the sub-menu of item 2 and chooses
  // its item 0; {2, -1, 1} opens it, closes it again and chooses item 1 of the top menu.
  std::vector<ToolkitMenu *> open = {top};
  for (size_t step = 0; step < path.size(); step++) {
    int index = path[step];
    if (index == TOOLKIT_HEADLESS_MENU_BACK) {
      // The top menu cannot be closed by going back, so a path that starts with -1 does not fit.
      if (open.size() < 2) return false;
      open.pop_back();
      continue;
    }
    ToolkitMenu *menu = open.back();
    // The size is read at each step, after the opening handler has run, so items the handler has
    // just added can be chosen.
    if (index < 0 || static_cast<size_t>(index) >= menu->entries.size()) return false;
    ToolkitMenuEntry *entry = &menu->entries[index];
    // The last index must name an enabled plain item; a separator or an item with a sub-menu
    // cannot be the choice.
    if (step + 1 == path.size()) {
      if (entry->separator || !entry->enabled || entry->submenu) return false;
      *choice = {menu, static_cast<uint64_t>(index), entry->tag, entry->title.c_str()};
      return true;
    }
    if (!entry->submenu) return false;
    // Runs each time the path enters the sub-menu, so going back and entering again calls the
    // handler twice.
    if (entry->submenu->opening) entry->submenu->opening(entry->submenu, entry->submenu->openingUser);
    open.push_back(entry->submenu);
  }
  // Reached when the path is empty or ends with a step back, as in {2, -1}: nothing was chosen.
  return false;
}

}  // namespace

ToolkitMenu *ToolkitMenuCreate() { return new ToolkitMenu{{}, nullptr, nullptr, false}; }

void ToolkitMenuDestroy(ToolkitMenu *menu) {
  if (!menu) return;
  for (ToolkitMenuEntry &entry : menu->entries) ToolkitMenuDestroy(entry.submenu);
  delete menu;
}

void ToolkitMenuAddSeparator(ToolkitMenu *menu) {
  // A separator takes up a pending column start just as an item does, so the item after it does
  // not start another column.
  menu->entries.push_back({"", true, false, false, 0, nullptr, menu->columnPending});
  menu->columnPending = false;
}

void ToolkitMenuAddItem(ToolkitMenu *menu, const char *title, uint64_t tag, bool checked, bool enabled,
                        ToolkitMenu *submenu) {
  menu->entries.push_back({title ? title : "", false, checked, enabled, tag, submenu, menu->columnPending});
  menu->columnPending = false;
}

// Has no effect until an entry is added; repeated calls before that still start only one column.
void ToolkitMenuStartColumn(ToolkitMenu *menu) { menu->columnPending = true; }

uint64_t ToolkitMenuItemCount(const ToolkitMenu *menu) { return menu->entries.size(); }

void ToolkitMenuSetOpening(ToolkitMenu *menu, ToolkitMenuOpening opening, void *user) {
  menu->opening = opening;
  menu->openingUser = user;
}

bool ToolkitMenuPopUp(ToolkitWindow *window, ToolkitMenu *menu, int x, int y, ToolkitMenuChoice *choice) {
  // Copied before the path is followed, so the record shows the top menu as it was before any
  // opening handler ran.
  ToolkitHeadlessMenu record = {window, x, y, {}, false, false};
  for (const ToolkitMenuEntry &entry : menu->entries)
    record.items.push_back({entry.title, entry.separator, entry.checked, entry.enabled, entry.submenu != nullptr,
                            entry.tag, entry.newColumn});
  std::vector<int> path;
  bool scripted = false;
  {
    std::lock_guard<std::mutex> hold(menuLock);
    if (!menuScript.empty()) {
      path = menuScript.front();
      menuScript.pop_front();
      scripted = true;
    }
  }
  // Sub-menus are filled outside the lock: their handlers may build menus.
  bool chosen = scripted && !path.empty() && MenuFollow(menu, path, choice);
  // An empty scripted path is an expected dismissal: expected is true and chosen false. A path
  // that does not fit leaves both false, and its entry is spent all the same.
  record.expected = scripted && (path.empty() || chosen);
  record.chosen = chosen;
  // Taken again only for the count and the record. A pop-up shown from inside an opening handler
  // is therefore logged before the one that opened it.
  std::lock_guard<std::mutex> hold(menuLock);
  if (!record.expected) {
    menuUnexpectedCount++;
    fprintf(stderr, "headless toolkit: unexpected pop-up menu of %zu items\n", record.items.size());
  }
  menus.push_back(record);
  return chosen;
}

void ToolkitOpenURL(const char *address, bool isFolder) {
  std::lock_guard<std::mutex> hold(menuLock);
  openedAddresses.push_back({address ? address : "", isFolder});
}

void ToolkitHeadlessExpectMenu(const std::vector<int> &path) {
  std::lock_guard<std::mutex> hold(menuLock);
  menuScript.push_back(path);
}

uint64_t ToolkitHeadlessMenuCount() {
  std::lock_guard<std::mutex> hold(menuLock);
  return menus.size();
}

const ToolkitHeadlessMenu *ToolkitHeadlessMenuAt(uint64_t index) {
  std::lock_guard<std::mutex> hold(menuLock);
  return index < menus.size() ? &menus[index] : nullptr;
}

uint64_t ToolkitHeadlessOpenedAddressCount() {
  std::lock_guard<std::mutex> hold(menuLock);
  return openedAddresses.size();
}

const ToolkitHeadlessOpenedAddress *ToolkitHeadlessOpenedAddressAt(uint64_t index) {
  std::lock_guard<std::mutex> hold(menuLock);
  return index < openedAddresses.size() ? &openedAddresses[index] : nullptr;
}

uint64_t HeadlessMenuUnexpectedCount() {
  std::lock_guard<std::mutex> hold(menuLock);
  return menuUnexpectedCount;
}

uint64_t HeadlessMenuUnusedCount() {
  std::lock_guard<std::mutex> hold(menuLock);
  return menuScript.size();
}

// Clears only the script and what was recorded; menus made with ToolkitMenuCreate still have to be
// destroyed by their owner.
void HeadlessMenuReset() {
  std::lock_guard<std::mutex> hold(menuLock);
  menuScript.clear();
  menus.clear();
  openedAddresses.clear();
  menuUnexpectedCount = 0;
}
