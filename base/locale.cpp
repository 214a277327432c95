// The process-wide "C" locale object, created on first use.
#include "base/locale.h"

locale_t LocaleC() {
  static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return c;
}
