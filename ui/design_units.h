// Design units: the coordinate space of the interface file and of the skin at
// 100 %, and their conversion to pixels at a UI scale percent.
#pragma once
#include <stdint.h>

// design × scale / 100: a 32-bit multiplication (wrapping, as the machine
// word does) followed by signed division truncating toward zero.
inline int DesignToPixels(int design, int scale) {
  return static_cast<int>(static_cast<uint32_t>(design) * static_cast<uint32_t>(scale)) / 100;
}

// The same with the value taken as unsigned: a negative length becomes a very
// large one, which the fills then cut at the surface's edge.
inline int DesignToPixelsUnsigned(int design, int scale) {
  return static_cast<int>(static_cast<uint32_t>(design) * static_cast<uint32_t>(scale) / 100u);
}

// pixels × 100 / scale, for pointer positions. A scale of 0 or less counts as
// 100 so that no division can fault.
inline int DesignFromPixels(int pixels, int scale) {
  if (scale <= 0) scale = 100;
  return static_cast<int>(static_cast<uint32_t>(pixels) * 100u) / scale;
}
