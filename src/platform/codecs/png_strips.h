// The PNG line writer for large pictures: rows gathered into strips of about half a megabyte,
// each strip filtered (per row, the filter whose bytes have the smallest sum of magnitudes) and
// compressed on its own thread, zlib level 4 with the filtered-data strategy, primed with the
// 32 KiB that precede it so that matches reach back across strip edges. A strip ends on a byte
// boundary (a sync flush), so the strips join into one zlib stream; each becomes one IDAT chunk.
// Strip edges depend only on the row size, so the file is the same on any thread count.
#pragma once
#include <cstdint>
#include <cstdio>

#include "platform/codecs/codec.h"

namespace codec::pngstrips {

// Pictures of at least this many pixels go through the strips; smaller ones are written by libpng
// at its defaults (they take a fraction of a second either way, and keep their earlier bytes).
constexpr int64_t kFromPixels = int64_t(1) << 22;
inline bool suits(int32_t width, int32_t height) { return int64_t(width) * int64_t(height) >= kFromPixels; }

// Filtered bytes a strip holds (whole rows, at least one).
constexpr size_t kStripBytes = size_t(512) << 10;

struct Encoder;
// Writes the signature, IHDR (8 bits a channel, colour type 2 for 3 channels, 6 for 4) and pHYs
// when resolution is given. Null when the arguments are bad, memory is short or writing fails.
Encoder *begin(FILE *file, int32_t width, int32_t height, int32_t channels, const Resolution *resolution,
               size_t stripBytes = kStripBytes) noexcept;
// One row of width x channels bytes, top row first. False once anything has failed.
bool addRow(Encoder *encoder, const uint8_t *row) noexcept;
// Writes what is left and IEND, and frees the encoder; true when every row came and all went well.
bool end(Encoder *encoder) noexcept;

}  // namespace codec::pngstrips
