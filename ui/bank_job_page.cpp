// The bank job's side of the editor: the wait page it opens and the result
// text it leaves for the page's poll to show.
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "base/widestring.h"
#include "content/bank.h"
#include "engine/instance.h"
#include "ui/editor_state.h"
#include "ui/window.h"

void BankJobWaitPageShow(MyPlugin *instance, const wchar_t *title) {
  EditorState *editor = instance->editor;
  uint64_t length = WideStringLength(title);
  wchar_t *copy = static_cast<wchar_t *>(malloc((length + 1) * sizeof(wchar_t)));
  if (copy) wmemcpy(copy, title, length + 1);
  free(editor->bankJobTitle);
  editor->bankJobTitle = copy;
  editor->openPanel = &BankJobWaitPanel;
  editor->dirty = 1;
}

void BankJobResultSet(MyPlugin *instance, const char *message) {
  EditorState *editor = instance->editor;
  free(editor->bankJobMessage);
  editor->bankJobMessage = strdup(message);
}
