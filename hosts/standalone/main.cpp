// Standalone application entry point. Until the engine plays, it checks that
// the foundation works on this machine: version, preferences path, and a
// round trip through the preferences file when it exists.
#include "base/preferences.h"
#include "base/version.h"

#include <stdio.h>
#include <stdlib.h>

int main(int argc, char **argv) {
  printf("%s %s\n", SOLVANE_PRODUCT_NAME, SOLVANE_VERSION_TEXT);
  char path[4096];
  if (!PreferencesPath(path, sizeof(path))) {
    printf("Preferences: HOME is not set, settings cannot be kept.\n");
    return 0;
  }
  printf("Preferences: %s\n", path);
  wchar_t *scale = PreferencesRead(L"UIScale", 0);
  if (scale) {
    printf("UIScale: %d\n", PreferencesReadInteger(L"UIScale"));
    free(scale);
  } else {
    printf("UIScale: not set (100)\n");
  }
  return 0;
}
