/*
 * Gathers the picture filters into one table, so that code walking it can run each routine without
 * knowing its parameters. An entry joins a label, a channel count and a callable that takes a
 * source and a target picture. Routines with separate source and target are called directly, while
 * those that change a single picture go through inPlace, which gives them the same two-picture
 * form. The parameters are fixed inside each lambda, and the routine's own result is handed back
 * to whoever calls the entry.
 */
#include "filter_fixture.h"
#include "platform/filters/adaptive.h"
#include "platform/filters/artistic.h"
#include "platform/filters/blur.h"
#include "platform/filters/edges.h"
#include "platform/filters/magick_filters.h"
#include "platform/filters/noise.h"
#include "platform/filters/rank.h"
#include "platform/filters/sharpen.h"
#include "platform/filters/tone.h"

namespace filter_test {

namespace pf = platform::filters;

// Builds a new vector on every call and runs no filter while doing so; a routine starts only when
// its entry is called. The lambdas capture nothing, so entries can be copied and can outlive this
// function. S and T shorten the two reference types: S is the read-only source and T the target,
// itself a const view object through which the routine still writes pixels. A lambda passed to
// inPlace takes T alone.
std::vector<NamedRoutine> allRoutines() {
    using S = const ConstPicture &;
    using T = const Picture &;
    // The label has to tell variants of one routine apart, so repeated routines add a word:
    // motionBlur appears as line, radial and zoom for modes 0, 1 and 2, and addNoise once for each
    // noise kind listed. The number after the label belongs to the routine: bilateralFilter is
    // entered with 3 channels and again with 4, while canny and the two generated noises use 1.
    // Parameters must stay inside the range a routine accepts, since a refused call would exercise
    // nothing; edgeAdaptiveBlur, for example, turns down a radius of 100.5, and the entries here
    // use 9 and 50.
    return {
        {"boxBlur", 4, [](S s, T t) { return pf::boxBlur(s, t, 3); }},
        {"blurMore", 4, [](S s, T t) { return pf::blurMore(s, t, 2, 0.7); }},
        {"gaussianBlur", 4, [](S s, T t) { return pf::gaussianBlur(s, t, 2.5); }},
        {"motionBlur line", 4, [](S s, T t) { return pf::motionBlur(s, t, 0, 30, 9); }},
        {"motionBlur radial", 4, [](S s, T t) { return pf::motionBlur(s, t, 1, 0, 10); }},
        {"motionBlur zoom", 4, [](S s, T t) { return pf::motionBlur(s, t, 2, 0, 15); }},
        {"lineMotionBlur", 3, [](S s, T t) { return pf::lineMotionBlur(s, t, 1.0, 7); }},
        {"radialBlur", 4, [](S s, T t) { return pf::radialBlur(s, t, 0.2, 0.8, 20, 15); }},
        {"zoomBlur", 4, [](S s, T t) { return pf::zoomBlur(s, t, 0.3, 30, 20); }},
        {"bilateralFilter", 3, [](S s, T t) { return pf::bilateralFilter(s, t, 3, 30); }},
        {"bilateralFilter rgba", 4, [](S s, T t) { return pf::bilateralFilter(s, t, 2, 40); }},
        {"arithmeticMean", 4, [](S s, T t) { return pf::arithmeticMeanFilter(s, t, 2); }},
        {"geometricMean", 4, [](S s, T t) { return pf::geometricMeanFilter(s, t, 2); }},
        {"harmonicMean", 4, [](S s, T t) { return pf::harmonicMeanFilter(s, t, 2); }},
        {"minimum", 4, [](S s, T t) { return pf::minimumFilter(s, t, 2); }},
        {"maximum", 4, [](S s, T t) { return pf::maximumFilter(s, t, 2); }},
        {"midpoint", 4, [](S s, T t) { return pf::midpointFilter(s, t, 2); }},
        {"median", 4, [](S s, T t) { return pf::medianFilter(s, t, 2); }},
        {"brightnessContrast", 4, inPlace([](T t) { return pf::adjustBrightnessContrast(t, 0.1, 0.4); })},
        {"gamma", 4, inPlace([](T t) { return pf::adjustGamma(t, 1.6); })},
        {"brightnessEqualize", 4, inPlace([](T t) { return pf::brightnessHistogramEqualize(t, 10, 240); })},
        {"brightnessStretch", 4, inPlace([](T t) { return pf::brightnessHistogramStretch(t, 5, 5); })},
        {"channelEqualize", 4, inPlace([](T t) { return pf::channelHistogramEqualize(t, 0, 255); })},
        {"channelStretch", 4, inPlace([](T t) { return pf::channelHistogramStretch(t, 5, 5); })},
        {"hslStretch", 4, inPlace([](T t) { return pf::hslHistogramStretch(t, 10, 10); })},
        {"colorBalance", 4, inPlace([](T t) { return pf::adjustColorBalance(t, 70, 40, 55, 5, false, true, false); })},
        {"duotone", 4, inPlace([](T t) { return pf::duotone(t, 200, 120, 40); })},
        {"vibrance", 4, inPlace([](T t) { return pf::vibrance(t, 6); })},
        {"saturation", 4, inPlace([](T t) { return pf::modifySaturation(t, 1.8); })},
        {"invert", 4, inPlace([](T t) { return pf::invert(t); })},
        {"posterize", 4, inPlace([](T t) { return pf::posterize(t, 4); })},
        {"solarize", 4, inPlace([](T t) { return pf::solarize(t, 128); })},
        {"threshold", 4, inPlace([](T t) { return pf::threshold(t, 60, 180); })},
        {"tint", 4, inPlace([](T t) { return pf::adjustTint(t, 200); })},
        {"watercolorTint", 3, [](S s, T t) { return pf::watercolorTint(s, t, 0.8); }},
        {"toneMapping", 4, [](S s, T t) { return pf::toneMapping(s, t, 80, 40, 0.4); }},
        {"sharpen", 4, [](S s, T t) { return pf::sharpen(s, t, 40); }},
        {"sharpenMore", 4, [](S s, T t) { return pf::sharpenMore(s, t, 2, 0.6); }},
        {"unsharpMask", 3, [](S s, T t) { return pf::unsharpMask(s, t, 4, 1.2, 1.5, 0); }},
        {"adaptiveUnsharpMask", 4, [](S s, T t) { return pf::adaptiveUnsharpMask(s, t, 10, 1.5); }},
        {"enhanceDetails", 3, [](S s, T t) { return pf::enhanceDetails(s, t, 40, 40); }},
        {"contrastMask", 4, inPlace([](T t) { return pf::contrastMask(t, 6, false); })},
        {"localHistogramEnhancement", 4,
         inPlace([](T t) { return pf::localHistogramEnhancement(t, 120, 50, 3, 0.8, 0.02, 0.6, 1); })},
        {"addNoise gaussian", 4,
         inPlace([](T t) { return pf::addNoise(t, pf::NoiseKind::kGaussian, 4000, false, 5); })},
        {"addNoise negexp", 4,
         inPlace([](T t) { return pf::addNoise(t, pf::NoiseKind::kNegativeExponential, 4000, true, 5); })},
        {"addNoise rayleigh", 4,
         inPlace([](T t) { return pf::addNoise(t, pf::NoiseKind::kRayleigh, 4000, false, 5); })},
        {"addNoise uniform", 4, inPlace([](T t) { return pf::addNoise(t, pf::NoiseKind::kUniform, 4000, false, 5); })},
        {"coloredNoise", 4, inPlace([](T t) { return pf::addColoredNoise(t, 0x3080F0, 60, 9); })},
        {"hugoNoise", 1, inPlace([](T t) { return pf::generateHugoNoise(t, 4, 3, 0.5, 3); })},
        {"perlinNoise", 1, inPlace([](T t) { return pf::generatePerlinNoise(t, 0.6, 3); })},
        {"despeckle", 4, [](S s, T t) { return pf::despeckle(s, t); }},
        {"dustAndScratches", 3, [](S s, T t) { return pf::dustAndScratches(s, t, 2, 20, 1.0); }},
        {"deinterlace", 4, inPlace([](T t) { return pf::deinterlace(t, true); })},
        {"canny", 1, [](S s, T t) { return pf::cannyEdges(s, t, 40, 120, 1.0); }},
        {"emboss", 3, [](S s, T t) { return pf::emboss(s, t, 135, 45, 60); }},
        {"bevel", 4, inPlace([](T t) { return pf::shadeBevelEdge(t, 6, 135, 70, 60, 40, 60, false); })},
        {"oilPaint", 4, [](S s, T t) { return pf::oilPaint(s, t, 3, 20); }},
        {"stipple", 4, [](S s, T t) { return pf::stipple(s, t, 70, 1, 1, 4); }},
        {"halftone", 4, inPlace([](T t) { return pf::halftone(t, 6, true); })},
        {"mosaic", 4, inPlace([](T t) { return pf::mosaic(t, 5); })},
        {"crackle", 4, [](S s, T t) { return pf::crackle(s, t, 14, 2, true, 6); }},
        {"fingerprint", 1, [](S s, T t) { return pf::fingerprint(s, t, 12, 50, false); }},
        {"gauzy", 4, [](S s, T t) { return pf::gauzy(s, t, 4, 60, 10, 0); }},
        {"scribble", 4, [](S s, T t) { return pf::scribble(s, t, 80, 1, true, 8); }},
        {"innerGlow", 4, inPlace([](T t) { return pf::innerGlow(t, 5, 80, 255, 200, 0, true); })},
        {"magickCharcoal", 4, [](S s, T t) { return pf::magickCharcoal(s, t, 1, 0.5); }},
        {"magickAdaptiveBlur", 4, [](S s, T t) { return pf::magickAdaptiveBlur(s, t, 3); }},
        {"magickAdaptiveSharpen", 4, [](S s, T t) { return pf::magickAdaptiveSharpen(s, t, 2); }},
        {"edgeAdaptiveBlur", 4, [](S s, T t) { return pf::edgeAdaptiveBlur(s, t, 9); }},
        {"edgeAdaptiveBlur wide", 3, [](S s, T t) { return pf::edgeAdaptiveBlur(s, t, 50); }},
        {"edgeAdaptiveSharpen", 4, [](S s, T t) { return pf::edgeAdaptiveSharpen(s, t, 6); }},
        {"magickNormalize", 4, [](S s, T t) { return pf::magickNormalize(s, t); }},
        {"magickSigmoidalContrast", 4, [](S s, T t) { return pf::magickSigmoidalContrast(s, t, true, 6, 50); }},
        {"magickBlueShift", 4, [](S s, T t) { return pf::magickBlueShift(s, t, 1.5); }},
        {"magickQuantize", 4, [](S s, T t) { return pf::magickQuantize(s, t, 6, false); }},
        {"magickEnhance", 4, [](S s, T t) { return pf::magickEnhance(s, t); }},
        {"magickShade", 4, [](S s, T t) { return pf::magickShade(s, t, true, 135, 30); }},
        {"outerGlow", 4, inPlace([](T t) { return pf::outerGlow(t, 5, 80, 0, 200, 255, false); })},
    };
}

}  // namespace filter_test
