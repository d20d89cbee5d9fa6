// Colour matching and filling on 8-bit pictures: the flood fill, the colour-match region mask,
// colour replacement and the search for a colour a picture does not use.
//
// Colour distance is the squared Euclidean distance of red, green and blue (alpha never counts):
// 0 for equal colours, at most 3 x 255^2 = 195075 for black against white. A pixel matches a
// reference colour when its distance is at most the threshold, so a threshold of 195074 matches
// everything except the exact opposite corner of the colour cube. Regions are 4-connected.
#pragma once
#include <cstddef>
#include <cstdint>

namespace platform {

constexpr uint32_t kMaxColourDistance = 3u * 255u * 255u;

struct Rgba8 {
    uint8_t r = 0, g = 0, b = 0, a = 0;
};

inline uint32_t colourDistance(const uint8_t *p, const Rgba8 &c) {
    const int32_t dr = int32_t(p[0]) - c.r, dg = int32_t(p[1]) - c.g, db = int32_t(p[2]) - c.b;
    return uint32_t(dr * dr + dg * dg + db * db);
}

// Writes 1 into `mask` (width x height bytes, rows of width bytes) for every pixel of the region
// connected to (x, y) whose colour lies within `threshold` of the colour at (x, y), and 0 everywhere
// else. Pictures have 1 (grey: the distance is then 3 x the squared grey difference, so a grey
// picture and its RGB copy match alike), 3 (RGB) or 4 (RGBA) bytes a pixel. False (mask untouched)
// for bad arguments or a start point outside the picture.
bool colourMatchMask(const uint8_t *pixels, int32_t bytesPerPixel, int32_t width, int32_t height, size_t rowBytes,
                     int32_t x, int32_t y, uint32_t threshold, uint8_t *mask);

enum class FillChannels { Colour, All };

// Gives the region connected to (x, y) (as colourMatchMask finds it) the colour `fill`; with
// FillChannels::Colour each pixel keeps its own alpha. RGBA pictures. False (picture untouched)
// for bad arguments, a start point outside or no memory for the region mask.
bool floodFill(uint8_t *rgba, int32_t width, int32_t height, size_t rowBytes, int32_t x, int32_t y, uint32_t threshold,
               Rgba8 fill, FillChannels channels);

// Every pixel within `threshold` of `target` gets `replacement` (FillChannels::Colour keeps its
// alpha). RGBA pictures; rows run in parallel. False for bad arguments.
bool replaceColour(uint8_t *rgba, int32_t width, int32_t height, size_t rowBytes, Rgba8 target, uint32_t threshold,
                   Rgba8 replacement, FillChannels channels);

// Every pixel whose alpha lies within `tolerance` of `alpha` (|a - alpha| <= tolerance) becomes
// `replacement`, all four bytes. RGBA pictures. False for bad arguments.
bool replaceAlphaRange(uint8_t *rgba, int32_t width, int32_t height, size_t rowBytes, int32_t alpha, int32_t tolerance,
                       Rgba8 replacement);

// A colour the RGBA picture does not use (alpha ignored), searched with blue from 0 to 255
// outermost, then green, then red: the first red missing among the pixels of that green and blue
// wins. Returned packed as red | green << 8 | blue << 16; 256 (red 0, green 1, blue 0) when every
// one of the 16,777,216 colours occurs. One pass when a red with green 0 and blue 0 is unused, two
// otherwise (the second builds a 2 MB table of the colours present). Throws std::bad_alloc when the
// table cannot be had.
uint32_t findFreeColour(const uint8_t *rgba, int32_t width, int32_t height, size_t rowBytes);

}  // namespace platform
