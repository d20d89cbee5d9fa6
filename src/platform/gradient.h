// Linear and radial colour gradients over colour stops, written into RGBA pictures. Colours are
// interpolated in floating point and quantised with a fixed 4 x 4 ordered dither, so long, gentle
// gradients show no steps; a position exactly on a stop gives the stop's bytes exactly.
#pragma once
#include <cstddef>
#include <cstdint>

namespace platform {

// A stop: a position in percent along the gradient and its colour, bytes in the order the engine
// packs them (blue, green, red, alpha).
struct GradientStop {
    double position = 0;
    uint8_t blue = 0, green = 0, red = 0, alpha = 0;
};

// Pixel (x, y) sits at percent 100 x ((x, y) - (x1, y1)) . (d) / |d|^2 along d = (x2, y2) - (x1, y1);
// before the first stop it takes the first stop's colour, after the last the last one's. Stops
// must be in ascending order of position. Rows run in parallel; the result does not depend on the
// thread count. False (picture untouched) for bad arguments, no stops, stops out of order or a
// start point equal to the end point.
bool gradientFillLinear(uint8_t *rgba, int32_t width, int32_t height, size_t rowBytes, double x1, double y1, double x2,
                        double y2, const GradientStop *stops, int32_t count);

// The same with pixel (x, y) at percent 100 x distance to (cx, cy) / radius. False for a radius
// that is not above 0.
bool gradientFillRadial(uint8_t *rgba, int32_t width, int32_t height, size_t rowBytes, double cx, double cy,
                        double radius, const GradientStop *stops, int32_t count);

}  // namespace platform
