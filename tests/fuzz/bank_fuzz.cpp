// Fuzz target for the bank reader: any bytes as a bank file, scanned as the
// import's first pass; what it accepts must be consistent with the file.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include "content/bank_reader.h"

namespace {

void Check(bool condition) {
  if (!condition) abort();
}

// The stored-sample check gives one answer however the bytes are split.
void CheckSampleSplits(const uint8_t *data, size_t size) {
  StoredSampleCheck whole = StoredSampleCheckBegin();
  StoredSampleCheckFeed(&whole, data, size);
  StoredSampleCheck pieces = StoredSampleCheckBegin();
  size_t step = size ? 1 + data[0] % 37 : 1;
  for (size_t at = 0; at < size; at += step) StoredSampleCheckFeed(&pieces, data + at, size - at < step ? size - at : step);
  Check(StoredSampleCheckEnd(&whole) == StoredSampleCheckEnd(&pieces));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  CheckSampleSplits(data, size);
  int file = memfd_create("bank", MFD_CLOEXEC);
  if (file < 0) return 0;
  if (size && write(file, data, size) != static_cast<ssize_t>(size)) {
    close(file);
    return 0;
  }
  BankSummary summary;
  BankScanResult result = BankScan(file, &summary);
  close(file);
  Check(result == BANK_SCAN_OK || result == BANK_SCAN_INVALID);  // a memory file never fails to read
  if (result != BANK_SCAN_OK) return 0;
  uint64_t entries = summary.patches + summary.samples + summary.folders;
  Check(entries * BANK_HEADER_SIZE + summary.patchBytes + summary.sampleBytes <= size);
  // Every accepted header names a path the import may create.
  for (size_t at = 0; at + BANK_HEADER_SIZE <= size;) {
    BankEntry entry;
    Check(BankEntryDecode(data + at, size - at - BANK_HEADER_SIZE, &entry));
    if (entry.kind != BANK_ENTRY_SAMPLE) {
      size_t length = strlen(entry.path);
      Check(BankPathIsValid(entry.path, length) && length > 0 && !strchr(entry.path, '/'));
    } else {
      for (const char *c = entry.name; *c; c++) Check(static_cast<uint8_t>(*c) >= 0x20 && *c != 0x7f);
    }
    at += BANK_HEADER_SIZE + entry.size;
  }
  return 0;
}
