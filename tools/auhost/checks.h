// What a host relies on, checked through the test host in the spirit of a
// host's validation tool; each check opens its own instances of the plug-in.
#pragma once
#include <stdint.h>

#include "tools/auhost/auhost.h"

struct AuHostCheckOptions {
  const AuHostPlugin *plugin;
  // Runs after every rendered block (on the rendering thread) and while the
  // view check waits (on the main thread), e.g. to pump the main loop; may be null.
  void (*between)(void *user);
  void *user;
  uint8_t key, velocity;  // the note the checks play
  // A parameter whose change from valueA to valueB is heard at once.
  AudioUnitParameterID parameter;
  AudioUnitParameterValue valueA, valueB;
  // The window views are put in (any non-null handle on the headless toolkit).
  ToolkitWindow *window;
  uint32_t viewCycles;  // 100 unless set
};

struct AuHostCheckResult {
  bool passed;
  char message[AUHOST_ERROR_MAX];  // what failed, or what was measured
};

// A note renders finite, non-silent, bounded audio at every block size from
// 1 to 4096 and every rate from 44.1 to 192 kHz, in mono and stereo.
AuHostCheckResult AuHostCheckBlockSizesAndRates(const AuHostCheckOptions *options);
// A reset while notes sound leaves finite output, and notes play again after it.
AuHostCheckResult AuHostCheckResetDuringNotes(const AuHostCheckOptions *options);
// Two instances play the same note; the parameter set on one between two
// blocks changes that one's very next block and leaves the other alike.
AuHostCheckResult AuHostCheckParameterNextBlock(const AuHostCheckOptions *options);
// The parameter set to valueB on one instance, its state restored into a
// fresh one: both render the same samples for the same notes.
AuHostCheckResult AuHostCheckStateTransfer(const AuHostCheckOptions *options);
// Two instances in one process, played in turns: the one playing renders the
// same samples as an instance playing alone, the silent one stays silent.
AuHostCheckResult AuHostCheckInstancesIndependent(const AuHostCheckOptions *options);
// While a second thread renders a held note, the view is opened, its timer
// ticked and closed again viewCycles times; every cycle sees the render move on.
AuHostCheckResult AuHostCheckViewCycles(const AuHostCheckOptions *options);
// Parameters set from a second thread while the first renders: the render
// stays finite and the last value set is the one read back.
AuHostCheckResult AuHostCheckParametersWhileRendering(const AuHostCheckOptions *options);

struct AuHostCheck {
  const char *name;
  AuHostCheckResult (*run)(const AuHostCheckOptions *options);
};
extern const AuHostCheck AuHostChecks[];
extern const uint32_t AuHostCheckCount;
