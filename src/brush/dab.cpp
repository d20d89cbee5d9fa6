// Dabs: one stamp of the brush tip into the paint layer, the current layer or the mask plane.
#include <algorithm>
#include <cstring>

#include "brush/blend_buffer.h"
#include "brush/mix_modes.h"
#include "brush/tool_state.h"
#include "core/engine_state.h"
#include "core/parallel_rows.h"
#include "core/pixel_transfer.h"
#include "core/random.h"
#include "history/undo_store.h"
#include "pollux.h"

namespace {
constexpr int32_t kGritMargin = 25;

// Everything a row of a dab reads, gathered once per dab on the caller's thread.
struct DabContext {
    int32_t left = 0, top = 0, right = 0, bottom = 0;  // the dab square, right and bottom exclusive
    bool clipped = false;
    int32_t width = 0, height = 0;  // the area the dab may write
    int32_t canvasWidth = 0;        // row length of mask and texture
    int32_t mbs = 0, bs = 0, half = 0;
    int32_t scale[kScaleTableSize] = {};
    const uint16_t *shape = nullptr;
    const uint8_t *grit = nullptr;  // current tile at the grit offset; null: grit off
    int32_t density = 0;
    bool reduceAlpha = false;
    int32_t alpha128 = 0;
    bool rotate = false;
    float sine = 0, cosine = 0;
    const uint8_t *texture = nullptr;
    const uint16_t *mask = nullptr;  // enabled mask, or null
    bool direct = false;
    bool solid = false;

    bool blending = false;
    uint16_t *blend = nullptr;  // selected blend buffer
    bool imageBrush = false;
    bool remix = false;
    int64_t blendStrength = 0, blendKeep = 0;
    int64_t primaryStrength = 0, primaryKeep = 0;
    int64_t primary[4] = {};  // primaryColorStrength x dab colour

    int32_t pixColorVary = 0, pixLumVary = 0;
    const uint8_t *colourBytes = nullptr;
    int64_t colourLength = 0;
    const uint8_t *lumBytes = nullptr;
    int64_t lumLength = 0;
    uint32_t rowSeed = 0;

    MixPixel colour;  // the dab colour
    MixSettings mix;
    bool erasing = false;

    Pixel64 *dest = nullptr;
    int32_t destStride = 0;  // pixels a row
    bool colorLocked = false;
    bool alphaWritable = false;
    bool blobLocked = false;
    int32_t alphaLevel = 0;
};

// A pseudo-random start below `limit` for the variation cursors of row j: a function of the
// dab's seed and the row only, so any number of threads gives the same rows.
inline int64_t rowCursor(uint32_t seed, int32_t j, uint32_t salt, int64_t limit) {
    if (limit <= 0) return 0;
    uint32_t s = seed ^ (uint32_t(j) * 2654435761u) ^ salt;
    s = s * 214013u + 2531011u;
    const uint32_t high = (s >> 16) & 0x7FFF;
    s = s * 214013u + 2531011u;
    const uint32_t low = (s >> 16) & 0x7FFF;
    return int64_t((high << 15) | low) % limit;
}

inline uint32_t addOffset(uint32_t v, int64_t off) { return clamp16(int64_t(v) + off); }

inline int64_t colourOffset(uint8_t b, int32_t range) { return (int64_t(range & -2) - 2 * int64_t(b % range)) * 128; }

// The lightness change of one channel for a variation byte.
inline uint32_t lightened(uint32_t v, uint8_t b, int32_t range) {
    const float f = float((128 - (range >> 1)) + (b % range)) * (1.0f / 256.0f);
    float result;
    if (f > 0.5f) {
        const float k = (f - 0.5f) * 2;
        result = float(v) + k * float(65535 - v);
    } else {
        const float k = (0.5f - f) * 2;
        result = float(v) - k * float(v);
    }
    return clamp16(int64_t(std::clamp(result, -1.0f, 70000.0f)));
}

// Tip row and column of dab pixel (i, j), turned when the brush rotates.
inline void tipPosition(const DabContext &k, int32_t i, int32_t j, int32_t &r, int32_t &c) {
    c = k.scale[i];
    r = k.scale[j];
    if (!k.rotate) return;
    const int32_t dx = c - k.half, dy = r - k.half;
    const int32_t rc = int32_t(float(dx) * k.cosine - float(dy) * k.sine) + k.half;
    const int32_t rr = int32_t(float(dx) * k.sine + float(dy) * k.cosine) + k.half;
    if (rc >= 0 && rc < k.bs && rr >= 0 && rr < k.bs) r = rr, c = rc;
}

// Steps 1-3 of a dab pixel: the coverage before texture and mask, or -1 when grit skips it.
inline int64_t tipCoverage(const DabContext &k, int32_t r, int32_t c) {
    const int64_t index = int64_t(r) * k.mbs + c;
    if (k.grit && k.grit[index] > k.density) return -1;
    const int64_t t = k.shape[index];
    return k.reduceAlpha ? clampTo((t * k.alpha128) >> 7, 0, 65535) : t;
}

void renderRow(const DabContext &k, int32_t y) {
    const int32_t j = y - k.top;
    int64_t colourCursor = 0, lumCursor = 0;
    if (k.colourBytes) colourCursor = rowCursor(k.rowSeed, j, 0x1234567u, std::min<int64_t>(k.mbs, k.colourLength));
    if (k.lumBytes) lumCursor = rowCursor(k.rowSeed, j, 0x7654321u, std::min<int64_t>(k.mbs, k.lumLength));
    const bool rowInside = y >= 0 && y < k.height;
    Pixel64 *destRow = rowInside ? k.dest + int64_t(y) * k.destStride : nullptr;
    for (int32_t x = k.left; x < k.right; ++x) {
        int32_t r, c;
        tipPosition(k, x - k.left, j, r, c);
        int64_t cov = tipCoverage(k, r, c);
        if (cov < 0) continue;
        const bool outside = k.clipped && (!rowInside || x < 0 || x >= k.width);
        int64_t cap = 65535;
        if (!outside) {
            const int64_t at = int64_t(y) * k.canvasWidth + x;
            if (k.texture) cov = (int64_t(k.texture[at]) * cov) >> 8;
            if (k.mask) {
                const int64_t level = k.mask[at];
                if (k.direct) {
                    if (level < 65535) cov = (level * cov) >> 16;
                } else {
                    cap = level;
                }
            }
        }
        if (cov == 0) continue;
        if (k.solid) cov = 65535;

        // Paint.
        MixPixel p;
        Pixel64 *pick = nullptr;
        const bool colourVary = k.colourBytes != nullptr;
        const bool lumVary = k.lumBytes != nullptr;
        const uint8_t colourByte = colourVary ? k.colourBytes[(colourCursor++) % k.colourLength] : 0;
        const uint8_t lumByte = lumVary ? k.lumBytes[(lumCursor++) % k.lumLength] : 0;
        if (k.blending) {
            pick = reinterpret_cast<Pixel64 *>(k.blend) + int64_t(r) * k.mbs + c;
            p = {pick->r, pick->g, pick->b, pick->a};
            if (k.imageBrush && p.a < 65535) {
                cov = (cov * p.a) >> 16;
                p.a = 65535;
                if (cov == 0) cov = 1;
            }
            if (colourVary) {
                const int64_t off = colourOffset(colourByte, k.pixColorVary);
                p.r = addOffset(p.r, off), p.g = addOffset(p.g, off), p.b = addOffset(p.b, off);
            }
            if (lumVary) {
                p.r = lightened(p.r, lumByte, k.pixLumVary);
                p.g = lightened(p.g, lumByte, k.pixLumVary);
                p.b = lightened(p.b, lumByte, k.pixLumVary);
            }
            if (k.primaryStrength != 0) {
                uint32_t *channel[4] = {&p.r, &p.g, &p.b, &p.a};
                for (int i = 0; i < 4; ++i) *channel[i] = clamp16((*channel[i] * k.primaryKeep + k.primary[i]) >> 8);
            }
        } else {
            p = k.colour;
            if (colourVary) {
                const int64_t off = colourOffset(colourByte, k.pixColorVary);
                p = {addOffset(p.r, off), addOffset(p.g, off), addOffset(p.b, off), addOffset(p.a, off)};
            }
            if (lumVary) {
                p.r = lightened(k.colour.r, lumByte, k.pixLumVary);
                p.g = lightened(k.colour.g, lumByte, k.pixLumVary);
                p.b = lightened(k.colour.b, lumByte, k.pixLumVary);
            }
        }

        // Composition.
        Pixel64 *target = outside ? nullptr : destRow + x;
        const MixPixel d = target ? MixPixel{target->r, target->g, target->b, target->a} : MixPixel{};
        const MixOutput o = composeMix(p, d, uint32_t(cov), k.blending, k.erasing, k.mix);

        // Pick-up.
        if (pick && k.remix) {
            const MixPixel &pd = o.prepared;
            if (p.a == 0) {
                *pick = {uint16_t(pd.r), uint16_t(pd.g), uint16_t(pd.b), uint16_t(clamp16((int64_t(d.a) * k.blendKeep) >> 8))};
            } else if (d.a == 0) {
                *pick = {uint16_t(p.r), uint16_t(p.g), uint16_t(p.b), uint16_t(clamp16((int64_t(p.a) * k.blendStrength) >> 8))};
            } else {
                auto mixed = [&](uint32_t dv, uint32_t pv) {
                    return uint16_t(clamp16(((int64_t(dv) * k.blendKeep + k.blendStrength * pv) >> 8) + 1));
                };
                *pick = {mixed(pd.r, p.r), mixed(pd.g, p.g), mixed(pd.b, p.b),
                         uint16_t(clamp16((int64_t(p.a) * k.blendStrength + int64_t(d.a) * k.blendKeep) >> 8))};
            }
        }

        // Write-back.
        if (!target) continue;
        if (!k.erasing) {
            if (!k.colorLocked) target->r = uint16_t(o.r), target->g = uint16_t(o.g), target->b = uint16_t(o.b);
            if (k.alphaWritable && (!k.blobLocked || (d.a > 8191 && o.a > 8191))) {
                int64_t a = k.alphaLevel > 0 ? k.alphaLevel : o.a;
                if (!k.direct && k.mask) a = std::min(a, cap);
                target->a = uint16_t(clamp16(a));
            }
        } else if (!k.blobLocked) {
            target->a = uint16_t(o.a);
        } else if (d.a > 8191) {
            target->a = uint16_t(std::max<uint32_t>(o.a, 9216));
        }
    }
}

// The rows' shared view of the tool, the tip and the grit, or false when there is no brush to
// stamp (no canvas, no tip, a size the buffers cannot hold).
bool prepareTip(DabContext &k) {
    EngineState &state = engine();
    const ToolState &t = state.tool;
    k.mbs = state.maxBrushSize;
    k.bs = t.brushSize;
    if (k.mbs <= 0 || k.bs < 1 || k.bs > k.mbs || k.bs > kScaleTableSize) return false;
    if (t.scaledSize < 1 || t.scaledSize > k.bs) return false;
    k.shape = state.brush.brushShapeBuffer.get();
    if (!k.shape) return false;
    for (int32_t i = 0; i < t.scaledSize; ++i) k.scale[i] = std::clamp(t.scaleTable[i], 0, k.bs - 1);
    k.half = k.bs / 2;
    k.density = t.density;
    k.reduceAlpha = t.alphaPercent < 100;
    k.alpha128 = t.alpha128;
    k.rotate = t.rotateMode == 1;
    k.sine = t.rotateSin;
    k.cosine = t.rotateCos;
    k.solid = t.solidBrush != 0;
    k.texture = state.layers.texture.get();
    if (t.gritCellSize != 0 && t.gritTile >= 0 && t.gritTile < kScratchTileCount) {
        const uint8_t *tile = state.brush.scratchTiles[t.gritTile].get();
        const int64_t offset = t.gritOffset >= 0 && t.gritOffset <= int64_t(kGritMargin - 1) * (k.mbs + 1) ? t.gritOffset : 0;
        if (tile) k.grit = tile + offset;
    }
    return true;
}

// The per-pixel variation arrays and the dab's seed for their row cursors.
void prepareVariation(DabContext &k) {
    EngineState &state = engine();
    const ToolState &t = state.tool;
    k.pixColorVary = t.pixColorVary;
    k.pixLumVary = t.pixLumVary;
    if (t.pixColorVary > 0 && state.colorVaryBytes.data && state.colorVaryBytes.length > 0) {
        k.colourBytes = state.colorVaryBytes.data.get();
        k.colourLength = state.colorVaryBytes.length;
    }
    if (t.pixLumVary > 0 && state.lumVaryBytes.data && state.lumVaryBytes.length > 0) {
        k.lumBytes = state.lumVaryBytes.data.get();
        k.lumLength = state.lumVaryBytes.length;
    }
    if (k.colourBytes || k.lumBytes) k.rowSeed = (uint32_t(nextRandom()) << 15) ^ uint32_t(nextRandom());
}

void drawColourDab(int32_t x, int32_t y) {
    EngineState &state = engine();
    ToolState &t = state.tool;
    LayerSlot &paint = state.layers.paintLayer;
    const bool paintLayer = static_cast<bool>(paint.pixels);
    LayerSlot *layer = paintLayer ? &paint : currentLayerWithPixels();

    DabContext context;
    DabContext *k = &context;
    const int32_t W = state.canvasWidth, H = state.canvasHeight;
    const int32_t size = t.scaledSize;
    k->left = x - size / 2;
    k->top = y - size / 2;
    k->right = k->left + size;
    k->bottom = k->top + size;
    k->blending = t.blendStrength != 0 && t.tempBlendOff == 0;
    k->erasing = t.eraseOn != 0;
    k->direct = k->blending || k->erasing || !paintLayer;
    k->width = layer ? std::min(W, layer->width) : W;
    k->height = layer ? std::min(H, layer->height) : H;
    k->clipped = k->left < 0 || k->top < 0 || k->right >= k->width || k->bottom >= k->height;

    // Dab colour.
    int64_t colour[4] = {t.currentColor.r, t.currentColor.g, t.currentColor.b, 65535};
    if (t.colorVary >= 1) {
        const int64_t r = nextRandom() % t.colorVary;
        const int64_t off = ((t.colorVary / 2) - r) * 256;
        for (int64_t &v : colour) v = clampTo(v + off, 0, 65535);
    }
    if (k->erasing) colour[0] = colour[1] = colour[2] = 65535, colour[3] = 0;
    k->colour = {uint32_t(colour[0]), uint32_t(colour[1]), uint32_t(colour[2]), uint32_t(colour[3])};

    advanceGritPosition();

    k->primaryStrength = t.primaryColorStrength;
    k->primaryKeep = t.primaryKeep;
    if (t.primaryColorStrength > 0)
        for (int i = 0; i < 4; ++i) k->primary[i] = int64_t(t.primaryColorStrength) * colour[i];

    widenDirtyRect(k->left, k->top, k->right, k->bottom);
    if (paintLayer) {
        paint.extentLeft = std::min(paint.extentLeft, k->left);
        paint.extentTop = std::min(paint.extentTop, k->top);
        paint.extentRight = std::max(paint.extentRight, k->right);
        paint.extentBottom = std::max(paint.extentBottom, k->bottom);
        if (k->clipped) {
            paint.extentLeft = std::max(paint.extentLeft, 0);
            paint.extentTop = std::max(paint.extentTop, 0);
            paint.extentRight = std::min(paint.extentRight, W);
            paint.extentBottom = std::min(paint.extentBottom, H);
        }
    }

    const bool ready = layer && prepareTip(*k);
    if (ready) {
        prepareVariation(*k);
        k->canvasWidth = W;
        k->mask = state.mask.enabled && state.mask.levels ? state.mask.levels.get() : nullptr;
        k->remix = t.blendRemix != 0;
        k->imageBrush = t.imageBrushMode != 0;
        k->blendStrength = t.blendStrength;
        k->blendKeep = t.blendKeep;
        k->mix = mixSettingsOfTool();
        k->dest = layer->row(0);
        k->destStride = layer->width;
        k->colorLocked = t.colorLocked != 0;
        k->blobLocked = t.blobLocked != 0;
        k->alphaLevel = t.alphaLevel;
        const LayerSlot *current = state.layers.currentSlot;
        k->alphaWritable = paintLayer || (current && current->transparencyLocked == 0 && state.alphaLocked == 0 &&
                                          state.layers.currentLayer > 1);
        if (k->blending) k->blend = selectedBlendPixels();
        // Blended paint needs a buffer to come from.
        if (!k->blending || k->blend) {
            // Rotated rows may share blend-buffer pixels: rotated pick-up stays on this thread.
            const bool sharedPickUp = k->rotate && k->blending && k->remix;
            const DabContext &rows = context;
            forEachRow(k->top, k->bottom, size > kParallelRowThreshold && !sharedPickUp,
                       [&](int32_t row) { renderRow(rows, row); });
        }
    }
    t.tempBlendOff = 0;
    state.mask.making = 0;
    t.eraseOn = 0;
}

void drawMaskDab(int32_t x, int32_t y) {
    EngineState &state = engine();
    ToolState &t = state.tool;
    const int32_t W = state.canvasWidth, H = state.canvasHeight;

    const uint32_t mean = (uint32_t(t.currentColor.r) + t.currentColor.g + t.currentColor.b) / 3;
    int64_t V = mean <= 255 ? 65535 : 65280 - int64_t(mean);
    if (t.colorVary >= 1) V = clampTo(V + ((t.colorVary / 2) - nextRandom() % t.colorVary) * 256, 0, 65535);
    if (t.eraseOn) V = 65535;
    advanceGritPosition();
    const int64_t primary = t.primaryColorStrength > 0 ? int64_t(t.primaryColorStrength) * V : 0;

    const int32_t size = t.scaledSize;
    const int32_t dabLeft = x - size / 2, dabTop = y - size / 2;
    const int32_t left = std::max(dabLeft, 0), top = std::max(dabTop, 0);
    const int32_t right = std::min(dabLeft + size, W), bottom = std::min(dabTop + size, H);
    widenDirtyRect(left, top, right, bottom);

    DabContext context;
    DabContext *k = &context;
    uint16_t *levels = state.mask.levels.get();
    const bool blending = t.blendStrength != 0 && t.tempBlendOff == 0;
    uint16_t *values = blending ? selectedBlendPixels() : nullptr;
    if (levels && prepareTip(*k) && (!blending || values)) {
        prepareVariation(*k);
        const int64_t rowValues = int64_t(k->mbs) * 4;
        for (int32_t Y = top; Y < bottom; ++Y) {
            const int32_t j = Y - dabTop;
            int64_t colourCursor = 0, lumCursor = 0;
            if (k->colourBytes) colourCursor = rowCursor(k->rowSeed, j, 0x1234567u, std::min<int64_t>(k->mbs, k->colourLength));
            if (k->lumBytes) lumCursor = rowCursor(k->rowSeed, j, 0x7654321u, std::min<int64_t>(k->mbs, k->lumLength));
            for (int32_t X = left; X < right; ++X) {
                int32_t r, c;
                tipPosition(*k, X - dabLeft, j, r, c);
                int64_t cov = tipCoverage(*k, r, c);
                if (cov < 0) continue;
                const int64_t at = int64_t(Y) * W + X;
                if (k->texture) cov = (int64_t(k->texture[at]) * cov) >> 8;
                if (cov == 0) continue;
                if (k->solid) cov = 65535;
                const uint8_t colourByte = k->colourBytes ? k->colourBytes[(colourCursor++) % k->colourLength] : 0;
                const uint8_t lumByte = k->lumBytes ? k->lumBytes[(lumCursor++) % k->lumLength] : 0;
                uint16_t *value = values ? values + int64_t(r) * rowValues + c : nullptr;
                int64_t v;
                if (value) {
                    v = *value;
                    if (k->colourBytes) v = clampTo(v + colourOffset(colourByte, k->pixColorVary), 0, 65535);
                    if (k->lumBytes) v = lightened(uint32_t(v), lumByte, k->pixLumVary);
                    if (t.primaryColorStrength != 0) v = clampTo((v * t.primaryKeep + primary) >> 8, 0, 65535);
                } else if (k->lumBytes) {
                    v = lightened(uint32_t(V), lumByte, k->pixLumVary);
                } else if (k->colourBytes) {
                    v = clampTo(V + colourOffset(colourByte, k->pixColorVary), 0, 65535);
                } else {
                    v = V;
                }
                const int64_t level = levels[at];
                if (value && t.blendRemix)
                    *value = uint16_t(clamp16(((int64_t(t.blendStrength) * v + int64_t(t.blendKeep) * level) >> 8) + 1));
                levels[at] = uint16_t(clamp16(((((65536 - cov) * level) >> 8) + ((cov * v) >> 8)) >> 8));
            }
        }
    }
    t.tempBlendOff = 0;
}
}  // namespace

extern "C" PLX_API void PLX_DrawDabGrit(int32_t x, int32_t y, int32_t red, int32_t green, int32_t blue) {
    EngineState &state = engine();
    ToolState &t = state.tool;
    t.currentColor = {uint16_t(red & 0xFF00), uint16_t(green & 0xFF00), uint16_t(blue & 0xFF00), 65535};
    if (state.mask.making) {
        drawMaskDab(x, y);
        return;
    }
    drawColourDab(x, y);
}

extern "C" PLX_API void PLX_DrawDabGritMask(int32_t x, int32_t y) { drawMaskDab(x, y); }
