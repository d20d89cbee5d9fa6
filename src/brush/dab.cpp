// Dabs: one stamp of the brush tip into the paint layer, the current layer or the mask plane. This
// file sets a dab up and chooses its row loop; the loops live in dab_*_row.cpp.
#include <algorithm>
#include <cstring>

#include "brush/blend_buffer.h"
#include "brush/brush_buffers.h"
#include "brush/dab_context.h"
#include "brush/dab_rows.h"
#include "brush/dab_setup.h"
#include "brush/tool_state.h"
#include "core/canvas.h"
#include "core/layer_slot.h"
#include "core/mask_plane.h"
#include "core/paint_colour.h"
#include "core/pixel_transfer.h"
#include "core/random.h"
#include "history/undo_store.h"
#include "pollux.h"
#include "support/checked_numbers.h"
#include "support/error_texts.h"
#include "support/last_error.h"
#include "support/parallel_rows.h"

bool prepareTip(DabContext &dab, DabScale &scale) {
    const ToolState &t = toolState();
    dab.tipRowLength = canvas().maxBrushSize;
    dab.brushSize = t.tip.brushSize;
    if (dab.tipRowLength <= 0 || dab.brushSize < 1 || dab.brushSize > dab.tipRowLength ||
        dab.brushSize > kScaleTableSize)
        return false;
    if (t.tip.scaledSize < 1 || t.tip.scaledSize > dab.brushSize) return false;
    dab.shape = brushBuffers().brushShapeBuffer.get();
    if (!dab.shape) return false;
    dab.straightColumns = true;
    for (int32_t i = 0; i < t.tip.scaledSize; ++i) {
        scale.values[i] = std::clamp(t.tip.scaleTable[i], 0, dab.brushSize - 1);
        dab.straightColumns = dab.straightColumns && scale.values[i] == i;
    }
    dab.scale = scale.values;
    dab.tipCentre = dab.brushSize / 2;
    dab.density = t.opacity.density;
    dab.reduceAlpha = t.opacity.alphaPercent < 100;
    dab.alpha128 = t.opacity.alpha128;
    dab.rotate = t.rotation.rotateMode == 1;
    dab.sine = t.rotation.rotateSin;
    dab.cosine = t.rotation.rotateCos;
    dab.solid = t.tip.solidBrush != 0;
    dab.texture = layerTable().texture.get();
    dab.grit = currentGrit(dab.tipRowLength);
    return true;
}

const uint8_t *currentGrit(int32_t tipRowLength) {
    const ToolState &t = toolState();
    if (t.grit.gritCellSize == 0 || t.grit.gritTile < 0 || t.grit.gritTile >= kScratchTileCount) return nullptr;
    const uint8_t *tile = brushBuffers().scratchTiles[t.grit.gritTile].get();
    const int64_t offset = t.grit.gritOffset >= 0 && t.grit.gritOffset <= int64_t(kGritMargin - 1) * (tipRowLength + 1)
                               ? t.grit.gritOffset
                               : 0;
    return tile ? tile + offset : nullptr;
}

void attachVariationBytes(DabContext &dab) {
    const ToolState &t = toolState();
    dab.pixColorVary = t.variation.pixColorVary;
    dab.pixLumVary = t.variation.pixLumVary;
    if (t.variation.pixColorVary > 0 && randomState().colorVaryBytes.data && randomState().colorVaryBytes.length > 0) {
        dab.colourBytes = randomState().colorVaryBytes.data.get();
        dab.colourLength = randomState().colorVaryBytes.length;
    }
    if (t.variation.pixLumVary > 0 && randomState().lumVaryBytes.data && randomState().lumVaryBytes.length > 0) {
        dab.lumBytes = randomState().lumVaryBytes.data.get();
        dab.lumLength = randomState().lumVaryBytes.length;
    }
}

void drawVariationSeed(DabContext &dab) {
    if (dab.colourBytes || dab.lumBytes) dab.rowSeed = (uint32_t(nextRandom()) << 15) ^ uint32_t(nextRandom());
}

void prepareVariation(DabContext &dab) {
    attachVariationBytes(dab);
    drawVariationSeed(dab);
}

namespace {
bool specialisedRows = true;

// The row loop for this dab: a specialised one where it applies, else the general loop.
RowRenderer chooseRowRenderer(const DabContext &dab) {
    const bool plainMode = dab.mix.mode == kMixPlain || (dab.mix.mode > kMixMultiply && !isTableMixMode(dab.mix.mode));
    if (specialisedRows && plainMode && !dab.blending && !dab.erasing && !dab.rotate && !dab.texture &&
        !dab.colourBytes && !dab.lumBytes) {
        return plainRowRenderer(dab.grit != nullptr, dab.mask != nullptr);
    }
    if (specialisedRows && plainMode && dab.blending && dab.blend && !dab.erasing && !dab.rotate && !dab.texture &&
        !dab.imageBrush && !dab.colourBytes && !dab.lumBytes) {
        return smudgeRowRenderer(dab.mask != nullptr, dab.remix);
    }
    return renderGeneralRow;
}

// The key of the shared set-up for the dab about to be drawn into `layer`.
DabSetUpKey setUpKey(const LayerSlot *layer, bool paintLayer, bool blending, bool erasing, bool direct, bool grit) {
    const ToolState &t = toolState();
    DabSetUpKey k;
    k.canvasWidth = canvas().width;
    k.canvasHeight = canvas().height;
    k.maxBrushSize = canvas().maxBrushSize;
    k.layer = layer;
    k.layerPixels = layer->pixels.get();
    k.layerWidth = layer->width;
    k.layerHeight = layer->height;
    k.paintLayer = paintLayer;
    const LayerSlot *current = layerTable().currentSlot;
    k.currentSlot = current;
    k.transparencyLocked = current ? current->transparencyLocked : 0;
    k.alphaLocked = canvas().alphaLocked;
    k.currentLayer = layerTable().currentLayer;
    k.brushSize = t.tip.brushSize;
    k.scaledSize = t.tip.scaledSize;
    k.density = t.opacity.density;
    k.alphaPercent = t.opacity.alphaPercent;
    k.alpha128 = t.opacity.alpha128;
    k.rotateMode = t.rotation.rotateMode;
    k.rotateSin = t.rotation.rotateSin;
    k.rotateCos = t.rotation.rotateCos;
    k.solidBrush = t.tip.solidBrush;
    k.gritCellSize = t.grit.gritCellSize;
    k.grit = grit;
    k.pixColorVary = t.variation.pixColorVary;
    k.pixLumVary = t.variation.pixLumVary;
    k.colourBytes = randomState().colorVaryBytes.data.get();
    k.colourLength = randomState().colorVaryBytes.length;
    k.lumBytes = randomState().lumVaryBytes.data.get();
    k.lumLength = randomState().lumVaryBytes.length;
    k.blendRemix = t.blending.blendRemix;
    k.imageBrushMode = t.blending.imageBrushMode;
    k.blendStrength = t.blending.blendStrength;
    k.blendKeep = t.blending.blendKeep;
    k.primaryColorStrength = t.blending.primaryColorStrength;
    k.primaryKeep = t.blending.primaryKeep;
    k.mix = toolMixSettings();
    k.colorLocked = t.flags.colorLocked;
    k.blobLocked = t.flags.blobLocked;
    k.alphaLevel = t.opacity.alphaLevel;
    k.blending = blending;
    k.erasing = erasing;
    k.direct = direct;
    k.shape = brushBuffers().brushShapeBuffer.get();
    k.texture = layerTable().texture.get();
    k.mask = maskPlane().levels.get();
    k.mask = maskPlane().enabled ? k.mask : nullptr;
    k.blend = blending ? selectedBlendPixels() : nullptr;
    k.specialisedRows = specialisedRows;
    return k;
}

// The shared set-up: everything of the context that does not depend on the dab's place or colour.
void makeSharedSetUp(DabSetUpCache &cache, LayerSlot &layer, bool paintLayer) {
    const ToolState &t = toolState();
    DabContext &dab = cache.shared.dab;
    dab = DabContext{};
    dab.blending = cache.key.blending;
    dab.erasing = cache.key.erasing;
    dab.direct = cache.key.direct;
    dab.width = std::min(canvas().width, layer.width);
    dab.height = std::min(canvas().height, layer.height);
    cache.ready = prepareTip(dab, cache.scale);
    cache.shared.render = nullptr;
    if (!cache.ready) return;
    attachVariationBytes(dab);
    dab.canvasWidth = canvas().width;
    dab.mask = maskPlane().enabled && maskPlane().levels ? maskPlane().levels.get() : nullptr;
    dab.remix = t.blending.blendRemix != 0;
    dab.imageBrush = t.blending.imageBrushMode != 0;
    dab.blendStrength = t.blending.blendStrength;
    dab.blendKeep = t.blending.blendKeep;
    dab.primaryStrength = t.blending.primaryColorStrength;
    dab.primaryKeep = t.blending.primaryKeep;
    dab.mix = cache.key.mix;
    dab.dest = layer.row(0);
    dab.destStride = layer.width;
    dab.write.colorLocked = t.flags.colorLocked != 0;
    dab.write.blobLocked = t.flags.blobLocked != 0;
    dab.write.alphaLevel = t.opacity.alphaLevel;
    dab.write.capByMask = !dab.direct && dab.mask;
    const LayerSlot *current = layerTable().currentSlot;
    dab.write.alphaWritable = paintLayer || (current && current->transparencyLocked == 0 && canvas().alphaLocked == 0 &&
                                             layerTable().currentLayer > 1);
    if (dab.blending) dab.blend = selectedBlendPixels();
    // Blended paint needs a buffer to come from.
    if (!dab.blending || dab.blend) cache.shared.render = chooseRowRenderer(dab);
}

// Sets up one colour dab at (x, y) with the current colour: the per-dab steps (colour and its
// variation, grit position, dirty rectangle and extent, in this order, drawing from the generator
// as they go) and the shared set-up, kept from the dab before when nothing it was made from
// changed. beforeChange runs before the shared set-up is made again (a batch renders what it holds
// first: its dabs point into it). False when the dab has no rows to render.
template <class BeforeChange>
bool prepareColourDab(int32_t x, int32_t y, PreparedDab &out, BeforeChange &&beforeChange) {
    ToolState &t = toolState();
    LayerSlot &paint = layerTable().paintLayer;
    const bool paintLayer = static_cast<bool>(paint.pixels);
    LayerSlot *layer = paintLayer ? &paint : currentLayerWithPixels();
    const int32_t W = canvas().width, H = canvas().height;
    const int32_t size = t.tip.scaledSize;
    const bool blending = t.blending.blendStrength != 0 && t.flags.tempBlendOff == 0;
    const bool erasing = t.flags.eraseOn != 0;
    const bool direct = blending || erasing || !paintLayer;

    // A centre near the ends of int32 keeps its square within int32: the part beyond is off every
    // canvas anyway.
    const int32_t left = checked::saturatingSub(x, size / 2), top = checked::saturatingSub(y, size / 2);
    const int32_t right = checked::saturatingAdd(left, size), bottom = checked::saturatingAdd(top, size);

    // Dab colour.
    int64_t colour[4] = {currentColour().r, currentColour().g, currentColour().b, 65535};
    if (t.variation.colorVary >= 1) {
        const int64_t r = nextRandom() % t.variation.colorVary;
        const int64_t off = ((t.variation.colorVary / 2) - r) * 256;
        for (int64_t &v : colour) v = clamp16Signed(v + off);
    }
    if (erasing) colour[0] = colour[1] = colour[2] = 65535, colour[3] = 0;

    advanceGritPosition();

    widenDirtyRect(left, top, right, bottom);
    const int32_t width = layer ? std::min(W, layer->width) : W;
    const int32_t height = layer ? std::min(H, layer->height) : H;
    const bool clipped = left < 0 || top < 0 || right >= width || bottom >= height;
    if (paintLayer) {
        paint.extentLeft = std::min(paint.extentLeft, left);
        paint.extentTop = std::min(paint.extentTop, top);
        paint.extentRight = std::max(paint.extentRight, right);
        paint.extentBottom = std::max(paint.extentBottom, bottom);
        if (clipped) {
            paint.extentLeft = std::max(paint.extentLeft, 0);
            paint.extentTop = std::max(paint.extentTop, 0);
            paint.extentRight = std::min(paint.extentRight, W);
            paint.extentBottom = std::min(paint.extentBottom, H);
        }
    }
    if (!layer) return false;

    DabSetUpCache &cache = dabSetUpCache();
    const uint8_t *grit = currentGrit(canvas().maxBrushSize);
    const DabSetUpKey key = setUpKey(layer, paintLayer, blending, erasing, direct, grit != nullptr);
    const size_t tableBytes = size_t(std::clamp(size, 0, kScaleTableSize)) * sizeof(int32_t);
    if (!cache.enabled || !cache.valid || !(key == cache.key) ||
        std::memcmp(cache.scaleTable, t.tip.scaleTable, tableBytes) != 0) {
        beforeChange();
        cache.valid = false;
        cache.key = key;
        std::memcpy(cache.scaleTable, t.tip.scaleTable, tableBytes);
        makeSharedSetUp(cache, *layer, paintLayer);
        cache.valid = true;
    }
    if (!cache.ready) return false;

    out = cache.shared;
    DabContext &dab = out.dab;
    dab.left = left;
    dab.top = top;
    dab.right = right;
    dab.bottom = bottom;
    dab.clipped = clipped;
    dab.colour = {uint32_t(colour[0]), uint32_t(colour[1]), uint32_t(colour[2]), uint32_t(colour[3])};
    if (t.blending.primaryColorStrength > 0)
        for (int i = 0; i < 4; ++i) dab.primary[i] = int64_t(t.blending.primaryColorStrength) * colour[i];
    dab.grit = grit;
    takePaintColour(dab.mix);
    drawVariationSeed(dab);
    return out.render != nullptr;
}

// The one-shot flags last for one colour dab.
void endColourDab() {
    toolState().flags.tempBlendOff = 0;
    maskPlane().making = 0;
    toolState().flags.eraseOn = 0;
}

// Renders one prepared dab on its own: its rows in parallel above 35 of them (each thread taking
// at least kMinPixelsPerThread pixels), unless rotated rows may pick up into the same blend-buffer
// pixels.
void renderDab(const PreparedDab &prepared) {
    const DabContext &rows = prepared.dab;
    const RowRenderer render = prepared.render;
    const bool sharedPickUp = rows.rotate && rows.blending && rows.remix;
    if (rows.bottom - rows.top > kParallelRowThreshold && !sharedPickUp)
        forEachShortRow(rows.top, rows.bottom, rows.right - rows.left,
                        [&](int32_t row) noexcept { render(rows, row); });
    else
        for (int32_t row = rows.top; row < rows.bottom; ++row) render(rows, row);
}

void drawColourDab(int32_t x, int32_t y) {
    PreparedDab prepared;
    if (prepareColourDab(x, y, prepared, [] {})) renderDab(prepared);
    endColourDab();
}
// ---- Batches --------------------------------------------------------------------------------

// Dabs a batch holds before it renders them.
constexpr size_t kBatchDabs = 256;
// A batch fans out when its dabs span at least this many rows together.
constexpr int64_t kParallelBatchRows = 64;
// Threads a batch of small dabs is dealt over at most. Measured on 15 cores with other work
// running: 6 threads rendered 16 px dabs at 201 M px/s, 8 at 24 M px/s and 12 or more at 1 M px/s,
// the time going to OpenMP's waits; the short rows of small dabs gain nothing from more.
constexpr int32_t kBatchThreads = 6;

// Asks for the pixels and mask levels of row y of a dab, for writing.
void prefetchDabRow(const DabContext &dab, int32_t y) {
    if (y < 0 || y >= dab.height) return;
    const int32_t x0 = std::max(dab.left, 0), x1 = std::min(dab.right, dab.width);
    if (x0 >= x1) return;
    const char *pixels = reinterpret_cast<const char *>(dab.dest + int64_t(y) * dab.destStride);
    for (const char *at = pixels + int64_t(x0) * 8, *end = pixels + int64_t(x1) * 8; at < end; at += 64)
        __builtin_prefetch(at, 1);
    if (dab.mask) {
        const char *levels = reinterpret_cast<const char *>(dab.mask + int64_t(y) * dab.canvasWidth);
        for (const char *at = levels + int64_t(x0) * 2, *end = levels + int64_t(x1) * 2; at < end; at += 64)
            __builtin_prefetch(at, 0);
    }
}

// The first row at or after `top` whose position is `residue` modulo `lanes`.
int32_t firstRowOfLane(int32_t top, int32_t residue, int32_t lanes) {
    const int64_t offset = ((int64_t(residue) - top) % lanes + lanes) % lanes;
    return int32_t(std::min<int64_t>(int64_t(top) + offset, INT32_MAX));
}

// Renders the waiting dabs of a batch, in their order for every pixel. Each canvas row belongs to
// one lane, which renders that row of every dab in turn, so dabs that overlap still land on each
// other in order; the lanes run in parallel. Rows are dealt out one at a time over the threads
// (row y to thread y mod threads), so that even the rows of one small dab spread out. Every row a
// dab renders reads only what no other dab of the batch writes: its own destination row, the tip,
// the grit, the texture, the mask and (without pick-up) the blend buffer.
void renderPending(std::vector<PreparedDab> &pending) {
    if (pending.empty()) return;
    int64_t rows = 0;
    for (const PreparedDab &p : pending) rows += int64_t(p.dab.bottom) - p.dab.top;
    const int32_t threads = std::min(rowWorkerCount(), kBatchThreads);
    // Dabs of more than 35 rows fan out on their own, one after the other, which keeps the rows of
    // one dab streaming through each thread; smaller ones are dealt out together.
    const bool largeDabs = rows > int64_t(pending.size()) * kParallelRowThreshold;
    if (threads <= 1 || pending.size() < 2 || rows < kParallelBatchRows || largeDabs) {
        for (const PreparedDab &p : pending) renderDab(p);
        pending.clear();
        return;
    }
    for (PreparedDab &p : pending) p.dab.prefetchRows = 0;
    const int32_t lanes = threads * kMinRowsPerThread;
    const std::vector<PreparedDab> &dabs = pending;
    // Lanes are handed out in blocks of kMinRowsPerThread to each thread: lane k of thread t takes
    // the rows at k x threads + t modulo lanes, that is every row at t modulo threads.
    forEachRow(0, lanes, true, [&](int32_t lane) noexcept {
        const int32_t residue = (lane % kMinRowsPerThread) * threads + lane / kMinRowsPerThread;
        const size_t n = dabs.size();
        for (size_t k = 0; k < n; ++k) {
            const PreparedDab &p = dabs[k];
            for (int64_t y = firstRowOfLane(p.dab.top, residue, lanes); y < p.dab.bottom; y += lanes) {
                // Ask for the lane's next row (of this dab, or else of the next one) while this one is
                // worked on.
                if (y + lanes < p.dab.bottom) {
                    prefetchDabRow(p.dab, int32_t(y + lanes));
                } else if (k + 1 < n) {
                    const DabContext &next = dabs[k + 1].dab;
                    const int32_t nextY = firstRowOfLane(next.top, residue, lanes);
                    if (nextY < next.bottom) prefetchDabRow(next, nextY);
                }
                p.render(p.dab, int32_t(y));
            }
        }
    });
    pending.clear();
}

// A batch of colour dabs, each exactly as PLX_DrawDabGrit would draw it in this order: the set-up
// of every dab runs here in order (so the generator gives the same numbers), and the rendering of
// dabs that only read the blend buffer waits until the batch renders them together. A dab that
// picks paint up into the blend buffer changes what the next one paints with: it renders at once,
// after the dabs before it, and so does a mask dab.
void drawDabBatch(const int32_t *dabs, int32_t count) {
    DabSetUpCache &cache = dabSetUpCache();
    std::vector<PreparedDab> &pending = cache.pending;
    pending.clear();
    pending.reserve(kBatchDabs);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t *d = dabs + int64_t(i) * kBatchValuesPerDab;
        currentColour() = {uint16_t(d[2] & 0xFF00), uint16_t(d[3] & 0xFF00), uint16_t(d[4] & 0xFF00), 65535};
        if (maskPlane().making) {
            renderPending(pending);
            drawMaskDab(d[0], d[1]);
            continue;
        }
        PreparedDab prepared;
        if (prepareColourDab(d[0], d[1], prepared, [&] { renderPending(pending); })) {
            const bool picksUp = prepared.dab.blending && prepared.dab.remix;
            if (picksUp) {
                renderPending(pending);
                renderDab(prepared);
            } else {
                pending.push_back(prepared);
                if (pending.size() >= kBatchDabs) renderPending(pending);
            }
        }
        endColourDab();
    }
    renderPending(pending);
}
}  // namespace

void setSpecialisedDabRows(bool on) { specialisedRows = on; }

extern "C" PLX_API void PLX_DrawDabGrit(int32_t x, int32_t y, int32_t red, int32_t green, int32_t blue) {
    guarded(error_text::DrawDabGrit, [&] {
        currentColour() = {uint16_t(red & 0xFF00), uint16_t(green & 0xFF00), uint16_t(blue & 0xFF00), 65535};
        if (maskPlane().making) {
            drawMaskDab(x, y);
            return;
        }
        drawColourDab(x, y);
    });
}

void setDabSetUpCache(bool on) {
    dabSetUpCache().enabled = on;
    dabSetUpCache().valid = false;
}

extern "C" PLX_API void PLX_DrawDabGritBatch(const int32_t *dabs, int32_t count) {
    guarded(error_text::DrawDabGritBatch, [&] {
        if (!dabs || count <= 0 || count > kMaxBatchDabs) return;
        drawDabBatch(dabs, count);
    });
}

extern "C" PLX_API void PLX_DrawDabGritMask(int32_t x, int32_t y) {
    guarded(error_text::DrawDabGritMask, [&] { drawMaskDab(x, y); });
}
