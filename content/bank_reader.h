// Reading ".synthbank" files: the 296-byte entry header, the checks every
// path, name and stored sample must pass, and the validating first pass.
#pragma once
#include <stdint.h>

#include "base/file.h"

constexpr uint64_t BANK_ENTRY_PATCH = 100;
constexpr uint64_t BANK_ENTRY_SAMPLE = 101;
constexpr uint64_t BANK_ENTRY_FOLDER = 102;
constexpr uint64_t BANK_HEADER_SIZE = 296;
constexpr uint64_t BANK_FIELD_SIZE = 272;          // the path, or the sample fields
constexpr uint64_t BANK_DATA_LIMIT = 268435455;    // bytes of one entry's data
constexpr uint64_t BANK_PATH_LIMIT = 256;          // bytes before the path's 0
constexpr uint64_t BANK_EXPORT_PATH_LIMIT = 254;   // the longest path the export writes
constexpr uint64_t BANK_SAMPLE_NAME_SIZE = 256;
constexpr int BANK_SEPARATOR_LIMIT = 3;            // 0x1C bytes in one path
constexpr char BANK_SEPARATOR = 0x1c;
constexpr uint64_t BANK_COPY_SIZE = 4096;
constexpr uint64_t MAGIC_SAMPLE_ZONE = 0x6594ad8f6021599full;
constexpr uint64_t SAMPLE_ZONE_SIZE = 64;

// One decoded header.
struct BankEntry {
  uint64_t kind;
  uint64_t size;
  char path[BANK_PATH_LIMIT + 1];  // patch and folder: components joined by 0x1C
  uint64_t sampleId;
  int32_t sampleKind;
  int32_t subcategory;
  char name[BANK_SAMPLE_NAME_SIZE];  // sample
};

// Whether one path component (length bytes) may become a file or folder
// name: not empty, not "." or "..", no '/', '\\' or control byte.
bool BankComponentIsValid(const char *component, uint64_t length);
// Whether a whole relative path (0x1C-separated) is valid: at most
// BANK_PATH_LIMIT bytes and BANK_SEPARATOR_LIMIT separators, every component
// valid.
bool BankPathIsValid(const char *path, uint64_t length);
// Whether a patch entry's file name fits the export's rule: longer than
// 11 bytes and ending in ".synthpatch".
bool BankPatchNameIsValid(const char *name, uint64_t length);

// Decodes and checks a header against the bytes left in the file after it:
// magic, kind, size, the path or the sample's name. False when invalid.
bool BankEntryDecode(const uint8_t header[BANK_HEADER_SIZE], uint64_t remaining, BankEntry *entry);
// The header of a patch or folder entry, path zero-padded.
void BankEntryEncode(uint64_t kind, uint64_t size, const char *path, uint8_t header[BANK_HEADER_SIZE]);

// An incremental check that bytes form a stored sample file: blocks, each
// optionally after a zone record, with consistent headers and whole sample
// data. An empty file is valid.
struct StoredSampleCheck {
  uint8_t header[SAMPLE_ZONE_SIZE];
  uint64_t have;     // header bytes gathered
  uint64_t need;     // header bytes wanted: 8 until the magic is known
  uint64_t skip;     // sample bytes still to pass over
  bool afterZone;    // a block must follow
  bool failed;
};
StoredSampleCheck StoredSampleCheckBegin(void);
void StoredSampleCheckFeed(StoredSampleCheck *check, const uint8_t *bytes, uint64_t count);
bool StoredSampleCheckEnd(const StoredSampleCheck *check);

enum BankScanResult : uint8_t {
  BANK_SCAN_OK,
  BANK_SCAN_INVALID,
  BANK_SCAN_READ_ERROR,
};

struct BankSummary {
  uint64_t patches, patchBytes;
  uint64_t samples, sampleBytes;
  uint64_t folders;
};

// The first pass over a bank from the start of the file: every entry checked
// and counted (sample data read and checked, the rest passed over) until a
// header shorter than 296 bytes or the end. Leaves the file position anywhere.
BankScanResult BankScan(FileHandle file, BankSummary *summary);
