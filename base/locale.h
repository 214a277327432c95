// The "C" locale, for formatting and parsing numeric text whatever locale the
// toolkit has set for the process.
#pragma once
#include <locale.h>

locale_t LocaleC();
