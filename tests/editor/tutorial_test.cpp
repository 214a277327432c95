// The tutorial overlay on the fixture pack's tutorials: the box beside its
// target, the buttons' states and clicks, waiting for a page, the patch
// reset, refused entries, the help menu's columns and the painted overlay.
#include <gtest/gtest.h>
#include <string.h>
#include <wchar.h>

#include <string>
#include <vector>

#include "base/array.h"
#include "content/factory_directory.h"
#include "editor/editor_page.h"
#include "editor/tutorial.h"
#include "engine/instance.h"
#include "engine/parameter_table.h"
#include "tests/editor/menu_window_support.h"
#include "ui/colour.h"
#include "ui/editor_state.h"
#include "ui/palette.h"
#include "ui/text.h"
#include "ui/window.h"

namespace {

// Indexes into editor->tutorial.items in the order a shown step lays out its elements.
// TheBoxSitsBesideItsTargetInsideTheWindow checks the handler at each position, so a new order
// there has to be repeated here.
enum { Back, Next, Close, Backing };

// Written by CountingHandler, which has no object to keep state in. SetUp zeroes it so that
// presses from one test don't count in the next.
int pressCount = 0;

// Adds one for a left press and nothing for other messages, so paints and releases sent to the
// element leave the count alone.
int CountingHandler(MyPlugin *, EditorState *, MyPlugin *, UIElement *, int message, void *) {
  pressCount += message == MSG_LEFT_DOWN;
  return 0;
}

class TutorialTest : public MenuWindowTest {
 protected:
  void SetUp() override {
    MenuWindowTest::SetUp();
    // A failed ASSERT in the base SetUp only returns from that function. Without this check the
    // lines below would go on with an editor whose setup was cut short.
    if (HasFatalFailure()) return;
    pressCount = 0;
    // Room for every element a test adds, so the pointers to them stay valid.
    ASSERT_TRUE(ArrayReserve(&editor->main.items, &editor->main.capacity, 8));
  }
  // Runs before the base teardown because it still reaches through editor. A test that closed its
  // tutorial leaves the step null, which free accepts.
  void TearDown() override {
    free(editor->tutorialStep);
    editor->tutorialStep = nullptr;
    UIOwnedListFree(&editor->tutorialOwned);
    MenuWindowTest::TearDown();
  }

  // The fixture directory's row of a tutorial.
  static int32_t Row(const wchar_t *name) {
    // The path prefix is compared as well as the name, so a factory patch that shares a tutorial's
    // name is passed over. A missing name fails the test and yields -1, a row that starts no
    // tutorial.
    for (int32_t row = 0; row < FactoryDirectoryCount; row++)
      if (strncmp(FactoryDirectory[row].path, "tutorials/", 10) == 0 && wcscmp(FactoryDirectory[row].name, name) == 0)
        return row;
    ADD_FAILURE() << "no tutorial row in the fixture pack";
    return -1;
  }
  // Starts a tutorial as a choice in the help menu would: the row passed here is the same
  // directory row that the menu's items carry as their tag.
  void Open(int32_t row) {
    MenuContext context = {instance, nullptr, row, editor, instance, nullptr};
    TutorialOpen(&context);
  }
  // Null means that no tutorial is running, which is how the tests tell a closed or refused one.
  const TutorialStep *Shown() const { return static_cast<const TutorialStep *>(editor->tutorialStep); }
  // As the tests below read it, tutorialPosition holds the directory row at 0, the shown step at
  // 1, the number of steps at 2 and the page waited for at 3.
  int32_t StepIndex() const { return editor->tutorialPosition[1]; }
  UIElement *Element(int which) { return &editor->tutorial.items[which]; }
  // Sends the press and release through the window, so whichever element is on top at that point
  // takes them, not necessarily the one passed in. The centre is worked out before the press
  // because a change of step replaces the tutorial's elements.
  void Click(const UIElement *element) {
    int32_t x = element->x + element->w / 2, y = element->y + element->h / 2;
    Button(x, y, MOUSE_BUTTON_LEFT, true);
    Button(x, y, MOUSE_BUTTON_LEFT, false);
  }
  // Measures at 250, the width of the tutorial's text box, so the result can be compared with its
  // height. Widening byte by byte is right for ASCII only, which the fixture texts are.
  static int32_t TextHeight(const char *text) {
    std::wstring wide(text, text + strlen(text));
    return DrawMeasureWrappedText(wide.c_str(), 250, 0);
  }
  uint32_t Pixel(int32_t x, int32_t y) const { return editor->surface.pixels[x + y * editor->surface.width]; }
  // The fill gives every capture the same starting pixels, so two captures differ only by what was
  // painted. The result is a copy, since the next paint reuses the surface.
  std::vector<uint32_t> PaintedPixels() {
    DrawFillRect(&editor->surface, 0, 0, editor->surface.width, editor->surface.height, 0xff6a5a4a);
    EditorPaint(instance, editor, instance, false);
    return std::vector<uint32_t>(editor->surface.pixels,
                                 editor->surface.pixels + editor->surface.width * editor->surface.height);
  }
};

}  // namespace

TEST_F(TutorialTest, TheBoxSitsBesideItsTargetInsideTheWindow) {
  int32_t oneLine = TextHeight("x");
  TutorialStep bottom;
  // The height of the wrapped text depends on the font, so it is measured from the step's own text
  // instead of being written down as a number.
  ASSERT_TRUE(TutorialStepRead(Row(L"Bottom"), 0, &bottom));
  int32_t bottomText = TextHeight(bottom.text);
  ASSERT_GT(oneLine, 0);
  // If the long text fitted on one line, the Bottom case could not show that the box moves up by
  // its full height.
  ASSERT_GE(bottomText, 2 * oneLine);
  // For Right Edge, centring gives 1360 - 125 = 1235 and an end at 1485, past the edge at 1381.
  // The box moves to 1071 instead and ends at 1321. For Left Edge, 10 - 125 is negative, so x
  // becomes 60.
  struct Case {
    const wchar_t *name;
    int32_t x, y, textHeight;
  } cases[] = {
      {L"Right Edge", 1381 - 310, 100 + 30 + 12, oneLine},       // centre 1360: the box keeps 60 units to the right
      {L"Left Edge", 60, 100 + 20 + 12, oneLine},                // centre 10: held 60 units from the left
      {L"Bottom", 650 - 125, 650 - bottomText - 12, bottomText},  // no room below: above the target
  };
  for (const Case &c : cases) {
    Open(Row(c.name));
    ASSERT_NE(Shown(), nullptr);
    // The array is not in x, y, w, h order: x is at 0, the width at 2, the height at 3 and y at 4.
    const int32_t *box = editor->tutorialBox;
    EXPECT_EQ(box[0], c.x);
    EXPECT_EQ(box[1], 12);
    EXPECT_EQ(box[2], 250);
    EXPECT_EQ(box[3], c.textHeight);
    EXPECT_EQ(box[4], c.y);
    ASSERT_EQ(editor->tutorial.count, 4u);
    // Centres the 21-unit buttons on the text: its middle is c.y + textHeight / 2, and half a
    // button is 10.
    int32_t buttonY = c.y - 10 + c.textHeight / 2;
    // Back ends 10 units before the text and Next starts 10 after it. The backing reaches 6 units
    // beyond both buttons, from c.x - 45 to c.x + 295.
    struct Placed {
      int32_t x, y, w, h;
      UIElementHandler handler;
    } placed[] = {
        {c.x - 39, buttonY, 29, 21, TutorialBackButtonHandler},
        {c.x + 260, buttonY, 29, 21, TutorialNextButtonHandler},
        {10, 10, 108, 21, TutorialCloseButtonHandler},
        {c.x - 45, c.y - 10, 340, c.textHeight + 20, UIInertHandler},
    };
    for (int i = 0; i < 4; i++) {
      const UIElement *e = Element(i);
      EXPECT_EQ(e->x, placed[i].x) << i;
      EXPECT_EQ(e->y, placed[i].y) << i;
      EXPECT_EQ(e->w, placed[i].w) << i;
      EXPECT_EQ(e->h, placed[i].h) << i;
      EXPECT_EQ(e->handler, placed[i].handler) << i;
      EXPECT_EQ(e->param, -1);
      EXPECT_EQ(e->page, -1);
    }
    // A one-step tutorial: nowhere to go back or on to.
    EXPECT_TRUE(Element(Back)->disabled);
    EXPECT_TRUE(Element(Next)->disabled);
    EXPECT_FALSE(Element(Close)->disabled);
  }
}

TEST_F(TutorialTest, ClicksStepBackAndForthAndClose) {
  UIElement *under = TestElementAdd(editor, CountingHandler, 400, 255, -1, 0);  // under the first step's text box
  Open(Row(L"Three Steps"));
  ASSERT_NE(Shown(), nullptr);
  EXPECT_EQ(editor->tutorialPosition[2], 3);
  EXPECT_TRUE(Element(Back)->disabled);
  EXPECT_FALSE(Element(Next)->disabled);
  // The backing spans x 280 to 620 from y 252 down, so it covers the element's corner at (400,
  // 255), and its inert handler swallows the press.
  Click(under);  // the text box takes the pointer first
  EXPECT_EQ(pressCount, 0);

  Click(Element(Next));
  EXPECT_EQ(StepIndex(), 1);
  EXPECT_STREQ(Shown()->text, "The second step.");
  // Both values come from the second step's own fields: showing a step also switches the editor to
  // the view it describes.
  EXPECT_EQ(editor->pageFilter, 3);
  EXPECT_EQ(editor->tabMask, 0x100u);
  EXPECT_FALSE(Element(Back)->disabled);
  EXPECT_FALSE(Element(Next)->disabled);

  Click(Element(Next));
  EXPECT_EQ(StepIndex(), 2);
  EXPECT_TRUE(Element(Next)->disabled);
  Click(Element(Next));  // disabled: nothing happens
  EXPECT_EQ(StepIndex(), 2);
  EXPECT_STREQ(Shown()->text, "The third step.");

  Click(Element(Back));
  EXPECT_EQ(StepIndex(), 1);
  EXPECT_STREQ(Shown()->text, "The second step.");

  Click(Element(Close));
  EXPECT_EQ(Shown(), nullptr);
  EXPECT_EQ(editor->tutorial.count, 4u);  // inert until the next step replaces them
  Click(under);
  EXPECT_EQ(pressCount, 1);
}

TEST_F(TutorialTest, AStepThatWaitsForAPageGoesOnWhenThatPageShows) {
  Open(Row(L"Wait About"));
  ASSERT_NE(Shown(), nullptr);
  // The page waited for is the next step's, -2, and not the 0 of the step that waits.
  EXPECT_EQ(editor->tutorialPosition[3], -2);
  EditorSetPage(editor, -3);
  EXPECT_EQ(StepIndex(), 0);
  EditorSetPage(editor, -2);
  EXPECT_EQ(StepIndex(), 1);
  EXPECT_EQ(editor->page, -2);
  EXPECT_STREQ(Shown()->text, "This is the about panel.");
  EditorSetPage(editor, -2);  // the shown step does not wait
  EXPECT_EQ(StepIndex(), 1);
  EditorSetPage(editor, EDITOR_PAGE_NONE);

  // A step waiting for the page it shows itself goes on at once, and only
  // its successor's overlay is left.
  Open(Row(L"Wait Here"));
  EXPECT_EQ(StepIndex(), 1);
  EXPECT_STREQ(Shown()->text, "Moved on.");
  EXPECT_EQ(editor->tutorial.count, 4u);
  // The second target runs from 300 to 340, so its centre 320 gives 195. The first step's box
  // would have been held at 60.
  EXPECT_EQ(editor->tutorialBox[0], 320 - 125);
}

TEST_F(TutorialTest, AResetStepPushesTheHistoryAndInitialisesThePatch) {
  constexpr int32_t Parameter = 10;
  float moved = ParameterTable[Parameter].defaultValue + 0.25f;
  strcpy(instance->currentPatch.program.name, "before");
  // The moved value goes into both the patch and the live parameters, so that the two agree when
  // the reset saves the state.
  instance->currentPatch.program.data[Parameter] = moved;
  instance->parameters[Parameter] = moved;
  Open(Row(L"Reset Patch"));
  ASSERT_NE(Shown(), nullptr);
  const MemoryStream &pushed = instance->history.entries[0];
  // Seven bytes hold "before" and its terminator, and the parameter values follow. The check also
  // keeps the reads below inside the stream; a different name would change the 7 here and in the
  // memcpy.
  ASSERT_GT(pushed.position, 7u + PARAMETER_COUNT * sizeof(float));
  EXPECT_STREQ(reinterpret_cast<const char *>(pushed.data), "before");
  float saved;
  // Parameter 10 starts at byte 7 + 40 = 47, which is not aligned for a float, hence the memcpy.
  memcpy(&saved, pushed.data + 7 + Parameter * sizeof(float), sizeof(saved));
  EXPECT_EQ(saved, moved);
  EXPECT_EQ(instance->parameters[Parameter], ParameterTable[Parameter].defaultValue);
  EXPECT_STRNE(instance->currentPatch.program.name, "before");
}

TEST_F(TutorialTest, RefusedEntriesStartNothing) {
  // Short has only 15 of the header's 16 bytes, Header Only has a good header followed by 100
  // bytes that make no step, and FactoryDirectoryCount is one past the last row.
  const int32_t refused[] = {Row(L"Bad Magic"), Row(L"Bad Version"), Row(L"Short"), Row(L"Silent"), Row(L"Header Only"),
                             0,  // a factory patch
                             -1, 65, FactoryDirectoryCount};
  for (int32_t row : refused) EXPECT_EQ(TutorialStepCount(row), 0) << row;
  EXPECT_EQ(TutorialStepCount(Row(L"Three Steps")), 3);
  for (int32_t row : refused) {
    Open(row);
    EXPECT_EQ(Shown(), nullptr) << row;
  }
  // Nor do they disturb a running tutorial.
  Open(Row(L"Three Steps"));
  // Moving on to step 1 first makes a wrongful restart visible, as that would put the index back
  // to 0.
  Click(Element(Next));
  for (int32_t row : refused) Open(row);
  ASSERT_NE(Shown(), nullptr);
  EXPECT_EQ(editor->tutorialPosition[0], Row(L"Three Steps"));
  EXPECT_EQ(StepIndex(), 1);
  EXPECT_STREQ(Shown()->text, "The second step.");
}

TEST_F(TutorialTest, TheHelpMenuListsTutorialsInNaturalOrderInColumnsOf31) {
  UIElement *help = TestElementAdd(editor, HelpButtonHandler, 1300, 8, -1, 0);
  std::vector<std::string> expected = {"Bad Magic",   "Bad Version", "Bottom", "Header Only", "Left Edge",
                                       "Reset Patch", "Right Edge",  "Short",  "Silent", "Three Steps"};
  // Twelve named fixtures and 28 tours make the forty that the fixture writer produces. A tutorial
  // added there shifts this list and the column break below.
  for (int i = 1; i <= 28; i++) expected.push_back("Tour " + std::to_string(i));
  expected.push_back("Wait About");
  expected.push_back("Wait Here");
  // Queued before the click, because the menu is opened and answered while the click is handled.
  ToolkitHeadlessExpectMenu({2});  // "Bottom"
  Click(help);
  std::vector<std::string> titles = LastTitles();
  EXPECT_EQ(titles, expected);
  const ToolkitHeadlessMenu *menu = LastMenu();
  ASSERT_EQ(menu->items.size(), 40u);
  for (size_t k = 0; k < menu->items.size(); k++) {
    EXPECT_EQ(menu->items[k].newColumn, k == 31) << k;  // "Tour 22" opens the second column
    std::wstring name(expected[k].begin(), expected[k].end());
    // The tag is the directory row and not the place in the menu, so sorting the titles can't open
    // the wrong tutorial.
    EXPECT_EQ(menu->items[k].tag, static_cast<uint64_t>(Row(name.c_str()))) << k;
  }
  EXPECT_EQ(menu->x, 1300);
  EXPECT_EQ(menu->y, 8 + 40);  // below the button
  ASSERT_NE(Shown(), nullptr);
  EXPECT_EQ(editor->tutorialPosition[0], Row(L"Bottom"));
}

TEST_F(TutorialTest, TheOverlayDimsAroundTheTargetAndPaintsItsBox) {
  Open(Row(L"Three Steps"));  // target (400, 200, 100, 50), text box at x 325, y 262
  ASSERT_NE(Shown(), nullptr);
  void *step = editor->tutorialStep;
  // With the step null the window is painted without the overlay, which gives the reference
  // picture. The pointer has to be put back for the second paint and for TearDown to free.
  editor->tutorialStep = nullptr;
  std::vector<uint32_t> before = PaintedPixels();
  editor->tutorialStep = step;
  std::vector<uint32_t> after = PaintedPixels();
  int32_t width = editor->surface.width;
  auto at = [&](const std::vector<uint32_t> &pixels, int32_t x, int32_t y) { return pixels[x + y * width]; };
  // Works out the expected colour by blending over the reference pixel, so the check holds
  // whatever the window shows at that point.
  auto dimmed = [&](int32_t x, int32_t y) {
    uint32_t pixel = at(before, x, y);
    DrawBlendPixel(&pixel, Palette[PAL_POPUP_MEDIUM_BACKGROUND]);
    return pixel;
  };
  EXPECT_EQ(at(after, 450, 225), at(before, 450, 225));  // the target stays clear
  EXPECT_EQ(at(after, 499, 249), at(before, 499, 249));
  // The last two points lie just outside the target, at x 399 and x 500, and with (499, 249) above
  // they pin its edges to the pixel.
  for (auto [x, y] : {std::pair{450, 150}, {450, 600}, {200, 225}, {1200, 225}, {399, 200}, {500, 249}})
    EXPECT_EQ(at(after, x, y), dimmed(x, y)) << x << "," << y;

  const int32_t *box = editor->tutorialBox;
  int32_t x = box[0], y = box[4], textHeight = box[3];
  EXPECT_EQ(x, 325);
  EXPECT_EQ(y, 262);
  EXPECT_EQ(at(after, x + 125, y + textHeight + 5), Palette[PAL_MENU_BACKGROUND]);  // the box under the text
  // Counts pixels that differ from the plain background. The low threshold shows that text was
  // drawn without tying the test to a font's exact shapes.
  int text = 0;
  for (int32_t row = y; row < y + textHeight; row++)
    for (int32_t column = x; column < x + 250; column++) text += at(after, column, row) != Palette[PAL_MENU_BACKGROUND];
  EXPECT_GT(text, 20);
  int close = 0;  // the exit button's image over the dimmed window
  for (int32_t row = 10; row < 31; row++)
    for (int32_t column = 10; column < 118; column++) close += at(after, column, row) != dimmed(column, row);
  EXPECT_GT(close, 100);
}
