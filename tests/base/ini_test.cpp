// INI reader and writer on in-memory text.
#include "base/ini.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Feeds small texts to the INI reader and compares what comes out, then does the same for the
// writer. The reader works inside the caller's buffer and needs one spare byte behind the text, so
// the helpers append a zero and pass the length without it. ReadAll copies each state into a Line
// for comparison, and Normalise pipes the reader's state straight into the writer. The last tests
// use that pipe to pin down the form a rewritten file takes.
struct Line {
  std::string section, key, value;
  bool operator==(const Line &o) const { return section == o.section && key == o.key && value == o.value; }
};

// Lets gtest print a Line readably when a comparison fails; it is found because it sits in the
// same namespace as Line.
std::ostream &operator<<(std::ostream &out, const Line &l) {
  return out << "[" << l.section << "] '" << l.key << "' = '" << l.value << "'";
}

// Reads every line of text (with the spare terminator byte the reader needs).
std::vector<Line> ReadAll(const std::string &text, bool terminate, std::string *buffer = nullptr) {
  std::string local;
  // A test that passes its own string can look at the bytes afterwards, including the zeros the
  // reader wrote into them.
  std::string &bytes = buffer ? *buffer : local;
  bytes = text;
  bytes.push_back('\0');
  IniState state = IniStateForText(bytes.data(), text.size());
  std::vector<Line> lines;
  // The pieces are copied by length, since they needn't be terminated when terminate is false. A
  // null pointer is swapped for "" because a std::string can't be built from null.
  while (IniReadLine(&state, terminate))
    lines.push_back({std::string(state.section ? state.section : "", state.sectionLength),
                     std::string(state.key ? state.key : "", state.keyLength),
                     std::string(state.value ? state.value : "", state.valueLength)});
  // Once the end is reached, a further call must report it again.
  EXPECT_FALSE(IniReadLine(&state, terminate));
  return lines;
}

std::string Normalise(const std::string &text) {
  std::string bytes = text;
  bytes.push_back('\0');
  IniState state = IniStateForText(bytes.data(), text.size());
  std::string out;
  char line[4096];
  while (IniReadLine(&state, true)) out.append(line, IniWriteLine(&state, line, sizeof(line)));
  return out;
}

}  // namespace

// A header counts as a line with an empty key, and text may follow it without a line feed. Spaces
// around '=' and the carriage return stay in the pieces, only the first '=' splits, and a header
// that is never closed takes the rest of the text as its name.
TEST(IniReader, LinesOfEveryKind) {
  struct Case {
    std::string text;
    std::vector<Line> lines;
  } cases[] = {
      {"  \n\r\n  ", {}},
      {"", {}},
      {"[A]\nk=v\n;note", {{"A", "", ""}, {"A", "k", "v"}, {"A", ";note", ""}}},
      {"[A]x=1", {{"A", "", ""}, {"A", "x", "1"}}},
      {"\tk=v", {{"", "\tk", "v"}}},
      {"k=a=b", {{"", "k", "a=b"}}},
      {"a = b\r\n", {{"", "a ", " b\r"}}},
      {"k", {{"", "k", ""}}},
      {"k\nj=2", {{"", "k", ""}, {"", "j", "2"}}},
      {"[open\nk=v", {{"open\nk=v", "", ""}}},
      {"=", {{"", "", ""}}},
      {"[]\nk=", {{"", "", ""}, {"", "k", ""}}},
      {"[S1]\na=1\n\n[S2]\na=2", {{"S1", "", ""}, {"S1", "a", "1"}, {"S2", "", ""}, {"S2", "a", "2"}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    // Both modes must give the same pieces: terminating changes the buffer but not the lengths.
    EXPECT_EQ(ReadAll(c.text, true), c.lines);
    EXPECT_EQ(ReadAll(c.text, false), c.lines);
  }
}

TEST(IniReader, ZeroBytesEndValuesButNotKeys) {
  // The length is given because a plain C string would stop at the first zero: 9 bytes for the
  // first line and 10 for the second.
  std::string text("k=v\0rest\nkey\0more=x", 19);
  std::vector<Line> lines = ReadAll(text, false);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], (Line{"", "k", "v"}));
  // The 0 byte is not consumed: it starts the next key, which runs to the line feed.
  EXPECT_EQ(lines[1], (Line{"", std::string("\0rest", 5), ""}));
  EXPECT_EQ(lines[2], (Line{"", std::string("key\0more", 8), "x"}));
}

TEST(IniReader, TerminatingWritesIntoTheSpareByteOfALastLine) {
  std::string buffer;
  ReadAll("a=1\nk", true, &buffer);
  // The '=', the line feed and the spare byte have each become zero. The literal is split because
  // "\01" would read as a single octal escape.
  EXPECT_EQ(buffer, std::string("a\0" "1\0k\0", 6));
}

TEST(IniReader, TerminatedPiecesAreCStrings) {
  std::string text = "[Solvane]\nUIScale=150\n";
  text.push_back('\0');
  IniState state = IniStateForText(text.data(), text.size() - 1);
  ASSERT_TRUE(IniReadLine(&state, true));
  EXPECT_STREQ(state.section, "Solvane");
  EXPECT_STREQ(state.key, "");
  ASSERT_TRUE(IniReadLine(&state, true));
  EXPECT_STREQ(state.section, "Solvane");
  EXPECT_STREQ(state.key, "UIScale");
  EXPECT_STREQ(state.value, "150");
  EXPECT_FALSE(IniReadLine(&state, true));
}

TEST(IniWriter, LinesAndLimits) {
  char out[64];
  IniState state = {};
  char section[] = "S", key[] = "k", value[] = "v", bracket[] = "[x", comment[] = ";note";
  state.section = section;
  state.sectionLength = 1;
  state.key = section;  // any readable byte
  EXPECT_EQ(IniWriteLine(&state, out, sizeof(out)), 5u);
  EXPECT_EQ(std::string(out, 5), "\n[S]\n");

  state.key = key;
  state.keyLength = 1;
  state.value = value;
  state.valueLength = 1;
  // With room for two bytes the line is cut, and the result counts the bytes written, not those
  // the whole line would need.
  EXPECT_EQ(IniWriteLine(&state, out, 2), 2u);
  EXPECT_EQ(std::string(out, 2), "k=");
  EXPECT_EQ(IniWriteLine(&state, out, sizeof(out)), 4u);
  EXPECT_EQ(std::string(out, 4), "k=v\n");

  state.key = bracket;
  state.keyLength = 2;
  out[0] = '#';
  // A key that starts with '[' would read back as a header, so nothing is written; the '#' shows
  // that the buffer stayed untouched.
  EXPECT_EQ(IniWriteLine(&state, out, sizeof(out)), 0u);
  EXPECT_EQ(out[0], '#');

  state.key = comment;
  state.keyLength = 5;
  state.valueLength = 0;
  // A comment line with no value gets no '=': five characters and the line feed.
  EXPECT_EQ(IniWriteLine(&state, out, sizeof(out)), 6u);
  EXPECT_EQ(std::string(out, 6), ";note\n");
}

TEST(IniWriter, RoundTripNormalises) {
  EXPECT_EQ(Normalise("[A]\nk=v\n;note"), "\n[A]\nk=v\n;note\n");
  // Leading blanks go, while those around '=' and at the end of the value stay. Runs of empty
  // lines collapse, and each header gets one empty line above it.
  EXPECT_EQ(Normalise("   k = v \n\n\n[B]x=1\n  ;c"), "k = v \n\n[B]\nx=1\n;c\n");
  // A line holding only '=' comes back as a header of the current section.
  EXPECT_EQ(Normalise("[A]\n="), "\n[A]\n\n[A]\n");
  std::string once = Normalise("[A]\r\nk=v\r\n[B]\n;x\n\tt");
  // Normalising twice must equal normalising once, or a file would change with every rewrite.
  EXPECT_EQ(Normalise(once), once);
}
