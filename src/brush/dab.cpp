// Dabs: one stamp of the brush tip into the paint layer, the current layer or the mask plane. This
// file sets a dab up and chooses its row loop; the loops live in dab_*_row.cpp.
#include <algorithm>

#include "brush/blend_buffer.h"
#include "brush/brush_buffers.h"
#include "brush/dab_context.h"
#include "brush/dab_rows.h"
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

bool prepareTip(DabContext &dab) {
    const ToolState &t = toolState();
    dab.tipRowLength = canvas().maxBrushSize;
    dab.brushSize = t.brushSize;
    if (dab.tipRowLength <= 0 || dab.brushSize < 1 || dab.brushSize > dab.tipRowLength ||
        dab.brushSize > kScaleTableSize)
        return false;
    if (t.scaledSize < 1 || t.scaledSize > dab.brushSize) return false;
    dab.shape = brushBuffers().brushShapeBuffer.get();
    if (!dab.shape) return false;
    dab.straightColumns = true;
    for (int32_t i = 0; i < t.scaledSize; ++i) {
        dab.scale[i] = std::clamp(t.scaleTable[i], 0, dab.brushSize - 1);
        dab.straightColumns = dab.straightColumns && dab.scale[i] == i;
    }
    dab.tipCentre = dab.brushSize / 2;
    dab.density = t.density;
    dab.reduceAlpha = t.alphaPercent < 100;
    dab.alpha128 = t.alpha128;
    dab.rotate = t.rotateMode == 1;
    dab.sine = t.rotateSin;
    dab.cosine = t.rotateCos;
    dab.solid = t.solidBrush != 0;
    dab.texture = layerTable().texture.get();
    if (t.gritCellSize != 0 && t.gritTile >= 0 && t.gritTile < kScratchTileCount) {
        const uint8_t *tile = brushBuffers().scratchTiles[t.gritTile].get();
        const int64_t offset =
            t.gritOffset >= 0 && t.gritOffset <= int64_t(kGritMargin - 1) * (dab.tipRowLength + 1) ? t.gritOffset : 0;
        if (tile) dab.grit = tile + offset;
    }
    return true;
}

void prepareVariation(DabContext &dab) {
    const ToolState &t = toolState();
    dab.pixColorVary = t.pixColorVary;
    dab.pixLumVary = t.pixLumVary;
    if (t.pixColorVary > 0 && randomState().colorVaryBytes.data && randomState().colorVaryBytes.length > 0) {
        dab.colourBytes = randomState().colorVaryBytes.data.get();
        dab.colourLength = randomState().colorVaryBytes.length;
    }
    if (t.pixLumVary > 0 && randomState().lumVaryBytes.data && randomState().lumVaryBytes.length > 0) {
        dab.lumBytes = randomState().lumVaryBytes.data.get();
        dab.lumLength = randomState().lumVaryBytes.length;
    }
    if (dab.colourBytes || dab.lumBytes) dab.rowSeed = (uint32_t(nextRandom()) << 15) ^ uint32_t(nextRandom());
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

void drawColourDab(int32_t x, int32_t y) {
    ToolState &t = toolState();
    LayerSlot &paint = layerTable().paintLayer;
    const bool paintLayer = static_cast<bool>(paint.pixels);
    LayerSlot *layer = paintLayer ? &paint : currentLayerWithPixels();

    DabContext dab;
    const int32_t W = canvas().width, H = canvas().height;
    const int32_t size = t.scaledSize;
    // A centre near the ends of int32 keeps its square within int32: the part beyond is off every
    // canvas anyway.
    dab.left = checked::saturatingSub(x, size / 2);
    dab.top = checked::saturatingSub(y, size / 2);
    dab.right = checked::saturatingAdd(dab.left, size);
    dab.bottom = checked::saturatingAdd(dab.top, size);
    dab.blending = t.blendStrength != 0 && t.tempBlendOff == 0;
    dab.erasing = t.eraseOn != 0;
    dab.direct = dab.blending || dab.erasing || !paintLayer;
    dab.width = layer ? std::min(W, layer->width) : W;
    dab.height = layer ? std::min(H, layer->height) : H;
    dab.clipped = dab.left < 0 || dab.top < 0 || dab.right >= dab.width || dab.bottom >= dab.height;

    // Dab colour.
    int64_t colour[4] = {currentColour().r, currentColour().g, currentColour().b, 65535};
    if (t.colorVary >= 1) {
        const int64_t r = nextRandom() % t.colorVary;
        const int64_t off = ((t.colorVary / 2) - r) * 256;
        for (int64_t &v : colour) v = clampTo(v + off, 0, 65535);
    }
    if (dab.erasing) colour[0] = colour[1] = colour[2] = 65535, colour[3] = 0;
    dab.colour = {uint32_t(colour[0]), uint32_t(colour[1]), uint32_t(colour[2]), uint32_t(colour[3])};

    advanceGritPosition();

    dab.primaryStrength = t.primaryColorStrength;
    dab.primaryKeep = t.primaryKeep;
    if (t.primaryColorStrength > 0)
        for (int i = 0; i < 4; ++i) dab.primary[i] = int64_t(t.primaryColorStrength) * colour[i];

    widenDirtyRect(dab.left, dab.top, dab.right, dab.bottom);
    if (paintLayer) {
        paint.extentLeft = std::min(paint.extentLeft, dab.left);
        paint.extentTop = std::min(paint.extentTop, dab.top);
        paint.extentRight = std::max(paint.extentRight, dab.right);
        paint.extentBottom = std::max(paint.extentBottom, dab.bottom);
        if (dab.clipped) {
            paint.extentLeft = std::max(paint.extentLeft, 0);
            paint.extentTop = std::max(paint.extentTop, 0);
            paint.extentRight = std::min(paint.extentRight, W);
            paint.extentBottom = std::min(paint.extentBottom, H);
        }
    }

    const bool ready = layer && prepareTip(dab);
    if (ready) {
        prepareVariation(dab);
        dab.canvasWidth = W;
        dab.mask = maskPlane().enabled && maskPlane().levels ? maskPlane().levels.get() : nullptr;
        dab.remix = t.blendRemix != 0;
        dab.imageBrush = t.imageBrushMode != 0;
        dab.blendStrength = t.blendStrength;
        dab.blendKeep = t.blendKeep;
        dab.mix = mixSettingsOfTool();
        dab.dest = layer->row(0);
        dab.destStride = layer->width;
        dab.write.colorLocked = t.colorLocked != 0;
        dab.write.blobLocked = t.blobLocked != 0;
        dab.write.alphaLevel = t.alphaLevel;
        dab.write.capByMask = !dab.direct && dab.mask;
        const LayerSlot *current = layerTable().currentSlot;
        dab.write.alphaWritable = paintLayer || (current && current->transparencyLocked == 0 &&
                                                 canvas().alphaLocked == 0 && layerTable().currentLayer > 1);
        if (dab.blending) dab.blend = selectedBlendPixels();
        // Blended paint needs a buffer to come from.
        if (!dab.blending || dab.blend) {
            // Rotated rows may share blend-buffer pixels: rotated pick-up stays on this thread.
            const bool sharedPickUp = dab.rotate && dab.blending && dab.remix;
            const DabContext &rows = dab;
            const RowRenderer render = chooseRowRenderer(rows);
            if (size > kParallelRowThreshold && !sharedPickUp)
                forEachRow(dab.top, dab.bottom, true, [&](int32_t row) noexcept { render(rows, row); });
            else
                for (int32_t row = dab.top; row < dab.bottom; ++row) render(rows, row);
        }
    }
    t.tempBlendOff = 0;
    maskPlane().making = 0;
    t.eraseOn = 0;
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

extern "C" PLX_API void PLX_DrawDabGritMask(int32_t x, int32_t y) {
    guarded(error_text::DrawDabGritMask, [&] { drawMaskDab(x, y); });
}
