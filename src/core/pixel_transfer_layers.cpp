// Loads into layers, gets from layers, clears and whole-layer copies.
#include <algorithm>
#include <cstring>

#include "core/canvas.h"
#include "core/coverage.h"
#include "core/pixel_transfer.h"
#include "pollux.h"
#include "support/error_texts.h"
#include "support/fixed_point.h"
#include "support/heap.h"
#include "support/last_error.h"
#include "support/parallel_rows.h"
#include "support/row_step.h"

namespace {

// Flags arrive as 32-bit integers but count by their low byte alone: 1 and 0x101 switch the option
// on, 0x100 leaves it off.
bool lowByteSet(int32_t flag) { return (flag & 0xFF) != 0; }

// The 64-bit product keeps the offset from overflowing on tall buffers. A row step of 0 returns
// the first row for each y, which PLX_ClearMaskedAlpha relies on.
const uint8_t *hostRow(const uint8_t *base, int64_t rowBytes, int64_t y) { return base + y * rowBytes; }
uint8_t *hostRow(uint8_t *base, int64_t rowBytes, int64_t y) { return base + y * rowBytes; }

// ---- Per-pixel rules of the RGBA32 load ------------------------------------------------------

// Unmasked into an unlocked layer: a transparent source clears the pixel.
inline void loadPixelOpen(Pixel64 &d, const Pixel32 &s) {
    // Colour hidden under a zero alpha is dropped, so a source of (200, 10, 10, 0) stores four
    // zeros instead of an invisible red.
    if (s.a == 0)
        d = {0, 0, 0, 0};
    else
        d = {widen8(s.r), widen8(s.g), widen8(s.b), widen8(s.a)};
}

// Unmasked into a locked layer: colour only.
inline void loadPixelLocked(Pixel64 &d, const Pixel32 &s) {
    // Alpha is left as it was, so a pixel with alpha 0 takes the new colour yet stays invisible.
    // The source alpha is not looked at here.
    d.r = widen8(s.r);
    d.g = widen8(s.g);
    d.b = widen8(s.b);
}

// Through a coverage (stepped); locked layers keep their alpha.
inline void loadPixelCovered(Pixel64 &d, const Pixel32 &s, uint32_t cov, bool locked) {
    // Zero coverage must leave the pixel bit for bit as it was, so it returns before any blend
    // arithmetic.
    if (cov == 0) return;
    // Full coverage copies the channels exactly. Unlike loadPixelOpen, it keeps the colour of a
    // source pixel whose alpha is 0.
    if (cov == kFullCoverage) {
        loadPixelLocked(d, s);
        if (!locked) d.a = widen8(s.a);
        return;
    }
    const uint32_t inv = kFullCoverage - cov;
    // The colour stored under alpha 0 has no visible meaning, so blending with it would tint the
    // edge. The source colour is taken whole and coverage goes into the alpha alone.
    if (d.a == 0) {
        loadPixelLocked(d, s);
        if (!locked) d.a = uint16_t(mulShift16(widen8(s.a), cov));
    } else if (s.a == 0) {
        // A transparent source erases: the alpha fades by the uncovered share while the colour
        // stays, so the invisible source colour cannot bleed into what remains.
        if (!locked) d.a = uint16_t(mulShift16(d.a, inv));
    } else {
        // Both sides are visible, so each channel is mixed by coverage. The source alpha does not
        // weigh the colours; it is blended as a channel of its own. The source goes in as 8 bits,
        // the destination as 16.
        d.r = blendPartialCoverage(s.r, d.r, cov);
        d.g = blendPartialCoverage(s.g, d.g, cov);
        d.b = blendPartialCoverage(s.b, d.b, cov);
        if (!locked) d.a = blendPartialCoverage(s.a, d.a, cov);
    }
}

// Colours of an RGB24 source through a coverage; alpha is never written.
inline void loadColourCovered(Pixel64 &d, const uint8_t *s, uint32_t cov) {
    // The destination alpha plays no part in this rule, unlike in loadPixelCovered: colours are
    // blended the same way over transparent and opaque pixels.
    if (cov == 0) return;
    if (cov == kFullCoverage) {
        d.r = widen8(s[0]);
        d.g = widen8(s[1]);
        d.b = widen8(s[2]);
        return;
    }
    d.r = blendPartialCoverage(s[0], d.r, cov);
    d.g = blendPartialCoverage(s[1], d.g, cov);
    d.b = blendPartialCoverage(s[2], d.b, cov);
}

// The alpha of an RGB24 source through a coverage (proportional): full coverage takes the first byte.
inline void loadAlphaCovered(Pixel64 &d, const uint8_t *s, uint32_t cov) {
    // The colours of the pixel stay untouched in all three cases; coverage decides only how far
    // the old alpha moves towards the new one.
    if (cov == 0) return;
    if (cov == kFullCoverage)
        d.a = widen8(s[0]);
    else
        d.a = blendPartialCoverage(s[0], d.a, cov);
}

// Runs body(row) over the canvas rows of a layer, in parallel above 1000 pixels.
template <class Body>
void forEachCanvasRow(const LayerSlot &layer, Body &&body) {
    // The extent comes from the canvas helpers rather than from layer.width and layer.height, so
    // callers need buffers of canvas size, not of layer size.
    const int32_t columns = canvasColumnsOf(layer), rows = canvasRowsOf(layer);
    if (columns == 0 || rows == 0) return;
    // The wrapper is noexcept, so an exception leaving body would end the process instead of
    // reaching the caller's guarded block. Rows may run at the same time, so a body should write
    // to its own row and nothing shared.
    forEachRow(rows, aboveParallelPixelThreshold(columns, rows), [&](int32_t y) noexcept { body(y, columns); });
}

// The rows of a canvas-sized RGB24 source onto a layer: with the selection switched on (the low
// byte of useMask) and a texture or mask to weigh it, each pixel goes through `covered` with its
// coverage; otherwise through `plain`.
template <class CoverageOf, class Covered, class Plain>
void loadRGB24Rows(LayerSlot &layer, const uint8_t *source, int64_t rowBytes, int32_t useMask, CoverageOf coverageOf,
                   Covered covered, Plain plain) {
    // The planes are fetched once before the rows start, and the row bodies only read them. With
    // the flag off, the default-constructed planes stand in for no selection.
    const CoveragePlanes planes = lowByteSet(useMask) ? activeCoveragePlanes() : CoveragePlanes{};
    // Asking for the mask is not enough: when no plane is active, the load takes the plain path
    // even with useMask set.
    const bool masked = planes.active();
    forEachCanvasRow(layer, [&](int32_t y, int32_t columns) {
        // Each row starts from its own computed address, because rows may run in any order and
        // rowBytes may include padding after the last pixel.
        const uint8_t *s = hostRow(source, rowBytes, y);
        Pixel64 *d = layer.row(y);
        if (masked) {
            const CoverageRow coverage = planes.row(y);
            // The source moves by 3 bytes a pixel even where coverage is 0, so it stays in step
            // with x.
            for (int32_t x = 0; x < columns; ++x, s += 3) covered(d[x], s, coverageOf(coverage, x));
        } else {
            for (int32_t x = 0; x < columns; ++x, s += 3) plain(d[x], s);
        }
    });
}

// Covers the layer's full width and height, not its canvas part, and overwrites alpha without
// consulting transparencyLocked or a mask. Callers that must respect either take another path
// first.
void fillLayer(LayerSlot &layer, Pixel64 value) {
    forEachRow(layer.height, aboveParallelPixelThreshold(layer.width, layer.height), [&](int32_t y) noexcept {
        Pixel64 *d = layer.row(y);
        std::fill(d, d + layer.width, value);
    });
}

// Each argument keeps its low byte before widening, so 256 becomes 0 and -1 becomes 255; values
// are not clamped.
Pixel64 widenedColour(int32_t r, int32_t g, int32_t b, int32_t a) {
    return {widen8(uint8_t(r)), widen8(uint8_t(g)), widen8(uint8_t(b)), widen8(uint8_t(a))};
}

// Whether a canvas-sized transfer of a layer may walk a host buffer of that row step, bytesPerPixel
// bytes a pixel; a layer with nothing to transfer needs no check.
bool canvasRowStepAccepted(const LayerSlot &layer, int64_t rowStep, int64_t bytesPerPixel, const char *refusal) {
    // The required length is worked out in 64 bits: 640 columns at 3 bytes need 1920 bytes a row.
    // The zero tests come first, so an empty transfer passes without the row step being examined,
    // and forEachCanvasRow then does nothing.
    const int32_t columns = canvasColumnsOf(layer), rows = canvasRowsOf(layer);
    return columns == 0 || rows == 0 || rowStepAccepted(rowStep, columns * bytesPerPixel, refusal);
}

}  // namespace

// Canvas-sized layer to RGBA32 (high bytes).
void getRGBA32FromLayer(const LayerSlot &layer, uint8_t *destination, int64_t rowBytes) {
    // No null or row step check happens here, so a caller must have made both, as PLX_GetRGBA32
    // does. Bytes between the last pixel and the next row are not written.
    forEachCanvasRow(layer, [&](int32_t y, int32_t columns) {
        const Pixel64 *s = layer.row(y);
        Pixel32 *d = reinterpret_cast<Pixel32 *>(hostRow(destination, rowBytes, y));
        for (int32_t x = 0; x < columns; ++x)
            d[x] = {narrow16(s[x].r), narrow16(s[x].g), narrow16(s[x].b), narrow16(s[x].a)};
    });
}

namespace {

// Alpha is dropped, not applied: a transparent pixel still delivers its stored colour. The bytes
// go out in the order red, green, blue, the reverse of what PLX_Load reads.
void getRGB24FromLayer(const LayerSlot &layer, uint8_t *destination, int64_t rowBytes) {
    forEachCanvasRow(layer, [&](int32_t y, int32_t columns) {
        const Pixel64 *s = layer.row(y);
        uint8_t *d = hostRow(destination, rowBytes, y);
        for (int32_t x = 0; x < columns; ++x, d += 3) {
            d[0] = narrow16(s[x].r);
            d[1] = narrow16(s[x].g);
            d[2] = narrow16(s[x].b);
        }
    });
}

void getRGBA64FromLayer(const LayerSlot &layer, uint16_t *destination, int64_t rowBytes) {
    // Row steps count bytes, so the 16-bit pointer is viewed as bytes before the step is applied;
    // otherwise each step would be doubled.
    uint8_t *base = reinterpret_cast<uint8_t *>(destination);
    forEachCanvasRow(layer, [&](int32_t y, int32_t columns) {
        // Copies the used columns of one row and no more, so padding in the host buffer and in the
        // layer's stride may differ.
        std::memcpy(hostRow(base, rowBytes, y), layer.row(y), size_t(columns) * sizeof(Pixel64));
    });
}

// Bytes of a byte-for-byte layer copy: the canvas's W x H x 8, never past the layer's buffer.
size_t layerDataBytes(const LayerSlot &layer) {
    // Negative sizes become 0 before the conversion to size_t, where they would turn into huge
    // counts.
    const size_t canvasBytes = size_t(std::max<int64_t>(0, canvas().pixels())) * sizeof(Pixel64);
    // The stride counts 16-bit values, hence the factor 2. On a 100 x 100 canvas, a layer of 50
    // rows with a stride of 200 gives min(80000, 20000) = 20000 bytes.
    const size_t layerBytes = size_t(std::max(0, layer.height)) * size_t(std::max(0, layer.stride)) * 2;
    return std::min(canvasBytes, layerBytes);
}

}  // namespace

namespace {
// The part of a rectangle at (x, y) that lies inside a layer, and the source columns and rows
// skipped before it.
struct LayerClip {
    // The skipped counts are 64-bit because negating the smallest 32-bit x would overflow. The
    // edges are layer coordinates, with right and bottom exclusive.
    int64_t skipColumns = 0, skipRows = 0;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool empty() const { return right <= left || bottom <= top; }
    // Bytes of each Pixel32 source row the load reads.
    int64_t sourceRowBytes() const { return (skipColumns + (right - left)) * int64_t(sizeof(Pixel32)); }
};

// Placing a 10-pixel-wide source at x = -3 on a layer 100 wide gives skipColumns 3, left 0 and
// right 7. The result may be empty, so callers test empty() before using the edges.
LayerClip clipToLayer(const LayerSlot &layer, int32_t x, int32_t y, int32_t width, int32_t height) {
    LayerClip c;
    c.skipColumns = x < 0 ? -int64_t(x) : 0;
    c.skipRows = y < 0 ? -int64_t(y) : 0;
    c.left = std::max(x, 0);
    c.top = std::max(y, 0);
    // The sum is taken in 64 bits because x + width can exceed the 32-bit range; the minimum with
    // the layer's width then brings a large sum back into it.
    c.right = int32_t(std::min<int64_t>(int64_t(x) + width, layer.width));
    c.bottom = int32_t(std::min<int64_t>(int64_t(y) + height, layer.height));
    return c;
}

// The host loads: the source's row step must cover the columns read.
void loadRGBA32FromHost(LayerSlot &layer, const uint8_t *source, int32_t rowBytes, int32_t x, int32_t y, int32_t width,
                        int32_t height, bool useMask, const char *refusal) {
    if (!layer.pixels || !source) return;
    const LayerClip clip = clipToLayer(layer, x, y, width, height);
    // The row step is checked here and not in loadRGBA32IntoLayer, since that one is also called
    // with a step of 0. An empty clip returns before the check, so a load wholly beside the layer
    // raises no refusal.
    if (clip.empty() || !rowStepAccepted(rowBytes, clip.sourceRowBytes(), refusal)) return;
    loadRGBA32IntoLayer(layer, source, rowBytes, x, y, width, height, useMask);
}
}  // namespace

// Shared by the host loads and by PLX_ClearMaskedAlpha. It clips to the layer but takes the row
// step as given, so the caller answers for the source being long enough. Coverage, transparency
// lock and plain load are decided once, ahead of the pixel loops.
void loadRGBA32IntoLayer(LayerSlot &layer, const uint8_t *source, int64_t rowBytes, int32_t x, int32_t y, int32_t width,
                         int32_t height, bool useMask) {
    if (!layer.pixels || !source) return;
    const CoveragePlanes planes = useMask ? activeCoveragePlanes() : CoveragePlanes{};
    const bool masked = planes.active();
    const bool locked = layer.transparencyLocked != 0;

    const LayerClip clip = clipToLayer(layer, x, y, width, height);
    if (clip.empty()) return;
    const int64_t skipColumns = clip.skipColumns, skipRows = clip.skipRows;
    const int32_t left = clip.left, top = clip.top, right = clip.right, bottom = clip.bottom;

    const int32_t columns = right - left;
    forEachRow(top, bottom, aboveParallelPixelThreshold(columns, bottom - top), [&](int32_t r) noexcept {
        const Pixel32 *s =
            reinterpret_cast<const Pixel32 *>(hostRow(source, rowBytes, skipRows + (r - top))) + skipColumns;
        Pixel64 *d = layer.row(r) + left;
        if (masked) {
            // Coverage is looked up by layer position, row r and column left + i, not by source
            // position, so the selection stays in place wherever the source lands.
            const CoverageRow coverage = planes.row(r);
            for (int32_t i = 0; i < columns; ++i)
                loadPixelCovered(d[i], s[i], steppedCoverage(coverage, left + i), locked);
        } else if (locked) {
            // The lock gets a loop of its own here; in the masked case it is passed down to
            // loadPixelCovered, which must combine it with coverage.
            for (int32_t i = 0; i < columns; ++i) loadPixelLocked(d[i], s[i]);
        } else {
            for (int32_t i = 0; i < columns; ++i) loadPixelOpen(d[i], s[i]);
        }
    });
}

// ---- Loads ---------------------------------------------------------------------------------------

extern "C" PLX_API void PLX_Load(const uint8_t *source, int32_t rowBytes, int32_t width, int32_t height) {
    guarded(error_text::Load, [&] {
        LayerSlot *layer = currentLayerWithPixels();
        if (!layer || !source) return;
        // Loads from the top-left corner and stops at the smaller of source and canvas extent, so
        // a source larger than the canvas is cropped and a smaller one leaves the remaining pixels
        // as they were.
        const int32_t columns = std::min(canvasColumnsOf(*layer), width), rows = std::min(canvasRowsOf(*layer), height);
        if (columns <= 0 || rows <= 0 || !rowStepAccepted(rowBytes, int64_t(columns) * 3, error_text::Load)) return;
        forEachRow(rows, aboveParallelPixelThreshold(columns, rows), [&](int32_t y) noexcept {
            const uint8_t *s = hostRow(source, rowBytes, y);
            Pixel64 *d = layer->row(y);
            // The source bytes are ordered blue, green, red, so s[2] becomes red. Each loaded
            // pixel becomes opaque; neither the selection nor the transparency lock is consulted.
            for (int32_t x = 0; x < columns; ++x, s += 3) d[x] = {widen8(s[2]), widen8(s[1]), widen8(s[0]), 65535};
        });
    });
}

// Takes the row step unchecked; PLX_LoadRGB24 checks it beforehand. Only colours are written, so
// loading onto transparent pixels does not make them visible.
void loadRGB24IntoLayer(LayerSlot &layer, const uint8_t *source, int64_t rowBytes, bool useMask) {
    if (!layer.pixels || !source) return;
    loadRGB24Rows(
        layer, source, rowBytes, useMask ? 1 : 0, steppedCoverage,
        [](Pixel64 &d, const uint8_t *s, uint32_t cov) { loadColourCovered(d, s, cov); },
        [](Pixel64 &d, const uint8_t *s) { d.r = widen8(s[0]), d.g = widen8(s[1]), d.b = widen8(s[2]); });
}

extern "C" PLX_API void PLX_LoadRGB24(const uint8_t *source, int32_t rowBytes, int32_t useMask) {
    guarded(error_text::LoadRGB24, [&] {
        LayerSlot *layer = currentLayerWithPixels();
        // The source has no size of its own in this call: it must supply 3 bytes for each canvas
        // column of the layer, in as many rows.
        if (!layer || !source || !canvasRowStepAccepted(*layer, rowBytes, 3, error_text::LoadRGB24)) return;
        loadRGB24IntoLayer(*layer, source, rowBytes, lowByteSet(useMask));
    });
}

extern "C" PLX_API void PLX_LoadRGB24ToAlpha(const uint8_t *source, int32_t rowBytes, int32_t useMask) {
    guarded(error_text::LoadRGB24ToAlpha, [&] {
        LayerSlot *layer = currentLayerWithPixels();
        if (!layer || !source || !canvasRowStepAccepted(*layer, rowBytes, 3, error_text::LoadRGB24ToAlpha)) return;
        // useMask goes in unreduced because loadRGB24Rows does the low-byte test itself.
        loadRGB24Rows(
            *layer, source, rowBytes, useMask, proportionalCoverage,
            [](Pixel64 &d, const uint8_t *s, uint32_t cov) { loadAlphaCovered(d, s, cov); },
            [](Pixel64 &d, const uint8_t *s) { d.a = widen8((uint32_t(s[0]) + s[1] + s[2]) / 3); });
    });
}

extern "C" PLX_API void PLX_LoadRGBA32Layer(const uint8_t *source, int32_t rowBytes, int32_t slot, int32_t x, int32_t y,
                                            int32_t width, int32_t height, int32_t useMask) {
    guarded(error_text::LoadRGBA32Layer, [&] {
        // A slot that yields no layer makes the call do nothing. The offset may be negative;
        // clipToLayer then skips the leading source pixels.
        if (LayerSlot *layer = slotWithPixels(slot))
            loadRGBA32FromHost(*layer, source, rowBytes, x, y, width, height, lowByteSet(useMask),
                               error_text::LoadRGBA32Layer);
    });
}

extern "C" PLX_API void PLX_LoadRGBA32(const uint8_t *source, int32_t rowBytes, int32_t useMask) {
    guarded(error_text::LoadRGBA32, [&] {
        // The rectangle is the layer's own size, not the canvas's, so the source must be laid out
        // for layer->width by layer->height pixels.
        if (LayerSlot *layer = currentLayerWithPixels())
            loadRGBA32FromHost(*layer, source, rowBytes, 0, 0, layer->width, layer->height, lowByteSet(useMask),
                               error_text::LoadRGBA32);
    });
}

extern "C" PLX_API void PLX_LoadRGBA32Into(const uint8_t *source, int32_t rowBytes, int32_t slot, int32_t x, int32_t y,
                                           int32_t width, int32_t height) {
    guarded(error_text::LoadRGBA32Into, [&] {
        // The mask is always asked for here; with no active coverage plane the load still falls
        // back to the unmasked rules.
        if (LayerSlot *layer = slotWithPixels(slot))
            loadRGBA32FromHost(*layer, source, rowBytes, x, y, width, height, true, error_text::LoadRGBA32Into);
    });
}

extern "C" PLX_API void PLX_SetRGBA64Layer(const uint16_t *source, int32_t rowBytes, int32_t slot) {
    guarded(error_text::SetRGBA64Layer, [&] {
        LayerSlot *layer = slotWithPixels(slot);
        // Rows must provide 8 bytes a pixel. The copy replaces all four channels as they stand, so
        // neither mask nor transparency lock has an effect.
        if (!layer || !source || !canvasRowStepAccepted(*layer, rowBytes, sizeof(Pixel64), error_text::SetRGBA64Layer))
            return;
        const uint8_t *base = reinterpret_cast<const uint8_t *>(source);
        forEachCanvasRow(*layer, [&](int32_t y, int32_t columns) {
            std::memcpy(layer->row(y), hostRow(base, rowBytes, y), size_t(columns) * sizeof(Pixel64));
        });
    });
}

extern "C" PLX_API void PLX_SetLayerData(const uint16_t *source, int32_t slot) {
    guarded(error_text::SetLayerData, [&] {
        LayerSlot *layer = slotWithPixels(slot);
        if (!layer || !source) return;
        // One block copy with no row step: the source must hold layerDataBytes bytes with its rows
        // spaced by the layer's own stride, because nothing is rearranged on the way.
        std::memcpy(layer->pixels.get(), source, layerDataBytes(*layer));
    });
}

extern "C" PLX_API void PLX_CopyLayerData(int32_t sourceSlot, int32_t destinationSlot) {
    guarded(error_text::CopyLayerData, [&] {
        LayerSlot *from = slotWithPixels(sourceSlot), *to = slotWithPixels(destinationSlot);
        // Copying a slot onto itself would change nothing, and memcpy is undefined for overlapping
        // memory, so equal slots return early.
        if (!from || !to || from == to) return;
        // The smaller byte count keeps the copy inside both buffers. Strides are not converted, so
        // rows line up when both layers share one.
        std::memcpy(to->pixels.get(), from->pixels.get(), std::min(layerDataBytes(*from), layerDataBytes(*to)));
    });
}

// ---- Gets ----------------------------------------------------------------------------------------

extern "C" PLX_API void PLX_GetRGBA32Layer(uint8_t *destination, int32_t rowBytes, int32_t slot) {
    guarded(error_text::GetRGBA32Layer, [&] {
        LayerSlot *layer = slotWithPixels(slot);
        // The row step test stands last so that a missing layer or buffer ends the call before any
        // size is worked out.
        if (layer && destination && canvasRowStepAccepted(*layer, rowBytes, 4, error_text::GetRGBA32Layer))
            getRGBA32FromLayer(*layer, destination, rowBytes);
    });
}

extern "C" PLX_API void PLX_GetRGBA32(uint8_t *destination, int32_t rowBytes) {
    guarded(error_text::GetRGBA32, [&] {
        LayerSlot *layer = currentLayerWithPixels();
        if (layer && destination && canvasRowStepAccepted(*layer, rowBytes, 4, error_text::GetRGBA32))
            getRGBA32FromLayer(*layer, destination, rowBytes);
    });
}

extern "C" PLX_API void PLX_GetRGB24(uint8_t *destination, int32_t rowBytes) {
    guarded(error_text::GetRGB24, [&] {
        LayerSlot *layer = currentLayerWithPixels();
        // Three bytes a pixel are required here against four for PLX_GetRGBA32, so tightly packed
        // RGB24 rows are accepted.
        if (layer && destination && canvasRowStepAccepted(*layer, rowBytes, 3, error_text::GetRGB24))
            getRGB24FromLayer(*layer, destination, rowBytes);
    });
}

extern "C" PLX_API void PLX_GetRGB24Layer(uint8_t *destination, int32_t rowBytes, int32_t slot) {
    guarded(error_text::GetRGB24Layer, [&] {
        LayerSlot *layer = slotWithPixels(slot);
        if (layer && destination && canvasRowStepAccepted(*layer, rowBytes, 3, error_text::GetRGB24Layer))
            getRGB24FromLayer(*layer, destination, rowBytes);
    });
}

extern "C" PLX_API void PLX_GetRGB24FromAlpha(uint8_t *destination, int32_t rowBytes) {
    guarded(error_text::GetRGB24FromAlpha, [&] {
        LayerSlot *layer = currentLayerWithPixels();
        if (!layer || !destination || !canvasRowStepAccepted(*layer, rowBytes, 3, error_text::GetRGB24FromAlpha))
            return;
        forEachCanvasRow(*layer, [&](int32_t y, int32_t columns) {
            const Pixel64 *s = layer->row(y);
            uint8_t *d = hostRow(destination, rowBytes, y);
            // The alpha goes into all three bytes, giving a grey picture: opaque comes out white,
            // transparent black.
            for (int32_t x = 0; x < columns; ++x, d += 3) d[0] = d[1] = d[2] = narrow16(s[x].a);
        });
    });
}

extern "C" PLX_API void PLX_GetRGBA64LayerRect(uint16_t *destination, int32_t rowBytes, int32_t slot, int32_t x,
                                               int32_t y, int32_t width, int32_t height) {
    guarded(error_text::GetRGBA64LayerRect, [&] {
        LayerSlot *layer = slotWithPixels(slot);
        if (!layer || !destination) return;
        // Destination pixel (i, j) is layer pixel (x + i, y + j); the part of the rectangle outside
        // the layer is not read and its destination pixels are not written.
        const int32_t firstColumn = int32_t(std::clamp<int64_t>(-int64_t(x), 0, std::max(width, 0)));
        // On the right side the layer's edge limits the range: x = 80 and width 50 on the same
        // layer give endColumn 20. The 64-bit difference cannot overflow for extreme x.
        const int32_t endColumn = int32_t(std::clamp<int64_t>(int64_t(layer->width) - x, 0, std::max(width, 0)));
        const int32_t firstRow = int32_t(std::clamp<int64_t>(-int64_t(y), 0, std::max(height, 0)));
        const int32_t endRow = int32_t(std::clamp<int64_t>(int64_t(layer->height) - y, 0, std::max(height, 0)));
        // Must precede the copies: a rectangle beside the layer gives an end at or before its
        // start, and the difference would become a huge size_t.
        if (endColumn <= firstColumn || endRow <= firstRow) return;
        // A row must reach endColumn, counted from the rectangle's left edge, even though the
        // pixels before firstColumn are not written.
        if (!rowStepAccepted(rowBytes, int64_t(endColumn) * int64_t(sizeof(Pixel64)), error_text::GetRGBA64LayerRect))
            return;
        uint8_t *base = reinterpret_cast<uint8_t *>(destination);
        for (int32_t j = firstRow; j < endRow; ++j)
            std::memcpy(reinterpret_cast<Pixel64 *>(hostRow(base, rowBytes, j)) + firstColumn,
                        layer->row(y + j) + (x + firstColumn), size_t(endColumn - firstColumn) * sizeof(Pixel64));
    });
}

extern "C" PLX_API void PLX_GetRGBA64Layer(uint16_t *destination, int32_t rowBytes, int32_t slot) {
    guarded(error_text::GetRGBA64Layer, [&] {
        LayerSlot *layer = slotWithPixels(slot);
        if (layer && destination &&
            canvasRowStepAccepted(*layer, rowBytes, sizeof(Pixel64), error_text::GetRGBA64Layer))
            getRGBA64FromLayer(*layer, destination, rowBytes);
    });
}

extern "C" PLX_API void PLX_GetLayerData(uint16_t *destination, int32_t slot) {
    guarded(error_text::GetLayerData, [&] {
        LayerSlot *layer = slotWithPixels(slot);
        // The counterpart of PLX_SetLayerData: the destination must have room for layerDataBytes
        // bytes and receives the rows at the layer's stride, including whatever lies between them.
        if (layer && destination) std::memcpy(destination, layer->pixels.get(), layerDataBytes(*layer));
    });
}

// ---- Clears --------------------------------------------------------------------------------------

extern "C" PLX_API void PLX_Clear(int32_t r, int32_t g, int32_t b, int32_t a) {
    guarded(error_text::Clear, [&] {
        // Arguments are 8-bit channel values, widened once and then written to the entire layer,
        // regardless of mask or lock.
        if (LayerSlot *layer = currentLayerWithPixels()) fillLayer(*layer, widenedColour(r, g, b, a));
    });
}

extern "C" PLX_API void PLX_ClearLayer(int32_t slot, int32_t r, int32_t g, int32_t b, int32_t a) {
    guarded(error_text::ClearLayer, [&] {
        if (LayerSlot *layer = slotWithPixels(slot)) fillLayer(*layer, widenedColour(r, g, b, a));
    });
}

extern "C" PLX_API void PLX_ClearRGBA64(uint16_t *buffer, int32_t rowBytes, int32_t r, int32_t g, int32_t b,
                                        int32_t a) {
    guarded(error_text::ClearRGBA64, [&] {
        if (!buffer || canvas().width <= 0 || canvas().height <= 0) return;
        // The host buffer is treated as canvas-sized, so the canvas width sets the least row step;
        // the call touches no layer.
        if (!rowStepAccepted(rowBytes, int64_t(canvas().width) * int64_t(sizeof(Pixel64)), error_text::ClearRGBA64))
            return;
        // Channels are taken as 16-bit values, not widened as in PLX_Clear: 255 here is almost
        // black, and full intensity is 65535. Higher bits are cut, so 65536 becomes 0.
        const Pixel64 value = {uint16_t(r), uint16_t(g), uint16_t(b), uint16_t(a)};
        uint8_t *base = reinterpret_cast<uint8_t *>(buffer);
        for (int32_t y = 0; y < canvas().height; ++y) {
            Pixel64 *d = reinterpret_cast<Pixel64 *>(hostRow(base, rowBytes, y));
            std::fill(d, d + canvas().width, value);
        }
    });
}

extern "C" PLX_API void PLX_ClearRGBA32(uint8_t *buffer, int32_t rowBytes, int32_t r, int32_t g, int32_t b, int32_t a) {
    guarded(error_text::ClearRGBA32, [&] {
        if (!buffer || canvas().width <= 0 || canvas().height <= 0) return;
        if (!rowStepAccepted(rowBytes, int64_t(canvas().width) * int64_t(sizeof(Pixel32)), error_text::ClearRGBA32))
            return;
        // Each channel keeps its low byte, and no widening is needed since the buffer holds 8-bit
        // channels.
        const Pixel32 value = {uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a)};
        for (int32_t y = 0; y < canvas().height; ++y) {
            Pixel32 *d = reinterpret_cast<Pixel32 *>(hostRow(buffer, rowBytes, y));
            std::fill(d, d + canvas().width, value);
        }
    });
}

extern "C" PLX_API void PLX_ClearRGBA32Buf(uint8_t *buffer, int32_t width, int32_t height, int32_t r, int32_t g,
                                           int32_t b, int32_t a) {
    guarded(error_text::ClearRGBA32Buf, [&] {
        if (!buffer || width <= 0 || height <= 0) return;
        const Pixel32 value = {uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a)};
        Pixel32 *d = reinterpret_cast<Pixel32 *>(buffer);
        // The buffer is filled as one run, so its rows must be packed without padding. The product
        // is formed in size_t because width times height can exceed 32 bits, as 50000 x 50000
        // does.
        std::fill(d, d + size_t(width) * size_t(height), value);
    });
}

extern "C" PLX_API void PLX_ClearMasked(int32_t r, int32_t g, int32_t b, int32_t a) {
    guarded(error_text::ClearMasked, [&] {
        LayerSlot *layer = currentLayerWithPixels();
        if (!layer) return;
        const CoveragePlanes planes = activeMaskPlane();
        const Pixel64 full = widenedColour(r, g, b, a);
        // Without an active mask the whole layer is filled, including any part beyond the canvas;
        // the masked path below stays within the canvas rows and columns.
        if (!planes.active()) {
            fillLayer(*layer, full);
            return;
        }
        // The blend takes its source as 8-bit values and the full-coverage case stores widened
        // ones, so the colour is held in both forms.
        const uint8_t r8 = uint8_t(r), g8 = uint8_t(g), b8 = uint8_t(b);
        forEachCanvasRow(*layer, [&](int32_t y, int32_t columns) {
            const uint16_t *m = planes.row(y).mask;
            Pixel64 *d = layer->row(y);
            for (int32_t x = 0; x < columns; ++x) {
                // The mask value serves as coverage directly, without the stepping or proportional
                // weighing of the loads. Pixels with a value of 0 are left alone.
                const uint32_t cov = m[x];
                if (cov == kFullCoverage) {
                    d[x] = full;
                } else if (cov != 0) {
                    d[x] = {blendPartialCoverage(r8, d[x].r, cov), blendPartialCoverage(g8, d[x].g, cov),
                            blendPartialCoverage(b8, d[x].b, cov), 65535};
                }
            }
        });
    });
}

extern "C" PLX_API void PLX_ClearMaskedAlpha(int32_t r, int32_t g, int32_t b, int32_t a) {
    guarded(error_text::ClearMaskedAlpha, [&] {
        LayerSlot *layer = currentLayerWithPixels();
        if (!layer) return;
        // The direct fill is possible only when neither the mask nor the lock has a say. A locked
        // layer without a mask goes on to the load, which changes its colours and keeps its alpha.
        if (!activeMaskPlane().active() && !layer->transparencyLocked) {
            fillLayer(*layer, widenedColour(r, g, b, a));
            return;
        }
        // The fill is the same in every row, so one canvas-wide row read with a row step of 0 stands
        // for the canvas-sized fill buffer.
        const int32_t columns = canvasColumnsOf(*layer), rows = canvasRowsOf(*layer);
        // Leaves before the allocation, since an empty canvas part would ask for a buffer of 0
        // bytes.
        if (columns == 0 || rows == 0) return;
        HeapArray<uint8_t> fill = x_NewCharUndoReduce(size_t(columns) * sizeof(Pixel32));
        // If the row buffer cannot be had, the layer stays unchanged.
        if (!fill) return;
        Pixel32 *p = reinterpret_cast<Pixel32 *>(fill.get());
        std::fill(p, p + columns, Pixel32{uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a)});
        // Passing true lets the load apply the active coverage planes itself, along with the lock.
        // It goes straight to loadRGBA32IntoLayer because loadRGBA32FromHost would test the row
        // step of 0 against the row length.
        loadRGBA32IntoLayer(*layer, fill.get(), 0, 0, 0, columns, rows, true);
    });
}
