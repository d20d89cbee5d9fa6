// Pictures the tool set-up reads: tip and grit files as RGBA, grey planes of them, and the
// softening of a tip picture before it is scaled.
#pragma once
#include <cstdint>
#include "support/error_texts.h"
#include "support/heap.h"

struct RgbaPicture {
    HeapArray<uint8_t> pixels;  // width x height x 4 bytes, R G B A
    int32_t width = 0;
    int32_t height = 0;
};

struct GreyPicture {
    HeapArray<uint8_t> pixels;  // width x height bytes
    int32_t width = 0;
    int32_t height = 0;
};

// Reads a picture file through the codecs into RGBA (metafiles come back opaque); false when the
// file cannot be read or memory is short.
bool readRgbaPictureFile(const char *path, RgbaPicture &out);

// 8-bit grey of an RGBA picture: (77 red + 150 green + 29 blue) >> 8, alpha ignored. Leaves `out`
// empty when memory is short.
void greyFromRgba(const uint8_t *rgba, int32_t width, int32_t height, GreyPicture &out);
// The same into a caller's buffer of width x height bytes.
void greyFromRgba(const uint8_t *rgba, int32_t width, int32_t height, uint8_t *grey);

// "Value Blur" on a width x height RGBA picture in place (reads and writes the same picture), with
// the first strength at 0 and the second at `secondPerMille` (0..1000).
void valueBlurInPlace(uint8_t *source, uint8_t *rgba, int32_t width, int32_t height, int32_t secondPerMille);

// Builds the brush tip: the picture tip from tipFile turned by angle (the _ORIGINAL route when
// original is set), or the round tip when there is no picture; failures leave error_text::SetBrushShape.
void buildBrushShape(const char *tipFile, int32_t angle, bool original);
