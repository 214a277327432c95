// The headless build's standalone: one instance and its editor started (the pack checked), the version
// and the preferences in use printed, then it ends; the playing application is desktop_main.cpp.
#include "base/preferences.h"
#include "base/version.h"
#include "editor/editor_lifecycle.h"
#include "editor/standalone.h"
#include "engine/instance.h"
#include "platform/instance_lifecycle.h"
#include "platform/macos/respack.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

namespace {

MyPlugin standaloneInstance;

// What the preferences path holds now: nothing is said of a file that is
// there; a missing file is made by the first saved setting, in a folder that
// must already exist.
const char *StandalonePreferencesState(const char *path) {
  struct stat info;
  if (stat(path, &info) == 0) return "";
  char folder[4096];
  snprintf(folder, sizeof(folder), "%s", path);
  char *slash = strrchr(folder, '/');
  if (slash) *slash = 0;
  if (stat(folder, &info) == 0 && S_ISDIR(info.st_mode)) return " (not there yet; made when a setting is saved)";
  return " (not there, nor its folder; settings are not kept until the folder exists)";
}

}  // namespace

int main(int argc, char **argv) {
  EditorStandalone.active = 1;
  if (!InstanceInitialise(&standaloneInstance)) {
    fprintf(stderr, "%s\n", RESPACK_MESSAGE_DAMAGED);
    return 1;
  }
  // The standalone's editor is always shown; it is never torn down.
  EditorInitialise(standaloneInstance.editor, &standaloneInstance);
  standaloneInstance.feedback.editorVisible.store(1, std::memory_order_relaxed);
  printf("%s %s\n", SOLVANE_PRODUCT_NAME, SOLVANE_VERSION_TEXT);
  char path[4096];
  if (PreferencesPath(path, sizeof(path)))
    printf("Preferences: %s%s\n", path, StandalonePreferencesState(path));
  else
    printf("Preferences: HOME is not set, settings cannot be kept.\n");
  printf("Patch: %s, resource pack of %llu bytes\n", standaloneInstance.currentPatch.program.name,
         static_cast<unsigned long long>(ResPackSize()));
  return 0;
}
