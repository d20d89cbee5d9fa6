// Picture files for the host: the rules behind the reading, writing and conversion exports that
// are worth naming on their own (resolution arithmetic, sizes of thumbnails and web pictures, the
// resampling mode of the resized fetch).
#pragma once
#include <cstdint>

#include "platform/codecs/codec.h"

namespace files {

// dpi from a header's resolution value and unit code, per kind (the value is unsigned; every
// conversion truncates toward zero); 72 for units and kinds without a rule.
int32_t dpiFromRecord(codec::FileKind kind, uint32_t value, int32_t unit);
// 95..97 -> 96, 149..151 -> 150, 199..201 -> 200, 299..301 -> 300, 449..451 -> 450,
// 599..601 -> 600, anything else -> 72.
int32_t snapDpi(int64_t dpi);
// trunc(dpi x 39.3700787): pixels per metre.
uint32_t pixelsPerMetre(int32_t dpi);

// The resampling mode of PLX_GetResizedNewRGBA24: bicubic (17) when any side is below 5, else
// Lanczos3 (8).
int32_t resizedFetchMode(int32_t sourceWidth, int32_t sourceHeight, int32_t width, int32_t height);

struct Size {
    int32_t width = 0, height = 0;
};
// The thumbnail's size for a w x h picture: the longer side becomes `size`.
Size thumbnailSize(int32_t w, int32_t h, int32_t size);
// The web picture's size for a w x h picture within mw x mh (never enlarged).
Size webPictureSize(int32_t w, int32_t h, int32_t mw, int32_t mh);

// Writes an RGBA32 picture the way PLX_WriteToFileRGBA32 does (".png", ".tga", ".tif"); its result.
int32_t writeRGBA32File(const uint8_t *data, int32_t width, int32_t height, const char *path, const char *extension,
                        int32_t dpi);

// Extension test without regard to case (".png" matches ".PNG").
bool sameExtension(const char *extension, const char *wanted);

}  // namespace files
