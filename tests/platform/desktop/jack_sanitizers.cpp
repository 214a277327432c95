// What the sanitizers are told about JACK's client library, in the audio
// and MIDI test programs alone: state kept for the whole process, and the
// order of its sockets.

// JACK's metadata database (Berkeley DB) keeps its environment until the
// process ends, also after a client that could not reach a server.
extern "C" const char *__lsan_default_suppressions() { return "leak:libdb-5.3.so\n"; }

// A client closed on the backend's closer thread while the next one opens
// on the test's thread: JACK's library reuses the closed socket's number, an
// order the kernel keeps and the race checker does not see.
extern "C" const char *__tsan_default_suppressions() { return "race:libjack.so.0\n"; }
