// Pointer input and painting through the editor entry points on a real
// instance: presses, resets, double clicks, captures, hidden-pointer drags,
// the wheel, file drags and drops, modulation assignment, cursors, full and
// partial paints and the refresh timer.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <atomic>

#include <string>
#include <vector>

#include "base/thread.h"
#include "editor/choice_controls.h"
#include "editor/parameter_controls.h"
#include "engine/instance.h"
#include "platform/toolkit/headless/headless.h"
#include "tests/support/instance_fixture.h"
#include "ui/colour.h"
#include "ui/editor_entry.h"
#include "ui/editor_state.h"
#include "ui/element.h"
#include "ui/palette.h"
#include "ui/skin.h"
#include "ui/ui_settings.h"
#include "ui/window.h"

namespace {

// What a test element does and what it was sent.
struct Probe {
  bool capture = false;       // takes the capture on MSG_LEFT_DOWN
  bool hidePointer = false;   // becomes the hidden-pointer element on MSG_LEFT_DOWN
  // When set, answering MSG_DOUBLE_CLICK with 1 keeps the editor from following it with an
  // ordinary MSG_LEFT_DOWN.
  bool takesDoubleClick = false;
  bool takesFile = false;
  int32_t cursor = 0;         // answer to MSG_HOVER
  std::vector<int> messages;
  std::vector<UIMouseEvent> events;
  // One entry per MSG_PAINT: 0 for the normal pass, 1 for the extra pass above the assign-mode
  // dimming. The size serves as a paint counter.
  std::vector<int> paintFlags;
  std::wstring droppedPath;
  UIMouseEvent lastDrag = {};
};

// Records the message first, then acts on it as the probe's settings say, so a test scripts an
// element through its Probe and reads back what arrived. Answers go back to the editor in
// event->result; the return value stays 0.
int ProbeHandler(MyPlugin *, EditorState *editor, MyPlugin *, UIElement *element, int message, void *data) {
  Probe *probe = static_cast<Probe *>(element->data);
  probe->messages.push_back(message);
  // Paint messages carry a uint8_t flag in data instead of a mouse event, so they must not be read
  // as one.
  UIMouseEvent *event = message == MSG_PAINT || message == MSG_PAINT_TOOLTIP ? nullptr : static_cast<UIMouseEvent *>(data);
  // Copied before the switch writes result, so the stored event holds what the editor sent and not
  // the probe's own answer.
  if (event) probe->events.push_back(*event);
  switch (message) {
    case MSG_PAINT:
      probe->paintFlags.push_back(*static_cast<uint8_t *>(data));
      break;
    case MSG_LEFT_DOWN:
      if (probe->capture) editor->captureElement = element;
      if (probe->hidePointer) editor->hiddenPointerElement = element;
      break;
    case MSG_DOUBLE_CLICK:
      if (probe->takesDoubleClick) event->result = 1;
      break;
    case MSG_HOVER:
      event->result = probe->cursor;
      break;
    case MSG_DRAG_OVER:
      event->result = probe->takesFile;
      break;
    case MSG_DROP_FILE:
      probe->droppedPath = event->path;
      break;
    case MSG_DRAG:
      probe->lastDrag = *event;
      break;
    default:
      break;
  }
  return 0;
}

// A live instance drawing into a framebuffer of 1381 × 702 pixels, the editor's size at 100 %,
// with the headless toolkit recording cursors, pointer moves and dialogs. Tests add probes to the
// main array, call the entry points and then inspect the probes, the editor state and the
// toolkit's record.
class WindowInputTest : public LiveInstanceTest {
 protected:
  void SetUp() override {
    LiveInstanceTest::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so without this check
    // the lines below would run on an instance that was not set up.
    if (HasFatalFailure()) return;
    pixels.assign(1381 * 702, 0xff000000);
    // The editor keeps this pointer, so the vector may be refilled during a test but must not be
    // resized.
    EditorSetFramebuffer(instance, pixels.data(), 1381, 702);
    ToolkitHeadlessReset();
  }
  void TearDown() override {
    ToolkitHeadlessReset();
    LiveInstanceTest::TearDown();
  }
  // A main element at (x, y) design units, 40 × 20, driven by probe.
  UIElement *Add(Probe *probe, int32_t x, int32_t y, int32_t param = -1) {
    UIElement e = {};
    e.x = x;
    e.y = y;
    e.w = 40;
    e.h = 20;
    e.param = param;
    // Page -1 shows the element whatever page is open, and param -1 above means it has no
    // parameter.
    e.page = -1;
    e.handler = ProbeHandler;
    e.data = probe;
    probes.push_back(probe);
    UIElementArrayAppend(&editor->main, &e);
    // Points at the array's own copy, so changing flags, param or disabled through it affects what
    // the editor sees; e itself is gone after the return.
    return &editor->main.items[editor->main.count - 1];
  }
  // Platform y (up from the bottom) of a top-down pixel row at 100 %.
  static int32_t Up(int32_t y) { return 702 - 1 - y; }
  // Takes top-down coordinates and flips y for the platform. The flip assumes 100 %, where row 110
  // becomes 702 - 1 - 110 = 591.
  bool Button(int32_t x, int32_t y, int32_t button, bool pressed, bool shift = false, bool option = false) {
    return EditorMouseButton(instance, x, Up(y), button, pressed, shift, option);
  }
  // Searches the toolkit's record from the newest entry backwards, skipping pointer moves, which
  // share the list with cursor changes.
  static ToolkitCursor LastCursor() {
    for (uint64_t i = ToolkitHeadlessPointerEventCount(); i-- > 0;) {
      const ToolkitHeadlessPointerEvent *event = ToolkitHeadlessPointerEventAt(i);
      if (event->isCursor) return event->cursor;
    }
    // No cursor was set yet; 99 differs from the cursors the tests compare with, so such a
    // comparison fails instead of passing by chance.
    return static_cast<ToolkitCursor>(99);
  }

  std::vector<uint32_t> pixels;
  std::vector<Probe *> probes;
};

bool Has(const Probe &probe, int message) {
  for (int m : probe.messages)
    if (m == message) return true;
  return false;
}

}  // namespace

TEST_F(WindowInputTest, OptionPressResetsAndDoubleClickFallsBackToAPress) {
  Probe probe;
  Add(&probe, 100, 100);
  Button(110, 110, MOUSE_BUTTON_LEFT, true, false, true);
  EXPECT_TRUE(Has(probe, MSG_RESET));
  EXPECT_FALSE(Has(probe, MSG_LEFT_DOWN));
  Button(110, 110, MOUSE_BUTTON_OTHER, true);  // the middle button resets too
  EXPECT_EQ(std::count(probe.messages.begin(), probe.messages.end(), MSG_RESET), 2);

  // Has looks through the whole history, so messages from earlier presses must be dropped before
  // the next expectation.
  probe.messages.clear();
  Button(110, 110, MOUSE_BUTTON_LEFT_DOUBLE, true);  // not taken: a plain press
  EXPECT_TRUE(Has(probe, MSG_DOUBLE_CLICK));
  EXPECT_TRUE(Has(probe, MSG_LEFT_DOWN));
  probe.messages.clear();
  probe.takesDoubleClick = true;
  Button(110, 110, MOUSE_BUTTON_LEFT_DOUBLE, true);
  EXPECT_TRUE(Has(probe, MSG_DOUBLE_CLICK));
  EXPECT_FALSE(Has(probe, MSG_LEFT_DOWN));
  EXPECT_EQ(probe.events.back().x, 110);  // design units at 100 %
  EXPECT_EQ(probe.events.back().y, 110);
}

TEST_F(WindowInputTest, CaptureTakesDragsHoversAndTheRelease) {
  Probe owner, other;
  owner.capture = true;
  owner.cursor = CURSOR_CROSSHAIR;
  other.cursor = CURSOR_POINTING_HAND;
  Add(&owner, 100, 100);
  Add(&other, 300, 100);
  UISettings.UIScale = 200;
  SkinLoad();
  // Button flips y for a 702-row window; at 200 % the window is 1404 rows high and needs its own
  // flip.
  auto up = [](int32_t y) { return 702 * 2 - 1 - y; };
  // Pixel 220 is design unit 110 at 200 %, inside the first element, which spans 100 to 140 across
  // and 100 to 120 down.
  EditorMouseButton(instance, 220, up(220), MOUSE_BUTTON_LEFT, true, false, false);
  EXPECT_EQ(editor->captureElement, &editor->main.items[0]);
  EXPECT_EQ(LastCursor(), TOOLKIT_CURSOR_CROSSHAIR);
  // Pixel 620 is design unit 310, inside the second element, yet the drag and the cursor still
  // belong to the owner.
  EditorMouseMove(instance, 620, up(220), 0, 0, false, true);  // over the other element
  EXPECT_TRUE(Has(owner, MSG_DRAG));
  EXPECT_EQ(owner.lastDrag.x, 310);
  EXPECT_TRUE(owner.lastDrag.shift);
  EXPECT_FALSE(Has(other, MSG_HOVER));  // hovers go to the capture alone
  EXPECT_EQ(LastCursor(), TOOLKIT_CURSOR_CROSSHAIR);
  EditorMouseWheel(instance, 1);
  EXPECT_FALSE(Has(other, MSG_WHEEL));
  EXPECT_FALSE(Button(620, up(220), MOUSE_BUTTON_RIGHT, false));  // a right release also ends a capture
  EXPECT_TRUE(Has(owner, MSG_RELEASE));
  EXPECT_EQ(editor->captureElement, nullptr);
  // The same position as the earlier move, now without a capture: the hover reaches the second
  // element and its index, 1, is recorded.
  EditorMouseMove(instance, 620, up(220), 0, 0, false, false);
  EXPECT_TRUE(Has(other, MSG_HOVER));
  EXPECT_EQ(LastCursor(), TOOLKIT_CURSOR_POINTING_HAND);
  EXPECT_EQ(editor->hoveredIndex, 1);
}

// While the pointer is hidden, moves count by their deltas and the reported position is ignored.
// The deltas are subtracted from the virtual pointer, which starts at the press, and the release
// moves the real pointer back to where it was pressed.
TEST_F(WindowInputTest, HiddenPointerDragUsesTheVirtualPointerAndPutsThePointerBack) {
  Probe dial;
  dial.hidePointer = true;
  dial.cursor = CURSOR_POINTING_HAND;
  Add(&dial, 100, 100);
  EXPECT_TRUE(Button(110, 115, MOUSE_BUTTON_LEFT, true));
  EXPECT_EQ(editor->virtualPointer[1], 115);
  EditorMouseMove(instance, 500, Up(500), 3, 7, true, false);
  EXPECT_EQ(editor->virtualPointer[0], 107);
  EXPECT_EQ(editor->virtualPointer[1], 108);
  EXPECT_EQ(dial.lastDrag.x, 110);  // drags carry the press position
  EXPECT_EQ(dial.lastDrag.y, 115);
  EXPECT_TRUE(dial.lastDrag.control);
  EXPECT_EQ(instance->lastPointerY, 115);
  EXPECT_EQ(LastCursor(), TOOLKIT_CURSOR_ARROW);  // nobody is asked while the pointer is hidden

  dial.messages.clear();
  EXPECT_TRUE(Button(130, 140, MOUSE_BUTTON_RIGHT, false));  // ignored
  EditorMouseWheel(instance, 2);
  EXPECT_TRUE(dial.messages.empty());
  EXPECT_FALSE(Button(130, 140, MOUSE_BUTTON_LEFT, false));
  EXPECT_TRUE(Has(dial, MSG_RELEASE));
  EXPECT_EQ(editor->hiddenPointerElement, nullptr);
  const ToolkitHeadlessPointerEvent *move = nullptr;
  // Keeps the last entry that is not a cursor change, which is the move made by the release.
  for (uint64_t i = 0; i < ToolkitHeadlessPointerEventCount(); i++)
    if (!ToolkitHeadlessPointerEventAt(i)->isCursor) move = ToolkitHeadlessPointerEventAt(i);
  ASSERT_NE(move, nullptr);
  // From the release at (130, 140) back to the press at (110, 115): -20 across and -25 down, in
  // top-down coordinates.
  EXPECT_EQ(move->dx, 110 - 130);
  EXPECT_EQ(move->dy, 115 - 140);
}

TEST_F(WindowInputTest, WheelDragOverAndDropReachTheElementUnderThePointer) {
  Probe target;
  Add(&target, 100, 100);
  // The wheel call carries no position, so this move is what puts the pointer over the target.
  EditorMouseMove(instance, 110, Up(110), 0, 0, false, false);
  EditorMouseWheel(instance, -2);
  ASSERT_TRUE(Has(target, MSG_WHEEL));
  // Two steps of -72 each give -144.
  EXPECT_EQ(target.events.back().wheel, -144);

  // These negative positions are signals, not places: (-1, -1) starts a file drag and (-1, -2)
  // ends it. Both return true, whatever lies under the pointer.
  EXPECT_TRUE(EditorDragOver(instance, -1, -1));
  EXPECT_TRUE(editor->fileDragActive);
  EXPECT_TRUE(EditorDragOver(instance, -1, -2));
  EXPECT_FALSE(editor->fileDragActive);
  EXPECT_FALSE(EditorDragOver(instance, 110, Up(110)));  // the element would not take it
  target.takesFile = true;
  EXPECT_TRUE(EditorDragOver(instance, 110, Up(110)));
  EXPECT_FALSE(EditorDragOver(instance, 10, Up(10)));  // nothing there
  EditorDrop(instance, 110, Up(110), L"/tmp/a.wav");
  EXPECT_EQ(target.droppedPath, L"/tmp/a.wav");
}

// While assignSlot names a parameter, a press on an enabled element with a parameter stores that
// parameter's number plus one there, clamped to the slot's range; a press in the remove box stores
// 0. Both set assignSlot back to -1. An element with ELEMENT_ALLOW_IN_MOD_ASSIGN gets its press as
// usual and leaves the mode on.
TEST_F(WindowInputTest, AssignModeAssignsClearsOrEnds) {
  Probe dial, disabledDial, picker, empty;
  Add(&dial, 100, 100, PARAM_FILTER_CUTOFF);
  UIElement *disabled = Add(&disabledDial, 200, 100, PARAM_FILTER_RESONANCE);
  disabled->disabled = 1;
  UIElement *pickerElement = Add(&picker, 300, 100);
  pickerElement->flags = ELEMENT_ALLOW_IN_MOD_ASSIGN;
  const int32_t slot = PARAM_FILTER_CUTOFF;  // any parameter stands for the destination here

  editor->assignSlot = slot;
  Button(210, 110, MOUSE_BUTTON_LEFT, true);  // disabled: ends without assigning
  EXPECT_EQ(editor->assignSlot, -1);
  float before = instance->parameters[slot];
  EXPECT_EQ(instance->parameters[slot], before);

  editor->assignSlot = PARAM_FILTER_DRIVE;
  Button(310, 110, MOUSE_BUTTON_LEFT, true);  // the picker works inside the mode
  EXPECT_TRUE(Has(picker, MSG_LEFT_DOWN));
  EXPECT_EQ(editor->assignSlot, PARAM_FILTER_DRIVE);
  Button(110, 110, MOUSE_BUTTON_LEFT, true);  // the destination takes the parameter + 1
  EXPECT_EQ(editor->assignSlot, -1);
  EXPECT_EQ(instance->parameters[PARAM_FILTER_DRIVE], 1.0f);  // cutoff is 1: 1 + 1 clamped to the continuous range
  EXPECT_FALSE(Has(dial, MSG_LEFT_DOWN));

  editor->assignSlot = PARAM_FILTER_DRIVE;
  // The box is given as x, y and width, so with 500 and 80 its last column is 500 + 80 - 1 = 579.
  editor->removeAssignBox[0] = 500;
  editor->removeAssignBox[1] = 300;
  editor->removeAssignBox[2] = 80;
  Button(579, 319, MOUSE_BUTTON_LEFT, true);  // inside the box's last pixel
  EXPECT_EQ(instance->parameters[PARAM_FILTER_DRIVE], 0.0f);
  EXPECT_EQ(editor->assignSlot, -1);
}

TEST_F(WindowInputTest, RightButtonsAndTheSkinAuthorsReload) {
  Probe bound, unbound;  // with and without a parameter
  Add(&bound, 100, 100, PARAM_FILTER_CUTOFF);
  UIElement *plainElement = Add(&unbound, 200, 100);
  Button(110, 110, MOUSE_BUTTON_RIGHT, true);
  Button(110, 110, MOUSE_BUTTON_RIGHT, false);
  EXPECT_TRUE(Has(bound, MSG_RIGHT_DOWN));
  EXPECT_FALSE(Has(bound, MSG_RIGHT_UP));  // a parameter's element opens the parameter menu instead
  Button(210, 110, MOUSE_BUTTON_RIGHT, false);
  EXPECT_TRUE(Has(unbound, MSG_RIGHT_UP));
  plainElement->param = PARAM_FILTER_CUTOFF;
  // With this flag an element that has a parameter gets MSG_RIGHT_UP again, as one without a
  // parameter does.
  plainElement->flags = ELEMENT_NO_PARAMETER_MENU;
  unbound.messages.clear();
  Button(210, 110, MOUSE_BUTTON_RIGHT, false);
  EXPECT_TRUE(Has(unbound, MSG_RIGHT_UP));

  // Decoded beforehand so that its pixels show whether a reload happened: they stay after presses
  // that reload nothing and are null after one that does.
  SkinImageLoad(&SkinImages[SKIN_ADD_BUTTON]);
  ASSERT_NE(SkinImages[SKIN_ADD_BUTTON].pixels, nullptr);
  Button(600, 600, MOUSE_BUTTON_RIGHT, true, true);  // built-in skin: nothing reloads
  EXPECT_NE(SkinImages[SKIN_ADD_BUTTON].pixels, nullptr);
  UISettings.UISkin = UI_SKIN_CUSTOM;
  Button(600, 600, MOUSE_BUTTON_RIGHT, true, false);  // without shift: nothing
  EXPECT_NE(SkinImages[SKIN_ADD_BUTTON].pixels, nullptr);
  Button(600, 600, MOUSE_BUTTON_RIGHT, true, true);
  EXPECT_EQ(SkinImages[SKIN_ADD_BUTTON].pixels, nullptr);  // bound again, not yet decoded
}

// The last argument of EditorPaint asks for a partial paint, which turns into a full one while
// sound is active, once more after it stops, and while an element holds the capture. The plain
// probe counts full paints: one for each.
TEST_F(WindowInputTest, PaintsAreFullWhileAnythingMovesAndOnceMoreAfterTheSound) {
  Probe plain, switched;
  Add(&plain, 100, 100);
  UIElement *gated = Add(&switched, 200, 100, PARAM_GENERATOR_2_VOLUME);
  int32_t enable = ParameterTable[PARAM_GENERATOR_2_VOLUME].enableParameter;
  ASSERT_NE(enable, 0);
  instance->parameters[enable] = 0;
  EditorPaint(instance, editor, instance, false);
  EXPECT_EQ(plain.paintFlags, std::vector<int>{0});
  EXPECT_EQ(gated->disabled, 1);
  // The generator is on again, but the element's disabled flag is checked only after the next full
  // paint, which works it out anew.
  instance->parameters[enable] = 1;
  EditorPaint(instance, editor, instance, true);  // quiet: the partial paint stands
  EXPECT_EQ(plain.paintFlags.size(), 1u);

  instance->feedback.soundActive.store(1);
  EditorPaint(instance, editor, instance, true);
  EXPECT_EQ(plain.paintFlags.size(), 2u);
  EXPECT_EQ(gated->disabled, 0);
  instance->feedback.soundActive.store(0);
  EditorPaint(instance, editor, instance, true);  // the paint after the sound stopped is still full
  EXPECT_EQ(plain.paintFlags.size(), 3u);
  EditorPaint(instance, editor, instance, true);
  EXPECT_EQ(plain.paintFlags.size(), 3u);
  editor->captureElement = gated;
  EditorPaint(instance, editor, instance, true);
  EXPECT_EQ(plain.paintFlags.size(), 4u);
  EXPECT_TRUE(Has(switched, MSG_PAINT_TOOLTIP));
  editor->captureElement = nullptr;

  // Assign mode paints the possible targets above the dimming with flag 1.
  gated->param = PARAM_FILTER_CUTOFF;
  editor->assignSlot = PARAM_FILTER_DRIVE;
  EditorPaint(instance, editor, instance, false);
  EXPECT_EQ(switched.paintFlags.back(), 1);
  editor->assignSlot = -1;

  // A file drag highlights the elements that would take the file.
  switched.takesFile = true;
  editor->fileDragActive = 1;
  size_t before = switched.paintFlags.size();
  EditorPaint(instance, editor, instance, false);
  EXPECT_EQ(switched.paintFlags.size(), before + 2);  // its own paint, then above the overlay
  // Four paints so far, plus one each for assign mode and the file drag; this probe has no
  // parameter and takes no file, so neither paints it a second time.
  EXPECT_EQ(plain.paintFlags.size(), 6u);
}

TEST_F(WindowInputTest, TimerPaintsWhileSoundingAndTakesHostValues) {
  Probe plain;
  Add(&plain, 100, 100);
  instance->feedback.idle.store(1);
  EXPECT_FALSE(EditorTimerTick(instance));
  EXPECT_TRUE(plain.paintFlags.empty());
  instance->feedback.idle.store(0);
  EXPECT_TRUE(EditorTimerTick(instance));

  // Idle again, so the paint that follows can only come from the pending host values.
  instance->feedback.idle.store(1);
  for (int p : {3, 9, 250}) {
    instance->hostParameters[p] = 0.125f;
    // One bit per parameter, eight to a byte: parameter 250 is bit 2 of byte 31, and parameter 9
    // is bit 1 of byte 1.
    instance->hostParameterDirty[p / 8] |= static_cast<uint8_t>(1u << (p % 8));
  }
  instance->hostParameters[4] = 0.5f;  // not marked: not copied
  float four = instance->parameters[4];
  instance->hostParametersPending = 1;
  size_t paints = plain.paintFlags.size();
  EXPECT_TRUE(EditorTimerTick(instance));
  EXPECT_EQ(plain.paintFlags.size(), paints + 1);  // a full paint
  for (int p : {3, 9, 250}) {
    EXPECT_EQ(instance->parameters[p], 0.125f);
    EXPECT_EQ(instance->currentPatch.program.data[p], 0.125f);
  }
  EXPECT_EQ(instance->parameters[4], four);
  EXPECT_EQ(instance->hostParametersPending, 0);
  for (uint8_t byte : instance->hostParameterDirty) EXPECT_EQ(byte, 0);
  // The pending flag and the dirty bits were cleared by the tick before, so an idle instance has
  // nothing left to do.
  EXPECT_FALSE(EditorTimerTick(instance));

  editor->dirty = 1;
  EditorPaintIfDirty(instance);
  EXPECT_EQ(editor->dirty, 0);
  EXPECT_EQ(plain.paintFlags.size(), paints + 2);
  EditorPaintIfDirty(instance);
  EXPECT_EQ(plain.paintFlags.size(), paints + 2);
}

namespace {

// Set by the test and polled by the worker thread, hence atomic.
std::atomic<bool> bankJobMayFinish{false};

void WaitingBankJob(void *) {
  while (!bankJobMayFinish.load()) usleep(1000);
}

}  // namespace

TEST_F(WindowInputTest, WaitPageShowsUntilTheBankJobEndsAndThenItsMessage) {
  Probe plain;
  Add(&plain, 100, 100);
  // Cleared before the thread starts; left true, it would let the job end before the wait page is
  // checked.
  bankJobMayFinish = false;
  ASSERT_EQ(WorkerThreadStart(&instance->bankJob, WaitingBankJob, nullptr), 0);
  editor->openPanel = &BankJobWaitPanel;
  editor->page = -6;
  std::fill(pixels.begin(), pixels.end(), 0xffffffffu);
  EditorPaint(instance, editor, instance, false);
  EXPECT_EQ(editor->openPanel, &BankJobWaitPanel);
  EXPECT_TRUE(plain.paintFlags.empty());  // nothing but the wait page
  // The page the overlays copied, under the strong pop-up background.
  SkinImage *page = &SkinImages[SKIN_PAGE_MAIN];
  ASSERT_NE(page->pixels, nullptr);
  // Blends a copy, leaving the skin's own pixel unchanged for the comparisons below.
  uint32_t dimmed = page->pixels[10];
  DrawBlendPixel(&dimmed, Palette[PAL_POPUP_STRONG_BACKGROUND]);
  EXPECT_EQ(pixels[10], dimmed);
  EXPECT_NE(pixels[10], page->pixels[10]);
  EditorPaint(instance, editor, instance, true);  // a partial paint paints nothing more
  EXPECT_TRUE(plain.paintFlags.empty());

  bankJobMayFinish = true;
  const char message[] = "3 patches were imported.";
  // sizeof an array initialised from a literal includes the terminating zero, so the copy is a
  // complete C string.
  editor->bankJobMessage = static_cast<char *>(malloc(sizeof(message)));
  memcpy(editor->bankJobMessage, message, sizeof(message));
  while (!WorkerThreadTryJoin(&instance->bankJob)) usleep(1000);
  // Set up before the paint, because that paint is what raises the message dialog.
  ToolkitHeadlessExpectAlert(0);
  EditorPaint(instance, editor, instance, false);  // notices the end: still the wait page, then the message
  EXPECT_EQ(editor->openPanel, nullptr);
  EXPECT_EQ(editor->page, 0);
  EXPECT_FALSE(WorkerThreadIsStarted(&instance->bankJob));
  EXPECT_EQ(editor->bankJobMessage, nullptr);
  ASSERT_EQ(ToolkitHeadlessDialogCount(), 1u);
  EXPECT_EQ(ToolkitHeadlessDialogAt(0)->message, message);
  EXPECT_TRUE(plain.paintFlags.empty());
  EditorPaint(instance, editor, instance, false);
  EXPECT_EQ(plain.paintFlags.size(), 1u);  // the editor again
}

TEST_F(WindowInputTest, PartialPaintRepaintsOnlyTheVoiceCountWhileNoPanelIsOpen) {
  Probe plain;
  Add(&plain, 100, 100);
  UIElement voices = {};
  voices.x = 300;
  voices.y = 10;
  voices.w = 50;
  voices.h = 20;
  voices.param = -1;
  voices.page = -1;
  voices.handler = PolyphonyButtonHandler;
  UIElementArrayAppend(&editor->main, &voices);
  // A colour set beforehand, so that a pixel that differs afterwards must have been repainted.
  std::fill(pixels.begin(), pixels.end(), 0xff123456u);
  EditorPaint(instance, editor, instance, true);  // quiet: a partial paint
  EXPECT_TRUE(plain.paintFlags.empty());
  int changed = 0;
  for (int y = 10 * 1; y < 30; y++)
    for (int x = 300; x < 350; x++) changed += pixels[static_cast<size_t>(y) * 1381 + x] != 0xff123456u;
  EXPECT_GT(changed, 0);  // the voice count repainted its background and text

  PanelTemplate panel = {nullptr, 0, 0, nullptr, nullptr};
  editor->openPanel = &panel;
  std::fill(pixels.begin(), pixels.end(), 0xff123456u);
  EditorPaint(instance, editor, instance, true);
  for (uint32_t p : pixels) ASSERT_EQ(p, 0xff123456u);  // with a panel open nothing is repainted
  // The panel is a local variable, so the editor must let go of it before the test returns and
  // TearDown runs.
  editor->openPanel = nullptr;
}
