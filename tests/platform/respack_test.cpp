// The resource pack: mapped by the first instance and unmapped by the last,
// refused before mapping when missing, short, from another build or damaged.
#include "engine/instance.h"
#include "platform/instance_lifecycle.h"
#include "platform/macos/respack.h"
#include "tests/support/temp_home.h"

#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace {

class ResPackTest : public TempHome {
 protected:
  void TearDown() override {
    ResPackSetPathForTesting(nullptr);
    TempHome::TearDown();
  }
  static MyPlugin *NewZeroed() { return static_cast<MyPlugin *>(calloc(1, sizeof(MyPlugin))); }
  // The built pack's bytes, read through a mapping.
  static std::string BuiltPack() {
    EXPECT_TRUE(ResPackLoad());
    std::string bytes(reinterpret_cast<const char *>(ResPack(0)), ResPackSize());
    ResPackUnload();
    return bytes;
  }
};

}  // namespace

TEST_F(ResPackTest, FirstInstanceMapsTheBuiltPackAndTheLastUnmapsIt) {
  ASSERT_FALSE(ResPackIsLoaded());
  MyPlugin *a = NewZeroed(), *b = NewZeroed();
  ASSERT_TRUE(InstanceInitialise(a));
  ASSERT_TRUE(ResPackIsLoaded());
  const uint8_t *base = ResPack(0);
  // The pack ends with its build id, little-endian.
  uint64_t trailer = 0;
  for (int i = 0; i < 8; i++) trailer |= static_cast<uint64_t>(ResPack(ResPackSize() - 8)[i]) << (8 * i);
  EXPECT_EQ(trailer, ResPackBuildId);
  ASSERT_TRUE(InstanceInitialise(b));
  EXPECT_EQ(ResPack(0), base);  // not mapped again
  EXPECT_FALSE(InstanceDestroy(a));
  EXPECT_TRUE(ResPackIsLoaded());
  EXPECT_TRUE(InstanceDestroy(b));
  EXPECT_FALSE(ResPackIsLoaded());
  free(a);
  free(b);
}

TEST_F(ResPackTest, MissingShortOrForeignPacksAreRefusedAndNoInstanceIsMade) {
  std::string good = BuiltPack();
  std::string foreign = good;
  foreign[foreign.size() - 1] ^= 0x5A;
  struct Case {
    const char *name;
    std::string bytes;
    bool write;
  } cases[] = {
      {"missing", "", false},
      {"short", good.substr(0, good.size() - 1), true},
      {"long", good + "x", true},
      {"another build", foreign, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = Path(std::string(c.name) + ".dat");
    if (c.write) WriteFile(std::string(c.name) + ".dat", c.bytes);
    ResPackSetPathForTesting(path.c_str());
    MyPlugin *instance = NewZeroed();
    EXPECT_FALSE(InstanceInitialise(instance));
    EXPECT_FALSE(ResPackIsLoaded());
    EXPECT_EQ(InstanceList.count, 0u);
    free(instance);
  }
  WriteFile("copy.dat", good);
  std::string copy = Path("copy.dat");
  ResPackSetPathForTesting(copy.c_str());
  MyPlugin *instance = NewZeroed();
  EXPECT_TRUE(InstanceInitialise(instance));
  EXPECT_TRUE(InstanceDestroy(instance));
  free(instance);
}

TEST_F(ResPackTest, APackWithOneFlippedByteInsideIsRefused) {
  std::string good = BuiltPack();
  std::string path = Path("damaged.dat");  // the loader keeps the pointer
  ResPackSetPathForTesting(path.c_str());
  // Size and trailer are right; only a byte in the middle differs.
  for (uint64_t at : {good.size() / 2, static_cast<uint64_t>(0), good.size() - 9}) {
    SCOPED_TRACE(at);
    std::string damaged = good;
    damaged[at] ^= 0x01;
    WriteFile("damaged.dat", damaged);
    MyPlugin *instance = NewZeroed();
    EXPECT_FALSE(InstanceInitialise(instance));
    EXPECT_FALSE(ResPackIsLoaded());
    EXPECT_EQ(InstanceList.count, 0u);
    free(instance);
    unlink(path.c_str());
  }
  // The same bytes mended are taken again, under the same name.
  WriteFile("damaged.dat", good);
  EXPECT_TRUE(ResPackLoad());
  ResPackUnload();
}
