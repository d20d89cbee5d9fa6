// The engine's own pixel filters: the pixel accessors over FilterParams (also the primitives of
// the Lua pixel API), the two ways of running a filter by name, and the filters themselves.
#pragma once
#include <cstdint>

#include "imaging/filter_params.h"
#include "support/fixed_point.h"

namespace ownfilters {

// ---- Pixel accessors ------------------------------------------------------------------------
// Reads come from dst when singleBuffer is 1, else from src; writes always go to dst. Reads
// outside the image give zeros, writes outside are ignored.

struct Rgba {
    int32_t r = 0, g = 0, b = 0, a = 0;
};
struct Value {
    double r = 0, g = 0, b = 0, a = 0;
};
struct HslValue {
    double h = 0, s = 0, l = 0;
};
struct LabValue {
    double l = 0, a = 0, b = 0;
};

inline bool inside(const FilterParams &p, int32_t x, int32_t y) {
    return x >= 0 && y >= 0 && x < p.width && y < p.height;
}
inline const uint8_t *readPixel(const FilterParams &p, int32_t x, int32_t y) {
    const uint8_t *image = p.singleBuffer == 1 ? p.dst : p.src;
    return image + int64_t(y) * p.stride + int64_t(x) * 4;
}
inline uint8_t *writePixel(const FilterParams &p, int32_t x, int32_t y) {
    return p.dst + int64_t(y) * p.stride + int64_t(x) * 4;
}
// (r + g + b) / 3, truncated.
inline int32_t lum(const uint8_t *pixel) { return (pixel[0] + pixel[1] + pixel[2]) / 3; }

inline Rgba getRGBA(const FilterParams &p, int32_t x, int32_t y) {
    if (!inside(p, x, y)) return {};
    const uint8_t *q = readPixel(p, x, y);
    return {q[0], q[1], q[2], q[3]};
}
inline int32_t getAlpha(const FilterParams &p, int32_t x, int32_t y) { return getRGBA(p, x, y).a; }
inline int32_t getLum(const FilterParams &p, int32_t x, int32_t y) {
    const Rgba c = getRGBA(p, x, y);
    return (c.r + c.g + c.b) / 3;
}
Value getValue(const FilterParams &p, int32_t x, int32_t y);
HslValue getHSL(const FilterParams &p, int32_t x, int32_t y);
LabValue getLab(const FilterParams &p, int32_t x, int32_t y);

inline void setRGBA(const FilterParams &p, int32_t x, int32_t y, int64_t r, int64_t g, int64_t b, int64_t a) {
    if (!inside(p, x, y)) return;
    uint8_t *q = writePixel(p, x, y);
    q[0] = uint8_t(saturate8(r)), q[1] = uint8_t(saturate8(g)), q[2] = uint8_t(saturate8(b)),
    q[3] = uint8_t(saturate8(a));
}
void setValue(const FilterParams &p, int32_t x, int32_t y, double r, double g, double b, double a);
void setHSL(const FilterParams &p, int32_t x, int32_t y, double h, double s, double l);
// The same with the hue as it is (only S and L are clamped): a hue read from a pixel lies in
// 0..360, and its last degree stays as it was.
void setHSLKeepingHue(const FilterParams &p, int32_t x, int32_t y, double h, double s, double l);
void setLab(const FilterParams &p, int32_t x, int32_t y, double l, double a, double b);
// The selection mask sample at (x, y) := int(value x 65535); nothing outside the mask plane.
void setMask(int32_t x, int32_t y, double value);
// dst into the current layer through the selection, then dst over src.
void flush(const FilterParams &p);
// dst over src.
void copyBack(const FilterParams &p);

// ---- Running filters ------------------------------------------------------------------------

struct FilterControls {
    uint8_t singleBuffer = 0;
    int32_t variant = 0;
    int32_t sliders[6] = {};  // 0..1000
    int32_t style1 = 0, style2 = 0;
    int32_t flags[6] = {};                 // the low byte counts
    int32_t red = 0, green = 0, blue = 0;  // 0..255
};

// Runs the named filter on the source and destination work buffers; nothing when either is
// missing. The block is filled from the controls and the canvas; with singleBuffer 0 the
// destination first becomes a copy of the source.
void runOnWorkBuffers(const char *name, const FilterControls &controls);
// Runs the named filter on a caller's pair of width x height RGBA buffers (rows of width x 4
// bytes). The variant keeps its previous value.
void runOnBuffers(uint8_t *source, uint8_t *destination, int32_t width, int32_t height, const char *name,
                  const FilterControls &controls);
// Runs the named filter on the block as it is (Lua host and tests). False for an unknown name.
bool runByName(FilterParams &p, const char *name);

// ---- The filters, on the block --------------------------------------------------------------

void antiAlias(FilterParams &p);
void adaptiveBlur(FilterParams &p);
void lineArtCleaner(FilterParams &p);
void basicThreshold(FilterParams &p);
void alphaEdgeColor(FilterParams &p);
void adjustLab(FilterParams &p);
void detailBlur(FilterParams &p);
void valueBlur(FilterParams &p);
void noiseReduction(FilterParams &p);
void noiseReductionRGB(FilterParams &p);
void hyperContrast(FilterParams &p);
void basRelief(FilterParams &p);
void grayscale(FilterParams &p);
void invert(FilterParams &p);
void vignette(FilterParams &p);
void channel(FilterParams &p);
void reflection(FilterParams &p);
void mirror(FilterParams &p);
void galleryWrapMirrorAuto(FilterParams &p);
void autoTile(FilterParams &p);
void autoMirror(FilterParams &p);
void fader(FilterParams &p);
void adjustRGBA(FilterParams &p);
void borderize(FilterParams &p);
void clampChannels(FilterParams &p);
void maskDetail(FilterParams &p);
void maskHighLow(FilterParams &p);
void boxBlur(FilterParams &p);

// The eight directional passes shared by "Anti Alias", "Value Blur" and the two noise filters:
// pair(P, N, Q) is called for every pixel P = (x, y) of each pass, with its neighbour N and the
// diagonal Q, in the order of the passes. Sets singleBuffer to 1 first.
struct PassStep {
    int32_t pass;  // 1..8
    int32_t x, y, nx, ny, qx, qy;
};
template <class Pair>
void runDirectionalPasses(FilterParams &p, Pair &&pair);

}  // namespace ownfilters

#include "imaging/filters/directional_passes.h"
#include "support/fixed_point.h"
