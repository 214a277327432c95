// solvane_auhost: loads a plug-in's shared object, prints what it describes
// and runs the host checks against it on the toolkit backend it was built with.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "tools/auhost/backend.h"
#include "tools/auhost/checks.h"

// Parses the command line into one AuHostCheckOptions, lets the backend supply the window, loads
// the plug-in from argv[1] and runs the chosen checks in table order, printing a line for each.
// The backend starts before the load and stops after the unload, or straight after a failed load.
// The exit status is 0 when the checks that ran passed, 1 when the load or a check failed, and 2
// for a bad command line or when no check ran.
static void Usage() {
  fprintf(stderr,
          "usage: solvane_auhost OBJECT.so [--check NAME]... [--key N] [--parameter ID A B] [--cycles N]\n"
          "checks:");
  for (uint32_t i = 0; i < AuHostCheckCount; i++) fprintf(stderr, " %s", AuHostChecks[i].name);
  fprintf(stderr, "\n");
}

int main(int argc, char **argv) {
  if (argc < 2) {
    Usage();
    return 2;
  }
  AuHostCheckOptions options = {};
  options.between = AuHostBackendBetween;
  options.key = 60;
  options.velocity = 100;
  options.parameter = 0;
  options.valueA = 1.0f;
  options.valueB = 0.5f;
  const char *chosen[64];
  int chosenCount = 0;
  for (int i = 2; i < argc; i++) {
    // An option without all its values fails its own condition and falls through to the usage
    // text, as does a 65th --check.
    if (!strcmp(argv[i], "--check") && i + 1 < argc && chosenCount < 64) {
      chosen[chosenCount++] = argv[++i];
    } else if (!strcmp(argv[i], "--key") && i + 1 < argc) {
      options.key = static_cast<uint8_t>(atoi(argv[++i]) & 0x7F);
    } else if (!strcmp(argv[i], "--parameter") && i + 3 < argc) {
      options.parameter = static_cast<AudioUnitParameterID>(strtoul(argv[++i], nullptr, 10));
      options.valueA = strtof(argv[++i], nullptr);
      options.valueB = strtof(argv[++i], nullptr);
    } else if (!strcmp(argv[i], "--cycles") && i + 1 < argc) {
      options.viewCycles = static_cast<uint32_t>(strtoul(argv[++i], nullptr, 10));
    } else {
      Usage();
      return 2;
    }
  }
  const char *backend = "";
  AuHostBackendStart(&options.window, &backend);
  AuHostPlugin plugin;
  char error[AUHOST_ERROR_MAX];
  if (!AuHostPluginLoad(argv[1], &plugin, error)) {
    fprintf(stderr, "solvane_auhost: %s\n", error);
    AuHostBackendStop(options.window);
    return 1;
  }
  options.plugin = &plugin;
  printf("%s: %s (%s), factory %s, version 0x%08x, on the %s\n", argv[1], plugin.info.name, plugin.info.identifier,
         plugin.info.factory, plugin.info.version, backend);
  int failures = 0, run = 0;
  for (uint32_t i = 0; i < AuHostCheckCount; i++) {
    // With no --check each check is wanted; a name given twice still runs its check once.
    bool wanted = chosenCount == 0;
    for (int j = 0; j < chosenCount; j++) wanted = wanted || !strcmp(chosen[j], AuHostChecks[i].name);
    if (!wanted) continue;
    AuHostCheckResult result = AuHostChecks[i].run(&options);
    printf("%-28s %s  %s\n", AuHostChecks[i].name, result.passed ? "pass" : "FAIL", result.message);
    failures += !result.passed;
    run++;
  }
  AuHostPluginUnload(&plugin);
  AuHostBackendStop(options.window);
  // Reached when no given name matched a check; status 2 keeps an empty run from looking like a
  // pass.
  if (run == 0) {
    Usage();
    return 2;
  }
  return failures ? 1 : 0;
}
