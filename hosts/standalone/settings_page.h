// The standalone's audio and MIDI settings page (editor page -7): its
// elements, menus, tempo prompt, device refresh and paint.
#pragma once
#include <wchar.h>

struct EditorState;
struct MenuContext;
struct MyPlugin;
struct PanelTemplate;
struct UIButton;

extern const PanelTemplate AudioMidiSettingsPanel;

void AudioMidiSettingsBuildPage(EditorState *editor);
void AudioMidiSettingsPaint(MyPlugin *instance, MyPlugin *owner, EditorState *editor);

int AudioMidiSettingsShowOutputMenu(MenuContext *context);
int AudioMidiSettingsShowMidiMenu(MenuContext *context);
int AudioMidiSettingsShowBufferMenu(MenuContext *context);
int AudioMidiSettingsShowSampleRateMenu(MenuContext *context);
int AudioMidiSettingsPromptTempo(MenuContext *context);
int AudioMidiSettingsRefreshDevices(MenuContext *context);
int AudioMidiSettingsClose(MenuContext *context);

void AudioMidiSettingsOutputMenu(MenuContext *context);
void AudioMidiSettingsMidiMenu(MenuContext *context);
void AudioMidiSettingsBufferMenu(MenuContext *context);
void AudioMidiSettingsSampleRateMenu(MenuContext *context);
// The tempo prompt's answer: the text as a number, 30..300 (not a number: 30).
void AudioMidiSettingsSetTempo(MenuContext *context, const char *text);

// The content folders panel's first-run button: stores the chosen folders,
// marks the first set-up done and opens this page in place of that panel.
int AudioMidiSettingsOpenFromSetup(MenuContext *context);

// Shows the tempo in the button and stores it as the preference.
void StandaloneHostSaveTempo(EditorState *editor, UIButton *button);
// The tempo as the page shows and stores it ("%.2f" in the "C" locale).
void AudioMidiSettingsTempoText(double tempo, wchar_t *text, int size);
