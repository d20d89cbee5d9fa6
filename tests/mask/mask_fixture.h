// A small canvas with direct access to the mask levels, and canvas-sized picture buffers.
#pragma once
#include <cstdint>
#include <vector>

#include "canvas_fixture.h"

// The helpers work on the process-wide canvas and mask plane, so a test must make a canvas before
// it uses them.
class MaskTest : public CanvasTest {
protected:
    static int32_t width() { return canvas().width; }
    static int32_t height() { return canvas().height; }
    // Row-major and without a bounds check. The reference lets a test set a level as well as read
    // it.
    static uint16_t &level(int32_t x, int32_t y) { return maskPlane().levels[size_t(y) * width() + x]; }
    static void fillMask(uint16_t value) {
        for (int32_t y = 0; y < height(); ++y)
            for (int32_t x = 0; x < width(); ++x) level(x, y) = value;
    }
    // A copy, so later changes to the mask do not show in it.
    static std::vector<uint16_t> levels() {
        return std::vector<uint16_t>(maskPlane().levels.get(), maskPlane().levels.get() + size_t(width()) * height());
    }

    // A canvas-sized packed picture of `channels` bytes a pixel, every pixel `fillValue`.
    static std::vector<uint8_t> picture(int32_t channels, std::initializer_list<uint8_t> fillValue) {
        std::vector<uint8_t> bytes(size_t(width()) * height() * channels);
        // Byte i takes value i % channels, so `fillValue` needs at least `channels` entries.
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = fillValue.begin()[i % channels];
        return bytes;
    }
    static uint8_t *at(std::vector<uint8_t> &bytes, int32_t channels, int32_t x, int32_t y) {
        return &bytes[(size_t(y) * width() + x) * channels];
    }
    // Writes as many bytes as `value` holds, whatever `channels` is; that only locates the pixel.
    static void put(std::vector<uint8_t> &bytes, int32_t channels, int32_t x, int32_t y,
                    std::initializer_list<uint8_t> value) {
        uint8_t *p = at(bytes, channels, x, y);
        for (uint8_t v : value) *p++ = v;
    }
};
