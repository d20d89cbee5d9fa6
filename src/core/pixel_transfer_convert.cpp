// Buffer-to-buffer conversions, the alpha pre- and post-filters around imaging filters, and the
// mask-and-texture weighting of RGBA32 alpha.
#include <algorithm>
#include <cstring>

#include "core/canvas.h"
#include "core/coverage.h"
#include "core/pixel_transfer.h"
#include "pollux.h"
#include "support/error_texts.h"
#include "support/last_error.h"
#include "support/parallel_rows.h"
#include "support/row_step.h"

namespace {

// Checked before sizes are cast to size_t, where a negative one would turn into a huge count.
bool validSize(int32_t width, int32_t height) { return width > 0 && height > 0; }
size_t pixelCount(int32_t width, int32_t height) { return size_t(width) * size_t(height); }

// ---- Per-pixel alpha filters (floating point, truncated toward zero) ---------------------------

// Premultiply an 8-bit pixel whose alpha is strictly between 0 and 255.
inline void premultiply32(Pixel32 &p) {
    // Alpha 255 must be left out: with the + 1 below, a channel of 255 would reach 256 and no
    // longer fit a byte. Skipping alpha 0 keeps the colour of fully transparent pixels.
    if (p.a == 0 || p.a == 255) return;
    const double alpha = p.a / 255.0;
    // The + 1 makes up for truncation here and on the way back. With alpha 128, 101 becomes 51 and
    // is later restored to 101; without it, 50 would be stored and 99 come back.
    p.r = uint8_t((p.r + 1) * alpha);
    p.g = uint8_t((p.g + 1) * alpha);
    p.b = uint8_t((p.b + 1) * alpha);
}

// A filter can leave a channel larger than its alpha, so the quotient is capped: 200 at alpha 100
// would be 510 and becomes 255.
inline uint8_t unpremultiplied8(uint8_t c, double alpha) { return uint8_t(std::min(255.0, c / alpha)); }
inline uint16_t unpremultiplied16(uint16_t c, double alpha) { return uint16_t(std::min(65535.0, c / alpha)); }

// Alpha must not be 0, as it is the divisor; both callers test for that first. Alpha 255 divides
// by 1.0 and changes nothing.
inline void unpremultiply32(Pixel32 &p) {
    const double alpha = p.a / 255.0;
    p.r = unpremultiplied8(p.r, alpha);
    p.g = unpremultiplied8(p.g, alpha);
    p.b = unpremultiplied8(p.b, alpha);
}

// The filters' own un-premultiply: alpha strictly between 0 and 255; 254 then becomes opaque.
inline void unpremultiplyAfterFilter32(Pixel32 &p) {
    if (p.a == 0 || p.a == 255) return;
    unpremultiply32(p);
    // Comes after the division, which still needs 254 as its divisor.
    if (p.a == 254) p.a = 255;
}

// There is no + 1 in the 16-bit form, so alpha 65535 multiplies by exactly 1.0 and needs no test
// of its own. A channel of 40000 at alpha 32768 becomes 20000.
inline void premultiply64(Pixel64 &p) {
    if (p.a == 0) return;
    const double alpha = p.a / 65535.0;
    p.r = uint16_t(p.r * alpha);
    p.g = uint16_t(p.g * alpha);
    p.b = uint16_t(p.b * alpha);
}

// Truncation can lose a step on the round trip: 20000 at alpha 32768 comes back as 39999, not
// 40000. Pixels with alpha 0 are passed over, as in premultiply64, so their colour survives both
// filters.
inline void unpremultiply64(Pixel64 &p) {
    if (p.a == 0) return;
    const double alpha = p.a / 65535.0;
    p.r = unpremultiplied16(p.r, alpha);
    p.g = unpremultiplied16(p.g, alpha);
    p.b = unpremultiplied16(p.b, alpha);
}

// Only alpha is scaled, the colour stays. An alpha of 200 under coverage 32768 becomes 100, and
// coverage 0 makes the pixel transparent.
inline void weightAlpha(Pixel32 &p, uint32_t cov) {
    if (cov != kFullCoverage) p.a = uint8_t(p.a * (cov / 65535.0));
}

// Every pixel of a packed buffer, rows in parallel when asked and above 1000 pixels.
template <class PixelT, class Change>
void forEachPackedPixel(PixelT *pixels, int32_t width, int32_t height, bool parallel, Change change) {
    if (!pixels || !validSize(width, height)) return;
    // Rows may run on several threads and the row body is noexcept, so change must touch nothing
    // but the pixel it is given and must not throw.
    forEachRow(height, parallel && aboveParallelPixelThreshold(width, height), [&](int32_t y) noexcept {
        PixelT *row = pixels + int64_t(y) * width;
        for (int32_t x = 0; x < width; ++x) change(row[x]);
    });
}

// One Pixel64 as the high bytes of its four channels.
inline Pixel32 reduced(const Pixel64 &p) { return {narrow16(p.r), narrow16(p.g), narrow16(p.b), narrow16(p.a)}; }

// Converts width x height pixels between buffers with their own row steps; steps that do not cover
// a row of either buffer refuse the call.
template <int DestinationBytes>
void reduceRows(uint8_t *destination, int64_t destinationRowBytes, const uint16_t *source, int64_t sourceRowBytes,
                int32_t width, int32_t height, const char *refusal) {
    if (!destination || !source || !validSize(width, height)) return;
    // Both steps are in bytes and are checked before any pixel is read, so a refused call leaves
    // the destination as it was.
    if (!rowStepAccepted(destinationRowBytes, int64_t(width) * DestinationBytes, refusal) ||
        !rowStepAccepted(sourceRowBytes, int64_t(width) * int64_t(sizeof(Pixel64)), refusal))
        return;
    // The source step counts bytes, so rows are found from a byte pointer rather than from the
    // uint16_t one.
    const uint8_t *sourceBase = reinterpret_cast<const uint8_t *>(source);
    for (int32_t y = 0; y < height; ++y) {
        const Pixel64 *s = reinterpret_cast<const Pixel64 *>(sourceBase + y * sourceRowBytes);
        uint8_t *d = destination + y * destinationRowBytes;
        for (int32_t x = 0; x < width; ++x, d += DestinationBytes) {
            const Pixel32 p = reduced(s[x]);
            // Copies the leading bytes of the pixel: 3 take red, green and blue and drop alpha, 4
            // take all channels. A byte copy also puts no alignment demand on the destination.
            std::memcpy(d, &p, DestinationBytes);
        }
    }
}

// Weights the alpha bytes of a width x height buffer placed at canvas (x, y) by the proportional coverage; pixels
// outside the canvas stay as they are.
void weightByMaskAndTexture(uint8_t *buffer, int32_t x, int32_t y, int32_t width, int32_t height) {
    if (!buffer || !validSize(width, height)) return;
    const CoveragePlanes planes = activeCoveragePlanes();
    // With neither a mask nor a texture in force there is nothing to weight, and the buffer is
    // left alone.
    if (!planes.active()) return;
    // The loops cover only the part of the buffer that lies on the planes. With planes 100 wide
    // and a buffer 50 wide, x = -10 gives columns 10 to 49 and x = 80 gives columns 0 to 19. A
    // buffer wholly outside gets an empty range. The 64-bit sums keep extreme positions from
    // overflowing.
    const int32_t firstColumn = int32_t(std::clamp<int64_t>(-int64_t(x), 0, width));
    const int32_t endColumn = int32_t(std::clamp<int64_t>(int64_t(planes.width) - x, 0, width));
    const int32_t firstRow = int32_t(std::clamp<int64_t>(-int64_t(y), 0, height));
    const int32_t endRow = int32_t(std::clamp<int64_t>(int64_t(planes.height) - y, 0, height));
    Pixel32 *pixels = reinterpret_cast<Pixel32 *>(buffer);
    for (int32_t j = firstRow; j < endRow; ++j) {
        const CoverageRow coverage = planes.row(y + j);
        // Clipping does not change the layout: buffer rows stay width pixels apart, and the buffer
        // is indexed by i while the coverage is indexed by the canvas column x + i.
        Pixel32 *row = pixels + int64_t(j) * width;
        for (int32_t i = firstColumn; i < endColumn; ++i) weightAlpha(row[i], proportionalCoverage(coverage, x + i));
    }
}

}  // namespace

void weightRGBA32ByMaskAndTexture(uint8_t *buffer, int32_t width, int32_t height) {
    weightByMaskAndTexture(buffer, 0, 0, width, height);
}

// ---- Internal conversions ------------------------------------------------------------------------

void expandPixel32To64(const uint8_t *source, uint16_t *destination, int32_t width, int32_t height) {
    if (!source || !destination || !validSize(width, height)) return;
    const size_t values = pixelCount(width, height) * 4;
    // The image is packed, so all channels are handled in one run. A byte of 255 becomes 65280,
    // not 65535, so an opaque pixel arrives slightly below full alpha.
    for (size_t i = 0; i < values; ++i) destination[i] = widen8(source[i]);
}

void reducePixel64To32(const uint16_t *source, uint8_t *destination, int32_t width, int32_t height) {
    if (!source || !destination || !validSize(width, height)) return;
    const size_t values = pixelCount(width, height) * 4;
    // Low bytes are dropped without rounding. An image made by expandPixel32To64 comes back
    // exactly, but other 16-bit values lose their fine steps.
    for (size_t i = 0; i < values; ++i) destination[i] = narrow16(source[i]);
}

void setAlphaBytes(uint8_t *buffer, int32_t width, int32_t height, uint8_t value) {
    // Passes false for parallel, so this runs on the calling thread whatever the size.
    forEachPackedPixel(reinterpret_cast<Pixel32 *>(buffer), width, height, false, [value](Pixel32 &p) { p.a = value; });
}

// ---- Buffer to buffer ----------------------------------------------------------------------------

extern "C" PLX_API void PLX_RGBA64RectToRGBA32(const uint16_t *source, int32_t x, int32_t y, int32_t width,
                                               int32_t height, int32_t sourceRowLength, int32_t ignored,
                                               uint8_t *destination) {
    guarded(error_text::RGBA64RectToRGBA32, [&] {
        (void)ignored;
        if (!source || !destination) return;
        // A negative origin is moved to 0 without shortening the rectangle: x = -10 with width 50
        // reads columns 0 to 49. This has to happen before the edge tests below, which use the
        // moved origin.
        x = std::max(x, 0);
        y = std::max(y, 0);
        // A rectangle reaching the canvas edge loses its last column or row.
        if (int64_t(x) + width >= canvas().width) width = canvas().width - x - 1;
        if (int64_t(y) + height >= canvas().height) height = canvas().height - y - 1;
        // Must follow the trimming, which can leave nothing: an x on the last canvas column gives
        // width 0, and one beyond it a negative width.
        if (!validSize(width, height)) return;
        // Source rows are sourceRowLength pixels apart and each is read up to column x + width.
        if (!rowStepAccepted(int64_t(sourceRowLength) * int64_t(sizeof(Pixel64)),
                             (int64_t(x) + width) * int64_t(sizeof(Pixel64)), error_text::RGBA64RectToRGBA32))
            return;
        const Pixel64 *s = reinterpret_cast<const Pixel64 *>(source);
        Pixel32 *d = reinterpret_cast<Pixel32 *>(destination);
        for (int32_t j = 0; j < height; ++j) {
            const Pixel64 *row = s + (int64_t(y) + j) * sourceRowLength + x;
            // Output rows are packed at the trimmed width. On a canvas 100 wide, x = 60 with width
            // 50 writes rows of 39 pixels, not 50.
            Pixel32 *out = d + int64_t(j) * width;
            for (int32_t i = 0; i < width; ++i) out[i] = reduced(row[i]);
        }
    });
}

// Writes three bytes a pixel, without alpha. Unlike PLX_RGBA64RectToRGBA32 it does not move or
// shrink the rectangle; pixels clipped away leave gaps in the destination, whose bytes keep their
// earlier contents.
extern "C" PLX_API void PLX_RGBA64RectToRGBA24(const uint16_t *source, int32_t x, int32_t y, int32_t width,
                                               int32_t height, int32_t sourceRowLength, int32_t ignored,
                                               uint8_t *destination) {
    guarded(error_text::RGBA64RectToRGBA24, [&] {
        (void)ignored;
        if (!source || !destination || !validSize(width, height)) return;
        // A minimum of 1 is enough here, because the columns are clipped to sourceRowLength below.
        if (!rowStepAccepted(sourceRowLength, 1, error_text::RGBA64RectToRGBA24)) return;
        // The host passes a rectangle inside the canvas-sized source; the destination keeps its rows of
        // width x 3 bytes, and a column or row before the source's start, past its row length or past
        // the canvas's last row is neither read nor written.
        const int32_t firstColumn = int32_t(std::clamp<int64_t>(-int64_t(x), 0, width));
        const int32_t endColumn = int32_t(std::clamp<int64_t>(int64_t(sourceRowLength) - x, 0, width));
        const int32_t firstRow = int32_t(std::clamp<int64_t>(-int64_t(y), 0, height));
        const int32_t endRow = int32_t(std::clamp<int64_t>(int64_t(canvas().height) - y, 0, height));
        const Pixel64 *s = reinterpret_cast<const Pixel64 *>(source);
        for (int32_t j = firstRow; j < endRow; ++j) {
            // This index can be negative when x is, but i starts at firstColumn, which makes up
            // for it: x = -2 starts at i = 2, the first pixel of the source row.
            const int64_t rowStart = (int64_t(y) + j) * sourceRowLength + x;
            uint8_t *out = destination + int64_t(j) * width * 3;
            for (int32_t i = firstColumn; i < endColumn; ++i) {
                const Pixel64 &p = s[rowStart + i];
                out[3 * i] = narrow16(p.r);
                out[3 * i + 1] = narrow16(p.g);
                out[3 * i + 2] = narrow16(p.b);
            }
        }
    });
}

// The position is not used for any offset, so a caller must advance both pointers to the rectangle
// itself. Steps are in bytes and may be larger than a row.
extern "C" PLX_API void PLX_GetRGB24FromRGBA64Rect(uint8_t *destination, int32_t destinationRowBytes,
                                                   const uint16_t *source, int32_t sourceRowBytes, int32_t x, int32_t y,
                                                   int32_t width, int32_t height) {
    guarded(error_text::GetRGB24FromRGBA64Rect, [&] {
        (void)x;
        (void)y;  // both pointers already address the rectangle's first pixel
        reduceRows<3>(destination, destinationRowBytes, source, sourceRowBytes, width, height,
                      error_text::GetRGB24FromRGBA64Rect);
    });
}

// The size is taken from the canvas, so both buffers must hold at least that many rows.
extern "C" PLX_API void PLX_GetRGB24FromRGBA64(uint8_t *destination, int32_t destinationRowBytes,
                                               const uint16_t *source, int32_t sourceRowBytes) {
    guarded(error_text::GetRGB24FromRGBA64, [&] {
        reduceRows<3>(destination, destinationRowBytes, source, sourceRowBytes, canvas().width, canvas().height,
                      error_text::GetRGB24FromRGBA64);
    });
}

extern "C" PLX_API void PLX_GetRGBA32FromRGBA64Rect(uint8_t *destination, int32_t destinationRowBytes,
                                                    const uint16_t *source, int32_t sourceRowBytes, int32_t x,
                                                    int32_t y, int32_t width, int32_t height) {
    guarded(error_text::GetRGBA32FromRGBA64Rect, [&] {
        (void)x;
        (void)y;
        reduceRows<4>(destination, destinationRowBytes, source, sourceRowBytes, width, height,
                      error_text::GetRGBA32FromRGBA64Rect);
    });
}

// Here the caller gives the size, so the buffers need not match the canvas.
extern "C" PLX_API void PLX_GetRGBA32FromRGBA64(uint8_t *destination, int32_t destinationRowBytes, int32_t width,
                                                int32_t height, const uint16_t *source, int32_t sourceRowBytes) {
    guarded(error_text::GetRGBA32FromRGBA64, [&] {
        reduceRows<4>(destination, destinationRowBytes, source, sourceRowBytes, width, height,
                      error_text::GetRGBA32FromRGBA64);
    });
}

// Turns alpha into a grey picture: an alpha of 128 becomes the pixel 128, 128, 128. The source
// colour is not used.
extern "C" PLX_API void PLX_RGBAlphaToRGB(uint8_t *destination, int32_t width, int32_t height, const uint8_t *source) {
    guarded(error_text::RGBAlphaToRGB, [&] {
        if (!destination || !source || !validSize(width, height)) return;
        const size_t count = pixelCount(width, height);
        for (size_t i = 0; i < count; ++i)
            destination[3 * i] = destination[3 * i + 1] = destination[3 * i + 2] = source[4 * i + 3];
    });
}

// The reverse direction: alpha becomes the plain average of the three channels, truncated, so 10,
// 20, 25 gives 18. The destination's colour bytes are kept.
extern "C" PLX_API void PLX_RGBToRGBAlpha(uint8_t *destination, int32_t width, int32_t height, const uint8_t *source) {
    guarded(error_text::RGBToRGBAlpha, [&] {
        if (!destination || !source || !validSize(width, height)) return;
        const size_t count = pixelCount(width, height);
        for (size_t i = 0; i < count; ++i)
            destination[4 * i + 3] = uint8_t((uint32_t(source[3 * i]) + source[3 * i + 1] + source[3 * i + 2]) / 3);
    });
}

// The alpha bytes of the destination are not written, so they must be set before or after this
// call.
extern "C" PLX_API void PLX_RGBToRGBA(uint8_t *destination, int32_t width, int32_t height, const uint8_t *source) {
    guarded(error_text::RGBToRGBA, [&] {
        if (!destination || !source || !validSize(width, height)) return;
        const size_t count = pixelCount(width, height);
        for (size_t i = 0; i < count; ++i) std::memcpy(destination + 4 * i, source + 3 * i, 3);
    });
}

// Alpha is dropped, not blended in: a transparent pixel passes on its stored colour.
extern "C" PLX_API void PLX_RGBAToRGB(uint8_t *destination, int32_t width, int32_t height, const uint8_t *source) {
    guarded(error_text::RGBAToRGB, [&] {
        if (!destination || !source || !validSize(width, height)) return;
        const size_t count = pixelCount(width, height);
        for (size_t i = 0; i < count; ++i) std::memcpy(destination + 3 * i, source + 4 * i, 3);
    });
}

// ---- Alpha adjustment around filters -------------------------------------------------------------

void premultiplyRGBA32(uint8_t *buffer, int32_t width, int32_t height) {
    forEachPackedPixel(reinterpret_cast<Pixel32 *>(buffer), width, height, true, premultiply32);
}

// Not an exact inverse of premultiplyRGBA32: besides rounding, pixels with alpha 254 come out
// opaque.
void unpremultiplyRGBA32(uint8_t *buffer, int32_t width, int32_t height) {
    forEachPackedPixel(reinterpret_cast<Pixel32 *>(buffer), width, height, true, unpremultiplyAfterFilter32);
}

void weightRGBA32ByMaskAndTexture(uint8_t *buffer, int32_t x, int32_t y, int32_t width, int32_t height) {
    weightByMaskAndTexture(buffer, x, y, width, height);
}

extern "C" PLX_API void PLX_AdjustRGBA32PreFilter(uint8_t *buffer, int32_t width, int32_t height) {
    guarded(error_text::AdjustRGBA32PreFilter, [&] { premultiplyRGBA32(buffer, width, height); });
}

extern "C" PLX_API void PLX_AdjustRGBA32PostFilter(uint8_t *buffer, int32_t width, int32_t height) {
    guarded(error_text::AdjustRGBA32PostFilter, [&] { unpremultiplyRGBA32(buffer, width, height); });
}

extern "C" PLX_API void PLX_AdjustRGBA64PreFilter(uint16_t *buffer, int32_t width, int32_t height) {
    guarded(error_text::AdjustRGBA64PreFilter,
            [&] { forEachPackedPixel(reinterpret_cast<Pixel64 *>(buffer), width, height, true, premultiply64); });
}

// Alpha itself is never changed here; the step from 254 to opaque exists only in the 8-bit filter.
extern "C" PLX_API void PLX_AdjustRGBA64PostFilter(uint16_t *buffer, int32_t width, int32_t height) {
    guarded(error_text::AdjustRGBA64PostFilter,
            [&] { forEachPackedPixel(reinterpret_cast<Pixel64 *>(buffer), width, height, true, unpremultiply64); });
}

extern "C" PLX_API void PLX_AdjustRGBA32ForAlphaComp(int32_t flag, uint8_t *buffer) {
    guarded(error_text::AdjustRGBA32ForAlphaComp, [&] {
        if (!flag) return;
        // No size is passed, so the buffer must be a packed image of canvas size. Unlike
        // PLX_AdjustRGBA32PostFilter, this leaves alpha 254 as it is.
        forEachPackedPixel(reinterpret_cast<Pixel32 *>(buffer), canvas().width, canvas().height, true, [](Pixel32 &p) {
            // The test keeps a zero alpha from becoming the divisor.
            if (p.a > 0) unpremultiply32(p);
        });
    });
}

extern "C" PLX_API void PLX_AdjustRGBA32ByMaskAndTexture(uint8_t *buffer, int32_t width, int32_t height) {
    // The buffer's first pixel is taken to be the canvas origin. A buffer larger than the canvas
    // keeps its alpha beyond the edge.
    guarded(error_text::AdjustRGBA32ByMaskAndTexture, [&] { weightByMaskAndTexture(buffer, 0, 0, width, height); });
}

// For a picture standing elsewhere on the canvas: x and y choose which part of the mask and
// texture applies and do not offset the buffer, which starts at the rectangle's first pixel.
extern "C" PLX_API void PLX_AdjustRGBA32RectByMaskAndTexture(uint8_t *buffer, int32_t x, int32_t y, int32_t width,
                                                             int32_t height) {
    guarded(error_text::AdjustRGBA32RectByMaskAndTexture, [&] { weightByMaskAndTexture(buffer, x, y, width, height); });
}
