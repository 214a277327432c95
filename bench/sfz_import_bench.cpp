// Benchmark of the SFZ import: 88 regions over 200 MB of generated WAV files,
// and the importer script over a large text alone; time and peak memory.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/dialog.h"
#include "base/widestring.h"
#include "content/sample_import.h"
#include "content/sample_index.h"

// Builds a temporary home folder holding preferences, an empty store, generated WAV files and an
// SFZ text that names them, then times two imports and prints speed and peak memory. The dialog
// functions are defined here, so errors go to stderr and questions are answered with no. The flag
// ok carries a failure through main: later writes and imports are skipped, but the clean-up still
// runs. For that clean-up, paths are listed in files and folders as the run goes along.
void DialogShowError(MyPlugin *, const char *message) { fprintf(stderr, "sfz_import_bench: %s\n", message); }
bool DialogShowQuestion(MyPlugin *, const wchar_t *) { return false; }

namespace {

constexpr int REGIONS = 88;
constexpr uint64_t WAV_TOTAL = 200ull * 1000 * 1000;
// Integer division rounds down twice: 200,000,000 / 88 = 2,272,727 bytes, and / 4 = 568,181
// frames, or 2,272,724 bytes of data per file.
constexpr uint64_t FRAMES = WAV_TOTAL / REGIONS / 4;  // 16-bit stereo

double Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

// The value is a high-water mark that never falls, so a later reading shows growth only where the
// earlier peak was passed. Linux gives it in kilobytes.
long PeakKilobytes() {
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Lowest byte first, as WAV needs: 44100 (0xAC44) in 4 bytes becomes 44 AC 00 00.
void Put(std::string *out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; i++) out->push_back(static_cast<char>(value >> (8 * i)));
}

// A 16-bit stereo WAV file of FRAMES frames of a tone of the key.
bool WavWrite(const std::string &path, int key) {
  std::string head = "RIFF";
  // The RIFF size leaves out its own first 8 bytes: the 44-byte header gives 36, plus the data.
  Put(&head, 36 + FRAMES * 4, 4);
  head += "WAVEfmt ";
  Put(&head, 16, 4);
  // The format fields in order: PCM, two channels, frame rate, bytes per second, bytes per frame,
  // bits per sample.
  Put(&head, 1, 2);
  Put(&head, 2, 2);
  Put(&head, 44100, 4);
  Put(&head, 44100 * 4, 4);
  Put(&head, 4, 2);
  Put(&head, 16, 2);
  head += "data";
  Put(&head, FRAMES * 4, 4);
  // The "x" makes the open fail if the file already exists.
  FILE *file = fopen(path.c_str(), "wbx");
  if (!file) return false;
  bool ok = fwrite(head.data(), 1, head.size(), file) == head.size();
  std::vector<int16_t> frames(2 * 65536);
  // The top 16 bits of the phase form a sawtooth that wraps by unsigned overflow. Key 21 steps by
  // 420,000, so one cycle takes about 10,226 frames. The phase is kept across chunks, so their
  // joins are seamless.
  uint32_t phase = 0, step = 20000u * static_cast<uint32_t>(key);
  for (uint64_t done = 0; ok && done < FRAMES;) {
    uint64_t count = FRAMES - done < 65536 ? FRAMES - done : 65536;
    for (uint64_t i = 0; i < count; i++, phase += step) {
      int16_t value = static_cast<int16_t>((phase >> 16) - 32768);
      frames[2 * i] = value;
      frames[2 * i + 1] = static_cast<int16_t>(-value);
    }
    ok = fwrite(frames.data(), 4, count, file) == count;
    done += count;
  }
  // Closing comes first in the test so that the file is closed even after a failed write, and an
  // error while flushing counts as a failure.
  return fclose(file) == 0 && ok;
}

bool TextWrite(const std::string &path, const std::string &text) {
  FILE *file = fopen(path.c_str(), "wbx");
  if (!file) return false;
  bool ok = fwrite(text.data(), 1, text.size(), file) == text.size();
  return fclose(file) == 0 && ok;
}

bool Import(const std::string &path, const wchar_t *name, uint64_t *id) {
  wchar_t *wide = WideStringFromBytes(path.c_str(), -1);
  bool ok = wide && SampleDatabaseImportFile(nullptr, wide, name, 0, 0, SAMPLE_KIND_SAMPLE, id, false);
  free(wide);
  return ok;
}

}  // namespace

int main() {
  // mkdtemp writes the final name over the X's, so this must be a writable array.
  char root[] = "/tmp/solvane_sfz_bench.XXXXXX";
  if (!mkdtemp(root)) return 1;
  std::string base = root;
  // Parents stand before their children: mkdir needs that order, and the removal at the end walks
  // it backwards.
  std::vector<std::string> files, folders = {base + "/Library", base + "/Library/Preferences", base + "/Store",
                                             base + "/Piano", base + "/Piano/Samples"};
  bool ok = true;
  for (const std::string &folder : folders) ok = ok && mkdir(folder.c_str(), 0700) == 0;
  files.push_back(base + "/Library/Preferences/kovel.audio.ini");
  // HOME has to point at the temporary folder before the first import, so that the preferences
  // written here, which name the store, are the ones found.
  ok = ok && TextWrite(files.back(), "[Solvane]\nUserContentStore=" + base + "/Store\n") && setenv("HOME", root, 1) == 0;

  double start = Now();
  // In SFZ, default_path is put in front of each sample name, so key21.wav is looked up as
  // Samples\key21.wav.
  std::string sfz = "// 88 keys\r\n<control> default_path=Samples\\\r\n<global> volume=-3\r\n";
  for (int key = 21; ok && key < 21 + REGIONS; key++) {
    std::string name = "key" + std::to_string(key) + ".wav";
    // Listed before it is written, so a partly written file is removed as well.
    files.push_back(base + "/Piano/Samples/" + name);
    ok = WavWrite(files.back(), key);
    sfz += "<region> sample=" + name + " key=" + std::to_string(key) + " loop_start=1000 loop_end=" +
           std::to_string(FRAMES - 1000) + "\r\n";
  }
  files.push_back(base + "/Piano/Piano.sfz");
  ok = ok && TextWrite(files.back(), sfz);
  double written = Now();

  uint64_t id = 0;
  // Taken after the WAV files are generated, so it already includes the peak of that work.
  long before = PeakKilobytes();
  double importStart = Now();
  ok = ok && Import(base + "/Piano/Piano.sfz", L"Piano", &id);
  double imported = Now();
  struct stat info = {};
  char stored[64];
  snprintf(stored, sizeof(stored), "/Store/%.16llX.dat", static_cast<unsigned long long>(id));
  if (ok) stat((base + stored).c_str(), &info);
  if (ok) {
    printf("generated %d WAV files, %.1f MB, in %.2f s\n", REGIONS, REGIONS * (44 + FRAMES * 4) / 1e6, written - start);
    printf("import of %d regions: %.2f s (%.1f MB/s of WAV data), stored file %.1f MB\n", REGIONS,
           imported - importStart, REGIONS * FRAMES * 4 / 1e6 / (imported - importStart), info.st_size / 1e6);
    printf("peak memory: %.1f MB before the import, %.1f MB after\n", before / 1024.0, PeakKilobytes() / 1024.0);
  }
  files.push_back(base + stored);
  files.push_back(base + "/Store/index.ini");

  // The script over a large text alone: 20,000 regions that name no sample.
  std::string text = "<control> default_path=nowhere\\\r\n";
  // The text's size ends the loop, not a region count; at roughly 100 bytes a pass that is near
  // 20,000 regions. The remainder keeps lokey within 0 to 127.
  for (int i = 0; text.size() < 2000000; i++)
    text += "<group> lokey=" + std::to_string(i % 128) + " hikey=127 // group " + std::to_string(i) +
            "\r\n<region> lovel=1 hivel=127 volume=-1.5 pitch_keycenter=60\r\n";
  files.push_back(base + "/Piano/Text.sfz");
  ok = ok && TextWrite(files.back(), text);
  double textStart = Now();
  ok = ok && Import(base + "/Piano/Text.sfz", L"Text", &id);
  double textEnd = Now();
  if (ok) printf("importer script over %.1f MB of SFZ text without samples: %.2f s\n", text.size() / 1e6, textEnd - textStart);
  snprintf(stored, sizeof(stored), "/Store/%.16llX.dat", static_cast<unsigned long long>(id));
  files.push_back(base + stored);
  printf("peak memory at the end: %.1f MB\n", PeakKilobytes() / 1024.0);

  SampleDatabaseClear();
  // Files go first because rmdir removes only empty folders. Paths that were never created just
  // make unlink fail, which is ignored.
  for (const std::string &file : files) unlink(file.c_str());
  for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) rmdir(folder->c_str());
  rmdir(root);
  return ok ? 0 : 1;
}
