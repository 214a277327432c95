// SFZ import: the built-in importer script run over an SFZ text, with the host
// functions that write a zone record and a sample block per region.
#pragma once
#include <stdint.h>
#include <wchar.h>

#include "content/bank_reader.h"

// What the importer script hands over for one region.
struct SfzZone {
  float minimumVelocity;
  float maximumVelocity;
  float minimumPitch;  // cents relative to key 60
  float maximumPitch;
  int64_t rootNote;
  bool disablePitchKeyTrack;
};

// The 64 bytes stored before a region's sample block.
void SfzZoneRecordMake(const SfzZone *zone, uint8_t record[SAMPLE_ZONE_SIZE]);

// Runs the importer script over the SFZ bytes, writing every region's zone
// record and block to output; sample paths are taken relative to folder
// (ending in '/'). Null with the id (the running hash) or the error text.
const char *SampleDatabaseImportSfz(const uint8_t *data, uint64_t length, uint32_t importTag, int output,
                                    const wchar_t *folder, uint64_t *id);
