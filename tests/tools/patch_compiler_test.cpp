// The factory patch source compiler: values by name, curves, masks, levels
// and author reaching the written patch file; faults reported by line.
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "content/patch.h"
#include "engine/parameter_table.h"
#include "engine/patch_extras.h"
#include "tools/patchcompiler/compile.h"

namespace {

// Compiles patch sources held in strings and checks either the resulting bytes or the error text,
// with no files involved. For a good source the bytes are split again into the fixed header and
// the per-patch data behind it, which the engine's own loader reads. Parameter values are then
// found by name through the parameter table, so the checks don't depend on its order. For bad
// sources a fragment of the message is enough.
int32_t IndexOf(const char *name) {
  for (int32_t i = 0; i < PARAMETER_COUNT; i++)
    if (strcmp(ParameterTable[i].name, name) == 0) return i;
  // Callers use the result as an array index without checking it, so the names they pass have to
  // be in the table.
  return -1;
}

// The header and per-patch data of compiled bytes.
struct Compiled {
  PatchFileHeader header;
  PatchExtras *extras = nullptr;
  // Runs on an early return from a failed ASSERT as well, so the loaded data is released on that
  // path too.
  ~Compiled() { PatchExtrasDestroy(&extras); }
};

bool Read(const std::string &bytes, Compiled *compiled) {
  // Keeps the copy below within the bytes and the size subtraction from wrapping round.
  if (bytes.size() < sizeof(PatchFileHeader)) return false;
  memcpy(&compiled->header, bytes.data(), sizeof(PatchFileHeader));
  MemoryStream stream = MemoryStreamForReading(reinterpret_cast<const uint8_t *>(bytes.data()) + sizeof(PatchFileHeader),
                                               bytes.size() - sizeof(PatchFileHeader));
  StreamCallbacks reader = MemoryStreamReader(&stream);
  // Loading must end exactly at the last byte; left-over bytes count as a failure.
  return PatchExtrasLoad(&compiled->extras, &reader) == 0 && stream.position == stream.capacity;
}

}  // namespace

TEST(PatchCompiler, EveryKindOfLineReachesThePatchFile) {
  // Spacing varies on purpose: indented, trailing blanks, and "=" with none around it. The mask
  // gives one value twice, in hexadecimal and in decimal (0x1234 = 4660).
  std::string source =
      "# a comment\n"
      "author Solvane factory\n"
      "text carried along\n"
      "Filter Cutoff = 0.25\n"
      "  Filter Resonance=1.5  \n"
      "Master Mono = 1\n"
      "curve 3 = 0 0 0, 0.5 1 2.5, 1 0.25 -3\n"
      "loop 3 = 1\n"
      "mask 2 = 0x1234 4660\n"
      "levels 1 = 1 0, 0.5 0.5, 0 0, 0 0, 0 0, 0 0, 0 0, 0 0, 0 0, 0 0, 0 0, 0 0, 0 0, 0 0, 0 0, 0.1 0.2\n";
  std::string bytes, error;
  ASSERT_TRUE(PatchSourceCompile(source, "LD Test", &bytes, &error)) << error;
  Compiled compiled;
  ASSERT_TRUE(Read(bytes, &compiled));
  EXPECT_EQ(compiled.header.magic, MAGIC_PATCH_FILE);
  EXPECT_EQ(compiled.header.version, PATCH_VERSION);
  EXPECT_STREQ(compiled.header.program.name, "LD Test");
  const float *data = compiled.header.program.data;
  EXPECT_FLOAT_EQ(data[IndexOf("Filter Cutoff")], 0.25f);
  EXPECT_FLOAT_EQ(data[IndexOf("Filter Resonance")], 1.0f);  // clamped as every loader would
  EXPECT_FLOAT_EQ(data[IndexOf("Master Mono")], 1.0f);
  // A parameter the source doesn't mention keeps its table default rather than 0.
  EXPECT_FLOAT_EQ(data[IndexOf("Master Volume")], ParameterTable[IndexOf("Master Volume")].defaultValue);
  // Slots past the last parameter must be written as zeros, not left with stray values.
  for (int i = PARAMETER_COUNT; i < PATCH_DATA_COUNT; i++) ASSERT_EQ(data[i], 0.0f) << i;
  const Curve &curve = compiled.extras->curves[3];
  ASSERT_EQ(curve.count, 3);
  EXPECT_EQ(curve.loopStart, 1);
  // Points are written as x, y, curvature, so "0.5 1 2.5" puts 2.5 here.
  EXPECT_FLOAT_EQ(curve.points[1].curvature, 2.5f);
  EXPECT_FLOAT_EQ(curve.points[2].y, 0.25f);
  EXPECT_EQ(compiled.extras->trancegateMasks[2][0], 0x1234);
  EXPECT_EQ(compiled.extras->trancegateMasks[2][1], 0x1234);
  EXPECT_FLOAT_EQ(compiled.extras->patternDelayLevels[1][0][0], 1.0f);
  // Indexed by the number in the line, the step, and the place in the pair: step 15 is "0.1 0.2",
  // so place 1 is 0.2.
  EXPECT_FLOAT_EQ(compiled.extras->patternDelayLevels[1][15][1], 0.2f);
  EXPECT_STREQ(compiled.extras->author, "Solvane factory");
  EXPECT_STREQ(compiled.extras->text, "carried along");
}

TEST(PatchCompiler, FaultsAreReportedWithTheirLine) {
  // Some cases sit just past a limit: 0x10000 is the first value needing 17 bits, and the author
  // has 40 characters. In "mask 3 = 1 1" both values fit, so the refusal is about the index. The
  // two blank lines before the last "levels" show that empty lines are counted.
  struct Case {
    const char *source;
    const char *message;
  } cases[] = {
      {"Filter Cutoff = 0.5\nNo Such Parameter = 1\n", "line 2:"},
      {"Filter Cutoff = loud\n", "line 1:"},
      {"curve 3 = 0 0 0\n", "2 or more points"},
      {"curve 32 = 0 0 0, 1 1 0\n", "line 1:"},
      {"curve 0 = 0.5 0 0, 0.2 1 0\n", "line 1:"},  // x goes back
      {"curve 0 = 0 0 0, 1 1 25\n", "line 1:"},     // curvature beyond 20
      {"loop 0 = 3\n", "naming a point"},
      {"mask 3 = 1 1\n", "16 bits"},
      {"mask 0 = 0x10000 1\n", "16 bits"},
      {"levels 0 = 1 1\n", "all 16 steps"},
      {"\n\nlevels 0 = 2 0, 0 0, 0 0, 0 0, 0 0, 0 0, 0 0, 0 0, 0 0, 0 0, 0 0, 0 0, 0 0, 0 0, 0 0, 0 0\n", "line 3:"},
      {"author 0123456789012345678901234567890123456789\n", "too long"},
  };
  for (const Case &c : cases) {
    // Fresh for each case, so a message left by an earlier one can't satisfy the check.
    std::string bytes, error;
    EXPECT_FALSE(PatchSourceCompile(c.source, "x", &bytes, &error)) << c.source;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.source << " gave " << error;
  }
  std::string bytes, error;
  // The name is checked apart from the source: too long here, empty below.
  EXPECT_FALSE(PatchSourceCompile("", std::string(100, 'n'), &bytes, &error));
  EXPECT_FALSE(PatchSourceCompile("", "", &bytes, &error));
}
