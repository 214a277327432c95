// Fuzz target for bundle descriptions (Info.ini): any bytes either parse
// into bounded, terminated fields with every required key, or are refused whole.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "platform/audiounit/bundle.h"

static void FuzzCheck(bool condition, const char *what) {
  if (condition) return;
  fprintf(stderr, "bundle_info_fuzz: invariant broken: %s\n", what);
  abort();
}

static bool Terminated(const char *text) { return memchr(text, 0, BUNDLE_TEXT_MAX) != nullptr; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // An exact-size copy, so the sanitizer sees any read past the text.
  char *text = static_cast<char *>(malloc(size ? size : 1));
  if (size) memcpy(text, data, size);
  BundleInfo info;
  BundleInfoStatus status = BundleInfoParse(text, size, &info);
  FuzzCheck(Terminated(info.identifier) && Terminated(info.factory) && Terminated(info.name), "texts terminated");
  if (status == BUNDLE_INFO_OK) {
    FuzzCheck(info.identifier[0] && info.factory[0], "required texts present");
    FuzzCheck(memchr(text, 0, size) == nullptr, "no zero byte in an accepted text");
    // Parsing again gives the same record.
    BundleInfo again;
    FuzzCheck(BundleInfoParse(text, size, &again) == BUNDLE_INFO_OK && memcmp(&info, &again, sizeof(info)) == 0,
              "parsing is repeatable");
  } else {
    BundleInfo zero;
    memset(&zero, 0, sizeof(zero));
    FuzzCheck(memcmp(&info, &zero, sizeof(info)) == 0, "a refused text leaves the record zeroed");
  }
  free(text);
  return 0;
}
