// Desktop dialogs: alerts and text prompts as GTK message dialogs, panels as
// GTK file choosers; sheets are modal to their window and answer from the main loop.
#include <string.h>

#include <string>

#include "platform/toolkit/desktop/internal.h"

namespace {

// Shows alerts, text prompts and file panels in two ways: a modal call that blocks until it has an
// answer, and sheets that return at once and answer later through a callback. A sheet call
// validates its request, builds the GTK dialog, and hands a heap-allocated record of the callback
// and user pointer to the dialog's response handler. That handler reads the answer out of the
// widgets, destroys the dialog, counts the work for the pump, calls back and then frees the
// record. A refused request returns false and its callback is not called.
struct DesktopSheet {
  ToolkitDialogKind kind;
  ToolkitAlertDone alertDone;
  ToolkitPromptDone promptDone;
  ToolkitPanelDone panelDone;
  void *user;
  int buttonCount;
  GtkWidget *entry;  // prompts
};

// At least one button is required because a dismissed alert falls back to index buttonCount - 1,
// which would be -1 for an empty list. Null labels are refused here, before they can reach GTK.
bool AlertRequestIsValid(const ToolkitAlertRequest *request) {
  if (!request || request->buttonCount < 1 || request->buttonCount > TOOLKIT_ALERT_BUTTONS_MAX) return false;
  for (int i = 0; i < request->buttonCount; i++)
    if (!request->buttons[i]) return false;
  return true;
}

// Keeps alert and prompt kinds out of the panel code, whose choice of action would otherwise treat
// them as an open panel.
bool PanelKindIsValid(ToolkitDialogKind kind) {
  return kind == TOOLKIT_DIALOG_OPEN_PANEL || kind == TOOLKIT_DIALOG_SAVE_PANEL || kind == TOOLKIT_DIALOG_FOLDER_PANEL;
}

// A null window gives a dialog without a parent.
GtkWindow *SheetParent(ToolkitWindow *window) { return window ? GTK_WINDOW(window->window) : nullptr; }

// A message dialog with the buttons as responses 0, 1, 2; button 0 is the default.
GtkWidget *AlertMake(GtkWindow *parent, const ToolkitAlertRequest *request) {
  GtkWidget *dialog = gtk_message_dialog_new(parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                             GTK_MESSAGE_OTHER, GTK_BUTTONS_NONE, "%s",
                                             request->message ? request->message : "");
  // The index doubles as the response id, so the answer needs no lookup table.
  for (int i = 0; i < request->buttonCount; i++) gtk_dialog_add_button(GTK_DIALOG(dialog), request->buttons[i], i);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), 0);
  return dialog;
}

// Dismissing (Escape, closing the window) chooses the last button.
int AlertButton(int response, int buttonCount) {
  // GTK's own responses are negative: closing the window sends GTK_RESPONSE_DELETE_EVENT (-4),
  // which with three buttons gives 2, while a click on the middle button gives 1 unchanged.
  return response >= 0 && response < buttonCount ? response : buttonCount - 1;
}

void AlertResponse(GtkDialog *dialog, gint response, gpointer data) {
  DesktopSheet *sheet = static_cast<DesktopSheet *>(data);
  int button = AlertButton(response, sheet->buttonCount);
  // The dialog goes before the callback runs, so the callback can open another sheet on the same
  // window without this one still being modal over it.
  gtk_widget_destroy(GTK_WIDGET(dialog));
  DesktopWorkDelivered();
  if (sheet->alertDone) sheet->alertDone(button, sheet->user);
  delete sheet;
}

// Runs for both buttons and for dismissal. The callback gets the typed text even when the prompt
// was not accepted, so it must look at the flag first; the text pointer is good only during the
// call.
void PromptResponse(GtkDialog *dialog, gint response, gpointer data) {
  DesktopSheet *sheet = static_cast<DesktopSheet *>(data);
  // Copied now because the entry, and the text it owns, is destroyed with the dialog.
  std::string text = gtk_entry_get_text(GTK_ENTRY(sheet->entry));
  gtk_widget_destroy(GTK_WIDGET(dialog));
  DesktopWorkDelivered();
  if (sheet->promptDone) sheet->promptDone(response == GTK_RESPONSE_ACCEPT, text.c_str(), sheet->user);
  delete sheet;
}

// Reports one of three outcomes: cancelled (false, false, null), a local choice (true, true,
// path), or a choice without a local path (true, false, null). The path lives only as long as the
// callback runs.
void PanelResponse(GtkDialog *dialog, gint response, gpointer data) {
  DesktopSheet *sheet = static_cast<DesktopSheet *>(data);
  bool accepted = response == GTK_RESPONSE_ACCEPT;
  GFile *file = accepted ? gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog)) : nullptr;
  // An accept response without a file counts as a cancel.
  accepted = file != nullptr;
  // Files on remote mounts are not native, so they get no path here even where GIO could offer one
  // through a mount.
  char *path = file && g_file_is_native(file) ? g_file_get_path(file) : nullptr;
  bool local = path != nullptr;
  std::string chosen = local ? path : "";
  g_free(path);
  if (file) g_object_unref(file);
  gtk_widget_destroy(GTK_WIDGET(dialog));
  DesktopWorkDelivered();
  if (sheet->panelDone) sheet->panelDone(accepted, local, local ? chosen.c_str() : nullptr, sheet->user);
  delete sheet;
}

// A glob that matches the extension in any letter case ("wav" gives "*.[wW][aA][vV]").
std::string ExtensionPattern(const char *extension) {
  // Drops one leading dot, so ".wav" and "wav" give the same pattern.
  if (extension[0] == '.') extension++;
  std::string pattern = "*.";
  for (const char *c = extension; *c; c++) {
    char lower = g_ascii_tolower(*c), upper = g_ascii_toupper(*c);
    // Characters with a single case stay as they are: "mp3" becomes "*.[mM][pP]3". The ASCII
    // conversions leave the bytes of UTF-8 characters unchanged, so those match only in the case
    // given.
    if (lower != upper) {
      pattern += '[';
      pattern += lower;
      pattern += upper;
      pattern += ']';
    } else if (*c == '*' || *c == '?' || *c == '[' || *c == ']') {
      // Brackets make a glob character stand for itself, so '*' becomes "[*]" and does not match
      // arbitrary text.
      pattern += '[';
      pattern += *c;
      pattern += ']';
    } else {
      pattern += *c;
    }
  }
  return pattern;
}

}  // namespace

// Blocks in a nested main loop, so timers, redraws and handed-over functions still run before it
// returns. The result is a button index, or -1 when the request is invalid or there is no display.
int ToolkitAlertRunModal(const ToolkitAlertRequest *request) {
  if (!AlertRequestIsValid(request) || !ToolkitDesktopIsReady()) return -1;
  GtkWidget *dialog = AlertMake(nullptr, request);
  int response = gtk_dialog_run(GTK_DIALOG(dialog));
  // gtk_dialog_run leaves the dialog alive after a response, so it is destroyed here.
  gtk_widget_destroy(dialog);
  return AlertButton(response, request->buttonCount);
}

// True means the sheet is up and the answer comes later from the main loop. The callback may be
// null; the user pointer must stay valid until the answer.
bool ToolkitAlertBeginSheet(ToolkitWindow *window, const ToolkitAlertRequest *request, ToolkitAlertDone done,
                            void *user) {
  if (!window || !AlertRequestIsValid(request)) return false;
  GtkWidget *dialog = AlertMake(SheetParent(window), request);
  DesktopSheet *sheet = new DesktopSheet{TOOLKIT_DIALOG_ALERT, done, nullptr, nullptr, user, request->buttonCount, nullptr};
  g_signal_connect(dialog, "response", G_CALLBACK(AlertResponse), sheet);
  gtk_window_present(GTK_WINDOW(dialog));
  return true;
}

// Both button labels are required, while a null message or initial text is shown as empty.
bool ToolkitPromptBeginSheet(ToolkitWindow *window, const ToolkitPromptRequest *request, ToolkitPromptDone done,
                             void *user) {
  if (!window || !request || !request->acceptLabel || !request->dismissLabel) return false;
  GtkWidget *dialog = gtk_message_dialog_new(SheetParent(window),
                                             static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                             GTK_MESSAGE_OTHER, GTK_BUTTONS_NONE, "%s",
                                             request->message ? request->message : "");
  gtk_dialog_add_button(GTK_DIALOG(dialog), request->dismissLabel, GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(dialog), request->acceptLabel, GTK_RESPONSE_ACCEPT);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  GtkWidget *entry = gtk_entry_new();
  gtk_entry_set_text(GTK_ENTRY(entry), request->initialText ? request->initialText : "");
  // Together with the default response above, this makes Enter in the field act as the accept
  // button.
  gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
  // The -1 keeps the natural height; a width of zero or less leaves the entry at its natural size.
  if (request->fieldWidth > 0) gtk_widget_set_size_request(entry, request->fieldWidth, -1);
  gtk_box_pack_end(GTK_BOX(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog))), entry, FALSE, FALSE, 0);
  // Presenting the dialog does not show children added to it, so the entry needs its own call.
  gtk_widget_show(entry);
  gtk_widget_grab_focus(entry);
  // The button count stays 0 because a prompt's answer is judged by its response id, not by an
  // index.
  DesktopSheet *sheet = new DesktopSheet{TOOLKIT_DIALOG_PROMPT, nullptr, done, nullptr, user, 0, entry};
  g_signal_connect(dialog, "response", G_CALLBACK(PromptResponse), sheet);
  gtk_window_present(GTK_WINDOW(dialog));
  return true;
}

// Open, save and folder panels share this path and differ in action, accept label, filter and
// suggested name. A positive extension count needs an array, but single null or empty extensions
// in it are tolerated.
bool ToolkitPanelBeginSheet(ToolkitWindow *window, const ToolkitPanelRequest *request, ToolkitPanelDone done,
                            void *user) {
  if (!window || !request || !PanelKindIsValid(request->kind) || request->extensionCount < 0) return false;
  if (request->extensionCount > 0 && !request->extensions) return false;
  GtkFileChooserAction action = request->kind == TOOLKIT_DIALOG_SAVE_PANEL     ? GTK_FILE_CHOOSER_ACTION_SAVE
                                : request->kind == TOOLKIT_DIALOG_FOLDER_PANEL ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                                               : GTK_FILE_CHOOSER_ACTION_OPEN;
  const char *accept = request->kind == TOOLKIT_DIALOG_SAVE_PANEL     ? "_Save"
                       : request->kind == TOOLKIT_DIALOG_FOLDER_PANEL ? "_Select"
                                                                      : "_Open";
  GtkWidget *dialog = gtk_file_chooser_dialog_new(nullptr, SheetParent(window), action, "_Cancel", GTK_RESPONSE_CANCEL,
                                                  accept, GTK_RESPONSE_ACCEPT, nullptr);
  GtkFileChooser *chooser = GTK_FILE_CHOOSER(dialog);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  gtk_file_chooser_set_local_only(chooser, FALSE);  // a remote choice is reported as not local
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  // Counts the patterns really added, since skipped extensions do not count: {"wav", ""} gives 1.
  // A filter without patterns would match no file and leave the panel looking empty.
  int filtered = 0;
  GtkFileFilter *filter = gtk_file_filter_new();
  for (int i = 0; i < request->extensionCount; i++) {
    if (!request->extensions[i] || !request->extensions[i][0]) continue;
    gtk_file_filter_add_pattern(filter, ExtensionPattern(request->extensions[i]).c_str());
    filtered++;
  }
  if (filtered > 0 && request->kind != TOOLKIT_DIALOG_FOLDER_PANEL)
    gtk_file_chooser_set_filter(chooser, filter);
  else
    g_object_unref(g_object_ref_sink(filter));
  if (request->startFolder) gtk_file_chooser_set_current_folder(chooser, request->startFolder);
  // GTK accepts a suggested name only for choosers that save.
  if (request->kind == TOOLKIT_DIALOG_SAVE_PANEL && request->initialName)
    gtk_file_chooser_set_current_name(chooser, request->initialName);
  DesktopSheet *sheet = new DesktopSheet{request->kind, nullptr, nullptr, done, user, 0, nullptr};
  g_signal_connect(dialog, "response", G_CALLBACK(PanelResponse), sheet);
  gtk_window_present(GTK_WINDOW(dialog));
  return true;
}
