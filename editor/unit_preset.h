// Unit presets: the file header, the names of preset files, and saving,
// reading and copying one unit's values and curves.
#pragma once
#include <stdint.h>
#include <wchar.h>

#include "base/stream.h"

struct MyPlugin;

constexpr uint64_t MAGIC_UNIT_PRESET = 0x58f2b8d640265c55ull;
constexpr uint64_t UNIT_PRESET_VERSION = 1;
constexpr uint64_t UNIT_PRESET_HEADER_SIZE = 16;  // u64 magic, u64 version, little-endian
// Files of this size or more are refused.
constexpr uint64_t UNIT_PRESET_FILE_LIMIT = 1000000;

// Preset families: units of one family share their presets.
constexpr int32_t UNIT_PRESET_FAMILY_GENERATOR = 0;
constexpr int32_t UNIT_PRESET_FAMILY_ENVELOPE = 2;
constexpr int32_t UNIT_PRESET_FAMILY_MATH = 4;
constexpr int32_t UNIT_PRESET_FAMILY_LFO = 5;
constexpr int32_t UNIT_PRESET_FAMILY_CURVE = 6;

extern const char UnitPresetFolderMessage[];  // the file could not be read
extern const char UnitPresetInvalidMessage[];  // too short, wrong magic or version

// The family whose presets a UnitKind shares, or -1 for a unit without presets.
int32_t UnitPresetFamilyOf(int32_t unit);

// True for a preset file of the family: 7 to 249 characters, the family as
// two digits and '_' first, and ".dat" in any letter case last.
bool UnitPresetNameMatches(const wchar_t *name, int32_t family);

// The stream of a preset file: the header, then the unit's values and curves
// (HOOK_UNIT_SAVE). False, with the stream freed, when it cannot be written.
bool UnitPresetWrite(MyPlugin *instance, int32_t unit, MemoryStream *stream);
// Writes the unit's preset as folder/FF_name.dat (name taken byte for byte),
// replacing the whole file or leaving any old one as it was. False when the
// name holds '/' or nothing could be written; the caller shows nothing.
bool UnitPresetSaveToFolder(MyPlugin *instance, const char *folder, int32_t family, int32_t unit,
                            const char *name);
// Loads the bytes of a preset file into the unit under the render lock.
// Null on success or when the unit stream refused them itself (it reports a
// newer version on its own); UnitPresetInvalidMessage for a bad header.
const char *UnitPresetLoadBytes(MyPlugin *instance, int32_t unit, const uint8_t *bytes, uint64_t size);
// Reads the file and loads it, showing the refusal; false when refused.
bool UnitPresetLoadFile(MyPlugin *instance, int32_t unit, const wchar_t *path);

// Copies one unit's values and curves into another of its kind, under the
// render lock; false when the source could not be written.
bool UnitCopy(MyPlugin *instance, int32_t from, int32_t to);
