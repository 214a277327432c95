// solvane_screenshot: opens an instance and its editor on the headless
// toolkit, walks a script of editor states and writes each as a PNG at 100 %,
// 150 % and 200 %, plus a contact sheet of the 100 % shots.
// Usage: solvane_screenshot [--interface FILE] OUTPUT_FOLDER
// (--interface: a layout text instead of the pack's interface file).
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/preferences.h"
#include "base/respack.h"
#include "content/factory_directory.h"
#include "editor/editor_lifecycle.h"
#include "editor/editor_page.h"
#include "editor/effect_slots.h"
#include "editor/element_names.h"
#include "editor/synth_panels.h"
#include "editor/tutorial.h"
#include "engine/effects.h"
#include "engine/instance.h"
#include "engine/parameter_ids.h"
#include "engine/parameter_set.h"
#include "platform/instance_lifecycle.h"
#include "platform/macos/editor_view.h"
#include "platform/toolkit/headless/headless.h"
#include "tools/pngwrite/png_writer.h"
#include "ui/builtin_elements.h"
#include "ui/design_units.h"
#include "ui/editor_entry.h"
#include "ui/editor_state.h"
#include "ui/palette.h"
#include "ui/skin.h"
#include "ui/text.h"
#include "ui/ui_settings.h"
#include "ui/window.h"

namespace {

// Drives a plugin instance on the headless toolkit and saves pictures of its editor. main sets up
// a temporary home and one instance, then calls ScriptRun for each scale, which opens the editor,
// runs the functions in Script and closes it again. Those functions share a Session: they send
// clicks or set editor fields, then call Capture, which writes a PNG and keeps the pixels for
// ContactSheetWrite. Nothing resets the editor between states, so a state has to undo whatever
// would disturb the next.
constexpr int SCALES[] = {100, 150, 200};
constexpr int32_t PAGE_ABOUT = -2;
constexpr int32_t PAGE_CONTENT_FOLDERS = -5;
constexpr int TAB_COUNT = 3;
constexpr int DRAG_PIXELS = 30;

// A picture that was written successfully. The name has no scale in it, and the pixels are stored
// row by row with alpha already forced to opaque.
struct Shot {
  std::string name;
  int scale;
  std::vector<uint32_t> pixels;
  int width, height;
};

// Shared by the whole run. editor is the instance's own editor state, opened anew at each scale,
// and shots gathers the pictures of all scales. Once failed is set it stays set and decides the
// exit status.
struct Session {
  MyPlugin *instance;
  EditorState *editor;
  int scale;
  std::string folder;
  std::vector<Shot> shots;
  std::vector<std::string> notes;  // states left out, once per state
  bool failed;
};

// The script runs once per scale, so without the comparison a missing state would be listed three
// times.
void Note(Session *session, const std::string &text) {
  for (const std::string &note : session->notes)
    if (note == text) return;
  session->notes.push_back(text);
}

// Pointer input at a design-unit point, in the platform's y-up pixels.
void Button(Session *session, int32_t x, int32_t y, bool pressed) {
  // The height belongs to the skin loaded for the current scale, so SkinLoad must have run first.
  // The flip maps the top row 0 to height - 1.
  int32_t height = SkinImages[SKIN_PAGE_MAIN].pixelHeight;
  EditorMouseButton(session->instance, DesignToPixels(x, session->scale),
                    height - 1 - DesignToPixels(y, session->scale), MOUSE_BUTTON_LEFT, pressed, false, false);
}

void Click(Session *session, int32_t x, int32_t y) {
  Button(session, x, y, true);
  Button(session, x, y, false);
}

// A full paint into a cleared buffer, shown through the view, kept and written.
void Capture(Session *session, const std::string &name) {
  PlatformEditorWindow *record = session->instance->platformWindow;
  // The cast comes first so that the product is computed in size_t, not in int.
  memset(record->frameBuffer, 0, static_cast<size_t>(record->width) * record->height * sizeof(uint32_t));
  session->editor->dirty = 1;
  ToolkitHeadlessViewDraw(record->view, true);
  const ToolkitHeadlessViewState *state = ToolkitHeadlessViewStateOf(record->view);
  // The presented pixels are copied into the shot, so later paints do not alter it.
  Shot shot = {name, session->scale, state->presented, state->presentedWidth, state->presentedHeight};
  for (uint32_t &pixel : shot.pixels) pixel |= 0xff000000u;  // the view shows the buffer opaque
  std::string path = session->folder + "/" + name + "_" + std::to_string(session->scale) + ".png";
  if (!PNGWriteFile(path.c_str(), shot.pixels.data(), shot.width, shot.height, false)) {
    fprintf(stderr, "screenshot: %s: could not be written\n", path.c_str());
    // A failed write does not stop the script: the remaining states are still captured, and only
    // this shot is absent from the contact sheet.
    session->failed = true;
    return;
  }
  printf("%s (%d x %d)\n", path.c_str(), shot.width, shot.height);
  session->shots.push_back(std::move(shot));
}

// StateDrag passes over any control whose handler is not in this list, so a new kind of dial has
// to be added here to be considered.
bool HandlerIsParameterDrag(UIElementHandler handler) {
  const UIElementHandler drags[] = {DialHandler,        DialSmallHandler,        DialTinyHandler,
                                    DialBipolarHandler, DialSmallBipolarHandler, DialTinyBipolarHandler,
                                    SliderHandler};
  for (UIElementHandler drag : drags)
    if (handler == drag) return true;
  return false;
}

void StateMain(Session *session) { Capture(session, "main"); }

// Every tab switcher shows its tab i, chosen by a click on it.
void StateTabs(Session *session) {
  EditorState *editor = session->editor;
  std::vector<UIElement> switchers;
  // The switchers are gathered before the first click, so one that becomes visible only under
  // another tab is not clicked.
  for (uint64_t i = 0; i < editor->main.count; i++)
    if (editor->main.items[i].handler == TabSwitcherHandler &&
        ElementVisible(session->instance->parameters, editor, &editor->main.items[i]))
      switchers.push_back(editor->main.items[i]);
  if (switchers.empty()) {
    Note(session, "tabs: the interface has no tab switcher");
    return;
  }
  for (int tab = 0; tab < TAB_COUNT; tab++) {
    for (const UIElement &element : switchers)
      Click(session, element.x + element.w / 2, element.y + element.h * (2 * tab + 1) / (2 * TAB_COUNT));
    Capture(session, "tab_" + std::to_string(tab + 1));
  }
  // Puts the first tabs back for the states that follow.
  editor->tabMask = EDITOR_INITIAL_TAB_MASK;
}

// The slots filled with three units at a time until every effect kind was shown.
void StateEffects(Session *session) {
  for (int32_t first = 0; first < EFFECT_KIND_COUNT; first += EDITOR_EFFECT_SLOTS) {
    for (int32_t slot = 0; slot < EDITOR_EFFECT_SLOTS; slot++) {
      // The remainder wraps the last round to the first kinds, so every slot is filled. With 10
      // kinds and 3 slots, the round starting at 9 would show kinds 9, 0 and 1.
      int32_t kind = (first + slot) % EFFECT_KIND_COUNT;
      // Kinds count from 0 here, but the parameter value for a kind is one higher. The slot
      // parameters must have consecutive ids.
      EditorSetParameter(nullptr, session->instance, PARAM_EFFECT_SLOT_1 + slot, static_cast<float>(1 + kind));
    }
    EffectSlotsSync(session->instance);
    Capture(session, "effects_" + std::to_string(first / EDITOR_EFFECT_SLOTS + 1));
  }
}

// The first visible dial or slider dragged with the pointer hidden, its value shown.
void StateDrag(Session *session) {
  EditorState *editor = session->editor;
  for (uint64_t i = 0; i < editor->main.count; i++) {
    UIElement element = editor->main.items[i];
    if (!HandlerIsParameterDrag(element.handler) ||
        !ElementVisible(session->instance->parameters, editor, &editor->main.items[i]))
      continue;
    int32_t x = element.x + element.w / 2, y = element.y + element.h / 2;
    Button(session, x, y, true);
    // Pressing a control does not necessarily start a drag with a hidden pointer. Such a control
    // is released again and the search goes on.
    if (!editor->hiddenPointerElement) {
      Button(session, x, y, false);
      continue;
    }
    int32_t height = SkinImages[SKIN_PAGE_MAIN].pixelHeight;
    int32_t px = DesignToPixels(x, session->scale), py = height - 1 - DesignToPixels(y, session->scale);
    // The position stays at the point of the press; only the delta carries the movement. The same
    // y flip as in Button applies to the position.
    EditorMouseMove(session->instance, px, py, 0, -DRAG_PIXELS, false, false);
    // Captured before the release, while the drag is still in progress.
    Capture(session, "drag");
    Button(session, x, y, false);
    return;
  }
  Note(session, "drag: the interface has no dial or slider to drag");
}

void StatePage(Session *session, int32_t page, const char *name) {
  // The page needs a unit to move, so the first one is chosen before the page opens.
  if (page == EDITOR_PAGE_MOVE_UNIT) session->editor->moveUnitSource = 0;
  EditorSetPage(session->editor, page);
  // A page without a panel is only noted; the picture is still taken and the run does not count as
  // failed.
  if (!session->editor->openPanel)
    Note(session, std::string(name) + ": page " + std::to_string(page) + " opens no panel in this build");
  Capture(session, name);
  EditorSetPage(session->editor, EDITOR_PAGE_NONE);
}

void StateMoveUnit(Session *session) { StatePage(session, EDITOR_PAGE_MOVE_UNIT, "move_unit"); }
void StateAbout(Session *session) { StatePage(session, PAGE_ABOUT, "about"); }
void StateContentFolders(Session *session) { StatePage(session, PAGE_CONTENT_FOLDERS, "content_folders"); }

// A tutorial step shown the way the help menu's tutorials show theirs: the
// pack's first tutorial when it lists one, else a step of the tool's own
// pointing at the filter cutoff (this pack ships no tutorials).
void StateTutorial(Session *session) {
  EditorState *editor = session->editor;
  bool listed = false;
  for (int32_t row = 0; row < FactoryDirectoryCount && FactoryDirectory[row].path; row++)
    if (strncmp(FactoryDirectory[row].path, "tutorials/", 10) == 0 && FactoryDirectory[row].path[10]) listed = true;
  UIElementHandler help = CustomElementHandler("button_help", 11);
  const UIElement *button = nullptr;
  // The test of help keeps a null handler from matching elements that have none.
  for (uint64_t i = 0; i < editor->main.count && help; i++)
    if (editor->main.items[i].handler == help) button = &editor->main.items[i];
  if (listed && button) {
    // The menu choice has to be queued before the click, because the click is what opens the menu.
    ToolkitHeadlessExpectMenu({0});
    UIElement target = *button;
    Click(session, target.x + target.w / 2, target.y + target.h / 2);
  } else {
    TutorialStep step = {};
    step.tabMask = EDITOR_INITIAL_TAB_MASK;
    for (uint64_t i = 0; i < editor->main.count; i++) {
      const UIElement &e = editor->main.items[i];
      // If no element carries the cutoff parameter, the target stays at zero size and position
      // from the initialiser.
      if (e.param == PARAM_FILTER_CUTOFF) step.targetX = e.x, step.targetY = e.y, step.targetW = e.w, step.targetH = e.h;
    }
    snprintf(step.text, sizeof step.text, "%s",
             "Turn Cutoff to open and close the filter: drag up to open it, down to close it.");
    editor->tutorialPosition[0] = -1;  // no pack row
    editor->tutorialPosition[1] = 0;
    editor->tutorialPosition[2] = 2;
    TutorialShowStep(session->instance, editor, &step, nullptr);
  }
  if (!editor->tutorialStep) {
    Note(session, "tutorial: the help menu started no tutorial");
    return;
  }
  Capture(session, "tutorial");
  free(editor->tutorialStep);  // as the tutorial's close button ends it
  // Cleared so that the freed step is not used or freed again when the editor is destroyed.
  editor->tutorialStep = nullptr;
  EditorSetPage(editor, EDITOR_PAGE_NONE);
  editor->tabMask = EDITOR_INITIAL_TAB_MASK;
  editor->pageFilter = 0;
}

typedef void (*State)(Session *session);
// StateMain comes first, before anything has changed. StateEffects leaves its last units in the
// slots, so the shots after it are taken with them; ScriptRun restores the parameters only at the
// end.
const State Script[] = {StateMain,     StateTabs,  StateEffects,        StateDrag,
                        StateMoveUnit, StateAbout, StateContentFolders, StateTutorial};

bool ScriptRun(Session *session, int scale) {
  MyPlugin *instance = session->instance;
  UISettings.UIScale = scale;
  // Loads the images for the scale just set. Button takes its height from them, so this has to
  // come before any state runs.
  SkinLoad();
  session->scale = scale;
  float saved[PARAMETER_COUNT];
  // The effect and drag states change parameters. Keeping a copy lets every scale start from the
  // same values and show comparable pictures.
  memcpy(saved, instance->parameters, sizeof(saved));
  if (!EditorInitialise(session->editor, instance) || !instance->platformWindow) return false;
  instance->feedback.editorVisible.store(1, std::memory_order_relaxed);
  PlatformGraphicsSetInstanceVisible(instance, true);
  for (State state : Script) state(session);
  PlatformGraphicsSetInstanceVisible(instance, false);
  instance->feedback.editorVisible.store(0, std::memory_order_relaxed);
  EditorDestroy(session->editor, instance);
  // Only values that differ are written back, once the editor is closed.
  for (int32_t i = 0; i < PARAMETER_COUNT; i++)
    if (instance->parameters[i] != saved[i]) EditorSetParameter(nullptr, instance, i, saved[i]);
  EffectSlotsSync(instance);
  return true;
}

// Half-size copies of the 100 % shots in rows of three, each over its name.
bool ContactSheetWrite(Session *session) {
  constexpr int COLUMNS = 3, GAP = 12, LABEL = 24;
  std::vector<const Shot *> shots;
  for (const Shot &shot : session->shots)
    if (shot.scale == 100) shots.push_back(&shot);
  // Having no shots is not reported as a failure here: a failed write or a failed opening has
  // already been recorded by then.
  if (shots.empty()) return true;
  int cellW = shots[0]->width / 2, cellH = shots[0]->height / 2;
  // Rounds up, so 8 shots take (8 + 2) / 3 = 3 rows.
  int rows = (static_cast<int>(shots.size()) + COLUMNS - 1) / COLUMNS;
  // A gap stands before the first column and after each one: cells 400 wide make 12 + 3 × 412 =
  // 1248.
  int width = GAP + COLUMNS * (cellW + GAP), height = GAP + rows * (cellH + LABEL + GAP);
  std::vector<uint32_t> sheet(static_cast<size_t>(width) * height, 0xff202020u);
  DrawSurface surface = {width, height, sheet.data()};
  // The last script run left the scale at 200, while the sheet is laid out for 100 %.
  UISettings.UIScale = 100;
  for (size_t n = 0; n < shots.size(); n++) {
    const Shot &shot = *shots[n];
    int left = GAP + static_cast<int>(n % COLUMNS) * (cellW + GAP);
    int top = GAP + static_cast<int>(n / COLUMNS) * (cellH + LABEL + GAP);
    // Widening byte by byte is enough because the shot names are plain ASCII.
    std::wstring label(shot.name.begin(), shot.name.end());
    DrawText(&surface, label.c_str(), left, top, cellW, LABEL, Palette[PAL_TXT_DEFAULT], TEXT_ALIGN_LEFT, 0, nullptr);
    // The cell size comes from the first shot. These bounds clip a larger shot and keep a smaller
    // one from being read past its end.
    for (int y = 0; y < cellH && 2 * y + 1 < shot.height; y++) {
      for (int x = 0; x < cellW && 2 * x + 1 < shot.width; x++) {
        uint32_t sum[3] = {};
        // k walks a 2 × 2 block, k / 2 giving the row and k % 2 the column. Each colour is
        // averaged on its own and rounded down: 10, 20, 30 and 41 give 25.
        for (int k = 0; k < 4; k++) {
          uint32_t pixel = shot.pixels[static_cast<size_t>(2 * y + k / 2) * shot.width + 2 * x + k % 2];
          for (int c = 0; c < 3; c++) sum[c] += (pixel >> (8 * c)) & 0xff;
        }
        sheet[static_cast<size_t>(top + LABEL + y) * width + left + x] =
            0xff000000u | (sum[2] / 4) << 16 | (sum[1] / 4) << 8 | sum[0] / 4;
      }
    }
  }
  std::string path = session->folder + "/contact_sheet.png";
  if (!PNGWriteFile(path.c_str(), sheet.data(), width, height, false)) {
    fprintf(stderr, "screenshot: %s: could not be written\n", path.c_str());
    return false;
  }
  printf("%s (%d x %d)\n", path.c_str(), width, height);
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  bool withLayout = argc == 4 && strcmp(argv[1], "--interface") == 0;
  if (argc != 2 && !withLayout) {
    fprintf(stderr, "usage: solvane_screenshot [--interface FILE] OUTPUT_FOLDER\n");
    return 2;
  }
  const char *output = argv[argc - 1];
  // Declared outside the if block so that the text handed to EditorInterfaceSetForTesting by
  // pointer lasts until main returns.
  std::string layout;
  if (withLayout) {
    std::ifstream in(argv[2], std::ios::binary);
    if (!in) {
      fprintf(stderr, "screenshot: %s: cannot be read\n", argv[2]);
      return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    layout = text.str();
    EditorInterfaceSetForTesting(layout.data(), layout.size());
  }
  std::error_code error;
  std::filesystem::create_directories(output, error);
  if (error) {
    fprintf(stderr, "screenshot: %s: %s\n", output, error.message().c_str());
    return 1;
  }
  // A home of its own: default settings, and nothing of the user's touched.
  char pattern[] = "/tmp/solvane-screenshot-XXXXXX";
  // mkdtemp writes the chosen name over the X characters, which is why pattern is an array and not
  // a pointer to a literal.
  if (!mkdtemp(pattern)) {
    fprintf(stderr, "screenshot: no temporary home folder\n");
    return 1;
  }
  std::string home = pattern;
  // Has to precede the preference writes and InstanceInitialise, so that they run with the
  // temporary home.
  setenv("HOME", home.c_str(), 1);
  std::filesystem::create_directories(home + "/Library/Preferences", error);
  // Folders already chosen, so the editor opens on its main page.
  std::wstring wideHome(home.begin(), home.end());
  PreferencesWrite(L"UserPatches", (wideHome + L"/Patches").c_str());
  PreferencesWrite(L"UserUnitPresets", (wideHome + L"/Unit Presets").c_str());

  ToolkitHeadlessSetMainThread();
  // Zeroed memory gives InstanceInitialise a known starting state; the instance is released with
  // free after InstanceDestroy.
  MyPlugin *instance = static_cast<MyPlugin *>(calloc(1, sizeof(MyPlugin)));
  if (!instance || !InstanceInitialise(instance)) {
    fprintf(stderr, "%s\n", RESPACK_MESSAGE_DAMAGED);
    free(instance);
    std::filesystem::remove_all(home, error);
    return 1;
  }
  Session session = {instance, instance->editor, 100, output, {}, {}, false};
  if (!withLayout && !ResPackFind("interface"))
    Note(&session, "the pack holds no interface file: the editor has no elements");
  bool opened = true;
  // The && stops at the first scale that fails to open; later scales are not tried, but the shots
  // already taken still go into the contact sheet.
  for (int scale : SCALES) opened = opened && ScriptRun(&session, scale);
  if (!opened) {
    fprintf(stderr, "screenshot: the editor could not be opened\n");
    session.failed = true;
  }
  if (!ContactSheetWrite(&session)) session.failed = true;
  // Notes are information only and leave the exit status alone.
  for (const std::string &note : session.notes) printf("note: %s\n", note.c_str());

  InstanceDestroy(instance);
  free(instance);
  UISettings.UIScale = UI_SETTINGS_DEFAULTS.UIScale;
  // Comes after InstanceDestroy, so the folder exists for as long as the instance does. An error
  // in removing it is ignored.
  std::filesystem::remove_all(home, error);
  return session.failed ? 1 : 0;
}
