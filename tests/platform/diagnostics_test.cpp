// The diagnostics dump of a real instance and the report command's message,
// and the counting allocator's counters and report.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <thread>
#include <vector>

#include "base/counting_allocator.h"
#include "engine/diagnostics.h"
#include "engine/instance.h"
#include "engine/render.h"
#include "platform/toolkit/headless/headless.h"
#include "tests/support/instance_fixture.h"

namespace {

// Checks the byte layout of the diagnostics dump against live memory, the alert raised by the
// report command, and the bookkeeping of the counting allocator. The fixture's tests work on a
// live instance and read dialogs back from the headless toolkit. The allocator tests share
// process-wide counters, so two of them compare with a reading taken at their start, while the
// report test expects absolute numbers.
class DiagnosticsTest : public LiveInstanceTest {
 protected:
  void TearDown() override {
    LiveInstanceTest::TearDown();
    // Runs after the base teardown, so dialogs recorded up to that point are cleared too.
    ToolkitHeadlessReset();
  }
  uint32_t Word(const MemoryStream &dump, uint64_t at) {
    // Copying four bytes lets the offset be unaligned. The value is in host byte order, and the
    // caller must keep at + 4 within the dump.
    uint32_t value;
    memcpy(&value, dump.data + at, 4);
    return value;
  }
};

}  // namespace

TEST_F(DiagnosticsTest, DumpHoldsTheHeaderTheRenderStateAndTheInstance) {
  // Without a render state the instance record follows the header directly.
  MemoryStream bare = {};
  ASSERT_TRUE(DiagnosticsDumpBuild(instance, &bare));
  // The 16 header bytes are two 32-bit words at offsets 0 and 4 and an eight-byte name at offset
  // 8.
  EXPECT_EQ(bare.position, 16 + sizeof(MyPlugin));
  MemoryStreamFree(&bare);

  float out[64];
  instance->sampleRate = 48000;
  // 24000 samples at 48000 per second make half a second per beat, or 120 BPM.
  instance->samplesPerBeat = 24000;
  SynthRender(instance, out, 32);  // makes the render state
  ASSERT_NE(instance->renderState, nullptr);
  MemoryStream dump = {};
  ASSERT_TRUE(DiagnosticsDumpBuild(instance, &dump));
  EXPECT_EQ(Word(dump, 0), 10000u);
  EXPECT_EQ(Word(dump, 4), 0x5be18640u);
  // Seven letters and the written-out zero make eight bytes, so the padding is compared as well.
  EXPECT_EQ(memcmp(dump.data + 8, "Solvane\0", 8), 0);
  // An assertion, because the comparisons below read this many bytes and would run past a shorter
  // dump.
  ASSERT_EQ(dump.position, 16 + sizeof(SynthRenderState) + sizeof(MyPlugin));
  EXPECT_EQ(memcmp(dump.data + 16, instance->renderState, sizeof(SynthRenderState)), 0);
  // The comparison is with the instance as it is now, so nothing may change it after the dump is
  // built.
  EXPECT_EQ(memcmp(dump.data + 16 + sizeof(SynthRenderState), instance, sizeof(MyPlugin)), 0);
  MemoryStreamFree(&dump);
}

TEST_F(DiagnosticsTest, ReportCommandOnlyTellsTheUser) {
  ToolkitHeadlessExpectAlert(0);
  // The count before the call is also the index of the next dialog, whatever was shown earlier.
  uint64_t before = ToolkitHeadlessDialogCount();
  BugReportShow(instance);
  ASSERT_EQ(ToolkitHeadlessDialogCount(), before + 1);
  EXPECT_EQ(ToolkitHeadlessDialogAt(before)->message, "The bug reporter is not yet available on this platform.");
  EXPECT_EQ(ToolkitHeadlessUnexpectedCount(), 0u);
}

TEST(CountingAllocator, CountsWhatIsOutstanding) {
  CountingAllocatorTotals start = CountingAllocatorRead();
  auto delta = [&]() {
    CountingAllocatorTotals now = CountingAllocatorRead();
    return std::make_pair(now.count - start.count, now.size - start.size);
  };
  void *a = CountingAllocate(100);
  void *b = CountingAllocate(28);
  ASSERT_TRUE(a && b);
  memset(a, 1, 100);
  CountingFree(a);
  // 100 + 28 - 100 leaves 28 bytes in one block.
  EXPECT_EQ(delta(), std::make_pair(1, int64_t{28}));
  b = CountingReallocate(b, 300);  // count unchanged, total + 272
  ASSERT_NE(b, nullptr);
  memset(b, 2, 300);
  EXPECT_EQ(delta(), std::make_pair(1, int64_t{300}));
  EXPECT_EQ(CountingReallocate(b, 0), nullptr);  // freed
  EXPECT_EQ(delta(), std::make_pair(0, int64_t{0}));

  // A request for nothing yields null and leaves both counters alone, so null does not by itself
  // mean that memory ran out.
  EXPECT_EQ(CountingAllocate(0), nullptr);
  EXPECT_EQ(CountingAllocateZeroed(0, 4), nullptr);
  EXPECT_EQ(CountingAllocateZeroed(4, 0), nullptr);
  EXPECT_EQ(CountingReallocate(nullptr, 0), nullptr);
  CountingFree(nullptr);
  EXPECT_EQ(delta(), std::make_pair(0, int64_t{0}));

  // The zeroed allocation counts its element size once, whatever the count.
  uint8_t *z = static_cast<uint8_t *>(CountingAllocateZeroed(3, 10));
  ASSERT_NE(z, nullptr);
  for (int i = 0; i < 30; i++) EXPECT_EQ(z[i], 0);
  EXPECT_EQ(delta(), std::make_pair(1, int64_t{10}));
  void *r = CountingReallocate(nullptr, 5);  // as allocate
  EXPECT_EQ(delta(), std::make_pair(2, int64_t{15}));
  // Takes off the same 10 that was added, not 3 * 10, or the total would not return to zero.
  CountingFree(z);
  CountingFree(r);
  EXPECT_EQ(delta(), std::make_pair(0, int64_t{0}));
}

TEST(CountingAllocator, CountersHoldUnderThreads) {
  CountingAllocatorTotals start = CountingAllocatorRead();
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; t++)
    threads.emplace_back([]() {
      for (int i = 0; i < 5000; i++) {
        // Sizes run from 1 to 64 and never reach 0, which would return null. The reallocation to 7
        // then shrinks some blocks and grows others.
        void *p = CountingAllocate(static_cast<size_t>(i % 64 + 1));
        p = CountingReallocate(p, 7);
        CountingFree(p);
      }
    });
  for (std::thread &thread : threads) thread.join();
  CountingAllocatorTotals end = CountingAllocatorRead();
  // 40000 rounds across eight threads must cancel out exactly; a single lost update would leave a
  // difference.
  EXPECT_EQ(end.count, start.count);
  EXPECT_EQ(end.size, start.size);
}

TEST(CountingAllocator, ReportPrintsBothCountersToStandardError) {
  // Each test runs in a process of its own, so this block is the only one outstanding.
  void *kept = CountingAllocate(28);
  testing::internal::CaptureStderr();
  CountingAllocatorReport();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "outstandingAllocationCount: 1; outstandingAllocationSize: 28\n");
  CountingFree(kept);
}
