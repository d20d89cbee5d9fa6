// Small RGBA pictures and a way to run an own filter on them by name.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <vector>

#include "imaging/own_filters.h"

using Px = std::array<int, 4>;

// Holds small 8-bit RGBA pictures and runs a named filter on them with buffers of their own, so
// filter tests need no canvas. A test builds a Picture, describes the settings as Controls in host
// units, and compares the Picture that runFilter returns pixel by pixel or as a whole. Coordinates
// are not checked, so callers must stay inside the picture.
struct Picture {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> bytes;

    Picture(int32_t w, int32_t h, Px fill = {0, 0, 0, 255}) : width(w), height(h), bytes(size_t(w) * h * 4) {
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) set(x, y, fill);
    }
    void set(int32_t x, int32_t y, Px p) {
        // Values are narrowed to a byte, so 256 would be stored as 0; callers pass 0..255.
        for (int c = 0; c < 4; ++c) bytes[(size_t(y) * width + x) * 4 + c] = uint8_t(p[size_t(c)]);
    }
    void grey(int32_t x, int32_t y, int v, int a = 255) { set(x, y, {v, v, v, a}); }
    Px at(int32_t x, int32_t y) const {
        const uint8_t *q = &bytes[(size_t(y) * width + x) * 4];
        return {q[0], q[1], q[2], q[3]};
    }
    bool operator==(const Picture &o) const { return width == o.width && height == o.height && bytes == o.bytes; }
};

inline std::ostream &operator<<(std::ostream &out, const Px &p) {
    return out << "(" << p[0] << ", " << p[1] << ", " << p[2] << ", " << p[3] << ")";
}

// Controls in the host's units: sliders 0..1000, flags, colour 0..255.
struct Controls {
    std::array<int32_t, 6> sliders{};
    std::array<int32_t, 6> flags{};
    int32_t style1 = 0, style2 = 0, red = 0, green = 0, blue = 0;
    uint8_t singleBuffer = 0;

    ownfilters::FilterControls get() const {
        ownfilters::FilterControls c;
        c.singleBuffer = singleBuffer;
        for (int i = 0; i < 6; ++i) c.sliders[i] = sliders[size_t(i)], c.flags[i] = flags[size_t(i)];
        c.style1 = style1, c.style2 = style2, c.red = red, c.green = green, c.blue = blue;
        return c;
    }
};

// Runs the named filter on a copy of the picture with explicit buffers; returns the destination.
inline Picture runFilter(const char *name, const Picture &input, const Controls &controls) {
    // The filter gets a copy, so the caller's input stays usable as the expected result. The
    // destination starts fully transparent, which exposes pixels the filter never wrote.
    Picture source = input, destination(input.width, input.height, {0, 0, 0, 0});
    ownfilters::runOnBuffers(source.bytes.data(), destination.bytes.data(), input.width, input.height, name,
                             controls.get());
    return destination;
}

// Sets sliders from the first on and leaves the rest at 0; the list must hold at most six values.
inline Controls sliders(std::initializer_list<int32_t> values) {
    Controls c;
    size_t i = 0;
    for (int32_t v : values) c.sliders[i++] = v;
    return c;
}
