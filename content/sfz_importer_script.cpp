// The built-in SFZ importer, a script in the program's own language: it reads
// the SFZ text from the host and hands every playable region to the host.
#include "content/sfz_importer_script.h"

// Splits the SFZ text into lines and tokens, stores opcodes by header level, and imports a region
// once the next header shows it is complete. That header must flush the region before clearing its
// own level and those above it in number: <group> drops group and region opcodes but keeps global
// and master ones. Start feeds a final <region> to flush the last one. Lookups run from level 3
// down to 0, so a region's own value wins. Key bounds become cents from key 60, the upper one
// exclusive: keys 60 to 64 give 0 to 500. Host names and parameters must match sfz_import.cpp.
const char SfzImporterScriptText[] = R"SFZ(// Reads the SFZ text line by line, keeps the opcodes of each header level
// and imports one zone per region that has a sample and plays on attack.

str SampleDatabaseGetDataToImport() #extcall;
void SampleDatabaseSetErrorMessage(str errorMessage) #extcall;
bool SampleDatabaseImportSampleZone(str samplePath, float minimumVelocity, float maximumVelocity,
    float minimumPitch, float maximumPitch, int rootNote, float dBGain, int startPoint, int endPoint,
    int loopStartPoint, int loopEndPoint, bool disablePitchKeyTrack) #extcall;

// Level 0 holds <global> and <control>, 1 <master>, 2 <group>, and 3
// <region>, <curve> and <effect>.
struct Importer {
  str[str][] levels;
  int level;
  bool regionOpen;
  bool inComment;
  str defaultPathPrefix;
};

// Spaces, tabs and carriage returns; the ones trimmed from a line's ends.
bool ByteIsBlank(int b) {
  return b == 32 || b == 9 || b == 13;
}

// The tokens of one line: without its // comment, trimmed, split at spaces
// and tabs with empty pieces dropped, and a line break token at the end.
str[] LineTokens(str line) {
  str[] tokens = new str[];
  int end = line:len();
  for int i = 0; i + 1 < end; i += 1 {
    if line:byte(i) == 47 && line:byte(i + 1) == 47 {
      end = i;
    }
  }
  int start = 0;
  while start < end && ByteIsBlank(line:byte(start)) {
    start += 1;
  }
  while end > start && ByteIsBlank(line:byte(end - 1)) {
    end -= 1;
  }
  int piece = start;
  for int i = start; i <= end; i += 1 {
    if i == end || line:byte(i) == 32 || line:byte(i) == 9 {
      if i > piece {
        tokens:add(line:slice(piece, i));
      }
      piece = i + 1;
    }
  }
  tokens:add("\n");
  return tokens;
}

int HeaderLevel(str token) {
  if token == "<global>" || token == "<control>" {
    return 0;
  } else if token == "<master>" {
    return 1;
  } else if token == "<group>" {
    return 2;
  } else if token == "<region>" || token == "<curve>" || token == "<effect>" {
    return 3;
  }
  return -1;
}

// A value goes on over the following tokens up to the next opcode, line
// break or header.
bool TokenEndsValue(str token) {
  return token == "\n" || StringContains(token, "=") || StringStartsWith(token, "<");
}

// The opcode's value from the region's level down to the global one.
tuple[str, bool] OpcodeFind(Importer importer, str opcode) {
  for int level = 3; level >= 0; level -= 1 {
    if importer.levels[level]:has(opcode) {
      return importer.levels[level][opcode], true;
    }
  }
  return "", false;
}

tuple[int, bool] OpcodeIntegerFind(Importer importer, str opcode) {
  str value, bool found = OpcodeFind(importer, opcode);
  if !found {
    return 0, false;
  }
  err[int] number = StringParseInteger(value);
  if !number:success() {
    return 0, false;
  }
  return number:assert(), true;
}

int OpcodeInteger(Importer importer, str opcode, int fallback) {
  int value, bool found = OpcodeIntegerFind(importer, opcode);
  if !found {
    return fallback;
  }
  return value;
}

float OpcodeFloat(Importer importer, str opcode, float fallback) {
  str value, bool found = OpcodeFind(importer, opcode);
  if !found {
    return fallback;
  }
  err[float] number = StringParseFloat(value);
  if !number:success() {
    return fallback;
  }
  return number:assert();
}

// Closes the open region and imports it; false when the host refused it.
bool RegionFlush(Importer importer) {
  if !importer.regionOpen {
    return true;
  }
  importer.regionOpen = false;
  str sample, bool hasSample = OpcodeFind(importer, "sample");
  if !hasSample || sample:len() == 0 {
    return true;
  }
  str trigger, bool hasTrigger = OpcodeFind(importer, "trigger");
  if hasTrigger && trigger != "attack" {
    return true;
  }
  int lovel = OpcodeInteger(importer, "lovel", 1);
  int hivel = OpcodeInteger(importer, "hivel", 127);
  int key, bool hasKey = OpcodeIntegerFind(importer, "key");
  int lokey = OpcodeInteger(importer, "lokey", key if hasKey else 0);
  int hikey = OpcodeInteger(importer, "hikey", key if hasKey else 127);
  int keycenter = OpcodeInteger(importer, "pitch_keycenter", key if hasKey else 60);
  float volume = OpcodeFloat(importer, "volume", 0.0);
  int offset = OpcodeInteger(importer, "offset", 0);
  int end = OpcodeInteger(importer, "end", -1);
  int loopStart = OpcodeInteger(importer, "loop_start", OpcodeInteger(importer, "loopstart", -1));
  int loopEnd = OpcodeInteger(importer, "loop_end", OpcodeInteger(importer, "loopend", -1));
  int keytrack = OpcodeInteger(importer, "pitch_keytrack", 100);
  str defaultPathPrefix = importer.defaultPathPrefix;
  Log("Importing '%defaultPathPrefix + sample%' with volume '%volume%' for keys '%lokey%->%hikey%' for velocities '%lovel%->%hivel%'");
  return SampleDatabaseImportSampleZone(defaultPathPrefix + sample, lovel:float() / 127.0, (hivel + 1):float() / 127.0,
      ((lokey - 60) * 100):float(), ((hikey - 60 + 1) * 100):float(), keycenter, volume, offset, end, loopStart,
      loopEnd, keytrack == 0);
}

// Walks the tokens of a line; false when the host refused a region.
bool ImporterWalk(Importer importer, str[] tokens) {
  int i = 0;
  while i < tokens:len() {
    str token = tokens[i];
    i += 1;
    int header = HeaderLevel(token);
    if importer.inComment {
      if token == "*/" {
        importer.inComment = false;
      }
    } else if token == "/*" {
      importer.inComment = true;
    } else if header != -1 {
      if !RegionFlush(importer) {
        return false;
      }
      for int l = header; l < 4; l += 1 {
        importer.levels[l]:delete_all();
      }
      importer.level = header;
      importer.regionOpen = token == "<region>";
    } else if StringContains(token, "=") {
      str opcode, str value = StringSplitFirst(token, "=");
      while i < tokens:len() && !TokenEndsValue(tokens[i]) {
        value += " " + tokens[i];
        i += 1;
      }
      value = StringTrim(value);
      importer.levels[importer.level][opcode] = value;
      if opcode == "default_path" {
        importer.defaultPathPrefix = PathEnsureTrailingSlash(StringReplaceAll(value, "\\", "/"));
      }
    }
  }
  return true;
}

void Start() {
  str text = SampleDatabaseGetDataToImport();
  Importer importer = new Importer;
  importer.levels = new str[str][];
  for int l = 0; l < 4; l += 1 {
    importer.levels:add(new str[str]);
  }
  importer.level = 0;
  importer.regionOpen = false;
  importer.inComment = false;
  importer.defaultPathPrefix = "";
  // Line by line, then a closing <region> that flushes the last region.
  int start = 0;
  for int i = 0; i <= text:len(); i += 1 {
    if i == text:len() || text:byte(i) == 10 {
      if !ImporterWalk(importer, LineTokens(text:slice(start, i))) {
        return;
      }
      start = i + 1;
    }
  }
  str[] last = new str[];
  last:add("<region>");
  ImporterWalk(importer, last);
}
)SFZ";
