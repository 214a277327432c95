// The report command's diagnostics dump: the render state and the instance
// record after a short header, built and then dropped, since no reporting tool exists here.
#pragma once
#include <stdint.h>

#include "base/stream.h"

struct MyPlugin;

constexpr uint32_t DIAGNOSTICS_VERSION = 10000;
constexpr uint32_t DIAGNOSTICS_MARKER = 0x5be18640;
constexpr char DIAGNOSTICS_UNAVAILABLE[] = "The bug reporter is not yet available on this platform.";

// Appends the dump to an empty stream; false when the stream could not grow.
bool DiagnosticsDumpBuild(MyPlugin *instance, MemoryStream *stream);
// Builds the dump, tells the user the reporter is unavailable, frees the dump.
void BugReportShow(MyPlugin *instance);
