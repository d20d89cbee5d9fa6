// The blend buffers: loading canvas paint under the brush, mixing it with the canvas as the brush
// moves, tinting, clearing, filling and filtering.
#include "brush/blend_buffer.h"

#include <algorithm>
#include <cstring>

#include "brush/tool_state.h"
#include "core/canvas.h"
#include "core/layer_slot.h"
#include "core/mask_plane.h"
#include "core/pixel_transfer.h"
#include "history/undo_store.h"
#include "pollux.h"
#include "support/checked_numbers.h"
#include "support/error_texts.h"
#include "support/fixed_point.h"
#include "support/last_error.h"
#include "support/parallel_rows.h"

namespace {

// A canvas-sized Pixel64 picture to read paint from: rows of `stride` pixels, of which the first
// width x height exist.
struct PaintSource {
    const Pixel64 *pixels = nullptr;
    // Pixels from one row to the next. It can exceed width when the source is wider than the
    // canvas, so rows are found with stride and bounds are checked with width.
    int32_t stride = 0;
    int32_t width = 0;
    int32_t height = 0;

    // False for a missing layer or a null buffer; the copy and mix helpers test it and then leave
    // the blend buffer untouched.
    explicit operator bool() const { return pixels != nullptr; }
    // There is no bounds check: callers stay inside width x height by clipping their footprint to
    // the source first. The row product is taken in 64 bits so that a large canvas can't overflow
    // it.
    const Pixel64 &at(int32_t x, int32_t y) const { return pixels[int64_t(y) * stride + x]; }
};

// Borrows the slot's pixels without owning them, so the result must not outlive them. The size is
// cut to the smaller of slot and canvas, which also keeps lookups in the canvas-sized mask in
// range, while the stride stays the slot's own width.
PaintSource sourceOfSlot(const LayerSlot *slot) {
    if (!slot || !slot->pixels) return {};
    return {reinterpret_cast<const Pixel64 *>(slot->pixels.get()), slot->width, std::min(slot->width, canvas().width),
            std::min(slot->height, canvas().height)};
}

// The buffer carries no size, so the caller must supply canvas width x height pixels of four
// 16-bit values, with no gap between rows.
PaintSource sourceOfCanvasBuffer(const uint16_t *pixels) {
    if (!pixels) return {};
    return {reinterpret_cast<const Pixel64 *>(pixels), canvas().width, canvas().width, canvas().height};
}

// The paint layer when one exists, else the current layer.
PaintSource surfaceForMixing() {
    LayerSlot &paint = layerTable().paintLayer;
    if (paint.pixels) return sourceOfSlot(&paint);
    return sourceOfSlot(currentLayerWithPixels());
}

// The brushSize square around (x, y) on the canvas, clipped to the canvas and the source; buffer
// pixel (row Y - originY, column X - originX) belongs to canvas pixel (X, Y).
struct Footprint {
    int32_t left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
    // Top left of the unclipped square, negative when the brush hangs over the left or top edge.
    // It must stay unclipped, or paint would land in the wrong part of the blend buffer.
    int32_t originX = 0, originY = 0;

    bool empty() const { return left >= right || top >= bottom; }
};

// With a brush size of 5 and x = 10 the origin is 8 and right is 13, so columns 8 to 12 are
// covered. With x = 1 the origin is -1, left is 0 and right is 4, so canvas column 0 belongs to
// buffer column 1 and buffer column 0 is not visited.
Footprint footprintAt(int32_t x, int32_t y, int32_t width, int32_t height) {
    const int32_t bs = usableBrushSize();
    Footprint f;
    // Saturates because x comes straight from the host and may lie near the end of the int32
    // range; the right and bottom edges are added in 64 bits for the same reason.
    f.originX = checked::saturatingSub(x, bs / 2);
    f.originY = checked::saturatingSub(y, bs / 2);
    f.left = std::max(f.originX, 0);
    f.top = std::max(f.originY, 0);
    f.right = int32_t(std::min<int64_t>(int64_t(f.originX) + bs, width));
    f.bottom = int32_t(std::min<int64_t>(int64_t(f.originY) + bs, height));
    return f;
}

// The mask weight of a canvas pixel: 65535 for a full level, else (level x 65535) >> 16.
inline uint32_t maskWeight(uint32_t level) { return level >= 65535 ? 65535 : mulShift16(level, 65535); }
// A full level has a weight of exactly 1 and leaves alpha as it is. A level of 1 gives (1 x 65535)
// >> 16 = 0, so such a pixel counts as fully transparent.
inline uint32_t maskedAlpha(uint32_t alpha, uint32_t level) {
    return static_cast<uint32_t>(alpha * (maskWeight(level) / 65535.0));
}

// Null means that no masking applies, either because the mask is switched off or because it has no
// levels; callers need only the one test.
const uint16_t *enabledMask() { return maskPlane().enabled && maskPlane().levels ? maskPlane().levels.get() : nullptr; }

// The row length is canvas().maxBrushSize pixels, whatever the current brush size, so this fits
// only buffers that were allocated with that same size. The row is counted from the unclipped
// origin of the footprint.
Pixel64 *blendRow(uint16_t *pixels, int32_t row) {
    return reinterpret_cast<Pixel64 *>(pixels) + int64_t(row) * canvas().maxBrushSize;
}

// Replaces the buffer's pixels under the footprint by canvas paint blended with the current
// colour. s is the colour's share in 256ths and k the paint's: s = 64 gives 192 parts paint and 64
// parts colour. Buffer pixels whose canvas pixel lies outside the source keep their old content.
void copyIntoBlendBuffer(int32_t x, int32_t y, const PaintSource &source, int32_t s, int32_t transparentFlag) {
    if (toolState().blending.blendStrength == 0 || !source) return;
    uint16_t *pixels = selectedBlendPixels();
    if (!pixels) return;
    const Footprint f = footprintAt(x, y, source.width, source.height);
    const uint16_t *mask = enabledMask();
    const int64_t k = 256 - int64_t(s);
    const ToolColor &c = currentColour();
    const int64_t cc[3] = {c.r, c.g, c.b};
    // Only the low byte of the flag counts, so 256 is taken as off.
    const bool transparent = static_cast<uint8_t>(transparentFlag) != 0;
    for (int32_t Y = f.top; Y < f.bottom; ++Y) {
        Pixel64 *row = blendRow(pixels, Y - f.originY);
        for (int32_t X = f.left; X < f.right; ++X) {
            const Pixel64 &p = source.at(X, Y);
            uint32_t A = p.a;
            // The mask is always canvas-sized, so it is indexed by the canvas width and not by the
            // source's stride.
            if (mask) A = maskedAlpha(A, mask[int64_t(Y) * canvas().width + X]);
            Pixel64 &b = row[X - f.originX];
            // A transparent or fully masked canvas pixel has no usable colour, so the current
            // colour is stored unblended and only alpha depends on s. For s = 64 alpha becomes 64
            // x 256 = 16384, or 192 x 256 = 49152 with the flag on.
            if (A == 0) {
                b = {c.r, c.g, c.b, saturate16((transparent ? k : int64_t(s)) * 256)};
                continue;
            }
            const int64_t xc[3] = {p.r, p.g, p.b};
            uint16_t out[3];
            for (int i = 0; i < 3; ++i) out[i] = saturate65280(sumShift8Floor(xc[i], k, cc[i], s) + 1);
            // Alpha is blended with the same two weights, toward the opaque 65535 in place of a
            // colour channel.
            b = {out[0], out[1], out[2], saturate16(sumShift8Floor(A, k, s, 65535))};
        }
    }
}

// Unlike the copy, this starts from what the buffer already holds, so repeated calls along a
// stroke carry paint from one place to the next. The order of the tests in the loop matters: each
// one removes a case that the full mix below must not see.
void mixIntoBlendBuffer(int32_t x, int32_t y, const PaintSource &source, int32_t amount) {
    if (toolState().blending.blendStrength == 0 || !source) return;
    uint16_t *pixels = selectedBlendPixels();
    if (!pixels) return;
    const Footprint f = footprintAt(x, y, source.width, source.height);
    if (f.empty()) return;
    const uint16_t *mask = enabledMask();
    // k is the canvas's share in 65536ths and keep is the rest: an amount of 64 gives k = 16384
    // and keep = 49152, so the buffer retains three quarters.
    const int64_t k = clamp16Signed(int64_t(amount) * 256);
    const int64_t keep = 65536 - k;
    const MixSettings settings = mixSettingsOfTool();
    const int32_t canvasWidth = canvas().width;
    // Rows may run in parallel because each writes only its own buffer row; the settings, mask and
    // width are fetched beforehand and only read inside.
    forEachRow(f.top, f.bottom, f.bottom - f.top > kParallelRowThreshold, [&](int32_t Y) noexcept {
        Pixel64 *row = blendRow(pixels, Y - f.originY);
        for (int32_t X = f.left; X < f.right; ++X) {
            const Pixel64 &sp = source.at(X, Y);
            Pixel64 &b = row[X - f.originX];
            uint32_t sA = sp.a;
            if (mask) sA = maskedAlpha(sA, mask[int64_t(Y) * canvasWidth + X]);
            if (sA == 0) {
                // Nothing to pick up here: the carried colour stays and only its alpha fades. With
                // an amount of 64, an alpha of 40000 drops to 30000.
                b.a = static_cast<uint16_t>(mulShift16Floor(b.a, keep));
                continue;
            }
            // With no canvas share the mix mode is skipped altogether; colours are only limited to
            // 65280 (255 x 256) and alpha is unchanged.
            if (k == 0) {
                b.r = saturate65280(b.r), b.g = saturate65280(b.g), b.b = saturate65280(b.b);
                continue;
            }
            // An empty buffer pixel has no colour worth mixing, so it takes the canvas paint
            // whole, whatever the amount. Mixing would pull in the zeros of a cleared buffer and
            // darken the paint.
            if (b.a == 0) {
                b = {saturate65280(sp.r), saturate65280(sp.g), saturate65280(sp.b), static_cast<uint16_t>(sA)};
                continue;
            }
            const MixPixel paint{b.r, b.g, b.b, b.a};
            const MixPixel canvas{sp.r, sp.g, sp.b, sA};
            // The tool's mix mode first yields a new paint from buffer and canvas; that result,
            // not the old buffer pixel, is then blended with the canvas by keep and k.
            const MixPixel r = blendBufferModeResult(paint, canvas, settings);
            const int64_t rc[3] = {r.r, r.g, r.b}, sc[3] = {sp.r, sp.g, sp.b};
            uint16_t out[3];
            for (int i = 0; i < 3; ++i) out[i] = saturate65280(mixTwo16Floor(rc[i], keep, sc[i], k) + 1);
            const int64_t alpha = mixTwo16Floor(r.a, keep, sA, k);
            b = {out[0], out[1], out[2], saturate16(alpha)};
        }
    });
}

}  // namespace

// ---- Buffers and selection ------------------------------------------------------------------

void setBlendBufferCount(int32_t n) {
    guarded(error_text::SetBlendBufferCount, [n] {
        BlendBuffers &blend = blendBuffers();
        const int32_t count = std::clamp(n, 0, kBlendBufferCapacity);
        // Asking for the present count keeps the buffers and their paint and only resets the
        // selection. A different count drops every buffer, so no paint survives a resize.
        if (count != blend.count) {
            for (BlendBuffer &buffer : blend.buffers) {
                buffer.pixels.reset();
                buffer.stride = 0;
            }
            const size_t side = static_cast<size_t>(std::max(0, canvas().maxBrushSize));
            for (int32_t i = 0; i < count; ++i) {
                BlendBuffer &buffer = blend.buffers[i];
                buffer.pixels = x_NewShortUndoReduce(side * side * 4);
                // Zero alpha marks each pixel as empty, which the mix relies on. If the allocation
                // gave nothing, the buffer still counts, but selectedBlendPixels returns null for
                // it.
                if (buffer.pixels) std::memset(buffer.pixels.get(), 0, side * side * 8);
                // Counted in 16-bit values, four to a pixel, not in pixels or bytes.
                buffer.stride = static_cast<int32_t>(side * 4);
            }
            blend.count = count;
        }
        blend.selected = 0;
    });
}

// Callers must test for null, which covers a canvas without a brush size, a selection outside the
// count and a buffer that was not allocated.
uint16_t *selectedBlendPixels() {
    const BlendBuffers &blend = blendBuffers();
    if (canvas().maxBrushSize <= 0 || blend.selected < 0 || blend.selected >= blend.count) return nullptr;
    return blend.buffers[blend.selected].pixels.get();
}

// Leaves the current colour unset; takePaintColour adds it, and mixSettingsOfTool does both.
MixSettings toolMixSettings() {
    const ToolState &t = toolState();
    MixSettings s;
    s.mode = t.mix.mixMode;
    s.amount = t.mix.mixAmount;
    s.keep = t.mix.mixKeep;
    s.shift = t.mix.mixShift;
    for (int k = 0; k < 4; ++k) {
        s.banks[k][0] = t.mix.colorBanks[k].r;
        s.banks[k][1] = t.mix.colorBanks[k].g;
        s.banks[k][2] = t.mix.colorBanks[k].b;
    }
    return s;
}

void takePaintColour(MixSettings &s) {
    s.current[0] = currentColour().r;
    s.current[1] = currentColour().g;
    s.current[2] = currentColour().b;
}

MixSettings mixSettingsOfTool() {
    MixSettings s = toolMixSettings();
    takePaintColour(s);
    return s;
}

extern "C" PLX_API void PLX_SetBlendBufferCount(int32_t n) {
    guarded(error_text::SetBlendBufferCount, [&] { setBlendBufferCount(n); });
}

extern "C" PLX_API void PLX_SelectBlendBuffer(int32_t i) {
    guarded(error_text::SelectBlendBuffer, [&] {
        BlendBuffers &blend = blendBuffers();
        if (i < 0) i = 0;
        if (i >= blend.count) i = blend.count - 1;
        // With no buffers the line above gives -1, which becomes 0 here; selectedBlendPixels still
        // returns null, since 0 is not below a count of 0.
        blend.selected = std::max(i, 0);
    });
}

// ---- Copy -----------------------------------------------------------------------------------

extern "C" PLX_API void PLX_DoCopyBlendBuffer(int32_t x, int32_t y, const uint16_t *source, int32_t strength,
                                              int32_t transparentFlag) {
    guarded(error_text::DoCopyBlendBuffer,
            [&] { copyIntoBlendBuffer(x, y, sourceOfCanvasBuffer(source), strength, transparentFlag); });
}

// Reads the current layer even when a paint layer exists, whereas PLX_MixBlendBufferSurface
// prefers the paint layer.
extern "C" PLX_API void PLX_CopyBlendBufferSurface(int32_t x, int32_t y, int32_t strength, int32_t transparentFlag) {
    guarded(error_text::CopyBlendBufferSurface,
            [&] { copyIntoBlendBuffer(x, y, sourceOfSlot(currentLayerWithPixels()), strength, transparentFlag); });
}

extern "C" PLX_API void PLX_CopyBlendBufferLayer(int32_t layer, int32_t x, int32_t y, int32_t strength) {
    guarded(error_text::CopyBlendBufferLayer,
            [&] { copyIntoBlendBuffer(x, y, sourceOfSlot(slotWithPixels(layer)), strength, 0); });
}

extern "C" PLX_API void PLX_CopyBlendBufferUnderLayer(int32_t x, int32_t y, int32_t strength) {
    guarded(error_text::CopyBlendBufferUnderLayer,
            [&] { copyIntoBlendBuffer(x, y, sourceOfCanvasBuffer(undoStore().undoBackPixels.get()), strength, 0); });
}

// Reads undoBackPixels, as PLX_CopyBlendBufferUnderLayer does, so equal arguments give equal
// results.
extern "C" PLX_API void PLX_CopyBlendBufferHistory(int32_t x, int32_t y, int32_t strength) {
    guarded(error_text::CopyBlendBufferHistory,
            [&] { copyIntoBlendBuffer(x, y, sourceOfCanvasBuffer(undoStore().undoBackPixels.get()), strength, 0); });
}

extern "C" PLX_API void PLX_CopyBlendBufferTrace(int32_t x, int32_t y, int32_t strength) {
    guarded(error_text::CopyBlendBufferTrace,
            [&] { copyIntoBlendBuffer(x, y, sourceOfSlot(slotWithPixels(kTracingSlot)), strength, 0); });
}

extern "C" PLX_API void PLX_DoCopyBlendBufferMask(int32_t x, int32_t y, int32_t strength) {
    guarded(error_text::DoCopyBlendBufferMask, [&] {
        // Needs the mask's levels but not its enabled switch, so a mask that is switched off can
        // still be loaded.
        if (toolState().blending.blendStrength == 0 || !maskPlane().levels) return;
        uint16_t *values = selectedBlendPixels();
        if (!values) return;
        const ToolColor &c = currentColour();
        const uint32_t mean = (uint32_t(c.r) + c.g + c.b) / 3;
        // The value blended in depends on the mean of the current colour: up to 255 it is 65535,
        // above that it falls as the mean rises, so a mean of 30000 gives 35280.
        const int64_t V = mean <= 255 ? 65535 : 65280 - int64_t(mean);
        const int64_t k = 256 - int64_t(strength);
        const Footprint f = footprintAt(x, y, canvas().width, canvas().height);
        const int64_t rowValues = int64_t(canvas().maxBrushSize) * 4;
        for (int32_t Y = f.top; Y < f.bottom; ++Y)
            for (int32_t X = f.left; X < f.right; ++X) {
                const int64_t L = maskPlane().levels[int64_t(Y) * canvas().width + X];
                values[int64_t(Y - f.originY) * rowValues + (X - f.originX)] =
                    saturate65280(sumShift8Floor(L, k, V, strength) + 1);
            }
    });
}

// ---- Mix ------------------------------------------------------------------------------------

extern "C" PLX_API void PLX_DoMixBlendBuffer(int32_t x, int32_t y, const uint16_t *source, int32_t amount) {
    guarded(error_text::DoMixBlendBuffer, [&] { mixIntoBlendBuffer(x, y, sourceOfCanvasBuffer(source), amount); });
}

extern "C" PLX_API void PLX_MixBlendBufferSurface(int32_t x, int32_t y, int32_t amount) {
    guarded(error_text::MixBlendBufferSurface, [&] { mixIntoBlendBuffer(x, y, surfaceForMixing(), amount); });
}

extern "C" PLX_API void PLX_MixBlendBufferLayer(int32_t layer, int32_t x, int32_t y, int32_t amount) {
    guarded(error_text::MixBlendBufferLayer,
            [&] { mixIntoBlendBuffer(x, y, sourceOfSlot(slotWithPixels(layer)), amount); });
}

extern "C" PLX_API void PLX_MixBlendBufferUnderLayer(int32_t x, int32_t y, int32_t amount) {
    guarded(error_text::MixBlendBufferUnderLayer,
            [&] { mixIntoBlendBuffer(x, y, sourceOfCanvasBuffer(undoStore().undoBackPixels.get()), amount); });
}

extern "C" PLX_API void PLX_MixBlendBufferHistory(int32_t x, int32_t y, int32_t amount) {
    guarded(error_text::MixBlendBufferHistory,
            [&] { mixIntoBlendBuffer(x, y, sourceOfCanvasBuffer(undoStore().undoBackPixels.get()), amount); });
}

extern "C" PLX_API void PLX_MixBlendBufferTrace(int32_t x, int32_t y, int32_t amount) {
    guarded(error_text::MixBlendBufferTrace,
            [&] { mixIntoBlendBuffer(x, y, sourceOfSlot(slotWithPixels(kTracingSlot)), amount); });
}

// ---- Colour, clear, fill, filter ------------------------------------------------------------

extern "C" PLX_API void PLX_DoColorBlendBuffer(int32_t x, int32_t y, int32_t red, int32_t green, int32_t blue,
                                               int32_t ignored, int32_t strength) {
    guarded(error_text::DoColorBlendBuffer, [&] {
        (void)ignored;
        if (toolState().blending.blendStrength == 0) return;
        uint16_t *pixels = selectedBlendPixels();
        if (!pixels) return;
        const int64_t f = clamp16Signed(int64_t(strength) * 256);
        // The colour comes in 0..255 steps while the buffer holds 16-bit channels, hence the
        // factor of 256 below.
        const int64_t C[3] = {red, green, blue};
        const Footprint fp = footprintAt(x, y, canvas().width, canvas().height);
        for (int32_t Y = fp.top; Y < fp.bottom; ++Y) {
            Pixel64 *row = blendRow(pixels, Y - fp.originY);
            for (int32_t X = fp.left; X < fp.right; ++X) {
                Pixel64 &b = row[X - fp.originX];
                uint16_t *channel[3] = {&b.r, &b.g, &b.b};
                // An empty pixel takes the colour outright, any other is blended: strength 64 on a
                // channel of 32768 with a colour value of 200 gives 24576 + 12800 + 1 = 37377.
                // Alpha is never written, so an empty pixel stays empty.
                for (int i = 0; i < 3; ++i)
                    *channel[i] =
                        b.a == 0 ? saturate65280(C[i] * 256)
                                 : saturate65280(shift8Floor(mulShift8Floor(*channel[i], 65536 - f) + C[i] * f) + 1);
            }
        }
    });
}

extern "C" PLX_API void PLX_ClearBlendBuffer(void) {
    guarded(error_text::ClearBlendBuffer, [&] {
        uint16_t *pixels = selectedBlendPixels();
        const size_t side = size_t(std::max(0, canvas().maxBrushSize));
        // Clears the whole allocated square, not just the current brush size, so a larger brush
        // chosen later finds no old paint.
        if (pixels) std::memset(pixels, 0, side * side * 8);
    });
}

extern "C" PLX_API void PLX_FillBlendBuffer(int32_t ignored1, int32_t ignored2, int32_t high, int32_t low) {
    guarded(error_text::FillBlendBuffer, [&] {
        (void)ignored1, (void)ignored2, (void)high;
        uint16_t *pixels = selectedBlendPixels();
        const size_t side = size_t(std::max(0, canvas().maxBrushSize));
        // One byte is repeated through colour and alpha alike: a low of 128 makes each 16-bit
        // value 0x8080, or 32896, and 255 makes it 65535.
        if (pixels) std::memset(pixels, static_cast<uint8_t>(low), side * side * 8);
    });
}

extern "C" PLX_API void PLX_FilterBlendBuffer(int32_t kind, int32_t level) {
    guarded(error_text::FilterBlendBuffer, [&] {
        uint16_t *pixels = selectedBlendPixels();
        if (!pixels) return;
        // The level works as a percentage of 65535, so 20 gives a threshold of about 13107. Only
        // the two cut filters use it.
        const int32_t t = checked::toInt32Saturating(level * 655.35);
        // Covers the brush square from the buffer's top left corner without clipping to the
        // canvas, as no position is involved; pixels beyond the brush size are left alone.
        const int32_t bs = usableBrushSize();
        for (int32_t r = 0; r < bs; ++r) {
            Pixel64 *row = blendRow(pixels, r);
            for (int32_t c = 0; c < bs; ++c) {
                Pixel64 &p = row[c];
                // Summed in 32 bits, since three full channels make 196605. The grey is taken
                // before any channel is changed.
                const uint16_t g = static_cast<uint16_t>((uint32_t(p.r) + p.g + p.b) / 3);
                uint16_t *channel[3] = {&p.r, &p.g, &p.b};
                switch (BlendBufferFilter(kind)) {
                    // every channel becomes the grey (r + g + b) / 3
                    case BlendBufferFilter::Grey: p.r = p.g = p.b = g; break;
                    // 65535 - c
                    case BlendBufferFilter::Invert:
                        for (uint16_t *v : channel) *v = static_cast<uint16_t>(65535 - *v);
                        break;
                    // c below the level becomes 0
                    case BlendBufferFilter::LowCut:
                        for (uint16_t *v : channel)
                            if (*v < t) *v = 0;
                        break;
                    // c above the level becomes 65280
                    case BlendBufferFilter::HighCut:
                        for (uint16_t *v : channel)
                            if (*v > t) *v = 65280;
                        break;
                    // alpha becomes the grey
                    case BlendBufferFilter::AlphaFromGrey: p.a = g; break;
                    // An unknown kind leaves at the first pixel, before anything was changed.
                    default: return;
                }
            }
        }
    });
}
