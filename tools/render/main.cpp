// solvane_render: renders a text score or a standard MIDI file (or a built-in
// demo phrase) through the synthesizer engine into a 32-bit float stereo WAV file.
#include <errno.h>
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "content/patch.h"
#include "engine/parameter_table.h"
#include "tools/render/midi_file.h"
#include "tools/render/offline_host.h"
#include "tools/render/score.h"
#include "tools/render/wav_writer.h"

namespace {

// RenderReadFile tests this limit before it appends, so a file of exactly 16777216 bytes is still
// accepted.
constexpr size_t RENDER_INPUT_LIMIT = 16 * 1024 * 1024;  // bytes of a score or MIDI file
constexpr double RENDER_TAIL_MAXIMUM = 3600.0;           // seconds
constexpr uint64_t RENDER_CHUNK_FRAMES = 16384;          // frames rendered between file writes

const char RENDER_USAGE[] =
    "usage: solvane_render [options] (SCORE.txt | SONG.mid) OUT.wav\n"
    "       solvane_render [options] --demo OUT.wav\n"
    "options:\n"
    "  --rate HZ                 sample rate, 8000..192000 (48000)\n"
    "  --block N                 host block in frames, 1..65536 (256)\n"
    "  --tempo BPM               tempo, 20..999 (120, or the score's or song's own)\n"
    "  --set NAME_OR_INDEX=VALUE set a parameter by its exact name or index 0..275 (repeatable)\n"
    "  --tail SECONDS            rendered after the last event, 0..3600 (2)\n"
    "  --voices FILE             write 'frame count' of sounding voices per block\n"
    "  --patch FILE.synthpatch   start from this patch (settings apply on top)\n"
    "  --save-patch FILE         save the patch with the settings applied as a .synthpatch\n";

// Two bars: C, A minor, F, G and C under a melody, at the default tempo.
const char RENDER_DEMO_SCORE[] =
    "# chords\n"
    "0 C3 72 2\n0 G3 72 2\n0 E4 72 2\n"
    "2 A2 72 2\n2 E3 72 2\n2 C4 72 2\n"
    "4 F2 72 1\n4 C3 72 1\n4 A3 72 1\n"
    "5 G2 72 1\n5 D3 72 1\n5 B3 72 1\n"
    "6 C3 72 2\n6 G3 72 2\n6 E4 72 2\n"
    "# melody\n"
    "0 E5 100 1\n1 G5 100 1\n2 A5 100 0.5\n2.5 G5 100 0.5\n3 E5 100 1\n"
    "4 F5 100 0.5\n4.5 A5 100 0.5\n5 G5 100 0.5\n5.5 D5 100 0.5\n6 C5 100 2\n";

// RenderOptionsParse fills in only the defaults that are not zero. The null paths and false flags
// come from the caller's value-initialisation, so a RenderOptions must be created with {} before
// it is parsed into.
struct RenderOptions {
  uint32_t sampleRate;
  uint32_t blockSize;
  double tempo;
  // Tells an explicit --tempo 120 from the default of 120: the first overrides the song's own
  // tempo, the second gives way to it.
  bool tempoGiven;
  double tail;
  std::vector<ParameterAssignment> assignments;
  const char *voicesPath;
  const char *patchPath;      // loaded before the settings, or null
  const char *savePatchPath;  // written after the settings, or null
  const char *inputPath;  // null for the demo
  const char *outputPath;
  bool demo;
};

// What the render plays: events, the tempo the host runs at and the score's settings.
struct RenderSong {
  // Must be in frame order. RenderMain takes the last event as the latest one, and RenderRun hands
  // the events out chunk by chunk in a single pass.
  std::vector<OfflineEvent> events;
  std::vector<ParameterAssignment> assignments;
  double tempo;
};

// Prints "render: what: why"; returns false for the caller to pass on.
bool RenderFail(const std::string &what, const std::string &why) {
  fprintf(stderr, "render: %s: %s\n", what.c_str(), why.c_str());
  return false;
}

// For faults of the command line itself. Faults found later, such as an unreadable file, go
// through RenderFail without the usage text.
bool RenderUsageFail(const std::string &what, const std::string &why) {
  RenderFail(what, why);
  fputs(RENDER_USAGE, stderr);
  return false;
}

// Both limits are inclusive, and *value is written only on success, so callers keep their initial
// number when the text is refused.
bool RenderNumberParse(const char *text, double minimum, double maximum, bool whole, double *value) {
  double parsed;
  if (!ScoreDecimalParse(text, strlen(text), &parsed)) return false;
  // With whole set, 44100.5 differs from its floor 44100 and is refused. The same text passes
  // where whole is false and the range allows it.
  if (parsed < minimum || parsed > maximum || (whole && parsed != floor(parsed))) return false;
  *value = parsed;
  return true;
}

// Parses the command line; on a fault prints the message and the usage and
// returns false.
bool RenderOptionsParse(int argc, char **argv, RenderOptions *options) {
  // These four have defaults other than zero; everything else keeps the zero state it arrived
  // with.
  options->sampleRate = 48000;
  options->blockSize = 256;
  options->tempo = 120;
  options->tail = 2;
  std::vector<const char *> positional;
  for (int i = 1; i < argc; i++) {
    std::string option = argv[i];
    // Handled before the value lookup below because it is the one option that takes no value.
    if (option == "--demo") {
      options->demo = true;
      continue;
    }
    // Only a leading "--" marks an option, so an argument such as "-x" counts as a file name.
    if (option.size() < 2 || option.compare(0, 2, "--") != 0) {
      positional.push_back(argv[i]);
      continue;
    }
    // Checked before the value is fetched, so an unknown option at the end of the line is reported
    // as unknown and not as lacking a value. It also means that the last branch of the chain below
    // can only be --set.
    if (option != "--rate" && option != "--block" && option != "--tempo" && option != "--set" && option != "--tail" &&
        option != "--voices" && option != "--patch" && option != "--save-patch")
      return RenderUsageFail(option, "unknown option");
    if (i + 1 == argc) return RenderUsageFail(option, "needs a value");
    // The next argument is taken whatever it looks like: in "--tempo --demo" the text "--demo" is
    // the value and is then refused as a number. The increment keeps the loop from reading it
    // again as an option.
    const char *value = argv[++i];
    // Starts at 0 because the branches below convert it even after a failed parse. The options
    // then hold 0, but the function returns false before anyone uses them.
    double number = 0;
    bool good = true;
    if (option == "--rate") {
      good = RenderNumberParse(value, OFFLINE_RATE_MINIMUM, OFFLINE_RATE_MAXIMUM, true, &number);
      options->sampleRate = static_cast<uint32_t>(number);
    } else if (option == "--block") {
      good = RenderNumberParse(value, 1, OFFLINE_BLOCK_MAXIMUM, true, &number);
      options->blockSize = static_cast<uint32_t>(number);
    } else if (option == "--tempo") {
      good = RenderNumberParse(value, OFFLINE_TEMPO_MINIMUM, OFFLINE_TEMPO_MAXIMUM, false, &number);
      options->tempo = number;
      options->tempoGiven = true;
    } else if (option == "--tail") {
      good = RenderNumberParse(value, 0, RENDER_TAIL_MAXIMUM, false, &number);
      options->tail = number;
    } else if (option == "--voices") {
      options->voicesPath = value;
    } else if (option == "--patch") {
      options->patchPath = value;
    } else if (option == "--save-patch") {
      options->savePatchPath = value;
    } else {
      // Assignments are kept in command-line order and applied in that order, so the last of
      // several settings for one parameter wins.
      ParameterAssignment assignment;
      std::string why;
      if (!ParameterAssignmentParse(value, strlen(value), &assignment, &why)) return RenderUsageFail("--set", why);
      options->assignments.push_back(assignment);
    }
    if (!good) {
      // Only the four numeric options can clear good, and each has one row here, so exactly one
      // message is printed.
      static const char *const ranges[][2] = {{"--rate", "a whole number of Hz, 8000..192000"},
                                              {"--block", "a whole number of frames, 1..65536"},
                                              {"--tempo", "beats per minute, 20..999"},
                                              {"--tail", "seconds, 0..3600"}};
      for (const auto &range : ranges)
        if (option == range[0]) RenderUsageFail(option, std::string("'") + value + "' is not " + range[1]);
      return false;
    }
  }
  size_t wanted = options->demo ? 1 : 2;
  if (positional.size() != wanted)
    return RenderUsageFail(options->demo ? "--demo" : "arguments",
                           options->demo ? "expects only the output file" : "expects an input file and an output file");
  options->inputPath = options->demo ? nullptr : positional[0];
  // The output is the last path in both forms: the only one with --demo, the second one otherwise.
  options->outputPath = positional.back();
  return true;
}

bool RenderReadFile(const char *path, std::string *bytes, std::string *why) {
  FILE *file = fopen(path, "rb");
  if (!file) {
    *why = std::string("cannot open: ") + strerror(errno);
    return false;
  }
  bytes->clear();
  char buffer[65536];
  size_t got;
  while ((got = fread(buffer, 1, sizeof(buffer), file)) > 0) {
    // Testing before the append keeps the string within the limit even when the file grows while
    // it is read. At most 65536 bytes are added to a bounded size, so the sum cannot overflow.
    if (bytes->size() + got > RENDER_INPUT_LIMIT) {
      fclose(file);
      *why = "larger than the 16 MiB an input file may hold";
      return false;
    }
    bytes->append(buffer, got);
  }
  // The error flag and errno are saved first, since fclose ends the stream and may change errno.
  bool failed = ferror(file) != 0;
  int code = errno;
  fclose(file);
  if (failed) *why = std::string("cannot read: ") + strerror(code);
  return !failed;
}

// Compares the end of the path without regard to case: for "SONG.MID" the last 4 of 8 characters
// are compared with ".mid". The length test keeps the pointer from moving before the start of a
// short path.
bool RenderIsMidiPath(const char *path) {
  size_t length = strlen(path);
  for (const char *extension : {".mid", ".midi", ".smf"}) {
    size_t size = strlen(extension);
    if (length >= size && strcasecmp(path + length - size, extension) == 0) return true;
  }
  return false;
}

// The input (file or demo) as events at the options' rate. The command line's
// tempo wins over the score's or song's own.
bool RenderSongLoad(const RenderOptions *options, RenderSong *song) {
  // The demo text is the starting value and stays when there is no input path. RenderReadFile
  // clears it before storing a file.
  std::string bytes = RENDER_DEMO_SCORE;
  const char *name = options->inputPath ? options->inputPath : "demo score";
  std::string why;
  if (options->inputPath && !RenderReadFile(options->inputPath, &bytes, &why)) return RenderFail(name, why);

  // Either sign is enough. The header test finds MIDI files with other names, while a file with a
  // MIDI extension goes to the MIDI reader whatever it holds, and is refused there if the header
  // is missing.
  bool midi = options->inputPath && (RenderIsMidiPath(options->inputPath) || bytes.compare(0, 4, "MThd") == 0);
  if (midi) {
    MidiSong midiSong;
    if (!MidiFileRead(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size(), options->sampleRate, &midiSong,
                      &why))
      return RenderFail(name, why);
    song->events = std::move(midiSong.events);
    double tempo = midiSong.initialTempo;
    // OfflineHostCreate refuses tempos outside its range, so the file's own is brought into it:
    // 4000000 microseconds per quarter note is 15 beats per minute and becomes 20. The event
    // frames are not affected, as MidiFileRead has already computed them from the unclamped tempo
    // map.
    tempo = tempo < OFFLINE_TEMPO_MINIMUM   ? OFFLINE_TEMPO_MINIMUM
            : tempo > OFFLINE_TEMPO_MAXIMUM ? OFFLINE_TEMPO_MAXIMUM
                                            : tempo;
    // For a MIDI file --tempo changes only the tempo the host reports to the engine; the events
    // keep the frames given by the file's tempo map. For a score, below, the chosen tempo also
    // goes into placing the events.
    song->tempo = options->tempoGiven ? options->tempo : tempo;
    return true;
  }
  Score score;
  if (!ScoreParse(bytes.data(), bytes.size(), &score, &why)) return RenderFail(name, why);
  // Must be settled before ScoreEvents, which takes it as an argument. A score tempo of 0 or less
  // counts as not given.
  song->tempo = options->tempoGiven ? options->tempo : score.tempo > 0 ? score.tempo : 120.0;
  ScoreEvents(&score, options->sampleRate, song->tempo, &song->events);
  song->assignments = std::move(score.assignments);
  return true;
}

// Gathered over both channels together and over all chunks, so it must start zeroed and be carried
// through the whole render.
struct RenderStatistics {
  float peak;  // of the finite samples
  uint64_t nonFinite;
};

// The count is in samples, not frames; stereo callers pass twice the frames. NaN and infinite
// samples are only counted, so that a single one cannot hide the peak of the rest.
void RenderStatisticsAdd(RenderStatistics *statistics, const float *samples, uint64_t count) {
  for (uint64_t i = 0; i < count; i++) {
    float magnitude = fabsf(samples[i]);
    if (!isfinite(magnitude))
      statistics->nonFinite++;
    else if (magnitude > statistics->peak)
      statistics->peak = magnitude;
  }
}

// Renders the song into the open writer and voice file; false with the
// message printed.
bool RenderRun(OfflineHost *host, const RenderSong *song, uint64_t totalFrames, WavWriter *writer, FILE *voices,
               const char *voicesPath, RenderStatistics *statistics) {
  // A chunk is a whole number of host blocks, so splitting the render does not move any block
  // boundary. Blocks of 256 give 64 per chunk, or 16384 frames; blocks of 1000 give 16, or 16000
  // frames; a block of 65536 gives 0, which is raised to one block per chunk.
  uint64_t chunkBlocks = RENDER_CHUNK_FRAMES / host->blockSize;
  uint64_t chunkFrames = host->blockSize * (chunkBlocks ? chunkBlocks : 1);
  // Two interleaved samples per frame.
  std::vector<float> buffer(2 * chunkFrames);
  std::vector<uint32_t> voiceCounts(OfflineHostBlockCount(host, chunkFrames));
  size_t nextEvent = 0;
  std::string why;
  // OfflineHostRender advances host->position by the frames rendered, which is what ends this
  // loop.
  while (host->position < totalFrames) {
    uint64_t start = host->position;
    // Only the last chunk can be shorter, so a partial block can occur only at the very end of the
    // render.
    uint64_t frames = totalFrames - start < chunkFrames ? totalFrames - start : chunkFrames;
    // The events from firstEvent up to nextEvent fall inside this chunk. The comparison is strict
    // because OfflineHostRender refuses an event on the frame just past its range; such an event
    // opens the next chunk instead.
    size_t firstEvent = nextEvent;
    while (nextEvent < song->events.size() && song->events[nextEvent].frame < start + frames) nextEvent++;
    if (!OfflineHostRender(host, song->events.data() + firstEvent, nextEvent - firstEvent, frames, buffer.data(),
                           voiceCounts.data(), &why))
      return RenderFail("render", why);
    RenderStatisticsAdd(statistics, buffer.data(), 2 * frames);
    if (!WavWriterWrite(writer, buffer.data(), frames, &why)) return RenderFail("output", why);
    if (!voices) continue;
    // A last chunk of 1000 frames with blocks of 256 writes 4 lines, the final one for a block of
    // only 232 frames.
    uint64_t blocks = OfflineHostBlockCount(host, frames);
    for (uint64_t block = 0; block < blocks; block++)
      fprintf(voices, "%llu %u\n", static_cast<unsigned long long>(start + block * host->blockSize),
              voiceCounts[block]);
    // Output is buffered, so an error may not show until the file is closed; RenderMain checks
    // fclose for that reason.
    if (ferror(voices)) return RenderFail(voicesPath, std::string("cannot write: ") + strerror(errno));
  }
  return true;
}

// Makes one wide character of each byte without decoding UTF-8. Bytes from 0x80 up are
// sign-extended, and cutting each wide character back to a byte gives the original path again.
std::wstring RenderWidePath(const char *path) {
  std::wstring wide;
  for (const char *p = path; *p; p++) wide.push_back(static_cast<signed char>(*p));
  return wide;
}

bool RenderPatchLoad(OfflineHost *host, const char *path) {
  std::wstring wide = RenderWidePath(path);
  if (!PatchLoadFromPath(host->instance, wide.c_str(), false))
    return RenderFail(path, "cannot be read, or is not a supported patch");
  return true;
}

// RenderFail returns false, so the expression prints the message and yields the failure in one
// step.
bool RenderPatchSave(OfflineHost *host, const char *path) {
  std::wstring wide = RenderWidePath(path);
  // The toolkit is headless here: a failed write is reported by the result.
  return PatchSave(host->instance, wide.c_str(), true) || RenderFail(path, "could not be created or written");
}

// True when both paths name one file: the same text, or the same device and
// inode when both are there.
bool RenderSameFile(const char *first, const char *second) {
  if (strcmp(first, second) == 0) return true;
  struct stat a, b;
  return stat(first, &a) == 0 && stat(second, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Refuses a file written that is also a file read or another file written, so
// a mistyped command line cannot replace the score. Saving over the patch that
// was loaded is allowed.
bool RenderPathsCheck(const RenderOptions *options) {
  // Each pair is listed once with a written file first. A null on either side means that the
  // option was not given, or that the demo has no input, and the pair is skipped.
  struct Pair {
    const char *written;
    const char *other;
    const char *role;
  } pairs[] = {
      {options->outputPath, options->inputPath, "the input file"},
      {options->outputPath, options->patchPath, "the --patch file"},
      {options->outputPath, options->voicesPath, "the --voices file"},
      {options->outputPath, options->savePatchPath, "the --save-patch file"},
      {options->voicesPath, options->inputPath, "the input file"},
      {options->voicesPath, options->patchPath, "the --patch file"},
      {options->voicesPath, options->savePatchPath, "the --save-patch file"},
      {options->savePatchPath, options->inputPath, "the input file"},
  };
  for (const Pair &pair : pairs)
    if (pair.written && pair.other && RenderSameFile(pair.written, pair.other))
      return RenderFail(pair.written, std::string("is also ") + pair.role + "; name another file to write");
  return true;
}

// Everything that can be refused early is checked before the output file is opened: paths, song,
// host settings, patch and length. Once the host exists, each way out must destroy it.
bool RenderMain(const RenderOptions *options) {
  if (!RenderPathsCheck(options)) return false;
  RenderSong song;
  if (!RenderSongLoad(options, &song)) return false;

  OfflineHost host;
  std::string why;
  if (!OfflineHostCreate(&host, static_cast<float>(options->sampleRate), options->blockSize,
                         static_cast<float>(song.tempo), &why))
    return RenderFail("host", why);
  // Loaded before any setting is applied, since loading afterwards would replace the settings.
  if (options->patchPath && !RenderPatchLoad(&host, options->patchPath)) {
    OfflineHostDestroy(&host);
    return false;
  }
  // The score's settings first, so the command line can override them.
  for (const ParameterAssignment &assignment : song.assignments)
    OfflineHostSetParameter(&host, assignment.index, assignment.value);
  for (const ParameterAssignment &assignment : options->assignments)
    OfflineHostSetParameter(&host, assignment.index, assignment.value);
  // Saved before rendering, so the patch file is written even if the render fails later.
  if (options->savePatchPath && !RenderPatchSave(&host, options->savePatchPath)) {
    OfflineHostDestroy(&host);
    return false;
  }

  uint64_t tailFrames = static_cast<uint64_t>(llround(options->tail * options->sampleRate));
  uint64_t totalFrames = tailFrames;
  // An event is rendered only if the total reaches past its frame, hence at least one frame after
  // the last event even with --tail 0. With 2 seconds at 48000 Hz and a last event at frame 1000,
  // the total is 1000 + 96000 = 97000. A song without events renders just the tail.
  if (!song.events.empty()) totalFrames = song.events.back().frame + (tailFrames ? tailFrames : 1);
  if (totalFrames > WAV_FRAME_MAXIMUM) {
    OfflineHostDestroy(&host);
    return RenderFail(options->outputPath,
                      "the render of " + std::to_string(totalFrames) + " frames is too long for a WAV file (4 GiB)");
  }

  WavWriter writer;
  if (!WavWriterOpen(&writer, options->outputPath, options->sampleRate, totalFrames, &why)) {
    OfflineHostDestroy(&host);
    WavWriterRemoveCreated(&writer);
    return RenderFail("output", why);
  }
  FILE *voices = nullptr;
  // From here on ok holds the outcome while every clean-up step still runs. Later steps print a
  // message only while ok is true, so the first failure is the one reported.
  bool ok = true;
  if (options->voicesPath) {
    voices = fopen(options->voicesPath, "w");
    if (!voices) ok = RenderFail(options->voicesPath, std::string("cannot create: ") + strerror(errno));
  }
  RenderStatistics statistics{};
  ok = ok && RenderRun(&host, &song, totalFrames, &writer, voices, options->voicesPath, &statistics);
  OfflineHostDestroy(&host);
  // The close is the left operand so that it runs even after a failure; the same holds for fclose
  // below.
  if (!WavWriterClose(&writer, &why) && ok) ok = RenderFail("output", why);
  if (voices && fclose(voices) != 0 && ok)
    ok = RenderFail(options->voicesPath, std::string("cannot write: ") + strerror(errno));
  if (!ok) {
    // A partial file would pass for a render: removed when this render made
    // it, never when it was there before (or is a device).
    struct stat info;
    // The note appears only for a regular file that this render did not create. A device used as
    // output gets none.
    if (!WavWriterRemoveCreated(&writer) && !writer.created && stat(options->outputPath, &info) == 0 &&
        S_ISREG(info.st_mode))
      fprintf(stderr, "render: %s: was there before, so it is kept, incomplete\n", options->outputPath);
    return false;
  }

  char peak[32];
  // Silence has no finite logarithm and takes the other branch. A peak of 1.0 prints as 0.00 dBFS
  // and 0.5 as -6.02 dBFS.
  if (statistics.peak > 0)
    snprintf(peak, sizeof(peak), "%.2f dBFS", 20.0 * log10(statistics.peak));
  else
    snprintf(peak, sizeof(peak), "-inf dBFS");
  printf("render: %s: %llu frames (%.3f s at %u Hz), peak %s, %llu NaN/inf samples\n", options->outputPath,
         static_cast<unsigned long long>(totalFrames), static_cast<double>(totalFrames) / options->sampleRate,
         options->sampleRate, peak, static_cast<unsigned long long>(statistics.nonFinite));
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  // Help is recognised only as the sole argument; beside others, --help is reported as an unknown
  // option.
  if (argc == 2 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0)) {
    fputs(RENDER_USAGE, stdout);
    return 0;
  }
  // The braces zero the flags and paths that RenderOptionsParse leaves alone.
  RenderOptions options{};
  if (!RenderOptionsParse(argc, argv, &options)) return 1;
  return RenderMain(&options) ? 0 : 1;
}
