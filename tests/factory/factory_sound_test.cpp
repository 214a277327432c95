// The factory patches as they sound: each rendered at 48 kHz with a phrase of
// its category, checked for level and category features, compared pairwise.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <complex>
#include <string>
#include <vector>

#include "base/respack.h"
#include "content/factory_directory.h"
#include "content/patch.h"
#include "tests/support/audio_analysis.h"
#include "tools/pngwrite/png_writer.h"
#include "tools/render/offline_host.h"

namespace {

constexpr float Rate = 48000.0f;
constexpr double Tempo = 120.0;
constexpr size_t Hop = 480;  // 10 ms level frames

struct Note {
  double start, length;  // seconds
  int key;
};

// Renders the patch of row with the notes, plus tail seconds; mono mix.
std::vector<float> RenderRow(int32_t row, const std::vector<Note> &notes, double seconds) {
  OfflineHost host = {};
  std::string error;
  EXPECT_TRUE(OfflineHostCreate(&host, Rate, 256, static_cast<float>(Tempo), &error)) << error;
  // Reads the patch out of the resource pack, which the fixture must have loaded before any row is
  // rendered.
  MemoryStream stream = MemoryStreamForReading(ResPack(FactoryDirectoryOffsets[row]), FactoryDirectory[row].size);
  EXPECT_TRUE(PatchLoadFromStream(host.instance, &stream)) << FactoryDirectory[row].path;
  std::vector<OfflineEvent> events;
  for (const Note &note : notes) {
    events.push_back({static_cast<uint64_t>(note.start * Rate), 0x90, static_cast<uint8_t>(note.key), 100});
    events.push_back({static_cast<uint64_t>((note.start + note.length) * Rate), 0x80, static_cast<uint8_t>(note.key), 0});
  }
  // Notes were pushed as on, off, on, off, so a chord held 2 s gives frames 0, 96000, 0, 96000.
  // Sorting brings the starts together ahead of the ends. Events on the same frame may come out in
  // any order.
  std::sort(events.begin(), events.end(), [](const OfflineEvent &a, const OfflineEvent &b) { return a.frame < b.frame; });
  uint64_t frames = static_cast<uint64_t>(seconds * Rate);
  // Two floats per frame, left then right, which Mono averages.
  std::vector<float> out(frames * 2);
  EXPECT_TRUE(OfflineHostRender(&host, events.data(), events.size(), frames, out.data(), nullptr, &error)) << error;
  OfflineHostDestroy(&host);
  return out;
}

std::vector<float> Mono(const std::vector<float> &stereo) {
  std::vector<float> mono(stereo.size() / 2);
  // Content of opposite sign in the two channels cancels here: 1 and -1 give 0.
  for (size_t i = 0; i < mono.size(); i++) mono[i] = 0.5f * (stereo[2 * i] + stereo[2 * i + 1]);
  return mono;
}

// RMS level per 10 ms frame, in dB.
std::vector<double> Levels(const std::vector<float> &mono) {
  // Only whole frames are measured: 3 s is 144000 samples and gives 300 levels, and a shorter
  // remainder at the end is dropped.
  std::vector<double> levels;
  // Floored at -120 dB so that silent frames stay finite.
  for (size_t at = 0; at + Hop <= mono.size(); at += Hop)
    levels.push_back(fmax(AudioDecibels(AudioRms(mono.data(), mono.size(), at, Hop)), -120.0));
  return levels;
}

// Transforms in place and without scaling. The size must be a power of two, because both the
// reordering and the doubling passes depend on it.
void Fft(std::vector<std::complex<double>> &a) {
  size_t n = a.size();
  // j counts in bit-reversed order beside i. With n = 8, i = 1, 2, 3 gives j = 4, 2, 6.
  for (size_t i = 1, j = 0; i < n; i++) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    // Each pair is swapped only when i is the smaller; doing it for both would undo the swap.
    if (i < j) std::swap(a[i], a[j]);
  }
  // Each pass joins neighbouring transforms of half the length into one of full length, until a
  // single one spans the array.
  for (size_t length = 2; length <= n; length <<= 1) {
    std::complex<double> step = std::polar(1.0, -2.0 * M_PI / static_cast<double>(length));
    for (size_t i = 0; i < n; i += length) {
      std::complex<double> w = 1;
      for (size_t k = 0; k < length / 2; k++, w *= step) {
        // Both inputs are read before either is overwritten, since the results go back into the
        // same two places.
        std::complex<double> u = a[i + k], v = a[i + k + length / 2] * w;
        a[i + k] = u + v;
        a[i + k + length / 2] = u - v;
      }
    }
  }
}

// At 48 kHz a frame lasts about 85 ms and its bins lie about 11.7 Hz apart.
constexpr size_t FftSize = 4096;

// Power spectrum (FftSize / 2 bins) of a Hann-windowed frame at start.
std::vector<double> Power(const std::vector<float> &mono, size_t start) {
  std::vector<std::complex<double>> a(FftSize);
  for (size_t i = 0; i < FftSize; i++) {
    // The window fades the frame to zero at its edges, which keeps a tone that doesn't fit the
    // frame exactly from spreading over distant bins.
    double w = 0.5 - 0.5 * cos(2 * M_PI * static_cast<double>(i) / FftSize);
    // Samples past the end count as zero, so a frame may start near the end of the sound.
    a[i] = start + i < mono.size() ? w * mono[start + i] : 0.0;
  }
  Fft(a);
  // The input is real, so the upper half of the spectrum mirrors the lower and is left out.
  std::vector<double> power(FftSize / 2);
  // std::norm gives the squared magnitude, which is already power.
  for (size_t k = 0; k < power.size(); k++) power[k] = std::norm(a[k]);
  return power;
}

// Power summed over frames start..end (seconds).
std::vector<double> PowerOver(const std::vector<float> &mono, double start, double end) {
  std::vector<double> sum(FftSize / 2, 0.0);
  // Frames overlap by half and must end before the given time: 0 to 1.5 s holds 34 of them. A span
  // shorter than one frame leaves the sum at zero.
  for (size_t at = static_cast<size_t>(start * Rate); at + FftSize <= static_cast<size_t>(end * Rate); at += FftSize / 2) {
    std::vector<double> p = Power(mono, at);
    for (size_t k = 0; k < sum.size(); k++) sum[k] += p[k];
  }
  return sum;
}

double BinHz(size_t k) { return static_cast<double>(k) * Rate / FftSize; }

double Centroid(const std::vector<double> &power) {
  double weighted = 0, total = 0;
  // Bin 0 is skipped, as a constant offset is not part of the tone and would pull the centroid
  // down. Silence gives 0 instead of a division by zero.
  for (size_t k = 1; k < power.size(); k++) weighted += BinHz(k) * power[k], total += power[k];
  return total > 0 ? weighted / total : 0;
}

double FractionBelow(const std::vector<double> &power, double hz) {
  double below = 0, total = 0;
  for (size_t k = 1; k < power.size(); k++) {
    total += power[k];
    // A bin counts by its own frequency: for 250 Hz the last one included is bin 21, at about 246
    // Hz.
    if (BinHz(k) < hz) below += power[k];
  }
  return total > 0 ? below / total : 0;
}

double Peak(const std::vector<double> &levels) {
  double best = -1e9;
  for (double l : levels) best = l > best ? l : best;
  return best;
}

double LevelAt(const std::vector<double> &levels, double seconds) {
  size_t i = static_cast<size_t>(seconds * Rate / Hop);
  // 1.5 s is index 150. A time past the end gives a very low level, which fails a check for a
  // minimum but passes one for a maximum.
  return i < levels.size() ? levels[i] : -1e9;
}

// The common phrase every patch plays for comparison and the sheet: C3 held
// 1.5 s, then 1 s of release.
const std::vector<Note> CommonPhrase = {{0.0, 1.5, 48}};
constexpr double CommonSeconds = 2.5;

// 24 log-spaced bands 50 Hz .. 16 kHz in dB relative to the loudest, and the
// level curve in 100 ms steps relative to its peak: a fingerprint of the sound.
std::vector<double> Fingerprint(const std::vector<float> &mono) {
  // For the common phrase this holds 49 numbers: 24 bands, then every tenth of 250 levels.
  std::vector<double> print;
  std::vector<double> power = PowerOver(mono, 0.0, 1.5);
  // The tiny starting value keeps the logarithm finite for a band that receives no power, and
  // keeps the loudest band above zero for the division.
  std::vector<double> bands(24, 1e-20);
  for (size_t k = 1; k < power.size(); k++) {
    double hz = BinHz(k);
    // 16 kHz itself must stay out, because it would land on index 24, one past the last band.
    if (hz < 50 || hz >= 16000) continue;
    // Equal ratios of frequency make equal steps: 800 Hz gives 24 * log(16) / log(320), about
    // 11.5, so band 11.
    bands[static_cast<size_t>(24 * log(hz / 50) / log(16000.0 / 50))] += power[k];
  }
  double loudest = 0;
  for (double b : bands) loudest = b > loudest ? b : loudest;
  // Taken relative to the loudest band, so a patch that is merely louder gets the same numbers.
  // The floor at -60 dB keeps differences between nearly silent bands from dominating the
  // distance.
  for (double b : bands) print.push_back(fmax(10 * log10(b / loudest), -60.0));
  std::vector<double> levels = Levels(mono);
  double peak = Peak(levels);
  for (size_t i = 0; i < levels.size(); i += 10) print.push_back(fmax(levels[i] - peak, -60.0));
  return print;
}

double Distance(const std::vector<double> &a, const std::vector<double> &b) {
  double sum = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); i++) sum += (a[i] - b[i]) * (a[i] - b[i]);
  // The result is an RMS over the elements. With 49 of them, a 10 dB difference in three elements
  // gives 2.47 and in four gives 2.86, so the 2.5 threshold lies between the two.
  return sqrt(sum / static_cast<double>(a.size()));
}

// The category is the text between the first and second slash of the path.
std::string Category(int32_t row) {
  std::string path = FactoryDirectory[row].path;
  size_t first = path.find('/') + 1;
  return path.substr(first, path.find('/', first) - first);
}

class FactorySoundTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(ResPackLoad()); }
  static void TearDownTestSuite() { ResPackUnload(); }
};

TEST_F(FactorySoundTest, EveryPatchIsCleanAndSoundsLikeItsCategory) {
  ASSERT_EQ(FactoryDirectoryCount, 65);
  const double beat = 60.0 / Tempo;
  for (int32_t row = 0; row < FactoryDirectoryCount; row++) {
    std::string category = Category(row);
    const char *name = FactoryDirectory[row].path;
    std::vector<Note> notes;
    double seconds = 3.0;
    // The render runs past the last note off so that the release is heard too. Sequences hold for
    // 12 beats, 6 s at this tempo, to give a pattern time to repeat.
    if (category == "Factory Basses") notes = {{0.0, 1.0, 36}};
    else if (category == "Factory Pads") notes = {{0.0, 2.0, 48}, {0.0, 2.0, 55}, {0.0, 2.0, 64}}, seconds = 3.5;
    else if (category == "Factory Plucks") notes = {{0.0, 2.0, 60}};
    else if (category == "Factory Leads") notes = {{0.0, 1.5, 72}};
    else if (category == "Factory Sequences") notes = {{0.0, 12 * beat, 48}, {0.0, 12 * beat, 55}}, seconds = 6.5;
    else notes = {{0.0, 2.0, 60}};
    std::vector<float> stereo = RenderRow(row, notes, seconds);
    EXPECT_EQ(AudioNonFiniteCount(stereo.data(), stereo.size()), 0u) << name;
    // Peak is taken over both channels before mixing, since the mono average can hide a loud side.
    double peak = AudioDecibels(AudioPeak(stereo.data(), stereo.size()));
    EXPECT_LE(peak, -1.0) << name;
    EXPECT_GT(peak, -40.0) << name << " is silent";
    std::vector<float> mono = Mono(stereo);
    std::vector<double> levels = Levels(mono);
    double top = Peak(levels);
    char summary[256] = "";
    if (category == "Factory Basses") {
      // Key 36 has its fundamental near 65 Hz, so 250 Hz takes in its first three harmonics.
      double low = FractionBelow(PowerOver(mono, 0.0, 1.0), 250.0);
      EXPECT_GT(low, 0.5) << name;
      snprintf(summary, sizeof(summary), "energy below 250 Hz %.0f%%", 100 * low);
    } else if (category == "Factory Pads") {
      size_t half = 0;
      while (half < levels.size() && levels[half] < top - 6) half++;
      // Frames are 10 ms, and exactly 0.15 s is not enough, so the level must first come within 6
      // dB of the top at frame 16 or later.
      double attack = static_cast<double>(half) * Hop / Rate;
      double tail = LevelAt(levels, 2.4) - top;
      EXPECT_GT(attack, 0.15) << name;
      EXPECT_GT(tail, -30.0) << name;
      snprintf(summary, sizeof(summary), "reaches -6 dB after %.2f s, 0.4 s after release %.1f dB", attack, tail);
    } else if (category == "Factory Plucks") {
      // The key is held until 2 s, so this measures the patch's own decay and not its release.
      double held = LevelAt(levels, 1.2) - top;
      EXPECT_LT(held, -30.0) << name;
      snprintf(summary, sizeof(summary), "held 1.2 s: %.1f dB", fmax(held, -99.0));
    } else if (category == "Factory Leads") {
      double sustain = LevelAt(levels, 1.3) - top;
      // The span leaves out the first 0.2 s and stops before the note off at 1.5 s, so neither
      // attack nor release colours the centroid.
      double centroid = Centroid(PowerOver(mono, 0.2, 1.4));
      EXPECT_GT(sustain, -12.0) << name;
      // Bright: the spectral centroid lies well above the fundamental (C5, 523 Hz).
      EXPECT_GT(centroid, 1.5 * 523.25) << name;
      snprintf(summary, sizeof(summary), "held 1.3 s: %.1f dB, centroid %.0f Hz", sustain, centroid);
    } else if (category == "Factory Sequences") {
      // The level curve while held, correlated with itself half a beat, a
      // beat, two beats or a bar later: a pattern at the tempo repeats.
      size_t from = static_cast<size_t>(0.5 * Rate / Hop), to = static_cast<size_t>(5.5 * Rate / Hop);
      double least = 1e9, most = -1e9;
      for (size_t i = from; i < to; i++) least = fmin(least, levels[i]), most = fmax(most, levels[i]);
      double best = -1;
      for (double lagBeats : {0.5, 1.0, 2.0, 4.0}) {
        // Half a beat is 25 frames, a bar is 200.
        size_t lag = static_cast<size_t>(lagBeats * beat * Rate / Hop);
        double mean = 0;
        for (size_t i = from; i < to; i++) mean += levels[i];
        mean /= static_cast<double>(to - from);
        double num = 0, den = 0;
        for (size_t i = from; i + lag < to; i++) num += (levels[i] - mean) * (levels[i + lag] - mean);
        for (size_t i = from; i < to; i++) den += (levels[i] - mean) * (levels[i] - mean);
        // The lagged sum has fewer terms than den, so it is scaled up to match: at a lag of 200
        // frames by 500 / 300. A perfectly flat level has den 0 and counts as no correlation.
        best = fmax(best, den > 0 ? num / den * (to - from) / static_cast<double>(to - from - lag) : 0);
      }
      // A faint ripple can correlate well with itself, so the level must also swing by more than 6
      // dB.
      EXPECT_GT(most - least, 6.0) << name;
      EXPECT_GT(best, 0.5) << name;
      snprintf(summary, sizeof(summary), "level swing %.1f dB, repeat correlation %.2f", most - least, best);
    } else {
      // Effects move: the spectral centroid of 85 ms frames while held, over
      // the frames within 40 dB of the loudest (silence has no centroid).
      double least = 1e9, most = 0;
      // The frames don't overlap; 23 whole ones fit in the 2 s the key is held.
      for (size_t at = 0; at + FftSize <= static_cast<size_t>(2.0 * Rate); at += FftSize) {
        if (AudioDecibels(AudioRms(mono.data(), mono.size(), at, FftSize)) < top - 40) continue;
        double c = Centroid(Power(mono, at));
        least = fmin(least, c), most = fmax(most, c);
      }
      // If no frame was loud enough, most is still 0 and the ratio fails the check.
      EXPECT_GT(most / least, 1.3) << name;
      snprintf(summary, sizeof(summary), "centroid moves %.0f..%.0f Hz", least, most);
    }
    printf("%-50s peak %6.1f dBFS  %s\n", name, peak, summary);
  }
}

TEST_F(FactorySoundTest, NoTwoPatchesSoundAlikeAndTheSheetShowsThem) {
  // Threshold: the RMS difference of the fingerprints, in dB per element.
  constexpr double Threshold = 2.5;
  std::vector<std::vector<double>> prints, curves;
  for (int32_t row = 0; row < FactoryDirectoryCount; row++) {
    // Every patch plays the same phrase, so what differs between two prints comes from the
    // patches.
    std::vector<float> mono = Mono(RenderRow(row, CommonPhrase, CommonSeconds));
    prints.push_back(Fingerprint(mono));
    curves.push_back(Levels(mono));
  }
  double smallest = 1e9;
  int a = -1, b = -1;
  for (int i = 0; i < FactoryDirectoryCount; i++)
    for (int j = i + 1; j < FactoryDirectoryCount; j++) {
      double d = Distance(prints[i], prints[j]);
      EXPECT_GT(d, Threshold) << FactoryDirectory[i].path << " and " << FactoryDirectory[j].path;
      if (d < smallest) smallest = d, a = i, b = j;
    }
  printf("smallest fingerprint distance %.2f dB: %s / %s\n", smallest, FactoryDirectory[a].path, FactoryDirectory[b].path);

  // The sheet: one 250 × 60 cell per patch, its level curve from -60 to 0 dB.
  const int cellW = 250, cellH = 60, columns = 5;
  // Rounds up so that a partly filled last row still gets its space.
  int rows = (FactoryDirectoryCount + columns - 1) / columns;
  int width = columns * cellW, height = rows * cellH;
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, 0xff202020);
  for (int p = 0; p < FactoryDirectoryCount; p++) {
    int x0 = (p % columns) * cellW, y0 = (p / columns) * cellH;
    uint32_t colour = 0xff000000 | (0x40 + 0x30 * (p % 5)) << 16 | 0xc0 << 8 | (0xff - 0x20 * (p % 7));
    // Each cell draws only its left and top edge; the next cell's edges close it.
    for (int y = 0; y < cellH; y++) pixels[static_cast<size_t>(y0 + y) * width + x0] = 0xff606060;
    for (int x = 0; x < cellW; x++) pixels[static_cast<size_t>(y0) * width + x0 + x] = 0xff606060;
    const std::vector<double> &curve = curves[p];
    for (int x = 1; x < cellW; x++) {
      // Scales the column to the curve's length: with 250 levels and 250 columns each pixel is one
      // 10 ms frame. x stays below cellW, so the index stays inside the curve.
      size_t i = static_cast<size_t>(x) * curve.size() / cellW;
      double level = fmax(fmin(curve[i], 0.0), -60.0);
      // 0 dB gives row 1, -30 dB row 30 and -60 dB row 59, the last of the cell, so the top edge
      // is never painted over.
      int top = static_cast<int>((-level / 60.0) * (cellH - 2)) + 1;
      for (int y = top; y < cellH; y++) pixels[static_cast<size_t>(y0 + y) * width + x0 + x] = colour;
    }
  }
  std::string folder = std::string(SOLVANE_BINARY_DIR) + "/contact-sheets";
  // The result is ignored because the folder may already exist; if it can't be made, writing the
  // image fails and the next line reports it.
  mkdir(folder.c_str(), 0775);
  EXPECT_TRUE(PNGWriteFile((folder + "/factory_patches.png").c_str(), pixels.data(), width, height, false));
}

}  // namespace
