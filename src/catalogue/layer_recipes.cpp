// The recipes that work on the layer as a whole: glows, the drop shadow, feathering, added noise,
// displacement by the scratch layer, the colour-range mask, the reduced copy and the clipboard
// fill. Each is a chain of the shared steps, platform routines and blends onto the layer.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "catalogue/catalogue_steps.h"
#include "catalogue/entry_handlers.h"
#include "core/canvas.h"
#include "core/colour_space.h"
#include "core/layer_slot.h"
#include "core/mask_plane.h"
#include "core/pixel_transfer.h"
#include "exchange/clipboard_read.h"
#include "exchange/new_rgba.h"
#include "exchange/paste_pictures.h"
#include "imaging/displacement_bump.h"
#include "imaging/work_buffers.h"
#include "mask/mask_access.h"
#include "mask/mask_rules.h"
#include "platform/filters/blur.h"
#include "platform/filters/noise.h"
#include "platform/filters/rank.h"
#include "platform/filters/sharpen.h"
#include "platform/filters/transforms.h"
#include "platform/resample.h"
#include "support/error_texts.h"
#include "support/heap.h"
#include "support/last_error.h"
#include "support/parallel_rows.h"

namespace catalogue {

namespace {

int32_t canvasWidth() { return canvas().width; }
int32_t canvasHeight() { return canvas().height; }
size_t canvasRowBytes() { return size_t(canvasWidth()) * 4; }

// A control turned into a whole number, held far inside the int32 range first so that sliders far
// outside 0..1000 stay defined.
int32_t truncated(double v) {
    if (!std::isfinite(v)) return v > 0 ? 1000000000 : -1000000000;
    return int32_t(std::clamp(v, -1e9, 1e9));
}

// The opacity int(s x k), kept within 0..255.
int32_t opacityOf(float s, double k) { return std::clamp(truncated(s * k), 0, 255); }

// Restrict a buffer by the selection mask and texture, then blend it onto the layer.
void blendThroughSelection(uint8_t *buffer, int32_t mode, int32_t opacity) {
    restrictToSelection(buffer);
    blendOntoLayer(buffer, mode, opacity);
}

// A Gaussian blur of a canvas-sized RGBA32 buffer into another.
bool gaussianInto(uint8_t *from, uint8_t *to, double radius) {
    return platform::filters::gaussianBlur(picture32(from), picture32(to), radius);
}

// The alpha-safe blur: premultiply `from`, blur it into `to`, un-premultiply `to`.
bool premultipliedBlurInto(uint8_t *from, uint8_t *to, double radius) {
    premultiply(from);
    if (!gaussianInto(from, to, radius)) return false;
    unpremultiply(to);
    return true;
}

// The resampling code of the platform resize: bicubic when any side is below 5 pixels, else
// Lanczos3.
int32_t resampleCodeFor(int32_t w0, int32_t h0, int32_t w1, int32_t h1) {
    return std::min({w0, h0, w1, h1}) < 5 ? platform::kResampleBicubic : platform::kResampleLanczos3;
}

// ---- Glows ----------------------------------------------------------------------------------------

void radiant(const FilterRequest &r) {
    uint8_t *source = sourceBuffer(), *destination = destinationBuffer();
    if (!source || !destination) return;
    refresh();
    if (!premultipliedBlurInto(source, destination, r.s1 * 0.2 + 0.6)) return;
    blendThroughSelection(destination, 11, opacityOf(r.s2, 2.5));
}

void radiant2(const FilterRequest &r) {
    uint8_t *source = sourceBuffer(), *destination = destinationBuffer();
    if (!source || !destination) return;
    refresh();
    // A refused contrast mask leaves the layer's copy as it is; the chain goes on from it.
    platform::filters::contrastMask(picture32(source), 4.777777777777778, false);
    ownFilter("Invert", {});
    blendThroughSelection(destination, 27, opacityOf(r.s1, 2.559));
}

// ---- Shadow and feather ---------------------------------------------------------------------------

// Colour to black, alpha kept.
void blacken(uint8_t *buffer) {
    const int32_t width = canvasWidth(), height = canvasHeight();
    forEachRow(height, aboveParallelPixelThreshold(width, height), [&](int32_t y) noexcept {
        uint8_t *p = buffer + size_t(y) * size_t(width) * 4;
        for (int32_t x = 0; x < width; ++x, p += 4) p[0] = p[1] = p[2] = 0;
    });
}

void dropShadow(const FilterRequest &r) {
    uint8_t *source = sourceBuffer(), *destination = destinationBuffer();
    if (!source || !destination) return;
    const float width = float(canvasWidth()), height = float(canvasHeight());
    const int32_t dx = truncated(width * r.s1 / 100 * 2 - width), dy = truncated(height * r.s2 / 100 * 2 - height);
    refresh();
    platform::filters::TransformChain offset;
    if (!offset.addOffset(dx, dy, false) ||
        !offset.process(picture32(source), picture32(destination), uint32_t(r.colorRef) & 0xFFFFFFu, false))
        return;
    unpremultiply(destination);
    blacken(destination);
    if (!premultipliedBlurInto(destination, source, r.s3 * 0.2 + 0.6)) return;
    std::memcpy(destination, source, canvasBytes32());
    restrictToSelection(destination);
    refresh();
    blendOntoLayer(destination, 0, opacityOf(r.s4, 2.559));
    // The layer's own copy goes back over its shadow through the selection as well: unrestricted,
    // it would lay every half-transparent pixel outside the selection over itself.
    blendThroughSelection(source, 0, 255);
}

void feather(const FilterRequest &r) {
    if (!(r.s1 > 0)) return;
    uint8_t *source = sourceBuffer(), *destination = destinationBuffer();
    if (!source || !destination || !allocate24()) return;
    // The layer's colour, kept in the 24-bit source while alpha is feathered.
    struct Release {
        ~Release() { free24(); }
    } release;
    refresh();
    if (!platform::filters::minimumFilter(picture32(source), picture32(destination), truncated(r.s1))) return;
    std::memcpy(source, destination, canvasBytes32());
    if (!gaussianInto(source, destination, r.s1 * 0.2)) return;
    load(destination);
    if (LayerSlot *layer = currentLayerWithPixels())
        loadRGB24IntoLayer(*layer, source24(), int64_t(canvasWidth()) * 3, false);
}

// ---- Noise ----------------------------------------------------------------------------------------

template <platform::filters::NoiseKind Kind>
void addNoise(const FilterRequest &r) {
    uint8_t *source = sourceBuffer();
    if (!source) return;
    copyLayerInto(source);
    if (!platform::filters::addNoise(picture32(source), Kind, r.s1 * 200.0f, r.flag1 != 0, uint32_t(r.variant))) return;
    blendThroughSelection(source, r.style1, opacityOf(r.s2, 2.559));
}

// ---- Scratch-layer displacement -------------------------------------------------------------------

constexpr int32_t kScratchLayer = 255;

// NoMemory when the bump map's grey copy cannot be had; a scratch copy that cannot be had reports
// itself as the failed layer copy it is.
Outcome distortByScratchLayer(const FilterRequest &r) {
    uint8_t *source = sourceBuffer();
    if (!source || !destinationBuffer()) return Outcome::Nothing;
    // An empty scratch slot is nothing to displace by; a copy that cannot be had is a failed copy.
    const LayerSlot *scratch = slotWithPixels(kScratchLayer);
    if (!scratch) return Outcome::Nothing;
    HeapArray<uint8_t> bump = x_NewCharUndoReduce(canvasBytes32());
    if (!bump) {
        setLastError(error_text::GetRGBA32Layer);
        return Outcome::Nothing;
    }
    // A scratch layer smaller than the canvas leaves the rest of the map flat.
    std::memset(bump.get(), 0, canvasBytes32());
    getRGBA32FromLayer(*scratch, bump.get(), int64_t(canvasRowBytes()));
    refresh();
    premultiply(source);
    return displacementBumpRGBA(bump.get(), double(r.s1) * 5.0, r.colorRef);
}

// ---- Mask from a colour range ---------------------------------------------------------------------

// What PLX_ClearMask(0, 0, 0) leaves: every level that of grey 0.
void clearMaskToZero() {
    const MaskView mask = currentMask();
    if (mask) std::fill_n(mask.levels, mask.count(), maskLevelFromGrey16(0));
}

void maskGenerateHsl(const FilterRequest &r) {
    const uint8_t *source = sourceBuffer();
    if (!source) return;
    // Hue wrapped into one turn, saturation and lightness kept in 0..1, for controls beyond the
    // sliders' range.
    const double hue = std::fmod(double(r.s1 * 3.6), 360.0);
    const colour::Rgb8 target = colour::hslToRgb(hue < 0 ? hue + 360.0 : hue, std::clamp(double(r.s3 / 100), 0.0, 1.0),
                                                 std::clamp(double(r.s5 / 100), 0.0, 1.0));
    if (r.flag1 == 1) clearMaskToZero();
    mask::selectHslRange(source, target.r, target.g, target.b, r.s2 / 100, r.s4 / 100, r.s6 / 100,
                         r.style1 == 0 ? 255 : 0);
}

// ---- Reduce ---------------------------------------------------------------------------------------

// Where a side of `part` pixels goes in a side of `whole`: the start, the middle or the end.
int32_t placement(int32_t style, int32_t whole, int32_t part) {
    if (style == 0) return 0;
    if (style == 1) return whole / 2 - part / 2;
    return whole - part;
}

// Copies a packed w x h RGBA32 picture into a canvas-sized buffer at (x, y), clipped to the canvas.
void placePicture(const uint8_t *picture, int32_t w, int32_t h, uint8_t *buffer, int32_t x, int32_t y) {
    const int32_t width = canvasWidth(), height = canvasHeight();
    const int32_t c0 = std::max(0, -x), c1 = std::min(w, width - x), r0 = std::max(0, -y), r1 = std::min(h, height - y);
    if (c0 >= c1) return;
    forEachRow(r0, std::max(r0, r1), aboveParallelPixelThreshold(c1 - c0, r1 - r0), [&](int32_t row) noexcept {
        std::memcpy(buffer + (size_t(y + row) * size_t(width) + size_t(x + c0)) * 4,
                    picture + (size_t(row) * size_t(w) + size_t(c0)) * 4, size_t(c1 - c0) * 4);
    });
}

void reduce(const FilterRequest &r) {
    uint8_t *source = sourceBuffer(), *destination = destinationBuffer();
    if (!source || !destination) return;
    const int32_t width = canvasWidth(), height = canvasHeight();
    // The factor stays within 0..1: a slider below 0 would enlarge beyond the canvas.
    const float k = std::clamp((100 - r.s1) / 100, 0.0f, 1.0f);
    const int32_t nw = int32_t(k * float(width)), nh = int32_t(k * float(height));
    refresh();
    HeapArray<uint8_t> small;
    if (nw > 0 && nh > 0) {
        small = x_NewCharUndoReduce(size_t(nw) * size_t(nh) * 4);
        if (!small || !platform::resizeImage(source, width, height, canvasRowBytes(), small.get(), nw, nh,
                                             size_t(nw) * 4, 4, resampleCodeFor(width, height, nw, nh)))
            return;
    }
    std::memset(destination, 0, canvasBytes32());
    if (small)
        placePicture(small.get(), nw, nh, destination, placement(r.style1, width, nw), placement(r.style2, height, nh));
    load(destination);
}

// ---- Clipboard fill -------------------------------------------------------------------------------

// The picture repeated over a canvas-sized buffer from (0, 0).
void tilePicture(const NewRGBABuffer &tile, uint8_t *buffer) {
    const int32_t width = canvasWidth(), height = canvasHeight();
    forEachRow(height, aboveParallelPixelThreshold(width, height), [&](int32_t y) noexcept {
        const uint8_t *from = tile.pixels.get() + size_t(y % tile.height) * size_t(tile.width) * 4;
        uint8_t *to = buffer + size_t(y) * size_t(width) * 4;
        for (int32_t x = 0; x < width; x += tile.width)
            std::memcpy(to + size_t(x) * 4, from, size_t(std::min(tile.width, width - x)) * 4);
    });
}

void clipFill(const FilterRequest &r) {
    uint8_t *source = sourceBuffer();
    if (!source || !readClipboardIntoNewRGBA()) return;
    NewRGBABuffer &picture = exchangeState().newRGBA;
    struct Release {
        NewRGBABuffer &picture;
        ~Release() { picture.pixels.reset(); }
    } release{picture};
    if (!picture.pixels || picture.width <= 0 || picture.height <= 0) return;
    // The scale stays within 0..1: beyond the sliders' range the picture would only grow.
    const float factor = std::clamp(r.s1 / 100, 0.0f, 1.0f);
    if (factor != 1.0f) {
        const int32_t w = std::max(4, int32_t(factor * float(picture.width)));
        const int32_t h = std::max(4, int32_t(factor * float(picture.height)));
        if (!paste::resizePicture(picture, w, h, true)) return;
    }
    tilePicture(picture, source);
    blendThroughSelection(source, r.style1, opacityOf(r.s2, 2.559));
}

constexpr NamedHandler kHandlers[] = {
    {"Radiant", radiant},
    {"Radiant 2", radiant2},
    {"Drop Shadow", dropShadow},
    {"Feather", feather},
    {"Add Gaussian Noise", addNoise<platform::filters::NoiseKind::kGaussian>},
    {"Add Negative Exponential Noise", addNoise<platform::filters::NoiseKind::kNegativeExponential>},
    {"Add Rayleigh Noise", addNoise<platform::filters::NoiseKind::kRayleigh>},
    {"Add Uniform Noise", addNoise<platform::filters::NoiseKind::kUniform>},
    refusableEntry("Distort by Scratch Layer", distortByScratchLayer),
    {"Mask Generate HSL", maskGenerateHsl},
    {"Reduce", reduce},
    {"Clip Fill", clipFill},
};

}  // namespace

std::span<const NamedHandler> layerRecipeHandlers() { return kHandlers; }

}  // namespace catalogue
