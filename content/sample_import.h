// Importing WAV files into the sample library folder (a stored ".dat" file
// named by the id and a section in "index.ini") and deleting stored samples.
#pragma once
#include <stdint.h>
#include <wchar.h>

struct MyPlugin;

constexpr uint64_t SAMPLE_IMPORT_FILE_MINIMUM = 16;          // bytes, this size or less is refused
constexpr uint64_t SAMPLE_IMPORT_SFZ_LIMIT = 4194304;
constexpr uint64_t SAMPLE_IMPORT_FILE_LIMIT = 268435456;
constexpr uint64_t SAMPLE_IMPORT_STORED_LIMIT = 536870912;   // a stored file this size or more is refused
constexpr uint64_t SAMPLE_IMPORT_NAME_LIMIT = 235;           // bytes of the index name before any suffix
constexpr uint64_t SAMPLE_DELETE_INDEX_LIMIT = 30000000;
constexpr uint64_t SAMPLE_TEMPORARY_ID = 1;

// The SFZ import writes its zone records and blocks into the open
// "import.dat" and yields the id; null or the error text. The built-in
// importer (content/sfz_import.h); while null an SFZ file is read as a WAV file.
typedef const char *(*SampleImportSfzFunction)(const uint8_t *data, uint64_t length, uint32_t importTag, int output,
                                               const wchar_t *folder, uint64_t *id);
extern SampleImportSfzFunction SampleImportSfz;

// Reads the file (an SFZ file when the path ends in ".sfz" or ".SFZ") and
// imports it; every failure is shown with DialogShowError. True on success.
bool SampleDatabaseImportFile(MyPlugin *instance, const wchar_t *path, const wchar_t *displayName, uint32_t importTag,
                              int32_t subcategory, int32_t kind, uint64_t *id, bool temporary);

// Imports bytes already read. Null on success, else the error text (id is
// also set when the sample was imported before). With temporary the stored
// file is the one of id 1 and the index is left alone. Control bytes of the
// name (line feed, carriage return and the rest below 32, and 127) are
// replaced by spaces, so the name cannot add lines to "index.ini".
const char *SampleDatabaseImport(const uint8_t *data, uint64_t length, const wchar_t *displayName, uint32_t importTag,
                                 int32_t subcategory, int32_t kind, uint64_t *id, bool temporary, bool sfz,
                                 const wchar_t *sfzFolder);

// Asks, then removes the sample's section from "index.ini" (through a
// temporary file renamed over it, after a copy in "index_backup.ini") and its
// ".dat" file. True when the sample was deleted.
bool SampleDatabaseDelete(MyPlugin *instance, uint64_t id);

// The sample library folder followed by '/' and name, as bytes (free with
// free()); null when UserContentStore is not set or memory runs out.
char *SampleLibraryPath(const char *name);
// Appends a section text to the library's "index.ini" (created when missing,
// never through a symbolic link); a failed or short write cuts the file back
// to its old length. Null or the error text.
const char *SampleIndexAppend(const char *section);
