// The picture views the platform filters take: interleaved 8-bit channels (1 grey, 3 RGB, 4 RGBA)
// with rows rowBytes apart. Every filter returns false, leaving its target untouched, for a null
// buffer, a size below 1 or above kMaxPictureSide, rows shorter than their pixels, a channel count
// it does not handle, or a control outside its range.
#pragma once
#include <cstddef>
#include <cstdint>

namespace platform::filters {

// The largest side a filter accepts: far beyond any canvas, small enough that no size product
// overflows.
constexpr int32_t kMaxPictureSide = 1 << 16;

struct Picture {
    uint8_t *pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    size_t rowBytes = 0;
    int32_t channels = 0;

    uint8_t *row(int32_t y) const { return pixels + size_t(y) * rowBytes; }
};

struct ConstPicture {
    const uint8_t *pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    size_t rowBytes = 0;
    int32_t channels = 0;

    ConstPicture() = default;
    ConstPicture(const uint8_t *p, int32_t w, int32_t h, size_t rb, int32_t c)
        : pixels(p), width(w), height(h), rowBytes(rb), channels(c) {}
    ConstPicture(const Picture &p)  // NOLINT: a writable view reads as well
        : pixels(p.pixels), width(p.width), height(p.height), rowBytes(p.rowBytes), channels(p.channels) {}

    const uint8_t *row(int32_t y) const { return pixels + size_t(y) * rowBytes; }
};

// A packed view (rows width x channels bytes apart).
inline Picture packedPicture(uint8_t *pixels, int32_t width, int32_t height, int32_t channels) {
    return Picture{pixels, width, height, size_t(width) * size_t(channels), channels};
}

// Whether a view is usable: pixels, sizes in range, a channel count in 1..4 and long enough rows.
bool validPicture(const ConstPicture &p);
// validPicture, with a channel count from the mask (bit n set: n channels allowed).
bool validPicture(const ConstPicture &p, uint32_t channelMask);
// Both valid, of the same size and channel count.
bool samePictureShape(const ConstPicture &a, const ConstPicture &b);

constexpr uint32_t kGrey = 1u << 1, kRgb = 1u << 3, kRgba = 1u << 4;
constexpr uint32_t kAnyChannels = kGrey | (1u << 2) | kRgb | kRgba;
constexpr uint32_t kColour = kRgb | kRgba;

}  // namespace platform::filters
