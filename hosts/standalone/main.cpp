// Standalone application entry point. Until its audio and MIDI hosts exist,
// it starts one instance (checking the resource pack beside it), prints the
// version and the preferences in use, and ends.
#include "base/preferences.h"
#include "base/version.h"
#include "engine/instance.h"
#include "platform/instance_lifecycle.h"
#include "platform/macos/respack.h"

#include <stdio.h>
#include <stdlib.h>

namespace {

MyPlugin standaloneInstance;

}  // namespace

int main(int argc, char **argv) {
  if (!InstanceInitialise(&standaloneInstance)) {
    fprintf(stderr, "%s\n", RESPACK_MESSAGE_DAMAGED);
    return 1;
  }
  printf("%s %s\n", SOLVANE_PRODUCT_NAME, SOLVANE_VERSION_TEXT);
  char path[4096];
  if (PreferencesPath(path, sizeof(path)))
    printf("Preferences: %s\n", path);
  else
    printf("Preferences: HOME is not set, settings cannot be kept.\n");
  printf("Patch: %s, resource pack of %llu bytes\n", standaloneInstance.currentPatch.program.name,
         static_cast<unsigned long long>(ResPackSize()));
  return 0;
}
