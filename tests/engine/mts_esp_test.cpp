// MTS-ESP client against a stand-in library: loading, reference counting and
// the retuning of new notes.
#include "engine/instance.h"
#include "engine/mts_esp.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>

namespace {

struct FakeMaster {
  void *handle = nullptr;
  void (*setMaster)(bool);
  double *(*table)();
  double *(*channelTable)(int);
  void (*setChannelOwn)(int, bool);
  int (*registered)();
  int (*deregistered)();

  bool Open(const char *path) {
    handle = dlopen(path, RTLD_NOW);
    if (!handle) return false;
    setMaster = reinterpret_cast<void (*)(bool)>(dlsym(handle, "FakeMtsSetMaster"));
    table = reinterpret_cast<double *(*)()>(dlsym(handle, "FakeMtsTable"));
    channelTable = reinterpret_cast<double *(*)(int)>(dlsym(handle, "FakeMtsChannelTable"));
    setChannelOwn = reinterpret_cast<void (*)(int, bool)>(dlsym(handle, "FakeMtsSetChannelOwn"));
    registered = reinterpret_cast<int (*)()>(dlsym(handle, "FakeMtsRegistered"));
    deregistered = reinterpret_cast<int (*)()>(dlsym(handle, "FakeMtsDeregistered"));
    return true;
  }
  // Key 69 gives 440 Hz and twelve keys double it, so key 60 gives 440 × 2^(-9/12), about 261.63
  // Hz.
  void EqualTemperament(double *t) {
    for (int n = 0; n < 128; n++) t[n] = 440.0 * pow(2.0, (n - 69) / 12.0);
  }
};

MyPlugin *NewInstance() {
  // The instance starts as zeroed memory with no constructor run, so DeleteInstance must pair the
  // engine's destroy with free, not delete.
  MyPlugin *instance = static_cast<MyPlugin *>(calloc(1, sizeof(MyPlugin)));
  InstanceEngineInitialise(instance);
  return instance;
}

void DeleteInstance(MyPlugin *instance) {
  InstanceEngineDestroy(instance);
  free(instance);
}

// Returns the offset from equal temperament, in cents, that a note gets at its note-on. The
// note-off keeps the channel: 0x95 becomes 0x85. No render runs here to consume the queued events,
// so the count is cleared by hand.
float TuningOfNewNote(MyPlugin *instance, uint32_t status, uint32_t key) {
  MidiHandleMessage(instance, status, key, 100);
  float tuning = instance->notes[instance->noteCount - 1]->tuning;
  MidiHandleMessage(instance, (status & 0x0F) | 0x80, key, 0);
  instance->noteEventCount = 0;
  return tuning;
}

}  // namespace

class MtsEspTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fake.Open(FAKE_MTS_LIBRARY)) << dlerror();
    // Must come before a test creates its first instance, because that is when the client loads
    // the library.
    MtsEspClientSetLibraryPathForTesting(FAKE_MTS_LIBRARY);
    fake.EqualTemperament(fake.table());
    // Tests edit these tables in place and the library may stay loaded between tests, so each test
    // begins by rewriting them all.
    for (int c = 0; c < 16; c++) {
      fake.EqualTemperament(fake.channelTable(c));
      fake.setChannelOwn(c, false);
    }
    fake.setMaster(true);
  }
  void TearDown() override {
    MtsEspClientSetLibraryPathForTesting(nullptr);
    dlclose(fake.handle);
  }
  FakeMaster fake;
};

TEST_F(MtsEspTest, RegistersOnceAndDeregistersOnceAcrossInstances) {
  // The counters may carry over from earlier tests, so only differences from these starting values
  // are checked.
  int registered = fake.registered(), deregistered = fake.deregistered();
  MyPlugin *a = NewInstance();
  MyPlugin *b = NewInstance();
  EXPECT_EQ(fake.registered(), registered + 1);
  DeleteInstance(a);
  // The second instance still holds a reference, so the client must stay registered until that one
  // goes too.
  EXPECT_EQ(fake.deregistered(), deregistered);
  DeleteInstance(b);
  EXPECT_EQ(fake.deregistered(), deregistered + 1);
  EXPECT_EQ(MtsEsp.references, 0);
  EXPECT_EQ(MtsEsp.library, nullptr);
}

TEST_F(MtsEspTest, EqualTemperamentGivesZeroAndADoubledFrequencyAnOctave) {
  MyPlugin *instance = NewInstance();
  for (uint32_t key = 0; key < 128; key += 7) EXPECT_NEAR(TuningOfNewNote(instance, 0x90, key), 0, 1e-3) << key;
  EXPECT_EQ(instance->feedback.mtsMaster.load(), 1);
  // Edited while the instance lives: the next note-on must see it. 880 / 440 is a ratio of 2,
  // hence 1200 cents, and key 70 stays untouched.
  fake.table()[69] = 880.0;
  EXPECT_NEAR(TuningOfNewNote(instance, 0x90, 69), 1200.0f, 1e-3);
  EXPECT_NEAR(TuningOfNewNote(instance, 0x90, 70), 0, 1e-3);
  fake.table()[60] = 261.6255653005986 * pow(2.0, -0.5 / 12);  // a quarter tone flat
  EXPECT_NEAR(TuningOfNewNote(instance, 0x90, 60), -50.0f, 1e-3);
  DeleteInstance(instance);
}

TEST_F(MtsEspTest, ChannelTablesApplyOnlyWhereTheMasterSaysSo) {
  MyPlugin *instance = NewInstance();
  fake.channelTable(5)[64] *= 2;
  // Channel 5's table is already an octave up at key 64, but its flag is off, so the shared table
  // still decides.
  EXPECT_NEAR(TuningOfNewNote(instance, 0x95, 64), 0, 1e-3);
  fake.setChannelOwn(5, true);
  EXPECT_NEAR(TuningOfNewNote(instance, 0x95, 64), 1200, 1e-3);
  EXPECT_NEAR(TuningOfNewNote(instance, 0x94, 64), 0, 1e-3);
  DeleteInstance(instance);
}

TEST_F(MtsEspTest, NoMasterOrABadFrequencyLeavesEqualTemperament) {
  MyPlugin *instance = NewInstance();
  fake.table()[60] = 0;
  fake.table()[61] = -5;
  fake.table()[62] = NAN;
  fake.table()[63] = INFINITY;
  for (uint32_t key = 60; key < 64; key++) {
    float tuning = TuningOfNewNote(instance, 0x90, key);
    EXPECT_EQ(tuning, 0.0f) << key;
  }
  // With a master this entry would give 1200, so a result of 0 shows that the table was ignored.
  fake.table()[69] = 880.0;
  fake.setMaster(false);
  EXPECT_EQ(TuningOfNewNote(instance, 0x90, 69), 0.0f);
  EXPECT_EQ(instance->feedback.mtsMaster.load(), 0);
  DeleteInstance(instance);
}

// Uses no fixture, since each half chooses its own library path before creating an instance. The
// first instance is deleted before the path changes, so the second one loads afresh.
TEST(MtsEspMissing, WithoutTheLibraryOrWithoutASymbolEveryTuningIsZero) {
  MtsEspClientSetLibraryPathForTesting("/nonexistent/libMTS.so");
  MyPlugin *instance = NewInstance();
  EXPECT_EQ(MtsEsp.library, nullptr);
  EXPECT_EQ(TuningOfNewNote(instance, 0x90, 69), 0.0f);
  EXPECT_EQ(instance->feedback.mtsMaster.load(), 0);
  DeleteInstance(instance);

  MtsEspClientSetLibraryPathForTesting(FAKE_MTS_LIBRARY_WITHOUT_HAS_MASTER);
  instance = NewInstance();
  EXPECT_NE(MtsEsp.library, nullptr);
  // The library stays open although one symbol is absent; the tuning table function is found, yet
  // notes must remain at 0.
  EXPECT_EQ(MtsEsp.hasMaster, nullptr);
  EXPECT_NE(MtsEsp.getTuningTable, nullptr);
  EXPECT_EQ(TuningOfNewNote(instance, 0x90, 69), 0.0f);
  DeleteInstance(instance);
  MtsEspClientSetLibraryPathForTesting(nullptr);
}
