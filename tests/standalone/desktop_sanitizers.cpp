// What the sanitizers are told about GTK, JACK and the libraries under them in
// the desktop standalone's test program: state they keep for the whole process.

// Fontconfig keeps the font patterns Pango asked for, and JACK its metadata
// database, until the process ends.
extern "C" const char *__lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libdb-5.3.so\n"; }

// GLib locks with futexes of its own, which ThreadSanitizer does not see.
extern "C" const char *__tsan_default_options() { return "ignore_noninstrumented_modules=1"; }
