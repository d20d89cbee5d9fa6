// The arithmetic of pasting a picture onto the canvas: where its visible part lands, how large it
// becomes when its longer side is fitted to a size, and how large a turned picture is.
#pragma once
#include <cstdint>

namespace paste {

struct Placement {
    bool visible = false;              // false: nothing of the picture lies on the canvas
    bool clipped = false;              // some side was cut
    int32_t canvasX = 0, canvasY = 0;  // where the visible part starts on the canvas
    int32_t width = 0, height = 0;     // size of the visible part
    int32_t offsetX = 0, offsetY = 0;  // where the picture lies in the visible part (min(x, 0), min(y, 0))
};

// A w x h picture at (x, y) on a canvasWidth x canvasHeight canvas: the visible part starts at
// (max(x, 0), max(y, 0)); its width is canvasWidth - max(x, 0) when x + w passes the right edge,
// else w + min(x, 0) (rows likewise).
Placement placePicture(int32_t x, int32_t y, int32_t w, int32_t h, int32_t canvasWidth, int32_t canvasHeight);

struct Size {
    int32_t width = 0, height = 0;
};
// The longer side becomes `target`: m = target / width when width > height, else target / height;
// sides max(1, trunc(side x m)). The size itself when m is exactly 1.
Size fitLongerSide(int32_t width, int32_t height, int32_t target);

// The bounding size of a w x h picture turned by `radians`.
Size rotatedSize(int32_t width, int32_t height, double radians);

// An angle in hundredths of a degree to radians, the way pastes convert it.
inline double pasteRadians(int32_t hundredths) { return hundredths * 0.01 * 0.0174532925; }
// Angles that turn nothing.
inline bool turnsPicture(int32_t hundredths) { return hundredths != 0 && hundredths != 36000; }

// Centre flag 1: (x, y) names the picture's centre; halves round toward zero.
inline void centreOn(int32_t &x, int32_t &y, int32_t width, int32_t height) {
    x -= width / 2;
    y -= height / 2;
}

}  // namespace paste
