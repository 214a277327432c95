// The text of the built-in SFZ importer script, run by the SFZ import with
// its three host functions.
#pragma once

extern const char SfzImporterScriptText[];
