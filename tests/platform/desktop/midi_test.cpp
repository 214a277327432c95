// Desktop MIDI input on a private JACK server: RtMidi lists a JACK client's
// MIDI output as a source, and an input port connected to it delivers its bytes.
#include <gtest/gtest.h>
#include <string.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/toolkit/midi.h"
#include "tests/platform/desktop/jack_fixture.h"
#include "tests/platform/desktop/servers.h"

namespace {

struct ReceiveLog {
  std::mutex lock;
  std::vector<uint8_t> bytes;
};

void Receive(void *user, const uint8_t *bytes, uint64_t count) {
  ReceiveLog *log = static_cast<ReceiveLog *>(user);
  std::lock_guard<std::mutex> hold(log->lock);
  log->bytes.insert(log->bytes.end(), bytes, bytes + count);
}

std::vector<uint8_t> Received(ReceiveLog *log) {
  std::lock_guard<std::mutex> hold(log->lock);
  return log->bytes;
}

class DesktopMidiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!JackUsable(&why)) GTEST_SKIP() << why;
    ASSERT_TRUE(JackServerReady(&why)) << why;
    client = JackTestClientOpen("solvane-midi-test");
    ASSERT_NE(client, nullptr);
  }
  void TearDown() override { JackTestClientClose(client); }

  JackTestClient *client = nullptr;
};

TEST_F(DesktopMidiTest, ListsTheTestClientsMidiOutputAsAJackSource) {
  // A server busy with many test processes may turn a listing's client away,
  // so the listing is tried again for up to five seconds until it shows the port.
  ToolkitMidiSource sources[64];
  int count = 0;
  bool found = false;
  ASSERT_TRUE(WaitFor([&] {
    count = ToolkitMidiListSources(sources, 64);
    for (int i = 0; i < count && i < 64; i++)
      if (strcmp(sources[i].name, "solvane-midi-test:out") == 0) found = sources[i].system == TOOLKIT_MIDI_JACK;
    return found;
  }));
  // Counting alone gives the same number.
  EXPECT_TRUE(WaitFor([&] { return ToolkitMidiListSources(nullptr, 0) == count; }));
}

TEST_F(DesktopMidiTest, InputDeliversTheBytesTheSourceSends) {
  ReceiveLog log;
  ToolkitMidiInput *input = nullptr;
  ASSERT_EQ(ToolkitMidiInputOpen("solvane-midi-test:out", "Solvane", "Solvane Input", Receive, &log, &input),
            TOOLKIT_MIDI_OK);
  ASSERT_NE(input, nullptr);
  // The connection takes effect at a period boundary of the server: wait for
  // it and two periods more, so the first message is not sent before it.
  ASSERT_TRUE(WaitFor([&] { return jack_port_connected(client->midiOut) > 0; }));
  uint64_t connectedAt = client->periods;
  ASSERT_TRUE(WaitFor([&] { return client->periods >= connectedAt + 2; }));
  // Channel messages, system exclusive and a clock byte all pass unfiltered.
  const std::vector<std::vector<uint8_t>> messages = {
      {0x90, 0x3C, 0x64}, {0xC2, 0x05}, {0xF0, 0x7D, 0x01, 0x02, 0xF7}, {0xF8}, {0x80, 0x3C, 0x00}};
  std::vector<uint8_t> expected;
  for (const std::vector<uint8_t> &message : messages) {
    JackTestClientSendMidi(client, message.data(), static_cast<int>(message.size()));
    ASSERT_TRUE(WaitFor([&] { return client->midiLength == 0; }));
    expected.insert(expected.end(), message.begin(), message.end());
    EXPECT_TRUE(WaitFor([&] { return Received(&log).size() >= expected.size(); }));
  }
  EXPECT_EQ(Received(&log), expected);
  ToolkitMidiInputClose(input);
  const uint8_t late[] = {0x90, 0x40, 0x40};
  JackTestClientSendMidi(client, late, 3);
  ASSERT_TRUE(WaitFor([&] { return client->midiLength == 0; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(Received(&log), expected);  // nothing arrives after the close
}

TEST_F(DesktopMidiTest, UnknownSourceIsReported) {
  ReceiveLog log;
  ToolkitMidiInput *input = reinterpret_cast<ToolkitMidiInput *>(1);
  EXPECT_EQ(ToolkitMidiInputOpen("no such source:out", "Solvane", "Solvane Input", Receive, &log, &input),
            TOOLKIT_MIDI_NO_SOURCE);
  EXPECT_EQ(input, nullptr);
  ToolkitMidiInputClose(nullptr);
}

}  // namespace
