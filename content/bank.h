// Banks: a folder of patches written into one ".synthbank" file and read back
// into the user folders, on the instance's worker thread.
#pragma once
#include <stdint.h>
#include <wchar.h>

struct MyPlugin;

// The user value of the bank file panels: the folder pattern the patch menu
// keeps in MenuStringPool, with the export flag in its lowest bit.
uint64_t BankJobValue(const wchar_t *pattern, bool exportBank);

// The callback of the ".synthbank" panels of the patch menu: starts the export
// or import job for the file at path (file is only tested and closed).
void BankJobStart(MyPlugin *instance, uint64_t value, int file, const wchar_t *path);
