// The editor's FFT: a radix-2 plan (rotated twiddle factors, bit-reversal
// indices) and the complex transform the harmonic previews run on every paint.
#pragma once
#include <stdint.h>

struct FftComplex {
  float re, im;
};

// The editor's plan has PREVIEW_FFT_SIZE points once the editor is open.
constexpr int32_t PREVIEW_FFT_SIZE = 128;

struct FftPlan {
  int32_t size;          // N; 0 while no plan is built
  int32_t log2Size;      // floor(log2 N), -1 for N = 0
  FftComplex *twiddles;  // N / 2 factors, twiddle k = e^(-2 pi i k / N)
  uint64_t *bitReverse;  // N indices: i with its lowest log2 N bits reversed
};

// Fills the plan for N points, freeing any arrays it held. N must be 0 or a
// power of two (other sizes would read past the ends of the arrays); false,
// with an empty plan, for any other size or when allocation fails.
bool FftPlanInitialise(FftPlan *plan, int32_t size);
// Frees the arrays; the plan becomes empty (size 0, log2 -1).
void FftPlanDestroy(FftPlan *plan);
// Complex FFT of the plan's N points from input into output; input is left
// untouched and must not be output. An empty plan writes nothing.
void FftPlanExecute(const FftPlan *plan, const FftComplex *input, FftComplex *output);
