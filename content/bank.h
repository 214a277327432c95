// Banks: a folder of patches written into one ".synthbank" file and read back
// into the user folders, on the instance's worker thread.
#pragma once
#include <stdint.h>
#include <wchar.h>

#include "base/file.h"

struct MyPlugin;

// The user value of the bank file panels: the folder pattern the patch menu
// keeps in MenuStringPool, with the export flag in its lowest bit.
uint64_t BankJobValue(const wchar_t *pattern, bool exportBank);

// The callback of the ".synthbank" panels of the patch menu: starts the export
// or import job for the file at path (file is only tested and closed).
void BankJobStart(MyPlugin *instance, uint64_t value, int file, const wchar_t *path);

// What a job owns: copies of the bank file's path and, for an export, of the
// folder pattern ("<folder>/*"). The job frees it.
struct BankJobArgument {
  MyPlugin *instance;
  wchar_t *path;
  wchar_t *pattern;
};

// The job functions, run on the worker thread; each frees its argument and
// leaves its result text (if any) for the wait page.
void BankExport(void *argument);
void BankImport(void *argument);

// Writes the entries of one folder level (pattern "<folder>/*") and recurses
// into its sub-folders. prefix is the relative path so far, each component
// followed by 0x1C; buffer holds bufferSize bytes for the copies.
void BankWriteFolder(const wchar_t *pattern, bool *folderFailed, bool *outputFailed, MyPlugin *instance,
                     FileHandle output, uint8_t *buffer, uint64_t bufferSize, uint64_t *patchCount, int depth,
                     const char *prefix);

// A job that succeeds keeps the wait page up this long.
constexpr uint32_t BANK_PAUSE_MILLISECONDS = 3000;
// For tests only: the pause of later jobs.
void BankPauseSetForTesting(uint32_t milliseconds);

// Defined by the window layer: opens the wait page with its title.
void BankJobWaitPageShow(MyPlugin *instance, const wchar_t *title);
// Defined by the window layer: keeps a copy of the job's result text, which
// the wait page shows once the job has been joined. Called on the worker.
void BankJobResultSet(MyPlugin *instance, const char *message);
