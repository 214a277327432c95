// Desktop MIDI input through RtMidi, from the ALSA sequencer and from JACK;
// RtMidi throws, so this file alone is built with exceptions, and none leaves it.
#include <RtMidi.h>
#include <jack/jack.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>

#include "platform/toolkit/desktop/jack_watch.h"
#include "platform/toolkit/midi.h"

struct ToolkitMidiInput {
  RtMidiIn *in;
  ToolkitMidiReceive receive;
  void *user;
  bool failed;  // an error was reported while opening
  bool connectFailed;
  // Set once the fields above are; RtMidi's thread reads them only after seeing it.
  std::atomic<bool> ready;
  // A JACK input's: tells whether the server its client joined went away.
  DesktopJackWatch *watch;
};

namespace {

constexpr RtMidi::Api MidiApis[] = {RtMidi::LINUX_ALSA, RtMidi::UNIX_JACK};
constexpr ToolkitMidiSystem MidiSystems[] = {TOOLKIT_MIDI_ALSA, TOOLKIT_MIDI_JACK};

// libjack reports a server that is not running; no sources says so.
void JackQuiet(const char *) {}

// Errors after construction come here instead of being thrown or printed.
void MidiErrorQuiet(RtMidiError::Type, const std::string &, void *) {}

void MidiErrorNoted(RtMidiError::Type, const std::string &message, void *data) {
  ToolkitMidiInput *input = static_cast<ToolkitMidiInput *>(data);
  input->failed = true;
  if (message.find("connect") != std::string::npos) input->connectFailed = true;
}

// A client of the system, or null when the system is not there. Without
// the sequencer's device RtMidi would only print its failure and throw.
RtMidiIn *MidiClientMake(RtMidi::Api api, const char *clientName) {
  if (api == RtMidi::LINUX_ALSA && access("/dev/snd/seq", F_OK) != 0) return nullptr;
  if (api == RtMidi::UNIX_JACK) {
    jack_set_error_function(JackQuiet);
    jack_set_info_function(JackQuiet);
  }
  try {
    return new RtMidiIn(api, clientName ? clientName : "Solvane");
  } catch (...) {
    return nullptr;
  }
}

void MidiDelete(RtMidiIn *in) {
  try {
    delete in;
  } catch (...) {
  }
}

// Inputs whose JACK server went away. RtMidi would unregister their port
// through the dead client, which crashes in libjack, so they are never
// closed or freed; kept in a plain array, they stay reachable to the end.
constexpr int ABANDONED_INPUTS_MAX = 16;
std::mutex abandonedLock;
ToolkitMidiInput *abandonedInputs[ABANDONED_INPUTS_MAX];
int abandonedCount = 0;

bool JackServerRunning() {
  jack_set_error_function(JackQuiet);
  jack_set_info_function(JackQuiet);
  jack_status_t status;
  jack_client_t *probe = jack_client_open("Solvane probe", JackNoStartServer, &status);
  if (!probe) return false;
  jack_client_close(probe);
  return true;
}

void MidiReceived(double, std::vector<unsigned char> *message, void *data) {
  ToolkitMidiInput *input = static_cast<ToolkitMidiInput *>(data);
  if (!input->ready.load(std::memory_order_acquire)) return;
  if (message && !message->empty()) input->receive(input->user, message->data(), message->size());
}

}  // namespace

int ToolkitMidiListSources(ToolkitMidiSource *sources, int max) {
  int count = 0;
  for (size_t system = 0; system < sizeof(MidiApis) / sizeof(MidiApis[0]); system++) {
    RtMidiIn *in = MidiClientMake(MidiApis[system], "Solvane");
    if (!in) continue;
    try {
      in->setErrorCallback(MidiErrorQuiet, nullptr);
      unsigned int ports = in->getPortCount();
      for (unsigned int i = 0; i < ports; i++) {
        std::string name = in->getPortName(i);
        if (name.empty()) continue;
        if (sources && count < max) {
          sources[count].system = MidiSystems[system];
          snprintf(sources[count].name, sizeof(sources[count].name), "%s", name.c_str());
        }
        count++;
      }
    } catch (...) {
    }
    MidiDelete(in);
  }
  return count;
}

ToolkitMidiResult ToolkitMidiInputOpen(const char *sourceName, const char *clientName, const char *portName,
                                       ToolkitMidiReceive receive, void *user, ToolkitMidiInput **input) {
  *input = nullptr;
  if (!sourceName || !receive) return TOOLKIT_MIDI_NO_SOURCE;
  bool anyClient = false;
  for (RtMidi::Api api : MidiApis) {
    RtMidiIn *in = MidiClientMake(api, clientName);
    if (!in) continue;
    anyClient = true;
    ToolkitMidiInput *opened = new ToolkitMidiInput{in, receive, user, false, false, {false}, nullptr};
    opened->ready.store(true, std::memory_order_release);
    ToolkitMidiResult result = TOOLKIT_MIDI_NO_SOURCE;
    try {
      in->setErrorCallback(MidiErrorNoted, opened);
      unsigned int ports = in->getPortCount();
      for (unsigned int i = 0; i < ports && result == TOOLKIT_MIDI_NO_SOURCE; i++) {
        if (in->getPortName(i) != sourceName) continue;
        opened->failed = false;
        in->ignoreTypes(false, false, false);  // system exclusive, timing and sensing pass too
        in->setCallback(MidiReceived, opened);
        in->openPort(i, portName ? portName : "Solvane Input");
        result = !in->isPortOpen()       ? TOOLKIT_MIDI_PORT_FAILED
                 : opened->connectFailed ? TOOLKIT_MIDI_CONNECT_FAILED
                                         : TOOLKIT_MIDI_OK;
      }
    } catch (...) {
      result = TOOLKIT_MIDI_PORT_FAILED;
    }
    if (result == TOOLKIT_MIDI_OK) {
      if (api == RtMidi::UNIX_JACK) opened->watch = DesktopJackWatchOpen();
      *input = opened;
      return result;
    }
    MidiDelete(in);
    delete opened;
    if (result != TOOLKIT_MIDI_NO_SOURCE) return result;
  }
  return anyClient ? TOOLKIT_MIDI_NO_SOURCE : TOOLKIT_MIDI_CLIENT_FAILED;
}

void ToolkitMidiInputClose(ToolkitMidiInput *input) {
  if (!input) return;
  bool jack = false;
  try {
    jack = input->in->getCurrentApi() == RtMidi::UNIX_JACK;
  } catch (...) {
  }
  // The input's own server, not one that took its name since, decides.
  bool serverGone = jack && (input->watch ? DesktopJackWatchServerGone(input->watch) : !JackServerRunning());
  DesktopJackWatchClose(input->watch);
  input->watch = nullptr;
  if (serverGone) {
    input->ready.store(false, std::memory_order_release);
    std::lock_guard<std::mutex> hold(abandonedLock);
    if (abandonedCount < ABANDONED_INPUTS_MAX) abandonedInputs[abandonedCount++] = input;
    return;
  }
  try {
    input->in->cancelCallback();
    input->in->closePort();
  } catch (...) {
  }
  MidiDelete(input->in);
  delete input;
}
