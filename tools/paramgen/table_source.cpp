// Reading the parameter table source: lines split into columns, runs expanded
// into rows, tooltips attached, then checks across the whole table.
#include "tools/paramgen/table_source.h"

#include <set>
#include <stdio.h>

namespace {

// Where a message points. The file name is borrowed, so the string must outlive this struct;
// TableSourceParse points it at its own parameter.
struct SourceLine {
  const std::string *fileName;
  int number;
};

// The result is false on every call, so a check can print and give up in one return statement.
bool Fail(const SourceLine &at, const std::string &message) {
  fprintf(stderr, "%s:%d: %s\n", at.fileName->c_str(), at.number, message.c_str());
  return false;
}

// '\r' counts as space so that Trim also removes the end of a CRLF line. '\n' is left out because
// lines are cut there first.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsLetterOrDigit(char c) { return IsDigit(c) || IsUpper(c) || (c >= 'a' && c <= 'z'); }

std::string Trim(const std::string &text) {
  size_t first = 0, last = text.size();
  while (first < last && IsSpace(text[first])) first++;
  while (last > first && IsSpace(text[last - 1])) last--;
  return text.substr(first, last - first);
}

// Fields between separators, each trimmed.
std::vector<std::string> Split(const std::string &text, const std::string &separator) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    size_t found = text.find(separator, start);
    if (found == std::string::npos) break;
    fields.push_back(Trim(text.substr(start, found - start)));
    start = found + separator.size();
  }
  // The rest after the last separator is a field too, so the result is never empty: "" gives one
  // empty field and "a||b" split at "|" gives three.
  fields.push_back(Trim(text.substr(start)));
  return fields;
}

// A non-negative decimal integer of at most 9 digits.
bool ParseInteger(const std::string &text, int32_t *value) {
  // Nine digits reach at most 999999999, which fits int32_t, so the sum below cannot overflow.
  if (text.empty() || text.size() > 9) return false;
  int32_t result = 0;
  for (char c : text) {
    if (!IsDigit(c)) return false;
    result = result * 10 + (c - '0');
  }
  *value = result;
  return true;
}

// "N" or "FIRST-LAST" with FIRST <= LAST.
bool ParseRange(const std::string &text, int32_t *first, int32_t *last) {
  // "4-7" gives 4 and 7. "-7" fails because the part before the dash is empty, and "4 - 7" fails
  // because ParseInteger takes digits only.
  size_t dash = text.find('-');
  if (dash == std::string::npos) {
    if (!ParseInteger(text, first)) return false;
    *last = *first;
    return true;
  }
  return ParseInteger(text.substr(0, dash), first) && ParseInteger(text.substr(dash + 1), last) && *first <= *last;
}

// Digits with an optional fraction and sign, so the text is also a valid literal.
bool IsDecimal(const std::string &text) {
  // "12" and "-0.5" pass; ".5", "5.", "+1" and "1e3" do not.
  size_t i = 0;
  if (i < text.size() && text[i] == '-') i++;
  size_t digits = i;
  while (i < text.size() && IsDigit(text[i])) i++;
  if (i == digits) return false;
  if (i == text.size()) return true;
  if (text[i] != '.') return false;
  size_t fraction = ++i;
  while (i < text.size() && IsDigit(text[i])) i++;
  return i > fraction && i == text.size();
}

bool IsKindName(const std::string &text) {
  if (text.empty() || !IsUpper(text[0])) return false;
  for (char c : text)
    if (!IsUpper(c) && !IsDigit(c) && c != '_') return false;
  return true;
}

// Bytes of UTF-8 sequences fail whether char is signed (negative, below 0x20) or unsigned (above
// 0x7e). A tab inside the text fails as well.
bool IsPrintableAscii(const std::string &text) {
  for (char c : text)
    if (c < 0x20 || c > 0x7e) return false;
  return true;
}

// Checks a name or tooltip text.
bool CheckText(const SourceLine &at, const std::string &what, const std::string &text) {
  if (text.empty()) return Fail(at, "empty " + what);
  if (!IsPrintableAscii(text)) return Fail(at, what + " '" + text + "' holds a character other than printable ASCII");
  return true;
}

// "-" gives none; else an integer. allowZero is false for enable columns,
// where 0 would mean none.
bool ParseOptional(const SourceLine &at, const std::string &what, const std::string &text, int32_t none,
                   bool allowZero, int32_t *value) {
  if (text == "-") {
    *value = none;
    return true;
  }
  if (!ParseInteger(text, value)) return Fail(at, what + " '" + text + "' is neither - nor a number");
  // The caller stores 0 for "-", so a written 0 would be indistinguishable from none. Row 0
  // therefore cannot be named as an enabling row.
  if (!allowZero && *value == 0) return Fail(at, what + " 0: write - for none");
  return true;
}

// One column that a run lists once per row, or once for all rows.
bool SplitRunColumn(const SourceLine &at, const std::string &what, const std::string &text, size_t count,
                    bool sharedAllowed, std::vector<std::string> *parts) {
  *parts = Split(text, " / ");
  // The separator includes its spaces, so "A/B / C" is two parts, "A/B" and "C".
  if (parts->size() == count) return true;
  if (sharedAllowed && parts->size() == 1) {
    parts->assign(count, (*parts)[0]);
    return true;
  }
  return Fail(at, std::to_string(parts->size()) + " " + what + " for a run of " + std::to_string(count) + " rows");
}

// Turns one line into one row per index of its run. Default, steps, kind and mod are single values
// for the whole run, while names and short names must be listed for each row. Rows already
// appended stay in the table when a later one fails.
bool ParseRowLine(const SourceLine &at, const std::string &content, TableSource *table) {
  std::vector<std::string> columns = Split(content, "|");
  if (columns.size() != 9)
    return Fail(at, "expected 9 columns separated by '|', found " + std::to_string(columns.size()));

  int32_t first, last;
  if (!ParseRange(columns[0], &first, &last)) return Fail(at, "bad index '" + columns[0] + "'");
  // Each line must continue where the last one stopped, which keeps a row's index equal to its
  // position in the vector. With 12 rows read, "12-15" gives a count of 4 and the next line must
  // start at 16.
  if (first != static_cast<int32_t>(table->rows.size()))
    return Fail(at, "index " + std::to_string(first) + " out of order; expected " +
                        std::to_string(table->rows.size()));
  size_t count = static_cast<size_t>(last - first + 1);

  std::vector<std::string> names, shortNames, enables, units;
  if (!SplitRunColumn(at, "names", columns[1], count, false, &names)) return false;
  if (!SplitRunColumn(at, "short names", columns[2], count, false, &shortNames)) return false;
  if (!SplitRunColumn(at, "enable values", columns[7], count, true, &enables)) return false;
  if (!SplitRunColumn(at, "unit values", columns[8], count, true, &units)) return false;

  // Filled once with the columns the run shares; the loop below overwrites the per-row fields and
  // appends a copy each time.
  SourceRow row;
  row.line = at.number;
  row.hasTooltip = false;
  row.defaultText = columns[3];
  if (!IsDecimal(row.defaultText)) return Fail(at, "default '" + row.defaultText + "' is not a decimal number");
  // 0 stands for "-"; it cannot clash with a written number, which must be at least 2.
  row.stepCount = 0;
  if (columns[4] != "-") {
    if (!ParseInteger(columns[4], &row.stepCount) || row.stepCount < 2)
      return Fail(at, "steps '" + columns[4] + "' is neither - nor a number of at least 2");
  }
  row.kind = columns[5];
  if (!IsKindName(row.kind)) return Fail(at, "kind '" + row.kind + "' is not a kind name");
  if (columns[6] != "yes" && columns[6] != "no") return Fail(at, "mod '" + columns[6] + "' is neither yes nor no");
  row.modulatable = columns[6] == "yes" ? 1 : 0;

  for (size_t i = 0; i < count; i++) {
    row.name = names[i];
    row.shortName = shortNames[i];
    if (!CheckText(at, "name", row.name) || !CheckText(at, "short name", row.shortName)) return false;
    // CheckText has already limited the text to ASCII, so size in bytes equals the number of
    // characters.
    if (row.shortName.size() > SOURCE_SHORT_NAME_MAXIMUM)
      return Fail(at, "short name '" + row.shortName + "' is longer than " +
                          std::to_string(SOURCE_SHORT_NAME_MAXIMUM) + " characters");
    // Only the number's form is checked here, since it may name a row further down; CheckTable
    // tests that the row exists.
    if (!ParseOptional(at, "enable", enables[i], 0, false, &row.enableParameter)) return false;
    // None is -1 here because 0 is an accepted unit.
    if (!ParseOptional(at, "unit", units[i], -1, true, &row.unit)) return false;
    row.idName = TableSourceIdName(row.name);
    table->rows.push_back(row);
  }
  return true;
}

bool ParseTooltipLine(const SourceLine &at, const std::string &content, TableSource *table) {
  // Only the first bar divides the line, so the text itself may contain '|'.
  size_t bar = content.find('|');
  if (bar == std::string::npos) return Fail(at, "expected rows | \"text\"");
  std::string text = Trim(content.substr(bar + 1));
  // The length test keeps a lone quote from passing as both the opening and the closing one.
  if (text.size() < 2 || text.front() != '"' || text.back() != '"')
    return Fail(at, "the tooltip must stand in double quotes");
  // Only the outer quotes go. Inner quotes and backslashes stay as written, and so do spaces just
  // inside the quotes.
  text = text.substr(1, text.size() - 2);
  if (!CheckText(at, "tooltip", text)) return false;

  // "3, 5-7" attaches the text to rows 3, 5, 6 and 7. An empty part, as after a trailing comma, is
  // a bad range.
  for (const std::string &part : Split(content.substr(0, bar), ",")) {
    int32_t first, last;
    if (!ParseRange(part, &first, &last)) return Fail(at, "bad rows '" + part + "'");
    for (int32_t i = first; i <= last; i++) {
      // No rows are added once the tooltips section has begun, so the count is final here. A far
      // too large range stops at the first missing row.
      if (i >= static_cast<int32_t>(table->rows.size()))
        return Fail(at, "tooltip for row " + std::to_string(i) + ", which does not exist");
      SourceRow &row = table->rows[static_cast<size_t>(i)];
      // This also catches an overlap within one line, such as "3-5, 4".
      if (row.hasTooltip) return Fail(at, "row " + std::to_string(i) + " already has a tooltip");
      row.hasTooltip = true;
      row.tooltip = text;
    }
  }
  return true;
}

// Holds the checks that need every row: enable references may point forward, and uniqueness spans
// the whole table. Messages carry the line stored in the row, so all rows of a run report the same
// one.
bool CheckTable(const std::string &fileName, int lastLine, const TableSource &table) {
  if (table.rows.empty()) return Fail({&fileName, lastLine}, "no rows");
  std::set<std::string> names, shortNames, idNames;
  for (size_t i = 0; i < table.rows.size(); i++) {
    const SourceRow &row = table.rows[i];
    SourceLine at = {&fileName, row.line};
    if (row.enableParameter != 0 && (row.enableParameter >= static_cast<int32_t>(table.rows.size()) ||
                                     row.enableParameter == static_cast<int32_t>(i)))
      return Fail(at, "row " + std::to_string(i) + " is enabled by row " + std::to_string(row.enableParameter) +
                          ", which is not another row");
    // 6 is the length of "PARAM_", so an id no longer than that took nothing from the name.
    if (row.idName.size() <= 6) return Fail(at, "name '" + row.name + "' has no letters or digits");
    if (!names.insert(row.name).second) return Fail(at, "name '" + row.name + "' used twice");
    if (!shortNames.insert(row.shortName).second) return Fail(at, "short name '" + row.shortName + "' used twice");
    // Different names can still collide here: "Osc 1" and "Osc-1" both give PARAM_OSC_1.
    if (!idNames.insert(row.idName).second)
      return Fail(at, "name '" + row.name + "' gives " + row.idName + " like an earlier one");
  }
  return true;
}

}  // namespace

// Letters are upper-cased, '&' vanishes, and a stretch of other characters becomes one underscore:
// "Drive & Mix" gives PARAM_DRIVE_MIX, "A&B" gives PARAM_AB.
std::string TableSourceIdName(const std::string &name) {
  std::string id = "PARAM_";
  bool separator = false;
  for (char c : name) {
    if (IsLetterOrDigit(c)) {
      // The underscore is written only when another letter or digit follows, so none trails, and
      // the size test avoids a second one right after the prefix.
      if (separator && id.size() > 6) id.push_back('_');
      separator = false;
      id.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    } else if (c != '&') {
      separator = true;
    }
  }
  return id;
}

// Stops at the first bad line. On false the table may hold part of the rows, so callers must not
// use it.
bool TableSourceParse(const std::string &text, const std::string &fileName, TableSource *table) {
  table->rows.clear();
  bool inTooltips = false;
  SourceLine at = {&fileName, 0};
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string content = Trim(text.substr(start, end - start));
    start = end + 1;
    // Counted before blank and comment lines are skipped, so messages match the line numbers of
    // the source.
    at.number++;
    if (content.empty() || content[0] == '#') continue;
    if (content == "[tooltips]") {
      if (inTooltips) return Fail(at, "a second [tooltips] section");
      inTooltips = true;
      continue;
    }
    // The section switch goes one way: every row line must stand before [tooltips], because
    // tooltips attach to rows already read.
    if (!(inTooltips ? ParseTooltipLine(at, content, table) : ParseRowLine(at, content, table))) return false;
  }
  return CheckTable(fileName, at.number, *table);
}
