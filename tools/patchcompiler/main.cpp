// solvane_patchcompiler SOURCE_DIR OUT_DIR LIST: compiles every
// SOURCE_DIR/<Category>/<Name>.txt into OUT_DIR/<Category>/<Name>.synthpatch
// and lists the written files, one "Category/Name.synthpatch" a line, in LIST.
#include <dirent.h>
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tools/patchcompiler/compile.h"

namespace {

// Always returns false, which lets callers end with "ok || Fail(...)" and report only when
// something went wrong.
bool Fail(const std::string &what, const std::string &why) {
  fprintf(stderr, "patchcompiler: %s: %s\n", what.c_str(), why.c_str());
  return false;
}

// Entry names of a folder, sorted, hidden names left out.
std::vector<std::string> Entries(const std::string &folder, bool folders) {
  std::vector<std::string> names;
  DIR *stream = opendir(folder.c_str());
  if (!stream) return names;
  while (dirent *entry = readdir(stream)) {
    if (entry->d_name[0] == '.') continue;
    struct stat info;
    std::string path = folder + "/" + entry->d_name;
    // stat follows symbolic links, so a link to a folder counts as a folder; entries that cannot
    // be examined are passed over.
    if (stat(path.c_str(), &info) != 0) continue;
    if (folders ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode)) names.push_back(entry->d_name);
  }
  closedir(stream);
  // readdir promises no order; sorting keeps the compile order and the list the same from run to
  // run.
  std::sort(names.begin(), names.end());
  return names;
}

bool ReadText(const std::string &path, std::string *text) {
  FILE *file = fopen(path.c_str(), "rb");
  if (!file) return Fail(path, strerror(errno));
  char buffer[65536];
  size_t got;
  text->clear();
  while ((got = fread(buffer, 1, sizeof(buffer), file)) > 0) text->append(buffer, got);
  // fread returns 0 both at the end and on an error, so ferror must tell them apart before the
  // file is closed.
  bool ok = !ferror(file);
  fclose(file);
  return ok || Fail(path, "read error");
}

// Written beside the target and renamed, so a failed build leaves no half file.
bool WriteBytes(const std::string &path, const std::string &bytes) {
  std::string temporary = path + ".part";
  FILE *file = fopen(temporary.c_str(), "wb");
  if (!file) return Fail(temporary, strerror(errno));
  bool ok = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose stands first so that it runs even after a short write. Its result counts because
  // buffered bytes may only reach the disk here.
  ok = fclose(file) == 0 && ok;
  if (!ok) {
    remove(temporary.c_str());
    return Fail(temporary, "write error");
  }
  return rename(temporary.c_str(), path.c_str()) == 0 || Fail(path, strerror(errno));
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: solvane_patchcompiler SOURCE_DIR OUT_DIR LIST\n");
    return 2;
  }
  std::string sources = argv[1], out = argv[2];
  // The result is ignored because the folder usually exists already; if it could not be made,
  // opening a file in it fails later with a message.
  mkdir(out.c_str(), 0755);
  std::string list;
  for (const std::string &category : Entries(sources, true)) {
    std::string folder = out + "/" + category;
    mkdir(folder.c_str(), 0755);
    for (const std::string &file : Entries(sources + "/" + category, false)) {
      // The length test keeps size() - 4 from wrapping around and demands a name before the
      // ending: "Bass.txt" gives "Bass".
      if (file.size() <= 4 || file.compare(file.size() - 4, 4, ".txt") != 0) continue;
      std::string name = file.substr(0, file.size() - 4);
      std::string path = sources + "/" + category + "/" + file;
      std::string text, bytes, error;
      // The first fault ends the run with 1; patches written before it stay in place.
      if (!ReadText(path, &text)) return 1;
      if (!PatchSourceCompile(text, name, &bytes, &error)) {
        Fail(path, error);
        return 1;
      }
      if (!WriteBytes(folder + "/" + name + ".synthpatch", bytes)) return 1;
      list += category + "/" + name + ".synthpatch\n";
    }
  }
  // Written last, so the list is replaced only once every patch in it has been compiled and
  // written.
  return WriteBytes(argv[3], list) ? 0 : 1;
}
