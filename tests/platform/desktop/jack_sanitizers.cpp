// What the leak checker is told about JACK's client library, in the audio
// and MIDI test program alone: state kept for the whole process.

// JACK's metadata database (Berkeley DB) keeps its environment until the
// process ends, also after a client that could not reach a server.
extern "C" const char *__lsan_default_suppressions() { return "leak:libdb-5.3.so\n"; }
