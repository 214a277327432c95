// The standalone's audio output on fake devices: a note measured in every format and layout,
// clamping, buffers of other shapes, open and start failures, and a stream lost while playing and reopened.
#include <math.h>
#include <time.h>

#include "engine/note.h"
#include "tests/standalone/standalone_fixture.h"

namespace {

// The frame rate the tests count on: Pull turns seconds into blocks with it and Pitch turns a lag
// into Hz.
constexpr double RATE = 48000.0;

// Each test calls StartOn, or lists its own devices and calls Start, before Send or Pull, since
// both need the running standalone and the "Keyboard" source.
class AudioOutputTest : public StandaloneTest {
 protected:
  // Starts on one device that takes only the given format and layout.
  void StartOn(ToolkitSampleFormat format, bool separate) {
    ToolkitHeadlessAudioDevice device = Device("Speakers", true);
    // Each bit refuses one format, so every bit is set but the wanted one; for a format numbered 1
    // the mask is 0xFD. With one layout refused as well, a single combination is left to open.
    device.refusedFormats = static_cast<uint8_t>(0xFF & ~(1u << format));
    device.refusesInterleaved = separate;
    device.refusesSeparate = !separate;
    ToolkitHeadlessAudioSetDevices({device});
    ToolkitHeadlessMidiSetSources({Source("Keyboard")});
    Start();
  }
  void Send(uint8_t status, uint8_t data1, uint8_t data2) {
    const uint8_t bytes[] = {status, data1, data2};
    // A failed ASSERT in a helper leaves only the helper; the test that called it goes on.
    ASSERT_TRUE(ToolkitHeadlessMidiSend("Keyboard", bytes, sizeof(bytes)));
  }
  // Pulls blocks of 256 frames for the seconds given; the left and right channels.
  void Pull(double seconds, std::vector<float> *left, std::vector<float> *right) {
    // Part blocks are dropped: 0.1 s is 18.75 blocks, so 18 are pulled (4608 frames), and 1 s
    // gives 187 (47872 frames). Tests therefore index by the vectors' size.
    uint64_t blocks = static_cast<uint64_t>(seconds * RATE / 256);
    for (uint64_t b = 0; b < blocks; b++) {
      ToolkitHeadlessAudioBlock block;
      ASSERT_TRUE(ToolkitHeadlessAudioPull(256, &block));
      for (uint32_t f = 0; f < block.frames; f++) {
        // Samples are appended, so a test that wants only the new stretch clears both vectors
        // first.
        left->push_back(ToolkitHeadlessAudioBlockSample(&block, 0, f));
        right->push_back(ToolkitHeadlessAudioBlockSample(&block, 1, f));
      }
    }
  }
};

// The fundamental in Hz: the lag of the strongest autocorrelation between 1 and 3 periods of 200..1000 Hz.
double Pitch(const std::vector<float> &samples) {
  // The start value lies below any real score, so some lag wins even for silence: all lags then
  // score 0, the first one (48) stays best and the result is 1000 Hz.
  double best = -1e30;
  int bestLag = 0;
  std::vector<double> scores(241, 0.0);
  // Lags 48 to 240 are periods of 1000 down to 200 Hz. 440 Hz repeats at about 109 and again at
  // 218 samples; the longer lag sums fewer products, which favours the true period.
  for (int lag = 48; lag <= 240; lag++) {
    double sum = 0;
    for (size_t i = 0; i + lag < samples.size(); i++) sum += static_cast<double>(samples[i]) * samples[i + lag];
    scores[lag] = sum;
    if (sum > best) {
      best = sum;
      bestLag = lag;
    }
  }
  // At either end of the range one neighbour has no score (241 would lie outside the vector), so
  // the whole lag is used as it is.
  if (bestLag <= 48 || bestLag >= 240) return RATE / bestLag;
  double a = scores[bestLag - 1], b = scores[bestLag], c = scores[bestLag + 1];
  // The peak of the parabola through the three scores, as an offset from the best lag. Whole lags
  // are coarse here: 109 gives 440.4 Hz and 110 gives 436.4 Hz.
  double shift = 0.5 * (a - c) / (a - 2 * b + c);
  return RATE / (bestLag + shift);
}

// from must be below to, and to at most the size; an empty range would divide by zero.
double Rms(const std::vector<float> &samples, size_t from, size_t to) {
  double sum = 0;
  for (size_t i = from; i < to; i++) sum += static_cast<double>(samples[i]) * samples[i];
  return sqrt(sum / static_cast<double>(to - from));
}

TEST_F(AudioOutputTest, ANoteSoundsAtItsPitchInEveryFormatAndLayout) {
  struct Case {
    ToolkitSampleFormat format;
    bool separate;
    const wchar_t *note;  // the warning the format leaves, or null
  } cases[] = {
      {TOOLKIT_SAMPLE_FLOAT32, false, nullptr},
      {TOOLKIT_SAMPLE_FLOAT32, true, nullptr},
      {TOOLKIT_SAMPLE_INT32, false, L"Using unchecked format. (CA23)"},
      {TOOLKIT_SAMPLE_INT32, true, L"Using unchecked format. (CA23)"},
      {TOOLKIT_SAMPLE_INT16, false, L"Using unchecked format. (CA24)"},
      {TOOLKIT_SAMPLE_INT16, true, L"Using unchecked format. (CA24)"},
  };
  std::vector<double> levels;
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << static_cast<int>(c.format) << (c.separate ? " separate" : ""));
    StartOn(c.format, c.separate);
    ToolkitHeadlessAudioStreamState stream;
    ASSERT_TRUE(Stream(&stream));
    EXPECT_EQ(stream.format.format, c.format);
    EXPECT_EQ(stream.format.separateChannels, c.separate);
    std::vector<std::wstring> expected;
    if (c.note) expected.push_back(c.note);
    // The whole list is compared, so a format without a note must leave no warning at all.
    EXPECT_EQ(Warnings(), expected);

    std::vector<float> left, right;
    Pull(0.1, &left, &right);
    // Exactly zero is expected: an idle engine must add no noise or offset in any format.
    EXPECT_EQ(Rms(left, 0, left.size()), 0.0) << "silence before the note";
    Send(0x90, 69, 100);
    left.clear();
    right.clear();
    Pull(1.0, &left, &right);
    // The first 4800 samples (0.1 s) are left out, so the note's onset affects neither the pitch
    // nor the level.
    std::vector<float> held(left.begin() + 4800, left.end());
    EXPECT_NEAR(Pitch(held), 440.0, 2.0);
    double level = Rms(left, 4800, left.size());
    EXPECT_GT(level, 0.01);
    EXPECT_GT(Rms(right, 4800, right.size()), 0.01);
    levels.push_back(level);

    // Released, the note dies away and the engine frees it.
    Send(0x80, 69, 0);
    left.clear();
    right.clear();
    Pull(3.0, &left, &right);
    EXPECT_LT(Rms(left, left.size() - 4800, left.size()), 1e-4);
    EXPECT_EQ(instance->noteCount, 0u);
    // Each case starts the standalone anew, so it has to be stopped before the next StartOn.
    Stop();
  }
  // Every format carries the same level.
  for (double level : levels) EXPECT_NEAR(20 * log10(level / levels[0]), 0.0, 0.5);
}

TEST_F(AudioOutputTest, ConversionClampsToTheFullScale) {
  const float in[] = {0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 1.5f, -7.0f, NAN, INFINITY, -INFINITY};
  constexpr size_t count = sizeof(in) / sizeof(in[0]);
  // Scaling is by 32767 and cuts towards zero: 0.5 gives 16383.5, stored as 16383, and -0.5 gives
  // -16383. The range is symmetric, so -32768 never appears, and NAN becomes silence.
  const int16_t expected16[count] = {0, 16383, -16383, 32767, -32767, 32767, -32767, 0, 32767, -32767};
  // A float cannot hold 2147483647 and would round it to 2147483648, one past the int32 range, so
  // full scale needs exact handling here.
  const int32_t expected32[count] = {0,           1073741823,  -1073741823, 2147483647, -2147483647,
                                     2147483647, -2147483647, 0,           2147483647, -2147483647};
  const float expectedFloat[count] = {0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 1.0f, -1.0f, 0.0f, 1.0f, -1.0f};
  int16_t out16[count];
  int32_t out32[count];
  float outFloat[count];
  ASSERT_TRUE(StandaloneSamplesConvert(SAMPLE_FORMAT_INT16, in, 1, out16, 1, count));
  ASSERT_TRUE(StandaloneSamplesConvert(SAMPLE_FORMAT_INT32, in, 1, out32, 1, count));
  ASSERT_TRUE(StandaloneSamplesConvert(SAMPLE_FORMAT_FLOAT32, in, 1, outFloat, 1, count));
  // An unknown format is refused. The loop below runs after this call, so it also shows that
  // outFloat still holds the converted values.
  EXPECT_FALSE(StandaloneSamplesConvert(SAMPLE_FORMAT_NONE, in, 1, outFloat, 1, count));
  for (size_t i = 0; i < count; i++) {
    SCOPED_TRACE(in[i]);
    EXPECT_EQ(out16[i], expected16[i]);
    EXPECT_EQ(out32[i], expected32[i]);
    EXPECT_EQ(outFloat[i], expectedFloat[i]);
  }
}

TEST_F(AudioOutputTest, AnOverFullChordIsClampedNotWrapped) {
  StartOn(TOOLKIT_SAMPLE_INT16, false);
  // Twenty loud notes in one octave sum far past full scale.
  for (uint8_t key = 48; key < 68; key++) Send(0x90, key, 127);
  std::vector<float> left, right;
  Pull(1.0, &left, &right);
  int atFull = 0;
  float lowest = 0;
  for (float s : left) {
    // The limit is 32767 / 32768 rather than 1 because that is the largest value a 16-bit sample
    // gives when divided by 32768.
    atFull += fabsf(s) >= 32767.0f / 32768.0f;
    if (s < lowest) lowest = s;
  }
  EXPECT_GT(atFull, 100) << "the chord reaches full scale";
  // Clamped, never below -32767 (a wrapped sample would jump to the other sign's extreme).
  EXPECT_GE(lowest, -32767.0f / 32768.0f);
  // A wrapped sample would jump by almost 2 from one frame to the next, while the clamped chord
  // has to stay below 1.
  for (size_t i = 1; i < left.size(); i++) ASSERT_LT(fabsf(left[i] - left[i - 1]), 1.0f) << i;
}

TEST_F(AudioOutputTest, BuffersOfOtherShapesAreZeroedOrTakeOneChannelEach) {
  StartOn(TOOLKIT_SAMPLE_FLOAT32, true);
  Send(0x90, 69, 100);
  std::vector<float> left, right;
  // The note must already be sounding, or a buffer that was filled correctly would look the same
  // as a zeroed one.
  Pull(0.2, &left, &right);
  struct Case {
    std::vector<int> channels;
    // 256 float frames take 1024 bytes per channel: 1024 for mono, 2048 for stereo. 2040 bytes
    // hold only 255 stereo frames, so that buffer is silenced.
    std::vector<uint32_t> byteSizes;
    // The order of the buffers counts: a mono buffer after a stereo one still gets the right
    // channel, but a stereo buffer after a mono one gets silence, as does a third mono buffer.
    std::vector<bool> sounding;  // per buffer
  } cases[] = {
      {{1, 1, 1}, {1024, 1024, 1024}, {true, true, false}},
      {{2}, {2048}, {true}},
      {{2}, {2040}, {false}},  // a size the frames do not fill: zeroed
      {{4}, {4096}, {false}},
      {{2, 1}, {2048, 1024}, {true, true}},  // a second mono buffer takes the right channel
      {{1, 2}, {1024, 2048}, {true, false}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.channels.size() << " buffers, first of " << c.byteSizes[0] << " bytes");
    ToolkitHeadlessAudioBlock block;
    ASSERT_TRUE(ToolkitHeadlessAudioPullShaped(256, c.channels, c.byteSizes, &block));
    for (size_t b = 0; b < c.channels.size(); b++) {
      const std::vector<uint8_t> &bytes = block.buffers[b];
      ASSERT_EQ(bytes.size(), c.byteSizes[b]);
      int nonZero = 0, untouched = 0;
      for (uint8_t byte : bytes) {
        nonZero += byte != 0;
        // Counts bytes that still hold the fake device's fill value. Sound may contain that byte
        // by chance, so the check below allows up to an eighth of the buffer instead of none.
        untouched += byte == TOOLKIT_HEADLESS_AUDIO_FILL;
      }
      if (c.sounding[b])
        EXPECT_GT(nonZero, static_cast<int>(bytes.size()) / 2) << b;
      else
        EXPECT_EQ(nonZero, 0) << b;
      EXPECT_LT(untouched, static_cast<int>(bytes.size()) / 8) << b;
    }
    // Two mono buffers: left in the first, right in the second, as interleaved.
    if (c.channels.size() == 3) {
      const float *first = reinterpret_cast<const float *>(block.buffers[0].data());
      const float *second = reinterpret_cast<const float *>(block.buffers[1].data());
      double difference = 0;
      for (int f = 0; f < 256; f++) difference += fabs(first[f] - second[f]);
      EXPECT_LT(difference / 256, 0.5);
    }
  }
}

TEST_F(AudioOutputTest, FailuresOfTheDeviceBecomeWarnings) {
  struct Case {
    ToolkitAudioResult openResult, startResult;
    // 0xFF refuses every format, so the last case fails at the choice of format although opening
    // and starting would succeed.
    uint8_t refusedFormats;
    std::vector<std::wstring> warnings;
    bool started;
  } cases[] = {
      {TOOLKIT_AUDIO_NO_DEVICE, TOOLKIT_AUDIO_OK, 0, {L"Could not set the audio output device. (CA11)"}, false},
      {TOOLKIT_AUDIO_OPEN_FAILED, TOOLKIT_AUDIO_OK, 0,
       {L"Could not initialise the audio output unit. (CA13)"}, false},
      {TOOLKIT_AUDIO_OK, TOOLKIT_AUDIO_START_FAILED, 0, {L"Could not start audio output. (CA15)"}, false},
      {TOOLKIT_AUDIO_OK, TOOLKIT_AUDIO_OK, 0xFF, {L"The output format is unsupported. (CA17)"}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.warnings[0]);
    ToolkitHeadlessAudioDevice device = Device("Speakers", true);
    device.openResult = c.openResult;
    device.startResult = c.startResult;
    device.refusedFormats = c.refusedFormats;
    ToolkitHeadlessAudioSetDevices({device});
    ToolkitHeadlessMidiSetSources({Source("Keyboard")});
    Start();
    // Exactly one warning is expected per failure: the step that fails reports it, and no later
    // step adds another.
    EXPECT_EQ(Warnings(), c.warnings);
    EXPECT_EQ(StandaloneShell.started, c.started);
    ToolkitHeadlessAudioBlock block;
    EXPECT_FALSE(ToolkitHeadlessAudioPull(256, &block)) << "no stream runs";
    // Stop has to cope with a start that never got a stream running, and it clears the way for the
    // next case.
    Stop();
  }
}

TEST_F(AudioOutputTest, AStreamLostWhilePlayingLeavesAWarningAndTheRefreshReopensTheServerBack) {
  StartOn(TOOLKIT_SAMPLE_FLOAT32, false);
  ASSERT_TRUE(StandaloneDeviceWatchStart(0.4));
  Send(0x90, 69, 100);
  std::vector<float> left, right;
  Pull(0.2, &left, &right);
  // The sound server goes away: its device leaves the list and the stream cannot be pulled.
  ToolkitHeadlessAudioSetDevices({});
  ToolkitHeadlessAudioBlock block;
  EXPECT_FALSE(ToolkitHeadlessAudioPull(256, &block));
  // The wait uses the monotonic clock, so a change of the system time can neither cut it short nor
  // stretch it.
  struct timespec start, now;
  clock_gettime(CLOCK_MONOTONIC, &start);
  // The warning comes some time after the loss, so the loop pumps the main thread every 10 ms
  // until one appears and gives up after about ten seconds. The check that follows then fails
  // instead of the test hanging.
  do {
    ToolkitMainThreadPump();
    struct timespec pause = {0, 10000000};
    nanosleep(&pause, nullptr);
    clock_gettime(CLOCK_MONOTONIC, &now);
  } while (Warnings().empty() && now.tv_sec - start.tv_sec < 10);
  EXPECT_EQ(Warnings(), std::vector<std::wstring>({STANDALONE_WARNING_AUDIO_STOPPED}));
  StandaloneDeviceWatchStop();

  // The server is back: the refresh lets go of the lost stream and opens a
  // new one on the device listed again, with no warning left.
  ToolkitHeadlessAudioSetDevices({Device("Speakers", true)});
  // The page must be open first, because the refresh button is looked up among the items of its
  // panel.
  EditorSetPage(editor, EDITOR_PAGE_AUDIO_MIDI);
  int64_t refresh = PanelButtonIndex(L"Refresh devices");
  // Checked before the cast below, which would turn a negative "not found" into a huge index.
  ASSERT_GE(refresh, 0);
  ClickPanel(static_cast<uint64_t>(refresh));
  EXPECT_EQ(Warnings(), std::vector<std::wstring>());
  // PanelButton(1) names the output device, so its label shows that the page was rebuilt with the
  // device that came back.
  EXPECT_STREQ(PanelButton(1)->label, L"Speakers");
  EXPECT_TRUE(StandaloneShell.started);
  EXPECT_EQ(StandaloneShell.streamLost, 0);
  // A count of 2 would mean that the lost stream was left open beside the new one.
  ASSERT_EQ(ToolkitHeadlessAudioStreamCount(), 1u) << "the lost stream closed, a new one open";
  ToolkitHeadlessAudioStreamState state;
  ASSERT_TRUE(Stream(&state));
  EXPECT_FALSE(state.lost);
  EXPECT_EQ(state.device, "Speakers");
  EXPECT_TRUE(ToolkitHeadlessAudioPull(256, &block));
  // The MIDI input, a client of its own, is opened again.
  ASSERT_NE(StandaloneShell.midiInput, nullptr);
  Send(0x90, 69, 100);
  EXPECT_GT(instance->noteCount, 0u);
}

}  // namespace
