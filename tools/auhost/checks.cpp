// What a host relies on, checked through the test host: block sizes and
// rates, reset, parameters, state transfer, independence and view cycles.
#include "tools/auhost/checks.h"

#include <atomic>
#include <chrono>
#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <thread>
#include <vector>

#include "platform/toolkit/toolkit.h"

// vsnprintf cuts a message that is too long for the field and still terminates it. The text is
// stored in the returned value, so it outlives the call.
static AuHostCheckResult Passed(const char *format, ...) {
  AuHostCheckResult result = {true, {}};
  va_list arguments;
  va_start(arguments, format);
  vsnprintf(result.message, sizeof(result.message), format, arguments);
  va_end(arguments);
  return result;
}

static AuHostCheckResult Failed(const char *format, ...) {
  AuHostCheckResult result = {false, {}};
  va_list arguments;
  va_start(arguments, format);
  vsnprintf(result.message, sizeof(result.message), format, arguments);
  va_end(arguments);
  return result;
}

// An instance opened and configured; false (instance closed) on failure.
static bool Ready(const AuHostCheckOptions *options, AuHostInstance *instance, Float64 rate, uint32_t maxFrames,
                  uint32_t channels, OSStatus *status) {
  *status = AuHostInstanceOpen(options->plugin, instance);
  // No close is needed here, as a failed open has already disposed of its unit. A failed
  // configuration leaves the unit open, hence the close below.
  if (*status != noErr) return false;
  *status = AuHostInstanceConfigure(instance, rate, maxFrames, channels);
  if (*status != noErr) {
    AuHostInstanceClose(instance);
    return false;
  }
  return true;
}

struct Measure {
  double peak;
  bool finite;
};

// A NaN never raises the peak, since comparing with it is false, so callers must look at finite as
// well. Samples 0.5, -0.75 and NaN give a peak of 0.75 with finite false.
static Measure MeasureOf(const float *samples, uint64_t count) {
  Measure measure = {0, true};
  for (uint64_t i = 0; i < count; i++) {
    if (!isfinite(samples[i])) measure.finite = false;
    double level = fabs(static_cast<double>(samples[i]));
    if (level > measure.peak) measure.peak = level;
  }
  return measure;
}

// The bound no sane output passes.
constexpr double CHECK_PEAK_LIMIT = 8.0;

// Status 0x90 is a note-on on the first MIDI channel and 0x80 in NoteOff the matching note-off;
// both use options->key, so the second releases the first.
static AuHostEvent NoteOn(const AuHostCheckOptions *options, uint64_t frame) {
  return {frame, 0x90, options->key, options->velocity};
}
static AuHostEvent NoteOff(const AuHostCheckOptions *options, uint64_t frame) {
  return {frame, 0x80, options->key, 0};
}

// Runs 2 x 6 x 15 = 180 combinations, each on a fresh instance so that nothing carries over, and
// stops at the first that fails. The instances are configured for 4096 frames, the largest block
// in the table.
AuHostCheckResult AuHostCheckBlockSizesAndRates(const AuHostCheckOptions *options) {
  static const Float64 rates[] = {44100, 48000, 88200, 96000, 176400, 192000};
  static const uint32_t blocks[] = {1, 2, 7, 31, 32, 33, 64, 100, 128, 256, 441, 512, 1024, 2048, 4096};
  for (uint32_t channels = 1; channels <= 2; channels++)
    for (Float64 rate : rates)
      for (uint32_t block : blocks) {
        AuHostInstance instance;
        OSStatus status;
        if (!Ready(options, &instance, rate, 4096, channels, &status))
          return Failed("%u channel(s) at %.0f Hz: the instance did not start (%d)", channels, rate, status);
        // A tenth of a second of a held note, then a tenth after its release.
        uint64_t total = static_cast<uint64_t>(rate / 5);
        // Ensures at least four blocks. It matters only for blocks of 4096 at the two lowest
        // rates: at 44100 Hz a fifth of a second is 8820 frames, which is raised to 16384.
        if (total < 4 * static_cast<uint64_t>(block)) total = 4 * static_cast<uint64_t>(block);
        std::vector<float> left(total), right(total);
        // The release often falls inside a block, which exercises the offsets. At 44100 Hz with
        // blocks of 512 it is at frame 4410, offset 314 of the ninth block.
        AuHostEvent events[] = {NoteOn(options, 0), NoteOff(options, total / 2)};
        status = AuHostInstancePlay(&instance, events, 2, total, block, left.data(), right.data(), options->between,
                                    options->user);
        // Closed before anything is judged, so none of the returns below has to do it.
        AuHostInstanceClose(&instance);
        if (status != noErr) return Failed("block %u at %.0f Hz: render failed (%d)", block, rate, status);
        Measure measure = MeasureOf(left.data(), total), other = MeasureOf(right.data(), total);
        if (!measure.finite || !other.finite) return Failed("block %u at %.0f Hz: output not finite", block, rate);
        // One sounding channel is enough; only silence in both fails. Finiteness is tested first
        // because the peak alone does not show a NaN.
        if (measure.peak == 0 && other.peak == 0) return Failed("block %u at %.0f Hz: the note is silent", block, rate);
        if (measure.peak > CHECK_PEAK_LIMIT || other.peak > CHECK_PEAK_LIMIT)
          return Failed("block %u at %.0f Hz: peak %g", block, rate, measure.peak > other.peak ? measure.peak : other.peak);
      }
  return Passed("%zu rates x %zu block sizes x mono and stereo", sizeof(rates) / sizeof(rates[0]),
                sizeof(blocks) / sizeof(blocks[0]));
}

// Holds a chord, resets, renders a second without events, then plays the same chord again. Sound
// left over after the reset is measured and reported but does not fail the check; bad samples or a
// silent second chord do.
AuHostCheckResult AuHostCheckResetDuringNotes(const AuHostCheckOptions *options) {
  AuHostInstance instance;
  OSStatus status;
  if (!Ready(options, &instance, 48000, 512, 2, &status)) return Failed("the instance did not start (%d)", status);
  std::vector<float> left(48000), right(48000);
  // Three keys struck on the same frame: key 60 gives 60, 64 and 67. No note-off follows before
  // the reset, so the keys are still held when it comes.
  AuHostEvent chord[] = {{0, 0x90, options->key, options->velocity},
                         {0, 0x90, static_cast<uint8_t>(options->key + 4), options->velocity},
                         {0, 0x90, static_cast<uint8_t>(options->key + 7), options->velocity}};
  status = AuHostInstancePlay(&instance, chord, 3, 4800, 512, left.data(), right.data(), options->between, options->user);
  // From here on each call runs only while status is noErr, so the first failure is the one
  // reported and the instance is still closed at one place.
  if (status == noErr) status = AuHostInstanceReset(&instance);
  if (status == noErr)
    status = AuHostInstancePlay(&instance, nullptr, 0, 48000, 512, left.data(), right.data(), options->between,
                                options->user);
  // Measured now because the next play writes into left from its start again.
  Measure afterReset = MeasureOf(left.data(), 48000);
  // The held keys were dropped by the reset: playing them again starts them anew.
  if (status == noErr)
    status = AuHostInstancePlay(&instance, chord, 3, 4800, 512, left.data(), right.data(), options->between,
                                options->user);
  Measure again = MeasureOf(left.data(), 4800);
  AuHostEvent offs[] = {{0, 0x80, options->key, 0},
                        {0, 0x80, static_cast<uint8_t>(options->key + 4), 0},
                        {0, 0x80, static_cast<uint8_t>(options->key + 7), 0}};
  // The releases are rendered with the output dropped; only the status of the calls counts here.
  if (status == noErr)
    status = AuHostInstancePlay(&instance, offs, 3, 512, 512, nullptr, nullptr, options->between, options->user);
  AuHostInstanceClose(&instance);
  if (status != noErr) return Failed("a call failed (%d)", status);
  if (!afterReset.finite || !again.finite) return Failed("output not finite after the reset");
  if (again.peak == 0) return Failed("notes after the reset are silent");
  return Passed("peak in the second after the reset %g, notes after it %g", afterReset.peak, again.peak);
}

// Takes two instances through the same calls and then changes the parameter on one, so a
// difference in the next block can come only from that change. This needs a plug-in that renders
// the same input identically in two instances.
AuHostCheckResult AuHostCheckParameterNextBlock(const AuHostCheckOptions *options) {
  constexpr uint32_t block = 256;
  AuHostInstance a, b;
  OSStatus status;
  if (!Ready(options, &a, 48000, block, 2, &status)) return Failed("the instance did not start (%d)", status);
  if (!Ready(options, &b, 48000, block, 2, &status)) {
    AuHostInstanceClose(&a);
    return Failed("the second instance did not start (%d)", status);
  }
  std::vector<float> leftA(block), leftB(block), rightA(block), rightB(block);
  status = AuHostInstanceSetParameter(&a, options->parameter, options->valueA);
  if (status == noErr) status = AuHostInstanceSetParameter(&b, options->parameter, options->valueA);
  AuHostEvent note = NoteOn(options, 0);
  // Eight blocks, 2048 frames, bring the note well under way before the change. It is never
  // released, so it is still held in the block that is compared.
  if (status == noErr) status = AuHostInstancePlay(&a, &note, 1, 8 * block, block, nullptr, nullptr, options->between, options->user);
  if (status == noErr) status = AuHostInstancePlay(&b, &note, 1, 8 * block, block, nullptr, nullptr, options->between, options->user);
  if (status == noErr) status = AuHostInstanceSetParameter(&b, options->parameter, options->valueB);
  // Exactly one block from each: the new value must be heard within these 256 frames, not some
  // blocks later.
  if (status == noErr) status = AuHostInstancePlay(&a, nullptr, 0, block, block, leftA.data(), rightA.data(), options->between, options->user);
  if (status == noErr) status = AuHostInstancePlay(&b, nullptr, 0, block, block, leftB.data(), rightB.data(), options->between, options->user);
  AudioUnitParameterValue readBack = 0;
  if (status == noErr) status = AuHostInstanceGetParameter(&b, options->parameter, &readBack);
  AuHostInstanceClose(&a);
  AuHostInstanceClose(&b);
  if (status != noErr) return Failed("a call failed (%d)", status);
  // Compared exactly, so valueB must be a value the plug-in stores as given, without rounding or
  // limiting it.
  if (readBack != options->valueB) return Failed("parameter %u reads back %g, not %g", options->parameter, readBack, options->valueB);
  // A difference of one bit in either channel is enough; how large the change is does not matter.
  bool differs = memcmp(leftA.data(), leftB.data(), block * sizeof(float)) != 0 ||
                 memcmp(rightA.data(), rightB.data(), block * sizeof(float)) != 0;
  if (!differs) return Failed("parameter %u = %g did not change the next block", options->parameter, options->valueB);
  return Passed("parameter %u = %g heard in the next block", options->parameter, options->valueB);
}

// Plays the state-transfer phrase on a configured instance into out (2 × total).
static OSStatus PhrasePlay(const AuHostCheckOptions *options, AuHostInstance *instance, uint64_t total, float *out) {
  // The left channel fills the first total floats of out and the right the rest. Neither event
  // sits on a block start: with 24000 frames the release at 12000 is offset 224 of its block.
  AuHostEvent events[] = {NoteOn(options, 100), NoteOff(options, total / 2)};
  return AuHostInstancePlay(instance, events, 2, total, 512, out, out + total, options->between, options->user);
}

// Compares three renders of one phrase: from the instance whose state is saved, from one that gets
// the state, and from a fresh one. The first two must match and the third must differ, so valueB
// has to sound different from the default.
AuHostCheckResult AuHostCheckStateTransfer(const AuHostCheckOptions *options) {
  constexpr uint64_t total = 24000;
  std::vector<float> source(2 * total), restored(2 * total), fresh(2 * total);
  AuHostInstance a, b, c;
  OSStatus status;
  if (!Ready(options, &a, 48000, 512, 2, &status)) return Failed("the instance did not start (%d)", status);
  status = AuHostInstanceSetParameter(&a, options->parameter, options->valueB);
  // A host's value may reach the sound and the state through the main loop.
  if (options->between) options->between(options->user);
  CFPropertyListRef state = nullptr;
  // Saved before the phrase is played, so the state describes the instance as it was when its
  // reference render began.
  if (status == noErr) status = AuHostInstanceSaveState(&a, &state);
  if (status == noErr) status = PhrasePlay(options, &a, total, source.data());
  AuHostInstanceClose(&a);
  if (status != noErr) {
    CFRelease(state);
    return Failed("saving the state or playing failed (%d)", status);
  }
  // The state outlives the instance that made it.
  if (Ready(options, &b, 48000, 512, 2, &status)) {
    status = AuHostInstanceRestoreState(&b, state);
    if (status == noErr) status = PhrasePlay(options, &b, total, restored.data());
    AuHostInstanceClose(&b);
  }
  CFRelease(state);
  // Covers a failed start as well, since Ready writes its result into the same status.
  if (status != noErr) return Failed("restoring or playing failed (%d)", status);
  if (Ready(options, &c, 48000, 512, 2, &status)) {
    status = PhrasePlay(options, &c, total, fresh.data());
    AuHostInstanceClose(&c);
  }
  if (status != noErr) return Failed("a fresh instance failed (%d)", status);
  // Silence is ruled out before the comparison, because two silent renders would match and prove
  // nothing.
  if (MeasureOf(restored.data(), 2 * total).peak == 0) return Failed("the restored instance is silent");
  // Compared byte for byte, so the phrase must render identically in every run; a free-running
  // random element in the sound would fail here.
  if (memcmp(source.data(), restored.data(), source.size() * sizeof(float)) != 0)
    return Failed("the restored instance renders differently from the one whose state it got");
  if (memcmp(fresh.data(), restored.data(), fresh.size() * sizeof(float)) == 0)
    return Failed("the restored instance sounds like a fresh one: parameter %u did not travel", options->parameter);
  return Passed("%llu frames alike after the restore", static_cast<unsigned long long>(total));
}

// Renders a phrase on a lone instance, then again in turns with a second instance that gets no
// notes. The first must sound exactly as before and the second must stay at zero, which shows
// state leaking either way. Only left channels are compared.
AuHostCheckResult AuHostCheckInstancesIndependent(const AuHostCheckOptions *options) {
  constexpr uint32_t block = 256;
  constexpr uint64_t blocks = 64;
  AuHostInstance alone, playing, silent;
  OSStatus status;
  std::vector<float> expected(blocks * block), got(blocks * block), quiet(blocks * block);
  if (!Ready(options, &alone, 48000, block, 2, &status)) return Failed("the instance did not start (%d)", status);
  AuHostEvent events[] = {NoteOn(options, 10), NoteOff(options, blocks * block / 2)};
  // The reference is finished and closed before the other two instances open, so nothing runs
  // beside it. No between function is given, here or in the turns below.
  status = AuHostInstancePlay(&alone, events, 2, blocks * block, block, expected.data(), nullptr, nullptr, nullptr);
  AuHostInstanceClose(&alone);
  if (status != noErr) return Failed("playing alone failed (%d)", status);
  if (!Ready(options, &playing, 48000, block, 2, &status)) return Failed("the instance did not start (%d)", status);
  if (!Ready(options, &silent, 48000, block, 2, &status)) {
    AuHostInstanceClose(&playing);
    return Failed("the second instance did not start (%d)", status);
  }
  // In turns, block by block, the way a host renders two tracks.
  uint64_t next = 0;
  // Does by hand what AuHostInstancePlay does, since that call would finish one instance before
  // the other got a block. The 64 blocks make 16384 frames, and the release at 8192 falls on
  // offset 0 of block 32.
  for (uint64_t i = 0; i < blocks && status == noErr; i++) {
    uint64_t start = i * block;
    for (; next < 2 && events[next].frame < start + block; next++)
      status = AuHostInstanceMidi(&playing, events[next].status, events[next].data1, events[next].data2,
                                  static_cast<uint32_t>(events[next].frame - start));
    if (status == noErr) status = AuHostInstanceRender(&playing, block, got.data() + start, nullptr);
    if (status == noErr) status = AuHostInstanceRender(&silent, block, quiet.data() + start, nullptr);
  }
  AuHostInstanceClose(&playing);
  AuHostInstanceClose(&silent);
  if (status != noErr) return Failed("rendering in turns failed (%d)", status);
  // A silent reference would match a silent render, so sound is required before the two are
  // compared.
  if (MeasureOf(expected.data(), expected.size()).peak == 0) return Failed("the note is silent");
  if (memcmp(expected.data(), got.data(), got.size() * sizeof(float)) != 0)
    return Failed("an instance rendered beside another differs from one rendered alone");
  Measure other = MeasureOf(quiet.data(), quiet.size());
  // Must be exactly zero: even a faint trace of the neighbour's note counts as a failure.
  if (other.peak != 0) return Failed("the instance that got no notes sounds (peak %g)", other.peak);
  return Passed("%llu blocks in turns, alike and silent", static_cast<unsigned long long>(blocks));
}

// The render thread of the view and parameter checks: renders blocks of a
// held note until told to stop, counting blocks and bad samples.
struct RenderLoop {
  // Shared between the check's thread, which sets stop and reads the rest, and the render thread,
  // which writes the rest. The instance and this record must both outlive the join of that thread.
  AuHostInstance *instance;
  std::atomic<bool> stop{false};
  std::atomic<uint64_t> blocks{0};
  std::atomic<bool> failed{false};
  std::atomic<bool> notFinite{false};
};

static void RenderLoopRun(RenderLoop *loop) {
  float left[256], right[256];
  while (!loop->stop.load()) {
    // A failed render ends the thread, after which blocks no longer grows; RenderMovesOn looks at
    // failed so that it does not wait out its ten seconds. The 256 frames match the maxFrames its
    // callers configure.
    if (AuHostInstanceRender(loop->instance, 256, left, right) != noErr) {
      loop->failed = true;
      return;
    }
    // Bad samples are noted but do not stop the loop, so the check still runs its full course and
    // reports them at the end.
    if (!MeasureOf(left, 256).finite || !MeasureOf(right, 256).finite) loop->notFinite = true;
    loop->blocks++;
  }
}

// Waits (running between) until the render loop has moved past seen; false
// after ten seconds without progress, the sign of a blocked render.
static bool RenderMovesOn(const AuHostCheckOptions *options, RenderLoop *loop, uint64_t seen) {
  // The steady clock keeps the limit right when the system time is changed during the wait.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Ends once the count has passed seen: with seen at 41 it returns when block 42 has been
  // rendered and measured.
  while (loop->blocks.load() <= seen) {
    if (loop->failed.load() || std::chrono::steady_clock::now() > deadline) return false;
    // Turns the main loop while waiting, so work queued for the main thread and view timers are
    // not held up by the wait itself.
    if (options->between) options->between(options->user);
    std::this_thread::yield();
  }
  return true;
}

// Opens and closes views on the calling thread while a second thread renders a held note without
// pause. Each cycle demands a finished block both while the view is open and after it closed, so a
// view that blocks the audio is caught.
AuHostCheckResult AuHostCheckViewCycles(const AuHostCheckOptions *options) {
  AuHostInstance instance;
  OSStatus status;
  if (!Ready(options, &instance, 48000, 256, 2, &status)) return Failed("the instance did not start (%d)", status);
  // Sent before the render thread starts, and the release only after it has been joined, so no
  // MIDI call runs beside a render.
  AuHostInstanceMidi(&instance, 0x90, options->key, options->velocity, 0);
  RenderLoop loop;
  loop.instance = &instance;
  std::thread renderer(RenderLoopRun, &loop);
  // A viewCycles of 0 selects the default of 100.
  uint32_t cycles = options->viewCycles ? options->viewCycles : 100;
  char error[AUHOST_ERROR_MAX] = "";
  bool good = true;
  uint32_t done = 0;
  for (; done < cycles && good; done++) {
    AuHostView view;
    if (!AuHostViewOpen(options->plugin, &instance, options->window, &view, error)) {
      good = false;
      break;
    }
    // Asks for a redraw before the wait, whose between calls give the main loop its turns while
    // audio is being rendered.
    ToolkitViewNeedsDisplay(view.view.view);
    good = RenderMovesOn(options, &loop, loop.blocks.load());
    if (!good) snprintf(error, sizeof(error), "the render did not move on while the view was open");
    // Closed whether or not the render moved on, so no view is left over when the instance closes.
    AuHostViewClose(&view);
    // Tested only while good still holds, which keeps the earlier message from being replaced by
    // this one.
    if (good && !RenderMovesOn(options, &loop, loop.blocks.load())) {
      good = false;
      snprintf(error, sizeof(error), "the render did not move on after the view closed");
    }
  }
  // Stopped and joined before the instance closes and before the function returns, as the thread
  // uses both the instance and the local loop.
  loop.stop = true;
  renderer.join();
  AuHostInstanceMidi(&instance, 0x80, options->key, 0, 0);
  AuHostInstanceClose(&instance);
  if (!good) return Failed("cycle %u: %s", done + 1, error);
  if (loop.failed.load()) return Failed("a render failed while views came and went");
  if (loop.notFinite.load()) return Failed("output not finite while views came and went");
  return Passed("%u view cycles over %llu rendered blocks", cycles, static_cast<unsigned long long>(loop.blocks.load()));
}

// One thread renders a held note while another sets a parameter as fast as it can. No set may
// fail, the render must keep going with finite output, and the last value set must be the one read
// back.
AuHostCheckResult AuHostCheckParametersWhileRendering(const AuHostCheckOptions *options) {
  AuHostInstance instance;
  OSStatus status;
  if (!Ready(options, &instance, 48000, 256, 2, &status)) return Failed("the instance did not start (%d)", status);
  AuHostInstanceMidi(&instance, 0x90, options->key, options->velocity, 0);
  RenderLoop loop;
  loop.instance = &instance;
  std::thread renderer(RenderLoopRun, &loop);
  std::atomic<bool> setFailed{false};
  std::thread setter([&] {
    for (int i = 0; i < 2000; i++) {
      // Even turns set valueB and odd ones valueA, so neighbouring sets differ. The last turn,
      // 1999, sets valueA, which makes the valueB set after the loop a real change.
      AudioUnitParameterValue value = (i & 1) ? options->valueA : options->valueB;
      if (AuHostInstanceSetParameter(&instance, options->parameter, value) != noErr) setFailed = true;
      // Gives way on every 64th set, 32 times in all, so the renderer gets a chance to run between
      // bursts even on few cores.
      if ((i & 63) == 0) std::this_thread::yield();
    }
    if (AuHostInstanceSetParameter(&instance, options->parameter, options->valueB) != noErr) setFailed = true;
  });
  // Waits for all sets first, so the block demanded next is one that finishes after the last of
  // them.
  setter.join();
  bool moved = RenderMovesOn(options, &loop, loop.blocks.load());
  loop.stop = true;
  renderer.join();
  AudioUnitParameterValue last = 0;
  // Read after both threads have ended, so no other set can come between the last one and this.
  status = AuHostInstanceGetParameter(&instance, options->parameter, &last);
  AuHostInstanceMidi(&instance, 0x80, options->key, 0, 0);
  AuHostInstanceClose(&instance);
  if (setFailed.load()) return Failed("setting parameter %u failed", options->parameter);
  if (!moved || loop.failed.load()) return Failed("the render stopped while parameters were set");
  if (loop.notFinite.load()) return Failed("output not finite while parameters were set");
  // An exact comparison, as the last set must win over the 2000 before it; valueB has to be a
  // value the plug-in keeps unchanged.
  if (status != noErr || last != options->valueB)
    return Failed("parameter %u reads back %g after the last set of %g", options->parameter, last, options->valueB);
  return Passed("2001 sets during %llu blocks", static_cast<unsigned long long>(loop.blocks.load()));
}

// Pairs the name of each check with its function. The functions share one signature and open their
// own instances, so none depends on another having run before it.
const AuHostCheck AuHostChecks[] = {
    {"block-sizes-and-rates", AuHostCheckBlockSizesAndRates},
    {"reset-during-notes", AuHostCheckResetDuringNotes},
    {"parameter-next-block", AuHostCheckParameterNextBlock},
    {"state-transfer", AuHostCheckStateTransfer},
    {"instances-independent", AuHostCheckInstancesIndependent},
    {"view-cycles", AuHostCheckViewCycles},
    {"parameters-while-rendering", AuHostCheckParametersWhileRendering},
};
// Taken from the table itself, so adding or removing a row needs no second change here.
const uint32_t AuHostCheckCount = sizeof(AuHostChecks) / sizeof(AuHostChecks[0]);
