// Natural order: the comparison behind every list of names the user sees.
// Digit runs compare by value, letters ignore case, '.' sorts before space.
#pragma once
#include <wchar.h>

// -1, 0 or 1. Not a strict weak order (leading zeros and case compare equal),
// so lists are sorted with qsort, never std::sort.
int WideStringCompareNatural(const wchar_t *a, const wchar_t *b);
int StringCompareNatural(const char *a, const char *b);

// qsort comparators for arrays of string pointers.
int WideStringCompareNaturalForSort(const void *a, const void *b);
int StringCompareNaturalForSort(const void *a, const void *b);
