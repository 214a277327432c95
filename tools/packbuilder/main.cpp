// solvane_packbuilder: concatenates the items of the resource manifest into
// respack.dat and writes the offset tables the code compiles, the factory
// directory of patches and tutorials among them.
#include "base/hash.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct PackItem {
  std::string name;
  std::string file;
  bool generated;  // FILE lies below the generated directory, not resources/
  uint64_t offset;
  uint64_t size;
};

// One row of the factory directory: a patch "patches/<Category>/<Name>.synthpatch"
// or a tutorial "tutorials/<Name>.tutorial".
struct PackPatch {
  std::string path;
  uint64_t offset;
  uint64_t size;
};

bool PackFail(const std::string &what, const std::string &why) {
  fprintf(stderr, "packbuilder: %s: %s\n", what.c_str(), why.c_str());
  return false;
}

bool PackReadFile(const std::string &path, std::string *bytes) {
  FILE *file = fopen(path.c_str(), "rb");
  if (!file) return PackFail(path, strerror(errno));
  char buffer[65536];
  size_t got;
  bytes->clear();
  while ((got = fread(buffer, 1, sizeof(buffer), file)) > 0) bytes->append(buffer, got);
  bool ok = !ferror(file);
  fclose(file);
  return ok || PackFail(path, "read error");
}

bool PackWriteFile(const std::string &path, const std::string &bytes) {
  // Written beside the target and renamed, so a failed build never leaves half a pack.
  std::string temporary = path + ".part";
  FILE *file = fopen(temporary.c_str(), "wb");
  if (!file) return PackFail(temporary, strerror(errno));
  bool ok = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  ok = fclose(file) == 0 && ok;
  if (!ok) return PackFail(temporary, "write error");
  if (rename(temporary.c_str(), path.c_str()) != 0) return PackFail(path, strerror(errno));
  return true;
}

// Reads "item NAME FILE", "generated NAME FILE", "patches NAME LIST" and
// "tutorials NAME LIST" lines; '#' starts a comment line. A patches item lists
// generated files below GENERATED_DIR/patches, one "Category/Name.synthpatch"
// a line; a tutorials item those below GENERATED_DIR/tutorials, one
// "Name.tutorial" a line.
bool PackManifestRead(const std::string &manifest, std::vector<PackItem> *items, std::string *patchList,
                      std::string *tutorialList) {
  std::string text;
  if (!PackReadFile(manifest, &text)) return false;
  size_t start = 0;
  int line = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string row = text.substr(start, end - start);
    start = end + 1;
    line++;
    if (row.empty() || row[0] == '#') continue;
    char kind[16], name[256], file[1024];
    int fields = sscanf(row.c_str(), "%15s %255s %1023s", kind, name, file);
    bool generated = fields == 3 && strcmp(kind, "generated") == 0;
    if (fields == 3 && strcmp(kind, "patches") == 0 && patchList->empty()) {
      *patchList = file;
      continue;
    }
    if (fields == 3 && strcmp(kind, "tutorials") == 0 && tutorialList->empty()) {
      *tutorialList = file;
      continue;
    }
    if (fields != 3 || (strcmp(kind, "item") != 0 && !generated))
      return PackFail(manifest + ":" + std::to_string(line),
                      "expected 'item NAME FILE', 'generated NAME FILE', one 'patches NAME LIST' or one "
                      "'tutorials NAME LIST'");
    items->push_back({name, file, generated, 0, 0});
  }
  return true;
}

// Appends the rows of a directory list: each line is a path below folder
// (the rows' prefix, "patches" or "tutorials") with `slashes` slashes and the
// extension; false for a path the tables could not spell.
bool PackDirectoryRead(const std::string &listPath, const std::string &folder, size_t slashes,
                       const std::string &extension, const char *form, std::vector<PackPatch> *patches) {
  std::string text;
  if (!PackReadFile(listPath, &text)) return false;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string row = text.substr(start, end - start);
    start = end + 1;
    if (row.empty()) continue;
    // Every folder part and the name before the extension are non-empty.
    size_t part = 0, found = 0;
    bool good = true;
    for (size_t slash; (slash = row.find('/', part)) != std::string::npos; part = slash + 1, found++)
      good = good && slash > part;
    good = good && found == slashes && row.size() > part + extension.size() &&
           row.compare(row.size() - extension.size(), extension.size(), extension) == 0;
    for (char c : row) good = good && c >= 0x20 && c < 0x7f && c != '\\';
    if (!good) return PackFail(listPath, "'" + row + "' is not a " + form + " of printable ASCII");
    patches->push_back({folder + "/" + row, 0, 0});
  }
  return true;
}

// A C string literal of printable ASCII.
std::string PackLiteral(const std::string &text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out + "\"";
}

std::string PackFactoryTable(const std::vector<PackPatch> &patches) {
  std::string out = "\nconst int32_t FactoryDirectoryCount = " + std::to_string(patches.size()) + ";\n";
  out += "const FactoryDirectoryRow FactoryDirectory[] = {\n";
  for (const PackPatch &patch : patches) {
    size_t slash = patch.path.rfind('/'), dot = patch.path.rfind('.');
    std::string name = patch.path.substr(slash + 1, dot - slash - 1);
    out += "    {" + std::to_string(patch.size) + "u, " + PackLiteral(patch.path) + ", L" + PackLiteral(name) + "},\n";
  }
  out += "    {0, nullptr, nullptr},\n};\nconst uint64_t FactoryDirectoryOffsets[] = {\n";
  for (const PackPatch &patch : patches) out += "    " + std::to_string(patch.offset) + "ull,\n";
  out += "    0,\n};\n";
  return out;
}

std::string PackTables(const std::vector<PackItem> &items, const std::vector<PackPatch> &patches, uint64_t size,
                       uint64_t buildId) {
  std::string out =
      "// Generated by solvane_packbuilder from resources/manifest.txt; do not edit.\n"
      "// Where each item of respack.dat lies, and the pack's size and build id.\n"
      "#include \"content/factory_directory.h\"\n"
      "#include \"platform/macos/respack.h\"\n\n";
  char line[512];
  snprintf(line, sizeof(line), "const uint64_t ResPackBytes = %lluull;\nconst uint64_t ResPackBuildId = 0x%016llxull;\n",
           static_cast<unsigned long long>(size), static_cast<unsigned long long>(buildId));
  out += line;
  snprintf(line, sizeof(line), "const uint64_t ResPackItemCount = %zu;\n", items.size());
  out += line;
  out += "const ResPackItem ResPackItems[] = {\n";
  for (const PackItem &item : items) {
    snprintf(line, sizeof(line), "    {\"%s\", %llu, %llu},\n", item.name.c_str(),
             static_cast<unsigned long long>(item.offset), static_cast<unsigned long long>(item.size));
    out += line;
  }
  out += "    {nullptr, 0, 0},\n};\n";
  return out + PackFactoryTable(patches);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 5 && argc != 6) {
    fprintf(stderr, "usage: solvane_packbuilder MANIFEST RESOURCE_DIR OUT_PACK OUT_TABLES [GENERATED_DIR]\n");
    return 2;
  }
  std::vector<PackItem> items;
  std::vector<PackPatch> patches;
  std::string patchList, tutorialList;
  if (!PackManifestRead(argv[1], &items, &patchList, &tutorialList)) return 1;
  for (const std::string *list : {&patchList, &tutorialList}) {
    if (!list->empty() && argc != 6) {
      PackFail(*list, "the factory directory needs GENERATED_DIR");
      return 1;
    }
  }
  if (!patchList.empty() && !PackDirectoryRead(std::string(argv[5]) + "/" + patchList, "patches", 1, ".synthpatch",
                                               "Category/Name.synthpatch", &patches))
    return 1;
  if (!tutorialList.empty() && !PackDirectoryRead(std::string(argv[5]) + "/" + tutorialList, "tutorials", 0,
                                                  ".tutorial", "Name.tutorial", &patches))
    return 1;
  // Patches and tutorials together, in byte order of their resource paths.
  std::sort(patches.begin(), patches.end(), [](const PackPatch &a, const PackPatch &b) { return a.path < b.path; });
  std::string pack;
  for (PackItem &item : items) {
    if (item.generated && argc != 6) {
      PackFail(item.file, "a generated item needs GENERATED_DIR");
      return 1;
    }
    std::string bytes;
    if (!PackReadFile(std::string(item.generated ? argv[5] : argv[2]) + "/" + item.file, &bytes)) return 1;
    item.offset = pack.size();
    item.size = bytes.size();
    pack += bytes;
  }
  for (PackPatch &patch : patches) {
    std::string bytes;
    if (!PackReadFile(std::string(argv[5]) + "/" + patch.path, &bytes)) return 1;
    patch.offset = pack.size();
    patch.size = bytes.size();
    pack += bytes;
  }
  // The build id closes the pack, so a pack from another build is recognised
  // by reading its last 8 bytes.
  uint64_t buildId = HashFnv1a64(pack.data(), pack.size(), nullptr, 0);
  for (int i = 0; i < 8; i++) pack.push_back(static_cast<char>(buildId >> (8 * i)));
  if (!PackWriteFile(argv[3], pack)) return 1;
  if (!PackWriteFile(argv[4], PackTables(items, patches, pack.size(), buildId))) return 1;
  return 0;
}
