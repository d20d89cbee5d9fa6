// Per-layer alpha operations and the colour/alpha passes over host RGBA32 buffers.
#include <algorithm>
#include <cmath>

#include "core/canvas.h"
#include "core/pixel_transfer.h"
#include "pollux.h"
#include "support/checked_numbers.h"
#include "support/error_texts.h"
#include "support/fixed_point.h"
#include "support/last_error.h"

namespace {
// Every pixel of a slot, walking its own width, height and stride.
template <class Change>
void forEachPixel(LayerSlot &layer, Change change) {
    for (int32_t y = 0; y < layer.height; ++y) {
        Pixel64 *pixel = layer.row(y);
        for (int32_t x = 0; x < layer.width; ++x) change(pixel[x]);
    }
}

// Every pixel of a host RGBA32 buffer of width x height, rows without padding.
template <class Change>
void forEachPixel32(uint8_t *buffer, int32_t width, int32_t height, Change change) {
    // This test has to come before the casts below: a side of -1 turned into size_t would give an
    // enormous count. A null buffer or an empty size makes the pass do nothing.
    if (!buffer || width <= 0 || height <= 0) return;
    Pixel32 *pixel = reinterpret_cast<Pixel32 *>(buffer);
    const size_t count = size_t(width) * size_t(height);
    for (size_t i = 0; i < count; ++i) change(pixel[i]);
}

// No size is passed, so the caller's buffer must hold canvas width x canvas height x 4 bytes.
void forEachCanvasPixel32(uint8_t *buffer, auto change) {
    forEachPixel32(buffer, canvas().width, canvas().height, change);
}
}  // namespace

// Applying it twice restores the alpha, since 65535 - (65535 - a) = a. An empty or out-of-range
// slot is left alone.
extern "C" PLX_API void PLX_InvertAlpha(int32_t slot) {
    guarded(error_text::InvertAlpha, [&] {
        if (LayerSlot *layer = slotWithPixels(slot))
            forEachPixel(*layer, [](Pixel64 &p) { p.a = uint16_t(65535 - p.a); });
    });
}

extern "C" PLX_API void PLX_InvertAlpha_RGBA32(uint8_t *buffer) {
    guarded(error_text::InvertAlpha_RGBA32,
            [&] { forEachCanvasPixel32(buffer, [](Pixel32 &p) { p.a = uint8_t(255 - p.a); }); });
}

// Gives the nearly transparent pixels of the current layer one colour and makes them fully
// transparent. The limit is an alpha whose high byte is zero: 255 is recoloured and drops to 0,
// while 256 keeps both its colour and its alpha.
extern "C" PLX_API void PLX_SetColorAlpha(int32_t c0, int32_t c1, int32_t c2) {
    guarded(error_text::SetColorAlpha, [&] {
        LayerSlot *layer = currentLayerWithPixels();
        if (!layer) return;
        // 8-bit channels x 257, kept to 16 bits.
        const uint16_t r = checked::keptTo16Bits(c0, 257), g = checked::keptTo16Bits(c1, 257),
                       b = checked::keptTo16Bits(c2, 257);
        const int32_t rows = canvasRowsOf(*layer), columns = canvasColumnsOf(*layer);
        for (int32_t y = 0; y < rows; ++y) {
            Pixel64 *pixel = layer->row(y);
            for (int32_t x = 0; x < columns; ++x)
                if (pixel[x].a < 256) pixel[x] = {r, g, b, 0};
        }
    });
}

// Only an alpha of exactly 0 qualifies here, and each colour argument keeps just its low 8 bits,
// so 256 is stored as 0.
void colourTransparentPixels(uint8_t *buffer, int32_t width, int32_t height, int32_t c0, int32_t c1, int32_t c2) {
    forEachPixel32(buffer, width, height, [=](Pixel32 &p) {
        if (p.a == 0) p = {uint8_t(c0), uint8_t(c1), uint8_t(c2), 0};
    });
}

extern "C" PLX_API void PLX_SetColorAlphaRGBABuf(uint8_t *buffer, int32_t width, int32_t height, int32_t c0, int32_t c1,
                                                 int32_t c2) {
    guarded(error_text::SetColorAlphaRGBABuf, [&] { colourTransparentPixels(buffer, width, height, c0, c1, c2); });
}

// Paints every pixel whatever its alpha, and carries that alpha over unchanged.
extern "C" PLX_API void PLX_SetColorRGBABuf(uint8_t *buffer, int32_t width, int32_t height, int32_t c0, int32_t c1,
                                            int32_t c2) {
    guarded(error_text::SetColorRGBABuf, [&] {
        forEachPixel32(buffer, width, height, [=](Pixel32 &p) { p = {uint8_t(c0), uint8_t(c1), uint8_t(c2), p.a}; });
    });
}

// The value is a raw 16-bit alpha, not a percentage or a byte: 65535 is opaque and 255 is almost
// transparent. Higher bits are cut off, so 65536 stores 0.
extern "C" PLX_API void PLX_SetLayerAlpha(int32_t slot, int32_t value) {
    guarded(error_text::SetLayerAlpha, [&] {
        if (LayerSlot *layer = slotWithPixels(slot))
            forEachPixel(*layer, [a = uint16_t(value)](Pixel64 &p) { p.a = a; });
    });
}

// Moves the layer's opacity into its pixels. At 50 % (opacity 128) an alpha of 65535 becomes 65535
// x 128 >> 8 = 32767. Layers in an alpha mode keep both their pixels and their opacity.
extern "C" PLX_API void PLX_NormalizeLayerAlpha(int32_t slot) {
    guarded(error_text::NormalizeLayerAlpha, [&] {
        LayerSlot *layer = slotWithPixels(slot);
        if (!layer || isAlphaMode(layer->blendMode)) return;
        const uint32_t opacity = layer->opacity;
        // An opacity above 100 % would overflow the channel; it saturates at opaque instead.
        forEachPixel(*layer, [opacity](Pixel64 &p) { p.a = saturate16(mulShift8(p.a, opacity)); });
        // The opacity is now contained in the alpha, so it returns to 100 %; otherwise it would
        // count twice. A second call multiplies by 256 / 256 and changes nothing.
        layer->opacity = 256;
    });
}

// Clears the alpha of pixels that match the colour exactly, leaving their colour in place. The
// comparison is made on whole ints, so an argument outside 0..255 matches no pixel.
extern "C" PLX_API void PLX_SetAlphaFromRGBAImageColor(uint8_t *buffer, int32_t c0, int32_t c1, int32_t c2) {
    guarded(error_text::SetAlphaFromRGBAImageColor, [&] {
        forEachCanvasPixel32(buffer, [=](Pixel32 &p) {
            if (p.r == c0 && p.g == c1 && p.b == c2) p.a = 0;
        });
    });
}

extern "C" PLX_API void PLX_CreateBlobFromImage(int32_t slot, int32_t mode) {
    guarded(error_text::CreateBlobFromImage, [&] {
        LayerSlot *layer = slotWithPixels(slot);
        if (!layer) return;
        forEachPixel(*layer, [mode](Pixel64 &p) {
            // Taken before the channels change, because the alpha step at the end needs the
            // original brightness. The sum of three channels is at most 196605 and fits an int32.
            const int32_t lum = (p.r + p.g + p.b) / 3;
            if (mode == 1) {
                // Brightness is pulled toward the middle; the divisor is 65534, as the relief expects.
                uint16_t *channels[3] = {&p.r, &p.g, &p.b};
                if (lum < 32767) {
                    // The darker the pixel, the stronger the lift toward white. Black has lum 0,
                    // so v = 32767 / 65534 = 0.5 and each channel becomes trunc(65535 x 0.5) =
                    // 32767.
                    const double v = (32767 - lum) / 65534.0;
                    for (uint16_t *c : channels) *c = uint16_t(std::trunc(*c + (65535 - *c) * v));
                } else {
                    // The mirrored case darkens bright pixels. At lum 32767 v is 0 and nothing
                    // changes; white gives v just above 0.5 and ends at 32766.
                    const double v = (lum - 32767) / 65534.0;
                    for (uint16_t *c : channels) *c = uint16_t(std::trunc(*c - *c * v));
                }
            } else {
                p.r = p.g = p.b = 32767;
            }
            // Pixels above the threshold get an alpha that follows brightness, from 10239 for
            // black to 65485 for white, so the result fits 16 bits. Fainter pixels keep their
            // alpha in both modes.
            if (p.a > 8191) p.a = uint16_t(std::trunc(lum * 0.843 + 10239));
        });
    });
}
