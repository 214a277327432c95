// Text score parsing: numbers, key names, parameter settings and note lines,
// and the conversion of the notes into frame-ordered MIDI events.
#include "tools/render/score.h"
#include "tools/render/messages.h"

#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "engine/parameter_table.h"

namespace {

// Turns score text into notes, settings and a tempo, and the notes into MIDI events. ScoreParse
// cuts the text into lines and drops comments; ScoreLineParse splits a line into tokens, picks the
// statement by the first one and hands the fields to the number, key and assignment parsers. Those
// return false with a message that has no line number; ScoreParse then empties the score and adds
// the number. ScoreEvents is a separate step on a parsed score and takes the tempo from its
// caller, not from score->tempo.
constexpr size_t SCORE_QUOTE_MAXIMUM = 40;

// The carriage return counts as a space, so lines ending in CR LF parse like plain ones and a line
// holding only a CR is blank.
bool ScoreIsSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }
bool ScoreIsDigit(char c) { return c >= '0' && c <= '9'; }

// The text for a message: at most 40 bytes, anything unprintable as '?'.
std::string ScoreQuote(const char *text, size_t length) {
  std::string quoted = "'";
  for (size_t i = 0; i < length && i < SCORE_QUOTE_MAXIMUM; i++)
    quoted += text[i] >= 0x20 && text[i] < 0x7F ? text[i] : '?';
  if (length > SCORE_QUOTE_MAXIMUM) quoted += "...";
  return quoted + "'";
}

// Whole number of at most 9 digits, no sign.
bool ScoreWholeParse(const char *text, size_t length, int32_t *value) {
  // Nine digits reach at most 999999999, which fits an int32_t, so the loop needs no overflow
  // check. On failure *value is left untouched.
  if (length == 0 || length > 9) return false;
  int32_t result = 0;
  for (size_t i = 0; i < length; i++) {
    if (!ScoreIsDigit(text[i])) return false;
    result = result * 10 + (text[i] - '0');
  }
  *value = result;
  return true;
}

struct ScoreToken {
  const char *text;
  size_t length;
};

// Splits a line (comment already removed) at spaces and tabs; returns the
// number of tokens, which may exceed capacity (only capacity are stored).
size_t ScoreTokenise(const char *line, size_t length, ScoreToken *tokens, size_t capacity) {
  // Counting goes on past the capacity so that the caller can refuse a line with too many fields
  // and report how many it found. The tokens point into the line and are not null-terminated.
  size_t count = 0, i = 0;
  while (i < length) {
    while (i < length && ScoreIsSpace(line[i])) i++;
    if (i == length) break;
    size_t start = i;
    while (i < length && !ScoreIsSpace(line[i])) i++;
    if (count < capacity) tokens[count] = ScoreToken{line + start, i - start};
    count++;
  }
  return count;
}

bool ScoreTokenIs(const ScoreToken &token, const char *word) {
  return token.length == strlen(word) && memcmp(token.text, word, token.length) == 0;
}

// Beats for a time or length; lengths must be above 0, times may be 0.
bool ScoreBeatsParse(const ScoreToken &token, const char *what, bool allowZero, double *beats, std::string *message) {
  double value;
  if (!ScoreDecimalParse(token.text, token.length, &value)) {
    *message = RenderFormat("%s %s is not a number", what, ScoreQuote(token.text, token.length).c_str());
    return false;
  }
  // A length that underflows, such as 1e-400, arrives here as 0 and is refused like a written 0.
  bool low = allowZero ? value < 0 : value <= 0;
  if (low || value > SCORE_TIME_MAXIMUM) {
    std::string quoted = ScoreQuote(token.text, token.length);
    if (allowZero)
      *message = RenderFormat("%s %s is outside 0..%.0f beats", what, quoted.c_str(), SCORE_TIME_MAXIMUM);
    else
      *message = RenderFormat("%s %s must be above 0 and at most %.0f beats", what, quoted.c_str(), SCORE_TIME_MAXIMUM);
    return false;
  }
  *beats = value;
  return true;
}

// Reads tokens[0] to tokens[3] without a check, so the caller must have counted four. A failure
// can leave the note partly filled; ScoreLineParse drops it then.
bool ScoreNoteParse(const ScoreToken *tokens, ScoreNote *note, std::string *message) {
  if (!ScoreBeatsParse(tokens[0], "time", true, &note->time, message)) return false;
  int32_t key;
  if (!ScoreKeyParse(tokens[1].text, tokens[1].length, &key)) {
    *message = RenderFormat("%s is not a key (0..127 or a name such as C4 or F#3)",
                           ScoreQuote(tokens[1].text, tokens[1].length).c_str());
    return false;
  }
  int32_t velocity;
  if (!ScoreWholeParse(tokens[2].text, tokens[2].length, &velocity) || velocity < 1 || velocity > 127) {
    *message =
        RenderFormat("velocity %s is not a whole number 1..127", ScoreQuote(tokens[2].text, tokens[2].length).c_str());
    return false;
  }
  if (!ScoreBeatsParse(tokens[3], "length", false, &note->length, message)) return false;
  note->key = static_cast<uint8_t>(key);
  note->velocity = static_cast<uint8_t>(velocity);
  return true;
}

// One line without its comment; false with the message (no line number).
bool ScoreLineParse(const char *line, size_t length, int lineNumber, Score *score, int *tempoLine,
                    std::string *message) {
  ScoreToken tokens[5];
  size_t count = ScoreTokenise(line, length, tokens, 5);
  if (count == 0) return true;
  // Keywords are tested before the field count, so 'tempo 1 2 3' is reported as a bad tempo line
  // although it has the four fields of a note.
  if (ScoreTokenIs(tokens[0], "tempo")) {
    double tempo;
    if (count != 2) {
      *message = "expected 'tempo BPM'";
      return false;
    }
    // Line numbers start at 1, so 0 can mean that no tempo has been set yet.
    if (*tempoLine) {
      *message = RenderFormat("the tempo is set twice (first on line %d)", *tempoLine);
      return false;
    }
    if (!ScoreDecimalParse(tokens[1].text, tokens[1].length, &tempo) || tempo < 20 || tempo > 999) {
      *message = RenderFormat("tempo %s is not a number 20..999", ScoreQuote(tokens[1].text, tokens[1].length).c_str());
      return false;
    }
    score->tempo = tempo;
    *tempoLine = lineNumber;
    return true;
  }
  if (ScoreTokenIs(tokens[0], "set")) {
    if (count == 1) {
      *message = "expected 'set NAME_OR_INDEX=VALUE'";
      return false;
    }
    // The assignment is the rest of the line from the second token on, so
    // names keep their spaces.
    const char *rest = tokens[1].text;
    // Measured from the second token to the end of the line, whatever the token count: 'set 12 =
    // 0.5' gives '12 = 0.5', although that is three tokens.
    size_t restLength = static_cast<size_t>(line + length - rest);
    while (restLength > 0 && ScoreIsSpace(rest[restLength - 1])) restLength--;
    ParameterAssignment assignment;
    if (!ParameterAssignmentParse(rest, restLength, &assignment, message)) return false;
    score->assignments.push_back(assignment);
    return true;
  }
  if (count != 4) {
    *message =
        RenderFormat("expected 'TIME KEY VELOCITY LENGTH', 'tempo BPM' or 'set NAME=VALUE', found %zu fields", count);
    return false;
  }
  ScoreNote note{};
  note.line = lineNumber;
  if (!ScoreNoteParse(tokens, &note, message)) return false;
  score->notes.push_back(note);
  return true;
}

}  // namespace

// Collects the digits into an integer and tracks a power of ten beside it. For '-12.50e1' the
// mantissa is 1250 and the exponent -2 + 1 = -1, so the result is 1250 / 10 = 125, negated at the
// end.
bool ScoreDecimalParse(const char *text, size_t length, double *value) {
  size_t i = 0;
  bool negative = false;
  if (i < length && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Up to 19 significant digits are kept exactly; further ones only scale.
  uint64_t mantissa = 0;
  int significant = 0, exponent = 0, digits = 0;
  bool point = false;
  for (; i < length; i++) {
    char c = text[i];
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (!ScoreIsDigit(c)) break;
    digits++;
    if (significant < 19) {
      mantissa = mantissa * 10 + static_cast<uint64_t>(c - '0');
      // Leading zeros do not use up the 19 digits, yet after the point they still lower the
      // exponent: '0.005' ends with mantissa 5 and exponent -3. Nineteen digits stay below 10^19,
      // which fits 64 bits.
      if (mantissa != 0) significant++;
      if (point) exponent--;
    } else if (!point) {
      exponent++;
    }
  }
  if (digits == 0) return false;
  if (i < length && (text[i] == 'e' || text[i] == 'E')) {
    i++;
    bool exponentNegative = false;
    if (i < length && (text[i] == '+' || text[i] == '-')) exponentNegative = text[i++] == '-';
    int written = 0, exponentDigits = 0;
    // Growth stops once the value reaches 100000, so it cannot pass 999999 however many digits
    // follow, and the int never overflows.
    for (; i < length && ScoreIsDigit(text[i]); i++, exponentDigits++)
      if (written < 100000) written = written * 10 + (text[i] - '0');
    if (exponentDigits == 0) return false;
    exponent += exponentNegative ? -written : written;
  }
  // Leftover characters refuse the whole text: '1.2.3' stops at its second point and '0x10' at the
  // x.
  if (i != length) return false;
  // 10^22 is the largest power of ten a double holds exactly, hence the bound of -22 below. A zero
  // mantissa skips the multiplication, so '0e999' stays 0 instead of becoming 0 × infinity, a NaN.
  double result = static_cast<double>(mantissa);
  // Division by an exact power of ten rounds correctly for short inputs.
  if (exponent < 0 && exponent >= -22)
    result /= pow(10.0, -exponent);
  else if (exponent != 0 && mantissa != 0)
    result *= pow(10.0, exponent);
  if (!isfinite(result)) return false;
  *value = negative ? -result : result;
  return true;
}

bool ScoreKeyParse(const char *text, size_t length, int32_t *key) {
  if (length == 0) return false;
  int32_t value;
  if (ScoreIsDigit(text[0])) {
    if (length > 3 || !ScoreWholeParse(text, length, &value) || value > 127) return false;
    *key = value;
    return true;
  }
  static const int32_t pitchClass[7] = {9, 11, 0, 2, 4, 5, 7};  // A..G
  char letter = text[0];
  // Only the first character is read as a letter name, so in 'bb3' the first b is the note and the
  // second the flat: key 58.
  if (letter >= 'a' && letter <= 'g') letter = static_cast<char>(letter - 'a' + 'A');
  if (letter < 'A' || letter > 'G') return false;
  int32_t semitone = pitchClass[letter - 'A'];
  size_t i = 1;
  if (i < length && (text[i] == '#' || text[i] == 'b')) semitone += text[i++] == '#' ? 1 : -1;
  bool negative = i < length && text[i] == '-';
  if (negative) i++;
  int32_t octave;
  // A missing octave, as in 'C' or 'C-', fails here because ScoreWholeParse refuses an empty text.
  if (length - i > 2 || !ScoreWholeParse(text + i, length - i, &octave)) return false;
  if (negative) octave = -octave;
  // F#3 gives 12 × 4 + 6 = 54. A flat may step below its octave: Cb4 is 12 × 5 - 1 = 59, the same
  // key as B3. G#9 comes to 128 and is refused by the range check.
  value = 12 * (octave + 1) + semitone;
  if (value < 0 || value > 127) return false;
  *key = value;
  return true;
}

bool ParameterAssignmentParse(const char *text, size_t length, ParameterAssignment *assignment, std::string *error) {
  const char *equals = nullptr;
  for (size_t i = 0; i < length; i++)
    if (text[i] == '=') equals = text + i;
  if (!equals) return RenderFail(error, RenderFormat("%s is not NAME_OR_INDEX=VALUE", ScoreQuote(text, length).c_str()));
  size_t nameLength = static_cast<size_t>(equals - text);
  const char *valueText = equals + 1;
  size_t valueLength = length - nameLength - 1;
  while (nameLength > 0 && ScoreIsSpace(text[nameLength - 1])) nameLength--;
  while (valueLength > 0 && ScoreIsSpace(valueText[0])) valueText++, valueLength--;
  while (valueLength > 0 && ScoreIsSpace(valueText[valueLength - 1])) valueLength--;

  // Digits alone are taken as an index before any name is tried. A name that matches nothing
  // leaves -1 for the validity check below.
  int32_t index = -1;
  if (!ScoreWholeParse(text, nameLength, &index)) {
    index = -1;
    for (int32_t i = 0; i < PARAMETER_COUNT; i++) {
      const char *name = ParameterTable[i].name;
      // The lengths are compared first because text is not null-terminated and memcmp must not run
      // past either string.
      if (strlen(name) == nameLength && memcmp(name, text, nameLength) == 0) {
        index = i;
        break;
      }
    }
  }
  if (!ParameterIndexIsValid(index))
    return RenderFail(error, RenderFormat("%s is neither a parameter name nor an index 0..%d",
                                        ScoreQuote(text, nameLength).c_str(), PARAMETER_COUNT - 1));
  double value;
  if (!ScoreDecimalParse(valueText, valueLength, &value))
    return RenderFail(error, RenderFormat("the value %s of %s is not a number",
                                        ScoreQuote(valueText, valueLength).c_str(), ParameterTable[index].name));
  assignment->index = index;
  assignment->value = ParameterNormaliseValue(index, static_cast<float>(value));
  return true;
}

bool ScoreParse(const char *text, size_t length, Score *score, std::string *error) {
  *score = Score{};
  int tempoLine = 0;
  int lineNumber = 0;
  size_t start = 0;
  while (start < length) {
    lineNumber++;
    size_t end = start;
    while (end < length && text[end] != '\n') end++;
    size_t content = start;
    while (content < end && !(text[content] == '#' && (content == start || ScoreIsSpace(text[content - 1])))) content++;
    std::string message;
    if (!ScoreLineParse(text + start, content - start, lineNumber, score, &tempoLine, &message)) {
      *score = Score{};
      return RenderFail(error, RenderFormat("line %d: %s", lineNumber, message.c_str()));
    }
    // May end one past length when the last line has no newline; the loop test still stops there,
    // and a final newline adds no extra line.
    start = end + 1;
  }
  return true;
}

void ScoreEvents(const Score *score, double sampleRate, double tempo, std::vector<OfflineEvent> *events) {
  events->clear();
  // At 48000 Hz and 120 beats per minute this is 24000 frames. The tempo must not be 0, the value
  // a score without a tempo line carries.
  double framesPerBeat = sampleRate * 60.0 / tempo;
  for (const ScoreNote &note : score->notes) {
    uint64_t on = static_cast<uint64_t>(llround(note.time * framesPerBeat));
    // Rounds the end from the beat sum instead of adding a rounded length to the start, so a
    // note's end stays within half a frame of its place in beats.
    uint64_t off = static_cast<uint64_t>(llround((note.time + note.length) * framesPerBeat));
    // At 24000 frames per beat a length of 0.00001 beats is 0.24 frames, and both ends can round
    // to the same frame.
    if (off <= on) off = on + 1;
    events->push_back(OfflineEvent{on, 0x90, note.key, note.velocity});
    events->push_back(OfflineEvent{off, 0x80, note.key, 0});
  }
  // The stable sort keeps events of the same frame and kind in score order, so the notes of a
  // chord start in the order they were written.
  std::stable_sort(events->begin(), events->end(), [](const OfflineEvent &a, const OfflineEvent &b) {
    if (a.frame != b.frame) return a.frame < b.frame;
    return a.status == 0x80 && b.status != 0x80;
  });
}
