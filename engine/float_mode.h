// The processor's floating-point mode around a render: subnormal inputs read
// as zero and subnormal results are flushed, and the caller's mode comes back.
#pragma once
#include <stdint.h>

#if defined(__x86_64__) || defined(__SSE__)
#include <xmmintrin.h>
#endif

// The control register as the caller had it.
struct FloatMode {
  uint64_t bits;
};

// The flushing bits of the control register. x86: MXCSR bits 15 (flush to
// zero) and 6 (denormals are zero); arm64: FPCR bit 24 (flush to zero, which
// covers inputs as well).
#if defined(__x86_64__) || defined(__SSE__)
constexpr uint64_t FLOAT_MODE_FLUSH = (1u << 15) | (1u << 6);
#elif defined(__aarch64__)
constexpr uint64_t FLOAT_MODE_FLUSH = 1ull << 24;
#else
constexpr uint64_t FLOAT_MODE_FLUSH = 0;
#endif

inline FloatMode FloatModeCurrent() {
#if defined(__x86_64__) || defined(__SSE__)
  return {_mm_getcsr()};
#elif defined(__aarch64__)
  uint64_t fpcr;
  __asm__ __volatile__("mrs %0, fpcr" : "=r"(fpcr));
  return {fpcr};
#else
  return {0};
#endif
}

inline void FloatModeRestore(FloatMode mode) {
#if defined(__x86_64__) || defined(__SSE__)
  _mm_setcsr(static_cast<unsigned int>(mode.bits));
#elif defined(__aarch64__)
  __asm__ __volatile__("msr fpcr, %0" : : "r"(mode.bits));
#else
  (void)mode;
#endif
}

// Turns flushing on; returns the mode to restore afterwards.
inline FloatMode FloatModeEnterFlush() {
  FloatMode caller = FloatModeCurrent();
  FloatModeRestore({caller.bits | FLOAT_MODE_FLUSH});
  return caller;
}
