// solvane_skinpainter: paints every skin image natively at × 1, × 2 and × 3,
// stores the PNGs back to back and writes the table that finds them in the pack.

// Usage: solvane_skinpainter OUT_BLOB OUT_TABLE_CPP FONT_TABLE [--dump DIR]
// Row 3i + b of the blob and of the table is image i at band b (UI scales
// 1-100, 101-200, 201-300 %, drawn at 100, 200 and 300 %). The blob is the
// resource pack's first item, so its offsets are offsets in the pack.
// --dump also writes every PNG as DIR/NAME@Bx.png, for looking at them.
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <wchar.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tools/pngwrite/png_writer.h"
#include "tools/skinpainter/paint.h"
#include "ui/skin.h"
#include "ui/text.h"

namespace {

const int SkinBandScales[SKIN_BAND_COUNT] = {100, 200, 300};
const int SkinBandLowest[SKIN_BAND_COUNT] = {1, 101, 201};

struct SkinPainter {
  const PaintEntry *entry;
  int frame;  // −1 for a single image
};

struct SkinJob {
  int image, band;
  uint64_t area;
};

struct SkinResult {
  std::vector<uint8_t> png;
  bool ok;
};

bool SkinFail(const std::string &what, const std::string &why) {
  fprintf(stderr, "skinpainter: %s: %s\n", what.c_str(), why.c_str());
  return false;
}

std::string SkinNarrow(const wchar_t *name) {
  std::string out;
  for (const wchar_t *c = name; *c; c++) out.push_back(*c < 128 ? static_cast<char>(*c) : '?');
  return out;
}

bool SkinReadFile(const char *path, std::vector<uint8_t> *bytes) {
  FILE *file = fopen(path, "rb");
  if (!file) return SkinFail(path, strerror(errno));
  uint8_t buffer[65536];
  size_t got;
  bytes->clear();
  while ((got = fread(buffer, 1, sizeof(buffer), file)) > 0) bytes->insert(bytes->end(), buffer, buffer + got);
  bool ok = !ferror(file);
  fclose(file);
  return ok || SkinFail(path, "read error");
}

// Written beside the target and renamed, so a failed run leaves no half file.
bool SkinWriteFile(const std::string &path, const void *data, size_t size) {
  std::string temporary = path + ".part";
  FILE *file = fopen(temporary.c_str(), "wb");
  if (!file) return SkinFail(temporary, strerror(errno));
  bool ok = fwrite(data, 1, size, file) == size;
  ok = fclose(file) == 0 && ok;
  if (!ok) return SkinFail(temporary, "write error");
  if (rename(temporary.c_str(), path.c_str()) != 0) return SkinFail(path, strerror(errno));
  return true;
}

// The painter of every image, found by name in the families' tables; a strip
// frame "Name/12" goes to the painter of "Name" with frame 12.
bool SkinPaintersFind(std::vector<SkinPainter> *painters) {
  const PaintEntry *tables[] = {PaintDialEntries, PaintPanelEntries, PaintPageEntries};
  painters->assign(SKIN_IMAGE_COUNT, SkinPainter{nullptr, -1});
  for (int i = 0; i < SKIN_IMAGE_COUNT; i++) {
    std::wstring name = SkinImages[i].name;
    size_t slash = name.find(L'/');
    int frame = -1;
    if (slash != std::wstring::npos) {
      frame = static_cast<int>(wcstol(name.c_str() + slash + 1, nullptr, 10));
      name.resize(slash);
    }
    for (const PaintEntry *table : tables)
      for (const PaintEntry *e = table; e->name; e++)
        if (name == e->name) (*painters)[i] = SkinPainter{e, frame};
    if (!(*painters)[i].entry) return SkinFail(SkinNarrow(SkinImages[i].name), "no painter draws this image");
  }
  return true;
}

// Paints one image at one scale into pixels (colour words). Images that are
// not opaque are painted twice, over black and over white: the blend rule
// always leaves opaque pixels, and the two results together give back each
// pixel's coverage and colour.
void SkinPaint(const SkinPainter &painter, int width, int height, int scale, std::vector<uint32_t> *pixels) {
  size_t count = static_cast<size_t>(width) * height;
  float k = static_cast<float>(scale) / 100.0f;
  pixels->assign(count, 0xff000000u);
  PaintCanvas canvas{DrawSurface{width, height, pixels->data()}, scale, k};
  painter.entry->paint(&canvas, painter.frame);
  if (painter.entry->flags & PAINT_OPAQUE) {
    for (uint32_t &p : *pixels) p |= 0xff000000u;
    return;
  }
  std::vector<uint32_t> white(count, 0xffffffffu);
  PaintCanvas over{DrawSurface{width, height, white.data()}, scale, k};
  painter.entry->paint(&over, painter.frame);
  for (size_t i = 0; i < count; i++) {
    uint32_t b = (*pixels)[i], w = white[i];
    int spread = 0;
    for (int shift = 0; shift < 24; shift += 8) {
      int d = static_cast<int>(w >> shift & 0xff) - static_cast<int>(b >> shift & 0xff);
      spread += d < 0 ? 0 : d;
    }
    int alpha = 255 - (spread + 1) / 3;
    if (alpha <= 0) {
      (*pixels)[i] = 0;
      continue;
    }
    uint32_t word = static_cast<uint32_t>(alpha) << 24;
    for (int shift = 0; shift < 24; shift += 8) {
      int c = (static_cast<int>(b >> shift & 0xff) * 255 + alpha / 2) / alpha;
      word |= static_cast<uint32_t>(c > 255 ? 255 : c) << shift;
    }
    (*pixels)[i] = word;
  }
}

void SkinWork(const std::vector<SkinPainter> *painters, const std::vector<SkinJob> *jobs, std::atomic<size_t> *next,
              std::vector<SkinResult> *results) {
  std::vector<uint32_t> pixels;
  for (;;) {
    size_t j = next->fetch_add(1);
    if (j >= jobs->size()) return;
    const SkinJob &job = (*jobs)[j];
    const SkinImage &image = SkinImages[job.image];
    int scale = SkinBandScales[job.band];
    int width = image.designWidth * scale / 100, height = image.designHeight * scale / 100;
    const SkinPainter &painter = (*painters)[job.image];
    SkinPaint(painter, width, height, scale, &pixels);
    SkinResult *result = &(*results)[static_cast<size_t>(job.image) * SKIN_BAND_COUNT + job.band];
    result->ok = PNGEncode(pixels.data(), width, height, (painter.entry->flags & PAINT_PALETTE) != 0, &result->png);
  }
}

std::string SkinTableSource(const std::vector<SkinResult> &results) {
  std::string out =
      "// Generated by solvane_skinpainter; do not edit.\n"
      "// Where each skin image's PNG of each scale band lies in the resource pack.\n"
      "#include \"ui/skin_image.h\"\n\n"
      "const SkinImageEntry SkinTable[SKIN_TABLE_ROWS] = {\n";
  uint64_t offset = 0;
  char line[160];
  for (int i = 0; i < SKIN_IMAGE_COUNT; i++)
    for (int b = 0; b < SKIN_BAND_COUNT; b++) {
      uint64_t size = results[static_cast<size_t>(i) * SKIN_BAND_COUNT + b].png.size();
      snprintf(line, sizeof(line), "    {&SkinImages[%d], %lluull, %lluull, %d, %d, %d},\n", i,
               static_cast<unsigned long long>(offset), static_cast<unsigned long long>(offset + size),
               SkinBandLowest[b], SkinBandScales[b], SkinImageShared[i] ? -1 : 1);
      out += line;
      offset += size;
    }
  out += "};\n";
  return out;
}

// Every PNG as DIR/NAME@Bx.png; a strip's frames in a folder of its own.
bool SkinDump(const std::string &folder, const std::vector<SkinResult> &results) {
  mkdir(folder.c_str(), 0755);
  for (int i = 0; i < SKIN_IMAGE_COUNT; i++) {
    std::string name = SkinNarrow(SkinImages[i].name);
    size_t slash = name.find('/');
    if (slash != std::string::npos) mkdir((folder + "/" + name.substr(0, slash)).c_str(), 0755);
    for (int b = 0; b < SKIN_BAND_COUNT; b++) {
      const std::vector<uint8_t> &png = results[static_cast<size_t>(i) * SKIN_BAND_COUNT + b].png;
      if (!SkinWriteFile(folder + "/" + name + "@" + std::to_string(b + 1) + "x.png", png.data(), png.size()))
        return false;
    }
  }
  return true;
}

double SkinSeconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

}  // namespace

int main(int argc, char **argv) {
  std::string dump;
  if (argc == 6 && strcmp(argv[4], "--dump") == 0) dump = argv[5];
  if (argc != 4 && dump.empty()) {
    fprintf(stderr, "usage: solvane_skinpainter OUT_BLOB OUT_TABLE_CPP FONT_TABLE [--dump DIR]\n");
    return 2;
  }
  double started = SkinSeconds();
  std::vector<uint8_t> fonts;
  if (!SkinReadFile(argv[3], &fonts)) return 1;
  TextFontTableSet(fonts.data(), fonts.size());
  if (!TextFontTable()) {
    SkinFail(argv[3], "not a whole font table");
    return 1;
  }
  std::vector<SkinPainter> painters;
  if (!SkinPaintersFind(&painters)) return 1;

  // Largest first, so that no big image starts last and keeps one thread busy alone.
  std::vector<SkinJob> jobs;
  for (int i = 0; i < SKIN_IMAGE_COUNT; i++)
    for (int b = 0; b < SKIN_BAND_COUNT; b++) {
      uint64_t w = static_cast<uint64_t>(SkinImages[i].designWidth) * SkinBandScales[b] / 100;
      uint64_t h = static_cast<uint64_t>(SkinImages[i].designHeight) * SkinBandScales[b] / 100;
      if (w < 1 || h < 1) {
        SkinFail(SkinNarrow(SkinImages[i].name), "smaller than a pixel at " + std::to_string(SkinBandScales[b]) + " %");
        return 1;
      }
      jobs.push_back(SkinJob{i, b, w * h});
    }
  std::stable_sort(jobs.begin(), jobs.end(), [](const SkinJob &a, const SkinJob &b) { return a.area > b.area; });

  std::vector<SkinResult> results(static_cast<size_t>(SKIN_TABLE_ROWS), SkinResult{{}, false});
  std::atomic<size_t> next{0};
  unsigned threadCount = std::thread::hardware_concurrency();
  if (threadCount < 1) threadCount = 1;
  if (threadCount > 16) threadCount = 16;
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < threadCount; t++) threads.emplace_back(SkinWork, &painters, &jobs, &next, &results);
  for (std::thread &t : threads) t.join();

  std::vector<uint8_t> blob;
  uint64_t bandBytes[SKIN_BAND_COUNT] = {0, 0, 0};
  int types[7] = {0};
  for (size_t r = 0; r < results.size(); r++) {
    if (!results[r].ok) {
      SkinFail(SkinNarrow(SkinImages[r / SKIN_BAND_COUNT].name), "PNG encoding failed");
      return 1;
    }
    const std::vector<uint8_t> &png = results[r].png;
    blob.insert(blob.end(), png.begin(), png.end());
    bandBytes[r % SKIN_BAND_COUNT] += png.size();
    types[png[25] < 7 ? png[25] : 0]++;
  }
  if (!SkinWriteFile(argv[1], blob.data(), blob.size())) return 1;
  std::string table = SkinTableSource(results);
  if (!SkinWriteFile(argv[2], table.data(), table.size())) return 1;
  if (!dump.empty() && !SkinDump(dump, results)) return 1;
  printf(
      "skinpainter: %d PNGs in %.2f s on %u threads; bytes per band %llu, %llu, %llu; "
      "palette %d, RGB %d, RGBA %d\n",
      SKIN_TABLE_ROWS, SkinSeconds() - started, threadCount, static_cast<unsigned long long>(bandBytes[0]),
      static_cast<unsigned long long>(bandBytes[1]), static_cast<unsigned long long>(bandBytes[2]),
      types[PNG_COLOUR_TYPE_PALETTE], types[PNG_COLOUR_TYPE_RGB], types[PNG_COLOUR_TYPE_RGBA]);
  return 0;
}
