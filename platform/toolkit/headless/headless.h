// Headless toolkit backend: dialogs answered from a script set up in order, fake
// audio devices and MIDI sources; the test pumps the main loop, pulls audio, sends MIDI.
#pragma once
#include <stdint.h>
#include <string>
#include <vector>

#include "platform/toolkit/audio.h"
#include "platform/toolkit/midi.h"
#include "platform/toolkit/toolkit.h"

// One dialog as it was shown, exactly as the caller asked for it.
struct ToolkitHeadlessDialog {
  ToolkitDialogKind kind;
  ToolkitWindow *window;  // null for modal alerts
  bool onMainThread;
  bool expected;          // a matching script entry answered it
  std::string message;
  std::vector<std::string> buttons;  // alert buttons, or the prompt's accept and dismiss labels
  std::string initialText;
  int fieldWidth;
  std::vector<std::string> extensions;
  bool hasStartFolder;
  std::string startFolder;
  bool hasInitialName;
  std::string initialName;
};

// How a scripted panel is answered.
enum ToolkitHeadlessPanelAnswer : uint8_t {
  TOOLKIT_HEADLESS_PANEL_CANCEL,
  TOOLKIT_HEADLESS_PANEL_CHOOSE,     // the path given with the expectation
  TOOLKIT_HEADLESS_PANEL_NOT_LOCAL,  // confirmed, but not a local file or folder
};

// Script: each call appends one expected dialog. The next dialog shown takes
// the oldest entry; a dialog of another kind, an alert button that does not
// exist or an empty script counts as unexpected (and is reported on standard
// error), and is answered with the last button, dismissed or cancelled.
void ToolkitHeadlessExpectAlert(int button);
void ToolkitHeadlessExpectPrompt(bool accept, const char *text);
void ToolkitHeadlessExpectPanel(ToolkitDialogKind kind, ToolkitHeadlessPanelAnswer answer, const char *path);

uint64_t ToolkitHeadlessDialogCount();
// The index-th dialog shown since the last reset; null past the end. Valid
// until the next reset.
const ToolkitHeadlessDialog *ToolkitHeadlessDialogAt(uint64_t index);
uint64_t ToolkitHeadlessUnexpectedCount();
// Script entries no dialog has taken yet.
uint64_t ToolkitHeadlessUnusedExpectationCount();
// Sheet answers and handed-over functions waiting for the main loop.
uint64_t ToolkitHeadlessPendingCount();

// Makes the calling thread the main thread. Without it, the first thread that
// pumps becomes the main thread.
void ToolkitHeadlessSetMainThread();

// Forgets records (dialogs and pointer requests), script, counters, pending sheet answers (their completions
// are never called) and the main thread. Functions handed over by waiting
// threads stay queued, so no waiting thread is lost.
void ToolkitHeadlessReset();

// Pointer requests as they were made, oldest first (cleared by the reset).
struct ToolkitHeadlessPointerEvent {
  bool isCursor;  // a cursor change, else a relative move
  ToolkitWindow *window;
  ToolkitCursor cursor;
  int dx, dy;
};
uint64_t ToolkitHeadlessPointerEventCount();
const ToolkitHeadlessPointerEvent *ToolkitHeadlessPointerEventAt(uint64_t index);

// Menus: each pop-up takes the oldest scripted path. A path lists item
// indices from the top menu down: every index but the last opens that item's
// sub-menu (calling its opening handler), the last chooses its item;
// TOOLKIT_HEADLESS_MENU_BACK closes the innermost open sub-menu again. An
// empty path dismisses the menu. A pop-up without a script entry, or whose
// path does not fit the menu, is unexpected and dismissed.
constexpr int TOOLKIT_HEADLESS_MENU_BACK = -1;
void ToolkitHeadlessExpectMenu(const std::vector<int> &path);

struct ToolkitHeadlessMenuItem {
  std::string title;
  bool separator, checked, enabled, hasSubmenu;
  uint64_t tag;
  bool newColumn;  // the item starts a new column
};
struct ToolkitHeadlessMenu {
  ToolkitWindow *window;
  int x, y;
  std::vector<ToolkitHeadlessMenuItem> items;  // the top menu as it was shown
  bool expected;
  bool chosen;
};
uint64_t ToolkitHeadlessMenuCount();
const ToolkitHeadlessMenu *ToolkitHeadlessMenuAt(uint64_t index);

// Addresses opened with ToolkitOpenURL, oldest first.
struct ToolkitHeadlessOpenedAddress {
  std::string address;
  bool isFolder;
};
uint64_t ToolkitHeadlessOpenedAddressCount();
const ToolkitHeadlessOpenedAddress *ToolkitHeadlessOpenedAddressAt(uint64_t index);

// Views: created by the platform layer, driven by the test. Each injection
// calls the view's handler at once, as the windowing system would.
struct ToolkitHeadlessViewState {
  int width, height;
  bool hidden;
  ToolkitWindow *parent;
  bool needsDisplay;
  double timerSeconds;   // 0 while no timer runs
  bool pointerCaptured;
  std::vector<uint32_t> presented;  // the last pixels shown
  int presentedWidth, presentedHeight;
  uint64_t presentCount;
};
// The views alive now, oldest first.
uint64_t ToolkitHeadlessViewCount();
ToolkitView *ToolkitHeadlessViewAt(uint64_t index);
const ToolkitHeadlessViewState *ToolkitHeadlessViewStateOf(const ToolkitView *view);
// Runs the draw handler when a draw was asked for (or always with force).
void ToolkitHeadlessViewDraw(ToolkitView *view, bool force);
void ToolkitHeadlessViewButton(ToolkitView *view, int x, int y, ToolkitMouseButton button, bool pressed,
                               int clickCount, bool shift, bool option);
void ToolkitHeadlessViewMove(ToolkitView *view, int x, int y, int dx, int dy, bool control, bool shift);
void ToolkitHeadlessViewWheel(ToolkitView *view, double deltaY);
// One timer tick, when the timer runs; false when it does not.
bool ToolkitHeadlessViewTimer(ToolkitView *view);
// A file drag across the view ending in a drop of path at (x, y) (null: a
// drag without file names). Returns what the drop handler answered.
bool ToolkitHeadlessViewDragAndDrop(ToolkitView *view, int x, int y, const char *path);
// Content sizes asked for each window, oldest first.
struct ToolkitHeadlessWindowSize {
  ToolkitWindow *window;
  int width, height;
};
uint64_t ToolkitHeadlessWindowSizeCount();
const ToolkitHeadlessWindowSize *ToolkitHeadlessWindowSizeAt(uint64_t index);
// Windows asked to be centred, oldest first, with the number of content
// sizes asked for until then (so the order of sizing and centring shows).
struct ToolkitHeadlessWindowCentring {
  ToolkitWindow *window;
  uint64_t sizesBefore;
};
uint64_t ToolkitHeadlessWindowCentringCount();
const ToolkitHeadlessWindowCentring *ToolkitHeadlessWindowCentringAt(uint64_t index);

// Audio: fake output devices set by the test, streams that the test pulls
// block by block. Listing copies the devices set now (while a stream is open
// it keeps the last list); ids are positions in that list.
struct ToolkitHeadlessAudioDevice {
  std::string name;
  int outputChannels;
  double sampleRate;
  bool isDefault;
  uint32_t period;                  // frames per block when a request leaves it to the device; 0 reads as 256
  uint8_t refusedFormats;           // bit 1 << format for each ToolkitSampleFormat the device refuses
  bool refusesInterleaved, refusesSeparate;
  ToolkitAudioResult openResult;    // not OK: opening fails with it
  ToolkitAudioResult startResult;   // not OK: starting fails with it
};
// Replaces the devices. An open stream whose device is no longer among them
// is lost, as when a sound server stops: the test can no longer pull it.
void ToolkitHeadlessAudioSetDevices(const std::vector<ToolkitHeadlessAudioDevice> &devices);

struct ToolkitHeadlessAudioStreamState {
  std::string device;           // the device's name
  ToolkitAudioRequest request;  // as the opener asked
  ToolkitAudioFormat format;    // as the stream runs
  uint32_t framesPerBuffer;     // as the stream runs
  bool started, lost;
};
// Open streams, oldest first.
uint64_t ToolkitHeadlessAudioStreamCount();
bool ToolkitHeadlessAudioStreamStateOf(uint64_t index, ToolkitHeadlessAudioStreamState *state);

// Bytes a pull did not write keep this value.
constexpr uint8_t TOOLKIT_HEADLESS_AUDIO_FILL = 0xA5;

// One pulled block: each buffer as the pull callback left it.
struct ToolkitHeadlessAudioBlock {
  ToolkitAudioFormat format;
  uint32_t frames;
  std::vector<int> channels;                 // per buffer
  std::vector<std::vector<uint8_t>> buffers;
};
// Calls the pull of the newest started stream that is not lost, once, on the
// calling thread, with buffers in the stream's layout and format (the pull
// must not call the audio toolkit). False when no stream runs.
bool ToolkitHeadlessAudioPull(uint32_t frames, ToolkitHeadlessAudioBlock *block);
// The same with buffers of the given channel counts and byte sizes, as an
// output that lays its buffers out otherwise would hand them.
bool ToolkitHeadlessAudioPullShaped(uint32_t frames, const std::vector<int> &channels,
                                    const std::vector<uint32_t> &byteSizes, ToolkitHeadlessAudioBlock *block);
// A sample of a block as a float: channel counts across the buffers in
// order; integers are divided by 32768 or 2147483648. 0 past the end.
float ToolkitHeadlessAudioBlockSample(const ToolkitHeadlessAudioBlock *block, int channel, uint32_t frame);

// MIDI: fake sources set by the test; the test sends their bytes.
void ToolkitHeadlessMidiSetSources(const std::vector<ToolkitMidiSource> &sources);
// Every following open fails with result (not OK) before it looks for its
// source, until it is set back to TOOLKIT_MIDI_OK.
void ToolkitHeadlessMidiSetOpenResult(ToolkitMidiResult result);
// Hands bytes to every open input connected to the source of that name, on
// the calling thread (the receive function must not call the MIDI toolkit). An input stays disconnected once its source
// left the list, even when a source of that name comes back. False when no
// input received them.
bool ToolkitHeadlessMidiSend(const char *sourceName, const uint8_t *bytes, uint64_t count);

struct ToolkitHeadlessMidiInputState {
  std::string source, client, port;
  bool connected;
};
// Open inputs, oldest first.
uint64_t ToolkitHeadlessMidiInputCount();
bool ToolkitHeadlessMidiInputStateOf(uint64_t index, ToolkitHeadlessMidiInputState *state);
