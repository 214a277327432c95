// Headless MIDI input: fake sources set by the test, and input ports that
// receive the bytes the test sends to their source.
#include <mutex>
#include <vector>

#include "platform/toolkit/headless/headless.h"

// Keeps a list of pretend sources and a list of open inputs, both guarded by one lock, so a test
// can act as the MIDI system. Opening an input needs its source to be in the list at that moment.
// A send then goes through the open inputs and calls the receive function of each connected one
// whose source name matches, on the sender's own thread. Replacing the sources disconnects inputs
// whose source is gone; they stay listed until closed. Because receive runs with the lock held, it
// must not call back into the functions here.
struct ToolkitMidiInput {
  ToolkitHeadlessMidiInputState state;
  ToolkitMidiReceive receive;
  void *user;
};

namespace {

// Held while bytes are delivered, so a closed input never receives after.
std::mutex midiLock;
// Replaced as a whole by the test; its order is the listing order.
std::vector<ToolkitMidiSource> midiSources;
// Never destroyed: an input left open at the program's end is still held.
std::vector<ToolkitMidiInput *> &midiInputs = *new std::vector<ToolkitMidiInput *>;
// Stays in force for every later open until the test sets another result.
ToolkitMidiResult midiOpenResult = TOOLKIT_MIDI_OK;

// The caller must hold midiLock. Names match only when they are equal byte for byte.
bool MidiSourcePresent(const std::string &name) {
  for (const ToolkitMidiSource &source : midiSources)
    if (name == source.name) return true;
  return false;
}

}  // namespace

void ToolkitHeadlessMidiSetSources(const std::vector<ToolkitMidiSource> &sources) {
  std::lock_guard<std::mutex> hold(midiLock);
  midiSources = sources;
  // Runs after the new list is in place, since the lookup reads it. With inputs on A and B and a
  // new list of only B, the input on A is marked disconnected but still counts as open.
  for (ToolkitMidiInput *input : midiInputs)
    if (!MidiSourcePresent(input->state.source)) input->state.connected = false;
}

void ToolkitHeadlessMidiSetOpenResult(ToolkitMidiResult result) {
  std::lock_guard<std::mutex> hold(midiLock);
  midiOpenResult = result;
}

int ToolkitMidiListSources(ToolkitMidiSource *sources, int max) {
  std::lock_guard<std::mutex> hold(midiLock);
  int count = 0;
  for (const ToolkitMidiSource &source : midiSources) {
    // Counting goes on past max so the caller learns the full number: with 3 sources and max 2,
    // two are written and 3 is returned. A null array only counts.
    if (sources && count < max) sources[count] = source;
    count++;
  }
  return count;
}

ToolkitMidiResult ToolkitMidiInputOpen(const char *sourceName, const char *clientName, const char *portName,
                                       ToolkitMidiReceive receive, void *user, ToolkitMidiInput **input) {
  *input = nullptr;
  if (!sourceName || !receive) return TOOLKIT_MIDI_NO_SOURCE;
  std::lock_guard<std::mutex> hold(midiLock);
  // A failure set by the test wins over the name lookup, so it is returned even for a source that
  // does not exist.
  if (midiOpenResult != TOOLKIT_MIDI_OK) return midiOpenResult;
  if (!MidiSourcePresent(sourceName)) return TOOLKIT_MIDI_NO_SOURCE;
  ToolkitMidiInput *opened = new ToolkitMidiInput{};
  opened->state = {sourceName, clientName ? clientName : "", portName ? portName : "", true};
  opened->receive = receive;
  opened->user = user;
  midiInputs.push_back(opened);
  *input = opened;
  return TOOLKIT_MIDI_OK;
}

void ToolkitMidiInputClose(ToolkitMidiInput *input) {
  if (!input) return;
  std::lock_guard<std::mutex> hold(midiLock);
  for (size_t i = 0; i < midiInputs.size(); i++)
    if (midiInputs[i] == input) midiInputs.erase(midiInputs.begin() + static_cast<long>(i));
  // Taking the lock first has waited for any delivery under way on another thread, and the input
  // has left the list, so no later send can reach it. The caller may then release what user points
  // to.
  delete input;
}

bool ToolkitHeadlessMidiSend(const char *sourceName, const uint8_t *bytes, uint64_t count) {
  std::lock_guard<std::mutex> hold(midiLock);
  // Becomes true once at least one input got the bytes; several inputs on the same source each get
  // them.
  bool delivered = false;
  for (ToolkitMidiInput *input : midiInputs) {
    if (!input->state.connected || input->state.source != sourceName) continue;
    input->receive(input->user, bytes, count);
    delivered = true;
  }
  return delivered;
}

uint64_t ToolkitHeadlessMidiInputCount() {
  std::lock_guard<std::mutex> hold(midiLock);
  return midiInputs.size();
}

bool ToolkitHeadlessMidiInputStateOf(uint64_t index, ToolkitHeadlessMidiInputState *state) {
  std::lock_guard<std::mutex> hold(midiLock);
  // Indexes follow the order of opening, and closing an input moves the later ones down by one.
  if (index >= midiInputs.size()) return false;
  *state = midiInputs[index]->state;
  return true;
}
