// Clamping a value to a closed range, for numbers of any kind.
// A NaN reads as the lower bound, so a bad value can never pass the range.
#pragma once

template <typename T>
inline T Clamp(T x, T lo, T hi) {
  return x >= lo ? (x <= hi ? x : hi) : lo;
}
