// What the sanitizers are told about GTK and the libraries under it, in the
// display test programs alone: state kept for the whole process, own locking.

// Fontconfig keeps the font patterns that Pango asked for until the process
// ends. GLib, and the libraries built on it, lock with futexes of their own,
// which ThreadSanitizer does not see: what the libraries built without it do
// inside is left to them, while every access of our own code is still checked.
// (JACK's client threads end in ways that this setting cannot follow, so the
// audio and MIDI tests are a program of their own, without it.)
extern "C" const char *__lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" const char *__tsan_default_options() { return "ignore_noninstrumented_modules=1"; }
