// File and folder panels as sheets: a file chosen to open is opened here and
// its descriptor handed to the caller; paths cross widened from their bytes.
#include "base/file.h"
#include "base/preferences.h"
#include "base/widestring.h"
#include "engine/instance.h"
#include "platform/macos/dialog.h"
#include "platform/macos/editor_window.h"
#include "platform/toolkit/toolkit.h"

#include <stdlib.h>
#include <string.h>

namespace {

const char MessageFileNotLocal[] = "This file could not be accessed. Try selecting a file on a local drive.";
const char MessageFolderNotLocal[] = "This folder could not be accessed. Try selecting a folder on a local drive.";

struct FileSheet {
  MyPlugin *instance;
  DialogFileCallback callback;
  uint64_t value;
  bool open;
};

struct FolderSheet {
  MyPlugin *instance;
  DialogFolderCallback callback;
  void *user;
};

void FileSheetDone(bool accepted, bool local, const char *path, void *user) {
  FileSheet *sheet = static_cast<FileSheet *>(user);
  MyPlugin *instance = sheet->instance;
  if (accepted && !local) DialogShowError(instance, MessageFileNotLocal);
  if (accepted && local) {
    wchar_t *widePath = WideStringFromBytes(path, -1);
    if (widePath) {
      // A save panel opens nothing: the callback writes the path through a
      // new file, so the chosen file stays whole until that one is complete.
      FileHandle file = sheet->open ? FileOpenRead(widePath) : -1;
      if (sheet->callback)
        sheet->callback(instance, sheet->value, file, widePath);
      else
        FileClose(file);
      free(widePath);
      PlatformAfterDialog(instance);
    }
  }
  free(sheet);
}

void FolderSheetDone(bool accepted, bool local, const char *path, void *user) {
  FolderSheet *sheet = static_cast<FolderSheet *>(user);
  MyPlugin *instance = sheet->instance;
  if (accepted && !local) DialogShowError(instance, MessageFolderNotLocal);
  if (accepted && local) {
    wchar_t *widePath = WideStringFromBytes(path, -1);
    if (widePath) {
      MenuContext context{instance, nullptr, 0, nullptr, nullptr, sheet->user};
      MenuContextBind(instance, &context);
      if (sheet->callback) sheet->callback(&context, widePath);
      free(widePath);
      PlatformAfterDialog(instance);
    }
  }
  free(sheet);
}

// The "UserPatches" preference as path bytes, or null when it is not set.
char *UserPatchesFolder() {
  wchar_t *folder = PreferencesRead(L"UserPatches", 0);
  if (!folder) return nullptr;
  char *bytes = folder[0] ? WideStringToBytes(folder, WIDE_STRING_WHOLE) : nullptr;
  free(folder);
  return bytes;
}

}  // namespace

void DialogBrowseFile2(MyPlugin *instance, const char *extension, const char *secondExtension,
                       const char *description, bool startInUserPatches, bool open, DialogFileCallback callback,
                       uint64_t value) {
  ToolkitWindow *window = PlatformEditorSheetWindow(instance);
  if (!window) return;
  FileSheet *sheet = static_cast<FileSheet *>(malloc(sizeof(FileSheet)));
  if (!sheet) return;
  *sheet = FileSheet{instance, callback, value, open};

  const char *extensions[2] = {extension ? extension : "", secondExtension};
  ToolkitPanelRequest request{};
  request.kind = open ? TOOLKIT_DIALOG_OPEN_PANEL : TOOLKIT_DIALOG_SAVE_PANEL;
  request.extensions = extensions;
  request.extensionCount = secondExtension ? 2 : 1;
  char *folder = nullptr;
  // The patch name field is at most 99 bytes and zero-terminated; the copy
  // stops at its end even when a record lacks the terminator.
  char name[PATCH_NAME_SIZE + 1] = {};
  if (startInUserPatches) {
    folder = UserPatchesFolder();
    request.startFolder = folder;
    memcpy(name, instance->currentPatch.program.name, PATCH_NAME_SIZE);
    request.initialName = name;
  }
  if (!ToolkitPanelBeginSheet(window, &request, FileSheetDone, sheet)) free(sheet);
  free(folder);
}

void DialogBrowseFolder(MyPlugin *instance, DialogFolderCallback callback, void *user) {
  ToolkitWindow *window = PlatformEditorSheetWindow(instance);
  if (!window) return;
  FolderSheet *sheet = static_cast<FolderSheet *>(malloc(sizeof(FolderSheet)));
  if (!sheet) return;
  *sheet = FolderSheet{instance, callback, user};
  ToolkitPanelRequest request{};
  request.kind = TOOLKIT_DIALOG_FOLDER_PANEL;
  if (!ToolkitPanelBeginSheet(window, &request, FolderSheetDone, sheet)) free(sheet);
}
