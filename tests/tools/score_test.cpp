// Text scores: numbers, key names, parameter settings, whole scores with their
// faults reported by line, and the note events in frame order.
#include "tools/render/score.h"

#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include "engine/parameter_table.h"

namespace {

// Works through the text score code from its smallest part upwards: decimal numbers, key names,
// parameter assignments, whole scores, and last the timed events made from a score. The number,
// key and assignment tests call their parsers directly, while the later ones turn a string into a
// Score through Parse, which passes pointer and length. ScoreEvents then takes that Score with a
// sample rate and a tempo. Cases sit in tables and print their input on failure. The refusal tests
// look at the output as well as the result: a refused number or key leaves the caller's variable
// as it was, and a refused score holds no notes or assignments.
bool Parse(const std::string &text, Score *score, std::string *error) {
  return ScoreParse(text.data(), text.size(), score, error);
}

}  // namespace

TEST(ScoreDecimal, AcceptsPlainDecimalsOnly) {
  struct Case {
    const char *text;
    double value;
  } good[] = {{"0", 0},
              {"1.5", 1.5},
              {"-2", -2},
              {"+3", 3},
              {".5", 0.5},
              {"5.", 5},
              {"1e3", 1000},
              {"2.5E-1", 0.25},
              {"0.145", 0.145},
              {"0001", 1},
              {"12345678901234567890123", 1.2345678901234567e22},
              {"1e-400", 0}};
  // The two ends of the double range are treated differently: 1e-400 is too small to represent and
  // is accepted as 0, while 1e400 in the list of bad texts is too large and is refused.
  for (const Case &c : good) {
    // No case expects -99, so a parser that returns true without storing a result is caught.
    double value = -99;
    EXPECT_TRUE(ScoreDecimalParse(c.text, strlen(c.text), &value)) << c.text;
    EXPECT_DOUBLE_EQ(value, c.value) << c.text;
  }
  // Correctly rounded where a parameter value needs it.
  double value;
  // EXPECT_DOUBLE_EQ above tolerates a few units in the last place. The plain comparison here does
  // not, so 0.145 must come out as the very double the compiler makes of the same literal.
  ASSERT_TRUE(ScoreDecimalParse("0.145", 5, &value));
  EXPECT_EQ(value, 0.145);
  // The accepted grammar is narrower than that of strtod, which would take "nan", "inf", "0x10"
  // and " 1". A text also needs at least one digit before the exponent and one after the 'e', and
  // nothing may surround the number.
  for (const char *bad : {"", "-", ".", "e3", "1e", "1e+", "nan", "NaN", "inf", "-inf", "0x10", "1.2.3", "1,5", " 1",
                          "1 ", "1e400", "--1"}) {
    // Callers may keep a default in the variable: a refused text must not overwrite it.
    double untouched = 7;
    EXPECT_FALSE(ScoreDecimalParse(bad, strlen(bad), &untouched)) << "'" << bad << "'";
    EXPECT_EQ(untouched, 7) << bad;
  }
}

// A name gives 12 × (octave + 1) plus the semitone within the octave, so F#3 is 12 × 4 + 6 = 54.
// The accidental is added after the octave is settled and may cross into the next one: Cb4 is 60 -
// 1 = 59, and B#3 is 48 + 11 + 1 = 60.
TEST(ScoreKey, ReadsNumbersAndNamesWithC4AtSixty) {
  struct Case {
    const char *text;
    int32_t key;
  } good[] = {{"C4", 60},  {"c4", 60}, {"C-1", 0}, {"G9", 127}, {"F#3", 54},  {"Bb2", 46}, {"Cb4", 59},
              {"B#3", 60}, {"A4", 69}, {"e2", 40}, {"0", 0},    {"127", 127}, {"60", 60},  {"007", 7}};
  for (const Case &c : good) {
    // -1 lies outside the key range 0..127, so it shows both a result that was not stored and,
    // further down, a refused name that wrote one.
    int32_t key = -1;
    EXPECT_TRUE(ScoreKeyParse(c.text, strlen(c.text), &key)) << c.text;
    EXPECT_EQ(key, c.key) << c.text;
  }
  // The range is checked on the finished key and not on the octave alone: G9 is 127 and passes,
  // G#9 would be 128 and Cb-1 would be -1. Letter case matters for the flat sign, so "CB4" is
  // refused although "c4" is a key, and one accidental is the limit.
  for (const char *bad : {"128", "1000", "G#9", "A9", "Cb-1", "H4", "C", "C10", "C#", "4C", "", "C4x", "-1", "C--1",
                          "1.5", "CB4", "C##4"}) {
    int32_t key = -1;
    EXPECT_FALSE(ScoreKeyParse(bad, strlen(bad), &key)) << "'" << bad << "'";
    EXPECT_EQ(key, -1) << bad;
  }
}

TEST(ParameterAssignment, ResolvesNamesAndIndicesAndNormalisesForTheKind) {
  // The expected values below depend on the kinds these parameters have in the table. Checking
  // them first makes a changed table fail here, with a clear cause, and not as a puzzling value
  // later.
  ASSERT_TRUE(ParameterIsContinuousKind(ParameterTable[PARAM_FILTER_CUTOFF].kind));
  ASSERT_EQ(ParameterTable[PARAM_FILTER_MODE].kind, PARAM_KIND_FILTER_MODE);
  ASSERT_EQ(ParameterTable[PARAM_MAXIMUM_POLYPHONIC_VOICES].kind, PARAM_KIND_VOICE_COUNT);
  struct Case {
    const char *text;
    int32_t index;
    float value;
  } cases[] = {
      {"Filter Cutoff=0.5", PARAM_FILTER_CUTOFF, 0.5f},
      {"Filter Cutoff=7", PARAM_FILTER_CUTOFF, 1.0f},  // continuous kinds clamp to 0..1
      {"Filter Cutoff=-3", PARAM_FILTER_CUTOFF, 0.0f},
      {"Filter Cutoff = 0.25 ", PARAM_FILTER_CUTOFF, 0.25f},  // spaces around '=' and at the end
      {"1=0.75", 1, 0.75f},
      // Discrete kinds are floored and kept within -65536..65536, as values from a patch are;
      // the engine reads what is outside a kind's range as it reads a patch's.
      {"Filter Mode=2.6", PARAM_FILTER_MODE, 2.0f},
      {"Filter Mode=0", PARAM_FILTER_MODE, 0.0f},
      {"Maximum Polyphonic Voices=8.4", PARAM_MAXIMUM_POLYPHONIC_VOICES, 8.0f},
      {"Maximum Polyphonic Voices=33", PARAM_MAXIMUM_POLYPHONIC_VOICES, 33.0f},  // 32 voices
      {"Effect Slot 1=1e9", PARAM_EFFECT_SLOT_1, 65536.0f},
  };
  for (const Case &c : cases) {
    // Neither -1 is expected by a case, so an index or value left unset shows up in the
    // comparisons.
    ParameterAssignment assignment{-1, -1};
    std::string error;
    ASSERT_TRUE(ParameterAssignmentParse(c.text, strlen(c.text), &assignment, &error)) << c.text << ": " << error;
    EXPECT_EQ(assignment.index, c.index) << c.text;
    // Exact comparison works because the expected numbers, such as 0.25, 0.75 and 65536, have
    // exact float forms.
    EXPECT_EQ(assignment.value, c.value) << c.text;
  }
}

TEST(ParameterAssignment, RefusesUnknownNamesAndNonNumbers) {
  struct Case {
    const char *text;
    const char *message;
  } cases[] = {
      {"Nope=1", "'Nope' is neither a parameter name nor an index 0..275"},
      {"filter cutoff=1", "'filter cutoff' is neither"},  // names match exactly
      {"276=0", "'276' is neither"},
      {"-1=0", "'-1' is neither"},
      {"=0.5", "'' is neither"},
      {"Filter Cutoff=", "the value '' of Filter Cutoff is not a number"},
      {"Filter Cutoff=nan", "the value 'nan' of Filter Cutoff is not a number"},
      {"Filter Cutoff=inf", "is not a number"},
      {"Filter Cutoff 0.5", "'Filter Cutoff 0.5' is not NAME_OR_INDEX=VALUE"},
  };
  // The name is judged on its own, the value next: "276" is one past the last index and fails as a
  // name, while "Filter Cutoff=" has a good name and fails on its empty value. A text with no '='
  // gets a third message, since there is nothing to split.
  for (const Case &c : cases) {
    ParameterAssignment assignment;
    std::string error;
    EXPECT_FALSE(ParameterAssignmentParse(c.text, strlen(c.text), &assignment, &error)) << c.text;
    // The message only has to occur somewhere in the error, so a case can give just the part that
    // matters to it.
    EXPECT_NE(error.find(c.message), std::string::npos) << c.text << " gave: " << error;
  }
}

TEST(Score, ParsesNotesTempoSettingsAndComments) {
  Score score;
  std::string error;
  // '#' has two meanings here. Inside a token, as in F#3, it belongs to the key; at the start of a
  // line or after a space it opens a comment. The text also mixes tabs, spaces, "\r\n" endings, a
  // blank line and a last line without a newline.
  ASSERT_TRUE(
      Parse("# a comment line\n"
            "tempo 90   # trailing comment\n"
            "set Filter Cutoff=0.25\n"
            "set 2=0.5 # after a setting\n"
            "0 C4 100 1\n"
            "\n"
            "1.5\tF#3 64 0.5 # F#3 is a key, this is a comment\n"
            "   \r\n"
            "2 61 1 0.25\r\n"
            "#0 C4 100 1",
            &score, &error))
      << error;
  EXPECT_EQ(score.tempo, 90);
  ASSERT_EQ(score.assignments.size(), 2u);
  EXPECT_EQ(score.assignments[0].index, PARAM_FILTER_CUTOFF);
  EXPECT_EQ(score.assignments[0].value, 0.25f);
  EXPECT_EQ(score.assignments[1].index, 2);
  EXPECT_EQ(score.assignments[1].value, 0.5f);
  // The count must be right before the loop reads three notes by index.
  ASSERT_EQ(score.notes.size(), 3u);
  struct Expected {
    double time, length;
    int key, velocity, line;
  } expected[] = {{0, 1, 60, 100, 5}, {1.5, 0.5, 54, 64, 7}, {2, 0.25, 61, 1, 9}};
  for (size_t i = 0; i < 3; i++) {
    EXPECT_EQ(score.notes[i].time, expected[i].time) << i;
    EXPECT_EQ(score.notes[i].length, expected[i].length) << i;
    EXPECT_EQ(score.notes[i].key, expected[i].key) << i;
    EXPECT_EQ(score.notes[i].velocity, expected[i].velocity) << i;
    EXPECT_EQ(score.notes[i].line, expected[i].line) << i;
  }
}

TEST(Score, EmptyScoreHasNoNotesAndNoTempo) {
  Score score;
  std::string error;
  ASSERT_TRUE(Parse("", &score, &error));
  EXPECT_TRUE(score.notes.empty());
  // A tempo of 0 means that the score sets none. It cannot be mistaken for a real one, because a
  // tempo line accepts only 20..999.
  EXPECT_EQ(score.tempo, 0);
  // The same Score is parsed into again, so it must also be empty after a second use.
  ASSERT_TRUE(Parse("\n\n# only comments\n", &score, &error));
  EXPECT_TRUE(score.notes.empty());
}

TEST(Score, FaultsNameTheirLine) {
  struct Case {
    const char *text;
    const char *message;
  } cases[] = {
      {"0 C4 100", "line 1: expected 'TIME KEY VELOCITY LENGTH', 'tempo BPM' or 'set NAME=VALUE', found 3 fields"},
      {"0 C4 100 1 extra",
       "line 1: expected 'TIME KEY VELOCITY LENGTH', 'tempo BPM' or 'set NAME=VALUE', found 5 fields"},
      {"# fine\n0 H4 100 1", "line 2: 'H4' is not a key (0..127 or a name such as C4 or F#3)"},
      {"0 C4 0 1", "line 1: velocity '0' is not a whole number 1..127"},
      {"0 C4 128 1", "line 1: velocity '128' is not a whole number 1..127"},
      {"0 C4 64.5 1", "line 1: velocity '64.5' is not a whole number 1..127"},
      {"-1 C4 100 1", "line 1: time '-1' is outside 0..1000000 beats"},
      {"x C4 100 1", "line 1: time 'x' is not a number"},
      {"2000000 C4 100 1", "line 1: time '2000000' is outside 0..1000000 beats"},
      {"0 C4 100 0", "line 1: length '0' must be above 0 and at most 1000000 beats"},
      {"0 C4 100 1000001", "line 1: length '1000001' must be above 0 and at most 1000000 beats"},
      {"0 C4 100 nan", "line 1: length 'nan' is not a number"},
      {"tempo", "line 1: expected 'tempo BPM'"},
      {"tempo 120 extra", "line 1: expected 'tempo BPM'"},
      {"tempo 10", "line 1: tempo '10' is not a number 20..999"},
      {"tempo fast", "line 1: tempo 'fast' is not a number 20..999"},
      {"tempo 100\n0 C4 1 1\ntempo 120", "line 3: the tempo is set twice (first on line 1)"},
      {"set", "line 1: expected 'set NAME_OR_INDEX=VALUE'"},
      {"set Nope=1", "line 1: 'Nope' is neither a parameter name nor an index 0..275"},
      {"set Filter Cutoff=abc", "line 1: the value 'abc' of Filter Cutoff is not a number"},
      {"\n\n\nset Filter Cutoff 0.5", "line 4: 'Filter Cutoff 0.5' is not NAME_OR_INDEX=VALUE"},
      {"0 C4 100 1\n1 \x01\xff 100 1",
       "line 2: '?"
       "?' is not a key"},  // unprintable bytes are shown as '?'
      {"0 C4 100 1\nTEMPO 120", "line 2: expected 'TIME KEY VELOCITY LENGTH'"},
  };
  for (const Case &c : cases) {
    Score score;
    std::string error;
    EXPECT_FALSE(Parse(c.text, &score, &error)) << c.text;
    // This compares only the beginning of the error with the expected message. The line number is
    // thus always checked, while a case may leave out the tail of a long message.
    EXPECT_EQ(error.compare(0, strlen(c.message), c.message), 0) << c.text << " gave: " << error;
    EXPECT_TRUE(score.notes.empty() && score.assignments.empty()) << c.text;
  }
}

TEST(Score, LongTokensAreShortenedInMessages) {
  Score score;
  std::string error;
  // The key has 500 characters, of which the message may repeat the first 40 followed by "...", so
  // a long token cannot flood the output.
  std::string key(500, 'Q');
  EXPECT_FALSE(Parse("0 " + key + " 100 1", &score, &error));
  EXPECT_EQ(error, "line 1: '" + std::string(40, 'Q') + "...' is not a key (0..127 or a name such as C4 or F#3)");
}

TEST(ScoreEvents, NotesBecomeOnAndOffInFrameOrderWithOffsFirst) {
  Score score;
  std::string error;
  // The later note comes first in the file; at frame 24000 the first note's
  // end must come before the second note's start.
  ASSERT_TRUE(Parse("1 C4 90 1\n0 C4 100 1\n0.5 E4 80 0.000001", &score, &error)) << error;
  std::vector<OfflineEvent> events;
  // At 120 beats a minute a beat lasts 0.5 s, which is 24000 frames at 48000 Hz, so the note at
  // beat 0.5 starts at frame 12000. Its length of 0.000001 beats is about 0.024 frames, and its
  // end is moved on to frame 12001 so that start and end stay apart.
  ScoreEvents(&score, 48000, 120, &events);
  struct Expected {
    uint64_t frame;
    uint8_t status, data1, data2;
  } expected[] = {{0, 0x90, 60, 100},   {12000, 0x90, 64, 80}, {12001, 0x80, 64, 0},  // a note lasts one frame at least
                  {24000, 0x80, 60, 0}, {24000, 0x90, 60, 90}, {48000, 0x80, 60, 0}};
  ASSERT_EQ(events.size(), 6u);
  // The order at frame 24000 matters because both events concern key 60: with the start first, the
  // end of the first note would cut off the second at once.
  for (size_t i = 0; i < 6; i++) {
    EXPECT_EQ(events[i].frame, expected[i].frame) << i;
    EXPECT_EQ(events[i].status, expected[i].status) << i;
    EXPECT_EQ(events[i].data1, expected[i].data1) << i;
    EXPECT_EQ(events[i].data2, expected[i].data2) << i;
  }
}

TEST(ScoreEvents, TempoAndRateScaleTheFrames) {
  Score score;
  std::string error;
  ASSERT_TRUE(Parse("0.5 C4 100 0.25", &score, &error)) << error;
  struct Case {
    double rate, tempo;
    uint64_t on, off;
  } cases[] = {{48000, 120, 12000, 18000}, {48000, 60, 24000, 36000}, {44100, 90, 14700, 22050}, {8000, 999, 240, 360}};
  // A frame is beats × 60 / tempo × rate. At 44100 Hz and tempo 90 the start is 0.5 × 60 / 90 ×
  // 44100 = 14700, and the end, at beat 0.75, is 22050. At 8000 Hz and tempo 999 the products are
  // about 240.24 and 360.36, which must become 240 and 360.
  for (const Case &c : cases) {
    std::vector<OfflineEvent> events;
    // The tempo comes from the argument, as the score text has no tempo line.
    ScoreEvents(&score, c.rate, c.tempo, &events);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].frame, c.on) << c.rate << " " << c.tempo;
    EXPECT_EQ(events[1].frame, c.off) << c.rate << " " << c.tempo;
  }
}

TEST(Score, GarbageNeverCrashes) {
  // A fixed seed gives the same texts on each run, so a failure can be repeated.
  uint32_t seed = 99;
  auto next = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    // The low bits of a generator like this repeat after few steps, so they are shifted out before
    // the callers take remainders.
    return seed >> 8;
  };
  // Random bytes drawn mostly from the score's own alphabet.
  const char alphabet[] = "0123456789.-+eE#b CDEFGABc\t\r\n=setmpo";
  for (int round = 0; round < 2000; round++) {
    std::string text(next() % 120, ' ');
    // About one byte in eight may have any value, zero included; the rest come from the alphabet,
    // so that some lines get past the first checks. The -1 leaves out the string's closing zero.
    for (char &c : text) c = next() % 8 == 0 ? static_cast<char>(next()) : alphabet[next() % (sizeof(alphabet) - 1)];
    Score score;
    std::string error;
    if (!Parse(text, &score, &error)) {
      // Even for garbage, a refusal has to say which line is at fault.
      EXPECT_EQ(error.compare(0, 5, "line "), 0) << error;
      continue;
    }
    // A text that happens to be accepted must obey the same limits that the fault messages state,
    // with a length above 0 and a velocity of at least 1.
    for (const ScoreNote &note : score.notes) {
      EXPECT_TRUE(note.time >= 0 && note.time <= SCORE_TIME_MAXIMUM);
      EXPECT_TRUE(note.length > 0 && note.length <= SCORE_TIME_MAXIMUM);
      EXPECT_TRUE(note.key <= 127 && note.velocity >= 1 && note.velocity <= 127);
    }
  }
}
