// The standalone's MIDI input: the source list and the opening of the input
// port on the current source, with their warnings.
#include <stdlib.h>
#include <string.h>

#include "base/widestring.h"
#include "hosts/standalone/shell.h"
#include "platform/toolkit/midi.h"

namespace {

const wchar_t WARNING_NAME[] = L"Could not get a MIDI device name. (CM1)";
const wchar_t WARNING_NOT_FOUND[] = L"Could not find the selected MIDI input device. (CM2)";
const wchar_t WARNING_CLIENT[] = L"Could not create the MIDI client. (CM3)";
const wchar_t WARNING_PORT[] = L"Could not create the MIDI port. (CM4)";
const wchar_t WARNING_CONNECT[] = L"Could not connect the MIDI port to the source device. (CM5)";

// A larger listing is cut to this many sources.
constexpr int LISTING_MAX = 256;

// Keeps a narrow and a wide copy of the name at the same index in two parallel arrays. On false
// the count is unchanged, so the list stays usable with the entries it had.
bool SourceListAppend(StandaloneMidiSourceList *list, const char *name) {
  if (list->count == list->capacity) {
    // Room grows 8, 16, 32 and so on.
    uint64_t capacity = list->capacity ? list->capacity * 2 : 8;
    char **names = static_cast<char **>(realloc(list->names, capacity * sizeof(char *)));
    if (!names) return false;
    // Stored at once, because realloc may already have freed the old block. If the second realloc
    // then fails, capacity still has its old value and both arrays hold at least that many
    // entries.
    list->names = names;
    wchar_t **wideNames = static_cast<wchar_t **>(realloc(list->wideNames, capacity * sizeof(wchar_t *)));
    if (!wideNames) return false;
    list->wideNames = wideNames;
    list->capacity = capacity;
  }
  char *copy = strdup(name);
  wchar_t *wide = WideStringFromBytes(name, -1);
  // Either copy may be missing here; free accepts null, so both are released without asking which
  // one failed.
  if (!copy || !wide) {
    free(copy);
    free(wide);
    return false;
  }
  list->names[list->count] = copy;
  list->wideNames[list->count] = wide;
  list->count++;
  return true;
}

}  // namespace

void StandaloneMidiSourceListFree() {
  StandaloneMidiSourceList *list = &StandaloneShell.midiSources;
  for (uint64_t i = 0; i < list->count; i++) {
    free(list->names[i]);
    free(list->wideNames[i]);
  }
  free(list->names);
  free(list->wideNames);
  *list = StandaloneMidiSourceList{};
}

// Adds to the list without emptying it; a repeated listing needs StandaloneMidiSourceListFree
// first, or each source appears twice.
void StandaloneHostListMidiSources() {
  static ToolkitMidiSource sources[LISTING_MAX];
  int count = ToolkitMidiListSources(sources, LISTING_MAX);
  if (count > LISTING_MAX) count = LISTING_MAX;
  for (int i = 0; i < count; i++) {
    if (!sources[i].name[0]) {
      StandaloneWarningAdd(WARNING_NAME);
      continue;
    }
    SourceListAppend(&StandaloneShell.midiSources, sources[i].name);
  }
}

// The old input is closed and its pointer cleared before anything can fail, so after each failure
// path midiInput is null and the device watch skips its source check.
void StandaloneHostOpenMidiInput() {
  StandaloneShellRecord *shell = &StandaloneShell;
  ToolkitMidiInputClose(shell->midiInput);
  shell->midiInput = nullptr;
  if (!shell->midiName) {
    StandaloneWarningAdd(WARNING_NOT_FOUND);
    return;
  }
  ToolkitMidiInput *input = nullptr;
  switch (ToolkitMidiInputOpen(shell->midiName, "Solvane", "Solvane Input", StandaloneHostMidiReadProc, nullptr,
                               &input)) {
    case TOOLKIT_MIDI_OK: shell->midiInput = input; return;
    case TOOLKIT_MIDI_NO_SOURCE: StandaloneWarningAdd(WARNING_NOT_FOUND); return;
    case TOOLKIT_MIDI_CLIENT_FAILED: StandaloneWarningAdd(WARNING_CLIENT); return;
    case TOOLKIT_MIDI_PORT_FAILED: StandaloneWarningAdd(WARNING_PORT); return;
    case TOOLKIT_MIDI_CONNECT_FAILED: StandaloneWarningAdd(WARNING_CONNECT); return;
  }
}
