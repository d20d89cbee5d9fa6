// PNG pictures of 16-bit RGBA samples, in memory: layers saved without losing depth, and read back
// from any PNG (8-bit samples widened by << 8, as the engine widens 8-bit values everywhere).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/heap.h"

namespace platform {

// Encodes height rows of width RGBA pixels (four native 16-bit values each, rows `stride` values
// apart) as a 16-bit RGBA PNG. compressionLevel is zlib's 0..9.
bool encodePng16(const uint16_t *pixels, int32_t width, int32_t height, size_t stride, int compressionLevel,
                 std::vector<uint8_t> &out);

struct Picture16 {
    HeapArray<uint16_t> pixels;  // height rows of width x 4 values
    int32_t width = 0, height = 0;
};
// Decodes any PNG to 16-bit RGBA. Refused before anything is allocated when the header claims
// more than maxPixels pixels or a side above 65535. Never throws.
bool decodePng16(const uint8_t *data, size_t size, int64_t maxPixels, Picture16 &out);

// Reads only the header's width, height and bit depth; false for anything that is not a PNG.
bool pngHeader(const uint8_t *data, size_t size, int32_t &width, int32_t &height, int32_t &bitDepth);

}  // namespace platform
