// One script module as the tokenizer and the compile-error printers see it:
// its name and its source text.
#pragma once
#include <stdint.h>

// Module compilation adds the rest of the record (first global slot, module
// list link, importer, root node, base-module flag) after these fields.
struct ScriptModule {
  const char *name;    // zero-terminated, e.g. "__input__"; printed in error headers
  const char *source;  // the module's text; needs no terminating zero
  uint64_t length;     // bytes of text
};
