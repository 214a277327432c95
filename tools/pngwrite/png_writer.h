// PNG encoder for the build tools: an image of colour words (red bits 0-7,
// green 8-15, blue 16-23, alpha 24-31) to PNG bytes, and to a file.
#pragma once
#include <stdint.h>

#include <vector>

// Colour types the encoder writes, as they appear in IHDR.
constexpr uint8_t PNG_COLOUR_TYPE_RGB = 2;
constexpr uint8_t PNG_COLOUR_TYPE_PALETTE = 3;
constexpr uint8_t PNG_COLOUR_TYPE_RGBA = 6;

// The colour type an image gets: a palette when allowed and the image has at
// most 256 distinct colour words, else RGB when every alpha is 255, else RGBA.
uint8_t PNGColourTypeChoose(const uint32_t *pixels, int width, int height, bool allowPalette);

// Encodes width × height pixels, rows top to bottom without gaps, at bit depth
// 8 in the colour type above, rows filtered one by one and compressed at zlib
// level 9. The same pixels always give the same bytes. False (out cleared)
// when a side is below 1 or zlib fails.
bool PNGEncode(const uint32_t *pixels, int width, int height, bool allowPalette, std::vector<uint8_t> *out);

// PNGEncode written to path; false when encoding or writing failed.
bool PNGWriteFile(const char *path, const uint32_t *pixels, int width, int height, bool allowPalette);
