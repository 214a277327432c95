// User content folders: the preferences keys, their defaults below the
// home folder, and writing them back when the user confirms them.
#include "ui/user_folders.h"

#include <stdlib.h>
#include <wchar.h>

#include "base/folder.h"
#include "base/preferences.h"
#include "base/widestring.h"
#include "content/sample_index.h"
#include "engine/instance.h"
#include "ui/editor_state.h"
#include "ui/menu_context.h"

namespace {

// Keeps an editor's folder strings in step with the preferences. UserFoldersInitialise fills them
// from stored keys or built defaults, UserFoldersSet creates and stores the patch and preset
// folders, and UserFoldersFree releases them. The editor owns the strings, and rows share their
// index with editor->userFolders.
struct UserFolderRow {
  const wchar_t *key;
  const wchar_t *subfolder;  // the default's last component; null: no default
};

const UserFolderRow UserFolderRows[EDITOR_USER_FOLDERS] = {
    {L"UserContentStore", nullptr},
    {L"UserPatches", L"Patches"},
    {L"UserUnitPresets", L"Unit Presets"},
};

const wchar_t DefaultFolderBase[] = L"/Library/Audio/Presets/Solvane Synthesizer/";

}  // namespace

bool UserFoldersInitialise(MyPlugin *instance, const wchar_t *home) {
  EditorState *editor = instance->editor;
  if (!home) home = L"";
  bool defaulted = false;
  for (int row = 0; row < EDITOR_USER_FOLDERS; row++) {
    wchar_t *folder = PreferencesRead(UserFolderRows[row].key, 4);
    if (!folder && UserFolderRows[row].subfolder) {
      // The spare 100 characters hold the 43 of the base path and the longest subfolder's 12.
      size_t length = wcslen(home) + 100;
      folder = static_cast<wchar_t *>(calloc(length + 1, sizeof(wchar_t)));
      if (folder) swprintf(folder, length + 1, L"%ls%ls%ls", home, DefaultFolderBase, UserFolderRows[row].subfolder);
      defaulted = true;
    }
    // Releases the string of an earlier call, so each entry must already be null or a heap string.
    free(editor->userFolders[row]);
    editor->userFolders[row] = folder;
  }
  return defaulted;
}

void UserFoldersSet(MenuContext *context) {
  EditorState *editor = context->editor;
  for (int row : {USER_FOLDER_PATCHES, USER_FOLDER_UNIT_PRESETS}) {
    const wchar_t *folder = editor->userFolders[row];
    // A folder that is null leaves its stored preference untouched.
    if (!folder) continue;
    PathCreate(folder);
    PreferencesWrite(UserFolderRows[row].key, folder);
  }
  SampleDatabaseClear();
  SampleDatabaseLoadIndex();
}

void UserFoldersFree(EditorState *editor) {
  for (wchar_t *&folder : editor->userFolders) {
    free(folder);
    // Cleared through the reference, so a second call frees nothing twice.
    folder = nullptr;
  }
}
