// The resource pack: found beside the code (dladdr on one of its own symbols,
// /proc/self/exe in the main program), checked for size and build id before it is mapped.
#include "platform/macos/respack.h"
#include "base/file.h"
#include "base/hash.h"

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

// The file whose every byte was last found to hash to the build id: mapping
// it again needs no second pass, another file (or this one changed) does.
struct PackIdentity {
  dev_t device;
  ino_t inode;
  struct timespec modified;
  bool known;
};
PackIdentity packHashed = {};

bool PackIdentityEquals(const PackIdentity *identity, const struct stat *info) {
  return identity->known && identity->device == info->st_dev && identity->inode == info->st_ino &&
         identity->modified.tv_sec == info->st_mtim.tv_sec && identity->modified.tv_nsec == info->st_mtim.tv_nsec;
}

// The build id recomputed over every byte before the trailer: a damaged byte
// anywhere (a font row, an image) is refused, not drawn from.
bool ResPackHashMatches(int file) {
  constexpr uint64_t ChunkSize = 1 << 20;
  uint8_t *chunk = static_cast<uint8_t *>(malloc(ChunkSize));
  uint64_t state = HASH_FNV1A64_BASIS;
  bool read = chunk != nullptr;
  for (uint64_t at = 0; read && at < ResPackBytes - 8;) {
    uint64_t count = ResPackBytes - 8 - at < ChunkSize ? ResPackBytes - 8 - at : ChunkSize;
    read = FileReadExact(file, chunk, count);
    if (read) state = HashFnv1a64Continue(chunk, count, state);
    at += count;
  }
  free(chunk);
  return read && state == ResPackBuildId;
}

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
  int file = FileOpenRegular(path, O_RDONLY);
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
  if (good && !PackIdentityEquals(&packHashed, &info)) {
    packHashed = PackIdentity{};
    good = ResPackHashMatches(file);
    if (good) packHashed = PackIdentity{info.st_dev, info.st_ino, info.st_mtim, true};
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
