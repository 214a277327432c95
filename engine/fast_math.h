// The engine's fast approximations of floor, exp2, log2, pow, atan and sine.
// The sound depends on their exact forms, so the render uses these and never libm.
#pragma once
#include <stdint.h>
#include <string.h>

inline uint32_t FloatBits(float x) {
  uint32_t bits;
  memcpy(&bits, &x, sizeof(bits));
  return bits;
}

inline float FloatFromBits(uint32_t bits) {
  float x;
  memcpy(&x, &bits, sizeof(x));
  return x;
}

// Floor by exponent and mantissa bits.
inline float FastFloor(float x) {
  uint32_t bits = FloatBits(x);
  int32_t exponent = static_cast<int32_t>((bits >> 23) & 0xFF);
  if (exponent >= 150) return x;  // already whole (or not finite)
  bool negative = (bits >> 31) != 0;
  if (exponent < 127) return negative && (bits & 0x7FFFFFFF) ? -1.0f : 0.0f;
  uint32_t fraction = 0x007FFFFFu >> (exponent - 127);
  if (!(bits & fraction)) return x;
  float whole = FloatFromBits(bits & ~fraction);
  return negative ? whole - 1.0f : whole;
}

// 2^x; k = floor(x) is added to the exponent of the polynomial for 2^frac.
inline float FastExp2(float x) {
  float k = FastFloor(x);
  // Outside the exponent's reach the result saturates (and NaN stays NaN),
  // so the integer conversion below is always defined.
  if (!(k > -256.0f && k < 128.0f)) return k >= 128.0f ? FloatFromBits(0x7F800000u) : k <= -256.0f ? 0.0f : x;
  float f = x - k;
  float p = ((((0.0018965006f * f + 0.008942246f) * f + 0.055867314f) * f + 0.24013901f) * f + 0.69315493f) * f +
            0.9999999f;
  return FloatFromBits(FloatBits(p) + (static_cast<uint32_t>(static_cast<int32_t>(k)) << 23));
}

// 2^x, 0 when the integer part is below -126. (Lower, the exponent field of
// the polynomial, 126 or 127, would borrow from the sign bit and give NaN.)
inline float FastExp2Guarded(float x) {
  float k = FastFloor(x);
  if (k < -126.0f) return 0.0f;
  return FastExp2(x);
}

inline float FastLog2(float x) {
  uint32_t bits = FloatBits(x);
  float e = static_cast<float>(static_cast<int32_t>((bits >> 23) & 0xFF) - 127);
  float m = FloatFromBits((bits & 0x007FFFFFu) | 0x3F800000u);
  float p = ((((((-0.009099126f * m + 0.12405455f) * m - 0.7499014f) * m + 2.6447005f) * m - 6.0268226f) * m +
              9.304538f) *
                 m -
             10.022685f) *
                m +
            8.162054f;
  return m * p + e - 3.4268389f;
}

inline float FastPow(float a, float b) { return FastExp2Guarded(b * FastLog2(a)); }

// A function's last input and result: a voice's pitch and cutoff repeat from
// piece to piece while nothing moves them, and their exponentials with them.
struct FastKept {
  bool valid;  // false in a zeroed record
  uint32_t input;
  float output;
};

// f(x), taken from kept while x repeats bit for bit.
inline float FastKeptApply(FastKept *kept, float (*f)(float), float x) {
  uint32_t bits = FloatBits(x);
  if (!kept->valid || kept->input != bits) *kept = {true, bits, f(x)};
  return kept->output;
}

// atan for |x| <= 1.
inline float FastAtanUnit(float x) {
  float x2 = x * x;
  return x * (0.9999995f + x2 * (-0.3332919f + x2 * (0.19901109f + x2 * (-0.13309622f + 0.066598296f * x2))));
}

// atan for x >= 0, with range reduction.
inline float FastAtan(float x) {
  const float halfPi = 1.5707964f;
  bool inverted = x > 1.0f;
  float a = inverted ? 1.0f / x : x;
  float r = a >= 0.5f ? 0.4636476f + FastAtanUnit((2.0f * a - 1.0f) / (a + 2.0f)) : FastAtanUnit(a);
  return inverted ? halfPi - r : r;
}

inline float FastSine(float a) {
  const float twoPi = 6.2831855f, pi = 3.1415927f, halfPi = 1.5707964f, threeHalfPi = 4.712389f;
  float sign = a < 0 ? -1.0f : 1.0f;
  float magnitude = a < 0 ? -a : a;
  float r = magnitude - twoPi * FastFloor(magnitude * 0.15915494f);
  if (r >= threeHalfPi) {
    r = twoPi - r;
    sign = -sign;
  } else if (r >= pi) {
    r = r - pi;
    sign = -sign;
  } else if (r >= halfPi) {
    r = pi - r;
  }
  float value;
  if (r < 0.7853982f) {
    float r2 = r * r;
    value = r + r * r2 * (-0.16666651f + r2 * (0.0083319545f - 0.00019490719f * r2));
  } else {
    float u = (halfPi - r) * (halfPi - r);
    value = 1.0f + u * (-0.49999887f + u * (0.041655898f - 0.0013593435f * u));
  }
  return sign * value;
}
