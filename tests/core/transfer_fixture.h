// Shared helpers of the transfer tests: planes that weight masked writes, and host buffers.
#pragma once
#include <cstdint>
#include <vector>

#include "canvas_fixture.h"
#include "support/heap.h"

class TransferTest : public CanvasTest {
protected:
    // Every mask level of the canvas set to `level` (the mask is enabled by the canvas setup).
    static void setMaskLevels(uint16_t level) {
        const int64_t count = canvas().pixels();
        for (int64_t i = 0; i < count; ++i) maskPlane().levels[i] = level;
    }
    static uint16_t &maskAt(int32_t x, int32_t y) { return maskPlane().levels[int64_t(y) * canvas().width + x]; }

    // A texture map with every byte `value` (it exists until the canvas goes).
    static void makeTexture(uint8_t value) {
        const size_t count = size_t(canvas().pixels());
        layerTable().texture = allocateArray<uint8_t>(count);
        for (size_t i = 0; i < count; ++i) layerTable().texture[i] = value;
    }
    static uint8_t &textureAt(int32_t x, int32_t y) { return layerTable().texture[int64_t(y) * canvas().width + x]; }

    // A packed RGBA32 host image of the canvas filled with one pixel.
    static std::vector<uint8_t> rgba32Image(int32_t width, int32_t height, Pixel32 value) {
        std::vector<uint8_t> image(size_t(width) * height * 4);
        for (size_t i = 0; i < image.size(); i += 4) {
            image[i] = value.r;
            image[i + 1] = value.g;
            image[i + 2] = value.b;
            image[i + 3] = value.a;
        }
        return image;
    }
};

inline bool operator==(const Pixel32 &a, const Pixel32 &b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}
inline std::ostream &operator<<(std::ostream &out, const Pixel32 &p) {
    return out << "(" << int(p.r) << ", " << int(p.g) << ", " << int(p.b) << ", " << int(p.a) << ")";
}
