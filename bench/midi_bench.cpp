// MIDI input throughput: events per second into an instance holding 1, 32
// and 1000 notes, and the slowest single event.
#include "engine/instance.h"
#include "engine/note.h"

#include <chrono>
#include <stdio.h>
#include <stdlib.h>

namespace {

using Clock = std::chrono::steady_clock;

// After each block of events, do what a render and the shell do: free the
// released notes and empty the queue.
void EndBlock(MyPlugin *instance) {
  for (uint64_t i = 0; i < instance->noteCount; i++) instance->notes[i]->finished = instance->notes[i]->released;
  NotesFreeFinished(instance, nullptr, nullptr);
  instance->noteEventCount = 0;
}

void Measure(int held) {
  MyPlugin *instance = static_cast<MyPlugin *>(calloc(1, sizeof(MyPlugin)));
  InstanceEngineInitialise(instance);
  for (int i = 0; i < held; i++) MidiHandleMessage(instance, 0x90 | (i / 100 % 16), i % 100, 100);
  EndBlock(instance);

  const int events = 2000000;
  double worst = 0;
  Clock::time_point start = Clock::now();
  for (int i = 0; i < events; i += 4) {
    uint32_t key = 100 + i % 28, channel = i % 16;
    Clock::time_point before = Clock::now();
    MidiHandleMessage(instance, 0x90 | channel, key, 90);
    double took = std::chrono::duration<double, std::micro>(Clock::now() - before).count();
    if (took > worst) worst = took;
    MidiHandleMessage(instance, 0xE0 | channel, i & 0x7F, 0x40);
    MidiHandleMessage(instance, 0xB0 | channel, 1, i & 0x7F);
    MidiHandleMessage(instance, 0x80 | channel, key, 0);
    if ((i & 255) == 0) EndBlock(instance);
  }
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  printf("%5d held notes: %6.1f M events/s, worst note-on %.2f us\n", held, events / seconds / 1e6, worst);
  InstanceEngineDestroy(instance);
  free(instance);
}

}  // namespace

int main() {
  for (int held : {1, 32, 1000}) Measure(held);
  return 0;
}
