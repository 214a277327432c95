// BoxRect, a rectangle as left, right, top, bottom (right and bottom
// exclusive), its set operations, and the two interpolations of styled boxes.
#pragma once
#include <math.h>

struct BoxRect {
  int left, right, top, bottom;
};

// May be empty: right ≤ left or bottom ≤ top.
inline BoxRect RectIntersect(BoxRect a, BoxRect b) {
  return BoxRect{a.left > b.left ? a.left : b.left, a.right < b.right ? a.right : b.right,
                 a.top > b.top ? a.top : b.top, a.bottom < b.bottom ? a.bottom : b.bottom};
}

inline BoxRect RectBound(BoxRect a, BoxRect b) {
  return BoxRect{a.left < b.left ? a.left : b.left, a.right > b.right ? a.right : b.right,
                 a.top < b.top ? a.top : b.top, a.bottom > b.bottom ? a.bottom : b.bottom};
}

// Each edge of a plus the same edge of d: per-edge offsets.
inline BoxRect RectAdd(BoxRect a, BoxRect d) {
  return BoxRect{a.left + d.left, a.right + d.right, a.top + d.top, a.bottom + d.bottom};
}

inline BoxRect RectTranslate(BoxRect a, int dx, int dy) {
  return BoxRect{a.left + dx, a.right + dx, a.top + dy, a.bottom + dy};
}

inline bool RectEqual(BoxRect a, BoxRect b) {
  return a.left == b.left && a.right == b.right && a.top == b.top && a.bottom == b.bottom;
}

// The right and bottom edges are outside.
inline bool RectContains(BoxRect a, int x, int y) {
  return a.left <= x && x < a.right && a.top <= y && y < a.bottom;
}

inline float Lerp(float a, float b, float t) { return a + (b - a) * t; }

// Interpolates the squares: the squared gradient mode.
inline float LerpSquared(float a, float b, float t) { return sqrtf(a * a + (b * b - a * a) * t); }
