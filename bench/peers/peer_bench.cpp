// The comparison driver: notes on, warm-up, then the timed blocks; the figure
// (the whole time, and the tenth percentile of the blocks, which a busy
// machine disturbs less) and the peak level printed for tools/bench-engine.
#include "bench/peers/peer_bench.h"

#include <algorithm>
#include <chrono>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <vector>

int PeerBenchMain(int argc, char **argv, PeerCreate create) {
  if (argc < 3 || (strcmp(argv[1], "default") != 0 && strcmp(argv[1], "heavy") != 0)) {
    fprintf(stderr, "usage: %s default|heavy VOICES [SECONDS]\n", argv[0]);
    return 2;
  }
  int voices = atoi(argv[2]);
  double seconds = argc > 3 ? atof(argv[3]) : 3;
  PeerSynth synth = {};
  if (!create(&synth, argv[1])) return 1;
  for (int v = 0; v < voices; v++) synth.noteOn(synth.state, 36 + v, 100);
  std::vector<float> left(PEER_BLOCK), right(PEER_BLOCK);
  float peak = 0;
  const int warm = static_cast<int>(PEER_RATE / 4 / PEER_BLOCK);
  for (int b = 0; b < warm; b++) synth.render(synth.state, PEER_BLOCK);
  // Only the renders are timed; every block's level is looked at in between.
  const int blocks = static_cast<int>(seconds * PEER_RATE / PEER_BLOCK);
  double elapsed = 0;
  std::vector<double> times(blocks > 0 ? blocks : 1);
  for (int b = 0; b < blocks; b++) {
    auto start = std::chrono::steady_clock::now();
    synth.render(synth.state, PEER_BLOCK);
    times[b] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    elapsed += times[b];
    synth.output(synth.state, left.data(), right.data(), PEER_BLOCK);
    for (uint32_t i = 0; i < PEER_BLOCK; i++) {
      float level = fabsf(left[i]) > fabsf(right[i]) ? fabsf(left[i]) : fabsf(right[i]);
      peak = level > peak ? level : peak;
    }
  }
  synth.destroy(synth.state);
  double frames = static_cast<double>(blocks) * PEER_BLOCK;
  std::sort(times.begin(), times.end());
  double tenth = times[times.size() / 10] * 1e9 / PEER_BLOCK;
  if (voices > 0)
    printf("ns-per-voice-sample %.3f peak %.4f p10 %.3f\n", elapsed * 1e9 / (frames * voices), peak, tenth / voices);
  else
    printf("ns-per-frame %.3f peak %.4f p10 %.3f\n", elapsed * 1e9 / frames, peak, tenth);
  if (voices > 0 && !(peak > 0)) {
    fprintf(stderr, "%s: silent under %d held notes\n", argv[0], voices);
    return 1;
  }
  return 0;
}
