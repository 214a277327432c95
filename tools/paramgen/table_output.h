// Writing the generated files: the ParameterTable definition and the header
// of named parameter indices.
#pragma once
#include <string>

#include "tools/paramgen/table_source.h"

constexpr const char *OUTPUT_TABLE_FILE = "parameter_table.cpp";
constexpr const char *OUTPUT_IDS_FILE = "parameter_ids.h";

// sourceName is the file name (without folders) the notice at the top names.
std::string TableOutputTable(const TableSource &table, const std::string &sourceName);
std::string TableOutputIds(const TableSource &table, const std::string &sourceName);
