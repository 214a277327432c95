// The editor's FFT: builds the twiddle table by rotation and the bit-reversal
// table, and runs the iterative radix-2 butterflies.
#include "ui/fft.h"

#include <math.h>
#include <stdlib.h>

// Builds and runs a radix-2 plan. Initialising frees what the plan holds, fills new tables and
// stores them only when both allocations succeeded, so a failed build leaves an empty plan that
// execution skips. Execution copies the input in bit-reversed order, then combines it in place. A
// new plan needs null pointers before its first initialisation, because they are freed.
void FftPlanDestroy(FftPlan *plan) {
  free(plan->twiddles);
  free(plan->bitReverse);
  plan->twiddles = nullptr;
  plan->bitReverse = nullptr;
  plan->size = 0;
  plan->log2Size = -1;
}

bool FftPlanInitialise(FftPlan *plan, int32_t size) {
  FftPlanDestroy(plan);
  // A power of two shares no bit with its predecessor: 8 & 7 is 0, but 6 & 5 is 4.
  if (size < 0 || (size & (size - 1)) != 0) return false;
  if (size == 0) return true;
  int32_t log2Size = 0;
  while ((int32_t{1} << (log2Size + 1)) <= size && log2Size < 30) log2Size++;
  int32_t half = size / 2;
  // A one-point plan has no twiddles; keep one zeroed entry so the pointer is real.
  FftComplex *twiddles = static_cast<FftComplex *>(calloc(half > 0 ? half : 1, sizeof(FftComplex)));
  uint64_t *bitReverse = static_cast<uint64_t *>(calloc(size, sizeof(uint64_t)));
  if (!twiddles || !bitReverse) {
    free(twiddles);
    free(bitReverse);
    return false;
  }
  twiddles[0] = {1.0f, 0.0f};
  if (half > 1) {
    float angle = -2.0f * static_cast<float>(M_PI) / static_cast<float>(size);
    FftComplex step = {cosf(angle), sinf(angle)};
    twiddles[1] = step;
    for (int32_t k = 2; k < half; k++) {
      FftComplex p = twiddles[k - 1];
      twiddles[k] = {p.re * step.re - p.im * step.im, p.re * step.im + p.im * step.re};
    }
  }
  for (int32_t i = 0; i < size; i++) {
    // For size 8, index 3 (011) becomes 6 (110).
    uint64_t reversed = 0;
    for (int32_t bit = 0; bit < log2Size; bit++)
      if (i >> bit & 1) reversed |= uint64_t{1} << (log2Size - 1 - bit);
    bitReverse[i] = reversed;
  }
  plan->size = size;
  plan->log2Size = log2Size;
  plan->twiddles = twiddles;
  plan->bitReverse = bitReverse;
  return true;
}

void FftPlanExecute(const FftPlan *plan, const FftComplex *input, FftComplex *output) {
  int32_t n = plan->size;
  if (n <= 0 || !plan->twiddles || !plan->bitReverse) return;
  for (int32_t i = 0; i < n; i++) output[i] = input[plan->bitReverse[i]];
  int32_t mask = n / 2 - 1;
  int32_t shift = plan->log2Size;
  for (int32_t span = 1; span < n; span *= 2, shift--) {
    for (int32_t j = 0; j < n; j++) {
      if (j & span) continue;
      // For n 8 the mask is 3: span 2 uses factors 0 and 2, span 4 uses 0 to 3.
      FftComplex w = plan->twiddles[mask & (j << (shift - 1))];
      FftComplex u = output[j + span];
      FftComplex t = {u.re * w.re - u.im * w.im, u.re * w.im + u.im * w.re};
      // Written first, because it still needs the old output[j].
      output[j + span] = {output[j].re - t.re, output[j].im - t.im};
      output[j] = {output[j].re + t.re, output[j].im + t.im};
    }
  }
}
