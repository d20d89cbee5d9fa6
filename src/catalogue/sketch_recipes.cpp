// The sketch recipes of the filter menu: grey, invert and blur chains blended back onto the layer,
// the contrast-mask family and the photo-pop family. Each entry is a short chain of catalogue
// steps; the sub-chains several entries share are the functions at the top.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

#include "catalogue/catalogue_steps.h"
#include "catalogue/entry_handlers.h"
#include "catalogue/photo_pop.h"
#include "core/canvas.h"
#include "platform/filters/artistic.h"
#include "platform/filters/blur.h"
#include "platform/filters/noise.h"
#include "platform/filters/sharpen.h"
#include "support/fixed_point.h"
#include "support/parallel_rows.h"

namespace catalogue {
namespace {

namespace pf = platform::filters;

// Blend-mode numbers the recipes name.
constexpr int32_t kNormal = 0, kOverlay = 11, kSoftLight = 13, kDodge = 14, kBurn = 15, kSubtract = 19, kTexturize = 27,
                  kTexturize2 = 28;
constexpr int32_t kOpaque = 255;
// The script effect that embosses.
constexpr int32_t kEmbossEffect = 23;

// A real control value truncated toward zero, held inside int32 (sliders far outside the host's
// range must not overflow the conversion).
int32_t truncated(double v) {
    if (std::isnan(v)) return 0;
    return int32_t(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

// ---- Own filters with the few controls a recipe gives them -----------------------------------

// 1000 - slider, the slider's position counted from the other end (held inside int32).
int32_t reversed(int32_t slider) { return int32_t(std::clamp<int64_t>(1000 - int64_t(slider), INT32_MIN, INT32_MAX)); }

ownfilters::FilterControls controls(uint8_t singleBuffer, int32_t slider1 = 0, int32_t slider2 = 0) {
    ownfilters::FilterControls c;
    c.singleBuffer = singleBuffer;
    c.sliders[0] = slider1;
    c.sliders[1] = slider2;
    return c;
}

constexpr uint8_t kFromSource = 0, kInPlace = 1;

void grayscale() { ownFilter("Grayscale", controls(kFromSource)); }
void invert(uint8_t singleBuffer) { ownFilter("Invert", controls(singleBuffer)); }
void valueBlur(uint8_t singleBuffer, int32_t slider1, int32_t slider2) {
    ownFilter("Value Blur", controls(singleBuffer, slider1, slider2));
}
void hyperContrast(int32_t slider1) { ownFilter("Hyper Contrast", controls(kFromSource, slider1)); }

// ---- Shared sub-chains ------------------------------------------------------------------------

// The destination, weighted by the selection, blended onto the layer.
void blendDestination(int32_t mode, int32_t opacity = kOpaque) {
    uint8_t *destination = destinationBuffer();
    if (!destination) return;
    restrictToSelection(destination);
    blendOntoLayer(destination, mode, opacity);
}

// The inverted grey copy of the source buffer in the destination.
void invertedGrey() {
    grayscale();
    invert(kInPlace);
}

// Inverted grey, smeared by "Value Blur" in place, blended back: the outline chains.
void invertedGreySmear(int32_t blur1, int32_t blur2, int32_t mode) {
    invertedGrey();
    valueBlur(kInPlace, blur1, blur2);
    blendDestination(mode);
}

// The layer's grey copy loaded, then its inverse smeared by "Value Blur" and dodged back onto the
// grey layer: the pencil-sketch look of "Charcoal" and "Edge3".
void greySketch(int32_t blur1, int32_t blur2) {
    refresh();
    grayscale();
    load(destinationBuffer());
    refresh();
    invert(kFromSource);
    valueBlur(kInPlace, blur1, blur2);
    blendDestination(kDodge);
}

// Inverted grey in the destination; the layer copy in the source buffer embossed (grey relief)
// and loaded; the inverted grey dodged over the relief.
void embossAndDodge(double depth, double azimuth, double elevation) {
    refresh();
    invertedGrey();
    if (uint8_t *source = sourceBuffer();
        source && runScriptEffect(source, kEmbossEffect, {{3, depth}, {4, azimuth}, {5, elevation}, {7, 0}}))
        load(source);
    blendDestination(kDodge);
}

// The colour-pencil base: relief, contrast, saturation, each loaded before the next reads the
// layer. Leaves the saturated layer copy in the source buffer.
void colorPencil(const FilterRequest &r) {
    refresh();
    ownfilters::FilterControls relief = controls(kFromSource, 300);
    relief.style1 = r.style1;
    ownFilter("Bas Relief", relief);
    load(destinationBuffer());
    refresh();
    hyperContrast(r.slider1);
    load(destinationBuffer());
    refresh();
    saturate(r.s2);
}

// "Crayon" is the pencil base with its saturated copy smeared and loaded.
void crayon(const FilterRequest &r) {
    colorPencil(r);
    valueBlur(kFromSource, r.slider3, r.slider3);
    load(destinationBuffer());
}

// The colour of a canvas-sized picture of From channels into one of To channels (RGB24 and
// RGBA32 either way); an alpha byte of the target stays.
template <int From, int To>
void copyColour(const uint8_t *from, uint8_t *to) {
    const int32_t width = canvas().width, height = canvas().height;
    forEachRow(height, aboveParallelPixelThreshold(width, height), [&](int32_t y) noexcept {
        const uint8_t *s = from + size_t(y) * size_t(width) * From;
        uint8_t *d = to + size_t(y) * size_t(width) * To;
        for (int32_t x = 0; x < width; ++x, s += From, d += To) d[0] = s[0], d[1] = s[1], d[2] = s[2];
    });
}
constexpr auto colourInto32 = copyColour<3, 4>;
constexpr auto colourInto24 = copyColour<4, 3>;

// The destination redrawn as pen strokes (through the 24-bit pair), colour kept from the picture
// when `colour` is set; unchanged when the pair cannot be had or the routine refuses.
void scribbleDestination(bool colour, uint32_t seed) {
    uint8_t *destination = destinationBuffer();
    if (!destination || !allocate24()) return;
    colourInto24(destination, source24());
    if (pf::scribble(picture24(source24()), picture24(destination24()), 100, 0, colour, seed))
        colourInto32(destination24(), destination);
    free24();
}

// The largest window the bilateral smoothing takes.
constexpr int32_t kLargestBilateralRadius = 64;

// The contrast-mask step by style (0 the platform routine, 1 a blurred inverse, 2 a smoothed
// inverse, others a plain grey), each soft-light blended or loaded onto the layer.
void contrastMask(int32_t style, float s1, bool strong) {
    switch (style) {
        case 0: {
            uint8_t *source = sourceBuffer();
            if (!source) return;
            copyLayerInto(source);
            if (pf::contrastMask(picture32(source), s1 / 18.0 + 2, strong)) load(source);
            return;
        }
        case 1: {
            uint8_t *source = sourceBuffer(), *destination = destinationBuffer();
            if (!source || !destination) return;
            refresh();
            grayscale();
            invert(kFromSource);
            premultiply(destination);
            if (pf::gaussianBlur(picture32(destination), picture32(source), s1 * 0.2 + 0.6)) {
                unpremultiply(source);
                restrictToSelection(source);
                blendOntoLayer(source, kSoftLight, kOpaque);
            }
            return;
        }
        case 2: {
            uint8_t *source = sourceBuffer();
            if (!source) return;
            // The source buffer takes the smoothed colour over the layer's own alpha (the plain layer
            // copy when the smoothing cannot run).
            copyLayerInto(source);
            const int32_t radius = std::clamp(truncated(s1), 1, kLargestBilateralRadius);
            if (allocate24()) {
                if (pf::bilateralFilter(picture24(source24()), picture24(destination24()), radius, 25))
                    colourInto32(destination24(), source);
                free24();
            }
            grayscale();
            invert(kFromSource);
            blendDestination(kSoftLight);
            return;
        }
        default: {
            uint8_t *source = sourceBuffer();
            if (!source) return;
            const uint8_t g = saturate8(truncated(s1 * 2.559));
            refresh();
            const int32_t width = canvas().width, height = canvas().height;
            forEachRow(height, aboveParallelPixelThreshold(width, height), [&](int32_t y) noexcept {
                uint8_t *p = source + size_t(y) * size_t(width) * 4;
                for (int32_t x = 0; x < width; ++x, p += 4) p[0] = p[1] = p[2] = g;
            });
            restrictToSelection(source);
            blendOntoLayer(source, kSoftLight, kOpaque);
            return;
        }
    }
}

// ---- The entries --------------------------------------------------------------------------------

void charcoal(const FilterRequest &r) { greySketch(r.slider1, r.slider2); }

void colorPencilEntry(const FilterRequest &r) { colorPencil(r); }

void colorPencil2(const FilterRequest &r) { embossAndDodge(truncated(r.s1 * 2.55 + 1), 180, 90); }

void crayonEntry(const FilterRequest &r) { crayon(r); }

void pointillism(const FilterRequest &r) {
    crayon(r);
    refresh();
    uint8_t *source = sourceBuffer();
    if (!source) return;
    copyLayerInto(source);
    if (pf::addNoise(picture32(source), pf::NoiseKind::kGaussian, r.s4 * 200.0, r.flag1 != 0, uint32_t(r.variant)))
        load(source);
}

void watercolorAndInk(const FilterRequest &r) {
    refresh();
    photoPop(r.slider1, r.s2, r.flag1);
    invertedGrey();
    scribbleDestination(r.flag2 != 0, uint32_t(r.variant));
    valueBlur(kInPlace, 1000, reversed(r.slider3));
    blendDestination(kTexturize2);
}

void contrastMaskEntry(const FilterRequest &r) { contrastMask(r.style1, r.s1, r.flag1 != 0); }

void photoDetailer(const FilterRequest &r) {
    contrastMask(r.style1, r.s1, false);
    refresh();
    photoPop(r.slider2, r.s3, 0);
    invert(kInPlace);
    valueBlur(kInPlace, 1000, reversed(r.slider4));
    blendDestination(kTexturize);
}

void colorContrast(const FilterRequest &r) {
    refresh();
    invertedGrey();
    if (r.style1 == 0)
        blendDestination(kSoftLight);
    else if (r.style1 == 1)
        blendDestination(kOverlay);
    refresh();
    hyperContrast(r.slider1);
    load(destinationBuffer());
}

void photoPopEntry(const FilterRequest &r) {
    refresh();
    photoPop(r.slider1, r.s2, r.flag1);
}

void glow(const FilterRequest &r) {
    refresh();
    invert(kFromSource);
    valueBlur(kInPlace, reversed(r.slider1), 1000);
    blendDestination(r.flag1 != 0 ? kBurn : kSubtract);
}

void edge3(const FilterRequest &r) { greySketch(reversed(r.slider1), reversed(r.slider2)); }

void outliner(int32_t blurSlider) {
    refresh();
    invertedGreySmear(1000, reversed(blurSlider), kTexturize);
}

void outliner1(const FilterRequest &r) { outliner(r.slider1); }

void outliner2(const FilterRequest &r) {
    refresh();
    photoPop(r.slider1, r.s2, r.flag1);
    outliner(r.slider3);
}

void emboss3(const FilterRequest &r) { embossAndDodge(truncated(r.s1 * 2.559 + 1), r.s2 * 3.6, 45); }

void highPass(const FilterRequest &r) {
    refresh();
    invert(kFromSource);
    uint8_t *source = sourceBuffer(), *destination = destinationBuffer();
    if (!source || !destination) return;
    std::copy_n(destination, size_t(canvas().width) * size_t(canvas().height) * 4, source);
    ownFilter("Box Blur", controls(kFromSource, r.slider1));
    blendDestination(kNormal, 128);
}

// Every recipe reads and writes both 32-bit work buffers: without either it does nothing (a step
// would otherwise load whatever a missing buffer's partner held).
template <void (*Recipe)(const FilterRequest &)>
void withWorkBuffers(const FilterRequest &r) {
    if (sourceBuffer() && destinationBuffer()) Recipe(r);
}

constexpr NamedHandler kHandlers[] = {
    {"Charcoal", withWorkBuffers<charcoal>},
    {"Color Pencil", withWorkBuffers<colorPencilEntry>},
    {"Color Pencil 2", withWorkBuffers<colorPencil2>},
    {"Crayon", withWorkBuffers<crayonEntry>},
    {"Pointillism", withWorkBuffers<pointillism>},
    {"Watercolor and Ink", withWorkBuffers<watercolorAndInk>},
    {"Contrast Mask", withWorkBuffers<contrastMaskEntry>},
    {"Color Contrast", withWorkBuffers<colorContrast>},
    {"Photo Pop", withWorkBuffers<photoPopEntry>},
    {"Photo Detailer", withWorkBuffers<photoDetailer>},
    {"Glow", withWorkBuffers<glow>},
    {"Edge3", withWorkBuffers<edge3>},
    {"High Pass", withWorkBuffers<highPass>},
    {"Emboss3", withWorkBuffers<emboss3>},
    {"Outliner 1", withWorkBuffers<outliner1>},
    {"Outliner 2", withWorkBuffers<outliner2>},
};

}  // namespace

std::span<const NamedHandler> sketchRecipeHandlers() { return kHandlers; }

}  // namespace catalogue
