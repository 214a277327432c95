// MIDI-to-sound latency of the standalone on a private JACK dummy server (48 kHz,
// 256-frame periods): frames from a note-on's period to its first sound, per buffer size.
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/instance.h"
#include "hosts/standalone/settings_page.h"
#include "hosts/standalone/shell.h"
#include "tests/standalone_e2e/standalone_session.h"
#include "ui/menu.h"
#include "ui/menu_context.h"

namespace {

constexpr int NOTES = 12;

// Plays short notes, each after the last one's release has died away.
bool Measure(StandaloneSession *session, const char *label) {
  std::vector<uint64_t> latencies;
  for (int i = 0; i < NOTES; i++) {
    SessionNote note = {};
    if (!StandaloneSessionPlayNote(session, static_cast<uint8_t>(60 + i % 12), 0.05, 1.6, &note)) return false;
    if (note.onset == UINT64_MAX) {
      printf("%s: a note was never heard\n", label);
      return false;
    }
    latencies.push_back(note.onset - note.on);
  }
  std::sort(latencies.begin(), latencies.end());
  printf("%-14s min %5llu  median %5llu  max %5llu frames (%d notes; server period %u)\n", label,
         static_cast<unsigned long long>(latencies.front()),
         static_cast<unsigned long long>(latencies[latencies.size() / 2]),
         static_cast<unsigned long long>(latencies.back()), NOTES, session->recorder->period);
  return true;
}

}  // namespace

int main() {
  StandaloneSession session = {};
  std::string why;
  if (!StandaloneSessionStart(&session, 60, &why)) {
    printf("standalone latency: not measured: %s\n", why.c_str());
    return 0;
  }
  bool measured = Measure(&session, "1024 samples");
  // The settings page's buffer menu, answered with its first item.
  MenuContext context = {};
  MenuContextBind(session.instance, &context);
  context.chosen = 0;
  AudioMidiSettingsBufferMenu(&context);
  if (measured && StandaloneSessionConnect(&session)) measured = Measure(&session, "256 samples");
  StandaloneSessionStop(&session);
  return measured ? 0 : 1;
}
