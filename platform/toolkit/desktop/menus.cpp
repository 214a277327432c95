// Desktop pop-up menus, run until they close, with sub-menus filled as they
// open; addresses opened through GIO's default handler, never through a shell.
#include <string>
#include <vector>

#include "platform/toolkit/desktop/internal.h"

// Keeps menus as plain lists of entries and turns them into GTK widgets only while a pop-up is
// open. Popping up builds the widgets, runs a nested main loop until the menu deactivates, and
// copies out the choice that the activate handler recorded. Sub-menus with an opening handler are
// built when their item is selected, the others together with their parent. A menu owns its
// sub-menus, and addresses are launched separately through GIO.
struct ToolkitMenuEntry {
  std::string title;
  bool separator, checked, enabled;
  uint64_t tag;
  ToolkitMenu *submenu;
  bool newColumn;  // the entry starts a new column
};

struct ToolkitMenu {
  std::vector<ToolkitMenuEntry> entries;
  ToolkitMenuOpening opening;
  void *openingUser;
  bool columnPending;  // the next entry starts a new column
};

namespace {

struct PopUp;

// What one GTK item stands for.
struct PopUpItem {
  PopUp *popUp;
  ToolkitMenu *menu;
  uint64_t index;
  GtkWidget *gtkSubmenu;  // items with a sub-menu
};

// Lives on the stack of ToolkitMenuPopUp for one pop-up. It owns the items, including those of
// widgets already replaced by a refill, until the whole menu is gone.
struct PopUp {
  GMainLoop *loop;
  bool chosen;
  ToolkitMenuChoice choice;
  std::vector<PopUpItem *> items;
};

void ItemActivate(GtkMenuItem *, gpointer data) {
  PopUpItem *item = static_cast<PopUpItem *>(data);
  const ToolkitMenuEntry &entry = item->menu->entries[item->index];
  // An item with a sub-menu opens it and is no choice by itself.
  if (entry.submenu) return;
  item->popUp->chosen = true;
  // The title points into the entry's own string, so the caller can use it only while that entry
  // stays in place.
  item->popUp->choice = {item->menu, item->index, entry.tag, entry.title.c_str()};
}

void MenuFill(PopUp *popUp, ToolkitMenu *menu, GtkWidget *gtkMenu);

// The sub-menu is about to open: its handler may fill it, then the GTK menu follows.
void ItemSelect(GtkMenuItem *, gpointer data) {
  PopUpItem *item = static_cast<PopUpItem *>(data);
  ToolkitMenu *submenu = item->menu->entries[item->index].submenu;
  if (submenu->opening) submenu->opening(submenu, submenu->openingUser);
  GList *children = gtk_container_get_children(GTK_CONTAINER(item->gtkSubmenu));
  // Each entry, separators included, has one GTK child. At the first select a sub-menu with an
  // opening handler has none, so a handler that adds five entries makes 0 differ from 5 and the
  // widgets are built.
  bool same = g_list_length(children) == submenu->entries.size();
  g_list_free(children);
  if (!same) MenuFill(item->popUp, submenu, item->gtkSubmenu);
}

// Replaces the whole content of the GTK menu, so it serves both the first fill and a refill, and
// calls itself for sub-menus without an opening handler.
void MenuFill(PopUp *popUp, ToolkitMenu *menu, GtkWidget *gtkMenu) {
  GList *children = gtk_container_get_children(GTK_CONTAINER(gtkMenu));
  for (GList *child = children; child; child = child->next) gtk_widget_destroy(GTK_WIDGET(child->data));
  g_list_free(children);
  // A menu with columns places every item in its grid cell; one without is appended.
  bool columns = false;
  for (const ToolkitMenuEntry &entry : menu->entries) columns = columns || entry.newColumn;
  guint column = 0, row = 0;
  for (uint64_t i = 0; i < menu->entries.size(); i++) {
    const ToolkitMenuEntry &entry = menu->entries[i];
    GtkWidget *widget;
    if (entry.separator) {
      widget = gtk_separator_menu_item_new();
    } else {
      if (entry.checked) {
        widget = gtk_check_menu_item_new_with_label(entry.title.c_str());
        // Setting the active state emits "activate", so it must happen before ItemActivate is
        // connected, or building the menu would record a choice.
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), TRUE);
      } else {
        widget = gtk_menu_item_new_with_label(entry.title.c_str());
      }
      gtk_widget_set_sensitive(widget, entry.enabled);
      PopUpItem *item = new PopUpItem{popUp, menu, i, nullptr};
      popUp->items.push_back(item);
      if (entry.submenu) {
        item->gtkSubmenu = gtk_menu_new();
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), item->gtkSubmenu);
        if (!entry.submenu->opening) MenuFill(popUp, entry.submenu, item->gtkSubmenu);
        g_signal_connect(widget, "select", G_CALLBACK(ItemSelect), item);
      } else {
        g_signal_connect(widget, "activate", G_CALLBACK(ItemActivate), item);
      }
    }
    if (columns) {
      // Entries A, B, C and D with a new column at C land in cells (0,0), (0,1), (1,0) and (1,1),
      // column first. The test on i keeps a first entry so marked from leaving column 0 empty.
      if (entry.newColumn && i > 0) column++, row = 0;
      gtk_menu_attach(GTK_MENU(gtkMenu), widget, column, column + 1, row, row + 1);
      row++;
    } else {
      gtk_menu_shell_append(GTK_MENU_SHELL(gtkMenu), widget);
    }
    gtk_widget_show(widget);
  }
}

// Quitting lets the event being dispatched finish, so an "activate" from the same click is still
// recorded before the loop returns.
void MenuDeactivate(GtkMenuShell *, gpointer data) { g_main_loop_quit(static_cast<PopUp *>(data)->loop); }

}  // namespace

ToolkitMenu *ToolkitMenuCreate() { return new ToolkitMenu{{}, nullptr, nullptr, false}; }

// Frees sub-menus recursively, so a menu added as a sub-menu must not be destroyed on its own or
// put under two entries.
void ToolkitMenuDestroy(ToolkitMenu *menu) {
  if (!menu) return;
  for (ToolkitMenuEntry &entry : menu->entries) ToolkitMenuDestroy(entry.submenu);
  delete menu;
}

void ToolkitMenuAddSeparator(ToolkitMenu *menu) {
  // A separator also uses up a pending column start, so the column then begins with the separator.
  menu->entries.push_back({"", true, false, false, 0, nullptr, menu->columnPending});
  menu->columnPending = false;
}

void ToolkitMenuAddItem(ToolkitMenu *menu, const char *title, uint64_t tag, bool checked, bool enabled,
                        ToolkitMenu *submenu) {
  menu->entries.push_back({title ? title : "", false, checked, enabled, tag, submenu, menu->columnPending});
  menu->columnPending = false;
}

void ToolkitMenuStartColumn(ToolkitMenu *menu) { menu->columnPending = true; }

uint64_t ToolkitMenuItemCount(const ToolkitMenu *menu) { return menu->entries.size(); }

void ToolkitMenuSetOpening(ToolkitMenu *menu, ToolkitMenuOpening opening, void *user) {
  menu->opening = opening;
  menu->openingUser = user;
}

// Blocks until the menu closes. False means that nothing was chosen or the menu could not open,
// and then the choice is left untouched.
bool ToolkitMenuPopUp(ToolkitWindow *window, ToolkitMenu *menu, int x, int y, ToolkitMenuChoice *choice) {
  if (!menu || !ToolkitIsMainThread()) return false;
  ToolkitView *view = DesktopViewOfWindow(window);
  // Prefers the view's drawing area, so that the position counts from the view; a window without a
  // usable view anchors the menu itself.
  GtkWidget *anchor = view && view->area && view->parent ? view->area : window ? window->window : nullptr;
  GdkWindow *anchorWindow = anchor ? gtk_widget_get_window(anchor) : nullptr;
  if (!anchorWindow) return false;
  int scale = view ? DesktopViewScale(view) : 1;
  PopUp popUp{g_main_loop_new(nullptr, FALSE), false, {}, {}};
  GtkWidget *gtkMenu = gtk_menu_new();
  g_object_ref_sink(gtkMenu);
  gtk_menu_attach_to_widget(GTK_MENU(gtkMenu), anchor, nullptr);
  MenuFill(&popUp, menu, gtkMenu);
  g_signal_connect(gtkMenu, "deactivate", G_CALLBACK(MenuDeactivate), &popUp);
  // GTK wants logical units: x = 300 in view pixels at scale 2 becomes 150.
  GdkRectangle rect = {x / scale, y / scale, 1, 1};
  // GTK grabs the pointer for the event that opened the menu; without one
  // (a menu opened by a timer or a key) a press now stands for it.
  GdkEvent *trigger = gtk_get_current_event();
  if (!trigger) {
    trigger = gdk_event_new(GDK_BUTTON_PRESS);
    // Freeing the event drops a reference to its window, so it needs one of its own.
    trigger->button.window = GDK_WINDOW(g_object_ref(anchorWindow));
    trigger->button.time = GDK_CURRENT_TIME;
    GdkSeat *seat = gdk_display_get_default_seat(gdk_window_get_display(anchorWindow));
    if (seat) gdk_event_set_device(trigger, gdk_seat_get_pointer(seat));
  }
  gtk_menu_popup_at_rect(GTK_MENU(gtkMenu), anchorWindow, &rect, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST,
                         trigger);
  gdk_event_free(trigger);
  // A menu that could not take the pointer is not shown and never deactivates.
  if (gtk_widget_get_visible(gtkMenu)) g_main_loop_run(popUp.loop);
  gtk_menu_detach(GTK_MENU(gtkMenu));
  gtk_widget_destroy(gtkMenu);
  g_object_unref(gtkMenu);
  g_main_loop_unref(popUp.loop);
  // Freed only after the widgets are destroyed, since their signal handlers hold these pointers.
  for (PopUpItem *item : popUp.items) delete item;
  if (popUp.chosen && choice) *choice = popUp.choice;
  return popUp.chosen;
}

void ToolkitOpenURL(const char *address, bool isFolder) {
  if (!address || !address[0]) return;
  gchar *uri = isFolder ? g_filename_to_uri(address, nullptr, nullptr) : g_strdup(address);
  if (!uri) return;
  GError *error = nullptr;
  // A failed launch is dropped silently; the caller is not told.
  if (!g_app_info_launch_default_for_uri(uri, nullptr, &error)) g_clear_error(&error);
  g_free(uri);
}
