// Fuzz target for the SFZ importer: any text run through the importer script
// and its host functions over a folder of small generated WAV files.
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "base/hash.h"
#include "base/widestring.h"
#include "content/bank_reader.h"
#include "content/sfz_import.h"
#include "tests/content/wav_fixture.h"

namespace {

void FuzzCheck(bool condition, const char *what) {
  if (condition) return;
  fprintf(stderr, "sfz_import_fuzz: invariant broken: %s\n", what);
  abort();
}

// The samples an input can name: a.wav, b.wav, c.wav, d.wav (valid),
// bad.wav (not a WAV file) and sub/e.wav; anything else is missing.
struct FuzzFolder {
  char path[64];
  // Doubles as the mark that the folder exists: it stays null until FuzzFolderMake has written the
  // samples, and the entry point tests it.
  wchar_t *widePath;
  int output;
  std::string outputPath;
};
FuzzFolder Folder;

const char *const FuzzFiles[] = {"a.wav", "b.wav", "c.wav", "d.wav", "bad.wav", "sub/e.wav"};

// Files go first, because rmdir removes only empty folders, and sub goes before its parent. It
// runs at a normal exit; abort skips exit handlers, so a failed check leaves the folder behind.
void FuzzFolderRemove() {
  for (const char *name : FuzzFiles) unlink((std::string(Folder.path) + name).c_str());
  unlink(Folder.outputPath.c_str());
  rmdir((std::string(Folder.path) + "sub").c_str());
  Folder.path[strlen(Folder.path) - 1] = 0;
  rmdir(Folder.path);
}

void FuzzWrite(const char *name, const std::string &bytes) {
  FILE *file = fopen((std::string(Folder.path) + name).c_str(), "wb");
  // The order of the conditions matters: a null file stops before fwrite. The result of fclose
  // counts too, since buffered bytes may fail to reach the disk only then.
  FuzzCheck(file && fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && fclose(file) == 0, "fixture written");
}

void FuzzFolderMake() {
  using namespace wav_fixture;
  snprintf(Folder.path, sizeof(Folder.path), "/tmp/solvane_sfz_fuzz.XXXXXX");
  // mkdtemp replaces the X characters in Folder.path itself, so the slash can be added only after
  // it. All later names are appended straight to that slash.
  FuzzCheck(mkdtemp(Folder.path) != nullptr, "temporary folder");
  strcat(Folder.path, "/");
  FuzzCheck(mkdir((std::string(Folder.path) + "sub").c_str(), 0700) == 0, "sub folder");
  FuzzWrite("a.wav", Wav(1, 1, 44100, 16, Ramp(8, 1, 0.5), {}));
  FuzzWrite("b.wav", Wav(1, 2, 48000, 24, Ramp(40, 2, 0.9), {{"smpl", SmplBody(1, 4, 30), false}}));
  FuzzWrite("c.wav", Wav(3, 1, 22050, 32, Ramp(16, 1, 1.0), {}));
  FuzzWrite("d.wav", Wav(1, 2, 1000, 16, Ramp(5, 2, 0.0), {}));
  FuzzWrite("bad.wav", "RIFF....WAVEfmt nothing");
  FuzzWrite("sub/e.wav", Wav(1, 1, 96000, 16, Ramp(12, 1, 0.25), {}));
  Folder.widePath = WideStringFromBytes(Folder.path, -1);
  Folder.outputPath = std::string(Folder.path) + "import.dat";
  // Open for both reading and writing, because the importer writes through this descriptor and
  // FuzzOutput reads back through the same one.
  Folder.output = open(Folder.outputPath.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  FuzzCheck(Folder.widePath && Folder.output >= 0, "output file");
  atexit(FuzzFolderRemove);
}

// Finds the size by seeking to the end, which moves the shared offset; the entry point rewinds it
// before the next import. An empty file skips the read.
std::string FuzzOutput() {
  std::string bytes;
  off_t size = lseek(Folder.output, 0, SEEK_END);
  bytes.resize(static_cast<size_t>(size));
  FuzzCheck(size == 0 || pread(Folder.output, bytes.data(), bytes.size(), 0) == size, "output read");
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (!Folder.widePath) FuzzFolderMake();
  // Both calls are needed: ftruncate leaves the offset where it was, and writing from there would
  // put a gap of zeros at the front of the next output.
  FuzzCheck(ftruncate(Folder.output, 0) == 0 && lseek(Folder.output, 0, SEEK_SET) == 0, "output emptied");
  // Repeats the first byte in all four places, so 0x12 gives 0x12121212. The byte is not taken
  // away from the text, which is imported from data[0] on.
  uint32_t tag = size ? data[0] * 0x01010101u : 0;
  uint64_t id = 0;
  const char *error = SampleDatabaseImportSfz(data, size, tag, Folder.output, Folder.widePath, &id);
  std::string stored = FuzzOutput();
  // A refused import may have written part of its output, so the file's contents are not checked
  // here.
  if (error) {
    FuzzCheck(error[0] != 0, "error text");
    return 0;
  }
  // Success: whole zone records and blocks, and the id hashes exactly them.
  StoredSampleCheck check = StoredSampleCheckBegin();
  StoredSampleCheckFeed(&check, reinterpret_cast<const uint8_t *>(stored.data()), stored.size());
  FuzzCheck(StoredSampleCheckEnd(&check), "stored file is whole");
  // Spelled out with the lowest byte first, so the expected hash does not depend on the byte order
  // of the machine.
  uint8_t tagBytes[4] = {uint8_t(tag), uint8_t(tag >> 8), uint8_t(tag >> 16), uint8_t(tag >> 24)};
  FuzzCheck(id == HashFnv1a64(tagBytes, 4, stored.data(), stored.size()), "id is the hash of tag and file");
  // Walks pairs of zone record and sample block. The reads have no bounds checks of their own and
  // rely on StoredSampleCheckEnd having accepted the file. An empty file passes without a step.
  for (uint64_t at = 0; at < stored.size();) {
    uint64_t magic;
    memcpy(&magic, stored.data() + at, 8);
    FuzzCheck(magic == MAGIC_SAMPLE_ZONE, "each block follows a zone record");
    int32_t frames;
    memcpy(&frames, stored.data() + at + SAMPLE_ZONE_SIZE + 16, 4);
    uint8_t channels = static_cast<uint8_t>(stored[at + SAMPLE_ZONE_SIZE + 22]);
    FuzzCheck(frames >= 5 && frames <= 40 && (channels == 1 || channels == 2), "block from a fixture");
    // Skips the record, the 24-byte block header and four bytes per value: a stereo block of 40
    // frames takes 24 + 40 * 2 * 4 = 344 bytes after its record.
    at += SAMPLE_ZONE_SIZE + 24 + static_cast<uint64_t>(frames) * channels * 4;
  }
  return 0;
}
