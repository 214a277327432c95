// Fixture of the synth panel tests: a live instance with its platform view,
// elements placed as the interface file would place them, pointer input at
// design positions (UIScale 100), and audio rendered the way a shell renders.
#pragma once
#include <gtest/gtest.h>
#include <pthread.h>
#include <string.h>

#include <vector>

#include "engine/instance.h"
#include "engine/note.h"
#include "engine/parameter_set.h"
#include "engine/render.h"
#include "tests/editor/menu_window_support.h"
#include "ui/editor_entry.h"
#include "ui/editor_state.h"
#include "ui/window.h"

class PanelTest : public MenuWindowTest {
 protected:
  void SetUp() override {
    MenuWindowTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(UISettings.UIScale, 100);
  }

  // An element in the template and in the main array, as the interface-file
  // builder leaves them; the window core restores positions from the template
  // when the slot clusters move.
  UIElement *Place(UIElementHandler handler, int32_t x, int32_t y, int32_t w, int32_t h, float which,
                   int32_t param = -1, int32_t cluster = 0) {
    UIElement e = {};
    e.x = x;
    e.y = y;
    e.w = w;
    e.h = h;
    e.param = param;
    e.page = -1;
    e.handler = handler;
    e.which = which;
    e.cluster = cluster;
    EXPECT_TRUE(UIElementArrayAppend(&editor->templateElements, &e));
    EXPECT_TRUE(UIElementArrayAppend(&editor->main, &e));
    return &editor->main.items[editor->main.count - 1];
  }
  // Forgets every placed element.
  void Unplace() {
    editor->main.count = 0;
    editor->templateElements.count = 0;
  }
  UIElement *Element(size_t index) { return &editor->main.items[index]; }
  int Send(UIElement *element, int message, void *data = nullptr) {
    return element->handler(instance, editor, instance, element, message, data);
  }
  // A message with a pointer event at a design position.
  int SendAt(UIElement *element, int message, int32_t x, int32_t y) {
    UIMouseEvent event = {};
    event.x = x;
    event.y = y;
    return Send(element, message, &event);
  }

  // Pointer input at design positions through the editor's entry points.
  void Press(int32_t x, int32_t y, int32_t button = MOUSE_BUTTON_LEFT) { Button(x, y, button, true); }
  void Release(int32_t x, int32_t y, int32_t button = MOUSE_BUTTON_LEFT) { Button(x, y, button, false); }
  void Click(int32_t x, int32_t y, int32_t button = MOUSE_BUTTON_LEFT) {
    Press(x, y, button);
    Release(x, y, button);
  }
  void ClickMiddle(const UIElement *element) { Click(element->x + element->w / 2, element->y + element->h / 2); }
  void MoveTo(int32_t x, int32_t y) {
    EditorMouseMove(instance, x, SkinImages[SKIN_PAGE_MAIN].pixelHeight - 1 - y, 0, 0, false, false);
  }
  void PaintAll() { EditorPaint(instance, editor, instance, false); }
  uint32_t Pixel(int32_t x, int32_t y) const {
    const DrawSurface &s = editor->surface;
    return s.pixels[static_cast<size_t>(y) * s.width + x];
  }
  void ClearSurface(uint32_t colour) {
    const DrawSurface &s = editor->surface;
    std::fill(s.pixels, s.pixels + static_cast<size_t>(s.width) * s.height, colour);
  }
  float Live(int32_t index) const { return instance->parameters[index]; }
  void Set(int32_t index, float value) { EditorSetParameter(nullptr, instance, index, value); }
};

// Renders frames of interleaved stereo from the instance in blocks of 256,
// each block as a shell makes it (parameter snapshot, MIDI, render under the
// render lock). With a key, that note starts at the first frame.
inline std::vector<float> PanelRender(MyPlugin *instance, uint64_t frames, int key = -1) {
  std::vector<float> out(frames * 2);
  for (uint64_t done = 0; done < frames;) {
    uint64_t n = frames - done < 256 ? frames - done : 256;
    pthread_mutex_lock(&ParameterMutex);
    memcpy(instance->renderParameters, instance->parameters, sizeof(instance->renderParameters));
    pthread_mutex_unlock(&ParameterMutex);
    pthread_mutex_lock(&instance->instanceMutex);
    if (key >= 0 && done == 0) MidiHandleMessage(instance, 0x90, static_cast<uint32_t>(key), 100);
    SynthRender(instance, out.data() + done * 2, n);
    instance->noteEventCount = 0;
    NotesFreeFinished(instance, nullptr, nullptr);
    pthread_mutex_unlock(&instance->instanceMutex);
    done += n;
  }
  return out;
}

// Sets up the instance to render at 48 kHz and 120 beats per minute from a
// fresh render state (timeline at 0).
inline void PanelRenderStart(MyPlugin *instance) {
  pthread_mutex_lock(&instance->instanceMutex);
  SynthDestroyState(instance);
  instance->renderState = nullptr;
  instance->sampleRate = 48000;
  instance->samplesPerBeat = 24000;
  instance->timelineValid = 0;
  pthread_mutex_unlock(&instance->instanceMutex);
}
