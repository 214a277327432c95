// solvane_paramgen SOURCE OUTPUT_FOLDER: reads the parameter table source and
// writes parameter_table.cpp and parameter_ids.h into the folder.
#include <stdio.h>
#include <string>

#include "tools/paramgen/table_output.h"
#include "tools/paramgen/table_source.h"

namespace {

// Gives false both for a file that won't open and for a read error, and prints nothing, so each
// caller decides what that means: main reports it, WriteFileIfChanged goes on to write. After a
// read error the string may hold part of the file.
bool ReadWholeFile(const std::string &path, std::string *bytes) {
  FILE *file = fopen(path.c_str(), "rb");
  if (!file) return false;
  bytes->clear();
  char buffer[65536];
  size_t got;
  while ((got = fread(buffer, 1, sizeof(buffer), file)) > 0) bytes->append(buffer, got);
  bool ok = ferror(file) == 0;
  fclose(file);
  return ok;
}

// Leaves a file that already holds the bytes untouched, so its time stamp
// does not trigger rebuilds.
bool WriteFileIfChanged(const std::string &path, const std::string &bytes) {
  std::string old;
  if (ReadWholeFile(path, &old) && old == bytes) return true;
  FILE *file = fopen(path.c_str(), "wb");
  if (!file) {
    fprintf(stderr, "solvane_paramgen: cannot write %s\n", path.c_str());
    return false;
  }
  bool ok = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose stands first in the condition so the file is closed even after a short write. It also
  // flushes buffered bytes, so its failure counts as a failed write.
  ok = fclose(file) == 0 && ok;
  if (!ok) fprintf(stderr, "solvane_paramgen: failed writing %s\n", path.c_str());
  return ok;
}

// "a/b/table.txt" gives "table.txt"; a path without a slash comes back whole.
std::string FileNameOf(const std::string &path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: solvane_paramgen SOURCE OUTPUT_FOLDER\n");
    return 2;
  }
  std::string sourcePath = argv[1], folder = argv[2];
  std::string text;
  if (!ReadWholeFile(sourcePath, &text)) {
    fprintf(stderr, "solvane_paramgen: cannot read %s\n", sourcePath.c_str());
    return 1;
  }
  TableSource table;
  if (!TableSourceParse(text, sourcePath, &table)) return 1;
  std::string sourceName = FileNameOf(sourcePath);
  // Output starts only after the whole source has parsed, so a bad source leaves the earlier
  // generated files as they were.
  if (!WriteFileIfChanged(folder + "/" + OUTPUT_TABLE_FILE, TableOutputTable(table, sourceName))) return 1;
  if (!WriteFileIfChanged(folder + "/" + OUTPUT_IDS_FILE, TableOutputIds(table, sourceName))) return 1;
  return 0;
}
