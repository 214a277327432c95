// Bundle descriptions: Info.ini parsed into identifier, component
// description and factory, with every malformed text refused.
#include <gtest/gtest.h>
#include <string>

#include "platform/audiounit/bundle.h"

// Checks the parser of bundle descriptions and the helper that cuts the folder out of a path. The
// refusal cases are mostly derived from this one good text by cutting a part away or adding a bad
// line, so each has a single cause.
static const char GoodInfo[] =
    "identifier=kovel.solvane\ntype=aumu\nsubtype=slvn\nmanufacturer=Kovl\nfactory=MyInstrumentFactory\n"
    "name=Kovel: Solvane\nversion=65536\n";

TEST(BundleInfo, ReadsEveryField) {
  BundleInfo info;
  // The minus one leaves out the terminating zero, because a zero byte inside the text makes it
  // malformed.
  ASSERT_EQ(BundleInfoParse(GoodInfo, sizeof(GoodInfo) - 1, &info), BUNDLE_INFO_OK);
  EXPECT_STREQ(info.identifier, "kovel.solvane");
  EXPECT_STREQ(info.factory, "MyInstrumentFactory");
  EXPECT_STREQ(info.name, "Kovel: Solvane");
  EXPECT_EQ(info.description.componentType, FourCharCode("aumu"));
  EXPECT_EQ(info.description.componentSubType, FourCharCode("slvn"));
  EXPECT_EQ(info.description.componentManufacturer, FourCharCode("Kovl"));
  EXPECT_EQ(info.version, 0x00010000u);
}

TEST(BundleInfo, RefusesMalformedText) {
  const std::string good = GoodInfo;
  struct Case {
    const char *what;
    std::string text;
  };
  // An added line repeats a key that was already valid, so later values must be checked too.
  // 4294967296 is 2^32, one more than 32 bits hold. The explicit length 9 carries the text past
  // its embedded zero.
  const Case cases[] = {
      {"no identifier", good.substr(good.find("type="))},
      {"no factory", good.substr(0, good.find("factory="))},
      {"empty factory", good + "factory=\n"},
      {"factory without '='", "factory\n" + good.substr(0, good.find("factory="))},
      {"three-character type", good + "type=aum\n"},
      {"five-character subtype", good + "subtype=slvnx\n"},
      {"version with a letter", good + "version=1x\n"},
      {"version beyond 32 bits", good + "version=4294967296\n"},
      {"identifier too long", good + "identifier=" + std::string(300, 'a') + "\n"},
      {"a zero byte in a name", good + std::string("name=a\0b\n", 9)},
      {"empty", ""},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.what);
    BundleInfo info;
    EXPECT_EQ(BundleInfoParse(test.text.data(), test.text.size(), &info), BUNDLE_INFO_MALFORMED);
    // A refusal leaves the identifier empty, even where a good identifier line came before the bad
    // one.
    EXPECT_EQ(info.identifier[0], 0);
  }
  // Comments, unknown keys and a last line without its end are fine.
  std::string relaxed = "; a comment\ncolour=red\n" + good.substr(0, good.size() - 1);
  BundleInfo info;
  EXPECT_EQ(BundleInfoParse(relaxed.data(), relaxed.size(), &info), BUNDLE_INFO_OK);
}

TEST(BundleInfo, FolderOfAPath) {
  // Sixteen bytes hold "/x/y/" and its terminator, but not the 22 characters of the long folder
  // plus one.
  char folder[16];
  ASSERT_TRUE(BundleFolderOf("/x/y/TestSine.so", folder, sizeof(folder)));
  EXPECT_STREQ(folder, "/x/y/");
  ASSERT_TRUE(BundleFolderOf("TestSine.so", folder, sizeof(folder)));
  EXPECT_STREQ(folder, "");
  EXPECT_FALSE(BundleFolderOf("/a-rather-long-folder/x.so", folder, sizeof(folder)));
}
