// The draw surface (the editor's 32-bit pixel buffer) and its solid fills,
// outlines, rounded fills and pop-up shadows, in pixels and in design units.
#pragma once
#include <stdint.h>

// Rows follow each other without gaps: pixel (x, y) is pixels[x + y × width].
// The memory belongs to the platform layer; the surface never frees it.
struct DrawSurface {
  int width;
  int height;
  uint32_t *pixels;
};

// Fills in pixels, clipped to the surface, every pixel through the blend rule.
void DrawFillRect(DrawSurface *surface, int x, int y, int w, int h, uint32_t colour);
// Four anti-aliased quarter-disc corners; radius ≤ 0 is a plain fill.
void DrawFillRoundedRect(DrawSurface *surface, int x, int y, int w, int h, uint32_t colour, int radius);
// Four bars of lineWidth pixels inside the rectangle's edge.
void DrawRectOutlinePixels(DrawSurface *surface, int x, int y, int w, int h, uint32_t colour, int lineWidth);

// The same in design units at the current UI scale (UISettings.UIScale). Each value
// is converted on its own; w and h of the outlines and the radius of the
// rounded fill as unsigned values.
void DrawFillRectScaled(DrawSurface *surface, int x, int y, int w, int h, uint32_t colour);
void DrawFillRoundedRectScaled(DrawSurface *surface, int x, int y, int w, int h, uint32_t colour, int radius);
// The rectangle in design units, the line width in pixels.
void DrawRectOutline(DrawSurface *surface, int x, int y, int w, int h, uint32_t colour, int lineWidth);
// A one-pixel frame just outside the rectangle (design units).
void DrawRectOutlineOutside(DrawSurface *surface, int x, int y, int w, int h, uint32_t colour);
// The drop shadow of a pop-up (design units): two bars 3 units thick, 3 units
// right of and below the rectangle, in the pop-up shadow colour.
void DrawPopupShadow(DrawSurface *surface, int x, int y, int w, int h);
