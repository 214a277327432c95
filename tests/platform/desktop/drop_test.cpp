// Desktop file drops under a private Xvfb display: a drag from a second
// window, made with XTest, reaches the view's drag handlers.
#include <string>

#include "tests/platform/desktop/display_fixture.h"

namespace {

// What the drag handlers saw, and what the drop answers.
struct DragLog {
  int entered, exited, drops;
  int updateX, updateY, dropX, dropY;
  // Tells a null path from an empty one, as path is "" in both cases.
  bool hasPath;
  std::string path;
  bool take;
};

// The view is created with a null user pointer, so the handlers reach the log through this.
// DropViewShow points it at the current test's own log before creating the view.
DragLog *dragLog = nullptr;

void DragEntered(void *) { dragLog->entered++; }
bool DragUpdated(void *, int x, int y) {
  dragLog->updateX = x;
  dragLog->updateY = y;
  // The drag is welcome at every position; a refusal comes only from DragDrop, through take.
  return true;
}
void DragExited(void *) { dragLog->exited++; }
bool DragDrop(void *, int x, int y, const char *path) {
  dragLog->drops++;
  dragLog->dropX = x;
  dragLog->dropY = y;
  dragLog->hasPath = path != nullptr;
  dragLog->path = path ? path : "";
  return dragLog->take;
}

const ToolkitViewHandlers DragHandlers = {nullptr, nullptr, nullptr, nullptr, nullptr,
                                          DragEntered, DragUpdated, DragExited, DragDrop};

// Read when the drop target asks for the data, not when the drag starts, so a test sets it before
// DragTo and leaves it until the drop has arrived.
const char *dragUri = nullptr;

void SourceDataGet(GtkWidget *, GdkDragContext *, GtkSelectionData *data, guint, guint, gpointer) {
  gchar *uris[] = {const_cast<gchar *>(dragUri), nullptr};
  gtk_selection_data_set_uris(data, uris);
}

class DesktopDropTest : public DesktopDisplayTest {
 protected:
  // A second window beside the view that drags out the address.
  void SourceMake() {
    source = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    // An event box has a window of its own to receive the button press that starts the drag.
    GtkWidget *box = gtk_event_box_new();
    gtk_widget_set_size_request(box, 80, 80);
    gtk_container_add(GTK_CONTAINER(source), box);
    GtkTargetEntry targets[] = {{const_cast<gchar *>("text/uri-list"), 0, 0}};
    gtk_drag_source_set(box, GDK_BUTTON1_MASK, targets, 1, GDK_ACTION_COPY);
    g_signal_connect(box, "drag-data-get", G_CALLBACK(SourceDataGet), nullptr);
    // Clear of the 200 pixel wide view at the screen's corner. The 80 by 80 box then has its
    // centre at (440, 40), where DragTo presses; move one and the other must follow.
    gtk_window_move(GTK_WINDOW(source), 400, 0);
    gtk_widget_show_all(source);
    ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(source); }));
  }

  void TearDown() override {
    // Destroyed before the base class runs, so that its pump and sync cover this window too.
    if (source) gtk_widget_destroy(source);
    DesktopDisplayTest::TearDown();
  }

  // Presses on the source, moves in steps to the view pixel (top-down) and releases there.
  void DragTo(int x, int y) {
    XTestFakeMotionEvent(xdisplay, -1, 440, 40, CurrentTime);
    XFlush(xdisplay);
    // The condition holds at once, so this is a single sync and pump, letting the source notice
    // the pointer before the press.
    PumpUntil([] { return true; });
    Button(1, true);
    int sx, sy;
    ScreenPoint(x, y, &sx, &sy);
    for (int step = 1; step <= 20; step++) {
      // GTK starts a drag only after the pointer has moved some way with the button held, hence
      // the steps. Multiplying before dividing makes the last step land exactly: from 440 to 30,
      // step 1 gives 420 and step 20 gives 30.
      XTestFakeMotionEvent(xdisplay, -1, 440 + (sx - 440) * step / 20, 40 + (sy - 40) * step / 20, CurrentTime);
      XFlush(xdisplay);
      // Source and target live in this one process, so the loop must run between steps for both
      // sides of the drag to progress.
      for (int i = 0; i < 5; i++) {
        ToolkitMainThreadPump();
        g_usleep(2000);
      }
    }
    Button(1, false);
  }

  // ViewShow can't serve here: its handlers have no drag slots, and these have no draw handler to
  // count, so the wait is for the view's area to be mapped.
  void DropViewShow() {
    dragLog = &drag;
    view = ToolkitViewCreate(200, 150, &DragHandlers, nullptr);
    log.width = 200;
    log.height = 150;
    ToolkitViewSetParent(view, window);
    ToolkitWindowSetContentSize(window, 200, 150);
    gtk_window_move(GTK_WINDOW(window->window), 0, 0);
    ToolkitDesktopWindowShow(window);
    ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(view->area); }));
    SourceMake();
  }

  GtkWidget *source = nullptr;
  DragLog drag{};
};

TEST_F(DesktopDropTest, ADroppedFileReachesTheViewWithItsPathAndPosition) {
  DropViewShow();
  // The %20 must arrive decoded, as a space in the path.
  dragUri = "file:///tmp/solvane%20drop/Bright.synthpatch";
  drag.take = true;
  DragTo(30, 40);
  ASSERT_TRUE(PumpUntil([&] { return drag.drops == 1; }));
  EXPECT_EQ(drag.entered, 1);
  EXPECT_EQ(drag.updateX, 30);
  // The handlers count y from the bottom while DragTo counts from the top: 150 - 1 - 40 = 109.
  EXPECT_EQ(drag.updateY, 150 - 1 - 40);
  EXPECT_EQ(drag.dropX, 30);
  EXPECT_EQ(drag.dropY, 150 - 1 - 40);
  EXPECT_TRUE(drag.hasPath);
  EXPECT_EQ(drag.path, "/tmp/solvane drop/Bright.synthpatch");
  EXPECT_EQ(drag.exited, 0);  // a taken drop ends the drag itself
}

TEST_F(DesktopDropTest, ADragWithoutAFileIsOfferedNoPathAndEndsWhenRefused) {
  DropViewShow();
  dragUri = "https://example.invalid/patch";
  drag.take = false;
  DragTo(60, 20);
  // A refused drop is followed by an exit, unlike a taken one, so the wait covers both.
  ASSERT_TRUE(PumpUntil([&] { return drag.drops == 1 && drag.exited == 1; }));
  EXPECT_FALSE(drag.hasPath);
  EXPECT_EQ(drag.entered, 1);
}

}  // namespace
