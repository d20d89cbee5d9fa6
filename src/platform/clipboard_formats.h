// The picture formats the engine puts on and takes off the desktop clipboard: a 32-bit
// device-independent bitmap (a BMP file, alpha in the fourth byte of each pixel) and a PNG written
// for speed rather than size, plus the alpha convention other programs expect of 32-bit bitmaps.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/codecs/codec.h"

namespace platform {

// Before a rectangle or host buffer goes out: an all-opaque picture is written with every alpha byte
// 0 (many programs leave the fourth byte 0 for opaque pictures), an all-transparent (or empty)
// picture gets alpha 1 in its first pixel so that it is not taken as opaque, anything else is left
// as it is. Works in place on `pixelCount` RGBA32 pixels.
void applyOutgoingAlphaConvention(uint8_t *rgba, size_t pixelCount);
// After a picture comes in: when every alpha byte is 0, the picture is opaque (every alpha 255).
void applyIncomingAlphaConvention(uint8_t *rgba, size_t pixelCount);

// A BMP file of a width x height RGBA32 picture: BITMAPINFOHEADER, 32 bits a pixel, no compression,
// bottom row first, blue-green-red-alpha bytes. The alpha bytes are written as they are. Empty for
// bad sizes or more than 4 GiB of pixels.
std::vector<uint8_t> encodeDIB32(const uint8_t *rgba, int32_t width, int32_t height);

// A PNG (colour type 6, 8 bits) of a width x height RGBA32 picture at a fast deflate level; large
// pictures are compressed in row bands on several threads and joined into one stream. Empty for bad
// sizes or when memory runs out.
std::vector<uint8_t> encodeFastPNG(const uint8_t *rgba, int32_t width, int32_t height);

// Reads a PNG in the banded form encodeFastPNG writes, inflating the bands side by side (checked
// against the stream's own checksum). False for any other PNG, which the general reader takes.
bool decodeFastPNG(const uint8_t *png, size_t size, codec::Picture &out);

}  // namespace platform
