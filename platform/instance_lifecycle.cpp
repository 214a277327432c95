// An instance's whole start and end: the process-wide state in the order the
// later steps need it, the engine's part, the editor's record, the first patch.
#include "platform/instance_lifecycle.h"

#include <stdlib.h>
#include <time.h>

#include "base/respack.h"
#include "base/string_pool.h"
#include "content/patch.h"
#include "content/sample_index.h"
#include "engine/instance.h"
#include "platform/macos/dialog.h"
#include "platform/macos/editor_view.h"
#include "ui/editor_state.h"
#include "ui/skin.h"
#include "ui/text.h"
#include "ui/ui_settings.h"

namespace {

bool ProcessStart() {
  UISettingsRead();
  srand(static_cast<unsigned>(time(nullptr)));
  if (!ResPackLoad()) return false;
  const ResPackItem *fonts = ResPackFind("fonts");
  TextFontTableSet(fonts ? ResPack(fonts->offset) : nullptr, fonts ? fonts->size : 0);
  SkinLoad();
  SampleDatabaseLoadIndex();
  PlatformAfterDialogHook = PlatformEditorAfterDialog;
  return true;
}

void ProcessStop() {
  PlatformAfterDialogHook = nullptr;
  SkinPixelBuffersFree();
  MenuStringPoolClear();
  SampleDatabaseClear();
  TextFontTableSet(nullptr, 0);
  ResPackUnload();
}

}  // namespace

bool InstanceInitialise(MyPlugin *instance) {
  bool first = InstanceList.count == 0;
  if (first && !ProcessStart()) return false;
  instance->editor = static_cast<EditorState *>(calloc(1, sizeof(EditorState)));
  if (!instance->editor) {
    if (first) ProcessStop();
    return false;
  }
  instance->editor->instance = instance;
  InstanceEngineInitialise(instance);
  PatchInitialise(instance);
  PatchHistoryPush(instance);
  return true;
}

bool InstanceDestroy(MyPlugin *instance) {
  bool last = InstanceEngineDestroy(instance);
  // The bank job has been joined: what it left for the wait page goes too.
  if (instance->editor) {
    free(instance->editor->bankJobTitle);
    free(instance->editor->bankJobMessage);
  }
  free(instance->editor);
  instance->editor = nullptr;
  if (!last) return false;
  ProcessStop();
  return true;
}
