// MTS-ESP tuning client: loading the library, registering once per process,
// and the retuning of each new note from the master's frequency tables.
#include "engine/mts_esp.h"

#include <dlfcn.h>
#include <math.h>
#include <string.h>

// Retunes new notes to an MTS-ESP master through a library opened at run time. The first reference
// opens it, looks up its functions and keeps its table pointers; the last one closes it and clears
// the whole client. In between, a retune asks for a master, picks a table and compares its
// frequency with equal temperament. Without the library the pointers stay null and a retune gives
// 0.
MtsEspClient MtsEsp;

namespace {

#if defined(__APPLE__)
const char *const MtsEspLibraryPaths[] = {"/Library/Application Support/MTS-ESP/libMTS.dylib",
                                         "/usr/local/lib/libMTS.so"};
#else
const char *const MtsEspLibraryPaths[] = {"/usr/local/lib/libMTS.so"};
#endif

const char *mtsEspTestPath = nullptr;

template <typename Function>
void MtsEspLookUp(void *library, const char *name, Function *function) {
  *function = reinterpret_cast<Function>(dlsym(library, name));
}

void MtsEspClientLoad(MtsEspClient *client) {
  // Key 69 gives 1 / 440; storing the inverse turns the division in MtsEspClientRetune into a
  // multiplication.
  for (int n = 0; n < 128; n++) client->inverseEqual[n] = 1.0 / (440.0 * pow(2.0, (n - 69) / 12.0));
  if (mtsEspTestPath) {
    client->library = dlopen(mtsEspTestPath, RTLD_NOW);
  } else {
    // The first path that opens wins, since later ones are tried only while library is null.
    for (const char *path : MtsEspLibraryPaths)
      if (!client->library) client->library = dlopen(path, RTLD_NOW);
  }
  if (!client->library) return;
  MtsEspLookUp(client->library, "MTS_RegisterClient", &client->registerClient);
  MtsEspLookUp(client->library, "MTS_DeregisterClient", &client->deregisterClient);
  MtsEspLookUp(client->library, "MTS_HasMaster", &client->hasMaster);
  MtsEspLookUp(client->library, "MTS_GetTuningTable", &client->getTuningTable);
  MtsEspLookUp(client->library, "MTS_GetMultiChannelTuningTable", &client->getMultiChannelTuningTable);
  MtsEspLookUp(client->library, "MTS_UseMultiChannelTuning", &client->useMultiChannelTuning);
  client->globalTable = client->getTuningTable ? client->getTuningTable() : nullptr;
  for (int c = 0; c < 16; c++)
    client->channelTables[c] =
        client->getMultiChannelTuningTable ? client->getMultiChannelTuningTable(static_cast<char>(c)) : nullptr;
  if (client->registerClient) client->registerClient();
}

}  // namespace

void MtsEspClientSetLibraryPathForTesting(const char *path) { mtsEspTestPath = path; }

void MtsEspClientInitialise(MtsEspClient *client) {
  if (client->references++ == 0) MtsEspClientLoad(client);
}

void MtsEspClientRelease(MtsEspClient *client) {
  if (client->references <= 0 || --client->references) return;
  if (client->deregisterClient) client->deregisterClient();
  if (client->library) dlclose(client->library);
  // Also clears the function pointers, which would otherwise point into the closed library, and
  // lets the next first reference load anew.
  memset(static_cast<void *>(client), 0, sizeof(*client));
}

float MtsEspClientRetune(const MtsEspClient *client, uint64_t channel, float cents, bool *master) {
  *master = false;
  if (!client->globalTable || !client->hasMaster) return 0;
  *master = client->hasMaster();
  if (!*master) return 0;
  uint64_t c = channel < 16 ? channel : 0;
  const double *table = client->globalTable;
  if (client->useMultiChannelTuning && client->useMultiChannelTuning(static_cast<char>(c)) && client->channelTables[c])
    table = client->channelTables[c];
  // Adding 0.5 rounds to the nearest key: 900 cents gives 69.5, then key 69.
  double position = cents / 100 + 60 + 0.5;
  // Catches NaN too, whose conversion to int is undefined.
  if (!(position > -1e9 && position < 1e9)) position = 0;
  int n = static_cast<int>(position) & 127;
  double frequency = table[n];
  // A master that sends a non-positive or non-finite frequency would make the
  // note's pitch infinite or NaN; such keys play in equal temperament.
  if (!(frequency > 0 && frequency < INFINITY)) return 0;
  // The factor 1731.234 is 1200 / ln 2, so 432 Hz on key 69 gives about -31.8 cents.
  return static_cast<float>(100.0 * 17.31234049 * log(frequency * client->inverseEqual[n]));
}
