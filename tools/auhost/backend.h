// The toolkit backend a host program runs on: its start, the window views
// go in, the main loop's turn between rendered blocks, and its end.
#pragma once

struct ToolkitWindow;

// Starts the backend and makes the calling thread the main thread. window is
// where views go; null when the backend has no display (views then live
// without a window). note names the backend for the report.
void AuHostBackendStart(ToolkitWindow **window, const char **note);
// One turn of the main loop (and, headless, one tick of every view's timer);
// does nothing on another thread.
void AuHostBackendBetween(void *user);
void AuHostBackendStop(ToolkitWindow *window);
