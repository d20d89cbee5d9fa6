// Pictures and helpers shared by the platform filter tests.
#pragma once
#include <gtest/gtest.h>
#include <omp.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/filters/picture.h"

namespace filter_test {

using platform::filters::ConstPicture;
using platform::filters::Picture;

// An owned packed picture.
struct Image {
    int32_t width = 0, height = 0, channels = 0;
    std::vector<uint8_t> bytes;

    Image() = default;
    Image(int32_t w, int32_t h, int32_t c, uint8_t fill = 0)
        : width(w), height(h), channels(c), bytes(size_t(w) * h * c, fill) {}
    Picture view() { return Picture{bytes.data(), width, height, size_t(width) * channels, channels}; }
    ConstPicture cview() const { return ConstPicture(bytes.data(), width, height, size_t(width) * channels, channels); }
    uint8_t *at(int32_t x, int32_t y) { return bytes.data() + (size_t(y) * width + x) * channels; }
    const uint8_t *at(int32_t x, int32_t y) const { return bytes.data() + (size_t(y) * width + x) * channels; }
    bool operator==(const Image &o) const {
        return width == o.width && height == o.height && channels == o.channels && bytes == o.bytes;
    }
};

// A busy test picture: colour gradients, a bright disc, hard stripes and (with 4 channels) an
// alpha ramp with a fully transparent corner, so every kind of filter has something to change.
inline Image samplePicture(int32_t w, int32_t h, int32_t channels, bool opaque = false) {
    Image img(w, h, channels);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint8_t *p = img.at(x, y);
            const int32_t dx = x - w / 3, dy = y - h / 2;
            const bool disc = dx * dx + dy * dy < (w / 6) * (w / 6);
            const bool stripe = (x / 5) % 3 == 0 && y > h * 2 / 3;
            uint8_t rgb[3] = {uint8_t(x * 255 / std::max(1, w - 1)), uint8_t(y * 255 / std::max(1, h - 1)),
                              uint8_t(((x + y) * 7) & 255)};
            if (disc) rgb[0] = 250, rgb[1] = 240, rgb[2] = 60;
            if (stripe) rgb[0] = rgb[1] = rgb[2] = 20;
            if (channels == 1)
                p[0] = uint8_t((rgb[0] * 3 + rgb[1] * 6 + rgb[2]) / 10);
            else
                for (int32_t c = 0; c < 3; ++c) p[c] = rgb[c];
            if (channels == 4) p[3] = opaque ? 255 : (x < w / 8 && y < h / 8) ? 0 : uint8_t(std::min(255, 100 + x * 3));
        }
    return img;
}

// Runs f with the engine's row loops (and, through them, OpenCV) on `threads` threads.
template <class F>
void withThreads(int32_t threads, F &&f) {
    const int32_t before = omp_get_max_threads();
    omp_set_num_threads(threads);
    f();
    omp_set_num_threads(before);
}

inline bool alphaEqual(const Image &a, const Image &b) {
    if (a.channels != 4 || b.channels != 4 || a.bytes.size() != b.bytes.size()) return false;
    for (size_t i = 3; i < a.bytes.size(); i += 4)
        if (a.bytes[i] != b.bytes[i]) return false;
    return true;
}

inline bool coloursDiffer(const Image &a, const Image &b) {
    const int32_t colour = a.channels == 4 ? 3 : a.channels;
    for (size_t i = 0; i < a.bytes.size(); ++i)
        if (int32_t(i % a.channels) < colour && a.bytes[i] != b.bytes[i]) return true;
    return false;
}

inline int64_t sum(const Image &a, int32_t channel = 0) {
    int64_t s = 0;
    for (size_t i = size_t(channel); i < a.bytes.size(); i += size_t(a.channels)) s += a.bytes[i];
    return s;
}

// A routine under test: from a source picture into a target of the same shape (in-place routines
// copy the source into the target first and work there).
using Routine = std::function<bool(const ConstPicture &, const Picture &)>;

template <class F>
Routine inPlace(F f) {
    return [f](const ConstPicture &s, const Picture &t) {
        // A bad source goes to the routine itself, which must refuse it.
        if (!platform::filters::samePictureShape(s, t))
            return f(Picture{const_cast<uint8_t *>(s.pixels), s.width, s.height, s.rowBytes, s.channels});
        for (int32_t y = 0; y < s.height; ++y) std::memcpy(t.row(y), s.row(y), size_t(s.width) * s.channels);
        return f(t);
    };
}

struct NamedRoutine {
    std::string name;
    int32_t channels;  // the picture it runs on
    Routine run;
};

// Every routine of the library with typical controls, for the cross-cutting tests (threads).
std::vector<NamedRoutine> allRoutines();

}  // namespace filter_test
