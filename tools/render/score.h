// Text scores for the offline renderer: notes in beats, a tempo and parameter
// settings, parsed with line-numbered errors and turned into MIDI events.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "tools/render/offline_host.h"

// Score syntax, one statement a line:
//   TIME KEY VELOCITY LENGTH   a note; TIME and LENGTH in beats, KEY 0..127 or a
//                              name such as C4 (60), F#3, Bb2, C-1 (0) or G9 (127),
//                              VELOCITY 1..127
//   tempo BPM                  beats per minute, 20..999, at most once
//   set NAME_OR_INDEX=VALUE    a parameter by its exact table name or index 0..275
// A '#' at the start of a line or after a space or tab starts a comment (so
// F#3 is a key, not a comment). Blank lines are ignored.

constexpr double SCORE_TIME_MAXIMUM = 1000000.0;  // beats, for times and lengths

struct ScoreNote {
  double time;    // beats from the start, 0..SCORE_TIME_MAXIMUM
  double length;  // beats, above 0
  uint8_t key;
  uint8_t velocity;  // 1..127
  int line;
};

struct ParameterAssignment {
  int32_t index;
  float value;  // normalised for the parameter's kind
};

struct Score {
  std::vector<ScoreNote> notes;                  // in file order
  std::vector<ParameterAssignment> assignments;  // in file order
  double tempo;                                  // 0 when the score sets none
};

// Parses a whole score. False with "line N: what" in error at the first fault.
bool ScoreParse(const char *text, size_t length, Score *score, std::string *error);

// Key number or name (C4 = 60); false when the text is neither or is outside 0..127.
bool ScoreKeyParse(const char *text, size_t length, int32_t *key);

// A plain decimal number: optional sign, digits with an optional point, an
// optional exponent. No NaN, infinity or hexadecimal; independent of locale.
bool ScoreDecimalParse(const char *text, size_t length, double *value);

// "NAME_OR_INDEX=VALUE", split at the last '='. The name must equal a
// ParameterTable name exactly, or be an index 0..275. Values of continuous kinds
// are clamped to 0..1; discrete kinds are rounded to a whole number and clamped
// to their kind's range. False with a message for an unknown parameter or a
// value that is not a number.
bool ParameterAssignmentParse(const char *text, size_t length, ParameterAssignment *assignment, std::string *error);

// The score's notes as note-on and note-off events in frame order at the given
// rate and tempo, all on the first MIDI channel (note-off 0x80 with velocity 0).
// At one frame note-offs come before note-ons, so a repeated key ends the old
// note before the new one starts; a note lasts at least one frame.
void ScoreEvents(const Score *score, double sampleRate, double tempo, std::vector<OfflineEvent> *events);
