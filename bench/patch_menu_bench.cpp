// Benchmark of the patch menu: a user folder of 2,000 patches in 50 folders,
// the top level and every folder sub-menu built the way the menu opens them.
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/string_pool.h"
#include "editor/patch_menu.h"

namespace {

double Seconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// Widens byte by byte without decoding, which is right for ASCII only. The folder made from the
// template in main meets that.
std::wstring Widen(const std::string &text) {
  std::wstring wide;
  for (char c : text) wide.push_back(static_cast<signed char>(c));
  return wide;
}

}  // namespace

int main() {
  char folder[] = "/tmp/solvane_patch_menu_bench_XXXXXX";
  if (!mkdtemp(folder)) return 1;
  std::vector<std::string> made;
  for (int f = 0; f < 50; f++) {
    std::string sub = std::string(folder) + "/Folder " + std::to_string(f + 1);
    mkdir(sub.c_str(), 0755);
    for (int p = 0; p < 40; p++) {
      std::string path = sub + "/Patch " + std::to_string(p + 1) + ".synthpatch";
      FILE *file = fopen(path.c_str(), "wb");
      if (file) fclose(file);
      // The patches go into the list before their folder, so removing in list order finds each
      // folder already empty.
      made.push_back(path);
    }
    made.push_back(sub);
  }
  std::wstring root = Widen(folder);
  const int rounds = 20;
  double topTime = 0, subTime = 0;
  uint64_t items = 0;
  for (int round = 0; round < rounds; round++) {
    // Clears the pool before the round's pattern is added to it and before the clock starts. A
    // clear later in the round could take away strings still in use.
    MenuStringPoolClear();
    const wchar_t *pattern = MenuStringPoolAddSubfolder(L"*", root.c_str());
    double start = Seconds();
    uint64_t count = 0;
    MenuItemRecord *top = PatchMenuBuild(nullptr, true, pattern, 0, &count);
    topTime += Seconds() - start;
    start = Seconds();
    for (uint64_t i = 0; top && i < count; i++) {
      // submenuData can hold a small code instead of a pointer. Values up to PATCH_MENU_RECENT are
      // such codes and are skipped, so only folder patterns are built here.
      if (!top[i].hasSubmenu || reinterpret_cast<uintptr_t>(top[i].submenuData) <= PATCH_MENU_RECENT) continue;
      uint64_t subCount = 0;
      MenuItemRecord *sub = PatchMenuBuild(nullptr, false, top[i].submenuData, 0, &subCount);
      items += subCount;
      free(sub);
    }
    // Includes freeing the sub-menus, while freeing the top level is left out of both times.
    subTime += Seconds() - start;
    free(top);
  }
  MenuStringPoolClear();
  // items adds up over all rounds, so 40,000 after 20 rounds prints as 2,000.
  printf("patch menu, 2,000 patches in 50 folders: top level %.3f ms, all 50 folder sub-menus %.3f ms (%llu items)\n",
         1e3 * topTime / rounds, 1e3 * subTime / rounds, static_cast<unsigned long long>(items / rounds));
  // remove deletes files as well as empty folders. The outer folder is not in the list and goes
  // last.
  for (const std::string &path : made) remove(path.c_str());
  rmdir(folder);
  return 0;
}
