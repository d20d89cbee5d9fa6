// Pixel accessors of the own filters, and running a filter by name.
#include "imaging/own_filters.h"

#include <algorithm>
#include <cstring>

#include "core/canvas.h"
#include "core/colour_space.h"
#include "core/mask_plane.h"
#include "imaging/filter_params.h"
#include "imaging/layer_io.h"
#include "imaging/work_buffers.h"

namespace ownfilters {

// Scales 0..255 to 0..1, so 51 reads as 0.2. Outside the image alpha is 0 as well.
Value getValue(const FilterParams &p, int32_t x, int32_t y) {
    const Rgba c = getRGBA(p, x, y);
    return {c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0};
}

HslValue getHSL(const FilterParams &p, int32_t x, int32_t y) {
    const Rgba c = getRGBA(p, x, y);  // outside: black
    const colour::Hsl hsl = colour::rgbToHsl(c.r, c.g, c.b);
    return {hsl.h, hsl.s, hsl.l};
}

LabValue getLab(const FilterParams &p, int32_t x, int32_t y) {
    const Rgba c = getRGBA(p, x, y);
    const colour::Lab lab = colour::rgbToLab(c.r, c.g, c.b);
    return {lab.l, lab.a, lab.b};
}

namespace {
// The range is settled before the cast, because converting NaN or a far too large double to
// int32_t is undefined. The cast truncates: 0.5 gives 127.5 and so 127, and 0.999 gives 254.
inline int32_t unitToChannel(double v) {
    if (!(v > 0.0)) return 0;  // below 0 (and NaN)
    if (v > 1.0) v = 1.0;
    return int32_t(v * 255.0);
}
}  // namespace

void setValue(const FilterParams &p, int32_t x, int32_t y, double r, double g, double b, double a) {
    setRGBA(p, x, y, unitToChannel(r), unitToChannel(g), unitToChannel(b), unitToChannel(a));
}

// The hue is clamped, not wrapped: 370 becomes 359, not 10.
void setHSL(const FilterParams &p, int32_t x, int32_t y, double h, double s, double l) {
    if (!inside(p, x, y)) return;
    setHSLKeepingHue(p, x, y, std::clamp(h, 0.0, 359.0), s, l);
}

// Writes three bytes and leaves alpha as dst holds it. After run() has copied src over dst, that
// is the source pixel's alpha.
void setHSLKeepingHue(const FilterParams &p, int32_t x, int32_t y, double h, double s, double l) {
    if (!inside(p, x, y)) return;
    s = std::clamp(s, 0.0, 1.0);
    l = std::clamp(l, 0.0, 1.0);
    const colour::Rgb8 c = colour::hslToRgb(h, s, l);
    uint8_t *q = writePixel(p, x, y);
    q[0] = c.r, q[1] = c.g, q[2] = c.b;
}

// L, a and b go to the conversion as given, with no clamping here. Alpha in dst stays.
void setLab(const FilterParams &p, int32_t x, int32_t y, double l, double a, double b) {
    if (!inside(p, x, y)) return;
    const colour::Rgb8 c = colour::labToRgb(colour::Lab{l, a, b});
    uint8_t *q = writePixel(p, x, y);
    q[0] = c.r, q[1] = c.g, q[2] = c.b;
}

// Works on the shared mask plane in canvas coordinates and takes no block, so the size of the
// picture being filtered plays no part in the bounds.
void setMask(int32_t x, int32_t y, double value) {
    uint16_t *levels = maskPlane().levels.get();
    if (!levels || x < 0 || y < 0 || x >= canvas().width || y >= canvas().height) return;
    const double scaled = value * 65535.0;
    // Both ends are tested before the cast, so a huge value cannot overflow int32_t. In between it
    // truncates: 0.5 gives 32767.
    levels[int64_t(y) * canvas().width + x] = uint16_t(scaled <= 0.0 ? 0 : scaled >= 65535.0 ? 65535 : int32_t(scaled));
}

// Copies full rows of stride bytes, and memmove allows the two buffers to overlap.
void copyBack(const FilterParams &p) {
    if (!p.src || !p.dst || p.src == p.dst || p.height <= 0 || p.stride <= 0) return;
    std::memmove(p.src, p.dst, size_t(p.stride) * size_t(p.height));
}

// Once dst is copied over src, a further pass that reads src starts from this result. The copy is
// made for a picture of any size, also when the layer load is skipped.
void flush(const FilterParams &p) {
    // Only a canvas-sized picture belongs in the current layer.
    if (p.dst && p.width == canvas().width && p.height == canvas().height)
        imaging::loadCurrentLayerThroughSelection(p.dst, size_t(p.stride));
    copyBack(p);
}

namespace {

using Filter = void (*)(FilterParams &);
// The name is matched exactly, case and spaces included.
struct NamedFilter {
    const char *name;
    Filter run;
};
// Names must stay unique: runByName does not stop at a match, so a second entry of the same name
// would run on top of the first one's result.
const NamedFilter kFilters[] = {
    {"Anti Alias", antiAlias},
    {"Adaptive Blur", adaptiveBlur},
    {"Line Art Cleaner", lineArtCleaner},
    {"Basic Threshold", basicThreshold},
    {"Alpha Edge Color", alphaEdgeColor},
    {"Adjust Lab", adjustLab},
    {"Detail Blur", detailBlur},
    {"Value Blur", valueBlur},
    {"Noise Reduction", noiseReduction},
    {"Noise Reduction RGB", noiseReductionRGB},
    {"Hyper Contrast", hyperContrast},
    {"Bas Relief", basRelief},
    {"Grayscale", grayscale},
    {"Invert", invert},
    {"Vignette", vignette},
    {"Channel", channel},
    {"Reflection", reflection},
    {"Mirror", mirror},
    {"Gallery Wrap Mirror Auto", galleryWrapMirrorAuto},
    {"Auto Tile", autoTile},
    {"Auto Mirror", autoMirror},
    {"Fader", fader},
    {"Adjust RGBA", adjustRGBA},
    {"Borderize", borderize},
    {"Clamp", clampChannels},
    {"Mask Detail", maskDetail},
    {"Mask High Low", maskHighLow},
    {"Box Blur", boxBlur},  // tested last
};

// Sliders become 0..1 (250 gives 0.25), and so do the colours (255 gives 1.0). A flag is cut to
// its low byte, so 256 counts as 0. The variant is not set here; that is left to the caller.
void fillControls(FilterParams &p, const FilterControls &c) {
    p.singleBuffer = c.singleBuffer;
    double *sliders[6] = {&p.slider1, &p.slider2, &p.slider3, &p.slider4, &p.slider5, &p.slider6};
    for (int i = 0; i < 6; ++i) *sliders[i] = c.sliders[i] * 0.001;
    p.style1 = c.style1;
    p.style2 = c.style2;
    uint8_t *flags[6] = {&p.flag1, &p.flag2, &p.flag3, &p.flag4, &p.flag5, &p.flag6};
    for (int i = 0; i < 6; ++i) *flags[i] = uint8_t(c.flags[i]);
    p.red = c.red / 255.0;
    p.green = c.green / 255.0;
    p.blue = c.blue / 255.0;
}

// The copy comes before the name is looked up, so with singleBuffer 0 an unknown name still leaves
// dst equal to src. With another singleBuffer value the filter starts from whatever dst already
// holds. Two different buffers must not overlap, since this is a memcpy.
void run(FilterParams &p, const char *name) {
    if (!p.src || !p.dst || p.width <= 0 || p.height <= 0) return;
    if (p.singleBuffer == 0 && p.src != p.dst) std::memcpy(p.dst, p.src, size_t(p.stride) * size_t(p.height));
    runByName(p, name);
}

}  // namespace

bool runByName(FilterParams &p, const char *name) {
    if (!name) return false;
    bool matched = false;
    // Independent comparisons, one after another.
    for (const NamedFilter &filter : kFilters)
        if (std::strcmp(name, filter.name) == 0) {
            filter.run(p);
            matched = true;
        }
    return matched;
}

// Fills the block that filterParams() hands out, so the settings and pointers of this run stay in
// it afterwards.
void runOnWorkBuffers(const char *name, const FilterControls &controls) {
    const WorkBuffer &source = workBuffers().source32, &destination = workBuffers().destination32;
    // A negative pixel count is raised to 0 first; cast to size_t it would turn into a huge size.
    const size_t bytes = size_t(std::max<int64_t>(0, canvas().pixels())) * 4;
    // Both buffers, at the canvas size.
    if (!source || !destination || source.bytes != bytes || destination.bytes != bytes) return;
    FilterParams &p = filterParams();
    fillControls(p, controls);
    p.variant = controls.variant;
    p.src = source.get();
    p.dst = destination.get();
    p.width = canvas().width;
    p.height = canvas().height;
    p.stride = canvas().rowStride;
    // The region's last column and row are inclusive: a width of 100 gives x1 = 99.
    p.x0 = 0, p.y0 = 0, p.x1 = p.width - 1, p.y1 = p.height - 1;
    run(p, name);
}

// The block keeps the caller's pointers after the return, so it must be filled again before use
// once those buffers are gone.
void runOnBuffers(uint8_t *source, uint8_t *destination, int32_t width, int32_t height, const char *name,
                  const FilterControls &controls) {
    if (!source || !destination || width <= 0 || height <= 0) return;
    FilterParams &p = filterParams();
    fillControls(p, controls);
    p.src = source;
    p.dst = destination;
    p.width = width;
    p.height = height;
    p.stride = width * 4;
    p.x0 = 0, p.y0 = 0, p.x1 = width - 1, p.y1 = height - 1;
    run(p, name);
}

}  // namespace ownfilters
