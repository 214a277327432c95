// Patches: normalising values from outside, loading ".synthpatch" bytes and
// files, applying the current patch to the live values, saving, and naming.
#pragma once
#include <stdint.h>
#include <wchar.h>

#include "base/file.h"
#include "base/stream.h"
#include "engine/patch_record.h"

struct MyPlugin;

constexpr uint64_t PATCH_FILE_HEADER_SIZE = 16120;
constexpr uint64_t PATCH_FILE_SIZE_MAXIMUM = 16777215;

// The first 16,120 bytes of a ".synthpatch" file.
struct PatchFileHeader {
  uint64_t magic;    // MAGIC_PATCH_FILE
  uint64_t version;  // 0..14 accepted, 14 written
  PatchProgram program;
  uint32_t zero;
};
static_assert(sizeof(PatchFileHeader) == PATCH_FILE_HEADER_SIZE, "PatchFileHeader is 16,120 bytes");
static_assert(__builtin_offsetof(PatchFileHeader, program) == 16, "the name follows magic and version");

bool PatchRecordIsValid(const PatchRecord *record);
bool PatchFileHeaderIsValid(const PatchFileHeader *header);
// Terminates the name, replaces non-finite values by 0, clamps continuous
// kinds to 0..1, floors the others, and sets the version to 14.
void PatchRecordNormalise(PatchRecord *record);

// Loads the patch file at the stream's position; pushes the history first.
// On a refused header or per-patch data the values stay and the per-patch
// data becomes the default.
bool PatchLoadFromStream(MyPlugin *instance, MemoryStream *stream);
// Loads from an open descriptor (always closed); remembers path as the patch
// source on success when given.
bool PatchLoadFromFile(MyPlugin *instance, FileHandle file, const wchar_t *path, bool showErrors);
bool PatchLoadFromPath(MyPlugin *instance, const wchar_t *path, bool showErrors);
// Copies the current patch's values to the live values and requests a reset.
// With unlock, releases the render lock the caller holds.
void PatchApply(MyPlugin *instance, bool unlock);
// Writes the current patch to path through a new file renamed over the old
// one, so an existing patch stays whole until the new one is complete; with
// rename, names the patch after the path. False (after the message) when the
// file could not be made or written.
bool PatchSave(MyPlugin *instance, const wchar_t *path, bool rename);
// "Save patch...": opens the save panel for ".synthpatch" files in the user
// patch folder; the chosen file gets the patch, renamed when value is 1.
void PatchSaveDialogShow(MyPlugin *instance, uint64_t value);
// The save panel's callback: saves to the chosen path (closing a descriptor
// it was given).
void PatchSaveChosenFile(MyPlugin *instance, uint64_t value, FileHandle file, const wchar_t *path);
void PatchNameFromWidePath(MyPlugin *instance, const wchar_t *path);
void PatchNameFromPath(MyPlugin *instance, const char *path);

// Set by the plug-in shell: tells the host that every parameter changed after
// a patch was applied. Null in the standalone.
extern void (*PatchHostParametersChanged)(MyPlugin *instance);

// Snapshots the current patch into history entry 0; -1 when the per-patch
// data could not be written.
int PatchHistoryPush(MyPlugin *instance);
// Restores the entry whose menu title starts with its number 1..10.
void PatchHistoryRestore(MyPlugin *instance, const wchar_t *title);
// Applies the configured init patch: table defaults, built-in defaults, or a file.
void PatchInitialise(MyPlugin *instance);
// The open panel's callback of "mix a file into the patch": continuous values
// become the mean of the file's and the live ones, other host-writable values
// take the file's when rand() is even. Closes the descriptor; reads the file
// again by its path. Name, per-patch data, history and source stay.
void PatchMixFromFile(MyPlugin *instance, uint64_t value, int file, const wchar_t *path);
