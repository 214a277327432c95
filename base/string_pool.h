// MenuStringPool: the process-wide store of the strings that menu items and
// folder lists borrow. Main thread only.
#pragma once
#include <wchar.h>

// Keeps a copy of the text and returns it (null when out of memory).
wchar_t *MenuStringPoolAdd(const wchar_t *text);
// Keeps parent pattern less its last character + name + "/*":
// ("/x/Patches/*", "Leads") gives "/x/Patches/Leads/*"; ("*", "Leads") gives "Leads/*".
wchar_t *MenuStringPoolAddSubfolder(const wchar_t *parent, const wchar_t *name);
// Frees every kept string and the list.
void MenuStringPoolClear();
