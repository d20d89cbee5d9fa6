// Mix modes: how a dab's paint meets the canvas under it. A pure function of its inputs, shared
// by the dab renderer and the blend-buffer mix. Integer fixed point throughout; floating point
// only for soft light.
#pragma once
#include <cmath>
#include <cstdint>
#include <iterator>
#include "support/fixed_point.h"

// The mix-mode numbers a host selects. Numbers are independent of the layer blend modes; any other
// number is accepted and paints like Plain (below 32 like Multiply).
enum class MixMode : int32_t {
    Plain = 32,     // source over destination
    Multiply = 33,  // also every number below 32
    Screen = 34,
    Darken = 35,
    Lighten = 36,
    Difference = 37,
    Negation = 38,
    Exclusion = 39,
    Overlay = 40,
    HardLight = 41,
    SoftLight = 42,
    Dodge = 43,
    Burn = 44,
    Reflect = 45,
    Glow = 46,
    Add = 47,
    Subtract = 48,
    TwoBanks = 249,
    ThreeBanks = 250,
    FourBanks = 251,
    BankGradient = 252,
    DarkToBank = 253,
    LightToBank = 254,
    BankEnds = 255,
    KeepDarks = 256,
    KeepLights = 257,
    KeepBothEnds = 258,
    BankDarksOnly = 259,
    BankLightsOnly = 260,
    Posterize4 = 261,
    Posterize3 = 262,
    BitReduce = 295,
    GreyHeight = 340,
    DarkerColour = 387,
    LighterColour = 388,
    Duotone = 425,
};

// Whether a table mode's result is then mixed with the paint by the mix amount: always, never, or
// only where the result is the paint (or the first bank), not where it keeps the destination.
// (Every, Off, ExceptKept; X11 headers take the plainer words as macros.)
enum class MixWithPaint : uint8_t { Every, Off, ExceptKept };

struct MixModeInfo {
    MixMode mode;
    const char *name;
    MixWithPaint withPaint;
};

// The modes above 33, which compute a result from the table of rules below; the one list that
// isTableMixMode and the mixing rule come from.
inline constexpr MixModeInfo kTableMixModes[] = {
    {MixMode::Screen, "screen", MixWithPaint::Every},
    {MixMode::Darken, "darken", MixWithPaint::Every},
    {MixMode::Lighten, "lighten", MixWithPaint::Every},
    {MixMode::Difference, "difference", MixWithPaint::Every},
    {MixMode::Negation, "negation", MixWithPaint::Every},
    {MixMode::Exclusion, "exclusion", MixWithPaint::Every},
    {MixMode::Overlay, "overlay", MixWithPaint::Every},
    {MixMode::HardLight, "hard light", MixWithPaint::Every},
    {MixMode::SoftLight, "soft light", MixWithPaint::Every},
    {MixMode::Dodge, "dodge", MixWithPaint::Every},
    {MixMode::Burn, "burn", MixWithPaint::Every},
    {MixMode::Reflect, "reflect", MixWithPaint::Every},
    {MixMode::Glow, "glow", MixWithPaint::Every},
    {MixMode::Add, "add", MixWithPaint::Every},
    {MixMode::Subtract, "subtract", MixWithPaint::Every},
    {MixMode::TwoBanks, "two banks", MixWithPaint::Every},
    {MixMode::ThreeBanks, "three banks", MixWithPaint::Every},
    {MixMode::FourBanks, "four banks", MixWithPaint::Every},
    {MixMode::BankGradient, "bank gradient", MixWithPaint::Every},
    {MixMode::DarkToBank, "dark to bank", MixWithPaint::Every},
    {MixMode::LightToBank, "light to bank", MixWithPaint::Every},
    {MixMode::BankEnds, "bank ends", MixWithPaint::Every},
    {MixMode::KeepDarks, "keep darks", MixWithPaint::ExceptKept},
    {MixMode::KeepLights, "keep lights", MixWithPaint::ExceptKept},
    {MixMode::KeepBothEnds, "keep both ends", MixWithPaint::ExceptKept},
    {MixMode::BankDarksOnly, "bank darks only", MixWithPaint::ExceptKept},
    {MixMode::BankLightsOnly, "bank lights only", MixWithPaint::ExceptKept},
    {MixMode::Posterize4, "posterize 4", MixWithPaint::Every},
    {MixMode::Posterize3, "posterize 3", MixWithPaint::Every},
    {MixMode::BitReduce, "bit reduce", MixWithPaint::Off},
    {MixMode::GreyHeight, "grey height", MixWithPaint::Off},
    {MixMode::DarkerColour, "darker colour", MixWithPaint::Every},
    {MixMode::LighterColour, "lighter colour", MixWithPaint::Every},
    {MixMode::Duotone, "duotone", MixWithPaint::Every},
};

constexpr int32_t kMixPlain = int32_t(MixMode::Plain);
constexpr int32_t kMixMultiply = int32_t(MixMode::Multiply);

namespace mixdetail {
constexpr int32_t kNumberEnd = int32_t(MixMode::Duotone) + 1;
struct TableIndex {
    int8_t of[kNumberEnd] = {};  // 1 + index in kTableMixModes, 0 for numbers without a rule
};
constexpr TableIndex kIndex = [] {
    TableIndex index;
    for (size_t i = 0; i < std::size(kTableMixModes); ++i) index.of[int32_t(kTableMixModes[i].mode)] = int8_t(i + 1);
    return index;
}();
}  // namespace mixdetail

// The table entry of a mode number above 33, or null when the number has no rule of its own.
constexpr const MixModeInfo *tableMixMode(int32_t mode) {
    if (mode < 0 || mode >= mixdetail::kNumberEnd || mixdetail::kIndex.of[mode] == 0) return nullptr;
    return &kTableMixModes[mixdetail::kIndex.of[mode] - 1];
}
// True for the numbers the table above 33 defines.
constexpr bool isTableMixMode(int32_t mode) { return tableMixMode(mode) != nullptr; }

struct MixSettings {
    int32_t mode = kMixPlain;
    int32_t amount = 0;  // 0..256
    int32_t keep = 256;  // 256 - amount
    int32_t shift = 0;   // bit count of the bit-reduce mode
    uint32_t banks[4][3] = {};
    uint32_t current[3] = {};  // the paint colour (duotone)

    bool operator==(const MixSettings &) const = default;
};

struct MixPixel {
    uint32_t r = 0, g = 0, b = 0, a = 0;
};

struct MixOutput {
    uint32_t r = 0, g = 0, b = 0, a = 0;
    MixPixel prepared;  // the destination as the composition used it (colour; alpha unchanged)
};

// Where a table mode takes its alpha from.
enum class MixAlpha : uint8_t { Paint, Destination, Mean };

// One entry of the table above 33: the per-channel result, whether it is mixed with the paint by
// the mix amount, and its alpha rule.
struct MixTableResult {
    int64_t c[3] = {};
    bool mixed = true;
    MixAlpha alpha = MixAlpha::Paint;
    bool greyHeight = false;
};

#define POLLUX_MIX_INLINE inline __attribute__((always_inline))

// ---- Per-channel rules (d destination, p paint, one channel) --------------------------------

inline int64_t mixChannel(int32_t mode, int64_t d, int64_t p, int32_t shift) {
    switch (MixMode(mode)) {
        // 65535 - (((65535 - d) x (65535 - p)) >> 16)
        case MixMode::Screen: return 65535 - mulShift16Floor(65535 - d, 65535 - p);
        // min(d, p)
        case MixMode::Darken: return d < p ? d : p;
        // max(d, p)
        case MixMode::Lighten: return d > p ? d : p;
        // |d - p|
        case MixMode::Difference: return d > p ? d - p : p - d;
        // 65535 - |65535 - d - p|
        case MixMode::Negation: {
            const int64_t x = 65535 - d - p;
            return 65535 - (x < 0 ? -x : x);
        }
        // d + p - ((d x p) >> 15)
        case MixMode::Exclusion: return d + p - mulShift15Floor(d, p);
        // d < 32767: (d x p) >> 15, else 65535 - (((65535 - d) x (65535 - p)) >> 15)
        case MixMode::Overlay: return d < 32767 ? mulShift15Floor(d, p) : 65535 - mulShift15Floor(65535 - d, 65535 - p);
        // as overlay, choosing by p < 32767
        case MixMode::HardLight:
            return p < 32767 ? mulShift15Floor(d, p) : 65535 - mulShift15Floor(65535 - d, 65535 - p);
        // s, b = p, d / 65535 in float: s < 0.5: b(2s + b(1 - 2s)), else 2b(1 - s) + sqrt(b)(2s - 1)
        case MixMode::SoftLight: {
            const float s = float(p) * (1.0f / 65535.0f);
            const float b = float(d) * (1.0f / 65535.0f);
            const float value = s < 0.5f ? b * (2.0f * s + b * (1.0f - 2.0f * s))
                                         : 2.0f * b * (1.0f - s) + std::sqrt(b) * (2.0f * s - 1.0f);
            return static_cast<int64_t>(value * 65535.0f);
        }
        // p >= 65535: 65535, else min(65535, (d x 65536) / (65535 - p))
        case MixMode::Dodge: return p >= 65535 ? 65535 : clamp16Signed((d * 65536) / (65535 - p));
        // p = 0: 0, else max(0, 65535 - ((65535 - d) x 65536) / p)
        case MixMode::Burn: return p == 0 ? 0 : clamp16Signed(65535 - ((65535 - d) * 65536) / p);
        // p >= 65535: 65535, else min(65535, d^2 / (65535 - p))
        case MixMode::Reflect: return p >= 65535 ? 65535 : clamp16Signed((d * d) / (65535 - p));
        // d >= 65535: 65535, else min(65535, p^2 / (65535 - d))
        case MixMode::Glow: return d >= 65535 ? 65535 : clamp16Signed((p * p) / (65535 - d));
        // min(65535, d + p)
        case MixMode::Add: return d + p > 65535 ? 65535 : d + p;
        // max(0, d + p - 65535)
        case MixMode::Subtract: return d + p - 65535 < 0 ? 0 : d + p - 65535;
        // four levels of p: 0, 21845, 43690, 65535
        case MixMode::Posterize4: return p < 10922 ? 0 : p < 32767 ? 21845 : p < 54613 ? 43690 : 65535;
        // three levels of p: 0, 32767, 65535
        case MixMode::Posterize3: return p < 21845 ? 0 : p < 43690 ? 32767 : 65535;
        // (p >> shift) << shift, arithmetic shifts, the count modulo 32
        case MixMode::BitReduce: {
            const int32_t count = shift & 31;
            return int64_t((int32_t(p) >> count) << count);
        }
        default: return p;
    }
}

inline int64_t lumaOf(const int64_t c[3]) { return (3 * c[0] + 4 * c[1] + c[2]) >> 3; }

// The table above 33 for paint p and destination d (colours only). Modes the table does not
// list give the paint back, unmixed.
inline MixTableResult mixTable(int32_t mode, const int64_t p[3], const int64_t d[3], const MixSettings &s) {
    MixTableResult out;
    const int64_t m = (p[0] + p[1] + p[2]) / 3;
    auto take = [&](const int64_t *from) {
        for (int k = 0; k < 3; ++k) out.c[k] = from[k];
    };
    auto bank = [&](int32_t index) {
        for (int k = 0; k < 3; ++k) out.c[k] = s.banks[index][k];
    };
    auto keepDestination = [&] {
        take(d);
        out.mixed = false;
        out.alpha = MixAlpha::Destination;
    };
    const MixModeInfo *info = tableMixMode(mode);
    if (!info) {  // no rule of its own: the paint, unmixed
        take(p);
        out.mixed = false;
        return out;
    }
    out.mixed = info->withPaint != MixWithPaint::Off;
    // m is the paint's mean (r + g + b) / 3; bank k is the host's colour bank k.
    switch (info->mode) {
        // m < 32767: bank 0, else bank 1
        case MixMode::TwoBanks: bank(m < 32767 ? 0 : 1); break;
        // m by thirds: bank 0, 1, 2
        case MixMode::ThreeBanks: bank(m < 21845 ? 0 : m < 43690 ? 1 : 2); break;
        // m by quarters: bank 0, 1, 2, 3
        case MixMode::FourBanks: bank(m < 16383 ? 0 : m < 32767 ? 1 : m < 49151 ? 2 : 3); break;
        // m < 32767: bank 0 to bank 1 by k = 2m >> 8, else bank 1 to bank 2 by k = (2m - 65534) >> 8
        case MixMode::BankGradient:
            if (m < 32767) {
                const int64_t k = shift8Floor(2 * m);
                for (int c = 0; c < 3; ++c) out.c[c] = lerp8Floor(s.banks[0][c], s.banks[1][c], k);
            } else {
                const int64_t k = shift8Floor(2 * m - 65534);
                for (int c = 0; c < 3; ++c) out.c[c] = lerp8Floor(s.banks[1][c], s.banks[2][c], k);
            }
            break;
        // m < 32767: bank 0, else d
        case MixMode::DarkToBank:
            if (m < 32767)
                bank(0);
            else
                take(d);
            break;
        // m <= 32767: d, else bank 0
        case MixMode::LightToBank:
            if (m <= 32767)
                take(d);
            else
                bank(0);
            break;
        // m < 20479: bank 0; m <= 49151: p; else bank 1
        case MixMode::BankEnds:
            if (m < 20479)
                bank(0);
            else if (m <= 49151)
                take(p);
            else
                bank(1);
            break;
        // m >= 20479: p, else d with the destination's alpha
        case MixMode::KeepDarks:
            if (m >= 20479)
                take(p);
            else
                keepDestination();
            break;
        // m <= 49151: p, else d with the destination's alpha
        case MixMode::KeepLights:
            if (m <= 49151)
                take(p);
            else
                keepDestination();
            break;
        // m < 20479 or m > 49151: d with the destination's alpha, else p
        case MixMode::KeepBothEnds:
            if (m < 20479 || m > 49151)
                keepDestination();
            else
                take(p);
            break;
        // m > 12287: d with the destination's alpha, else bank 0
        case MixMode::BankDarksOnly:
            if (m > 12287)
                keepDestination();
            else
                bank(0);
            break;
        // m >= 57343: bank 0, else d with the destination's alpha
        case MixMode::BankLightsOnly:
            if (m >= 57343)
                bank(0);
            else
                keepDestination();
            break;
        // result and d all 32767, alpha m
        case MixMode::GreyHeight:
            for (int k = 0; k < 3; ++k) out.c[k] = 32767;
            out.alpha = MixAlpha::Mean;
            out.greyHeight = true;
            break;
        // luma(d) < luma(p): d, else p (whole colour; luma = (3r + 4g + b) >> 3)
        case MixMode::DarkerColour:
            if (lumaOf(d) < lumaOf(p))
                take(d);
            else
                take(p);
            break;
        // luma(d) > luma(p): d, else p (whole colour)
        case MixMode::LighterColour:
            if (lumaOf(d) > lumaOf(p))
                take(d);
            else
                take(p);
            break;
        // m < 32767: colour x k >> 8 with k = 2m >> 8, else colour to white by k = (2m - 65536) >> 8
        case MixMode::Duotone:
            if (m < 32767) {
                const int64_t k = shift8Floor(2 * m);
                for (int c = 0; c < 3; ++c) out.c[c] = mulShift8Floor(s.current[c], k);
            } else {
                const int64_t k = shift8Floor(2 * m - 65536);  // -1 at m = 32767 (floor)
                for (int c = 0; c < 3; ++c) out.c[c] = lerp8Floor(s.current[c], 65535, k);
            }
            break;
        // the per-channel rules above
        default:
            for (int k = 0; k < 3; ++k) out.c[k] = mixChannel(mode, d[k], p[k], s.shift);
            break;
    }
    return out;
}

// ---- The two composition paths of a dab -----------------------------------------------------

// (x x 65536) / divisor in unsigned 32-bit arithmetic (x below 65536, divisor 1..65535), from a
// floating-point estimate corrected to the exact quotient: one division a pixel instead of three.
inline uint32_t quotientTimes65536(uint32_t x, uint32_t divisor, double reciprocal) {
    const uint64_t n = uint64_t(x) << 16;
    uint64_t q = static_cast<uint64_t>(static_cast<int64_t>(double(x) * reciprocal));
    if (q * divisor > n)
        --q;
    else if ((q + 1) * divisor <= n)
        ++q;
    return static_cast<uint32_t>(q);
}

// Modes 33 and below: plain paint (32) over the destination, or multiply (33 and below 32).
POLLUX_MIX_INLINE MixOutput composeLowModes(const MixPixel &p, const MixPixel &d, uint32_t cov, bool blending,
                                            bool erasing, int32_t mode) {
    MixOutput o;
    o.prepared = d;
    if (d.a == 0) {
        o.r = p.r, o.g = p.g, o.b = p.b;
        o.a = mulShift16(cov, p.a);
        o.prepared.r = o.prepared.g = o.prepared.b = 0;
        return o;
    }
    const uint32_t pc[3] = {p.r, p.g, p.b}, dc[3] = {d.r, d.g, d.b};
    uint32_t oc[3] = {d.r, d.g, d.b};
    if (blending && mode == kMixPlain) {
        o.a = layOn16(d.a, p.a, cov);
        if (p.a != 0)
#pragma GCC unroll 3
            for (int k = 0; k < 3; ++k) oc[k] = layOn16(dc[k], pc[k], cov);
    } else if (erasing) {
        o.a = mulShift16(65535 - cov, d.a);
    } else if (mode == kMixPlain) {
        const uint32_t a = mulShift16(cov, p.a);
        o.a = mulShift16(65535 - d.a, a) + d.a;
        uint32_t x[3];
#pragma GCC unroll 3
        for (int k = 0; k < 3; ++k) {
            const uint32_t s = mulShift16(a, pc[k]);
            const uint32_t e = mulShift16(dc[k], d.a);
            x[k] = mulShift16(65535 - a, e) + s;  // below 65535
        }
        // The common alphas divide by a constant: over an opaque pixel oA is 65535, where x x 65536 /
        // 65535 is x + x / 65535 exactly; a pixel once painted at full coverage has alpha 65534, and
        // stays there (a is at most 65534).
        if (o.a == 65535) {
#pragma GCC unroll 3
            for (int k = 0; k < 3; ++k) oc[k] = x[k] + x[k] / 65535;
        } else if (o.a == 65534) {
#pragma GCC unroll 3
            for (int k = 0; k < 3; ++k) oc[k] = uint32_t((uint64_t(x[k]) << 16) / 65534u);
        } else {
            const double reciprocal = 65536.0 / double(o.a);
#pragma GCC unroll 3
            for (int k = 0; k < 3; ++k) oc[k] = quotientTimes65536(x[k], o.a, reciprocal);
        }
    } else {
        const uint32_t a = (cov * p.a) / 65535;
        o.a = ((65535 - d.a) * a) / 65535 + d.a;
        for (int k = 0; k < 3; ++k) {
            const uint32_t s = mulShift16(a, pc[k]);
            const uint32_t e = mulShift16(dc[k], d.a);
            const uint64_t sum = ((65535 - a) * e) / 65535 + ((65535 - d.a) * s) / 65535 + (e * s) / 65535;
            oc[k] = clamp16(int64_t((sum * 65535) / o.a));
        }
    }
    o.r = clamp16(oc[0]), o.g = clamp16(oc[1]), o.b = clamp16(oc[2]);
    o.a = clamp16(o.a);
    return o;
}

// Modes above 33: the destination is first pulled toward the paint where it is not opaque, then
// the table gives the result, mixed with the paint by the mix amount and laid on by coverage.
POLLUX_MIX_INLINE MixOutput composeTableModes(const MixPixel &p, const MixPixel &d, uint32_t cov, bool erasing,
                                              const MixSettings &s) {
    MixOutput o;
    const int64_t u = mulShift16Floor(int64_t(65535 - d.a), cov);
    int64_t dc[3] = {d.r, d.g, d.b};
    const int64_t pc[3] = {p.r, p.g, p.b};
    if (d.a == 0) {
        for (int k = 0; k < 3; ++k) dc[k] = pc[k];
    } else if (d.a < 65535) {
        const int64_t f = 3 * u < 65535 ? 3 * u : 65535;
        for (int k = 0; k < 3; ++k) dc[k] = mixTwo16Floor(dc[k], 65535 - f, pc[k], f);
    }
    const int64_t pA = erasing ? 0 : p.a;
    int64_t oA = pA;
    MixTableResult t = mixTable(s.mode, pc, dc, s);
    // The caller's pick-up reads the destination as prepared here, before grey height replaces it.
    o.prepared = {clamp16(dc[0]), clamp16(dc[1]), clamp16(dc[2]), d.a};
    if (t.greyHeight)
        for (int k = 0; k < 3; ++k) dc[k] = 32767;
    if (t.alpha == MixAlpha::Destination) oA = d.a;
    if (t.alpha == MixAlpha::Mean) oA = (pc[0] + pc[1] + pc[2]) / 3;
    int64_t oc[3];
    for (int k = 0; k < 3; ++k) {
        int64_t v = t.c[k];
        if (t.mixed) v = mixTwo8Floor(pc[k], s.keep, v, s.amount);
        oc[k] = clamp16Signed(v);
    }
    if (cov < 65535) {
        for (int k = 0; k < 3; ++k) oc[k] = clamp16Signed(mixTwo16Floor(dc[k], int64_t(65536 - cov), oc[k], cov) + 1);
        oA = mixTwo16Floor(d.a, int64_t(65536 - cov), clamp16Signed(oA), cov);
    }
    o.r = clamp16(oc[0]), o.g = clamp16(oc[1]), o.b = clamp16(oc[2]);
    o.a = clamp16(oA);
    return o;
}

// The composition of one dab pixel: paint p over destination d (all 0 outside the canvas) at
// coverage cov (0..65535). Numbers above 33 the table does not list paint like 32.
POLLUX_MIX_INLINE MixOutput composeMix(const MixPixel &p, const MixPixel &d, uint32_t cov, bool blending, bool erasing,
                                       const MixSettings &s) {
    if (s.mode > kMixMultiply && isTableMixMode(s.mode)) return composeTableModes(p, d, cov, erasing, s);
    const int32_t mode = s.mode > kMixMultiply ? kMixPlain : s.mode;
    return composeLowModes(p, d, cov, blending, erasing, mode);
}

// ---- The blend-buffer mix -------------------------------------------------------------------

// The mode result of the blend-buffer mix: the buffer b in the role of the paint and the canvas
// source in the role of the destination, neither mixed by amount nor laid on by coverage. 32 and
// unlisted numbers keep b, 33 multiplies, grey height gives 32767 with the mean as alpha.
inline MixPixel blendBufferModeResult(const MixPixel &b, const MixPixel &source, const MixSettings &s) {
    const int64_t p[3] = {b.r, b.g, b.b}, d[3] = {source.r, source.g, source.b};
    if (s.mode == kMixMultiply)
        return {uint32_t(mulShift16Floor(d[0], p[0])), uint32_t(mulShift16Floor(d[1], p[1])),
                uint32_t(mulShift16Floor(d[2], p[2])), b.a};
    if (s.mode <= kMixMultiply || !isTableMixMode(s.mode)) return b;
    const MixTableResult t = mixTable(s.mode, p, d, s);
    MixPixel out{clamp16(t.c[0]), clamp16(t.c[1]), clamp16(t.c[2]), b.a};
    if (t.alpha == MixAlpha::Destination) out.a = source.a;
    if (t.alpha == MixAlpha::Mean) out.a = uint32_t((p[0] + p[1] + p[2]) / 3);
    return out;
}
