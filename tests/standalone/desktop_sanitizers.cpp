// What the sanitizers are told about GTK, JACK and the libraries under them in
// the desktop standalone's test program: state they keep for the whole process.

// Fontconfig keeps the font patterns Pango asked for, JACK its metadata
// database, and GTK's file chooser a few blocks from GLib's allocator (which
// our code never calls), until the process ends.
extern "C" const char *__lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libdb-5.3.so\nleak:g_malloc\nleak:g_realloc\n";
}


// JACK's client threads are never joined by the library itself.
extern "C" const char *__tsan_default_options() { return "report_thread_leaks=0"; }

// GLib's and Fontconfig's own threads (which GTK's dialogs start) order
// their accesses in code the race checker does not see.
extern "C" const char *__tsan_default_suppressions() {
  return "race:libfontconfig.so\nrace:libglib-2.0.so\nrace:libgio-2.0.so\nrace:libgobject-2.0.so\n";
}
