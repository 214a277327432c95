// The resource pack: found beside the code (dladdr on one of its own symbols,
// /proc/self/exe in the main program), checked for size and build id before it is mapped.
#include "platform/macos/respack.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <link.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const uint8_t *packBase = nullptr;
const char *packTestPath = nullptr;

bool ResPackPath(char *path, size_t size) {
  if (packTestPath) {
    if (strlen(packTestPath) >= size) return false;
    strcpy(path, packTestPath);
    return true;
  }
  // For the main program dladdr gives argv[0], which may be a bare name found
  // through PATH or relative to another folder: the kernel's link is reliable.
  Dl_info info;
  link_map *map = nullptr;
  if (!dladdr1(reinterpret_cast<void *>(&ResPackLoad), &info, reinterpret_cast<void **>(&map), RTLD_DL_LINKMAP) ||
      !info.dli_fname)
    return false;
  bool mainProgram = map && map->l_name ? map->l_name[0] == 0 : info.dli_fname[0] != '/';
  char resolved[PATH_MAX];
  const char *file;
  if (mainProgram) {
    ssize_t length = readlink("/proc/self/exe", resolved, sizeof(resolved) - 1);
    if (length <= 0) return false;
    resolved[length] = 0;
    file = resolved;
  } else {
    file = realpath(info.dli_fname, resolved) ? resolved : info.dli_fname;
  }
  const char *slash = strrchr(file, '/');
  size_t folder = slash ? static_cast<size_t>(slash - file) : 0;
  const char name[] = "/respack.dat";
  if (folder + sizeof(name) > size) return false;
  if (slash)
    memcpy(path, file, folder);
  else
    path[folder++] = '.';
  memcpy(path + folder, name, sizeof(name));
  return true;
}

}  // namespace

uint64_t ResPackSize() { return ResPackBytes; }

bool ResPackLoad() {
  if (packBase) return true;
  char path[PATH_MAX + 16];
  if (!ResPackPath(path, sizeof(path))) return false;
  int file = open(path, O_RDONLY | O_CLOEXEC);
  if (file < 0) return false;
  struct stat info;
  uint64_t trailer = 0;
  uint8_t bytes[8];
  bool good = fstat(file, &info) == 0 && S_ISREG(info.st_mode) && static_cast<uint64_t>(info.st_size) == ResPackBytes &&
              ResPackBytes >= 8 && pread(file, bytes, 8, static_cast<off_t>(ResPackBytes - 8)) == 8;
  if (good) {
    for (int i = 0; i < 8; i++) trailer |= static_cast<uint64_t>(bytes[i]) << (8 * i);
    good = trailer == ResPackBuildId;
  }
  void *mapping = good ? mmap(nullptr, ResPackBytes, PROT_READ, MAP_SHARED, file, 0) : MAP_FAILED;
  close(file);
  if (mapping == MAP_FAILED) return false;
  packBase = static_cast<const uint8_t *>(mapping);
  return true;
}

const uint8_t *ResPack(uint64_t offset) { return packBase + offset; }

void ResPackUnload() {
  if (packBase) munmap(const_cast<uint8_t *>(packBase), ResPackBytes);
  packBase = nullptr;
}

bool ResPackIsLoaded() { return packBase != nullptr; }

const ResPackItem *ResPackFind(const char *name) {
  for (const ResPackItem *item = ResPackItems; item->name; item++)
    if (strcmp(item->name, name) == 0) return item;
  return nullptr;
}

void ResPackSetPathForTesting(const char *path) { packTestPath = path; }
