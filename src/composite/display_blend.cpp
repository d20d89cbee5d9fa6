#include "composite/display_blend.h"

#include <array>
#include <utility>

#include "composite/blend_pixel.h"
#include "support/fixed_point.h"

namespace {
using namespace blend;

void setExact(DisplayPixel &d, const Pixel64 &value) {
    d.exact = value;
    d.isFloat = false;
}

// The blend rule (reshape, opacity, short-cuts, composite) with the running result as destination.
template <BlendMode Mode>
inline void displayBlendOne(const Pixel64 &layer, DisplayPixel &d, const BlendRowParams &p) {
    if constexpr (!isAlphaMode(Mode)) {
        if (layer.a == 0) return;
    }
    Source s = {layer.r, layer.g, layer.b, layer.a};
    reshape<Mode>(s, p);
    constexpr BlendMode M = compositeModeOf(Mode);
    s.a = applyOpacity(s.a, p.opacity);
    const bool transparent = d.isFloat ? d.a == 0.0f : d.exact.a == 0;
    if (transparent) {
        if (clearsTransparentDestination(M) || s.a == 0)
            setExact(d, {0, 0, 0, 0});
        else
            setExact(d, {saturate16(s.r), saturate16(s.g), saturate16(s.b), uint16_t(s.a)});
        return;
    }
    if (s.a == 0) return;
    if constexpr (M == Normal) {
        if (s.a >= 65280) {
            setExact(d, {saturate16(s.r), saturate16(s.g), saturate16(s.b), uint16_t(s.a)});
            return;
        }
    }
    NormalisedPixel result;
    if (d.isFloat) {
        result = compositeNormalised<M>(s, d.a, {d.r * d.a, d.g * d.a, d.b * d.a});
    } else {
        const float ab = static_cast<float>(d.exact.a) / kAlphaUnit;
        result = compositeNormalised<M>(s, ab, premultipliedColour(d.exact, ab));
    }
    d.r = result.r, d.g = result.g, d.b = result.b, d.a = result.a;
    d.isFloat = true;
}

constexpr BlendMode kernelModeOf(BlendMode mode) { return isLum4Mode(mode) ? kFirstLum4Mode : mode; }

template <BlendMode Mode>
void displayRow(const Pixel64 *layer, DisplayPixel *running, int32_t count, const BlendRowParams &params) {
    for (int32_t i = 0; i < count; ++i) displayBlendOne<kernelModeOf(Mode)>(layer[i], running[i], params);
}

template <size_t... Modes>
constexpr auto makeDisplayTable(std::index_sequence<Modes...>) {
    return std::array<DisplayRowKernel, sizeof...(Modes)>{&displayRow<BlendMode(Modes)>...};
}

constexpr auto kDisplayKernels = makeDisplayTable(std::make_index_sequence<kBlendModeCount>{});
}  // namespace

DisplayRowKernel displayRowKernel(BlendMode mode) { return kDisplayKernels[size_t(mode)]; }
