// One script module: its name and source text as the tokenizer and the
// error printers see them, and what module compilation records about it.
#pragma once
#include <stdint.h>

struct ScriptNode;

struct ScriptModule {
  const char *name;    // zero-terminated, e.g. "__input__"; printed in error headers
  const char *source;  // the module's text; needs no terminating zero
  uint64_t length;     // bytes of text
  uint64_t firstGlobal = 0;      // index of the module's first slot in the run's global value table
  ScriptModule *next = nullptr;  // next module in the run's module list
  ScriptModule *importer = nullptr;  // module whose import caused this one; null for the host's script
  ScriptNode *root = nullptr;    // root of the module's tree
  bool baseModule = false;       // set for "__base_module__"
};
