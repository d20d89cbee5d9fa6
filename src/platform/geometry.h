// Exact whole-picture geometry on interleaved 8-bit pictures: crops, quarter turns, flips, the
// offset transform and seam carving.
#pragma once
#include <cstddef>
#include <cstdint>

namespace platform {

// Every routine takes pictures of bytesPerPixel (1..8) bytes a pixel with rows rowBytes apart and
// returns false, leaving its output untouched, for null buffers, bad sizes or rows shorter than
// their pixels.

// Cuts columns left..right-1 and rows top..bottom-1 out of the source into a packed target of
// (right - left) x (bottom - top) pixels with rows targetRowBytes apart. False unless the rectangle
// is non-empty and inside the source.
bool cropImage(const uint8_t *source, int32_t width, int32_t height, size_t sourceRowBytes, int32_t left,
               int32_t top, int32_t right, int32_t bottom, int32_t bytesPerPixel, uint8_t *target,
               size_t targetRowBytes);

// Quarter turns. Code 0 turns clockwise (right), 2 counter-clockwise (left), 1 a half turn. The
// target is height x width pixels for codes 0 and 2, width x height for 1.
bool quickRotateImage(const uint8_t *source, int32_t width, int32_t height, size_t sourceRowBytes,
                      int32_t code, int32_t bytesPerPixel, uint8_t *target, size_t targetRowBytes);

// Mirrors in place, left-right or top-bottom.
bool flipImageHorizontal(uint8_t *image, int32_t width, int32_t height, size_t rowBytes, int32_t bytesPerPixel);
bool flipImageVertical(uint8_t *image, int32_t width, int32_t height, size_t rowBytes);

// How the offset transform fills the pixels that no source pixel reaches.
enum OffsetEdge : int32_t {
    kOffsetFillColour = 1,  // the fill colour (also every value not listed here)
    kOffsetWrap = 2,        // the picture wraps around like a tile
    kOffsetRepeatEdge = 3,  // the nearest edge pixel repeats
};

// Moves a width x height RGBA32 picture by (dx, dy) into a target of the same size. `fill` is the
// fill colour packed with red in the lowest byte and alpha in the highest.
bool offsetImageRGBA32(const uint8_t *source, uint8_t *target, int32_t width, int32_t height, int32_t dx,
                       int32_t dy, int32_t edge, uint32_t fill);

// Changes the width of a width x height RGBA32 picture by deltaWidth columns by seam carving:
// vertical seams of least energy (colour and alpha gradients) are removed, or duplicated when
// deltaWidth is positive. A weight map (16-bit levels, weightRow values a row, or null) marks
// protected pixels: a level of 0 adds `weightStrength` x 8 to the energy, 65535 adds nothing, so
// seams go around protected areas; pixels outside the map's weightColumns x weightRows count as
// unprotected. The target holds (width + deltaWidth) x height pixels with rows targetRowBytes apart.
// False when the new width would be below 1 or above twice the width.
bool seamCarveRGBA32(const uint8_t *source, int32_t width, int32_t height, size_t sourceRowBytes,
                     const uint16_t *weightMap, int32_t weightColumns, int32_t weightRows, uint8_t *target,
                     size_t targetRowBytes, int32_t deltaWidth, int32_t weightStrength);

}  // namespace platform
