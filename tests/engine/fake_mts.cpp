// A stand-in MTS-ESP library for tests: the six client functions the synth
// resolves, plus controls a test reaches through dlsym to play the master.
#include <string.h>

extern "C" {

static double fakeTable[128];
static double fakeChannelTables[16][128];
static bool fakeChannelOwn[16];
static bool fakeMaster = false;
static int fakeRegistered = 0, fakeDeregistered = 0;

void FakeMtsSetMaster(bool present) { fakeMaster = present; }
double *FakeMtsTable() { return fakeTable; }
double *FakeMtsChannelTable(int channel) { return fakeChannelTables[channel]; }
void FakeMtsSetChannelOwn(int channel, bool own) { fakeChannelOwn[channel] = own; }
int FakeMtsRegistered() { return fakeRegistered; }
int FakeMtsDeregistered() { return fakeDeregistered; }

void MTS_RegisterClient() { fakeRegistered++; }
void MTS_DeregisterClient() { fakeDeregistered++; }
#if !defined(FAKE_MTS_WITHOUT_HAS_MASTER)
bool MTS_HasMaster() { return fakeMaster; }
#endif
const double *MTS_GetTuningTable() { return fakeTable; }
const double *MTS_GetMultiChannelTuningTable(char channel) {
  return channel >= 0 && channel < 16 ? fakeChannelTables[static_cast<int>(channel)] : nullptr;
}
bool MTS_UseMultiChannelTuning(char channel) { return channel >= 0 && channel < 16 && fakeChannelOwn[static_cast<int>(channel)]; }
}
