// The sample library index through real "index.ini" files in a temporary
// HOME: parsing rules, sorting, lookups, listings in natural order, and the
// load at the first instance's start.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "content/sample_index.h"
#include "engine/instance.h"
#include "platform/instance_lifecycle.h"
#include "tests/support/temp_home.h"

namespace {

// Fixture for the index tests. They either parse text directly or load an index.ini through the
// preferences; both ways fill the one SampleIndex of the process.
class SampleIndexTest : public TempHome {
 protected:
  // Entries left in SampleIndex would be counted by the next test, so they are freed here even
  // when a test stopped at a failed assertion.
  void TearDown() override {
    SampleDatabaseClear();
    TempHome::TearDown();
  }
  // Gives the parser a writable copy with a closing zero that is not counted in the size. Entries
  // come in file order, so they are sorted by id here, the order the lookups expect. The copy is
  // gone on return, so the names checked later must not point into it.
  void Parse(const std::string &text) {
    std::vector<char> bytes(text.begin(), text.end());
    bytes.push_back(0);
    SampleDatabaseParseIndex(bytes.data(), text.size(), false);
    qsort(SampleIndex.items, SampleIndex.count, sizeof(SampleIndexEntry), SampleIndexEntryCompare);
  }
  // Only writes the files. SampleIndex changes when the test calls the load or starts an instance.
  void UseStore(const std::string &index) {
    WriteFile("Library/Preferences/kovel.audio.ini", "[Solvane]\nUserContentStore=" + Path("Store") + "\n");
    WriteFile("Store/index.ini", index);
  }
};

// Sections as the system appends them.
std::string Section(uint64_t id, const char *category, int subcategory, const char *name) {
  // snprintf cuts a section that does not fit, so names passed here have to stay well below 256
  // characters.
  char text[256];
  snprintf(text, sizeof(text), "\n[%.16llX]\ncategory=%s\nsubcategory=%d\nname=%s\n",
           static_cast<unsigned long long>(id), category, subcategory, name);
  return text;
}

}  // namespace

TEST_F(SampleIndexTest, SectionsBecomeEntriesSortedById) {
  Parse("[00000000000000FF]\nname=Kick\ncategory=sample\nsubcategory=3\n"
        "[0000000000000010]\ncategory=wavetable\nname=Pad\n"
        "[FF]\nname=Short\n"                            // not 16 characters: no entry
        "[0000000000000020]\ncategory=loop\n"          // no name: no entry
        "[0000000000000030]\nname=First\nname=Second\nsubcategory=99999999999\n");
  // Five sections give three entries: the one with a two-digit heading and the one without a name
  // are dropped.
  ASSERT_EQ(SampleIndex.count, 3u);
  // In id order, not file order: 0x10, 0x30, 0xff.
  EXPECT_EQ(SampleIndex.items[0].id, 0x10u);
  EXPECT_STREQ(SampleIndex.items[0].name, "Pad");
  EXPECT_EQ(SampleIndex.items[0].kind, SAMPLE_KIND_WAVETABLE);
  // The section has no subcategory line, which leaves 0.
  EXPECT_EQ(SampleIndex.items[0].subcategory, 0);
  EXPECT_EQ(SampleIndex.items[1].id, 0x30u);
  EXPECT_STREQ(SampleIndex.items[1].name, "First");  // a later name in the section is ignored
  // Without a category line the kind stays 0, which is neither of the two named kinds.
  EXPECT_EQ(SampleIndex.items[1].kind, 0);
  // 99999999999 does not fit in 32 bits and stops at the largest value instead of wrapping round.
  EXPECT_EQ(SampleIndex.items[1].subcategory, INT32_MAX);
  EXPECT_EQ(SampleIndex.items[2].id, 0xffu);
  EXPECT_STREQ(SampleIndex.items[2].name, "Kick");
  // Here the name comes before the category: the keys of a section may stand in any order.
  EXPECT_EQ(SampleIndex.items[2].kind, SAMPLE_KIND_SAMPLE);
  EXPECT_EQ(SampleIndex.items[2].subcategory, 3);
  EXPECT_FALSE(SampleIndex.items[2].factory);
}

TEST_F(SampleIndexTest, LookupsAndListings) {
  // After sorting, the ids are 2, 3, 5, 7, 9. Two entries share a name and subcategory so that the
  // search by name has to choose between them.
  Parse(Section(5, "sample", 1, "Snare 10") + Section(9, "sample", 1, "snare 2") + Section(2, "sample", 2, "Hat") +
        Section(7, "wavetable", 1, "Saw") + Section(3, "sample", 1, "Snare 10"));
  int32_t subcategory = -1;
  EXPECT_STREQ(SampleDatabaseGetName(2, &subcategory), "Hat");
  EXPECT_EQ(subcategory, 2);
  EXPECT_EQ(SampleDatabaseGetName(0, nullptr), nullptr);
  EXPECT_EQ(SampleDatabaseGetName(4, nullptr), nullptr);
  EXPECT_TRUE(SampleDatabaseContains(9));
  EXPECT_FALSE(SampleDatabaseContains(8));
  // Id 5 came first in the text, but sorting put 3 before it.
  EXPECT_EQ(SampleDatabaseFindByName("Snare 10", 1), 3u);  // the first in index order
  EXPECT_EQ(SampleDatabaseFindByName("Snare 10", 2), 0u);
  EXPECT_EQ(SampleDatabaseFindByName("snare 10", 1), 0u);  // names compare exactly

  uint64_t count = 0;
  wchar_t **names = SampleDatabaseListNamesWide(&count, SAMPLE_KIND_SAMPLE, 1);
  // Both "Snare 10" entries are listed: equal names are not merged. The hat has another
  // subcategory and the saw another kind.
  ASSERT_EQ(count, 3u);
  EXPECT_STREQ(names[0], L"snare 2");  // natural order: 2 before 10, case ignored
  EXPECT_STREQ(names[1], L"Snare 10");
  // The caller owns each wide name and the array, all allocated separately.
  for (uint64_t i = 0; i < count; i++) free(names[i]);
  free(names);
  EXPECT_EQ(SampleDatabaseListNamesWide(&count, SAMPLE_KIND_WAVETABLE, 5), nullptr);
  // With no match the result is null and the count is set to 0, so the 3 from the earlier call
  // does not linger.
  EXPECT_EQ(count, 0u);
  SampleNameList list = SampleDatabaseListNames(SAMPLE_KIND_WAVETABLE, 1);
  ASSERT_EQ(list.count, 1u);
  EXPECT_STREQ(list.items[0], "Saw");
  // Only the array is freed here, unlike the wide listing above, where each name is freed as well.
  free(list.items);

  SampleIndexEntry added = {const_cast<char *>("Tom"), 1, SAMPLE_KIND_SAMPLE, 4, 0};
  SampleDatabaseAddEntry(&added);
  // A new entry goes to the end without sorting: id 1 now stands after 9.
  EXPECT_STREQ(SampleIndex.items[SampleIndex.count - 1].name, "Tom");
  EXPECT_NE(SampleIndex.items[SampleIndex.count - 1].name, added.name);  // a copy
  SampleIndexEntry unnamed = {};
  SampleDatabaseAddEntry(&unnamed);
  // Five parsed entries and "Tom"; the entry without a name was ignored.
  EXPECT_EQ(SampleIndex.count, 6u);

  srand(7);
  uint64_t id = SampleDatabaseRandomId();
  // Id 1 is accepted without a lookup because it was appended out of id order, and the lookup
  // relies on that order.
  EXPECT_TRUE(id == 1 || SampleDatabaseContains(id));
  SampleDatabaseClear();
  // An empty index gives 0, an id that names no sample.
  EXPECT_EQ(SampleDatabaseRandomId(), 0u);
  EXPECT_EQ(SampleIndex.items, nullptr);
}

TEST_F(SampleIndexTest, LoadsTheStoreFolderAndNothingWithoutOne) {
  SampleDatabaseLoadIndex();  // no preferences: nothing
  EXPECT_EQ(SampleIndex.count, 0u);
  // Written with the larger id first: unlike Parse above, the load has to do the sorting itself.
  UseStore(Section(0xABCDEF, "sample", 0, "Bell") + Section(0x12, "sample", 0, "Bass"));
  SampleDatabaseLoadIndex();
  ASSERT_EQ(SampleIndex.count, 2u);
  EXPECT_EQ(SampleIndex.items[0].id, 0x12u);
  EXPECT_EQ(SampleIndex.items[1].id, 0xABCDEFu);
  // Cleared so that the zero below can only come from the second load finding nothing.
  SampleDatabaseClear();
  WriteFile("Library/Preferences/kovel.audio.ini", "[Solvane]\nUserContentStore=" + Path("Elsewhere") + "\n");
  SampleDatabaseLoadIndex();  // no index.ini there: nothing, no message
  EXPECT_EQ(SampleIndex.count, 0u);
}

TEST_F(SampleIndexTest, FirstInstanceLoadsAndLastFreesTheIndex) {
  UseStore(Section(0x42, "wavetable", 0, "Organ"));
  // Plain zeroed memory: no constructor runs, so free is enough at the end.
  MyPlugin *a = static_cast<MyPlugin *>(calloc(1, sizeof(MyPlugin)));
  MyPlugin *b = static_cast<MyPlugin *>(calloc(1, sizeof(MyPlugin)));
  ASSERT_TRUE(InstanceInitialise(a));
  ASSERT_TRUE(InstanceInitialise(b));
  EXPECT_EQ(SampleIndex.count, 1u);  // the second instance does not load again
  // False while another instance is alive, and the index stays for it. Only the last instance
  // returns true and frees the entries.
  EXPECT_FALSE(InstanceDestroy(a));
  EXPECT_EQ(SampleIndex.count, 1u);
  EXPECT_TRUE(InstanceDestroy(b));
  EXPECT_EQ(SampleIndex.count, 0u);
  free(a);
  free(b);
}
