// Reading the parameter table source: rows and runs of rows expanded into one
// record per parameter, with their tooltips, checked for consistency.
#pragma once
#include <stdint.h>
#include <string>
#include <vector>

struct SourceRow {
  std::string name;
  std::string shortName;
  std::string defaultText;  // the default as the source spells it, a decimal number
  int32_t stepCount;
  uint8_t modulatable;
  std::string kind;         // ParameterKind name without its PARAM_KIND_ prefix
  bool hasTooltip;
  std::string tooltip;
  int32_t enableParameter;  // 0 for none
  int32_t unit;             // -1 for none
  std::string idName;       // the ParameterId constant, PARAM_ + the name in capitals
  int line;                 // source line, for messages
};

struct TableSource {
  std::vector<SourceRow> rows;
};

constexpr size_t SOURCE_SHORT_NAME_MAXIMUM = 10;

// Parses the whole source text. On a fault prints "FILE:LINE: message" to
// standard error and returns false.
bool TableSourceParse(const std::string &text, const std::string &fileName, TableSource *table);

// PARAM_ followed by the name's letters and digits in capitals, each run of
// other characters one underscore ('&' joins: "S&H" gives SH).
std::string TableSourceIdName(const std::string &name);
