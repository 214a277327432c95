// solvane_render run as a program: its output files and summary, the
// "render: what: why" message with exit status 1 for every kind of bad input,
// and the files it must neither overwrite nor remove.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/temp_home.h"

namespace {

// Runs the renderer as a separate process in a temporary home and judges it by what a user would
// see: exit status, standard output, standard error and the files left behind. A test writes its
// input files, calls Run or ExpectRefused, then reads the results back. Both capture files have
// fixed names, so their contents must be read before the next run in the same test. Renders use
// 8000 Hz, the lowest rate accepted, which keeps files small and frame counts easy to work out.
class RenderToolTest : public TempHome {
 protected:
  // Runs the tool with standard output in "out.txt" and standard error in
  // "errors.txt"; the exit status, or -1 when it did not exit normally.
  int Run(std::vector<std::string> arguments) {
    return RunProgram(SOLVANE_RENDER_PATH, arguments, Path("out.txt"), Path("errors.txt"));
  }

  // Runs the tool, expects it to stop with exit status 1 and standard error
  // starting with message; returns the arguments as shown in failures.
  std::string ExpectRefused(const std::vector<std::string> &arguments, const std::string &message) {
    std::string shown;
    for (const std::string &argument : arguments) shown += argument + " ";
    // EXPECT rather than ASSERT, because a fatal assertion needs a function returning void and
    // this one returns a string.
    EXPECT_EQ(Run(arguments), 1) << shown;
    std::string errors = ReadFile("errors.txt");
    // Compares the start alone, so a case may leave out the rest of a message.
    EXPECT_EQ(errors.compare(0, message.size(), message), 0) << shown << "gave: " << errors;
    return shown;
  }

  // Least significant byte first, as WAV stores its numbers: the bytes 40 1F 00 00 give 0x1F40 =
  // 8000. The caller must make sure that four bytes exist from "at" on. The cast to uint8_t stops
  // bytes of 0x80 and above from being sign-extended.
  uint32_t Little32(const std::string &bytes, size_t at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; i--) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
    return value;
  }
};

}  // namespace

TEST_F(RenderToolTest, RendersAScoreWithItsVoiceCountsAndSummary) {
  WriteFile("song.txt", "tempo 60\nset Filter Cutoff=0.5\n0 C4 100 0.25\n");
  ASSERT_EQ(Run({"--rate", "8000", "--block", "100", "--tail", "0.5", "--voices", Path("voices.txt"), Path("song.txt"),
                 Path("song.wav")}),
            0)
      << ReadFile("errors.txt");
  // A quarter beat at 60 beats per minute, then half a second.
  std::string wav = ReadFile("song.wav");
  // 0.25 s is 2000 frames and the tail of 0.5 s is 4000, so 6000 frames of 8 bytes follow a
  // 58-byte header.
  ASSERT_EQ(wav.size(), 58u + 8u * 6000);
  // Offset 24 holds the sample rate; offset 46, checked next, holds the frame count.
  EXPECT_EQ(Little32(wav, 24), 8000u);
  EXPECT_EQ(Little32(wav, 46), 6000u);
  std::string voices = ReadFile("voices.txt");
  // A line gives a block's first frame and its voice count. Blocks of 100 frames make 6000 / 100 =
  // 60 lines.
  EXPECT_EQ(voices.compare(0, 12, "0 1\n100 1\n20"), 0) << voices;
  EXPECT_EQ(std::count(voices.begin(), voices.end(), '\n'), 60);
  std::string summary = ReadFile("out.txt");
  // The 8 is the length of "render: ".
  EXPECT_EQ(summary.compare(0, 8 + Path("song.wav").size(), "render: " + Path("song.wav")), 0) << summary;
  EXPECT_NE(summary.find(": 6000 frames (0.750 s at 8000 Hz), peak "), std::string::npos) << summary;
  EXPECT_NE(summary.find(" dBFS, 0 NaN/inf samples\n"), std::string::npos) << summary;
}

TEST_F(RenderToolTest, RendersAMidiFileAndTheDemo) {
  // Format 0, 96 ticks a beat, one note of one beat at 120 beats per minute.
  std::string track("\x00\x90\x3C\x64\x60\x80\x3C\x00\x00\xFF\x2F\x00", 12);
  // Lengths are spelled out because the data contains zero bytes, at which a plain C string would
  // end. The header is 14 bytes, ending in 0x60 = 96 ticks a beat, and 0x0C is the track's 12
  // bytes.
  std::string midi = std::string("MThd\0\0\0\6\0\0\0\1\0\x60", 14) + "MTrk" + std::string("\0\0\0\x0C", 4) + track;
  WriteFile("song.mid", midi);
  ASSERT_EQ(Run({"--rate", "8000", "--tail", "0", Path("song.mid"), Path("midi.wav")}), 0) << ReadFile("errors.txt");
  // The note-off comes 0x60 = 96 ticks in, which is one beat or 0.5 s: 4000 frames. With no tail,
  // frames 0 to 4000 remain, 4001 in all.
  EXPECT_EQ(Little32(ReadFile("midi.wav"), 46), 4001u);  // the note-off at frame 4000 is the last frame

  ASSERT_EQ(Run({"--rate", "8000", "--demo", Path("demo.wav")}), 0) << ReadFile("errors.txt");
  EXPECT_EQ(Little32(ReadFile("demo.wav"), 46), 48000u);
  EXPECT_NE(ReadFile("out.txt").find("48000 frames (6.000 s at 8000 Hz)"), std::string::npos) << ReadFile("out.txt");
}

TEST_F(RenderToolTest, BadInputGivesOneMessageAndStatusOne) {
  // The first line is valid, so the message has to count lines to arrive at 2.
  WriteFile("bad.txt", "0 C4 100 1\n0 C4 200 1\n");
  WriteFile("bad.mid", "MThd garbage");
  WriteFile("good.txt", "0 C4 100 1\n");
  std::string good = Path("good.txt"), out = Path("out.wav");
  // Messages ending in a line break are checked to the end of their line, the others up to the
  // part given. The values lie outside the accepted ranges, some by a single step, such as 7999 Hz
  // and a block of 0; "nan" and "44100.5" check that reading as a number is not enough.
  struct Case {
    std::vector<std::string> arguments;
    std::string message;  // the start of standard error
  } cases[] = {
      {{}, "render: arguments: expects an input file and an output file\n"},
      {{good}, "render: arguments: expects an input file and an output file\n"},
      {{"--demo", good, out}, "render: --demo: expects only the output file\n"},
      {{"--bogus", good, out}, "render: --bogus: unknown option\n"},
      {{good, out, "--rate"}, "render: --rate: needs a value\n"},
      {{"--rate", "7999", good, out}, "render: --rate: '7999' is not a whole number of Hz, 8000..192000\n"},
      {{"--rate", "44100.5", good, out}, "render: --rate: '44100.5' is not a whole number of Hz"},
      {{"--block", "0", good, out}, "render: --block: '0' is not a whole number of frames, 1..65536\n"},
      {{"--tempo", "nan", good, out}, "render: --tempo: 'nan' is not beats per minute, 20..999\n"},
      {{"--tail", "-1", good, out}, "render: --tail: '-1' is not seconds, 0..3600\n"},
      {{"--set", "Nope=1", good, out}, "render: --set: 'Nope' is neither a parameter name nor an index 0..275\n"},
      {{"--set", "Filter Cutoff=nan", good, out}, "render: --set: the value 'nan' of Filter Cutoff is not a number\n"},
      {{Path("missing.txt"), out}, "render: " + Path("missing.txt") + ": cannot open: No such file or directory\n"},
      {{Path("bad.txt"), out},
       "render: " + Path("bad.txt") + ": line 2: velocity '200' is not a whole number 1..127\n"},
      {{Path("bad.mid"), out},
       "render: " + Path("bad.mid") + ": the file of 12 bytes is too short for a MIDI file header\n"},
      {{home, out}, "render: " + home + ": cannot read: Is a directory\n"},
      {{good, Path("no/folder/out.wav")},
       "render: output: " + Path("no/folder/out.wav") + ": cannot create the file: No such file or directory\n"},
      {{"--voices", Path("no/folder/v.txt"), good, out}, "render: " + Path("no/folder/v.txt") + ": cannot create: "},
  };
  for (const Case &c : cases) {
    std::string shown = ExpectRefused(c.arguments, c.message);
    // Holds for the faults found late as well, such as a voices file that can't be created.
    EXPECT_FALSE(Exists("out.wav")) << shown;  // no partial output is left behind
  }
}

TEST_F(RenderToolTest, SavedPatchesLoadBackAndRenderTheSame) {
  // Changes two parameters, saves them as a patch and renders, all in one run. The second run gets
  // its settings from that patch alone, so equal audio shows that nothing was lost in saving or
  // loading.
  ASSERT_EQ(Run({"--rate", "8000", "--set", "Filter Cutoff=0.4", "--set", "Generator 2 Enable=1", "--save-patch",
                 Path("bright.synthpatch"), "--demo", Path("first.wav")}),
            0)
      << ReadFile("errors.txt");
  ASSERT_EQ(Run({"--rate", "8000", "--patch", Path("bright.synthpatch"), "--demo", Path("second.wav")}), 0)
      << ReadFile("errors.txt");
  // Compared as a bool, so a failure doesn't print whole audio files.
  EXPECT_TRUE(ReadFile("first.wav") == ReadFile("second.wav"));
  // The default patch sounds different.
  ASSERT_EQ(Run({"--rate", "8000", "--demo", Path("default.wav")}), 0);
  // Without this the test would also pass if the settings were ignored in both runs.
  EXPECT_FALSE(ReadFile("default.wav") == ReadFile("first.wav"));
  // Has plenty of bytes but no valid patch contents; the message must say so.
  WriteFile("junk.synthpatch", std::string(20000, 'j'));
  EXPECT_EQ(Run({"--rate", "8000", "--patch", Path("junk.synthpatch"), "--demo", Path("junk.wav")}), 1);
  EXPECT_NE(ReadFile("errors.txt").find("not a supported patch"), std::string::npos);
}

TEST_F(RenderToolTest, RefusesToWriteOverAFileItReadsOrWrites) {
  const std::string score = "0 C4 100 1\n";
  WriteFile("song.txt", score);
  // Not a valid patch, so a tool that loaded it before comparing paths would give a different
  // message.
  WriteFile("bright.synthpatch", "not read: refused first");
  // A hard link shares no text with the original path, so comparing names can't reveal that both
  // are one file.
  ASSERT_EQ(link(Path("song.txt").c_str(), Path("hard.wav").c_str()), 0);
  std::string song = Path("song.txt"), patch = Path("bright.synthpatch"), out = Path("out.wav");
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{song, song}, "render: " + song + ": is also the input file; name another file to write\n"},
      // Another name of the same file: a different spelling and a hard link.
      {{song, home + "/./song.txt"}, "render: " + home + "/./song.txt: is also the input file;"},
      {{song, Path("hard.wav")}, "render: " + Path("hard.wav") + ": is also the input file;"},
      {{"--voices", song, song, out}, "render: " + song + ": is also the input file;"},
      {{"--save-patch", song, song, out}, "render: " + song + ": is also the input file;"},
      {{"--patch", patch, "--demo", patch}, "render: " + patch + ": is also the --patch file;"},
      {{"--voices", out, "--demo", out}, "render: " + out + ": is also the --voices file;"},
      {{"--save-patch", out, "--demo", out}, "render: " + out + ": is also the --save-patch file;"},
  };
  for (const Case &c : cases) {
    std::string shown = ExpectRefused(c.arguments, c.message);
    // Contents are checked besides the message, because opening a file for writing would already
    // empty it.
    EXPECT_EQ(ReadFile("song.txt"), score) << shown;
    EXPECT_EQ(ReadFile("bright.synthpatch"), "not read: refused first") << shown;
    // In the last two cases both outputs name this file before it exists, so the clash must be
    // found without leaving it behind.
    EXPECT_FALSE(Exists("out.wav")) << shown;
  }
}

TEST_F(RenderToolTest, AFailedRenderRemovesOnlyAFileItMade) {
  // Files written are limited to 4 KiB, so every render to a regular file
  // fails after its header; /dev/full fails every write.
  ASSERT_EQ(symlink("/dev/full", Path("full.wav").c_str()), 0);
  // Stands for a user's earlier file. A failed render may spoil its contents but must not delete
  // it.
  WriteFile("old.wav", "there before");
  struct Case {
    std::string output;
    bool kept;            // the path is still there afterwards
    std::string message;  // in standard error
  } cases[] = {
      {"new.wav", false, "cannot write the samples: File too large"},
      {"old.wav", true, "old.wav: was there before, so it is kept, incomplete"},
      {"full.wav", true, "cannot write the samples: No space left on device"},
  };
  for (const Case &c : cases) {
    ProgramStart start = {};
    // The demo at 8000 Hz has 48000 frames of 8 bytes, 384000 in all, so the limit is hit early in
    // the samples.
    start.fileSizeLimit = 4096;
    EXPECT_EQ(RunProgramStarted(SOLVANE_RENDER_PATH, {"--rate", "8000", "--demo", Path(c.output)}, Path("out.txt"),
                                Path("errors.txt"), start),
              1)
        << c.output;
    EXPECT_NE(ReadFile("errors.txt").find(c.message), std::string::npos) << c.output << ": " << ReadFile("errors.txt");
    struct stat info;
    // lstat looks at the link itself, so "full.wav" counts as kept only while the link is still
    // there.
    EXPECT_EQ(lstat(Path(c.output).c_str(), &info) == 0, c.kept) << c.output;
  }
  struct stat info;
  // The link must still be a link, and its target still a character device: cleaning up may
  // neither replace the one nor remove the other.
  EXPECT_TRUE(lstat(Path("full.wav").c_str(), &info) == 0 && S_ISLNK(info.st_mode));
  EXPECT_TRUE(stat("/dev/full", &info) == 0 && S_ISCHR(info.st_mode));
}
