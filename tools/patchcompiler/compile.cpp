// Compiles a factory patch source: a default patch record and per-patch data
// changed line by line, normalised and written as a ".synthpatch" file.
#include "tools/patchcompiler/compile.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "content/patch.h"
#include "engine/parameter_table.h"
#include "engine/patch_extras.h"
#include "tools/render/score.h"

namespace {

bool CompileFail(std::string *error, int line, const std::string &what) {
  *error = "line " + std::to_string(line) + ": " + what;
  return false;
}

// Carriage return is among the stripped characters, so sources with CRLF line ends parse the same
// as those with LF.
std::string Trim(const std::string &text) {
  size_t start = text.find_first_not_of(" \t\r");
  if (start == std::string::npos) return "";
  size_t end = text.find_last_not_of(" \t\r");
  return text.substr(start, end - start + 1);
}

// Takes hexadecimal after 0x or 0X, else hands the trimmed text to ScoreDecimalParse; "0xFF" gives
// 255. A bare "0x" is too short for the hex branch and goes to the decimal parser.
bool Number(const std::string &text, double *value) {
  std::string trimmed = Trim(text);
  if (trimmed.size() > 2 && trimmed[0] == '0' && (trimmed[1] == 'x' || trimmed[1] == 'X')) {
    char *end = nullptr;
    unsigned long parsed = strtoul(trimmed.c_str() + 2, &end, 16);
    // The whole token must be hex digits: for "0x1G" the parse stops at G, *end is not zero and
    // the number is refused.
    if (!end || *end) return false;
    *value = static_cast<double>(parsed);
    return true;
  }
  return !trimmed.empty() && ScoreDecimalParse(trimmed.data(), trimmed.size(), value);
}

// Numbers separated by spaces and commas.
bool Numbers(const std::string &text, std::vector<double> *values) {
  std::string token;
  // Runs one step past the end, where a made-up space flushes the last token. Empty text therefore
  // succeeds with no values, and callers must check the count themselves.
  for (size_t i = 0; i <= text.size(); i++) {
    char c = i < text.size() ? text[i] : ' ';
    if (c == ' ' || c == ',' || c == '\t') {
      if (token.empty()) continue;
      double value;
      if (!Number(token, &value)) return false;
      values->push_back(value);
      token.clear();
    } else {
      token.push_back(c);
    }
  }
  return true;
}

// "KEYWORD N = rest": the index N and the rest.
bool Indexed(const std::string &row, size_t keyword, int limit, int *index, std::string *rest) {
  size_t equals = row.find('=');
  if (equals == std::string::npos) return false;
  double value;
  // The range test comes before the casts, so they only see values that fit an int. A fractional
  // index such as 2.5 is refused rather than rounded.
  if (!Number(row.substr(keyword, equals - keyword), &value) || value < 0 || value >= limit ||
      value != static_cast<int>(value))
    return false;
  *index = static_cast<int>(value);
  *rest = row.substr(equals + 1);
  return true;
}

// Builds and checks the new points in a separate block, so a refused line leaves the curve as it
// was. Values come in threes: six numbers make two points.
bool CurveFromNumbers(Curve *curve, const std::vector<double> &values) {
  if (values.size() % 3 != 0) return false;
  size_t count = values.size() / 3;
  if (count < CURVE_POINTS_MIN || count > CURVE_POINTS_MAX) return false;
  CurvePoint *points = static_cast<CurvePoint *>(calloc(count, sizeof(CurvePoint)));
  if (!points) return false;
  for (size_t i = 0; i < count; i++) {
    points[i] = {static_cast<float>(values[3 * i]), static_cast<float>(values[3 * i + 1]),
                 static_cast<float>(values[3 * i + 2])};
    // Points must be in order of x, but equal neighbours pass, so 0, 0.5, 0.5, 1 is allowed and
    // gives a jump at 0.5. The test asks for what is valid, so a NaN fails it too.
    bool inside = points[i].x >= 0 && points[i].x <= 1 && points[i].y >= 0 && points[i].y <= 1 &&
                  points[i].curvature >= -CURVE_CURVATURE_MAX && points[i].curvature <= CURVE_CURVATURE_MAX &&
                  (i == 0 || points[i].x >= points[i - 1].x);
    if (!inside) {
      free(points);
      return false;
    }
  }
  // The old points are released only now that every new one has passed; from here the curve holds
  // the new block.
  CurveRelease(curve);
  curve->points = points;
  curve->count = static_cast<uint16_t>(count);
  CurveChanged(curve);
  return true;
}

// Tries each keyword in turn, with its trailing space as part of the match, and treats whatever is
// left as a parameter assignment. A misspelled keyword is therefore reported by
// ParameterAssignmentParse. The row must already be trimmed.
bool CompileLine(const std::string &row, int line, PatchFileHeader *header, PatchExtras *extras,
                 std::string *error) {
  int index;
  std::string rest;
  std::vector<double> values;
  if (row.compare(0, 7, "author ") == 0 || row.compare(0, 5, "text ") == 0) {
    bool author = row[0] == 'a';
    std::string text = Trim(row.substr(author ? 7 : 5));
    size_t size = author ? sizeof(extras->author) : sizeof(extras->text);
    // A text that exactly fills the field is refused too, which keeps at least one zero byte after
    // it.
    if (text.size() >= size) return CompileFail(error, line, "text too long");
    char *target = author ? extras->author : extras->text;
    // Clearing the whole field first keeps a second, shorter line from leaving the tail of the
    // first behind.
    memset(target, 0, size);
    memcpy(target, text.data(), text.size());
    return true;
  }
  if (row.compare(0, 6, "curve ") == 0) {
    if (!Indexed(row, 6, CURVE_COUNT, &index, &rest) || !Numbers(rest, &values) ||
        !CurveFromNumbers(&extras->curves[index], values))
      return CompileFail(error, line, "expected 'curve N = X Y C, ...' with 2 or more points inside 0..1");
    return true;
  }
  if (row.compare(0, 5, "loop ") == 0) {
    // The point is checked against the count the curve has at this moment, so a loop line meant
    // for new points must follow their curve line.
    if (!Indexed(row, 5, CURVE_COUNT, &index, &rest) || !Numbers(rest, &values) || values.size() != 1 ||
        values[0] < 0 || values[0] >= extras->curves[index].count)
      return CompileFail(error, line, "expected 'loop N = POINT' naming a point of the curve");
    extras->curves[index].loopStart = static_cast<uint16_t>(values[0]);
    CurveChanged(&extras->curves[index]);
    return true;
  }
  if (row.compare(0, 5, "mask ") == 0) {
    if (!Indexed(row, 5, PATCH_EFFECT_INSTANCE_COUNT, &index, &rest) || !Numbers(rest, &values) ||
        values.size() != 2 || values[0] < 0 || values[0] > 0xFFFF || values[1] < 0 || values[1] > 0xFFFF)
      return CompileFail(error, line, "expected 'mask I = LEFT RIGHT' of 16 bits each");
    extras->trancegateMasks[index][0] = static_cast<uint16_t>(values[0]);
    extras->trancegateMasks[index][1] = static_cast<uint16_t>(values[1]);
    return true;
  }
  if (row.compare(0, 7, "levels ") == 0) {
    if (!Indexed(row, 7, PATCH_EFFECT_INSTANCE_COUNT, &index, &rest) || !Numbers(rest, &values) ||
        values.size() != PATTERN_DELAY_STEP_COUNT * PATTERN_DELAY_CHANNEL_COUNT)
      return CompileFail(error, line, "expected 'levels I = L R, ...' for all 16 steps");
    // Values alternate between the two channels of a step: i = 5 lands in step 2, channel 1.
    // Levels before a bad one are already stored, but the failed compile discards the whole
    // record.
    for (size_t i = 0; i < values.size(); i++) {
      if (!(values[i] >= 0 && values[i] <= 1)) return CompileFail(error, line, "a level lies outside 0..1");
      extras->patternDelayLevels[index][i / 2][i % 2] = static_cast<float>(values[i]);
    }
    return true;
  }
  ParameterAssignment assignment;
  std::string why;
  if (!ParameterAssignmentParse(row.data(), row.size(), &assignment, &why)) return CompileFail(error, line, why);
  // Stored as parsed; PatchSourceCompile normalises all values after the last line. When a
  // parameter is named twice, the later line wins.
  header->program.data[assignment.index] = assignment.value;
  return true;
}

}  // namespace

// Fills a header with defaults, applies the source rows in order, then writes header and extras
// one after the other into bytes. A fault in a source line leaves bytes untouched.
bool PatchSourceCompile(const std::string &source, const std::string &name, std::string *bytes, std::string *error) {
  if (name.empty() || name.size() >= PATCH_NAME_SIZE) return CompileFail(error, 0, "the patch name is empty or too long");
  PatchFileHeader *header = static_cast<PatchFileHeader *>(calloc(1, sizeof(PatchFileHeader)));
  PatchExtras *extras = PatchExtrasCreate();
  if (!header || !extras) {
    free(header);
    PatchExtrasDestroy(&extras);
    return CompileFail(error, 0, "out of memory");
  }
  header->magic = MAGIC_PATCH_FILE;
  header->version = PATCH_VERSION;
  // The header came zeroed from calloc, so the bytes after the copied name remain zero.
  memcpy(header->program.name, name.data(), name.size());
  for (int32_t i = 0; i < PARAMETER_COUNT; i++) header->program.data[i] = ParameterTable[i].defaultValue;
  bool good = true;
  size_t start = 0;
  for (int line = 1; good && start < source.size(); line++) {
    size_t end = source.find('\n', start);
    // A last line without a newline ends at the text's end; start then moves past the size and
    // stops the loop.
    if (end == std::string::npos) end = source.size();
    std::string row = Trim(source.substr(start, end - start));
    start = end + 1;
    // Skipped rows still advance the line number, so messages match the source. Only a '#' that
    // opens the row makes a comment; a later one is passed on with the row.
    if (row.empty() || row[0] == '#') continue;
    good = CompileLine(row, line, header, extras, error);
  }
  if (good) {
    // The same rule every loader applies, so the file holds what will play.
    for (int32_t i = 0; i < PARAMETER_COUNT; i++)
      header->program.data[i] = ParameterNormaliseValue(i, header->program.data[i]);
    MemoryStream stream = {};
    StreamCallbacks writer = MemoryStreamWriter(&stream);
    // Zero means success here. On failure CompileFail sets the message and its false becomes the
    // result.
    good = PatchExtrasSave(extras, &writer) == 0 || CompileFail(error, 0, "the per-patch data could not be written");
    // The header goes out as its memory image, so a change to the layout of PatchFileHeader
    // changes the file format.
    bytes->assign(reinterpret_cast<const char *>(header), sizeof(PatchFileHeader));
    if (good) bytes->append(reinterpret_cast<const char *>(stream.data), stream.position);
    MemoryStreamFree(&stream);
  }
  free(header);
  PatchExtrasDestroy(&extras);
  return good;
}
