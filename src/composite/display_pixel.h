// The blend rule of the display for one pixel of a running strip, specialised per mode. Included
// by the display kernel tables only.
#pragma once
#include "composite/blend_pixel.h"
#include "composite/display_blend.h"
#include "support/fixed_point.h"

namespace blend {

inline void setExact(const DisplayRun &d, int32_t i, const Pixel64 &value) {
    d.r[i] = value.r, d.g[i] = value.g, d.b[i] = value.b, d.a[i] = value.a;
    d.isFloat[i] = 0;
}

// The blend rule (reshape, opacity, short-cuts, composite) with the running result as destination.
template <BlendMode Mode>
inline void displayBlendOne(const Pixel64 &layer, const DisplayRun &d, int32_t i, const BlendRowParams &p) {
    if constexpr (!isAlphaMode(Mode)) {
        if (layer.a == 0) return;
    }
    Source s = {layer.r, layer.g, layer.b, layer.a};
    reshape<Mode>(s, p);
    constexpr BlendMode M = compositeModeOf(Mode);
    s.a = applyOpacity(s.a, p.opacity);
    if (d.a[i] == 0.0f) {  // transparent, exact or not
        if (clearsTransparentDestination(M) || s.a == 0)
            setExact(d, i, {0, 0, 0, 0});
        else
            setExact(d, i, {saturate16(s.r), saturate16(s.g), saturate16(s.b), uint16_t(s.a)});
        return;
    }
    if (s.a == 0) return;
    if constexpr (M == Normal) {
        if (s.a >= 65280) {
            setExact(d, i, {saturate16(s.r), saturate16(s.g), saturate16(s.b), uint16_t(s.a)});
            return;
        }
    }
    NormalisedPixel result;
    if (d.isFloat[i]) {
        const float ab = d.a[i];
        result = compositeNormalised<M>(s, ab, {d.r[i] * ab, d.g[i] * ab, d.b[i] * ab});
    } else {
        const Pixel64 exact = d.value(i);
        const float ab = static_cast<float>(exact.a) / kAlphaUnit;
        result = compositeNormalised<M>(s, ab, premultipliedColour(exact, ab));
    }
    d.r[i] = result.r, d.g[i] = result.g, d.b[i] = result.b, d.a[i] = result.a;
    d.isFloat[i] = -1;
}

}  // namespace blend
