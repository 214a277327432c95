// The three user content folders of an editor (sample library, patches, unit
// presets): set up from the preferences with defaults, and stored back.
#pragma once
#include <wchar.h>

struct MyPlugin;
struct MenuContext;
struct EditorState;

constexpr int USER_FOLDER_CONTENT_STORE = 0;
constexpr int USER_FOLDER_PATCHES = 1;
constexpr int USER_FOLDER_UNIT_PRESETS = 2;

// Reads the three folder keys into the editor state; the patch and
// unit-preset folders default to home + "/Library/Audio/Presets/Solvane
// Synthesizer/" + "Patches" or "Unit Presets" (neither written nor created).
// True when a default was built: the folders were never chosen, and the
// caller opens the content folders page once.
bool UserFoldersInitialise(MyPlugin *instance, const wchar_t *home);
// Creates and stores the editor's patch and unit-preset folders, then reloads the sample index.
void UserFoldersSet(MenuContext *context);
// Frees the three folder strings of an editor state.
void UserFoldersFree(EditorState *editor);
