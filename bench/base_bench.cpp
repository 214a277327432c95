// Benchmarks of the foundation library: INI parsing of a large index text,
// natural-order sorting of patch names, and repeated preferences reads.
#include "base/ini.h"
#include "base/natural.h"
#include "base/preferences.h"
#include "bench/allocation_counter.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <wchar.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Timed repetitions in the parse and sort benchmarks. The preferences benchmark makes one long
// pass instead. An odd number gives a true median: five sorted times have their middle at index 5
// / 2 = 2.
const int BENCH_RUNS = 5;

// Reads the monotonic clock, which does not jump when the system time is set. Only the difference
// between two results means anything.
double BenchNow() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

struct BenchTimes {
  double best;
  double median;
};

// Takes the vector by value, so sorting leaves the caller's run order alone. It must hold at least
// one time, because front() on an empty vector is undefined. With an even number the upper middle
// counts as the median: four times give index 2.
BenchTimes BenchTimesOf(std::vector<double> seconds) {
  std::sort(seconds.begin(), seconds.end());
  return {seconds.front(), seconds[seconds.size() / 2]};
}

// The whole generator is this one number, so two generators started with the same state give the
// same sequence.
struct BenchRandom {
  uint64_t state;
};

// A linear congruential step that relies on unsigned wraparound modulo 2^64. The low bits of such
// a state repeat after short periods, so the result is taken from the top 31 bits and stays below
// 2^31.
uint32_t BenchRandomNext(BenchRandom *random) {
  random->state = random->state * 6364136223846793005ull + 1442695040888963407ull;
  return static_cast<uint32_t>(random->state >> 33);
}

// ---- INI parsing

// An index text like the one the library keeps of its patches: one section per
// patch named by a 16-digit hexadecimal hash, with 6 to 10 settings each.
std::string BenchIndexText(uint64_t size) {
  static const char *const keys[] = {"name",  "file",   "category", "author",  "rating",
                                     "tags",  "date",   "size",     "comment", "version"};
  static const char *const words[] = {"Warm",  "Pad",   "Bass",  "Lead", "Glass", "Bell",  "Sub",
                                      "Choir", "Pluck", "Brass", "Keys", "Drone", "Sweep", "Arp"};
  BenchRandom random = {12345};
  std::string text;
  // The loop below ends only between sections, so the text can pass size by part of a section. A
  // section stays well under 1024 bytes, so the text never has to be moved while it grows.
  text.reserve(size + 1024);
  char line[256];
  while (text.size() < size) {
    // Each draw has 31 bits, so bits 63 and 31 of the hash stay 0 and its first hexadecimal digit
    // is at most 7.
    uint64_t hash = (static_cast<uint64_t>(BenchRandomNext(&random)) << 32) | BenchRandomNext(&random);
    snprintf(line, sizeof(line), "[%016llX]\n", static_cast<unsigned long long>(hash));
    text += line;
    // A remainder of 0 to 4 gives 6 to 10 settings, which must not exceed the ten entries of keys.
    // Keys are taken from the front, so each section has name to tags and only the last four vary.
    int count = 6 + static_cast<int>(BenchRandomNext(&random) % 5);
    for (int i = 0; i < count; i++) {
      // Both words are drawn for each setting, even where only numbers are printed. Adding or
      // removing a draw changes all the text after it.
      const char *a = words[BenchRandomNext(&random) % 14], *b = words[BenchRandomNext(&random) % 14];
      // The case labels are positions in keys: 4 is rating, 6 is date and 7 is size. Reordering
      // keys means changing the labels too.
      switch (i) {
        case 0: snprintf(line, sizeof(line), "%s=%s %s %u\n", keys[i], a, b, BenchRandomNext(&random) % 100); break;
        case 1: snprintf(line, sizeof(line), "%s=Patches/%s/%s %s.synthpatch\n", keys[i], a, a, b); break;
        case 4: snprintf(line, sizeof(line), "%s=%u\n", keys[i], BenchRandomNext(&random) % 6); break;
        // The day runs from 1 to 28, so the date exists in every month.
        case 6: snprintf(line, sizeof(line), "%s=20%02u-%02u-%02u\n", keys[i], BenchRandomNext(&random) % 30,
                         1 + BenchRandomNext(&random) % 12, 1 + BenchRandomNext(&random) % 28); break;
        case 7: snprintf(line, sizeof(line), "%s=%u\n", keys[i], 1000 + BenchRandomNext(&random) % 90000); break;
        default: snprintf(line, sizeof(line), "%s=%s, %s\n", keys[i], a, b); break;
      }
      text += line;
    }
    text += "\n";
  }
  return text;
}

struct BenchParse {
  uint64_t lines;
  // Sum of the key and value lengths over the lines read. Printing it gives a check that both
  // terminate modes read the same amount.
  uint64_t pieceBytes;
  uint64_t allocations;
  double seconds;
};

BenchParse BenchParseOnce(char *text, uint64_t length, bool terminate) {
  BenchParse parse = {0, 0, 0, 0};
  // The counter is read before the clock starts and again after it stops, so reading it is not
  // timed. Relaxed order is enough because only the number matters and no other data is passed
  // through it.
  uint64_t allocationsBefore = BenchAllocations.load(std::memory_order_relaxed);
  double start = BenchNow();
  IniState state = IniStateForText(text, length);
  while (IniReadLine(&state, terminate)) {
    parse.lines++;
    parse.pieceBytes += state.keyLength + state.valueLength;
  }
  parse.seconds = BenchNow() - start;
  parse.allocations = BenchAllocations.load(std::memory_order_relaxed) - allocationsBefore;
  return parse;
}

void BenchIniParse() {
  // Sizes count 10^6 bytes to the megabyte throughout: 100 MB parsed in 50 ms prints as 2000 MB/s.
  const uint64_t size = 100 * 1000 * 1000;
  std::string pristine = BenchIndexText(size);
  uint64_t length = pristine.size();
  // The reader needs a spare 0 byte after the text; terminating also changes
  // the text, so each run starts from a fresh copy.
  char *text = static_cast<char *>(malloc(length + 1));
  printf("INI parse: %.1f MB index text\n", static_cast<double>(length) / 1e6);
  for (bool terminate : {false, true}) {
    std::vector<double> seconds;
    uint64_t allocations = 0, lines = 0, pieceBytes = 0;
    for (int run = 0; run < BENCH_RUNS; run++) {
      // The extra byte is the 0 that std::string keeps after its contents. The copy is made before
      // BenchParseOnce starts its clock, so it does not count as parsing time.
      memcpy(text, pristine.data(), length + 1);
      BenchParse parse = BenchParseOnce(text, length, terminate);
      seconds.push_back(parse.seconds);
      // Allocations add up over all runs, so a printed 10 would mean 2 per run. Lines and piece
      // bytes are overwritten instead, since each run parses the same text.
      allocations += parse.allocations;
      lines = parse.lines;
      pieceBytes = parse.pieceBytes;
    }
    BenchTimes times = BenchTimesOf(seconds);
    double megabytes = static_cast<double>(length) / 1e6;
    printf("  terminate %-3s  best %7.1f ms (%6.0f MB/s), median %7.1f ms (%6.0f MB/s), %llu lines, "
           "%llu piece bytes, heap allocations while parsing: %llu\n",
           terminate ? "on" : "off", times.best * 1e3, megabytes / times.best, times.median * 1e3,
           megabytes / times.median, static_cast<unsigned long long>(lines),
           static_cast<unsigned long long>(pieceBytes), static_cast<unsigned long long>(allocations));
  }
  free(text);
}

// ---- natural-order sort

// Patch and folder names as users write them: mixed case, numbers with and
// without leading zeros, with and without the patch suffix.
std::vector<wchar_t *> BenchNames(uint64_t count) {
  static const char *const stems[] = {"Pad",     "bass",  "Lead",  "ARP",  "keys", "Bell",  "Sub Bass",
                                      "strings", "PLUCK", "Organ", "brass", "fx",  "Choir", "Glass Pad"};
  BenchRandom random = {777};
  std::vector<wchar_t *> names;
  names.reserve(count);
  char name[128];
  for (uint64_t i = 0; i < count; i++) {
    std::string stem = stems[BenchRandomNext(&random) % 14];
    // About one name in three gets the case of random letters flipped. In ASCII, toggling 0x20
    // turns 'a' (0x61) into 'A' (0x41). The letter test must stay: a space is 0x20 and would
    // become 0, cutting the name short.
    if (BenchRandomNext(&random) % 3 == 0)
      for (char &c : stem)
        if (((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) && (BenchRandomNext(&random) & 1)) c ^= 0x20;
    const char *suffix = BenchRandomNext(&random) % 2 ? ".synthpatch" : "";
    uint32_t number = BenchRandomNext(&random) % 1000;
    // Number 127 on the stem Pad gives "Pad", "Pad 127", "Pad 127", "Pad.127" or "Pad 7 127". The
    // zero padding shows only below 100: 7 becomes "007" in case 2. Equal names do occur.
    switch (BenchRandomNext(&random) % 5) {
      case 0: snprintf(name, sizeof(name), "%s%s", stem.c_str(), suffix); break;
      case 1: snprintf(name, sizeof(name), "%s %u%s", stem.c_str(), number, suffix); break;
      case 2: snprintf(name, sizeof(name), "%s %03u%s", stem.c_str(), number, suffix); break;
      case 3: snprintf(name, sizeof(name), "%s.%u%s", stem.c_str(), number, suffix); break;
      default: snprintf(name, sizeof(name), "%s %u %u%s", stem.c_str(), number % 20, number, suffix); break;
    }
    size_t length = strlen(name);
    wchar_t *wide = static_cast<wchar_t *>(malloc((length + 1) * sizeof(wchar_t)));
    // Runs up to and including length so that the closing 0 is copied too. The names are plain
    // ASCII, so each character keeps its value.
    for (size_t j = 0; j <= length; j++) wide[j] = static_cast<signed char>(name[j]);
    names.push_back(wide);
  }
  // Each pointer is its own malloc block, and the caller has to free them all.
  return names;
}

void BenchNaturalSort() {
  const uint64_t count = 100000;
  std::vector<wchar_t *> names = BenchNames(count);
  std::vector<wchar_t *> work(count);
  std::vector<double> seconds;
  for (int run = 0; run < BENCH_RUNS; run++) {
    // Only the pointers are copied. Without this, each run after the first would sort a list that
    // is already in order.
    std::copy(names.begin(), names.end(), work.begin());
    double start = BenchNow();
    qsort(work.data(), count, sizeof(wchar_t *), WideStringCompareNaturalForSort);
    seconds.push_back(BenchNow() - start);
  }
  BenchTimes times = BenchTimesOf(seconds);
  printf("Natural sort: %llu names with qsort: best %.1f ms, median %.1f ms (first \"%ls\", last \"%ls\")\n",
         static_cast<unsigned long long>(count), times.best * 1e3, times.median * 1e3, work.front(), work.back());
  // work holds the same pointers in another order, so the names are freed through one of the two
  // vectors only, and after the printf that still reads them.
  for (wchar_t *name : names) free(name);
}

// ---- preferences reads

// A preferences file of about 1 KB: another product's section, then ours.
std::string BenchPreferencesText() {
  std::string text = "[Other]\nWindowX=120\nWindowY=80\nLastProject=/Users/someone/Music/Project 4\n\n[Solvane]\n";
  char line[128];
  // Fills the section with lines such as Setting05=185 until the text reaches 1000 bytes.
  for (int i = 0; text.size() < 1000; i++) {
    snprintf(line, sizeof(line), "Setting%02d=%d\n", i, i * 37);
    text += line;
  }
  // These two come after the filler, so a reader going from front to back passes all of it before
  // finding them.
  text += "EditorScale=150\nLastFolder=/Users/someone/Music/Patches/Pads\n";
  return text;
}

void BenchPreferencesRead() {
  const char *oldHome = getenv("HOME");
  // Copied because setenv may invalidate the string getenv returned. After that, oldHome serves
  // only to tell whether HOME was set.
  std::string savedHome = oldHome ? oldHome : "";
  // A writable array, because mkdtemp replaces the X characters in place. Its failure returns
  // before HOME is changed, so there is nothing to restore.
  char home[] = "/tmp/solvane-bench-home-XXXXXX";
  if (!mkdtemp(home)) {
    perror("mkdtemp");
    return;
  }
  setenv("HOME", home, 1);
  std::string library = std::string(home) + "/Library", folder = library + "/Preferences";
  std::string path = folder + "/kovel.audio.ini";
  mkdir(library.c_str(), 0775);
  mkdir(folder.c_str(), 0775);
  std::string text = BenchPreferencesText();
  FILE *file = fopen(path.c_str(), "wb");
  if (file) {
    fwrite(text.data(), 1, text.size(), file);
    fclose(file);
  }

  // One early setting, two at the end and one name that is not in the text. The index i & 3 cycles
  // through them evenly, which works only while there are exactly four. If the three present ones
  // are read, found ends at 750,000.
  static const wchar_t *const keys[] = {L"EditorScale", L"LastFolder", L"Setting05", L"Missing"};
  const uint64_t calls = 1000000;
  uint64_t found = 0;
  uint64_t allocationsBefore = BenchAllocations.load(std::memory_order_relaxed);
  double start = BenchNow();
  for (uint64_t i = 0; i < calls; i++) {
    wchar_t *value = PreferencesRead(keys[i & 3], 0);
    if (value) found++;
    // The returned string belongs to the caller. free accepts null, so a missing setting needs no
    // branch. Freeing is part of the measured time.
    free(value);
  }
  double seconds = BenchNow() - start;
  uint64_t allocations = BenchAllocations.load(std::memory_order_relaxed) - allocationsBefore;
  printf("Preferences read: %llu calls on a %zu-byte file in %.2f s: %.0f calls/s (%.2f us per call), "
         "%llu found, %.2f heap allocations per call\n",
         static_cast<unsigned long long>(calls), text.size(), seconds, static_cast<double>(calls) / seconds,
         seconds * 1e6 / static_cast<double>(calls), static_cast<unsigned long long>(found),
         static_cast<double>(allocations) / static_cast<double>(calls));

  // rmdir removes only empty folders, so the order goes from the file outwards.
  unlink(path.c_str());
  rmdir(folder.c_str());
  rmdir(library.c_str());
  rmdir(home);
  // Tests oldHome and not the copy, so a HOME that was not set before is removed again.
  if (oldHome)
    setenv("HOME", savedHome.c_str(), 1);
  else
    unsetenv("HOME");
}

}  // namespace

int main() {
  BenchIniParse();
  BenchNaturalSort();
  BenchPreferencesRead();
  return 0;
}
