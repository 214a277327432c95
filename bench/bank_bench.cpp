// Benchmark of bank jobs: exporting a tree of 500 patches and importing it
// with 50 MB of stored samples, on the real worker thread and files in a
// temporary HOME; prints wall time and the process's peak memory.
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/preferences.h"
#include "base/widestring.h"
#include "content/bank.h"
#include "content/bank_reader.h"
#include "content/sample_index.h"
#include "content/wav.h"
#include "engine/instance.h"
#include "engine/patch_record.h"
#include "editor/editor_lifecycle.h"
#include "platform/instance_lifecycle.h"
#include "platform/toolkit/headless/headless.h"
#include "ui/editor_state.h"
#include "ui/window.h"

namespace {

// Builds a temporary HOME with a patch library, preferences naming a patch folder and a store
// folder, and a headless plug-in instance. It exports the library to a bank file, appends
// generated sample entries to that file and imports the result. RunJob plays the main thread for
// both jobs, pumping and polling until the wait panel closes. The exit code is 0 only when the
// import leaves as many files in the patch folder as the library had patches.
constexpr int PATCHES = 500;
constexpr int PATCH_FOLDERS = 10;
constexpr uint64_t PATCH_BYTES = 12000;
constexpr int SAMPLES = 50;
constexpr int32_t SAMPLE_FRAMES = 262138;  // 1 MB with its header

std::wstring Wide(const std::string &bytes) {
  wchar_t *text = WideStringFromBytes(bytes.c_str(), -1);
  std::wstring wide = text ? text : L"";
  free(text);
  return wide;
}

double Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

// This is a high-water mark that never falls, so a phase shows up only by how far it raises the
// mark. An import that needs less than the earlier peak adds 0.
long PeakKilobytes() {
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Writes the lowest byte first: 48000 (0xBB80) in 4 bytes becomes 80 BB 00 00.
void Put(std::string *out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; i++) out->push_back(static_cast<char>(value >> (8 * i)));
}

// Appends one sample entry of SAMPLE_FRAMES mono frames, written in small
// pieces so the benchmark itself stays small in memory.
void SampleEntryAppend(FILE *bank, uint64_t id, const std::string &name, uint32_t seed) {
  std::string header, block;
  Put(&block, MAGIC_SAMPLE_DATA, 8);
  Put(&block, 48000, 4);
  Put(&block, 0, 4);
  Put(&block, SAMPLE_FRAMES, 4);
  Put(&block, 0, 2);
  Put(&block, 1, 1);
  Put(&block, 0, 1);
  // The block's fields take 24 bytes and the frames 262138 × 4 = 1048552, together exactly
  // 1048576. The size leaves out the entry header.
  uint64_t size = block.size() + static_cast<uint64_t>(SAMPLE_FRAMES) * 4;
  Put(&header, MAGIC_PATCH_RECORD, 8);
  Put(&header, BANK_ENTRY_SAMPLE, 8);
  Put(&header, size, 8);
  Put(&header, id, 8);
  Put(&header, 1, 4);
  Put(&header, 0, 4);
  header += name;
  // The six fields above take 40 bytes and the name follows them. Zeros fill the rest, so the
  // sample data starts at a fixed distance from the entry's start.
  header.resize(BANK_HEADER_SIZE, '\0');
  fwrite(header.data(), 1, header.size(), bank);
  fwrite(block.data(), 1, block.size(), bank);
  // Every frame byte is the low byte of the seed, so seeds 0 to 49 give 50 samples with different
  // contents.
  std::string piece(4096, static_cast<char>(seed));
  for (uint64_t left = size - block.size(); left > 0;) {
    // The last piece is shorter: 1048552 bytes are 255 full pieces and one of 4072.
    uint64_t n = left < piece.size() ? left : piece.size();
    fwrite(piece.data(), 1, n, bank);
    left -= n;
  }
}

bool WriteAll(const std::string &path, const std::string &bytes) {
  FILE *file = fopen(path.c_str(), "wb");
  if (!file) return false;
  bool ok = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose comes first in the test so that the file is closed even after a short write. Its result
  // counts too, since buffered bytes may fail only at that point.
  return fclose(file) == 0 && ok;
}

// Runs one job to its end through the wait page's poll.
void RunJob(MyPlugin *instance, bool exportBank, const std::wstring &pattern, int file, const std::string &bank) {
  std::wstring path = Wide(bank);
  // An export passes the folder pattern as the job's value. An import passes null instead and
  // ignores the pattern argument, taking its bank from the open file.
  BankJobStart(instance, BankJobValue(exportBank ? pattern.c_str() : nullptr, exportBank), file, path.c_str());
  // The open wait panel marks the job as unfinished, and a poll that returns true closes it here.
  // The 200 us sleep between polls keeps this thread from spinning, at the price of adding up to
  // about that much to the measured time.
  while (instance->editor->openPanel == &BankJobWaitPanel) {
    ToolkitMainThreadPump();
    if (BankJobPoll(instance)) instance->editor->openPanel = nullptr;
    else usleep(200);
  }
}

}  // namespace

int main() {
  // A writable array, because mkdtemp replaces the X characters in place.
  char pattern[] = "/tmp/solvane-bank-bench-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  std::string home = pattern;
  setenv("HOME", home.c_str(), 1);
  // This folder must exist before the PreferencesWrite calls below, which do nothing without it.
  // HOME must be set by then too, as each call looks it up again.
  std::filesystem::create_directories(home + "/Library/Preferences");
  std::filesystem::create_directories(home + "/Patches");
  std::filesystem::create_directories(home + "/Store");
  PreferencesWrite(L"UserPatches", Wide(home + "/Patches").c_str());
  PreferencesWrite(L"UserContentStore", Wide(home + "/Store").c_str());
  for (int i = 0; i < PATCHES; i++) {
    // Spreads the patches evenly, 50 to a folder: patch 137 goes to "Folder 7".
    std::string folder = home + "/Lib/Folder " + std::to_string(i % PATCH_FOLDERS);
    std::filesystem::create_directories(folder);
    // Each patch is one byte value repeated, the low byte of its number, so patches 0 and 256 have
    // equal contents under different names.
    WriteAll(folder + "/Patch " + std::to_string(i) + ".synthpatch", std::string(PATCH_BYTES, static_cast<char>(i)));
  }

  ToolkitHeadlessSetMainThread();
  MyPlugin *instance = static_cast<MyPlugin *>(calloc(1, sizeof(MyPlugin)));
  if (!instance || !InstanceInitialise(instance)) return 1;
  EditorInitialise(instance->editor, instance);
  BankPauseSetForTesting(0);

  long before = PeakKilobytes();
  double start = Now();
  std::wstring libPattern = Wide(home + "/Lib/*");
  RunJob(instance, true, libPattern, -1, home + "/Bench.synthbank");
  double exportSeconds = Now() - start;
  long afterExport = PeakKilobytes();

  // Append 50 samples of 1 MB each to the exported bank.
  {
    FILE *bank = fopen((home + "/Bench.synthbank").c_str(), "ab");
    if (!bank) return 1;
    // The ids run from 0x1000 to 0x1031, so no two appended samples share one.
    for (int i = 0; i < SAMPLES; i++) SampleEntryAppend(bank, 0x1000 + i, "Sample " + std::to_string(i), i);
    // Closing flushes what is still buffered, so the import below opens a complete file.
    fclose(bank);
  }
  // Taken after the appending, so memory used to write the samples is not charged to the import.
  long beforeImport = PeakKilobytes();
  ToolkitHeadlessExpectAlert(0);
  start = Now();
  int file = open((home + "/Bench.synthbank").c_str(), O_RDONLY | O_CLOEXEC);
  RunJob(instance, false, L"", file, home + "/Bench.synthbank");
  double importSeconds = Now() - start;
  long afterImport = PeakKilobytes();

  uint64_t bankBytes = std::filesystem::file_size(home + "/Bench.synthbank");
  uint64_t imported = 0;
  // Counts regular files at any depth. The folder was created empty, so each file found arrived
  // after the setup.
  for (auto &entry : std::filesystem::recursive_directory_iterator(home + "/Patches"))
    if (entry.is_regular_file()) imported++;
  printf("bank: %d patches of %llu bytes in %d folders; bank with %d samples: %.1f MB\n", PATCHES,
         static_cast<unsigned long long>(PATCH_BYTES), PATCH_FOLDERS, SAMPLES, bankBytes / 1e6);
  printf("export: %.3f s, peak memory %ld KB (%+ld KB over the start)\n", exportSeconds, afterExport,
         afterExport - before);
  printf("import: %.3f s, %llu patches written, peak memory %ld KB (%+ld KB over the import's start)\n", importSeconds,
         static_cast<unsigned long long>(imported), afterImport, afterImport - beforeImport);

  // The editor goes first, since it is reached through the instance and its teardown takes the
  // instance as an argument. The memory from calloc is freed last.
  EditorDestroy(instance->editor, instance);
  InstanceDestroy(instance);
  free(instance);
  std::filesystem::remove_all(home);
  return imported == PATCHES ? 0 : 1;
}
