// MTS-ESP tuning client: the process-wide, reference-counted connection to a
// tuning master through the MTS-ESP library, loaded at run time by path.
#pragma once
#include <stdint.h>

struct MtsEspClient {
  void (*registerClient)();
  void (*deregisterClient)();
  bool (*hasMaster)();
  const double *(*getTuningTable)();
  const double *(*getMultiChannelTuningTable)(char channel);
  bool (*useMultiChannelTuning)(char channel);
  double inverseEqual[128];  // 1 / equal-tempered frequency at A = 440 Hz
  const double *globalTable;
  const double *channelTables[16];
  void *library;
  int32_t references;
};

extern MtsEspClient MtsEsp;

// Takes a reference; the first loads the library and registers.
void MtsEspClientInitialise(MtsEspClient *client);
// Drops a reference; the last deregisters and unloads.
void MtsEspClientRelease(MtsEspClient *client);
// Retuning in cents of a note starting on a channel; master is set to whether
// a master is present. 0 without a master, and for a frequency the master
// gives that is not a positive finite number.
float MtsEspClientRetune(const MtsEspClient *client, uint64_t channel, float cents, bool *master);

// Tests point the client at a library of their own; null restores the default paths.
void MtsEspClientSetLibraryPathForTesting(const char *path);
