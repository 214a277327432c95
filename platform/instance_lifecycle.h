// An instance's whole start and end: the process-wide state the first
// instance creates and the last one frees, around the engine's own steps.
#pragma once

struct MyPlugin;

// Initialises a zeroed record; the first instance creates the process-wide
// state (UI settings, the resource pack, fonts, skin, sample index). False,
// with nothing created, when the resource pack is missing or damaged or the
// editor's record cannot be allocated: the shell shows
// RESPACK_MESSAGE_DAMAGED and drops the instance.
bool InstanceInitialise(MyPlugin *instance);
// Tears the instance down; true when it was the last (process-wide state freed).
bool InstanceDestroy(MyPlugin *instance);
