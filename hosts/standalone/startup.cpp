// The standalone's start-up: its process-wide state, the preferences it reads,
// the warnings list, the tempo, and the opening of the chosen devices.
#include <errno.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "base/preferences.h"
#include "base/widestring.h"
#include "editor/editor_lifecycle.h"
#include "editor/standalone.h"
#include "engine/instance.h"
#include "engine/note.h"
#include "hosts/standalone/settings_page.h"
#include "hosts/standalone/shell.h"
#include "platform/instance_lifecycle.h"
#include "platform/macos/app_delegate.h"
#include "platform/toolkit/midi.h"

// Brings the standalone up and holds its one process-wide record. StandaloneHostStart prepares the
// instance and editor, fills the device lists, reads tempo and buffer size from the preferences
// and then calls StandaloneHostOpenDevices, which matches the stored names against the lists and
// opens the results. The tempo is shared between threads and guarded by the instance's
// noteListMutex, so its accessors work only after StandaloneHostStart has set the instance. Names
// kept in the record are owned copies; warning texts are borrowed constants.
StandaloneShellRecord StandaloneShell = {};

// The names double as the stored preference values: StandaloneHostStart finds the size by
// comparing text. Renaming an entry makes a setting saved under the old name fall back to index 2,
// 1024 samples.
const StandaloneBufferSize StandaloneBufferSizes[STANDALONE_BUFFER_SIZE_COUNT] = {
    {L"256 samples", 256},
    {L"512 samples", 512},
    {L"1024 samples", 1024},
    {L"2048 samples", 2048},
};

const wchar_t STANDALONE_WARNING_NO_AUDIO[] = L"No audio output devices could be found (S1).";
const wchar_t STANDALONE_WARNING_NO_MIDI[] = L"No MIDI input devices could be found (S2).";

namespace {

constexpr double TEMPO_DEFAULT = 135.0;
constexpr double TEMPO_MINIMUM = 30.0;
constexpr double TEMPO_MAXIMUM = 300.0;
constexpr uint64_t TEMPO_TEXT_CHARACTERS = 15;

// Makes one level only, so parents must exist already. EEXIST is also reported when a plain file
// has the name, hence the stat that insists on a directory.
bool FolderMake(const char *path) {
  if (mkdir(path, 0755) == 0 || errno == EEXIST) {
    struct stat info;
    return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
  }
  return false;
}

// The index of the first name equal to the key's stored value, or fallback.
uint64_t ChosenByPreference(const wchar_t *key, wchar_t *const *names, uint64_t count, uint64_t fallback) {
  wchar_t *stored = PreferencesRead(key, 0);
  if (!stored) return fallback;
  // A device that is no longer listed matches nothing, so the fallback stands.
  uint64_t chosen = fallback;
  for (uint64_t i = 0; i < count; i++) {
    if (WideStringCompare(names[i], stored) == 0) {
      chosen = i;
      break;
    }
  }
  free(stored);
  return chosen;
}

// The caller owns the copy; it is null when memory runs out.
wchar_t *WideCopy(const wchar_t *text) {
  wchar_t *copy = static_cast<wchar_t *>(malloc((WideStringLength(text) + 1) * sizeof(wchar_t)));
  if (copy) WideStringCopy(copy, text);
  return copy;
}

}  // namespace

void StandaloneWarningAdd(const wchar_t *text) {
  StandaloneWarningList *list = &StandaloneShell.warnings;
  // Capacity grows 0, 8, 16, 32. A failed realloc leaves the old block valid, so the list is
  // updated only after the check.
  if (list->count == list->capacity) {
    uint64_t capacity = list->capacity ? list->capacity * 2 : 8;
    const wchar_t **items = static_cast<const wchar_t **>(realloc(list->items, capacity * sizeof(*items)));
    if (!items) return;
    list->items = items;
    list->capacity = capacity;
  }
  list->items[list->count++] = text;
}

void StandaloneWarningsClear() {
  free(StandaloneShell.warnings.items);
  StandaloneShell.warnings = StandaloneWarningList{};
}

bool StandalonePreferencesFolderMake() {
  const char *home = getenv("HOME");
  if (!home || !*home) return false;
  char path[4096];
  // snprintf returns the length it wanted to write, so a result of 4096 or more means the path was
  // cut off and must not be created.
  if (snprintf(path, sizeof(path), "%s/Library", home) >= static_cast<int>(sizeof(path)) || !FolderMake(path))
    return false;
  if (snprintf(path, sizeof(path), "%s/Library/Preferences", home) >= static_cast<int>(sizeof(path))) return false;
  return FolderMake(path);
}

double StandaloneTempoFromText(const wchar_t *text) {
  if (!text) return TEMPO_DEFAULT;
  // One byte more than the characters copied, and zeroed, so the text is terminated even at full
  // length. "500" gives 300 and "12.50" gives 30 through the clamp.
  char bytes[TEMPO_TEXT_CHARACTERS + 1] = {};
  for (uint64_t i = 0; i < TEMPO_TEXT_CHARACTERS && text[i]; i++) bytes[i] = static_cast<char>(text[i]);
  return StringToNumberClamped(bytes, TEMPO_MINIMUM, TEMPO_MAXIMUM);
}

// Stores the value as given, without clamping; callers pass one already within 30..300.
void StandaloneTempoSet(double tempo) {
  MyPlugin *instance = StandaloneShell.instance;
  pthread_mutex_lock(&instance->noteListMutex);
  StandaloneShell.tempo = tempo;
  pthread_mutex_unlock(&instance->noteListMutex);
}

double StandaloneTempoGet() {
  MyPlugin *instance = StandaloneShell.instance;
  pthread_mutex_lock(&instance->noteListMutex);
  double tempo = StandaloneShell.tempo;
  pthread_mutex_unlock(&instance->noteListMutex);
  return tempo;
}

// The old name is freed before the new one is copied, so the argument must not be the record's own
// outputName.
void StandaloneCurrentOutputSet(const wchar_t *name, int id) {
  free(StandaloneShell.outputName);
  StandaloneShell.outputName = name ? WideCopy(name) : nullptr;
  StandaloneShell.outputId = id;
}

void StandaloneCurrentMidiSet(const char *name, const wchar_t *wideName) {
  free(StandaloneShell.midiName);
  free(StandaloneShell.midiWideName);
  StandaloneShell.midiName = name ? strdup(name) : nullptr;
  StandaloneShell.midiWideName = wideName ? WideCopy(wideName) : nullptr;
}

void StandaloneHostOpenDevices() {
  MyPlugin *instance = StandaloneShell.instance;
  StandaloneAudioDeviceList *devices = &StandaloneShell.audioDevices;
  if (devices->count == 0) {
    StandaloneWarningAdd(STANDALONE_WARNING_NO_AUDIO);
  } else {
    // The position may be left over from a longer list; it is brought into range before it serves
    // as the fallback index.
    if (devices->chosen >= devices->count) devices->chosen = 0;
    devices->chosen =
        ChosenByPreference(L"StandaloneHostAudioOutputDevice", devices->names, devices->count, devices->chosen);
    // The opening call takes no arguments, so the choice has to be in the record first.
    StandaloneCurrentOutputSet(devices->names[devices->chosen], devices->ids[devices->chosen]);
    StandaloneHostOpenAudioOutput();
  }

  StandaloneMidiSourceList *sources = &StandaloneShell.midiSources;
  if (sources->count == 0) {
    StandaloneWarningAdd(STANDALONE_WARNING_NO_MIDI);
    return;
  }
  if (sources->chosen >= sources->count) sources->chosen = 0;
  sources->chosen =
      ChosenByPreference(L"StandaloneHostMIDIInputDevice", sources->wideNames, sources->count, sources->chosen);
  StandaloneCurrentMidiSet(sources->names[sources->chosen], sources->wideNames[sources->chosen]);
  StandaloneHostOpenMidiInput();
  // No note hangs across the change of input.
  pthread_mutex_lock(&instance->noteListMutex);
  NotesReleaseAll(instance);
  pthread_mutex_unlock(&instance->noteListMutex);
}

bool StandaloneHostStart(MyPlugin *instance) {
  StandalonePreferencesFolderMake();
  EditorStandalone.active = 1;
  EditorStandalone.audioMidiPanel = &AudioMidiSettingsPanel;
  EditorStandalone.openFromSetup = AudioMidiSettingsOpenFromSetup;
  // On failure the mutex is not yet initialised and the record has no instance, so the tempo
  // functions must not be called after a false result.
  if (!InstanceInitialise(instance)) return false;
  EditorInitialise(instance->editor, instance);
  // The standalone's editor is always shown.
  instance->feedback.editorVisible.store(1, std::memory_order_relaxed);
  pthread_mutex_init(&instance->noteListMutex, nullptr);
  StandaloneShell.instance = instance;
  StandaloneHostInitialise(instance);

  StandaloneHostListMidiSources();
  StandaloneHostListAudioDevices();

  wchar_t *tempo = PreferencesRead(L"StandaloneHostBPM", 0);
  // Written without the mutex, as the devices are opened only at the end of this function.
  StandaloneShell.tempo = StandaloneTempoFromText(tempo);
  free(tempo);

  StandaloneShell.bufferSizeIndex = STANDALONE_BUFFER_SIZE_DEFAULT;
  wchar_t *bufferSize = PreferencesRead(L"StandaloneHostBufferSize", 0);
  for (uint64_t i = 0; bufferSize && i < STANDALONE_BUFFER_SIZE_COUNT; i++) {
    if (WideStringCompare(StandaloneBufferSizes[i].name, bufferSize) == 0) StandaloneShell.bufferSizeIndex = i;
  }
  free(bufferSize);

  StandaloneHostOpenDevices();
  return true;
}

// Clearing the MIDI pointer keeps a later call from closing the same input twice.
void StandaloneHostCloseDevices() {
  StandaloneAudioStreamRelease();
  ToolkitMidiInputClose(StandaloneShell.midiInput);
  StandaloneShell.midiInput = nullptr;
}
