// The audio and MIDI settings page: its elements, the output, MIDI, buffer
// and sample-rate menus, the tempo prompt, the device refresh, OK and the paint.
#include "editor/editor_page.h"
#include "engine/note.h"
#include "hosts/standalone/settings_page.h"
#include "tests/standalone/standalone_fixture.h"
#include "ui/editor_entry.h"
#include "ui/palette.h"
#include "ui/surface.h"
#include "ui/text.h"
#include "ui/ui_settings.h"
#include "ui/user_folders.h"

namespace {

// Fixture for the page tests. Buttons are often addressed by their place in the panel's element
// list, which labels share: output is 1, MIDI 3, buffer 5, sample rate 7 and tempo 9, each with
// its caption label right after it. An element inserted before these shifts the indices used
// throughout the tests.
class SettingsPageTest : public StandaloneTest {
 protected:
  // The preferences, devices and sources are in place before Start, and the page is opened only
  // after it. The file holds just its section heading, so no stored device, buffer size or tempo
  // influences the outcome.
  void StartWith(const std::vector<ToolkitHeadlessAudioDevice> &devices, const std::vector<ToolkitMidiSource> &sources) {
    WriteFile("Library/Preferences/kovel.audio.ini", "[Solvane]\n");
    ToolkitHeadlessAudioSetDevices(devices);
    ToolkitHeadlessMidiSetSources(sources);
    Start();
    EditorSetPage(editor, EDITOR_PAGE_AUDIO_MIDI);
  }
  // Opens the menu of the button with this label, choosing the item at index.
  const ToolkitHeadlessMenu *Choose(const wchar_t *button, int index) {
    // The search goes by the text the button shows now, so after a choice the next call must pass
    // the new label, as with "Speakers" and then "Old card".
    int64_t at = PanelButtonIndex(button);
    EXPECT_GE(at, 0) << "no button " << testing::PrintToString(std::wstring(button));
    // EXPECT_GE lets the function run on, so this return keeps -1 from being cast to a huge
    // unsigned index for ClickPanel.
    if (at < 0) return nullptr;
    // The choice is queued before the click, because the click is what opens the menu that uses
    // it.
    ToolkitHeadlessExpectMenu({index});
    // The count before the click is also the index of the menu that the click adds: with 2 menus
    // so far, the new one is at 2. If none opened, the caller gets null instead of an older menu.
    uint64_t menus = ToolkitHeadlessMenuCount();
    ClickPanel(static_cast<uint64_t>(at));
    EXPECT_EQ(ToolkitHeadlessMenuCount(), menus + 1);
    return ToolkitHeadlessMenuCount() > menus ? ToolkitHeadlessMenuAt(menus) : nullptr;
  }
  static std::vector<std::string> Titles(const ToolkitHeadlessMenu *menu) {
    std::vector<std::string> titles;
    // The check mark is folded into the text as " *", so one list comparison covers titles, order
    // and which item is checked.
    for (const ToolkitHeadlessMenuItem &item : menu->items) titles.push_back(item.title + (item.checked ? " *" : ""));
    return titles;
  }
};

TEST_F(SettingsPageTest, ThePageHoldsEveryElementInPlace) {
  StartWith({Device("Speakers", true)}, {Source("Keyboard")});
  EXPECT_EQ(editor->openPanel, &AudioMidiSettingsPanel);
  struct Row {
    bool button;
    int32_t x, y, w, h;
    const wchar_t *text;
    int32_t kind;  // buttons: the kind; labels: the font class
  } rows[] = {
      {false, 490, 30, 400, 40, L"Audio and MIDI Settings", 2},
      {true, 670, 90, 220, 21, L"Speakers", UI_BUTTON_MENU},
      {false, 490, 90, 400, 21, L"Audio output device:", 0},
      {true, 670, 120, 220, 21, L"Keyboard", UI_BUTTON_MENU},
      {false, 490, 120, 400, 21, L"MIDI input device:", 0},
      {true, 670, 150, 220, 21, L"1024 samples", UI_BUTTON_MENU},
      {false, 490, 150, 400, 21, L"Audio buffer size:", 0},
      {true, 670, 180, 220, 21, L"Native (fastest)", UI_BUTTON_MENU},
      {false, 490, 180, 400, 21, L"Audio sample rate:", 0},
      {true, 670, 210, 220, 21, L"135.00", UI_BUTTON_CHECK},
      {false, 490, 210, 400, 21, L"Tempo (BPM):", 0},
      {true, 490, 245, 125, 21, L"Refresh devices", UI_BUTTON_PLAIN},
      {true, 816, 245, 74, 21, L"OK", UI_BUTTON_PLAIN},
  };
  // This has to stop the test on a mismatch, since the loop below indexes rows by panel position
  // and a longer panel would read past the table.
  ASSERT_EQ(editor->panel.count, sizeof(rows) / sizeof(rows[0]));
  for (uint64_t i = 0; i < editor->panel.count; i++) {
    SCOPED_TRACE(i);
    const UIElement &element = editor->panel.items[i];
    const Row &row = rows[i];
    EXPECT_EQ(std::vector<int32_t>({element.x, element.y, element.w, element.h}),
              std::vector<int32_t>({row.x, row.y, row.w, row.h}));
    if (row.button) {
      // The handler tells what kind of element this is, so it is asserted before the element is
      // read as a button. The label branch does the same before casting the data pointer.
      ASSERT_EQ(element.handler, UIButtonHandler);
      EXPECT_STREQ(PanelButton(i)->label, row.text);
      EXPECT_EQ(PanelButton(i)->kind, row.kind);
    } else {
      ASSERT_EQ(element.handler, UILabelHandler);
      const UILabel *label = static_cast<const UILabel *>(element.data);
      EXPECT_STREQ(label->text, row.text);
      EXPECT_EQ(label->fontClass, row.kind);
      // Only the page title, element 0, is centred; the captions are left-aligned.
      EXPECT_EQ(label->align, i == 0 ? TEXT_ALIGN_CENTRE : TEXT_ALIGN_LEFT);
    }
  }
  // Building the page stores the tempo.
  EXPECT_EQ(Preference(L"StandaloneHostBPM"), L"135.00");

  // OK closes it.
  ClickPanel(static_cast<uint64_t>(PanelButtonIndex(L"OK")));
  EXPECT_EQ(editor->openPanel, nullptr);
  EXPECT_EQ(editor->page, EDITOR_PAGE_NONE);
}

TEST_F(SettingsPageTest, WithoutDevicesTheButtonsReadNoneAndTheWarningsAreListed) {
  StartWith({}, {});
  EXPECT_STREQ(PanelButton(1)->label, L"(none)");
  EXPECT_STREQ(PanelButton(3)->label, L"(none)");
  std::vector<std::wstring> labels = LabelTexts();
  // Guards the iterator arithmetic below, as end() - 3 is invalid on a shorter list.
  ASSERT_GE(labels.size(), 3u);
  EXPECT_EQ(std::vector<std::wstring>(labels.end() - 3, labels.end()),
            std::vector<std::wstring>({L"Warnings:", STANDALONE_WARNING_NO_AUDIO, STANDALONE_WARNING_NO_MIDI}));
  // The panel ends with the heading and its two warnings, so the heading is at count - 3 and the
  // second warning at count - 1. Lines are 18 apart: 280 for the heading, then 298 and 316.
  // Warnings are indented by 30 and narrowed by 30, so 520 + 370 ends at the same 890 as 490 +
  // 400.
  const UIElement &heading = editor->panel.items[editor->panel.count - 3];
  const UIElement &second = editor->panel.items[editor->panel.count - 1];
  EXPECT_EQ(std::vector<int32_t>({heading.x, heading.y, heading.w, heading.h}),
            std::vector<int32_t>({490, 280, 400, 18}));
  EXPECT_EQ(std::vector<int32_t>({second.x, second.y, second.w, second.h}), std::vector<int32_t>({520, 316, 370, 18}));
  // Menus without devices are empty and change nothing.
  ToolkitHeadlessExpectMenu({});
  ClickPanel(1);
  EXPECT_EQ(StandaloneShell.outputName, nullptr);
}

TEST_F(SettingsPageTest, ChoosingAnOutputReopensItStoresItAndShowsNewWarnings) {
  ToolkitHeadlessAudioDevice old16 = Device("Old card");
  // One bit per sample format. With float and 32-bit integer refused, the stream is expected to
  // open as 16-bit integer, which also brings the format warning checked below.
  old16.refusedFormats = (1u << TOOLKIT_SAMPLE_FLOAT32) | (1u << TOOLKIT_SAMPLE_INT32);
  StartWith({Device("Speakers", true), old16}, {Source("Keyboard")});
  const ToolkitHeadlessMenu *menu = Choose(L"Speakers", 1);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(Titles(menu), std::vector<std::string>({"Speakers *", "Old card"}));
  ToolkitHeadlessAudioStreamState stream;
  ASSERT_TRUE(Stream(&stream));
  EXPECT_EQ(stream.device, "Old card");
  EXPECT_EQ(stream.format.format, TOOLKIT_SAMPLE_INT16);
  EXPECT_EQ(ToolkitHeadlessAudioStreamCount(), 1u) << "the old stream was closed";
  EXPECT_EQ(Preference(L"StandaloneHostAudioOutputDevice"), L"Old card");
  EXPECT_STREQ(PanelButton(1)->label, L"Old card");
  std::vector<std::wstring> labels = LabelTexts();
  EXPECT_EQ(labels.back(), L"Using unchecked format. (CA24)");

  // The same device again: reopened, its note below the old one.
  menu = Choose(L"Old card", 1);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(Titles(menu), std::vector<std::string>({"Speakers", "Old card *"}));
  labels = LabelTexts();
  ASSERT_GE(labels.size(), 3u);
  // Choosing an output adds to the warnings already listed, so the same text appears twice.
  // Refreshing the devices, tested further down, starts the list afresh instead.
  EXPECT_EQ(std::vector<std::wstring>(labels.end() - 3, labels.end()),
            std::vector<std::wstring>(
                {L"Warnings:", L"Using unchecked format. (CA24)", L"Using unchecked format. (CA24)"}));
  ASSERT_TRUE(Stream(&stream));
  EXPECT_TRUE(stream.started);
}

TEST_F(SettingsPageTest, ChoosingAMidiInputOpensItReleasesNotesAndStoresIt) {
  StartWith({Device("Speakers", true)}, {Source("Keyboard"), Source("Pads", TOOLKIT_MIDI_JACK)});
  // A note-on for key 60 with no note-off, so the note is still held when the input changes.
  const uint8_t on[] = {0x90, 60, 90};
  ASSERT_TRUE(ToolkitHeadlessMidiSend("Keyboard", on, sizeof(on)));
  ASSERT_EQ(instance->noteCount, 1u);
  const ToolkitHeadlessMenu *menu = Choose(L"Keyboard", 1);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(Titles(menu), std::vector<std::string>({"Keyboard *", "Pads"}));
  // No note-off was ever sent, so the release comes from changing the input. The released note
  // stays in the list, which is why the note from "Pads" is counted second and found at index 1.
  EXPECT_EQ(instance->notes[0]->released, 1);
  EXPECT_EQ(Preference(L"StandaloneHostMIDIInputDevice"), L"Pads");
  EXPECT_STREQ(PanelButton(3)->label, L"Pads");
  // Only the new source plays.
  EXPECT_FALSE(ToolkitHeadlessMidiSend("Keyboard", on, sizeof(on)));
  const uint8_t other[] = {0x90, 62, 90};
  EXPECT_TRUE(ToolkitHeadlessMidiSend("Pads", other, sizeof(other)));
  ASSERT_EQ(instance->noteCount, 2u);
  EXPECT_EQ(instance->notes[1]->key, 62u);
}

TEST_F(SettingsPageTest, TheBufferMenuReopensWithTheChosenSizeAndTheSampleRateMenuChangesNothing) {
  StartWith({Device("Speakers", true)}, {Source("Keyboard")});
  const ToolkitHeadlessMenu *menu = Choose(L"1024 samples", 0);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(Titles(menu),
            std::vector<std::string>({"256 samples", "512 samples", "1024 samples *", "2048 samples"}));
  ToolkitHeadlessAudioStreamState stream;
  ASSERT_TRUE(Stream(&stream));
  EXPECT_EQ(stream.request.framesPerBuffer, 256u);
  EXPECT_EQ(Preference(L"StandaloneHostBufferSize"), L"256 samples");
  EXPECT_STREQ(PanelButton(5)->label, L"256 samples");

  // The stream count and the whole preferences text are taken before the click, so a stream left
  // open or a write to any key would show up afterwards.
  uint64_t streams = ToolkitHeadlessAudioStreamCount();
  std::string before = ReadFile("Library/Preferences/kovel.audio.ini");
  menu = Choose(L"Native (fastest)", 0);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(Titles(menu), std::vector<std::string>({"Native (fastest) *"}));
  ASSERT_TRUE(Stream(&stream));
  EXPECT_EQ(stream.request.framesPerBuffer, 256u);
  EXPECT_EQ(ToolkitHeadlessAudioStreamCount(), streams);
  EXPECT_EQ(ReadFile("Library/Preferences/kovel.audio.ini"), before);
}

TEST_F(SettingsPageTest, TheTempoPromptClampsAndStoresTheTempo) {
  StartWith({Device("Speakers", true)}, {Source("Keyboard")});
  // Text that is not a number, or is empty, ends at the lower bound of 30 just as "12" does, and
  // "1000" stops at 300. The tempo keeps its full precision, 97.456, while the label and the
  // stored preference are rounded to 97.46. The order matters: each prompt must open with the
  // label left by the case before, and the last case leaves 30 for the engine check after the
  // loop.
  struct Case {
    const char *typed;
    double tempo;
    const wchar_t *shown;
  } cases[] = {
      {"12", 30.0, L"30.00"},   {"1000", 300.0, L"300.00"}, {"fast", 30.0, L"30.00"},
      {"97.456", 97.456, L"97.46"}, {"", 30.0, L"30.00"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.typed);
    int64_t tempo = 9;  // the tempo button's place in the page
    // Confirms that the fixed index still points at the tempo button, the only one on the page of
    // this kind.
    ASSERT_EQ(PanelButton(tempo)->kind, UI_BUTTON_CHECK);
    std::wstring before = PanelButton(tempo)->label;
    ToolkitHeadlessExpectPrompt(true, c.typed);
    ClickPanel(static_cast<uint64_t>(tempo));
    ToolkitMainThreadPump();
    const ToolkitHeadlessDialog *prompt = ToolkitHeadlessDialogAt(ToolkitHeadlessDialogCount() - 1);
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->kind, TOOLKIT_DIALOG_PROMPT);
    EXPECT_EQ(prompt->message, "Enter the new tempo in BPM:");
    EXPECT_EQ(Widen(prompt->initialText), before);
    EXPECT_DOUBLE_EQ(StandaloneShell.tempo, c.tempo);
    EXPECT_STREQ(PanelButton(tempo)->label, c.shown);
    EXPECT_EQ(Preference(L"StandaloneHostBPM"), c.shown);
  }
  EXPECT_EQ(ToolkitHeadlessUnexpectedCount(), 0u);

  // The engine takes it from its next block: samples per beat at the device's rate.
  ToolkitHeadlessAudioBlock block;
  ASSERT_TRUE(ToolkitHeadlessAudioPull(256, &block));
  // At 48000 frames a second and 30 beats a minute, a beat lasts 48000 * 60 / 30 = 96000 samples.
  EXPECT_FLOAT_EQ(instance->samplesPerBeat, static_cast<float>(48000.0 * 60.0 / 30.0));
}

TEST_F(SettingsPageTest, RefreshFallsBackToTheDefaultAndShowsOnlyItsOwnWarnings) {
  // Written by hand instead of through StartWith, because this test needs a stored output that
  // differs from the default device.
  WriteFile("Library/Preferences/kovel.audio.ini", "[Solvane]\nStandaloneHostAudioOutputDevice=USB\n");
  ToolkitHeadlessAudioSetDevices({Device("Speakers", true), Device("USB")});
  Start();
  EditorSetPage(editor, EDITOR_PAGE_AUDIO_MIDI);
  EXPECT_STREQ(PanelButton(1)->label, L"USB");
  EXPECT_EQ(Warnings(), std::vector<std::wstring>({STANDALONE_WARNING_NO_MIDI}));
  // The USB device is unplugged and a keyboard plugged in.
  ToolkitHeadlessAudioSetDevices({Device("Speakers", true)});
  ToolkitHeadlessMidiSetSources({Source("Keyboard")});
  ClickPanel(static_cast<uint64_t>(PanelButtonIndex(L"Refresh devices")));
  EXPECT_STREQ(PanelButton(1)->label, L"Speakers");
  EXPECT_STREQ(PanelButton(3)->label, L"Keyboard");
  // The missing-MIDI warning from the start is gone, so a refresh clears earlier warnings. Falling
  // back from the vanished USB device adds none of its own.
  EXPECT_TRUE(Warnings().empty());
  // The refresh and OK buttons come after this caption in the panel, but LabelTexts holds labels
  // only, so the tempo caption is last when no warnings follow.
  EXPECT_EQ(LabelTexts().back(), L"Tempo (BPM):") << "no warnings heading";
  ToolkitHeadlessAudioStreamState stream;
  ASSERT_TRUE(Stream(&stream));
  EXPECT_EQ(stream.device, "Speakers");
  EXPECT_TRUE(stream.started);
  EXPECT_EQ(ToolkitHeadlessAudioStreamCount(), 1u);
}

TEST_F(SettingsPageTest, ThePaintFillsTheSidesTheDialogAreaAndTheDivider) {
  StartWith({Device("Speakers", true)}, {Source("Keyboard")});
  for (int scale : {100, 200}) {
    SCOPED_TRACE(scale);
    UIScaleAndSkinSet(scale, UISettings.UISkin);
    DrawSurface *surface = &editor->surface;
    // A known opaque grey goes under the paint, so the blended results can be compared exactly
    // with the probe, which starts from the same grey.
    for (int i = 0; i < surface->width * surface->height; i++) surface->pixels[i] = 0xff808080u;
    AudioMidiSettingsPaint(instance, instance, editor);
    // Takes unscaled page coordinates. The row is scaled and truncated before it is multiplied by
    // the width, otherwise the index could land partway into another row. At scale 200, (460, 72)
    // reads column 920 of row 144.
    auto pixel = [&](int x, int y) { return surface->pixels[(y * scale / 100) * surface->width + x * scale / 100]; };
    // What each rectangle leaves on a grey of 0x80, by the blend rule.
    std::vector<uint32_t> expected(4);
    // A surface of four pixels in one row, drawn straight into expected. Each fill covers one
    // pixel, so entries 0 to 2 hold the background, dialog area and divider colours after
    // blending, with no blend arithmetic repeated here.
    DrawSurface probe = {4, 1, expected.data()};
    for (uint32_t &p : expected) p = 0xff808080u;
    DrawFillRect(&probe, 0, 0, 1, 1, Palette[PAL_POPUP_MEDIUM_BACKGROUND]);
    DrawFillRect(&probe, 1, 0, 1, 1, Palette[PAL_POPUP_DIALOG_AREA]);
    DrawFillRect(&probe, 2, 0, 1, 1, Palette[PAL_POPUP_DIALOG_AREA_DIVIDER]);
    EXPECT_EQ(pixel(5, 5), expected[0]);
    EXPECT_EQ(pixel(1375, 600), expected[0]);
    EXPECT_EQ(pixel(500, 5), expected[1]);
    EXPECT_EQ(pixel(870, 700), expected[1]);
    // The divider covers row 72 and is gone by row 73. Column 460 on the same row is inside the
    // dialog area but left of the divider, so it shows the plain area colour.
    EXPECT_EQ(pixel(600, 72), expected[2]);
    EXPECT_EQ(pixel(600, 73), expected[1]);
    EXPECT_EQ(pixel(460, 72), expected[1]) << "the divider is 400 wide from A - 200";
  }
}

}  // namespace

TEST_F(SettingsPageTest, TheFirstRunButtonStoresTheFoldersMarksTheSetUpDoneAndOpensThePage) {
  StartWith({Device("Speakers", true)}, {Source("Keys")});
  EditorSetPage(editor, EDITOR_PAGE_CONTENT_FOLDERS);
  int64_t button = PanelButtonIndex(L"Configure audio and MIDI...");
  ASSERT_GE(button, 0);
  // Copied before the click, which leaves the folders page, so the stored preference is compared
  // with what the editor held beforehand.
  std::wstring patches = editor->userFolders[USER_FOLDER_PATCHES];
  ClickPanel(static_cast<uint64_t>(button));
  EXPECT_EQ(PreferencesReadInteger(L"StandaloneDoneFirstSetup"), 1);
  EXPECT_EQ(Preference(L"UserPatches"), patches);  // stored as Confirm stores them
  EXPECT_EQ(editor->openPanel, &AudioMidiSettingsPanel);
  EXPECT_EQ(editor->page, EDITOR_PAGE_AUDIO_MIDI);
  EXPECT_GE(PanelButtonIndex(L"Refresh devices"), 0);

  EditorSetPage(editor, EDITOR_PAGE_CONTENT_FOLDERS);  // done once: the panel confirms from now on
  // A negative index means that no button has this label. The page is entered again because the
  // choice between the two buttons follows the flag stored by the first click.
  EXPECT_LT(PanelButtonIndex(L"Configure audio and MIDI..."), 0);
  EXPECT_GE(PanelButtonIndex(L"Confirm"), 0);
}
