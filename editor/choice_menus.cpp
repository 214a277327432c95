// What the choice controls share: the enumeration menu, showing a menu body
// below a button, the kind row of a parameter, clipped text and the voice limit.
#include <stdlib.h>

#include "base/clamp.h"
#include "editor/choice_controls.h"
#include "editor/edit_menus.h"
#include "engine/instance.h"
#include "engine/parameter_table.h"
#include "ui/platform_services.h"
#include "ui/editor_state.h"
#include "ui/menu.h"
#include "ui/text.h"

namespace {

// Builds the menus and works out the text, clipping and voice numbers that the choice controls
// show. Both menu functions fill a local list, show it and free it once the call returns;
// EnumValueMenu fills it from a name table, EditorMenuShow through a body callback that also
// receives the answer. MenuListAppendItem allocates each item's text, which belongs to the list
// after a successful append and is freed here after a failed one.
bool MenuListAppendItem(MenuItemList *list, const wchar_t *text, uint64_t tag, bool checked) {
  MenuItemRecord record = {};
  record.text = MenuTextWithoutAccelerators(text);
  record.tag = tag;
  record.checked = checked;
  if (MenuItemListAppend(list, &record)) return true;
  free(record.text);
  return false;
}

}  // namespace

const ParameterKindBehaviour *ParameterKindOf(int32_t index) {
  if (!ParameterIndexIsValid(index)) return nullptr;
  int32_t kind = ParameterTable[index].kind;
  // As an unsigned number a negative kind becomes very large, so one comparison covers both ends
  // of the table.
  if (static_cast<uint32_t>(kind) >= PARAM_KIND_COUNT) return nullptr;
  return &ParameterKindBehaviourTable[kind];
}

void EditorDrawText(MyPlugin *owner, const wchar_t *text, int x, int y, int w, int h, uint32_t colour, int align,
                    int fontClass) {
  EditorState *editor = owner->editor;
  const UIElement *clip = editor->textClip;
  // This copy lives only until the function returns, so the pointer passed on is good just for the
  // call. Without a clip element null is passed instead.
  TextClip rectangle = clip ? TextClip{clip->x, clip->y, clip->w, clip->h} : TextClip{};
  DrawText(&editor->surface, text, x, y, w, h, colour, align, fontClass, clip ? &rectangle : nullptr);
}

int32_t PolyphonyVoiceLimit(const MyPlugin *instance) {
  const float *live = instance->parameters;
  if (live[PARAM_MASTER_MONO] > 0.5f) return 1;
  // The parameter stores the limit plus one: 9 means 8 voices. A stored 2 gives 1, which is
  // outside the range and so falls back to 32.
  int32_t voices = ParameterTruncate(live[PARAM_MAXIMUM_POLYPHONIC_VOICES]) - 1;
  return voices >= 2 && voices <= 32 ? voices : 32;
}

void PolyphonyText(const MyPlugin *instance, wchar_t *buffer, size_t size) {
  int32_t active = instance->feedback.activeVoices.load(std::memory_order_relaxed);
  // At most two digits: the render never has more than 32 voices.
  active = Clamp(active, 0, 99);
  bool legato = instance->parameters[PARAM_LEGATO] > 0.5f;
  // The longest result, such as "99/32*", has six characters, well within the 16 the polyphony
  // button provides.
  swprintf(buffer, size, L"%d/%d%ls", active, PolyphonyVoiceLimit(instance), legato ? L"*" : L"");
}

void EditorMenuShow(MyPlugin *instance, UIElement *anchor, void (*body)(MenuContext *context)) {
  EditorState *editor = instance->editor;
  // This lives in the editor and outlasts one menu, so it is cleared before the body runs.
  editor->separatorSeen = 0;
  MenuItemList list = {};
  MenuContext building = {instance, anchor, -1, editor, instance, &list};
  // The body runs here to fill the list and is passed on below to answer the choice, so it must
  // cope with both calls.
  body(&building);
  MenuItemListDropTrailingSeparator(&list);
  PlatformMenuShow2(instance, anchor, list.items, list.count, body, nullptr, false, false);
  MenuItemListFree(&list);
}

void EnumValueMenu(MyPlugin *instance, UIElement *anchor, const wchar_t *const *names, int32_t count, bool sort) {
  if (!anchor || !names) return;
  bool bound = ParameterIndexIsValid(anchor->param);
  // Item numbers start at 0, so -1 leaves an unbound menu without a check mark. A live value of 3
  // checks item 2.
  float current = bound ? instance->parameters[anchor->param] - 1.0f : -1.0f;
  MenuItemList list = {};
  for (int32_t i = 0; i < count; i++) {
    const wchar_t *name = names[i] ? names[i] : L"";
    if (name[0] == L'-') {
      // A separator has no text to sort by, so a sorted menu has none.
      if (!sort) {
        MenuItemRecord separator = {};
        separator.separator = 1;
        MenuItemListAppend(&list, &separator);
      }
      name++;
    }
    // The tag keeps the index in the name table, so a choice can still be identified after sorting
    // has moved the items.
    MenuListAppendItem(&list, name, static_cast<uint64_t>(i), bound && current == static_cast<float>(i));
  }
  // The natural comparison is not a strict weak order: qsort, never std::sort.
  if (sort && list.count > 1) qsort(list.items, list.count, sizeof(MenuItemRecord), MenuItemCompareNatural);
  PlatformMenuShow2(instance, anchor, list.items, list.count, EnumChoiceCommit, nullptr, true, false);
  MenuItemListFree(&list);
}
