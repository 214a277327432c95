// The audio and MIDI settings page: output, MIDI input, buffer size, sample
// rate and tempo choices, the device refresh, the warnings and the page's paint.
#include "hosts/standalone/settings_page.h"

#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>

#include "base/locale.h"
#include "base/preferences.h"
#include "base/widestring.h"
#include "editor/choice_controls.h"
#include "editor/editor_page.h"
#include "engine/instance.h"
#include "engine/note.h"
#include "hosts/standalone/shell.h"
#include "ui/editor_state.h"
#include "ui/element.h"
#include "ui/menu.h"
#include "ui/menu_context.h"
#include "ui/palette.h"
#include "ui/platform_services.h"
#include "ui/skin.h"
#include "ui/surface.h"
#include "ui/text.h"
#include "ui/user_folders.h"

namespace {

constexpr double TEMPO_MINIMUM = 30.0;
constexpr double TEMPO_MAXIMUM = 300.0;
// The buffers for tempo text share this size, so text that fits one fits the others. The longest
// tempo that can be typed in, "300.00", needs 7 places with its terminator.
constexpr int TEMPO_TEXT_SIZE = 32;

// The page's controls are placed relative to this centre line, in the design units of the skin's
// main page image.
int32_t PageHalfWidth() { return SkinImages[SKIN_PAGE_MAIN].designWidth / 2; }

// Every change shows at once: the page is built again with the new names and warnings.
void PageRebuild(EditorState *editor) {
  // BuildPage reads the names and warnings from the shell, so callers store the new choice first
  // and rebuild last. Buttons of the page as it was must not be used afterwards.
  EditorSetPage(editor, EDITOR_PAGE_NONE);
  EditorSetPage(editor, EDITOR_PAGE_AUDIO_MIDI);
}

int32_t Mark(bool checked) { return checked ? MENU_ITEM_CHECKED : 0; }

// Whether the button is still one of the open page's elements (a sheet's
// answer may come after the page was rebuilt).
bool PageHoldsButton(const EditorState *editor, const UIButton *button) {
  // Only addresses are compared and the button is never dereferenced, so a pointer to a button
  // that is already gone may be passed. The handler is checked too, since the data of other
  // elements need not be a button.
  for (uint64_t i = 0; i < editor->panel.count; i++) {
    const UIElement *element = &editor->panel.items[i];
    if (element->handler == UIButtonHandler && element->data == button) return true;
  }
  return false;
}

void OutputMenuTrampoline(MenuContext *context) { AudioMidiSettingsOutputMenu(context); }
void MidiMenuTrampoline(MenuContext *context) { AudioMidiSettingsMidiMenu(context); }
void BufferMenuTrampoline(MenuContext *context) { AudioMidiSettingsBufferMenu(context); }
void SampleRateMenuTrampoline(MenuContext *context) { AudioMidiSettingsSampleRateMenu(context); }

}  // namespace

// Writes the tempo with two decimals, so 120 gives "120.00". The size counts wide characters
// including the terminator; longer text is cut, and a size of 0 writes nothing.
void AudioMidiSettingsTempoText(double tempo, wchar_t *text, int size) {
  char bytes[TEMPO_TEXT_SIZE];
  // The C locale keeps the decimal separator a point, whatever the user's language, which matters
  // because this text is also saved as a preference. uselocale changes the calling thread only,
  // and the previous locale is put back right after the formatting.
  locale_t previous = uselocale(LocaleC());
  snprintf(bytes, sizeof(bytes), "%.2f", tempo);
  uselocale(previous);
  int i = 0;
  for (; i < size - 1 && bytes[i]; i++) text[i] = static_cast<wchar_t>(bytes[i]);
  if (size > 0) text[i] = 0;
}

int AudioMidiSettingsOpenFromSetup(MenuContext *context) {
  UserFoldersSet(context);
  // Written before the page opens, so the first setup counts as done whatever is then chosen on
  // the page.
  PreferencesWrite(L"StandaloneDoneFirstSetup", L"1");
  EditorSetPage(context->editor, EDITOR_PAGE_AUDIO_MIDI);
  return 0;
}

// Shows the current tempo on the button and saves the same text. A null button means only the
// preference is written. The saved value is rounded to two decimals, so 120.456 is kept as
// "120.46" while the running tempo is left as it is.
void StandaloneHostSaveTempo(EditorState *editor, UIButton *button) {
  wchar_t text[TEMPO_TEXT_SIZE];
  AudioMidiSettingsTempoText(StandaloneTempoGet(), text, TEMPO_TEXT_SIZE);
  if (button) UIButtonSetLabel(editor, button, text);
  PreferencesWrite(L"StandaloneHostBPM", text);
}

// Captions start 200 left of the centre and the buttons beside them end 200 right of it (a - 20 +
// 220), in rows 30 apart from 90 to 210. Building the page also writes the tempo preference,
// through StandaloneHostSaveTempo.
void AudioMidiSettingsBuildPage(EditorState *editor) {
  int32_t a = PageHalfWidth();
  const StandaloneShellRecord *shell = &StandaloneShell;
  UIAddLabel(editor, a - 200, 30, 400, 40, L"Audio and MIDI Settings", TEXT_ALIGN_CENTRE, 2);
  UIAddButton(editor, a - 20, 90, 220, 21, shell->outputName ? shell->outputName : L"(none)",
              AudioMidiSettingsShowOutputMenu, nullptr, UI_BUTTON_MENU);
  UIAddLabel(editor, a - 200, 90, 400, 21, L"Audio output device:", TEXT_ALIGN_LEFT, 0);
  UIAddButton(editor, a - 20, 120, 220, 21, shell->midiWideName ? shell->midiWideName : L"(none)",
              AudioMidiSettingsShowMidiMenu, nullptr, UI_BUTTON_MENU);
  UIAddLabel(editor, a - 200, 120, 400, 21, L"MIDI input device:", TEXT_ALIGN_LEFT, 0);
  // An index outside the table shows the default size instead of reading past the end; the shell's
  // own index is not corrected here.
  uint64_t size = shell->bufferSizeIndex < STANDALONE_BUFFER_SIZE_COUNT ? shell->bufferSizeIndex
                                                                        : STANDALONE_BUFFER_SIZE_DEFAULT;
  UIAddButton(editor, a - 20, 150, 220, 21, StandaloneBufferSizes[size].name, AudioMidiSettingsShowBufferMenu,
              nullptr, UI_BUTTON_MENU);
  UIAddLabel(editor, a - 200, 150, 400, 21, L"Audio buffer size:", TEXT_ALIGN_LEFT, 0);
  UIAddButton(editor, a - 20, 180, 220, 21, L"Native (fastest)", AudioMidiSettingsShowSampleRateMenu, nullptr,
              UI_BUTTON_MENU);
  UIAddLabel(editor, a - 200, 180, 400, 21, L"Audio sample rate:", TEXT_ALIGN_LEFT, 0);
  // Created with an empty label, which the save call below fills in, so the tempo is formatted in
  // one place.
  UIButton *tempo = UIAddButton(editor, a - 20, 210, 220, 21, L"", AudioMidiSettingsPromptTempo, nullptr,
                                UI_BUTTON_CHECK);
  StandaloneHostSaveTempo(editor, tempo);
  UIAddLabel(editor, a - 200, 210, 400, 21, L"Tempo (BPM):", TEXT_ALIGN_LEFT, 0);
  UIAddButton(editor, a - 200, 245, 125, 21, L"Refresh devices", AudioMidiSettingsRefreshDevices, nullptr,
              UI_BUTTON_PLAIN);
  UIAddButton(editor, a + 126, 245, 74, 21, L"OK", AudioMidiSettingsClose, nullptr, UI_BUTTON_PLAIN);
  if (shell->warnings.count == 0) return;
  UIAddLabel(editor, a - 200, 280, 400, 18, L"Warnings:", TEXT_ALIGN_LEFT, 0);
  // One row of 18 per warning below the heading: the third (i = 2) lies at 298 + 36 = 334. Nothing
  // limits the rows to the page's height.
  for (uint64_t i = 0; i < shell->warnings.count; i++)
    UIAddLabel(editor, a - 170, 298 + 18 * static_cast<int32_t>(i), 370, 18, shell->warnings.items[i],
               TEXT_ALIGN_LEFT, 0);
}

// Paints two side strips and a 560 wide dialog area around the centre, then the divider under the
// title. With w = 1000, a is 500 and the dialog area covers 220 to 780.
void AudioMidiSettingsPaint(MyPlugin *, MyPlugin *, EditorState *editor) {
  int32_t w = SkinImages[SKIN_PAGE_MAIN].designWidth, h = SkinImages[SKIN_PAGE_MAIN].designHeight;
  int32_t a = w / 2;
  DrawSurface *surface = &editor->surface;
  DrawFillRectScaled(surface, 0, 0, a - 280, h + 1, Palette[PAL_POPUP_MEDIUM_BACKGROUND]);
  // Starting from w - a makes the strip end exactly at w for odd widths too: w = 1001 gives 777 +
  // 224 = 1001. It begins a few units inside the dialog area, so that area has to be painted after
  // it.
  DrawFillRectScaled(surface, w - a + 276, 0, a - 276, h + 1, Palette[PAL_POPUP_MEDIUM_BACKGROUND]);
  DrawFillRectScaled(surface, a - 280, 0, 560, h + 1, Palette[PAL_POPUP_DIALOG_AREA]);
  DrawFillRectScaled(surface, a - 200, 72, 400, 1, Palette[PAL_POPUP_DIALOG_AREA_DIVIDER]);
}

const PanelTemplate AudioMidiSettingsPanel = {nullptr, 0, 1, AudioMidiSettingsBuildPage, AudioMidiSettingsPaint};

// Only opens the menu at the clicked button; the choice itself is handled in
// AudioMidiSettingsOutputMenu, reached through the trampoline. The other three menu buttons work
// the same way.
int AudioMidiSettingsShowOutputMenu(MenuContext *context) {
  EditorMenuShow(context->instance, context->anchor, OutputMenuTrampoline);
  return 0;
}

int AudioMidiSettingsShowMidiMenu(MenuContext *context) {
  EditorMenuShow(context->instance, context->anchor, MidiMenuTrampoline);
  return 0;
}

int AudioMidiSettingsShowBufferMenu(MenuContext *context) {
  EditorMenuShow(context->instance, context->anchor, BufferMenuTrampoline);
  return 0;
}

int AudioMidiSettingsShowSampleRateMenu(MenuContext *context) {
  EditorMenuShow(context->instance, context->anchor, SampleRateMenuTrampoline);
  return 0;
}

// One loop both offers the items and acts on the choice: where MenuItem returns true, that device
// is taken and the loop ends. It must not go on after the rebuild.
void AudioMidiSettingsOutputMenu(MenuContext *context) {
  StandaloneShellRecord *shell = &StandaloneShell;
  StandaloneAudioDeviceList *devices = &shell->audioDevices;
  for (uint64_t i = 0; i < devices->count; i++) {
    const wchar_t *name = devices->names[i];
    // The mark goes by name, not by id, so two devices with the same name are both checked.
    bool current = shell->outputName && WideStringCompare(shell->outputName, name) == 0;
    if (!MenuItem(context, name, Mark(current))) continue;
    devices->chosen = i;
    // The opening takes no device argument, so the choice has to be in the shell before it. The
    // preference is written whether or not the opening succeeds.
    StandaloneCurrentOutputSet(name, devices->ids[i]);
    StandaloneHostOpenAudioOutput();
    PreferencesWrite(L"StandaloneHostAudioOutputDevice", name);
    PageRebuild(context->editor);
    return;
  }
}

void AudioMidiSettingsMidiMenu(MenuContext *context) {
  StandaloneShellRecord *shell = &StandaloneShell;
  StandaloneMidiSourceList *sources = &shell->midiSources;
  MyPlugin *instance = shell->instance;
  for (uint64_t i = 0; i < sources->count; i++) {
    const wchar_t *name = sources->wideNames[i];
    bool current = shell->midiWideName && WideStringCompare(shell->midiWideName, name) == 0;
    if (!MenuItem(context, name, Mark(current))) continue;
    sources->chosen = i;
    // Both arrays share the index: the narrow name is the one the input is opened with, the wide
    // one is shown and saved.
    StandaloneCurrentMidiSet(sources->names[i], name);
    StandaloneHostOpenMidiInput();
    // Notes held from the previous source would get no note-off through the new one. The lock is
    // needed because the MIDI thread changes notes under the same mutex.
    pthread_mutex_lock(&instance->noteListMutex);
    NotesReleaseAll(instance);
    pthread_mutex_unlock(&instance->noteListMutex);
    PreferencesWrite(L"StandaloneHostMIDIInputDevice", name);
    PageRebuild(context->editor);
    return;
  }
}

void AudioMidiSettingsBufferMenu(MenuContext *context) {
  StandaloneShellRecord *shell = &StandaloneShell;
  for (uint64_t i = 0; i < STANDALONE_BUFFER_SIZE_COUNT; i++) {
    if (!MenuItem(context, StandaloneBufferSizes[i].name, Mark(shell->bufferSizeIndex == i))) continue;
    shell->bufferSizeIndex = i;
    // The output is opened again so that the new size takes effect; the preference keeps the
    // size's name rather than its index, so renaming a table entry affects saved settings.
    StandaloneHostOpenAudioOutput();
    PreferencesWrite(L"StandaloneHostBufferSize", StandaloneBufferSizes[i].name);
    PageRebuild(context->editor);
    return;
  }
}

// The output always runs at the device's own rate: the one item changes nothing.
void AudioMidiSettingsSampleRateMenu(MenuContext *context) { MenuItem(context, L"Native (fastest)", MENU_ITEM_CHECKED); }

int AudioMidiSettingsPromptTempo(MenuContext *context) {
  wchar_t text[TEMPO_TEXT_SIZE];
  AudioMidiSettingsTempoText(StandaloneTempoGet(), text, TEMPO_TEXT_SIZE);
  char initial[TEMPO_TEXT_SIZE];
  int i = 0;
  // The narrowing loses nothing, as the text was formatted from plain ASCII digits and a point.
  // Both arrays have the same size, so the terminator fits as well.
  for (; text[i]; i++) initial[i] = static_cast<char>(text[i]);
  initial[i] = 0;
  UIButton *button = context->anchor ? static_cast<UIButton *>(context->anchor->data) : nullptr;
  // The button travels through the prompt as an integer and comes back as context->user in
  // AudioMidiSettingsSetTempo.
  DialogShowTextPrompt(context->instance, "Enter the new tempo in BPM:", initial, AudioMidiSettingsSetTempo,
                       reinterpret_cast<uintptr_t>(button), nullptr);
  return 0;
}

// Takes the prompt's answer; missing text is read as an empty string. The tempo is set and saved
// even when there is no button left to relabel.
void AudioMidiSettingsSetTempo(MenuContext *context, const char *text) {
  double tempo = StringToNumberClamped(text ? text : "", TEMPO_MINIMUM, TEMPO_MAXIMUM);
  StandaloneTempoSet(tempo);
  EditorState *editor = context->editor;
  UIButton *button = static_cast<UIButton *>(context->user);
  // The button may have gone while the prompt was open, so it is passed on only if the page still
  // holds it.
  StandaloneHostSaveTempo(editor, editor && PageHoldsButton(editor, button) ? button : nullptr);
}

int AudioMidiSettingsRefreshDevices(MenuContext *context) {
  // A listing sees the devices as they are now only while no stream is open.
  StandaloneHostCloseDevices();
  // The current choices are cleared before the lists they were taken from are freed, so they
  // cannot be left referring to freed entries.
  StandaloneCurrentOutputSet(nullptr, 0);
  StandaloneCurrentMidiSet(nullptr, nullptr);
  StandaloneAudioDeviceListFree();
  StandaloneMidiSourceListFree();
  // Cleared before the listing and opening, since both can add warnings that the rebuilt page has
  // to show.
  StandaloneWarningsClear();
  StandaloneHostListMidiSources();
  StandaloneHostListAudioDevices();
  StandaloneHostOpenDevices();
  PageRebuild(context->editor);
  return 0;
}

// Nothing is applied or saved here, because each choice already took effect when it was made.
int AudioMidiSettingsClose(MenuContext *context) {
  EditorSetPage(context->editor, EDITOR_PAGE_NONE);
  return 0;
}
