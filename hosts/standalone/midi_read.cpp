// The MIDI input's read procedure: received bytes go through the byte queue,
// and each complete message reaches the note handling under noteListMutex.
#include <pthread.h>

#include "engine/instance.h"
#include "engine/note.h"
#include "hosts/standalone/midi_bytes.h"
#include "hosts/standalone/shell.h"

namespace {

// Only the MIDI system's thread touches it.
MidiByteQueue ReadQueue;

void MessageHandle(void *, uint32_t status, uint32_t data1, uint32_t data2) {
  MyPlugin *instance = StandaloneShell.instance;
  pthread_mutex_lock(&instance->noteListMutex);
  MidiHandleMessage(instance, status, data1, data2);
  pthread_mutex_unlock(&instance->noteListMutex);
}

}  // namespace

void StandaloneHostMidiReadProc(void *, const uint8_t *bytes, uint64_t count) {
  if (!StandaloneShell.instance) return;
  MidiByteQueueReceive(&ReadQueue, bytes, count, MessageHandle, nullptr);
}
