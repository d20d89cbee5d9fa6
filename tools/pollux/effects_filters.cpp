// The gallery's entries for the platform filter library and the transform engine. Each renders
// the way the engine's handlers call the routine: premultiplied for neighbourhood filters on
// RGBA, through 24-bit or grey pictures where the routine works on those.
#include <algorithm>
#include <cstring>

#include "effects.h"
#include "platform/filters/artistic.h"
#include "platform/filters/blur.h"
#include "platform/filters/edges.h"
#include "platform/filters/magick_filters.h"
#include "platform/filters/noise.h"
#include "platform/filters/rank.h"
#include "platform/filters/sharpen.h"
#include "platform/filters/tone.h"
#include "platform/filters/transforms.h"

namespace gallery {
namespace {

namespace pf = platform::filters;
using Bytes = std::vector<uint8_t>;

// Copies row by row through row(), so the two pictures may have different strides. Each row moves
// width * 4 bytes, so both must be RGBA, and the target must be at least as wide and high as the
// source, since the loop runs on the source's size.
void copyInto(const ConstPicture &from, const Picture &to) {
    for (int32_t y = 0; y < from.height; ++y) std::memcpy(to.row(y), from.row(y), size_t(from.width) * 4);
}

// Scales each colour byte by its pixel's alpha and rounds; the + 127 is half of 255. Colour 200 at
// alpha 128 gives (25600 + 127) / 255 = 100. At alpha 0 the colour becomes 0, so whatever a
// transparent pixel held is lost and cannot leak into its neighbours when a filter mixes them.
void premultiply(const Picture &p) {
    for (int32_t y = 0; y < p.height; ++y)
        for (uint8_t *q = p.row(y), *end = q + size_t(p.width) * 4; q < end; q += 4)
            for (int32_t c = 0; c < 3; ++c) q[c] = uint8_t((q[c] * q[3] + 127) / 255);
}

// Divides the alpha back out, rounding by half the divisor. The way back is not exact: 100 at
// alpha 128 gives (25500 + 64) / 128 = 199, where premultiply started from 200. A filter may leave
// a colour above its alpha, so the result is capped: 130 at alpha 128 would give 259, which no
// longer fits a byte. Alpha 0 yields colour 0 and avoids dividing by zero.
void unpremultiply(const Picture &p) {
    for (int32_t y = 0; y < p.height; ++y)
        for (uint8_t *q = p.row(y), *end = q + size_t(p.width) * 4; q < end; q += 4)
            for (int32_t c = 0; c < 3; ++c) q[c] = q[3] ? uint8_t(std::min(255, (q[c] * 255 + q[3] / 2) / q[3])) : 0;
}

// RGBA in place.
template <class F>
bool inPlace(const ConstPicture &s, const Picture &o, F f) {
    // The sample is const, so the routine gets a copy it may overwrite. It sees straight colours
    // and the sample's alpha, and may change both. When it refuses, the target is left holding the
    // copy, perhaps partly altered, so a caller has to go by the returned value.
    copyInto(s, o);
    return f(o);
}

// RGBA source to target, premultiplied around the routine.
template <class F>
bool premultiplied(const ConstPicture &s, const Picture &o, F f) {
    // The premultiplied source is a separate, tightly packed buffer, because the sample cannot be
    // written to and the routine needs a source distinct from its target.
    Bytes in(size_t(s.width) * s.height * 4);
    const Picture pin{in.data(), s.width, s.height, size_t(s.width) * 4, 4};
    copyInto(s, pin);
    premultiply(pin);
    // A refusal returns before the colours are divided by alpha again, so the target then holds
    // whatever the routine left there and is not a usable tile.
    if (!f(ConstPicture(pin), o)) return false;
    // This reads alpha from the routine's own output, not from the sample, so a blur can soften
    // the picture's outline as well as its colours. The routine therefore has to write all four
    // channels, in premultiplied form.
    unpremultiply(o);
    return true;
}

// Through a 24-bit picture; alpha from the sample.
template <class F>
bool viaRgb(const ConstPicture &s, const Picture &o, F f) {
    // Pixels are addressed below by one running index instead of by row, so both the sample and
    // the target must have rows that follow each other without padding.
    const size_t n = size_t(s.width) * s.height;
    Bytes in(n * 3), out(n * 3);
    // The three colour bytes are taken as they are and alpha is dropped, so the colour of a
    // transparent pixel counts as much as that of an opaque one in the routine.
    for (size_t i = 0; i < n; ++i) std::memcpy(&in[i * 3], s.pixels + i * 4, 3);
    // Both pictures have a stride of exactly width * 3, which lets entries copy a whole picture
    // with one memcpy. The output buffer starts as zeros, so a routine that works in place has to
    // be given the source pixels first. On refusal the target has not been touched.
    if (!f(ConstPicture(in.data(), s.width, s.height, size_t(s.width) * 3, 3),
           Picture{out.data(), s.width, s.height, size_t(s.width) * 3, 3}))
        return false;
    // The comma joins both assignments into the one loop body. Since alpha comes from the sample,
    // the tile keeps its outline whatever the routine does to the colours.
    for (size_t i = 0; i < n; ++i)
        std::memcpy(o.pixels + i * 4, &out[i * 3], 3), o.pixels[i * 4 + 3] = s.pixels[i * 4 + 3];
    return true;
}

// Through a grey plane; the grey result spread into the colour channels.
template <class F>
bool viaGrey(const ConstPicture &s, const Picture &o, F f) {
    // Each plane has one byte per pixel and a stride equal to the width, so entries may treat it
    // as one run of width * height bytes.
    const size_t n = size_t(s.width) * s.height;
    Bytes in(n), out(n);
    const Picture g{in.data(), s.width, s.height, size_t(s.width), 1},
        go{out.data(), s.width, s.height, size_t(s.width), 1};
    // The grey source is made first, and a failure there skips the routine. The noise generators
    // ignore that source and just fill the second plane. In either failure the target is still
    // untouched.
    if (!pf::toGrey(s, g) || !f(ConstPicture(g), go)) return false;
    // The copy has to come before the spreading: it supplies the bytes that the grey result does
    // not replace, while the opposite order would overwrite the result with the sample.
    copyInto(s, o);
    return pf::spreadGrey(go, o);
}

// Runs a chain of geometric steps over the sample. The callback adds the steps and is handed the
// picture's size as doubles, so that an entry can place centres and corners in proportion. The
// fill goes to the chain between the premultiply and unpremultiply steps; the default of zero is
// the same in both forms.
template <class F>
bool transform(const ConstPicture &s, const Picture &o, F add, uint32_t fill = 0x00000000u) {
    // A new chain for every call, so no steps carry over from one tile to the next.
    pf::TransformChain chain;
    // If a step is refused, the && stops here and nothing is rendered. Otherwise one process call
    // applies all the added steps together, on premultiplied pixels.
    return add(chain, double(s.width), double(s.height)) &&
           premultiplied(s, o,
                         [&](const ConstPicture &a, const Picture &b) { return chain.process(a, b, fill, true); });
}

}  // namespace

// Each entry pairs a name and an index text with a lambda that captures nothing, so the list can
// be kept and run later. The index text is written by hand: when a number in a call changes, the
// text must change with it. Names also serve as the filter for runEffects, which matches by
// substring, so "Blur" selects "Gaussian Blur" too.
std::vector<Entry> filterEntries() {
    using S = const ConstPicture &;
    using O = const Picture &;
    // The wrapper decides how transparency is treated, so choose it by what the routine does with
    // pixels. Routines called directly on s and o get straight RGBA with no preparation. The
    // centre (170, 45) in the radial and zoom blurs is a fixed pixel position on the 240 x 180
    // tile; it does not follow a change of sample or tile size.
    return {
        {"Blur", "boxBlur radius 3",
         [](S s, O o) { return premultiplied(s, o, [](S a, O b) { return pf::boxBlur(a, b, 3); }); }},
        {"Blur More", "blurMore radius 3, amount 0.8",
         [](S s, O o) { return premultiplied(s, o, [](S a, O b) { return pf::blurMore(a, b, 3, 0.8); }); }},
        {"Gaussian Blur", "gaussianBlur sigma 4",
         [](S s, O o) { return premultiplied(s, o, [](S a, O b) { return pf::gaussianBlur(a, b, 4); }); }},
        {"Motion Blur", "motionBlur mode 0, 30 degrees, 16 px",
         [](S s, O o) { return premultiplied(s, o, [](S a, O b) { return pf::motionBlur(a, b, 0, 30, 16); }); }},
        {"Radial Blur", "motionBlur mode 1, arc 12 degrees",
         [](S s, O o) { return premultiplied(s, o, [](S a, O b) { return pf::motionBlur(a, b, 1, 0, 12); }); }},
        {"Zoom Blur", "motionBlur mode 2, 15 %",
         [](S s, O o) { return premultiplied(s, o, [](S a, O b) { return pf::motionBlur(a, b, 2, 0, 15); }); }},
        {"Motion Blur 2", "lineMotionBlur -0.8 rad, 12 px",
         [](S s, O o) { return premultiplied(s, o, [](S a, O b) { return pf::lineMotionBlur(a, b, -0.8, 12); }); }},
        {"Radial Blur 2", "radialBlur 0.25 rad, amount 1, centre of the sun",
         [](S s, O o) { return premultiplied(s, o, [](S a, O b) { return pf::radialBlur(a, b, 0.25, 1, 170, 45); }); }},
        {"Zoom Blur 2", "zoomBlur 0.25 towards the sun",
         [](S s, O o) { return premultiplied(s, o, [](S a, O b) { return pf::zoomBlur(a, b, 0.25, 170, 45); }); }},
        {"Surface Blur", "bilateralFilter radius 5, range 40",
         [](S s, O o) { return viaRgb(s, o, [](S a, O b) { return pf::bilateralFilter(a, b, 5, 40); }); }},
        {"Arithmetic Mean", "arithmeticMeanFilter radius 2",
         [](S s, O o) { return premultiplied(s, o, [](S a, O b) { return pf::arithmeticMeanFilter(a, b, 2); }); }},
        {"Geometric Mean", "geometricMeanFilter radius 2", [](S s, O o) { return pf::geometricMeanFilter(s, o, 2); }},
        {"Harmonic Mean", "harmonicMeanFilter radius 2", [](S s, O o) { return pf::harmonicMeanFilter(s, o, 2); }},
        {"Maximum2", "maximumFilter radius 2", [](S s, O o) { return pf::maximumFilter(s, o, 2); }},
        {"Minimum2", "minimumFilter radius 2", [](S s, O o) { return pf::minimumFilter(s, o, 2); }},
        {"Midpoint", "midpointFilter radius 2",
         [](S s, O o) { return premultiplied(s, o, [](S a, O b) { return pf::midpointFilter(a, b, 2); }); }},
        {"Median", "medianFilter radius 2", [](S s, O o) { return pf::medianFilter(s, o, 2); }},
        {"Brightness and Contrast", "adjustBrightnessContrast 0.1, 0.4",
         [](S s, O o) { return inPlace(s, o, [](O p) { return pf::adjustBrightnessContrast(p, 0.1, 0.4); }); }},
        {"Gamma", "adjustGamma 1.8",
         [](S s, O o) { return inPlace(s, o, [](O p) { return pf::adjustGamma(p, 1.8); }); }},
        {"Histogram Equalize", "brightnessHistogramEqualize 0..255",
         [](S s, O o) { return inPlace(s, o, [](O p) { return pf::brightnessHistogramEqualize(p, 0, 255); }); }},
        {"Histogram Stretch", "brightnessHistogramStretch 8 %, 8 %",
         [](S s, O o) { return inPlace(s, o, [](O p) { return pf::brightnessHistogramStretch(p, 8, 8); }); }},
        {"Histogram Equalize (ch)", "channelHistogramEqualize 0..255",
         [](S s, O o) { return inPlace(s, o, [](O p) { return pf::channelHistogramEqualize(p, 0, 255); }); }},
        {"Histogram Stretch (ch)", "channelHistogramStretch 5 %, 5 %",
         [](S s, O o) { return inPlace(s, o, [](O p) { return pf::channelHistogramStretch(p, 5, 5); }); }},
        {"Stretch HSL", "hslHistogramStretch 10 %, 10 %",
         [](S s, O o) { return inPlace(s, o, [](O p) { return pf::hslHistogramStretch(p, 10, 10); }); }},
        {"Adjust Color Balance", "adjustColorBalance 75, 50, 30, +5, midtones",
         [](S s, O o) {
             // Of the three closing flags just the middle one is set, which is the range the index
             // text calls midtones.
             return inPlace(s, o, [](O p) { return pf::adjustColorBalance(p, 75, 50, 30, 5, false, true, false); });
         }},
        {"Tone Mapping", "toneMapping 100 %, radius 40, compression 0.4",
         [](S s, O o) { return viaRgb(s, o, [](S a, O b) { return pf::toneMapping(a, b, 100, 40, 0.4); }); }},
        {"Duotone", "duotone (200, 120, 50)",
         [](S s, O o) { return inPlace(s, o, [](O p) { return pf::duotone(p, 200, 120, 50); }); }},
        {"Grayscale", "toGrey, spreadGrey",
         [](S s, O o) {
             // The conversion itself happens in viaGrey, around this lambda. What remains is to
             // pass the grey plane through, because viaGrey spreads the second plane and not the
             // first.
             return viaGrey(s, o, [](S a, O b) {
                 // Without this copy the plane would keep its initial zeros and the tile would
                 // come out black.
                 std::memcpy(b.pixels, a.pixels, size_t(a.width) * a.height);
                 return true;
             });
         }},
        {"Vibrance", "vibrance +8", [](S s, O o) { return inPlace(s, o, [](O p) { return pf::vibrance(p, 8); }); }},
        {"Hyper Saturation", "modifySaturation 2.2",
         [](S s, O o) { return inPlace(s, o, [](O p) { return pf::modifySaturation(p, 2.2); }); }},
        {"Negative", "invert", [](S s, O o) { return inPlace(s, o, [](O p) { return pf::invert(p); }); }},
        {"Posterize", "posterize 4 levels",
         [](S s, O o) { return inPlace(s, o, [](O p) { return pf::posterize(p, 4); }); }},
        {"Solarize", "solarize above 128",
         [](S s, O o) { return inPlace(s, o, [](O p) { return pf::solarize(p, 128); }); }},
        {"Threshold", "threshold 90..200",
         [](S s, O o) { return inPlace(s, o, [](O p) { return pf::threshold(p, 90, 200); }); }},
        {"Tint", "adjustTint hue 30",
         [](S s, O o) { return inPlace(s, o, [](O p) { return pf::adjustTint(p, 30); }); }},
        {"Watercolor Tint", "watercolorTint 1.0",
         [](S s, O o) { return viaRgb(s, o, [](S a, O b) { return pf::watercolorTint(a, b, 1.0); }); }},
        {"Sharpen", "sharpen 60",
         [](S s, O o) { return viaRgb(s, o, [](S a, O b) { return pf::sharpen(a, b, 60); }); }},
        {"Sharpen More", "sharpenMore radius 2, amount 0.8",
         [](S s, O o) { return viaRgb(s, o, [](S a, O b) { return pf::sharpenMore(a, b, 2, 0.8); }); }},
        {"Unsharp Mask", "unsharpMask threshold 3, amount 1.5, sigma 2",
         [](S s, O o) { return viaRgb(s, o, [](S a, O b) { return pf::unsharpMask(a, b, 3, 1.5, 2, 0); }); }},
        {"Adaptive Unsharp Mask", "adaptiveUnsharpMask threshold 8, amount 2",
         [](S s, O o) { return premultiplied(s, o, [](S a, O b) { return pf::adaptiveUnsharpMask(a, b, 8, 2); }); }},
        {"Enhance Detail", "enhanceDetails 60, 50",
         [](S s, O o) { return viaRgb(s, o, [](S a, O b) { return pf::enhanceDetails(a, b, 60, 50); }); }},
        {"Contrast Mask", "contrastMask radius 8, strong",
         [](S s, O o) { return inPlace(s, o, [](O p) { return pf::contrastMask(p, 8, true); }); }},
        {"HDRI", "localHistogramEnhancement gain 3, 0.9 mean, 0.02..0.5 deviation, radius 2",
         [](S s, O o) {
             // Three calls that depend on each other: the deviation is measured around the mean,
             // and the enhancement takes both figures of the whole picture to judge each
             // neighbourhood against. The measuring has to be finished before the enhancement
             // starts to change the same pixels.
             return inPlace(s, o, [](O p) {
                 double mean = 0, deviation = 0;
                 // The && keeps this order and stops at the first failure, so the enhancement
                 // never runs on the zeros that mean and deviation start with.
                 return pf::imageMean(p, mean) && pf::imageStandardDeviation(p, mean, deviation) &&
                        pf::localHistogramEnhancement(p, mean, deviation, 3, 0.9, 0.02, 0.5, 2);
             });
         }},
        {"Add Gaussian Noise", "addNoise Gaussian 5000 (25 levels)",
         [](S s, O o) {
             return inPlace(s, o, [](O p) { return pf::addNoise(p, pf::NoiseKind::kGaussian, 5000, false, 1); });
         }},
        {"Add Neg. Exponential Noise", "addNoise negative exponential 4000, mono",
         [](S s, O o) {
             // The flag after the amount is true here and false in the other three plain noise
             // entries; the index text calls this mono.
             return inPlace(s, o,
                            [](O p) { return pf::addNoise(p, pf::NoiseKind::kNegativeExponential, 4000, true, 1); });
         }},
        {"Add Rayleigh Noise", "addNoise Rayleigh 4000",
         [](S s, O o) {
             return inPlace(s, o, [](O p) { return pf::addNoise(p, pf::NoiseKind::kRayleigh, 4000, false, 1); });
         }},
        {"Add Uniform Noise", "addNoise uniform 6000",
         [](S s, O o) {
             return inPlace(s, o, [](O p) { return pf::addNoise(p, pf::NoiseKind::kUniform, 6000, false, 1); });
         }},
        {"Color Noise", "addColoredNoise magenta, 70 %",
         [](S s, O o) { return inPlace(s, o, [](O p) { return pf::addColoredNoise(p, 0xFF00FF, 70, 1); }); }},
        {"Hugo Noise", "generateHugoNoise 5 octaves, zoom 5 (32 px), persistence 0.55",
         [](S s, O o) { return viaGrey(s, o, [](S, O b) { return pf::generateHugoNoise(b, 5, 5, 0.55, 7); }); }},
        {"Perlin Noise", "generatePerlinNoise persistence 0.5",
         [](S s, O o) { return viaGrey(s, o, [](S, O b) { return pf::generatePerlinNoise(b, 0.5, 7); }); }},
        {"Despeckle", "despeckle (noisy sample first)",
         [](S s, O o) {
             // The clean sample would show little of this routine's effect, so noise is added to
             // the picture first and then removed again.
             return viaRgb(s, o, [](S a, O b) {
                 std::memcpy(b.pixels, a.pixels, size_t(a.width) * a.height * 3);
                 // Despeckle is given the same picture as source and target, so it has to keep
                 // accepting that. The noise must go in first, and if adding it fails the
                 // despeckling is skipped.
                 return pf::addNoise(b, pf::NoiseKind::kUniform, 12000, true, 4) && pf::despeckle(b, b, 30);
             });
         }},
        {"Dust and Scratches", "dustAndScratches radius 3, threshold 20",
         [](S s, O o) { return viaRgb(s, o, [](S a, O b) { return pf::dustAndScratches(a, b, 3, 20, 1.0); }); }},
        {"Deinterlace", "deinterlace even rows",
         [](S s, O o) { return inPlace(s, o, [](O p) { return pf::deinterlace(p, true); }); }},
        {"Edge2", "cannyEdges 40..120, sigma 1.2",
         [](S s, O o) { return viaGrey(s, o, [](S a, O b) { return pf::cannyEdges(a, b, 40, 120, 1.2); }); }},
        {"Emboss", "emboss azimuth 135, elevation 40, depth 60",
         [](S s, O o) { return viaRgb(s, o, [](S a, O b) { return pf::emboss(a, b, 135, 40, 60); }); }},
        {"Bevel", "shadeBevelEdge 12 px, 135 degrees",
         [](S s, O o) {
             return viaRgb(s, o, [](S a, O b) {
                 // The bevel is drawn in place on the output picture, which starts as zeros, so it
                 // needs the source colours first. One memcpy is enough because viaRgb packs both
                 // pictures without padding.
                 std::memcpy(b.pixels, a.pixels, size_t(a.width) * a.height * 3);
                 return pf::shadeBevelEdge(b, 12, 135, 70, 70, 40, 70, false);
             });
         }},
        {"Texturize Emboss", "embossByTexture (Perlin texture) depth 80",
         [](S s, O o) {
             // The texture has the sample's size, one byte per pixel. It is a local captured by
             // reference below, which holds because inPlace runs its callback before it returns.
             Bytes texture(size_t(s.width) * s.height);
             const Picture t{texture.data(), s.width, s.height, size_t(s.width), 1};
             // The texture is generated before the sample is copied, so a failure leaves the
             // target untouched.
             return pf::generatePerlinNoise(t, 0.6, 3) &&
                    inPlace(s, o, [&](O p) { return pf::embossByTexture(p, t, 135, 40, 80); });
         }},
        {"Oil Paint", "oilPaint size 3, 24 levels",
         [](S s, O o) { return viaRgb(s, o, [](S a, O b) { return pf::oilPaint(a, b, 3, 24); }); }},
        {"Stipple", "stipple density 80, dot 0, black ink",
         [](S s, O o) { return viaRgb(s, o, [](S a, O b) { return pf::stipple(a, b, 80, 0, 0, 3); }); }},
        {"Halftone", "halftone cell 6, colour",
         [](S s, O o) {
             return viaRgb(s, o, [](S a, O b) {
                 // Halftone also works in place, so the colours are copied into the zeroed output
                 // first.
                 std::memcpy(b.pixels, a.pixels, size_t(a.width) * a.height * 3);
                 return pf::halftone(b, 6, true);
             });
         }},
        {"Halftone (mono)", "halftone cell 5",
         [](S s, O o) {
             return viaRgb(s, o, [](S a, O b) {
                 std::memcpy(b.pixels, a.pixels, size_t(a.width) * a.height * 3);
                 return pf::halftone(b, 5, false);
             });
         }},
        {"Mosaic", "mosaic cell 8",
         [](S s, O o) {
             return premultiplied(s, o, [](S a, O b) {
                 // The copy must come from a, the premultiplied picture, and not from s:
                 // premultiplied() divides by alpha afterwards, and straight colours would come
                 // out too bright wherever alpha is below 255. It is one run of bytes, so the
                 // target tile must have no padding between its rows.
                 std::memcpy(b.pixels, a.pixels, size_t(a.width) * a.height * 4);
                 return pf::mosaic(b, 8);
             });
         }},
        {"Crackle", "crackle size 18, raised tiles, shaded",
         [](S s, O o) { return viaRgb(s, o, [](S a, O b) { return pf::crackle(a, b, 18, 2, true, 5); }); }},
        {"Fingerprint", "fingerprint spacing 6, width 45",
         [](S s, O o) { return viaGrey(s, o, [](S a, O b) { return pf::fingerprint(a, b, 6, 45, false); }); }},
        {"Gausy", "gauzy radius 5, 70 %, +10, screen",
         [](S s, O o) { return viaRgb(s, o, [](S a, O b) { return pf::gauzy(a, b, 5, 70, 10, 0); }); }},
        {"Scribble", "scribble density 90, cross-hatching",
         [](S s, O o) { return viaRgb(s, o, [](S a, O b) { return pf::scribble(a, b, 90, 1, false, 2); }); }},
        {"Scribble (curls)", "scribble density 90, curls, colour",
         [](S s, O o) { return viaRgb(s, o, [](S a, O b) { return pf::scribble(a, b, 90, 2, true, 2); }); }},
        {"Glow Inner", "innerGlow 14 px, 90 %, yellow, soft",
         [](S s, O o) { return inPlace(s, o, [](O p) { return pf::innerGlow(p, 14, 90, 255, 230, 60, true); }); }},
        {"Glow Outer", "outerGlow 14 px, 100 %, cyan",
         [](S s, O o) { return inPlace(s, o, [](O p) { return pf::outerGlow(p, 14, 100, 0, 230, 255, false); }); }},
    };
}

// These routines are called without a wrapper: each gets the straight RGBA sample and writes the
// target itself, alpha included, and its refusal is passed on as the tile's result.
std::vector<Entry> magickEntries() {
    using S = const ConstPicture &;
    using O = const Picture &;
    return {
        {"Charcoal 2", "magickCharcoal radius 1, sigma 0.5", [](S s, O o) { return pf::magickCharcoal(s, o, 1, 0.5); }},
        {"Haze Blur", "magickAdaptiveBlur radius 6", [](S s, O o) { return pf::magickAdaptiveBlur(s, o, 6); }},
        {"Adaptive Sharpen", "magickAdaptiveSharpen radius 3",
         [](S s, O o) { return pf::magickAdaptiveSharpen(s, o, 3); }},
        {"Normalize", "magickNormalize", [](S s, O o) { return pf::magickNormalize(s, o); }},
        {"Sigmoidal Contrast", "magickSigmoidalContrast sharpen, 8, midpoint 40 %",
         [](S s, O o) { return pf::magickSigmoidalContrast(s, o, true, 8, 40); }},
        {"Darkness", "magickBlueShift 0.6", [](S s, O o) { return pf::magickBlueShift(s, o, 0.6); }},
        {"Reduce Colors", "magickQuantize 8 colours, dithered",
         [](S s, O o) { return pf::magickQuantize(s, o, 8, true); }},
        {"Denoise", "magickEnhance", [](S s, O o) { return pf::magickEnhance(s, o); }},
        {"Emboss4", "magickShade grey, azimuth 135, elevation 30",
         [](S s, O o) { return pf::magickShade(s, o, true, 135, 30); }},
    };
}

// Each entry hands transform() a callback that adds steps to the chain and reports whether they
// were accepted. Centres are derived from the size, w / 2 and h / 2 being (120, 90) on a 240 x 180
// tile, while most radii and lengths are plain pixels chosen for that size and would need
// adjusting with it.
std::vector<Entry> transformEntries() {
    using S = const ConstPicture &;
    using O = const Picture &;
    using C = pf::TransformChain &;
    return {
        {"Elliptical", "addElliptical 45 %, 45 % of the size, bulge",
         [](S s, O o) {
             // On a 240 x 180 tile these come to 108 and 81.
             return transform(s, o, [](C c, double w, double h) { return c.addElliptical(w * 0.45, h * 0.45, 0); });
         }},
        {"Lens", "addLens 70",
         [](S s, O o) { return transform(s, o, [](C c, double, double) { return c.addLens(70); }); }},
        {"Marble OLD", "addMarble turbulence 2, scale 30, amount 8",
         [](S s, O o) { return transform(s, o, [](C c, double, double) { return c.addMarble(2, 30, 8); }); }},
        {"Marble", "addPerlinDisplacement scale 40, 12 px, 12 px",
         [](S s, O o) {
             return transform(s, o, [](C c, double, double) { return c.addPerlinDisplacement(40, 12, 12); });
         }},
        {"Offset", "addOffset (60, 40), wrap",
         [](S s, O o) { return transform(s, o, [](C c, double, double) { return c.addOffset(60, 40, true); }); }},
        {"Offset (fill)", "addOffset (-50, 30), fill grey",
         [](S s, O o) {
             // The one entry with its own fill, which shows where the shifted picture no longer
             // covers the tile; the wrapping entry above has no such gap. An opaque grey has the
             // same value premultiplied or straight, whereas a half-transparent fill would have to
             // be chosen with the later unpremultiply in mind.
             return transform(
                 s, o, [](C c, double, double) { return c.addOffset(-50, 30, false); }, 0xFF808080u);
         }},
        {"Pinch", "addPinch 0.6, radius 80",
         [](S s, O o) {
             return transform(s, o, [](C c, double w, double h) { return c.addPinch(0.6, 80, w / 2, h / 2); });
         }},
        {"Bulge", "addPinch -0.6, radius 80",
         [](S s, O o) {
             // The same call as for Pinch with the sign of the amount reversed, which turns the
             // pull into a bulge.
             return transform(s, o, [](C c, double w, double h) { return c.addPinch(-0.6, 80, w / 2, h / 2); });
         }},
        {"Frosted Glass", "addRandom 4 px",
         [](S s, O o) { return transform(s, o, [](C c, double, double) { return c.addRandom(4); }); }},
        {"Ripple", "addRipple 6 / 30, 4 / 40, triangle",
         [](S s, O o) {
             return transform(
                 s, o, [](C c, double, double) { return c.addRipple(6, 30, 4, 40, 0, pf::WaveShape::kTriangle); });
         }},
        {"Spin", "addSpin 120 degrees, radius 85",
         [](S s, O o) {
             return transform(s, o, [](C c, double w, double h) { return c.addSpin(120, 85, w / 2, h / 2); });
         }},
        {"Spin Wave", "addSpinWave 25 degrees, radius 110, wavelength 30",
         [](S s, O o) {
             // A radius of 110 is more than the 90 pixels from the centre to the top and bottom
             // edges, so the effect reaches those edges, unlike Spin with its 85.
             return transform(s, o, [](C c, double w, double h) { return c.addSpinWave(25, 110, w / 2, h / 2, 30); });
         }},
        {"Wave", "addWave 6 px, wavelength 40, both",
         [](S s, O o) { return transform(s, o, [](C c, double, double) { return c.addWave(6, 40, 2); }); }},
        {"Wow", "addWow 70",
         [](S s, O o) { return transform(s, o, [](C c, double, double) { return c.addWow(70); }); }},
        {"Zig Zag", "addZigZag 12 degrees, 6 ridges",
         [](S s, O o) { return transform(s, o, [](C c, double, double) { return c.addZigZag(12, 6); }); }},
        {"Bump Map", "addBumpMap (Perlin noise) strength 10",
         [](S s, O o) {
             // The height map lives until the end of this lambda, and transform() both adds the
             // step and processes the chain before it returns. The pointer given to addBumpMap
             // therefore stays valid for as long as the chain could read it.
             Bytes map(size_t(s.width) * s.height);
             // Without a map there is nothing to displace by, so the entry gives up before the
             // target is touched.
             if (!pf::generatePerlinNoise(Picture{map.data(), s.width, s.height, size_t(s.width), 1}, 0.6, 11))
                 return false;
             return transform(s, o, [&](C c, double, double) {
                 return c.addBumpMap(map.data(), s.width, s.height, size_t(s.width), 10);
             });
         }},
        {"Perspective", "addQuadWarp onto a trapezium, fill clear",
         [](S s, O o) {
             return transform(s, o, [](C c, double w, double h) {
                 // The corners as x, y pairs, clockwise from the top left. For 240 x 180 they are
                 // (60, 18), (180, 18), (239, 179) and (0, 179): a top edge half as wide as the
                 // picture over a full-width bottom. The - 1 puts the corners on the last column
                 // and row, matching the source rectangle in the next call. The area outside takes
                 // the default fill and stays transparent.
                 const double quad[8] = {w * 0.25, h * 0.1, w * 0.75, h * 0.1, w - 1, h - 1, 0, h - 1};
                 return c.addQuadWarp(0, 0, w - 1, h - 1, quad);
             });
         }},
        {"Spin + Wave + Lens", "three transforms composed into one pass",
         [](S s, O o) {
             return transform(s, o, [](C c, double w, double h) {
                 // The steps join one chain and are processed once, so the sample is not resampled
                 // and softened three times over. Their order is part of the result, and the first
                 // step refused ends the entry without rendering.
                 return c.addSpin(60, 90, w / 2, h / 2) && c.addWave(4, 25, 0) && c.addLens(-40);
             });
         }},
    };
}

}  // namespace gallery
