// Selections made by a rule over a canvas-sized picture: each writes one level into the pixels
// that satisfy the rule and leaves every other level as it was. Also two small picture edits
// that sit beside them.
#include <cmath>
#include <cstddef>
#include <cstdlib>

#include "core/colour_space.h"
#include "mask/mask_access.h"
#include "mask/mask_rules.h"
#include "pollux.h"
#include "support/error_texts.h"
#include "support/fixed_point.h"
#include "support/last_error.h"
#include "support/row_step.h"

namespace {
// Percent tolerances: trunc(percent x 2.56) on the 0..255 scale.
int64_t byteTolerance(int32_t rangePercent) { return static_cast<int64_t>(rangePercent * 2.56); }

// The limit is inclusive: 10 percent gives a tolerance of 25, so a difference of 25 passes and 26
// does not. A tolerance of 0 asks for equality and a negative one matches nothing. The 64-bit
// operands keep the subtraction from overflowing for references far outside 0..255.
bool withinTolerance(int64_t a, int64_t b, int64_t tolerance) { return std::llabs(a - b) <= tolerance; }

// Hues near 0 and near 360 are close: any of the three distances may be within the tolerance.
bool hueWithin(double hue, double reference, double tolerance) {
    // For hue 350 and reference 10, d is 340 and d - 360 is -20, so a tolerance of 20 accepts the
    // pair across the wrap at 360.
    const double d = hue - reference;
    return std::fabs(d) <= tolerance || std::fabs(d + 360.0) <= tolerance || std::fabs(d - 360.0) <= tolerance;
}

// Writes level into every mask pixel whose pixel (bytesPerPixel bytes, packed canvas-sized
// rows) satisfies rule.
template <class Rule>
void selectWhere(const uint8_t *buffer, size_t bytesPerPixel, uint16_t level, Rule &&rule) {
    // The mask supplies the canvas size as well as the target, so with no mask plane nothing is
    // selected. The buffer must hold count() x bytesPerPixel bytes with no padding between rows;
    // at 3 bytes a pixel and a width of 5, the second row starts at byte 15.
    const MaskView mask = currentMask();
    if (!mask || !buffer) return;
    uint16_t *levels = mask.levels;
    const uint8_t *pixel = buffer;
    // The rule runs exactly once a pixel, in row-major order, whether or not it matches. Rules
    // that carry state rely on this: the picture difference steps a second pointer, and the hue
    // rules keep the last conversion.
    for (size_t i = 0, n = mask.count(); i < n; ++i, pixel += bytesPerPixel)
        if (rule(pixel)) levels[i] = level;
}

// Remembers the last colour converted, so runs of one colour convert once.
template <class Value, class Convert>
struct LastConversion {
    Convert convert;
    uint32_t key = 0xFFFFFFFF;  // no RGB triple has this key
    Value value{};

    // The returned reference points at the stored value, so it holds that colour only until a call
    // with another one. Alpha is not part of the key: pixels that differ in alpha alone share one
    // conversion.
    const Value &operator()(const uint8_t *p) {
        // The bytes 1, 2, 3 pack to 0x030201. A key stays at or below 0xFFFFFF, so the starting
        // key forces a conversion on the first call.
        const uint32_t k = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
        if (k != key) {
            value = convert(p[0], p[1], p[2]);
            key = k;
        }
        return value;
    }
};
// Value is named by the caller while Convert is deduced, since the type of a lambda cannot be
// written out.
template <class Value, class Convert>
LastConversion<Value, Convert> lastConversion(Convert convert) {
    return {convert};
}
}  // namespace

// The bytes are compared with the full int32 arguments, so a component outside 0..255 matches no
// pixel. Alpha is ignored.
void mask::selectColour(const uint8_t *buffer, int32_t red, int32_t green, int32_t blue, int32_t amount) {
    selectWhere(buffer, 4, maskSelectionLevel(amount),
                [&](const uint8_t *p) { return p[0] == red && p[1] == green && p[2] == blue; });
}

extern "C" PLX_API void PLX_CreateMaskFromRGB24ImageColor(const uint8_t *buffer, int32_t red, int32_t green,
                                                          int32_t blue, int32_t amount) {
    guarded(error_text::CreateMaskFromRGB24ImageColor, [&] {
        selectWhere(buffer, 3, maskSelectionLevel(amount),
                    [&](const uint8_t *p) { return p[0] == red && p[1] == green && p[2] == blue; });
    });
}

// Only the byte value 1 selects; other non-zero values, such as 255, leave the level alone.
void mask::selectFloodMask(const uint8_t *floodMask, int32_t amount) {
    selectWhere(floodMask, 1, maskSelectionLevel(amount), [](const uint8_t *p) { return p[0] == 1; });
}

extern "C" PLX_API void PLX_CreateMaskFromDiff_RGBA32(const uint8_t *bufferOne, const uint8_t *bufferTwo,
                                                      int32_t level) {
    guarded(error_text::CreateMaskFromDiff_RGBA32, [&] {
        // selectWhere checks only the buffer it walks, so the second one is checked here.
        if (!bufferTwo) return;
        const uint8_t *other = bufferTwo;
        // The level is written as given, without maskSelectionLevel, and keeps its low 16 bits:
        // 65536 becomes 0 and -1 becomes 65535.
        selectWhere(bufferOne, 4, static_cast<uint16_t>(level), [&](const uint8_t *p) {
            const bool differs = p[0] != other[0] || p[1] != other[1] || p[2] != other[2] || p[3] != other[3];
            // The step must happen for equal pixels too, and after the comparison, or the two
            // pictures would fall out of line.
            other += 4;
            return differs;
        });
    });
}

void mask::selectColourRange(const uint8_t *buffer, int32_t red, int32_t green, int32_t blue, int32_t rangePercent,
                             int32_t amount) {
    // Each channel is tested on its own, so the accepted colours form a box. With 10 percent and a
    // red of 100, red bytes 75 to 125 pass.
    const int64_t t = byteTolerance(rangePercent);
    selectWhere(buffer, 4, maskSelectionLevel(amount), [&](const uint8_t *p) {
        return withinTolerance(p[0], red, t) && withinTolerance(p[1], green, t) && withinTolerance(p[2], blue, t);
    });
}

void mask::selectAlphaRange(const uint8_t *buffer, int32_t alpha, int32_t rangePercent, int32_t amount) {
    const int64_t t = byteTolerance(rangePercent);
    selectWhere(buffer, 4, maskSelectionLevel(amount),
                [&](const uint8_t *p) { return withinTolerance(p[3], alpha, t); });
}

void mask::selectLuminanceRange(const uint8_t *buffer, int32_t red, int32_t green, int32_t blue, int32_t rangePercent,
                                int32_t amount) {
    const int64_t t = byteTolerance(rangePercent);
    // A plain mean of the three channels, rounded down like the one taken for each pixel: (255, 0,
    // 0) gives 85 and so matches the grey 85. Widening the first term makes the whole sum 64-bit.
    const int64_t reference = (int64_t(red) + green + blue) / 3;
    selectWhere(buffer, 4, maskSelectionLevel(amount),
                [&](const uint8_t *p) { return withinTolerance((p[0] + p[1] + p[2]) / 3, reference, t); });
}

void mask::selectHueRange(const uint8_t *buffer, int32_t red, int32_t green, int32_t blue, int32_t rangePercent,
                          int32_t amount) {
    {
        // The percentage is taken of half the hue circle, in whole degrees: 10 gives 18, 33 gives
        // 59, and 100 gives 180, which reaches right round.
        const double tolerance = std::trunc(rangePercent * 1.8);
        const double reference = colour::rgbToHsv(red, green, blue).h;
        auto hsvOf =
            lastConversion<colour::Hsv>([](int32_t r, int32_t g, int32_t b) { return colour::rgbToHsv(r, g, b); });
        // The rule captures hsvOf by reference, so its stored colour lasts from pixel to pixel.
        // Only hue is compared; a grey pixel is judged by whatever hue the conversion gives it.
        selectWhere(buffer, 4, maskSelectionLevel(amount),
                    [&](const uint8_t *p) { return hueWithin(hsvOf(p).h, reference, tolerance); });
    }
}

void mask::selectHslRange(const uint8_t *buffer, int32_t red, int32_t green, int32_t blue, double hueRange,
                          double saturationRange, double lightnessRange, int32_t amount) {
    {
        // Here the range is a fraction, not a percentage, and is not truncated: 0.5 gives 90
        // degrees. The saturation and lightness ranges are used unscaled, in the units of
        // colour::Hsl.
        const double hueTolerance = hueRange * 180.0;
        const colour::Hsl reference = colour::rgbToHsl(red, green, blue);
        auto hslOf =
            lastConversion<colour::Hsl>([](int32_t r, int32_t g, int32_t b) { return colour::rgbToHsl(r, g, b); });
        selectWhere(buffer, 4, maskSelectionLevel(amount), [&](const uint8_t *p) {
            const colour::Hsl &hsl = hslOf(p);
            return hueWithin(hsl.h, reference.h, hueTolerance) && std::fabs(hsl.s - reference.s) <= saturationRange &&
                   std::fabs(hsl.l - reference.l) <= lightnessRange;
        });
    }
}

void mask::replaceByAlphaRange(uint8_t *buffer, int32_t alpha, int32_t rangePercent, int32_t red, int32_t green,
                               int32_t blue, int32_t newAlpha) {
    // The mask is fetched only for the canvas size, yet without one the picture stays unchanged.
    const MaskView canvas = currentMask();
    if (!canvas || !buffer) return;
    const int64_t t = byteTolerance(rangePercent);
    uint8_t *p = buffer;
    for (size_t i = 0, n = canvas.count(); i < n; ++i, p += 4) {
        // The test reads the pixel's alpha before the lines below overwrite it, and no pixel
        // depends on another's result.
        if (!withinTolerance(p[3], alpha, t)) continue;
        // The casts keep the low 8 bits, so 256 is stored as 0 rather than clamped to 255.
        p[0] = static_cast<uint8_t>(red);
        p[1] = static_cast<uint8_t>(green);
        p[2] = static_cast<uint8_t>(blue);
        p[3] = static_cast<uint8_t>(newAlpha);
    }
}

extern "C" PLX_API void PLX_SetPixelRGB24(uint8_t *buffer, int32_t rowStep, int32_t x, int32_t y, int32_t red,
                                          int32_t green, int32_t blue) {
    guarded(error_text::SetPixelRGB24, [&] {
        const MaskView canvas = currentMask();
        if (!canvas || !buffer || !canvas.contains(x, y)) return;
        if (!rowStepAccepted(rowStep, int64_t(canvas.width) * 3, error_text::SetPixelRGB24)) return;
        // The offset is worked out in 64 bits because y x rowStep can exceed the int32 range. With
        // a step of 32, pixel (2, 1) starts at byte 38.
        uint8_t *p = buffer + static_cast<ptrdiff_t>(int64_t(y) * rowStep + int64_t(x) * 3);
        // The components arrive on the 16-bit scale and are narrowed to bytes, unlike those of
        // replaceByAlphaRange, which are stored as bytes directly.
        p[0] = narrow16(static_cast<uint32_t>(red));
        p[1] = narrow16(static_cast<uint32_t>(green));
        p[2] = narrow16(static_cast<uint32_t>(blue));
    });
}

// ---- The exports over the operations above -----------------------------------------------------

extern "C" PLX_API void PLX_CreateMaskFromRGBAImageColor(const uint8_t *buffer, int32_t red, int32_t green,
                                                         int32_t blue, int32_t amount) {
    // The mask:: functions carry no guard of their own; the exports add it, each with its own
    // error text.
    guarded(error_text::CreateMaskFromRGBAImageColor, [&] { mask::selectColour(buffer, red, green, blue, amount); });
}

extern "C" PLX_API void PLX_CreateMaskFromFloodMask(const uint8_t *floodMask, int32_t amount) {
    guarded(error_text::CreateMaskFromFloodMask, [&] { mask::selectFloodMask(floodMask, amount); });
}

extern "C" PLX_API void PLX_CreateMaskFromRGBAImageColorRange(const uint8_t *buffer, int32_t red, int32_t green,
                                                              int32_t blue, int32_t rangePercent, int32_t amount) {
    guarded(error_text::CreateMaskFromRGBAImageColorRange,
            [&] { mask::selectColourRange(buffer, red, green, blue, rangePercent, amount); });
}

extern "C" PLX_API void PLX_CreateMaskFromRGBAImageAlphaRange(const uint8_t *buffer, int32_t alpha,
                                                              int32_t rangePercent, int32_t amount) {
    guarded(error_text::CreateMaskFromRGBAImageAlphaRange,
            [&] { mask::selectAlphaRange(buffer, alpha, rangePercent, amount); });
}

extern "C" PLX_API void PLX_CreateMaskFromRGBAImageLuminanceRange(const uint8_t *buffer, int32_t red, int32_t green,
                                                                  int32_t blue, int32_t rangePercent, int32_t amount) {
    guarded(error_text::CreateMaskFromRGBAImageLuminanceRange,
            [&] { mask::selectLuminanceRange(buffer, red, green, blue, rangePercent, amount); });
}

extern "C" PLX_API void PLX_CreateMaskFromRGBAImageHueRange(const uint8_t *buffer, int32_t red, int32_t green,
                                                            int32_t blue, int32_t rangePercent, int32_t amount) {
    guarded(error_text::CreateMaskFromRGBAImageHueRange,
            [&] { mask::selectHueRange(buffer, red, green, blue, rangePercent, amount); });
}

extern "C" PLX_API void PLX_CreateMaskFromRGBAImageHSLRange(const uint8_t *buffer, int32_t red, int32_t green,
                                                            int32_t blue, double hueRange, double saturationRange,
                                                            double lightnessRange, int32_t amount) {
    // The three ranges pass through as doubles, so a caller used to the percentages of the hue
    // export must give 0.1 here for a tenth of the half circle.
    guarded(error_text::CreateMaskFromRGBAImageHSLRange,
            [&] { mask::selectHslRange(buffer, red, green, blue, hueRange, saturationRange, lightnessRange, amount); });
}

extern "C" PLX_API void PLX_ReplaceFromRGBAImageAlphaRange(uint8_t *buffer, int32_t alpha, int32_t rangePercent,
                                                           int32_t red, int32_t green, int32_t blue, int32_t newAlpha) {
    // This one edits the caller's picture in place and leaves the mask levels as they were.
    guarded(error_text::ReplaceFromRGBAImageAlphaRange,
            [&] { mask::replaceByAlphaRange(buffer, alpha, rangePercent, red, green, blue, newAlpha); });
}
