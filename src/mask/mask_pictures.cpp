// The mask as a grey picture (white protects, black selects), the mask from and into the current
// layer, the mask cut into an alpha channel, and a grey picture combined into the mask.
#include <cstddef>
#include <cstring>

#include "core/pixel.h"
#include "mask/mask_access.h"
#include "mask/mask_rules.h"
#include "pollux.h"
#include "support/error_texts.h"
#include "support/fixed_point.h"
#include "support/last_error.h"
#include "support/row_step.h"

namespace {
// Row y of a host buffer whose rows lie step bytes apart.
template <class T>
T *hostRow(T *buffer, int64_t step, int64_t y) {
    return buffer + static_cast<ptrdiff_t>(y * step);
}

uint32_t average3(uint32_t a, uint32_t b, uint32_t c) { return (a + b + c) / 3; }

// Writes the level that rule(pixel) gives for every pixel of the part of the current layer that
// lies on the mask.
template <class Rule>
void maskFromCurrentLayer(Rule &&rule) {
    const LayerOnMask on = currentLayerOnMask();
    if (!on) return;
    for (int32_t y = 0; y < on.height; ++y) {
        const Pixel64 *pixel = on.layer->row(y);
        uint16_t *level = on.mask.row(y);
        for (int32_t x = 0; x < on.width; ++x) level[x] = rule(pixel[x]);
    }
}

// Calls change(pixel, level) for every pixel of the current layer that lies on the mask.
template <class Change>
void currentLayerFromMask(Change &&change) {
    const LayerOnMask on = currentLayerOnMask();
    if (!on) return;
    for (int32_t y = 0; y < on.height; ++y) {
        Pixel64 *pixel = on.layer->row(y);
        const uint16_t *level = on.mask.row(y);
        for (int32_t x = 0; x < on.width; ++x) change(pixel[x], level[x]);
    }
}

// Alpha byte through the high byte h of a level: 0 clears, 255 keeps, otherwise a x (h + 1) div 256.
inline uint8_t alphaThroughLevel(uint8_t alpha, uint16_t level) {
    const uint32_t high = narrow16(level);
    if (high == 0) return 0;
    if (high == 255) return alpha;
    return static_cast<uint8_t>(scaleByByte(alpha, high));
}

enum class CombineMode { Add, Subtract, Replace };

CombineMode combineModeNamed(const char *name) {
    if (name && std::strcmp(name, "Subtract") == 0) return CombineMode::Subtract;
    if (name && std::strcmp(name, "Replace") == 0) return CombineMode::Replace;
    return CombineMode::Add;  // "Add", and every other name
}

// One level combined with v (v > 255, already x 256).
inline uint16_t combineLevel(CombineMode mode, uint16_t level, int64_t v) {
    switch (mode) {
        case CombineMode::Add: return v > level ? 0 : static_cast<uint16_t>(level - v);
        case CombineMode::Subtract: return static_cast<uint16_t>(level + v > 65535 ? 65535 : level + v);
        case CombineMode::Replace: return static_cast<uint16_t>(65280 - v);  // modulo 65536
    }
    return level;
}
}  // namespace

extern "C" PLX_API void PLX_SaveMask(uint8_t *destination, int32_t rowStep) {
    guarded(error_text::SaveMask, [&] {
        const MaskView mask = currentMask();
        if (!mask || !destination || !rowStepAccepted(rowStep, int64_t(mask.width) * 3, error_text::SaveMask)) return;
        for (int32_t y = 0; y < mask.height; ++y) {
            uint8_t *out = hostRow(destination, rowStep, y);
            const uint16_t *level = mask.row(y);
            for (int32_t x = 0; x < mask.width; ++x, out += 3) out[0] = out[1] = out[2] = maskGrey8FromLevel(level[x]);
        }
    });
}

extern "C" PLX_API void PLX_LoadMask(const uint8_t *source, int32_t rowStep, int32_t width, int32_t height) {
    guarded(error_text::LoadMask, [&] {
        const MaskView mask = currentMask();
        if (!mask || !source) return;
        // A picture larger than the canvas is read over the canvas only.
        if (width > mask.width) width = mask.width;
        if (height > mask.height) height = mask.height;
        if (width <= 0 || height <= 0 || !rowStepAccepted(rowStep, int64_t(width) * 3, error_text::LoadMask)) return;
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t *in = hostRow(source, rowStep, y);
            uint16_t *level = mask.row(y);
            for (int32_t x = 0; x < width; ++x, in += 3) level[x] = maskLevelFromGrey8(average3(in[0], in[1], in[2]));
        }
    });
}

extern "C" PLX_API void PLX_CreateImageFromMask(void) {
    guarded(error_text::CreateImageFromMask, [&] {
        currentLayerFromMask([](Pixel64 &pixel, uint16_t level) {
            const uint16_t grey = maskGrey16FromLevel(level);
            pixel = {grey, grey, grey, 65535};
        });
    });
}

extern "C" PLX_API void PLX_CreateMaskFromImage(void) {
    guarded(error_text::CreateMaskFromImage, [&] {
        maskFromCurrentLayer([](const Pixel64 &p) { return maskLevelFromGrey16(average3(p.r, p.g, p.b)); });
    });
}

extern "C" PLX_API void PLX_CreateMaskFromImageLuma(void) {
    guarded(error_text::CreateMaskFromImageLuma, [&] {
        maskFromCurrentLayer([](const Pixel64 &p) { return maskLevelFromGrey16((3u * p.r + 4u * p.g + p.b) / 8); });
    });
}

extern "C" PLX_API void PLX_CreateMaskFromAlpha(void) {
    guarded(error_text::CreateMaskFromAlpha, [&] { maskFromCurrentLayer([](const Pixel64 &p) { return p.a; }); });
}

extern "C" PLX_API void PLX_CreateAlphaFromMask(int32_t kind) {
    guarded(error_text::CreateAlphaFromMask, [&] {
        switch (kind) {
            case 0: currentLayerFromMask([](Pixel64 &p, uint16_t level) { p.a = level; }); break;
            case 1:
                currentLayerFromMask([](Pixel64 &p, uint16_t level) {
                    const uint32_t sum = uint32_t(p.a) + level;
                    p.a = static_cast<uint16_t>(sum > 65535 ? 65535 : sum);
                });
                break;
            case 2:
                currentLayerFromMask([](Pixel64 &p, uint16_t level) { p.a = p.a > level ? p.a - level : 0; });
                break;
            default: break;
        }
    });
}

extern "C" PLX_API void PLX_ApplyMaskToAlphaRect_RGBA32(uint8_t *buffer, int32_t rowStep, int32_t left, int32_t top,
                                                        int32_t right, int32_t bottom) {
    guarded(error_text::ApplyMaskToAlphaRect_RGBA32,
            [&] { applyMaskToAlphaRectRGBA32(buffer, rowStep, left, top, right, bottom); });
}

void applyMaskToAlphaRectRGBA32(uint8_t *buffer, int32_t rowStep, int32_t left, int32_t top, int32_t right,
                                int32_t bottom) {
    const MaskView mask = currentMask();
    if (!mask || !buffer || right < left || bottom < top) return;
    // The buffer covers the whole rectangle; only its part on the canvas has levels to apply.
    const int32_t x0 = left > 0 ? left : 0, y0 = top > 0 ? top : 0;
    const int32_t x1 = right < mask.width - 1 ? right : mask.width - 1;
    const int32_t y1 = bottom < mask.height - 1 ? bottom : mask.height - 1;
    if (x1 < x0 || y1 < y0) return;
    // Each buffer row is read from the rectangle's left edge up to the last column on the canvas.
    if (!rowStepAccepted(rowStep, (int64_t(x1) - left + 1) * 4, error_text::ApplyMaskToAlphaRect_RGBA32)) return;
    for (int32_t y = y0; y <= y1; ++y) {
        uint8_t *pixel = hostRow(buffer, rowStep, int64_t(y) - top) + (int64_t(x0) - left) * 4;
        const uint16_t *level = mask.row(y);
        for (int32_t x = x0; x <= x1; ++x, pixel += 4) pixel[3] = alphaThroughLevel(pixel[3], level[x]);
    }
}

void applyMaskToAlphaRGBA32(uint8_t *buffer) {
    const MaskView mask = currentMask();
    if (!mask) return;
    applyMaskToAlphaRectRGBA32(buffer, mask.width * 4, 0, 0, mask.width - 1, mask.height - 1);
}

extern "C" PLX_API void PLX_ApplyMaskToAlpha_RGBA32(uint8_t *buffer) {
    guarded(error_text::ApplyMaskToAlpha_RGBA32, [&] { applyMaskToAlphaRGBA32(buffer); });
}

void mask::combinePicture(const uint8_t *source, int32_t rowStep, int32_t stencilFlag, int32_t value,
                          const char *modeName) {
    const MaskView mask = currentMask();
    if (!mask || !source || !rowStepAccepted(rowStep, int64_t(mask.width) * 3, error_text::CombineMask)) return;
    const CombineMode mode = combineModeNamed(modeName);
    const bool stencil = static_cast<uint8_t>(stencilFlag) == 1;
    for (int32_t y = 0; y < mask.height; ++y) {
        const uint8_t *in = hostRow(source, rowStep, y);
        uint16_t *level = mask.row(y);
        for (int32_t x = 0; x < mask.width; ++x, in += 3) {
            const int64_t grey = average3(in[0], in[1], in[2]);
            const int64_t v = (stencil ? (grey == 0 ? int64_t(value) : 0) : grey) * 256;
            if (v <= 255) continue;  // nothing to combine
            level[x] = combineLevel(mode, level[x], v);
        }
    }
}

extern "C" PLX_API void PLX_CombineMask(const uint8_t *source, int32_t rowStep, int32_t stencilFlag, int32_t value,
                                        const char *modeName) {
    guarded(error_text::CombineMask, [&] { mask::combinePicture(source, rowStep, stencilFlag, value, modeName); });
}
