// solvane_import [--name NAME] [--tag N] [--subcategory N] [--wavetable] LIBRARY FILE:
// imports a WAV or SFZ file into a sample library folder and prints its id.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/dialog.h"
#include "base/widestring.h"
#include "content/sample_import.h"
#include "content/sample_index.h"

// The tool has no windows: the import's messages go to standard error.
void DialogShowError(MyPlugin *, const char *message) { fprintf(stderr, "solvane_import: %s\n", message); }
bool DialogShowQuestion(MyPlugin *, const wchar_t *) { return false; }

namespace {

// The import reads its library folder from the preferences, so the tool runs
// it under a private HOME whose preferences name the chosen folder.
struct ToolHome {
  // The longest TMPDIR accepted, 31 characters, plus the 22 of "/solvane_import.XXXXXX" and the
  // final zero takes 54 bytes, so the template is never cut short.
  char folder[64];
  char preferencesFolder[128];
  char libraryFolder[128];
  char preferences[160];
};

// Builds the folders from the outside in and returns false at the first failure without undoing
// anything; main calls ToolHomeRemove in either case.
bool ToolHomeCreate(ToolHome *home, const char *library) {
  const char *temporary = getenv("TMPDIR");
  snprintf(home->folder, sizeof(home->folder), "%s/solvane_import.XXXXXX",
           temporary && strlen(temporary) < 32 ? temporary : "/tmp");
  // mkdtemp writes the unique name over the X's in place, so the paths below can only be built
  // after it.
  if (!mkdtemp(home->folder)) return false;
  snprintf(home->libraryFolder, sizeof(home->libraryFolder), "%s/Library", home->folder);
  snprintf(home->preferencesFolder, sizeof(home->preferencesFolder), "%s/Library/Preferences", home->folder);
  snprintf(home->preferences, sizeof(home->preferences), "%s/kovel.audio.ini", home->preferencesFolder);
  FILE *file = nullptr;
  if (mkdir(home->libraryFolder, 0700) == 0 && mkdir(home->preferencesFolder, 0700) == 0)
    file = fopen(home->preferences, "wbx");
  bool ok = file && fprintf(file, "[Solvane]\nUserContentStore=%s\n", library) > 0;
  // Buffered text may reach the disk only at fclose, so a failure there counts as a failed write.
  if (file && fclose(file) != 0) ok = false;
  // HOME changes last, once the preferences are complete, and stays changed for the rest of the
  // process.
  return ok && setenv("HOME", home->folder, 1) == 0;
}

// Removes only what ToolHomeCreate made.
void ToolHomeRemove(const ToolHome *home) {
  // Innermost first, because rmdir removes only empty folders. After a partial creation the calls
  // for paths that were never made simply fail, and their results are ignored.
  unlink(home->preferences);
  rmdir(home->preferencesFolder);
  rmdir(home->libraryFolder);
  rmdir(home->folder);
}

// Accepts text only if strtoll consumes all of it and the number lies in the range; value is
// written only on success. An overflowing number comes back clamped to the limits of long long,
// outside both ranges used here, so it is refused too.
bool ReadNumber(const char *text, long long minimum, long long maximum, long long *value) {
  char *end = nullptr;
  long long number = strtoll(text, &end, 10);
  if (!*text || *end || number < minimum || number > maximum) return false;
  *value = number;
  return true;
}

int Usage() {
  fprintf(stderr, "usage: solvane_import [--name NAME] [--tag N] [--subcategory N] [--wavetable] LIBRARY FILE\n");
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
  const char *name = nullptr;
  long long tag = 0, subcategory = 0;
  int32_t kind = SAMPLE_KIND_SAMPLE;
  int i = 1;
  // Options must come before the two paths; the loop stops at the first word without a leading
  // "--".
  for (; i < argc && strncmp(argv[i], "--", 2) == 0; i++) {
    if (strcmp(argv[i], "--wavetable") == 0) {
      kind = SAMPLE_KIND_WAVETABLE;
      continue;
    }
    if (i + 1 >= argc) return Usage();
    const char *value = argv[++i];
    // The two number options store their value inside the condition, hence the empty bodies; a
    // number out of range ends in the usage text.
    if (strcmp(argv[i - 1], "--name") == 0) name = value;
    else if (strcmp(argv[i - 1], "--tag") == 0 && ReadNumber(value, 0, 0xffffffffll, &tag)) {
    } else if (strcmp(argv[i - 1], "--subcategory") == 0 && ReadNumber(value, -2147483647ll - 1, 2147483647ll, &subcategory)) {
    } else return Usage();
  }
  if (i != argc - 2) return Usage();
  const char *library = argv[i], *file = argv[i + 1];
  struct stat info;
  // The path becomes a single line of the preferences file, so a line break in it would end the
  // value early.
  if (stat(library, &info) != 0 || !S_ISDIR(info.st_mode) || library[0] != '/' || strchr(library, '\n') ||
      strchr(library, '\r')) {
    fprintf(stderr, "solvane_import: the library must be an existing folder given by its absolute path\n");
    return 2;
  }
  if (!name) {
    // The file's name without its folder and extension.
    const char *slash = strrchr(file, '/');
    name = slash ? slash + 1 : file;
  }
  char *displayBytes = strdup(name);
  char *dot = displayBytes ? strrchr(displayBytes, '.') : nullptr;
  // Only the last dot counts: "Kick.01.wav" gives "Kick.01", while ".wav" keeps its leading dot
  // and stays whole.
  if (dot && dot != displayBytes) *dot = 0;
  wchar_t *displayName = displayBytes ? WideStringFromBytes(displayBytes, -1) : nullptr;
  wchar_t *path = WideStringFromBytes(file, -1);
  free(displayBytes);
  ToolHome home = {};
  bool ok = false;
  uint64_t id = 0;
  if (!displayName || !path) {
    fprintf(stderr, "solvane_import: out of memory\n");
  } else if (!ToolHomeCreate(&home, library)) {
    fprintf(stderr, "solvane_import: could not make a temporary folder\n");
    ToolHomeRemove(&home);
  } else {
    // Must run between ToolHomeCreate and ToolHomeRemove, while the preferences that name the
    // library still exist.
    ok = SampleDatabaseImportFile(nullptr, path, displayName, static_cast<uint32_t>(tag),
                                  static_cast<int32_t>(subcategory), kind, &id, false);
    ToolHomeRemove(&home);
  }
  // Sixteen hexadecimal digits with leading zeros: an id of 42 prints as 000000000000002A.
  if (ok) printf("%.16llX\n", static_cast<unsigned long long>(id));
  SampleDatabaseClear();
  free(displayName);
  free(path);
  return ok ? 0 : 1;
}
