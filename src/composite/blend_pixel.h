// The blend rule for one pixel, specialised per mode at compile time: the reshaping of the alpha
// modes, the opacity, the integer short-cuts and the floating-point composite table. Included by
// the kernel tables only; everyone else goes through blend_modes.h.
#pragma once
#include <cmath>
#include <cstdint>

#include "composite/blend_modes.h"
#include "core/colour_space.h"
#include "support/fixed_point.h"

namespace blend {
using enum BlendMode;

constexpr float kAlphaUnit = 65535.0f;   // alpha 65535 is 1.0
constexpr float kColourUnit = 65280.0f;  // colour 65280 is 1.0 on the floating-point path

// The source after reshaping. Colour is held wide: lightening by an amount above 1 overshoots
// 65535 and the floating-point path takes the overshoot as it is.
struct Source {
    int32_t r, g, b;
    uint32_t a;  // 0..65535
};

// float to int truncating toward zero, kept inside int32 (NaN gives 0).
inline int32_t truncToInt(float v) {
    if (!(v > -2147483520.0f)) return v != v ? 0 : INT32_MIN;
    if (v >= 2147483520.0f) return INT32_MAX;
    return static_cast<int32_t>(v);
}

// 0..1, NaN as 0.
inline float unitClamp(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

inline int32_t darken(int32_t c, float k) {
    const float fc = static_cast<float>(c);
    return truncToInt(fc - fc * k);
}
inline int32_t lighten(int32_t c, float k) {
    const float fc = static_cast<float>(c);
    return truncToInt(fc + (65535.0f - fc) * k);
}
inline void darkenAll(Source &s, float k) { s.r = darken(s.r, k), s.g = darken(s.g, k), s.b = darken(s.b, k); }
inline void lightenAll(Source &s, float k) { s.r = lighten(s.r, k), s.g = lighten(s.g, k), s.b = lighten(s.b, k); }

// ---- Reshaping of the alpha modes ----------------------------------------------------------

// The colour shift of "Alpha Shader Color": below half alpha darker, above it brighter.
inline int32_t shadeDark(int32_t c, int32_t d) { return c < d ? 0 : c - d; }
inline int32_t shadeBright(int32_t c, int32_t d) { return c + d > 65535 ? 65535 : c + d; }
inline void shaderColour(Source &s, uint32_t a) {
    if (a < 32767) {
        const int32_t d = (32767 - int32_t(a)) * 2;
        s.r = shadeDark(s.r, d), s.g = shadeDark(s.g, d), s.b = shadeDark(s.b, d);
    } else {
        const int32_t d = 2 * int32_t(a) - 65534;
        s.r = shadeBright(s.r, d), s.g = shadeBright(s.g, d), s.b = shadeBright(s.b, d);
    }
}

// The soft edge shared by "Alpha Smooth2" and the Lum4 family: 0 below 8191, a 64-fold ramp up
// to 9215, then O.
inline uint32_t smoothEdgeAlpha(uint32_t a, uint32_t o) {
    if (a < 8191) return 0;
    if (a < 9215) {
        const uint32_t ramp = (9215 - a) * 64;
        return 65535 - (ramp < 65535 ? ramp : 65535);
    }
    return o;
}

// "Alpha Smooth Lum": darker below half alpha, brighter above.
inline void smoothLumColour(Source &s, uint32_t a) {
    if (a <= 32767)
        darkenAll(s, static_cast<float>(32767 - int32_t(a)) / 32767.0f);
    else
        lightenAll(s, static_cast<float>(int32_t(a) - 32767) / 32767.0f);
}

inline void lum4Colour(Source &s, uint32_t a, const Lum4ParameterSet &set) {
    if (a < 8191) return;
    float v = static_cast<float>(int32_t(a) - 8191) * set.slope + static_cast<float>(set.base);
    if (int64_t(a) > set.knee) v += static_cast<float>(int64_t(a) - set.knee) * set.kneeSlope;
    float f = v / 65535.0f;
    f = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
    if (f <= 0.5f)
        darkenAll(s, 2.0f * (0.5f - f));
    else
        lightenAll(s, 2.0f * (f - 0.5f));
}

// Reshapes the source of alpha mode Mode from its own alpha. Modes without a rule leave it.
template <BlendMode Mode>
inline void reshape(Source &s, const BlendRowParams &p) {
    const uint32_t a = s.a;
    const uint32_t o = p.alphaLayerOpacity;
    if constexpr (Mode == AlphaFilter) {  // "Alpha Filter"
        s = {65535, 65535, 65535, 65535 - a};
    } else if constexpr (Mode == AlphaBlackOutline || Mode == AlphaOverlayOutline) {  // black outline, overlay outline
        if (a >= 1 && a <= 65279) s = {0, 0, 0, o};
    } else if constexpr (Mode == AlphaOutlineTint1 || Mode == AlphaOutlineTint2) {  // outline tints
        if (a != 0) s.a = a >= 12287 ? o : 65535 - a;
    } else if constexpr (Mode == AlphaInvert) {  // "Alpha Invert"
        if (a != 0) s.a = 65535 - a;
    } else if constexpr (Mode == AlphaShader) {  // "Alpha Shader"
        if (a != 0) s = {int32_t(a), int32_t(a), int32_t(a), o};
    } else if constexpr (Mode == AlphaShaderColor ||
                         Mode == AlphaShaderTexture2) {  // "Alpha Shader Color", "Alpha Shader Texture2"
        if (a != 0) {
            shaderColour(s, a);
            s.a = o;
        }
    } else if constexpr (Mode == AlphaLumHighlight) {  // "Alpha Lum Highlight"
        if (a != 0) {
            if (a >= 32767 && (uint32_t(s.r) + uint32_t(s.g) + uint32_t(s.b)) / 3 > 8000)
                lightenAll(s, static_cast<float>(int32_t(a) - 32767) / 32767.0f * p.lumHighlightStrength);
            const int32_t scaled = truncToInt(static_cast<float>(a) * p.lumHighlightTransparency);
            s.a = static_cast<uint32_t>(scaled < 0 ? 0 : (scaled > 65535 ? 65535 : scaled));
        }
    } else if constexpr (Mode == AlphaHighlightTexture2) {  // "Alpha Highlight Texture2"
        if (a != 0) {
            if (a >= 32767) {
                shaderColour(s, a);  // the bright branch
                s.a = o;
            } else {
                const int32_t left = int32_t(a) - 2 * (32767 - int32_t(a));
                s.a = left < 0 ? 0 : uint32_t(left);
            }
        }
    } else if constexpr (Mode == AlphaSmooth) {  // "Alpha Smooth"
        if (a != 0) {
            if (a < 32767) {
                const int32_t left = int32_t(a) - 4 * (32767 - int32_t(a));
                s.a = left < 0 ? 0 : uint32_t(left);
            } else {
                s.a = o;
            }
        }
    } else if constexpr (Mode == AlphaSmooth2) {  // "Alpha Smooth2"
        if (a != 0) s.a = smoothEdgeAlpha(a, o);
    } else if constexpr (Mode == AlphaSmoothLum || Mode == AlphaSmoothLum2 || Mode == AlphaSmoothLum3) {
        if constexpr (Mode == AlphaSmoothLum) {
            smoothLumColour(s, a);
        } else if constexpr (Mode == AlphaSmoothLum2) {
            if (a <= 32767)
                darkenAll(s, static_cast<float>(32767 - int32_t(a)) / 65535.0f);
            else
                lightenAll(s, static_cast<float>(int32_t(a) - 32767) / 32767.0f);
        } else {
            if (a < 36863)
                darkenAll(s, static_cast<float>(36862 - int32_t(a)) / 30000.0f);
            else
                lightenAll(s, static_cast<float>(int32_t(a) - 36862) / 28672.0f);
        }
        s.a = a < 8191 ? 0 : o;
    } else if constexpr (Mode == AlphaSmoothLum4) {  // the Lum4 family, with the mode's own parameter set
        lum4Colour(s, a, p.lum4);
        s.a = smoothEdgeAlpha(a, o);
    } else if constexpr (Mode == AlphaSmoothLum5) {  // "Alpha Smooth Lum5"
        smoothLumColour(s, a);
        s.a = smoothEdgeAlpha(a, o);
    } else if constexpr (Mode == AlphaHighlight) {  // "Alpha Highlight"
        if (a > 32512) s.a = 0;
    } else if constexpr (Mode == LayerMask) {  // "Layer Mask" never paints
        s.a = 0;
    } else if constexpr (Mode == LuminanceAlpha) {  // "Luminance Alpha"
        const uint32_t grey = (uint32_t(s.r) + uint32_t(s.g) + uint32_t(s.b)) / 3;
        s = {65535, 65535, 65535, grey};
    } else if constexpr (Mode == LuminanceAlphaInvert) {  // "Luminance Alpha Invert"
        const uint32_t grey = (uint32_t(s.r) + uint32_t(s.g) + uint32_t(s.b)) / 3;
        s = {0, 0, 0, 65535 - grey};
    }
}

// The mode whose composite formula a kernel uses after reshaping.
constexpr BlendMode compositeModeOf(BlendMode mode) {
    return (mode == AlphaShaderTexture2 || mode == AlphaHighlightTexture2) ? Texturize2 : mode;
}

// Modes that leave a fully transparent destination pixel transparent black.
constexpr bool clearsTransparentDestination(BlendMode mode) {
    return mode == Color || mode == HardColor || mode == Texturize || mode == Texturize2 || mode == Texturize3;
}

inline uint32_t applyOpacity(uint32_t a, int32_t opacity) {
    if (opacity >= 255) return a;
    if (opacity < 0) return 0;
    return scaleByByte(a, uint32_t(opacity));
}

// ---- Writing back ---------------------------------------------------------------------------

inline void writeClear(Pixel64 &d, bool lock) {
    d.r = d.g = d.b = 0;
    if (!lock) d.a = 0;
}
inline void writeCopy(Pixel64 &d, const Source &s, bool lock) {
    d.r = saturate16(s.r), d.g = saturate16(s.g), d.b = saturate16(s.b);
    if (!lock) d.a = static_cast<uint16_t>(s.a);
}

// ---- The floating-point composite ---------------------------------------------------------

struct Rgb {
    float r, g, b;
};

// Per-channel result co of the separable modes, and the modes' result alpha.
template <BlendMode M>
inline float separable(float cs, float cb, float as, float ab) {
    if constexpr (M == Multiply) {  // "Multiply"
        return cs * cb + cs * (1.0f - ab) + cb * (1.0f - as);
    } else if constexpr (M == Screen) {  // "Screen"
        return cs + cb - cs * cb;
    } else if constexpr (M == Darken) {  // "Darken"
        if (cb * as <= cs * ab) return cb + cs * (1.0f - ab);
        return cs + cb * (1.0f - as);
    } else if constexpr (M == Lighten) {  // "Lighten"
        if (cs * ab <= cb * as) return cb + cs * (1.0f - ab);
        return cs + cb * (1.0f - as);
    } else if constexpr (M == Difference) {  // "Difference"
        const float x = cs * ab, y = cb * as;
        return cs + cb - 2.0f * (x < y ? x : y);
    } else if constexpr (M == Negation || M == Exclusion) {  // "Negation", "Exclusion"
        return cb * as + cs * ab - 2.0f * cs * cb + cs * (1.0f - ab) + cb * (1.0f - as);
    } else if constexpr (M == And || M == Or || M == Xor) {  // "AND", "OR", "XOR"
        const uint32_t x = static_cast<uint32_t>(truncToInt(65535.0f * cs * as));
        const uint32_t y = static_cast<uint32_t>(truncToInt(65535.0f * cb));
        uint32_t v;
        if constexpr (M == And)
            v = x & y;
        else if constexpr (M == Or)
            v = x | y;
        else
            v = x ^ y;
        return static_cast<float>(v) / 65535.0f;
    } else if constexpr (M == Overlay || M == HardLight) {  // "Overlay", "Hard Light"
        const bool lowBranch = M == Overlay ? ab <= 2.0f * cb : as <= 2.0f * cs;
        if (lowBranch) return as * ab - 2.0f * (ab - cb) * (as - cs) + cs * (1.0f - ab) + cb * (1.0f - as);
        return 2.0f * cs * cb + cs * (1.0f - ab) + cb * (1.0f - as);
    } else if constexpr (M == SoftLight) {  // "Soft Light"
        float v;
        if (2.0f * cs >= as) {
            if (8.0f * cb > ab)
                v = cb * as + (2.0f * cs - as) * (std::sqrt(cb / ab) * ab - cb);
            else
                v = cb * (as + (2.0f * cs - as) * (1.0f - cb / ab) * (3.0f - 8.0f * cb / ab));
        } else {
            v = cb * (as + (2.0f * cs - as) * (1.0f - cb / ab));
        }
        return v + cs * (1.0f - ab) + cb * (1.0f - as);
    } else if constexpr (M == Dodge) {  // "Dodge"
        const float v = as * ab > cs * ab + cb * as ? cb * as / (1.0f - cs / as) : as * ab;
        return v + cs * (1.0f - ab) + cb * (1.0f - as);
    } else if constexpr (M == Burn) {  // "Burn"
        const float v = as * ab < cb * as + cs * ab ? (cb * as + cs * ab - as * ab) * as / cs : 0.0f;
        return v + cs * (1.0f - ab) + cb * (1.0f - as);
    } else if constexpr (M == Add) {  // "Add"
        return cs + cb;
    } else if constexpr (M == Subtract) {  // "Subtract"
        return cs + cb - as * ab;
    } else {  // "Normal", "Reflect", "Glow", "Silhoulette" and everything above 30
        return cs + cb * (1.0f - as);
    }
}

// x = HSL to RGB of the chosen hue, saturation and lightness; co = cb(1 - as) + x as.
inline Rgb hslMix(const Rgb &cb, float as, float h, float sat, float l) {
    const colour::RgbF x = colour::hslToRgbF(h, sat, l);
    return {cb.r * (1.0f - as) + x.r * as, cb.g * (1.0f - as) + x.g * as, cb.b * (1.0f - as) + x.b * as};
}

// The result of the floating-point composite before it is turned into 16-bit values: colour
// normalised by 65280 and alpha by 65535, both limited to 0..1.
struct NormalisedPixel {
    float r, g, b, a;
};

// Composite mode M in floating point for a destination given as its alpha ab and premultiplied
// colour cb (both alphas non-zero).
template <BlendMode M>
inline NormalisedPixel compositeNormalised(const Source &s, float ab, const Rgb &cb) {
    const float as = static_cast<float>(s.a) / kAlphaUnit;
    const Rgb cs = {static_cast<float>(s.r) * as / kColourUnit, static_cast<float>(s.g) * as / kColourUnit,
                    static_cast<float>(s.b) * as / kColourUnit};
    float ao = as + ab * (1.0f - as);
    Rgb co;
    if constexpr (M == Add || M == Subtract) {
        ao = as + ab;
        co = {separable<M>(cs.r, cb.r, as, ab), separable<M>(cs.g, cb.g, as, ab), separable<M>(cs.b, cb.b, as, ab)};
    } else if constexpr (M == Color || M == HardColor) {  // "Color", "Hard Color"
        ao = ab;
        const float l = (cb.r + cb.g + cb.b) / 3.0f;
        const float factor = M == HardColor ? 1.75f : 1.0f;
        auto channel = [&](float s, float b) {
            const float base = s + b * (1.0f - as);
            if (l >= 0.5f) return base + (l - 0.5f) * factor * as;
            return base - (0.5f - l) * factor * as;
        };
        co = {channel(cs.r, cb.r), channel(cs.g, cb.g), channel(cs.b, cb.b)};
    } else if constexpr (M >= Colorize && M <= HslColor) {  // "Colorize" and the HSL modes
        ao = ab;
        const colour::HslF src =
            colour::rgbToHslF(static_cast<float>(s.r) / kColourUnit, static_cast<float>(s.g) / kColourUnit,
                              static_cast<float>(s.b) / kColourUnit);
        if constexpr (M == Colorize) {
            co = hslMix(cb, as, src.h, src.s, (3.0f * cb.r + 4.0f * cb.g + cb.b) / 8.0f);
        } else {
            const colour::HslF dst = colour::rgbToHslF(cb.r, cb.g, cb.b);
            if constexpr (M == HslHue)
                co = hslMix(cb, as, src.h, dst.s, dst.l);
            else if constexpr (M == HslSat)
                co = hslMix(cb, as, dst.h, src.s, dst.l);
            else if constexpr (M == HslLum)
                co = hslMix(cb, as, dst.h, dst.s, src.l);
            else
                co = hslMix(cb, as, src.h, src.s, dst.l);
        }
    } else if constexpr (M == Texturize || M == Texturize2) {  // "Texturize", "Texturize2"
        ao = ab;
        const float ls = static_cast<float>(s.r + s.g + s.b) / (3.0f * kColourUnit);
        const Rgb u = {cb.r / ab, cb.g / ab, cb.b / ab};
        if constexpr (M == Texturize) {
            const float shift = (ls - 0.5f) * as;
            const Rgb t = {u.r + shift, u.g + shift, u.b + shift};
            const float l2 = (t.r + t.g + t.b) / 3.0f;
            const float shift2 = (l2 - 0.5f) * 1.75f * as;
            co = {u.r + shift2, u.g + shift2, u.b + shift2};
        } else {
            const float shift = (ls - 0.5f) * 1.75f * as;
            co = {u.r + shift, u.g + shift, u.b + shift};
        }
    } else if constexpr (M == Texturize3) {  // "Texturize3": the destination passes through
        ao = ab;
        co = cb;
    } else {
        co = {separable<M>(cs.r, cb.r, as, ab), separable<M>(cs.g, cb.g, as, ab), separable<M>(cs.b, cb.b, as, ab)};
    }
    ao = ao < 0.0f ? 0.0f : (ao > 1.0f ? 1.0f : ao);
    return {unitClamp(co.r / ao), unitClamp(co.g / ao), unitClamp(co.b / ao), ao};
}

// The premultiplied colour of a 16-bit destination pixel with alpha ab.
inline Rgb premultipliedColour(const Pixel64 &d, float ab) {
    return {static_cast<float>(d.r) * ab / kColourUnit, static_cast<float>(d.g) * ab / kColourUnit,
            static_cast<float>(d.b) * ab / kColourUnit};
}

// Composite mode M for a pixel that needs floating point (both alphas non-zero), truncated back
// into the 16-bit destination.
template <BlendMode M>
inline void compositeFloat(Pixel64 &d, const Source &s, bool lock) {
    const float ab = static_cast<float>(d.a) / kAlphaUnit;
    const NormalisedPixel result = compositeNormalised<M>(s, ab, premultipliedColour(d, ab));
    d.r = static_cast<uint16_t>(result.r * kColourUnit);
    d.g = static_cast<uint16_t>(result.g * kColourUnit);
    d.b = static_cast<uint16_t>(result.b * kColourUnit);
    if (!lock) d.a = static_cast<uint16_t>(result.a * kAlphaUnit);
}

// A reshaped source onto the destination: opacity, then the integer short-cuts, then the float
// composite. Own is the kernel's own mode, M the composite mode chosen by the reshaping.
template <BlendMode Own, BlendMode M>
inline void composite(Pixel64 &d, Source s, const BlendRowParams &p) {
    s.a = applyOpacity(s.a, p.opacity);
    if (d.a == 0) {
        bool clears;
        if constexpr (clearsTransparentDestination(Own) == clearsTransparentDestination(M))
            clears = clearsTransparentDestination(M);
        else
            clears = p.sourceModeTransparentRule ? clearsTransparentDestination(Own) : clearsTransparentDestination(M);
        if (clears || s.a == 0)
            writeClear(d, p.lock);
        else
            writeCopy(d, s, p.lock);
        return;
    }
    if (s.a == 0) return;
    if constexpr (M == Normal) {
        if (s.a >= 65280) {
            writeCopy(d, s, p.lock);
            return;
        }
    }
    compositeFloat<M>(d, s, p.lock);
}

// The source weighed by the layer mask and the alpha scale, reshaped, then composited.
template <BlendMode Mode>
inline void blendOne(const Pixel64 &src, const Pixel64 *mask, Pixel64 &d, const BlendRowParams &p) {
    uint32_t a = src.a;
    if constexpr (!isAlphaMode(Mode)) {
        if (a == 0) return;
    }
    if (mask && mask->a != 0) a = mulShift16((uint32_t(mask->r) + mask->g + mask->b) / 3, a);
    if (p.alphaScale != 255) a = scaleByByte(a, p.alphaScale);
    Source s = {src.r, src.g, src.b, a};
    reshape<Mode>(s, p);
    composite<Mode, compositeModeOf(Mode)>(d, s, p);
}

// What merging a layer onto one of the same alpha mode does with a source alpha.
enum class SameModeAction { Nothing, Copy, Multiply };

template <BlendMode Mode>
inline SameModeAction sameModeAction(uint32_t a) {
    if constexpr (Mode == AlphaLumHighlight) {
        return SameModeAction::Multiply;
    } else if constexpr (Mode == AlphaSmooth2 || (Mode >= AlphaSmoothLum4 && Mode <= AlphaSmoothLum5)) {
        if (a < 8191) return SameModeAction::Nothing;
        return a <= 9214 ? SameModeAction::Multiply : SameModeAction::Copy;
    } else if constexpr (Mode == AlphaSmoothLum || Mode == AlphaSmoothLum2 || Mode == AlphaSmoothLum3) {
        return a >= 8191 ? SameModeAction::Copy : SameModeAction::Nothing;
    } else if constexpr (Mode == AlphaHighlight) {
        return a > 32512 ? SameModeAction::Copy : SameModeAction::Nothing;
    } else if constexpr (Mode == LayerMask) {
        return SameModeAction::Nothing;
    } else {
        return SameModeAction::Copy;
    }
}

// The same-alpha-mode rule: the source is taken unreshaped; "copy" counts the destination as
// transparent, so the source replaces it (through opacity and lock).
template <BlendMode Mode>
inline void blendOneSameMode(const Pixel64 &src, const Pixel64 *mask, Pixel64 &d, const BlendRowParams &p) {
    uint32_t a = src.a;
    if (mask && mask->a != 0) a = mulShift16((uint32_t(mask->r) + mask->g + mask->b) / 3, a);
    if (p.alphaScale != 255) a = scaleByByte(a, p.alphaScale);
    const SameModeAction action = a == 0 ? SameModeAction::Nothing : sameModeAction<Mode>(a);
    Source s = {src.r, src.g, src.b, a};
    switch (action) {
        case SameModeAction::Nothing:
            if (d.a == 0) writeClear(d, p.lock);
            return;
        case SameModeAction::Copy:
            s.a = applyOpacity(a, p.opacity);
            if (s.a == 0)
                writeClear(d, p.lock);
            else
                writeCopy(d, s, p.lock);
            return;
        case SameModeAction::Multiply: composite<Mode, Multiply>(d, s, p); return;
    }
}

}  // namespace blend
