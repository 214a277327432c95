// solvane_layoutgen: turns the main page's layout source into the interface file
// the editor parses and the table of painted page art the skin painter draws.
#include <ctype.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

// ====== Reading the source ======

// One line of the source: its words, quoted texts kept whole (without quotes).
struct SourceLine {
  int number;
  std::vector<std::string> words;
  std::vector<bool> quoted;
};

struct Variable {
  std::string name;
  int value;
};

struct Generator {
  const char *path;
  std::vector<SourceLine> lines;
  std::vector<Variable> variables;
  int originX = 0, originY = 0;
  int pageWidth = 0, pageHeight = 0;
  std::string interface;
  std::string art;
  int artCount = 0;
  int unitOriginX = 0, unitOriginY = 0;
  std::string unitArt;
  int unitArtCount = 0;
};

bool Fail(const Generator *g, int line, const char *why) {
  fprintf(stderr, "layoutgen: %s:%d: %s\n", g->path, line, why);
  return false;
}

bool LineSplit(const char *text, int number, SourceLine *out, const Generator *g) {
  out->number = number;
  const char *p = text;
  while (*p) {
    while (*p == ' ' || *p == '\t') p++;
    if (!*p || *p == '#') break;
    std::string word;
    bool quoted = false;
    while (*p && *p != ' ' && *p != '\t') {
      if (*p == '"') {
        const char *end = strchr(p + 1, '"');
        if (!end) return Fail(g, number, "a quoted text is not closed");
        word.append(p + 1, end);
        quoted = true;
        p = end + 1;
      } else {
        word.push_back(*p++);
      }
    }
    out->words.push_back(word);
    out->quoted.push_back(quoted);
  }
  return true;
}

bool SourceRead(Generator *g) {
  FILE *file = fopen(g->path, "rb");
  if (!file) {
    fprintf(stderr, "layoutgen: %s: %s\n", g->path, strerror(errno));
    return false;
  }
  char row[1024];
  int number = 0;
  bool ok = true;
  while (ok && fgets(row, sizeof(row), file)) {
    number++;
    size_t length = strlen(row);
    while (length > 0 && (row[length - 1] == '\n' || row[length - 1] == '\r')) row[--length] = 0;
    SourceLine line;
    ok = LineSplit(row, number, &line, g);
    if (ok && !line.words.empty()) g->lines.push_back(line);
  }
  fclose(file);
  return ok;
}

// ====== Expressions in braces ======

// Integers with + - * and parentheses over the repeat variables.
struct Expression {
  const char *p;
  const Generator *g;
  bool ok;
};

int ExpressionSum(Expression *e);

int ExpressionOperand(Expression *e) {
  while (*e->p == ' ') e->p++;
  if (*e->p == '(') {
    e->p++;
    int value = ExpressionSum(e);
    if (*e->p == ')') {
      e->p++;
    } else {
      e->ok = false;
    }
    return value;
  }
  if (isdigit(static_cast<unsigned char>(*e->p))) return static_cast<int>(strtol(e->p, const_cast<char **>(&e->p), 10));
  std::string name;
  while (isalnum(static_cast<unsigned char>(*e->p)) || *e->p == '_') name.push_back(*e->p++);
  for (size_t i = e->g->variables.size(); i-- > 0;)
    if (e->g->variables[i].name == name) return e->g->variables[i].value;
  e->ok = false;
  return 0;
}

int ExpressionProduct(Expression *e) {
  int value = ExpressionOperand(e);
  for (;;) {
    while (*e->p == ' ') e->p++;
    if (*e->p != '*') return value;
    e->p++;
    value *= ExpressionOperand(e);
  }
}

int ExpressionSum(Expression *e) {
  int value = ExpressionProduct(e);
  for (;;) {
    while (*e->p == ' ') e->p++;
    if (*e->p != '+' && *e->p != '-') return value;
    bool minus = *e->p++ == '-';
    int next = ExpressionProduct(e);
    value = minus ? value - next : value + next;
  }
}

// The word with every {expression} replaced by its value.
bool WordExpand(const Generator *g, int line, const std::string &word, std::string *out) {
  out->clear();
  for (size_t i = 0; i < word.size(); i++) {
    if (word[i] != '{') {
      out->push_back(word[i]);
      continue;
    }
    size_t close = word.find('}', i);
    if (close == std::string::npos) return Fail(g, line, "a brace is not closed");
    std::string inner = word.substr(i + 1, close - i - 1);
    // {instance E}: the name suffix of effect instance E: none, " (2)" or " (3)".
    bool suffix = inner.compare(0, 9, "instance ") == 0;
    Expression e = {inner.c_str() + (suffix ? 9 : 0), g, true};
    int value = ExpressionSum(&e);
    if (!e.ok || *e.p) return Fail(g, line, "expected an expression of numbers and repeat variables");
    if (!suffix) {
      *out += std::to_string(value);
    } else if (value > 0) {
      *out += " (" + std::to_string(value + 1) + ")";
    }
    i = close;
  }
  return true;
}

bool NumberRead(const Generator *g, int line, const std::string &word, int *value) {
  std::string text;
  if (!WordExpand(g, line, word, &text)) return false;
  char *end = nullptr;
  long v = strtol(text.c_str(), &end, 10);
  if (text.empty() || *end) return Fail(g, line, "expected a number");
  *value = static_cast<int>(v);
  return true;
}

// ====== Outputs ======

// An interface-file value: a word as it is, anything else quoted.
std::string InterfaceValue(const std::string &value) {
  bool word = !value.empty();
  for (char c : value)
    if (!isalnum(static_cast<unsigned char>(c)) && c != '_') word = false;
  return word ? value : "\"" + value + "\"";
}

// The text as the inside of a C++ string literal.
std::string Escaped(const std::string &text) {
  std::string escaped;
  for (char c : text) {
    if (c == '"' || c == '\\') escaped.push_back('\\');
    escaped.push_back(c);
  }
  return escaped;
}

void ArtAppend(Generator *g, const char *kind, int x, int y, int w, int h, const std::string &text) {
  char row[600];
  snprintf(row, sizeof(row), "    {%s, %d, %d, %d, %d, L\"%s\"},\n", kind, x, y, w, h, Escaped(text).c_str());
  g->art += row;
  g->artCount++;
}

struct ArtKind {
  const char *word;
  const char *identifier;
  bool hasText;
};

const ArtKind ArtKinds[] = {
    {"card", "PAGE_ART_CARD", true},
    {"well", "PAGE_ART_WELL", false},
    {"heading", "PAGE_ART_HEADING", true},
    {"label", "PAGE_ART_LABEL", true},
    {"text", "PAGE_ART_TEXT", true},
    {"frame", "PAGE_ART_FRAME", false},
    {"lcd", "PAGE_ART_LCD", false},
    {"arrow_left", "PAGE_ART_ARROW_LEFT", false},
    {"arrow_right", "PAGE_ART_ARROW_RIGHT", false},
    {"arrow_down", "PAGE_ART_ARROW_DOWN", false},
    {"divider", "PAGE_ART_DIVIDER", false},
    {"logo", "PAGE_ART_LOGO", true},
};

bool RectangleRead(Generator *g, const SourceLine &line, size_t first, int r[4]) {
  if (line.words.size() < first + 4) return Fail(g, line.number, "expected X Y W H");
  for (int i = 0; i < 4; i++)
    if (!NumberRead(g, line.number, line.words[first + i], &r[i])) return false;
  r[0] += g->originX;
  r[1] += g->originY;
  if (r[2] <= 0 || r[3] <= 0 || r[0] < 0 || r[1] < 0 || r[0] + r[2] > g->pageWidth || r[1] + r[3] > g->pageHeight)
    return Fail(g, line.number, "the rectangle does not lie inside the page");
  return true;
}

struct UnitName {
  const char *word;
  const char *identifier;
  int width, height;  // the unit background's size
};

const UnitName UnitNames[] = {
    {"envelope", "PAGE_UNIT_ENVELOPE", 690, 152},
    {"math", "PAGE_UNIT_MATH", 690, 152},
    {"matrix", "PAGE_UNIT_MATRIX", 690, 152},
    {"lfo", "PAGE_UNIT_LFO", 610, 152},
    {"trancegate", "PAGE_UNIT_TRANCEGATE", 347, 76},
    {"five_band_eq", "PAGE_UNIT_FIVE_BAND_EQ", 347, 76},
    {"bitcrusher", "PAGE_UNIT_BITCRUSHER", 347, 76},
    {"flanger", "PAGE_UNIT_FLANGER", 347, 76},
    {"pattern_delay", "PAGE_UNIT_PATTERN_DELAY", 347, 76},
    {"delay_line", "PAGE_UNIT_DELAY_LINE", 347, 76},
};

const UnitName *UnitNamed(const std::string &word) {
  for (const UnitName &u : UnitNames)
    if (word == u.word) return &u;
  return nullptr;
}

// One piece of a unit background's art at image coordinates; a piece given
// again (every envelope shares one background) is listed once.
bool UnitArtAppend(Generator *g, int line, const UnitName *unit, const int r[4], const std::string &text,
                   const char *style) {
  if (r[2] <= 0 || r[3] <= 0 || r[0] < 0 || r[1] < 0 || r[0] + r[2] > unit->width || r[1] + r[3] > unit->height)
    return Fail(g, line, "the art does not lie inside the unit's background");
  char row[600];
  snprintf(row, sizeof(row), "    {%s, %s, %d, %d, %d, %d, L\"%s\"},\n", unit->identifier, style, r[0], r[1], r[2],
           r[3], Escaped(text).c_str());
  if (g->unitArt.find(row) != std::string::npos) return true;
  g->unitArt += row;
  g->unitArtCount++;
  return true;
}

// unit_section / unit_well / unit_divider UNIT X Y W H: a raised face, a
// sunken area or a thin line painted into the unit's background image, at
// image coordinates (no origin is added).
bool UnitShapeLine(Generator *g, const SourceLine &line, const char *style) {
  if (line.words.size() != 6) return Fail(g, line.number, ("expected '" + line.words[0] + " UNIT X Y W H'").c_str());
  const UnitName *unit = UnitNamed(line.words[1]);
  if (!unit) return Fail(g, line.number, "unknown unit");
  int r[4];
  for (int i = 0; i < 4; i++)
    if (!NumberRead(g, line.number, line.words[2 + i], &r[i])) return false;
  return UnitArtAppend(g, line.number, unit, r, "", style);
}

// unit_label UNIT X Y W H TEXT [left]: a control's name painted into the
// unit's background image, at image coordinates (no origin is added).
bool UnitLabelLine(Generator *g, const SourceLine &line) {
  if (line.words.size() != 7 && !(line.words.size() == 8 && line.words[7] == "left"))
    return Fail(g, line.number, "expected 'unit_label UNIT X Y W H TEXT [left]'");
  const UnitName *unit = UnitNamed(line.words[1]);
  if (!unit) return Fail(g, line.number, "unknown unit");
  int r[4];
  for (int i = 0; i < 4; i++)
    if (!NumberRead(g, line.number, line.words[2 + i], &r[i])) return false;
  return UnitArtAppend(g, line.number, unit, r, line.words[6],
                       line.words.size() == 8 ? "PAGE_UNIT_ART_TEXT" : "PAGE_UNIT_ART_LABEL");
}

// element NAME X Y W H [key=value | flag | framed | framed=UNIT]...
bool ElementLine(Generator *g, const SourceLine &line) {
  int r[4];
  if (line.words.size() < 2) return Fail(g, line.number, "expected 'element NAME X Y W H ...'");
  if (!RectangleRead(g, line, 2, r)) return false;
  std::string statement = line.words[1] + ": x = " + std::to_string(r[0]) + " y = " + std::to_string(r[1]) +
                          " w = " + std::to_string(r[2]) + " h = " + std::to_string(r[3]);
  for (size_t i = 6; i < line.words.size(); i++) {
    std::string word;
    if (!WordExpand(g, line.number, line.words[i], &word)) return false;
    if (word == "framed") {
      ArtAppend(g, "PAGE_ART_FRAME", r[0], r[1], r[2], r[3], "");
      continue;
    }
    // framed=UNIT: the frame goes into that unit's background, which lies
    // at the unit origin; a curve editor's frame is the box the curve is drawn in.
    if (word.compare(0, 7, "framed=") == 0) {
      const UnitName *unit = UnitNamed(word.substr(7));
      if (!unit) return Fail(g, line.number, "unknown unit");
      int inUnit[4] = {r[0] - g->unitOriginX, r[1] - g->unitOriginY, r[2], r[3]};
      const char *style = line.words[1] == "curve_editor" ? "PAGE_UNIT_ART_CURVE" : "PAGE_UNIT_ART_FRAME";
      if (!UnitArtAppend(g, line.number, unit, inUnit, "", style)) return false;
      continue;
    }
    size_t equals = word.find('=');
    if (equals == std::string::npos) {
      statement += " " + word;
    } else {
      if (equals == 0) return Fail(g, line.number, "a value without a key");
      statement += " " + word.substr(0, equals) + " = " + InterfaceValue(word.substr(equals + 1));
    }
  }
  g->interface += statement + ";\n";
  return true;
}

// preview ID X Y W H COLOUR: a preview slot and the frame around it.
bool PreviewLine(Generator *g, const SourceLine &line) {
  int id, r[4];
  if (line.words.size() != 7) return Fail(g, line.number, "expected 'preview ID X Y W H COLOUR'");
  if (!NumberRead(g, line.number, line.words[1], &id) || !RectangleRead(g, line, 2, r)) return false;
  char row[300];
  snprintf(row, sizeof(row), "preview_configuration: id = %d x = %d y = %d w = %d h = %d color = %s;\n", id, r[0], r[1],
           r[2], r[3], line.words[6].c_str());
  g->interface += row;
  ArtAppend(g, "PAGE_ART_FRAME", r[0] - 2, r[1] - 2, r[2] + 4, r[3] + 4, "");
  return true;
}

bool ArtLine(Generator *g, const SourceLine &line, const ArtKind &kind) {
  int r[4];
  size_t words = kind.hasText ? 6 : 5;
  if (line.words.size() != words)
    return Fail(g, line.number, kind.hasText ? "expected X Y W H TEXT" : "expected X Y W H");
  if (!RectangleRead(g, line, 1, r)) return false;
  std::string text;
  if (kind.hasText && !WordExpand(g, line.number, line.words[5], &text)) return false;
  ArtAppend(g, kind.identifier, r[0], r[1], r[2], r[3], text);
  return true;
}

bool LinesRun(Generator *g, size_t first, size_t end);

// repeat VAR COUNT DX DY { ... }: the body COUNT times, VAR counting from 0,
// the origin moved by (DX, DY) each time.
bool RepeatRun(Generator *g, size_t at, size_t *next) {
  const SourceLine &line = g->lines[at];
  int count, dx, dy;
  if (line.words.size() != 6 || line.words[5] != "{")
    return Fail(g, line.number, "expected 'repeat VAR COUNT DX DY {'");
  if (!NumberRead(g, line.number, line.words[2], &count) || !NumberRead(g, line.number, line.words[3], &dx) ||
      !NumberRead(g, line.number, line.words[4], &dy))
    return false;
  size_t close = at + 1;
  for (int depth = 1; close < g->lines.size(); close++) {
    const std::vector<std::string> &w = g->lines[close].words;
    if (w[0] == "repeat") depth++;
    if (w[0] == "}" && --depth == 0) break;
  }
  if (close >= g->lines.size()) return Fail(g, line.number, "the repeat is not closed");
  int x = g->originX, y = g->originY;
  for (int i = 0; i < count; i++) {
    g->variables.push_back({line.words[1], i});
    g->originX = x + i * dx;
    g->originY = y + i * dy;
    bool ok = LinesRun(g, at + 1, close);
    g->variables.pop_back();
    if (!ok) return false;
  }
  g->originX = x;
  g->originY = y;
  *next = close + 1;
  return true;
}

bool LinesRun(Generator *g, size_t first, size_t end) {
  for (size_t i = first; i < end;) {
    const SourceLine &line = g->lines[i];
    const std::string &kind = line.words[0];
    bool ok = true;
    size_t next = i + 1;
    if (kind == "page") {
      ok = line.words.size() == 3 && NumberRead(g, line.number, line.words[1], &g->pageWidth) &&
           NumberRead(g, line.number, line.words[2], &g->pageHeight);
      if (!ok) return Fail(g, line.number, "expected 'page WIDTH HEIGHT'");
    } else if (g->pageWidth <= 0) {
      return Fail(g, line.number, "the page size comes first");
    } else if (kind == "origin") {
      if (line.words.size() != 3) return Fail(g, line.number, "expected 'origin X Y'");
      int x = 0, y = 0;
      ok = NumberRead(g, line.number, line.words[1], &x) && NumberRead(g, line.number, line.words[2], &y);
      g->originX = x;
      g->originY = y;
    } else if (kind == "element") {
      ok = ElementLine(g, line);
    } else if (kind == "preview") {
      ok = PreviewLine(g, line);
    } else if (kind == "unit_label") {
      ok = UnitLabelLine(g, line);
    } else if (kind == "unit_section") {
      ok = UnitShapeLine(g, line, "PAGE_UNIT_ART_SECTION");
    } else if (kind == "unit_well") {
      ok = UnitShapeLine(g, line, "PAGE_UNIT_ART_WELL");
    } else if (kind == "unit_divider") {
      ok = UnitShapeLine(g, line, "PAGE_UNIT_ART_DIVIDER");
    } else if (kind == "unit_origin") {
      if (line.words.size() != 3) return Fail(g, line.number, "expected 'unit_origin X Y'");
      ok = NumberRead(g, line.number, line.words[1], &g->unitOriginX) &&
           NumberRead(g, line.number, line.words[2], &g->unitOriginY);
    } else if (kind == "repeat") {
      ok = RepeatRun(g, i, &next);
    } else if (kind == "unedited") {
      ok = line.words.size() == 3 && line.quoted[2];
      if (!ok) return Fail(g, line.number, "expected 'unedited ROWS \"REASON\"'");
    } else if (kind == "}") {
      return Fail(g, line.number, "a closing brace without a repeat");
    } else {
      const ArtKind *art = nullptr;
      for (const ArtKind &k : ArtKinds)
        if (kind == k.word) art = &k;
      if (!art) return Fail(g, line.number, "unknown statement");
      ok = ArtLine(g, line, *art);
    }
    if (!ok) return false;
    i = next;
  }
  return true;
}

bool FileWrite(const char *path, const std::string &text) {
  FILE *file = fopen(path, "wb");
  if (!file) {
    fprintf(stderr, "layoutgen: %s: %s\n", path, strerror(errno));
    return false;
  }
  bool ok = fwrite(text.data(), 1, text.size(), file) == text.size();
  ok = fclose(file) == 0 && ok;
  if (!ok) fprintf(stderr, "layoutgen: %s: write failed\n", path);
  return ok;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: solvane_layoutgen LAYOUT INTERFACE_OUT ART_OUT\n");
    return 2;
  }
  Generator g;
  g.path = argv[1];
  g.interface =
      "# The editor's main page, written by tools/layoutgen from resources/layout/main.layout; do not edit.\n";
  if (!SourceRead(&g) || !LinesRun(&g, 0, g.lines.size())) return 1;
  if (g.pageWidth <= 0) {
    fprintf(stderr, "layoutgen: %s: no page size\n", g.path);
    return 1;
  }
  std::string art =
      "// The main page's painted art, written by tools/layoutgen from\n"
      "// resources/layout/main.layout; do not edit.\n"
      "#include \"tools/skinpainter/page_art.h\"\n\n"
      "const PageArt PageArtItems[] = {\n" +
      g.art + "};\nconst int PageArtCount = " + std::to_string(g.artCount) +
      ";\n\nconst PageUnitArt PageUnitArtItems[] = {\n" + g.unitArt +
      "};\nconst int PageUnitArtCount = " + std::to_string(g.unitArtCount) + ";\n";
  if (!FileWrite(argv[2], g.interface) || !FileWrite(argv[3], art)) return 1;
  return 0;
}
