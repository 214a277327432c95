// Fuzz target for palette.ini overrides: any text is applied to the default
// palette, and only entries whose names occur in the text may change.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "ui/palette.h"
#include "ui/skin.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  for (int i = 0; i < PALETTE_COUNT; i++) Palette[i] = PaletteSwapRedBlue(PaletteDefaults[i]);
  std::string text(reinterpret_cast<const char *>(data), size);
  std::string copy = text;  // the reader may terminate in place; keep the original to search
  copy.push_back(0);
  PaletteApplyIni(copy.data(), size);
  for (int i = 0; i < PALETTE_COUNT; i++) {
    if (Palette[i] != PaletteSwapRedBlue(PaletteDefaults[i]) && text.find(PaletteNames[i]) == std::string::npos) {
      fprintf(stderr, "palette_fuzz: %s changed without its name in the text\n", PaletteNames[i]);
      abort();
    }
  }
  return 0;
}
