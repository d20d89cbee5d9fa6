// Filled shapes on 8-bit pictures of 3 (RGB) or 4 (RGBA) bytes a pixel: solid rectangles and
// ellipses with an antialiased rim. Shapes are clipped to the picture.
#pragma once
#include <cstddef>
#include <cstdint>

namespace platform {

// The bytes a shape paints, one for each channel of the picture (red, green, blue[, alpha]).
struct ShapeColour {
    uint8_t channel[4] = {};
};

// Fills columns left..right and rows top..bottom, both ends included, with the colour. False for
// bad arguments or an inverted rectangle (left > right or top > bottom); true otherwise, also when
// nothing of the rectangle lies on the picture.
bool fillRect(uint8_t *pixels, int32_t bytesPerPixel, int32_t width, int32_t height, size_t rowBytes, int32_t left,
              int32_t top, int32_t right, int32_t bottom, ShapeColour colour);

// Fills the ellipse with centre (cx, cy) and radii rx, ry (pixel centres at integer coordinates; a
// pixel whose square lies wholly inside gets the colour). Pixels on the rim are mixed with what
// they held by the part of their square inside the ellipse (64 samples a pixel), channel by channel:
// on a buffer cleared to the colour with alpha 0 the rim keeps the colour and its alpha carries the
// coverage; on black it becomes a darker shade. Without antialiasing a pixel is inside when its
// centre is. Rows run in parallel; the result does not depend on the thread count. False for bad
// arguments or radii below 1.
bool fillEllipse(uint8_t *pixels, int32_t bytesPerPixel, int32_t width, int32_t height, size_t rowBytes, int32_t cx,
                 int32_t cy, int32_t rx, int32_t ry, ShapeColour colour, bool antialias);

}  // namespace platform
