// Parameter controls: the one setter of parameters from the editor and the
// base behaviour of every button-like element.
#pragma once
#include <stdint.h>

struct MyPlugin;
struct EditorState;
struct UIElement;

// Sets a live parameter and the current patch's value under the global lock.
// Indexes outside 0..275 are ignored; continuous kinds are clamped to 0..1
// (not-a-number counts as 0), discrete values are stored unchanged.
void EditorSetParameter(void *unused, MyPlugin *instance, int32_t index, float value);

// Press capture, MSG_ACTIVATE on a release inside the element, painting
// through MSG_PAINT_CONTENT and the pressed highlight through MSG_GET_HIGHLIGHT.
int ElementBaseHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element, int message,
                       void *data);
