// The standalone's start-up: the preferences folder, tempo and buffer size from the preferences,
// the output and MIDI input chosen and opened, and the warnings when there are none.
#include <sys/stat.h>

#include "engine/note.h"
#include "tests/standalone/standalone_fixture.h"

namespace {

// Checks what one start-up leaves behind for a given set of fake devices and preference lines.
// Each test arranges those, calls Start, then compares StandaloneShell, the warnings and the
// streams and MIDI inputs recorded by the headless toolkit. Table tests start and stop once per
// row, since Start overwrites the instance pointer and the next row must not see the last one's
// state. Warnings are compared as whole lists, so an extra one or a changed order fails too.
class StartupTest : public StandaloneTest {};

TEST_F(StartupTest, MakesThePreferencesFolderSoSettingsAreKept) {
  ToolkitHeadlessAudioSetDevices({Device("Speakers", true)});
  // Shows that the folder found below was made by Start and not by the fixture.
  ASSERT_FALSE(Exists("Library"));
  Start();
  struct stat info;
  // An assertion, because info stays unset when stat fails.
  ASSERT_EQ(stat(Path("Library/Preferences").c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  // A setting the settings page writes now lands in the file.
  PreferencesWrite(L"StandaloneHostBufferSize", L"512 samples");
  EXPECT_NE(ReadFile("Library/Preferences/kovel.audio.ini").find("StandaloneHostBufferSize=512 samples"),
            std::string::npos);
}

// The tempo is held between 30 and 300: 500 becomes 300 and 12 becomes 30. Text that is no number
// ends at 30, not at the default 135. A buffer size counts only as a full known label, so "512"
// without "samples" falls back to 1024.
TEST_F(StartupTest, TempoAndBufferSizeComeFromThePreferences) {
  struct Case {
    const char *lines;  // the product section's lines
    double tempo;
    uint32_t frames;    // asked of the output
  } cases[] = {
      {"", 135.0, 1024},
      {"StandaloneHostBPM=500\n", 300.0, 1024},
      {"StandaloneHostBPM=12\n", 30.0, 1024},
      {"StandaloneHostBPM=fast\n", 30.0, 1024},
      {"StandaloneHostBPM=98.25\n", 98.25, 1024},
      // Only the first 15 characters are read: "000000000000012".
      {"StandaloneHostBPM=0000000000000120\n", 30.0, 1024},
      {"StandaloneHostBufferSize=256 samples\n", 135.0, 256},
      {"StandaloneHostBufferSize=2048 samples\n", 135.0, 2048},
      {"StandaloneHostBufferSize=4096 samples\n", 135.0, 1024},
      {"StandaloneHostBufferSize=512\n", 135.0, 1024},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.lines);
    WriteFile("Library/Preferences/kovel.audio.ini", std::string("[Solvane]\n") + c.lines);
    ToolkitHeadlessAudioSetDevices({Device("Speakers", true)});
    Start();
    // Compared exactly, which works because 135, 300, 30 and 98.25 all have exact binary forms.
    EXPECT_EQ(StandaloneShell.tempo, c.tempo);
    ToolkitHeadlessAudioStreamState stream;
    // Stream looks at the newest stream, so those of earlier rows do not matter. It must succeed
    // before the state is read.
    ASSERT_TRUE(Stream(&stream));
    EXPECT_EQ(stream.request.framesPerBuffer, c.frames);
    EXPECT_TRUE(stream.started);
    Stop();
  }
}

// A stored name that matches no listed device falls through just like a missing preference:
// "Unplugged" opens the default "Headphones", or "Speakers" when the default cannot be listed.
TEST_F(StartupTest, TheStoredOutputIsOpenedElseTheDefaultElseTheFirst) {
  struct Case {
    std::vector<ToolkitHeadlessAudioDevice> devices;
    const char *stored;  // null: no preference
    const char *opened;
  } cases[] = {
      {{Device("Speakers"), Device("Headphones", true), Device("Line out")}, nullptr, "Headphones"},
      {{Device("Speakers"), Device("Headphones", true), Device("Line out")}, "Line out", "Line out"},
      {{Device("Speakers"), Device("Headphones", true), Device("Line out")}, "Unplugged", "Headphones"},
      // The default has no output channels: it is not listed, the first device is taken.
      {{Device("Microphone", true, 0), Device("Speakers"), Device("Line out")}, "Unplugged", "Speakers"},
      // Two devices of one name: the first.
      {{Device("Twin"), Device("Twin"), Device("Other", true)}, "Twin", "Twin"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.opened);
    std::string lines = "[Solvane]\n";
    // A null leaves the whole line out, so the key is absent rather than empty.
    if (c.stored) lines += std::string("StandaloneHostAudioOutputDevice=") + c.stored + "\n";
    WriteFile("Library/Preferences/kovel.audio.ini", lines);
    ToolkitHeadlessAudioSetDevices(c.devices);
    Start();
    ToolkitHeadlessAudioStreamState stream;
    ASSERT_TRUE(Stream(&stream));
    EXPECT_EQ(stream.device, c.opened);
    EXPECT_EQ(std::wstring(StandaloneShell.outputName), Widen(c.opened));
    // Ties the open stream to the chosen list entry by id, as the name alone cannot tell the two
    // "Twin" devices apart.
    EXPECT_EQ(StandaloneShell.audioDevices.ids[StandaloneShell.audioDevices.chosen], stream.request.device);
    // Listing skips devices without output channels.
    for (uint64_t i = 0; i < StandaloneShell.audioDevices.count; i++)
      EXPECT_NE(std::wstring(StandaloneShell.audioDevices.names[i]), L"Microphone");
    // The missing MIDI source is the only complaint: falling back from a stored output adds no
    // warning of its own.
    EXPECT_EQ(Warnings(), std::vector<std::wstring>({STANDALONE_WARNING_NO_MIDI}));
    Stop();
  }
}

TEST_F(StartupTest, NoDevicesLeaveTheWarningsAndTheEditorWorks) {
  // No devices were set, yet Start still asserts success: missing audio and MIDI are warnings, not
  // a failed start.
  Start();
  EXPECT_EQ(Warnings(), std::vector<std::wstring>({STANDALONE_WARNING_NO_AUDIO, STANDALONE_WARNING_NO_MIDI}));
  EXPECT_EQ(ToolkitHeadlessAudioStreamCount(), 0u);
  EXPECT_EQ(ToolkitHeadlessMidiInputCount(), 0u);
  // Null, not an empty string, means that no output is open.
  EXPECT_EQ(StandaloneShell.outputName, nullptr);
  // The editor is open and shown, the window follows this instance.
  EXPECT_EQ(PlatformStandaloneInstance, instance);
  EXPECT_EQ(instance->feedback.editorVisible.load(), 1);
  EXPECT_NE(PlatformGetEditorHandle(instance), nullptr);
}

TEST_F(StartupTest, WithoutMidiSourcesTheOutputStillOpensAndNoNoteIsReleased) {
  ToolkitHeadlessAudioSetDevices({Device("Speakers", true)});
  Start();
  // The note list is changed under its mutex, as NoteStart is called here directly; without a
  // source there is no MIDI input to send the note through.
  pthread_mutex_lock(&instance->noteListMutex);
  NoteRecord *note = NoteStart(instance, 60, NOTE_ID_NONE, 0, 1.0f, 0.0f);
  pthread_mutex_unlock(&instance->noteListMutex);
  ASSERT_NE(note, nullptr);
  StandaloneHostOpenDevices();
  // Opening the devices releases held notes only when a MIDI input is opened, unlike in the next
  // test.
  EXPECT_EQ(note->released, 0);
  // One warning from Start and one from the second opening, which adds to the list without
  // clearing it.
  EXPECT_EQ(Warnings(), std::vector<std::wstring>({STANDALONE_WARNING_NO_MIDI, STANDALONE_WARNING_NO_MIDI}));
  ToolkitHeadlessAudioStreamState stream;
  ASSERT_TRUE(Stream(&stream));
  EXPECT_TRUE(stream.started);
}

TEST_F(StartupTest, TheStoredMidiSourceIsOpenedAndHeldNotesAreReleased) {
  // Two sources share the name "Pads" on different MIDI systems, and still just one input may be
  // opened.
  ToolkitHeadlessMidiSetSources({Source("Keyboard"), Source("Pads"), Source("Pads", TOOLKIT_MIDI_JACK)});
  WriteFile("Library/Preferences/kovel.audio.ini", "[Solvane]\nStandaloneHostMIDIInputDevice=Pads\n");
  Start();
  ASSERT_EQ(ToolkitHeadlessMidiInputCount(), 1u);
  ToolkitHeadlessMidiInputState input;
  ASSERT_TRUE(ToolkitHeadlessMidiInputStateOf(0, &input));
  EXPECT_EQ(input.source, "Pads");
  EXPECT_EQ(input.client, "Solvane");
  EXPECT_EQ(input.port, "Solvane Input");
  EXPECT_TRUE(input.connected);
  // No audio device was set, so this warning is expected and shows that MIDI opens without an
  // output.
  EXPECT_EQ(Warnings(), std::vector<std::wstring>({STANDALONE_WARNING_NO_AUDIO}));

  // Opening again releases every held note.
  const uint8_t on[] = {0x90, 64, 100};
  // A note-on for key 64 at velocity 100. It reaches the engine within this call, so the note can
  // be checked right after.
  ASSERT_TRUE(ToolkitHeadlessMidiSend("Pads", on, sizeof(on)));
  ASSERT_EQ(instance->noteCount, 1u);
  EXPECT_EQ(instance->notes[0]->released, 0);
  StandaloneHostOpenDevices();
  // The released note is still in the list, only marked, so its record can be read.
  EXPECT_EQ(instance->notes[0]->released, 1);
}

// Each result has its own text. A working output is set in every row so that the MIDI warning
// stands alone.
TEST_F(StartupTest, MidiOpeningFailuresBecomeWarnings) {
  struct Case {
    ToolkitMidiResult result;
    const wchar_t *warning;
  } cases[] = {
      {TOOLKIT_MIDI_NO_SOURCE, L"Could not find the selected MIDI input device. (CM2)"},
      {TOOLKIT_MIDI_CLIENT_FAILED, L"Could not create the MIDI client. (CM3)"},
      {TOOLKIT_MIDI_PORT_FAILED, L"Could not create the MIDI port. (CM4)"},
      {TOOLKIT_MIDI_CONNECT_FAILED, L"Could not connect the MIDI port to the source device. (CM5)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(static_cast<int>(c.result));
    ToolkitHeadlessAudioSetDevices({Device("Speakers", true)});
    ToolkitHeadlessMidiSetSources({Source("Keyboard")});
    // Set before Start, because the input is opened during the start-up.
    ToolkitHeadlessMidiSetOpenResult(c.result);
    Start();
    EXPECT_EQ(Warnings(), std::vector<std::wstring>({c.warning}));
    // A failed opening must leave no handle behind.
    EXPECT_EQ(StandaloneShell.midiInput, nullptr);
    // The forced result belongs to the toolkit rather than to the instance, so it is put back by
    // hand.
    ToolkitHeadlessMidiSetOpenResult(TOOLKIT_MIDI_OK);
    Stop();
  }
}

}  // namespace
