// SFZ import: runs the built-in importer script with the three host functions
// that give it the SFZ text and store one zone record and sample block per region.
#include "content/sfz_import.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/file.h"
#include "base/hash.h"
#include "base/widestring.h"
#include "content/sample_import.h"
#include "content/sample_index.h"
#include "content/sfz_importer_script.h"
#include "content/wav.h"
#include "script/execute.h"
#include "script/host.h"

namespace {

// Turns an SFZ text into zone records and sample blocks in an already open output, and derives the
// sample id from what it stores. SampleDatabaseImportSfz fills the shared SfzState and runs the
// importer script, which calls back into the host functions to fetch the text and to store
// regions. The callbacks leave the running hash and errors in SfzState, and the outcome is read
// from there once the script ends. Because that state is shared, only one import may run at a
// time.
const char *const SFZ_NOT_STANDARD = "The file is not in the standard SFZ format. (SC)";
const char *const SFZ_WRITE = "The sample could not be written to the library.\r\nTry checking if your drive is low on free space.";
const char *const SFZ_WAV_MISSING = "A wave file referenced in the sfz file could not be loaded.";

// The state of the one SFZ import under way; the host functions read it.
struct SfzImportState {
  // Borrowed from the caller, as is folder; both must stay valid until the script has ended.
  const uint8_t *data;
  uint64_t length;
  int output;
  uint32_t importTag;
  // Starts from the import tag and runs on over the zone records and sample blocks in the order
  // they are stored, so region order affects the id.
  uint64_t hash;
  const wchar_t *folder;
  // Raised when the script itself reports an error; errorText is set by a failed zone import
  // instead.
  bool errorFlag;
  const char *errorText;
};

SfzImportState SfzState;

// Stores the low byte first whatever the machine's byte order: 0x01020304 becomes 04 03 02 01.
void PutU32(uint8_t *p, uint32_t value) {
  for (int i = 0; i < 4; i++) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Goes through memcpy to get the float's bits without breaking aliasing rules; 1.0 is stored as 00
// 00 80 3F.
void PutF32(uint8_t *p, float value) {
  uint32_t bits;
  memcpy(&bits, &value, 4);
  PutU32(p, bits);
}

int SfzHostGetData(ScriptContext *context) {
  return ScriptReturnBytes(context, SfzState.data, SfzState.length);
}

int SfzHostSetErrorMessage(ScriptContext *context) {
  char *text = nullptr;
  if (!ScriptPopStringCopy(context, &text)) return 0;
  // The message is only printed. The import's result carries SFZ_NOT_STANDARD, unless a zone
  // import has set its own text.
  printf("SampleDatabaseSetErrorMessage('%s')\n", text);
  ScriptFreeString(text);
  SfzState.errorFlag = true;
  return 1;
}

// The WAV path: the SFZ folder followed by the sample path, a character per byte.
wchar_t *SfzSamplePath(const char *bytes, uint64_t length) {
  wchar_t *relative = WideStringFromBytes(bytes, static_cast<int64_t>(length));
  if (!relative) return nullptr;
  const wchar_t *folder = SfzState.folder ? SfzState.folder : L"";
  // The extra character is for the terminator: "/kits/" and "a.wav" need 6 + 5 + 1 = 12. Nothing
  // is put between the two parts, so the folder must bring its own slash.
  uint64_t size = WideStringLength(folder) + WideStringLength(relative) + 1;
  wchar_t *path = static_cast<wchar_t *>(malloc(size * sizeof(wchar_t)));
  if (path) {
    WideStringCopy(path, folder);
    WideStringAppend(path, relative);
  }
  free(relative);
  return path;
}

// Writes the zone record, then the region's sample as one block.
const char *SfzZoneImport(const SfzZone *zone, const char *sample, uint64_t sampleLength, double dBGain,
                          int64_t startPoint, int64_t endPoint, int64_t loopStartPoint, int64_t loopEndPoint) {
  uint8_t record[SAMPLE_ZONE_SIZE];
  SfzZoneRecordMake(zone, record);
  // Hashing the record as well gives the same samples with different key ranges or velocities a
  // different id.
  SfzState.hash = HashFnv1a64Continue(record, sizeof(record), SfzState.hash);
  // The record goes out before the WAV file is opened, so a later failure leaves it in the output;
  // nothing is taken back here.
  if (!FileWrite(SfzState.output, record, sizeof(record))) return SFZ_WRITE;
  wchar_t *path = SfzSamplePath(sample, sampleLength);
  uint64_t size = 0;
  uint8_t *bytes = path ? FileReadAll(path, SAMPLE_IMPORT_FILE_LIMIT, &size) : nullptr;
  free(path);
  // Reached both when the path could not be built and when the file could not be read.
  if (!bytes) return SFZ_WAV_MISSING;
  // Converts decibels to an amplitude factor: 0 gives 1.0, 20 gives 10.0 and -6 gives about 0.5.
  float gain = static_cast<float>(pow(10.0, dBGain / 20.0));
  // A loop end takes the place of the end point, with -1 standing for none: end 5000 with loop end
  // 3000 gives 3000.
  int64_t end = loopEndPoint == -1 ? endPoint : loopEndPoint;
  const char *error = SampleDatabaseDecodeWav(bytes, size, false, SAMPLE_KIND_SAMPLE, SfzState.importTag,
                                              SfzState.output, &SfzState.hash, startPoint, gain, end, loopStartPoint);
  free(bytes);
  return error;
}

int SfzHostImportSampleZone(ScriptContext *context) {
  const char *sample = nullptr;
  uint64_t sampleLength = 0;
  double minimumVelocity, maximumVelocity, minimumPitch, maximumPitch, dBGain;
  int64_t rootNote, startPoint, endPoint, loopStartPoint, loopEndPoint;
  bool disablePitchKeyTrack;
  // The letters follow the parameter order of the script's declaration. S fills two variables,
  // pointer and length, so 12 letters fill 13 variables.
  if (!ScriptReadArguments(context, "SFFFFIFIIIIb", &sample, &sampleLength, &minimumVelocity, &maximumVelocity,
                           &minimumPitch, &maximumPitch, &rootNote, &dBGain, &startPoint, &endPoint, &loopStartPoint,
                           &loopEndPoint, &disablePitchKeyTrack))
    return 0;
  // Filled by position, so this order must match the fields of SfzZone.
  SfzZone zone = {static_cast<float>(minimumVelocity), static_cast<float>(maximumVelocity),
                  static_cast<float>(minimumPitch),    static_cast<float>(maximumPitch),
                  rootNote,                            disablePitchKeyTrack};
  const char *error =
      SfzZoneImport(&zone, sample, sampleLength, dBGain, startPoint, endPoint, loopStartPoint, loopEndPoint);
  if (error) SfzState.errorText = error;
  // A 0 makes the script stop, but it then ends normally; errorText is what marks the import as
  // failed.
  return ScriptReturnScalar(context, SfzState.errorText ? 0 : 1);
}

// Functions and names pair up by index, and the names must equal those the script declares with
// #extcall. The count passed on comes from this array, so both need the same length.
const ScriptHostFunction SfzHostFunctions[] = {SfzHostGetData, SfzHostSetErrorMessage, SfzHostImportSampleZone};
const char *const SfzHostNames[] = {"SampleDatabaseGetDataToImport", "SampleDatabaseSetErrorMessage",
                                    "SampleDatabaseImportSampleZone"};

}  // namespace

// Pitches are stored ahead of velocities, unlike in SfzZone. The root note is stored as cents from
// key 60, so 69 becomes 900.0.
void SfzZoneRecordMake(const SfzZone *zone, uint8_t record[SAMPLE_ZONE_SIZE]) {
  // Bytes 8 to 15, 32 to 47 and 56 to 63 are not written below. They must be zero, because the
  // whole record is hashed and stray bytes would change the id.
  memset(record, 0, SAMPLE_ZONE_SIZE);
  for (int i = 0; i < 8; i++) record[i] = static_cast<uint8_t>(MAGIC_SAMPLE_ZONE >> (8 * i));
  PutF32(record + 16, zone->minimumPitch);
  PutF32(record + 20, zone->maximumPitch);
  PutF32(record + 24, zone->minimumVelocity);
  PutF32(record + 28, zone->maximumVelocity);
  PutU32(record + 48, zone->disablePitchKeyTrack ? 1 : 0);
  // In double, so no root note the script passes can overflow.
  PutF32(record + 52, static_cast<float>((static_cast<double>(zone->rootNote) - 60.0) * 100.0));
}

const char *SampleDatabaseImportSfz(const uint8_t *data, uint64_t length, uint32_t importTag, int output,
                                    const wchar_t *folder, uint64_t *id) {
  // Split by hand, low byte first, so the hash seed is the same on every byte order. The tag also
  // separates the ids of equal files imported under different tags.
  uint8_t tag[4] = {static_cast<uint8_t>(importTag), static_cast<uint8_t>(importTag >> 8),
                    static_cast<uint8_t>(importTag >> 16), static_cast<uint8_t>(importTag >> 24)};
  // Must come before the script runs, since the host functions work from this state. The values
  // are given in field order.
  SfzState = SfzImportState{data, length, output, importTag, HashFnv1a64(tag, 4, nullptr, 0), folder, false, nullptr};
  int result = ScriptExecute(SfzImporterScriptText, SfzHostFunctions, SfzHostNames,
                             sizeof(SfzHostFunctions) / sizeof(SfzHostFunctions[0]));
  const char *error = nullptr;
  // The text of a failed zone is more specific, so it goes before the general message. The id is
  // written on success only.
  if (result != 0 || SfzState.errorFlag || SfzState.errorText)
    error = SfzState.errorText ? SfzState.errorText : SFZ_NOT_STANDARD;
  else
    *id = SfzState.hash;
  // Drops the borrowed pointers so that none outlives the call.
  SfzState = SfzImportState{};
  return error;
}
