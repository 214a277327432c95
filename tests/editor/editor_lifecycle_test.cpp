// Opening and closing an instance's editor: what each open builds afresh, what
// each close frees, open and close under a running render, two instances at
// once, panels and drags at close, and the after-dialog step.
#include <gtest/gtest.h>
#include <malloc.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "base/preferences.h"
#include "editor/editor_lifecycle.h"
#include "editor/effect_slots.h"
#include "engine/instance.h"
#include "engine/parameter_ids.h"
#include "engine/parameter_set.h"
#include "platform/macos/dialog.h"
#include "platform/macos/editor_view.h"
#include "platform/toolkit/headless/headless.h"
#include "tests/support/audio_analysis.h"
#include "tests/support/instance_fixture.h"
#include "tools/render/offline_host.h"
#include "ui/editor_entry.h"
#include "ui/skin.h"
#include "ui/user_folders.h"
#include "ui/window.h"

namespace {

// A small page: two dials, a slider, a curve editor (which owns an options
// record), the voice count and a preview slot.
const char FixtureLayout[] =
    "preview_configuration: id = 4 x = 620 y = 40 w = 160 h = 60 color = PAL_ACCENT_COLOR;\n"
    "dial: x = 20 y = 40 w = 40 h = 40 param = 'Filter Cutoff' has_used_indicator;\n"
    "dial: x = 70 y = 40 w = 30 h = 30 param = 'Filter Resonance' small bipolar;\n"
    "slider: x = 120 y = 40 w = 20 h = 80 param = 'Master Volume' invert_dial;\n"
    "polyphony: x = 300 y = 5 w = 60 h = 20;\n"
    "curve_editor: x = 10 y = 200 w = 300 h = 100 which = 3 line_color = PAL_ACCENT_COLOR;\n";

constexpr int32_t FixtureElementCount = 5;  // the preview slot is no element
constexpr int32_t FixtureDialIndex = 0;  // at (20, 40), 40 × 40
constexpr int32_t FixtureCurveIndex = 4;

// The pack's interface file, or the fixture's.
enum InterfaceSource { INTERFACE_PACK, INTERFACE_FIXTURE };

// A live instance with the headless toolkit; the editor is opened by the tests.
class EditorLifecycleTest : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    ToolkitHeadlessReset();
    ToolkitHeadlessSetMainThread();
    // Folders already chosen, so opening shows the main page, not the folders panel.
    WriteFile("Library/Preferences/.keep", "");
    PreferencesWrite(L"UserPatches", Widen(Path("Patches")).c_str());
    PreferencesWrite(L"UserUnitPresets", Widen(Path("Unit Presets")).c_str());
    instance = TestInstanceNew();
    ASSERT_NE(instance, nullptr);
    editor = instance->editor;
  }
  void TearDown() override {
    for (MyPlugin *each : {instance, other})
      if (each) EditorDestroy(each->editor, each);
    TestInstanceDelete(other);
    TestInstanceDelete(instance);
    EditorInterfaceSetForTesting(nullptr, 0);
    EXPECT_EQ(ToolkitHeadlessUnexpectedCount(), 0u) << "a dialog or menu was shown that the test did not script";
    ToolkitHeadlessReset();
    TempHome::TearDown();
  }

  static void UseInterface(InterfaceSource source) {
    if (source == INTERFACE_FIXTURE)
      EditorInterfaceSetForTesting(FixtureLayout, sizeof(FixtureLayout) - 1);
    else
      EditorInterfaceSetForTesting(nullptr, 0);
  }

  // Every array and list empty with no storage, no plan, no view, no folders.
  static void ExpectClosed(const MyPlugin *each) {
    const EditorState *e = each->editor;
    EXPECT_EQ(e->editorOpen, 0);
    for (const UIElementArray *array : {&e->main, &e->templateElements, &e->panel, &e->tutorial}) {
      EXPECT_EQ(array->items, nullptr);
      EXPECT_EQ(array->count, 0u);
      EXPECT_EQ(array->capacity, 0u);
    }
    for (const UIOwnedList *list : {&e->mainOwned, &e->panelOwned, &e->tutorialOwned}) {
      EXPECT_EQ(list->items, nullptr);
      EXPECT_EQ(list->count, 0u);
      EXPECT_EQ(list->capacity, 0u);
    }
    EXPECT_EQ(e->fftPlan.size, 0);
    EXPECT_EQ(e->fftPlan.twiddles, nullptr);
    EXPECT_EQ(e->tutorialStep, nullptr);
    for (wchar_t *folder : e->userFolders) EXPECT_EQ(folder, nullptr);
    EXPECT_EQ(each->platformWindow, nullptr);
  }

  // A pointer button or move at a top-down pixel point.
  void Button(MyPlugin *each, int32_t x, int32_t y, bool pressed) {
    EditorMouseButton(each, x, SkinImages[SKIN_PAGE_MAIN].pixelHeight - 1 - y, MOUSE_BUTTON_LEFT, pressed, false,
                      false);
  }
  void Move(MyPlugin *each, int32_t x, int32_t y, int32_t dx, int32_t dy) {
    EditorMouseMove(each, x, SkinImages[SKIN_PAGE_MAIN].pixelHeight - 1 - y, dx, dy, false, false);
  }

  MyPlugin *instance = nullptr;
  MyPlugin *other = nullptr;
  EditorState *editor = nullptr;
};

// Opens an editor the way the plug-in's view factory does, and closes it the
// way the view's removal does.
bool ShellOpen(MyPlugin *each) {
  if (!EditorInitialise(each->editor, each)) return false;
  each->feedback.editorVisible.store(1, std::memory_order_relaxed);
  PlatformGraphicsSetInstanceVisible(each, true);
  return true;
}

void ShellClose(MyPlugin *each) {
  PlatformGraphicsSetInstanceVisible(each, false);
  each->feedback.editorVisible.store(0, std::memory_order_relaxed);
  EditorDestroy(each->editor, each);
}

// Plays one held note on a thread of its own, block by block as a shell
// does, and measures every block as it comes: non-finite samples and the
// smallest block level after the attack, against the median level.
class RenderThread {
 public:
  explicit RenderThread(MyPlugin *each) : host{each, 48000, Block, 120, 0} {
    levels.reserve(LevelCapacity);  // the render thread never allocates for them
  }
  ~RenderThread() {
    stop = true;
    if (thread.joinable()) thread.join();
  }
  void Start() {
    thread = std::thread([this] { Run(); });
  }
  // Waits until at least minimum blocks were rendered, then stops.
  void Stop(uint64_t minimum) {
    while (blocks.load() < minimum) std::this_thread::yield();
    stop = true;
    thread.join();
  }
  uint64_t Blocks() const { return blocks.load(); }
  size_t nonFinite = 0;
  // Smallest and median block levels after the first eight blocks.
  double SmallestToMedian() const {
    if (levels.size() < 16) return 0;
    std::vector<double> steady(levels.begin() + 8, levels.end());
    std::vector<double> sorted = steady;
    std::sort(sorted.begin(), sorted.end());
    double median = sorted[sorted.size() / 2];
    return median > 0 ? sorted.front() / median : 0;
  }
  double Median() const {
    std::vector<double> sorted = levels;
    std::sort(sorted.begin(), sorted.end());
    return sorted.empty() ? 0 : sorted[sorted.size() / 2];
  }

 private:
  static constexpr uint32_t Block = 1024;
  static constexpr size_t LevelCapacity = 1 << 20;
  void Run() {
    std::vector<float> out(2 * Block);
    const OfflineEvent note = {0, 0x90, 60, 100};
    std::string error;
    while (!stop) {
      bool first = host.position == 0;
      if (!OfflineHostRender(&host, first ? &note : nullptr, first ? 1 : 0, Block, out.data(), nullptr, &error)) break;
      nonFinite += AudioNonFiniteCount(out.data(), out.size());
      std::vector<float> left = AudioChannel(out.data(), Block, 0);
      if (levels.size() < LevelCapacity) levels.push_back(AudioRms(left.data(), left.size(), 0, left.size()));
      blocks++;
    }
  }
  OfflineHost host;
  std::thread thread;
  std::atomic<bool> stop{false};
  std::atomic<uint64_t> blocks{0};
  std::vector<double> levels;
};

size_t HeapInUse() { return mallinfo2().uordblks; }

TEST_F(EditorLifecycleTest, ReopeningParsesTheInterfaceAgainAndGivesTheSameElements) {
  for (InterfaceSource source : {INTERFACE_PACK, INTERFACE_FIXTURE}) {
    SCOPED_TRACE(source == INTERFACE_PACK ? "the pack's interface file" : "the fixture's interface file");
    UseInterface(source);
    std::vector<UIElement> first;
    for (int open = 0; open < 3; open++) {
      SCOPED_TRACE(open);
      ASSERT_TRUE(EditorInitialise(editor, instance));
      EXPECT_EQ(editor->main.count, editor->templateElements.count);
      if (source == INTERFACE_FIXTURE) {
        EXPECT_EQ(editor->main.count, static_cast<uint64_t>(FixtureElementCount));
        EXPECT_EQ(editor->mainOwned.count, 1u);  // the curve editor's options
      } else if (editor->main.count == 0 && open == 0) {
        printf("the pack holds no interface file yet: the editor opens without elements\n");
      }
      if (open == 0) {
        first.assign(editor->main.items, editor->main.items + editor->main.count);
      } else {
        ASSERT_EQ(editor->main.count, first.size());
        for (uint64_t i = 0; i < first.size(); i++) {
          const UIElement &a = first[i], &b = editor->main.items[i];
          EXPECT_TRUE(a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h && a.param == b.param &&
                      a.handler == b.handler && a.page == b.page && a.cluster == b.cluster)
              << "element " << i;
        }
      }
      EditorDestroy(editor, instance);
      ExpectClosed(instance);
    }
  }
}

TEST_F(EditorLifecycleTest, EveryOpenStartsFreshAndKeepsElementsAlreadyThere) {
  UseInterface(INTERFACE_FIXTURE);
  ASSERT_TRUE(EditorInitialise(editor, instance));
  EditorDestroy(editor, instance);
  // What a previous open left behind, and an element added before the open.
  editor->hoveredIndex = 3;
  editor->assignSlot = 40;
  editor->tabMask = 0;
  for (CurveGrid &grid : editor->curveGrids) grid = {3, 7};
  for (ClusterPlacement &placement : editor->placements) placement = {5, 6, 7};
  editor->dirty = 0;
  float parameters[PARAMETER_COUNT];
  memcpy(parameters, instance->parameters, sizeof(parameters));
  UIElement extra = {};
  extra.x = 900;
  extra.param = -1;
  extra.page = -1;
  UIElementArrayAppend(&editor->main, &extra);

  ASSERT_TRUE(EditorInitialise(editor, instance));
  EXPECT_EQ(editor->editorOpen, 1);
  EXPECT_EQ(editor->dirty, 1);
  EXPECT_EQ(editor->hoveredIndex, -1);
  EXPECT_EQ(editor->assignSlot, -1);
  EXPECT_EQ(editor->tabMask, EDITOR_INITIAL_TAB_MASK);
  for (const CurveGrid &grid : editor->curveGrids) EXPECT_TRUE(grid.horizontal == 16 && grid.vertical == 0);
  for (const ClusterPlacement &placement : editor->placements)
    EXPECT_TRUE(placement.dx == 0 && placement.dy == 0 && placement.cluster == 0);
  EXPECT_EQ(editor->fftPlan.size, PREVIEW_FFT_SIZE);
  EXPECT_EQ(editor->panel.count, 0u);
  EXPECT_EQ(editor->openPanel, nullptr);
  ASSERT_NE(instance->platformWindow, nullptr);
  EXPECT_NE(editor->userFolders[USER_FOLDER_PATCHES], nullptr);
  EXPECT_EQ(editor->surface.pixels, instance->platformWindow->frameBuffer);
  // The template's copies come first; the element that was there moves behind them.
  ASSERT_EQ(editor->main.count, static_cast<uint64_t>(FixtureElementCount) + 1);
  EXPECT_EQ(editor->main.items[FixtureElementCount].x, 900);
  EXPECT_EQ(editor->main.items[0].handler, editor->templateElements.items[0].handler);
  EXPECT_EQ(memcmp(parameters, instance->parameters, sizeof(parameters)), 0);
  // A first paint lays out the clusters and fills the window.
  EditorPaintIfDirty(instance);
  EXPECT_EQ(editor->dirty, 0);
}

TEST_F(EditorLifecycleTest, ASecondViewOfTheSameInstanceIsRefusedWhileOneIsOpen) {
  UseInterface(INTERFACE_FIXTURE);
  ASSERT_TRUE(EditorInitialise(editor, instance));
  PlatformEditorWindow *record = instance->platformWindow;
  EXPECT_FALSE(EditorInitialise(editor, instance));
  EXPECT_EQ(instance->platformWindow, record);
  EXPECT_EQ(ToolkitHeadlessViewCount(), 1u);
  EXPECT_EQ(editor->main.count, static_cast<uint64_t>(FixtureElementCount));
  EditorDestroy(editor, instance);
  EXPECT_EQ(ToolkitHeadlessViewCount(), 0u);
  EXPECT_TRUE(EditorInitialise(editor, instance));  // closed, it opens again
}

TEST_F(EditorLifecycleTest, AThousandOpensLeakNothingWhileTheInstancePlays) {
  UseInterface(INTERFACE_FIXTURE);
  RenderThread render(instance);
  render.Start();
  float parameters[PARAMETER_COUNT];
  memcpy(parameters, instance->parameters, sizeof(parameters));
  size_t heapAfterWarmUp = 0;
  uint64_t blocksBefore = 0;
  for (int open = 0; open < 1000; open++) {
    ASSERT_TRUE(ShellOpen(instance));
    ASSERT_EQ(editor->main.count, static_cast<uint64_t>(FixtureElementCount));
    EditorPaintIfDirty(instance);
    EditorTimerTick(instance);
    ShellClose(instance);
    if (open == 0) blocksBefore = render.Blocks();
    // The allocator's caches settle within the first opens.
    if (open == 99) heapAfterWarmUp = HeapInUse();
  }
  size_t heapAfterLast = HeapInUse();
  uint64_t blocksDuring = render.Blocks() - blocksBefore;
  render.Stop(64);
  ExpectClosed(instance);
  // The smallest block leaked per open would add 28 KB over the last 900
  // (the sanitizers' allocator reports nothing here; their leak check runs at exit).
  EXPECT_LT(heapAfterLast, heapAfterWarmUp + 4096) << "heap in use grew over the opens";
  EXPECT_GT(blocksDuring, 0u) << "the render did not run while the editor opened and closed";
  EXPECT_EQ(render.nonFinite, 0u);
  EXPECT_GT(render.Median(), 0.01);
  EXPECT_GT(render.SmallestToMedian(), 0.5) << "the held note dropped out";
  EXPECT_EQ(memcmp(parameters, instance->parameters, sizeof(parameters)), 0);
}

TEST_F(EditorLifecycleTest, ClosingOneOfTwoOpenEditorsLeavesTheOtherPlayingAndPainting) {
  UseInterface(INTERFACE_FIXTURE);
  other = TestInstanceNew();
  ASSERT_NE(other, nullptr);
  ASSERT_TRUE(ShellOpen(instance));
  ASSERT_TRUE(ShellOpen(other));
  EXPECT_EQ(ToolkitHeadlessViewCount(), 2u);
  ToolkitView *otherView = other->platformWindow->view;
  RenderThread render(other);
  render.Start();
  for (MyPlugin *each : {instance, other}) EditorPaintIfDirty(each);

  ShellClose(instance);
  ExpectClosed(instance);
  EXPECT_EQ(ToolkitHeadlessViewCount(), 1u);
  EXPECT_EQ(ToolkitHeadlessViewAt(0), otherView);
  // The other editor goes on: pointer input, full and partial paints, shown pixels.
  Move(other, 30, 50, 0, 0);
  EXPECT_EQ(other->editor->hoveredIndex, FixtureDialIndex);
  uint64_t presented = ToolkitHeadlessViewStateOf(otherView)->presentCount;
  for (int paint = 0; paint < 50; paint++) {
    EditorPaint(other, other->editor, other, paint % 2 == 1);
    EXPECT_TRUE(ToolkitHeadlessViewTimer(otherView));
    other->editor->dirty = 1;
    ToolkitHeadlessViewDraw(otherView, true);
  }
  const ToolkitHeadlessViewState *state = ToolkitHeadlessViewStateOf(otherView);
  EXPECT_EQ(state->presentCount, presented + 50);
  EXPECT_EQ(state->presentedWidth, SkinImages[SKIN_PAGE_MAIN].pixelWidth);
  render.Stop(64);
  EXPECT_EQ(render.nonFinite, 0u);
  EXPECT_GT(render.SmallestToMedian(), 0.5) << "the held note dropped out";
  EXPECT_EQ(other->editor->main.count, static_cast<uint64_t>(FixtureElementCount));
}

// A step record as the pack stores it, with only its flags set.
void *TutorialStepMake(uint32_t flags) {
  uint8_t *step = static_cast<uint8_t *>(calloc(1, 336));
  if (step) memcpy(step + 328, &flags, sizeof(flags));
  return step;
}

const UIElement PanelElements[2] = {};
const PanelTemplate ClosedOnDestroy = {PanelElements, 2, 1, nullptr, nullptr};

TEST_F(EditorLifecycleTest, ClosingClosesTheOpenPanelAndMovesOnATutorialWaitingForThatPage) {
  struct Case {
    const char *name;
    const PanelTemplate *panel;
    int32_t page;
    uint32_t stepFlags;
    int32_t waitedPage;
    bool advances;
  };
  const Case cases[] = {
      {"close-on-destroy, step waits for page 0", &ClosedOnDestroy, -5, 2, 0, true},
      {"close-on-destroy, step does not wait", &ClosedOnDestroy, -5, 1, 0, false},
      {"close-on-destroy, step waits for another page", &ClosedOnDestroy, -5, 2, -2, false},
      {"move-unit pop-up, not so marked", &MoveUnitPopup, 1, 2, 0, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(EditorInitialise(editor, instance));
    editor->openPanel = c.panel;
    editor->page = c.page;
    EditorPanelRebuild(editor);
    ASSERT_GT(editor->panel.count, 0u);
    editor->tutorialStep = TutorialStepMake(c.stepFlags);
    editor->tutorialPosition[0] = 0;
    editor->tutorialPosition[1] = 0;
    editor->tutorialPosition[2] = 3;
    editor->tutorialPosition[3] = c.waitedPage;
    EditorDestroy(editor, instance);
    EXPECT_EQ(editor->openPanel, nullptr);
    EXPECT_EQ(editor->page, 0);
    EXPECT_EQ(editor->tutorialPosition[1], c.advances ? 1 : 0);
    ExpectClosed(instance);
    // The next open starts without the panel.
    ASSERT_TRUE(EditorInitialise(editor, instance));
    EXPECT_EQ(editor->openPanel, nullptr);
    EXPECT_EQ(editor->panel.count, 0u);
    EditorDestroy(editor, instance);
  }
}

TEST_F(EditorLifecycleTest, TheBankJobWaitPageOutlivesAClose) {
  // Its paint is what joins the job, so the next open still shows and polls it.
  ASSERT_TRUE(EditorInitialise(editor, instance));
  editor->openPanel = &BankJobWaitPanel;
  editor->page = -6;
  EditorDestroy(editor, instance);
  EXPECT_EQ(editor->openPanel, &BankJobWaitPanel);
  ASSERT_TRUE(EditorInitialise(editor, instance));
  EditorPaintIfDirty(instance);  // no job runs: the poll finishes it
  EXPECT_EQ(editor->openPanel, nullptr);
  EXPECT_EQ(editor->page, 0);
}

struct GestureRecord {
  int32_t index, end;
};
std::vector<GestureRecord> Gestures;
void GestureRecorded(MyPlugin *, int32_t index, int32_t end) { Gestures.push_back({index, end}); }

TEST_F(EditorLifecycleTest, ClosingDuringADragEndsTheGestureAndClearsEveryPointer) {
  UseInterface(INTERFACE_FIXTURE);
  void (*saved)(MyPlugin *, int32_t, int32_t) = EditorParameterGesture;
  EditorParameterGesture = GestureRecorded;
  Gestures.clear();
  ASSERT_TRUE(ShellOpen(instance));
  ToolkitView *view = instance->platformWindow->view;
  // A hidden-pointer drag of the first dial, with smoothing of the dragged value.
  ToolkitHeadlessViewButton(view, 40, SkinImages[SKIN_PAGE_MAIN].pixelHeight - 1 - 60, TOOLKIT_MOUSE_LEFT, true, 1,
                            false, false);
  UIElement *dial = &editor->main.items[FixtureDialIndex];
  ASSERT_EQ(editor->hiddenPointerElement, dial);
  EXPECT_TRUE(ToolkitHeadlessViewStateOf(view)->pointerCaptured);
  ToolkitHeadlessViewMove(view, 40, SkinImages[SKIN_PAGE_MAIN].pixelHeight - 1 - 60, 0, 20, false, false);
  ASSERT_EQ(instance->feedback.draggedParameter.load(), PARAM_FILTER_CUTOFF);
  // Assign mode and a text clip pointing into the arrays as well.
  editor->assignSource = &editor->main.items[1];
  editor->assignSlot = PARAM_FILTER_RESONANCE;
  editor->textClip = &editor->main.items[2];
  ASSERT_EQ(Gestures.size(), 1u);

  ShellClose(instance);
  ASSERT_EQ(Gestures.size(), 2u);
  EXPECT_EQ(Gestures[1].index, PARAM_FILTER_CUTOFF);
  EXPECT_EQ(Gestures[1].end, 1);
  EXPECT_EQ(instance->feedback.draggedParameter.load(), -1);
  EXPECT_EQ(editor->hiddenPointerElement, nullptr);
  EXPECT_EQ(editor->captureElement, nullptr);
  EXPECT_EQ(editor->assignSource, nullptr);
  EXPECT_EQ(editor->assignSlot, -1);
  EXPECT_EQ(editor->textClip, nullptr);
  ExpectClosed(instance);

  // A capture (the curve editor's) is dropped without a release: nothing acts.
  ASSERT_TRUE(ShellOpen(instance));
  const UIElement &curve = editor->main.items[FixtureCurveIndex];
  Button(instance, curve.x + 150, curve.y + 50, true);
  ASSERT_EQ(editor->captureElement, &editor->main.items[FixtureCurveIndex]);
  ShellClose(instance);
  EXPECT_EQ(editor->captureElement, nullptr);
  EXPECT_EQ(Gestures.size(), 2u);
  ExpectClosed(instance);
  EditorParameterGesture = saved;
}

struct PromptSeen {
  int calls;
  int32_t hoveredAtCallback;
};
PromptSeen Prompt;

void PromptAnswered(MenuContext *context, const char *) {
  Prompt.calls++;
  Prompt.hoveredAtCallback = context->editor->hoveredIndex;
}

TEST_F(EditorLifecycleTest, ADialogsCallbackIsFollowedByTheHoverEndAndARedraw) {
  UseInterface(INTERFACE_FIXTURE);
  ASSERT_TRUE(ShellOpen(instance));
  EXPECT_EQ(PlatformAfterDialogHook, PlatformEditorAfterDialog);
  ToolkitView *view = instance->platformWindow->view;
  Move(instance, 30, 50, 0, 0);
  ASSERT_EQ(editor->hoveredIndex, FixtureDialIndex);
  ToolkitHeadlessViewDraw(view, true);
  ASSERT_FALSE(ToolkitHeadlessViewStateOf(view)->needsDisplay);
  uint64_t pointerEvents = ToolkitHeadlessPointerEventCount();

  Prompt = {};
  ToolkitHeadlessExpectPrompt(true, "0.5");
  DialogShowTextPrompt(instance, "Value", "", PromptAnswered, 0, nullptr);
  EXPECT_EQ(editor->hoveredIndex, FixtureDialIndex);  // nothing before the answer
  ToolkitMainThreadPump();
  ASSERT_EQ(Prompt.calls, 1);
  EXPECT_EQ(Prompt.hoveredAtCallback, FixtureDialIndex);  // the step runs after the callback
  EXPECT_EQ(editor->hoveredIndex, -1);
  EXPECT_EQ(instance->lastPointerX, -1);
  EXPECT_TRUE(ToolkitHeadlessViewStateOf(view)->needsDisplay);
  ASSERT_GT(ToolkitHeadlessPointerEventCount(), pointerEvents);
  const ToolkitHeadlessPointerEvent *cursor = ToolkitHeadlessPointerEventAt(ToolkitHeadlessPointerEventCount() - 1);
  EXPECT_TRUE(cursor->isCursor);
  EXPECT_EQ(cursor->cursor, TOOLKIT_CURSOR_ARROW);

  // A cancelled prompt calls nothing and leaves the hover alone.
  Move(instance, 30, 50, 0, 0);
  ToolkitHeadlessExpectPrompt(false, "");
  DialogShowTextPrompt(instance, "Value", "", PromptAnswered, 0, nullptr);
  ToolkitMainThreadPump();
  EXPECT_EQ(Prompt.calls, 1);
  EXPECT_EQ(editor->hoveredIndex, FixtureDialIndex);
}

}  // namespace
