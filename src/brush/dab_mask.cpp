// A dab into the mask plane: the tip lays a grey level (from the current colour or the blend
// buffer) onto the mask.
#include <algorithm>

#include "brush/blend_buffer.h"
#include "brush/dab_context.h"
#include "core/canvas.h"
#include "core/mask_plane.h"
#include "core/paint_colour.h"
#include "core/random.h"
#include "history/undo_store.h"
#include "support/checked_numbers.h"

// Lays a grey level onto the mask plane in proportion to the tip's coverage. The level comes from
// the current colour or, while blending, from the blend buffer, which may in turn pick up the mask
// level it covers. The grit position advances before prepareTip gathers the tip and grit, and the
// level's random draw comes before the variation seed's, so reordering these steps changes the
// strokes. The grit step, the dirty rectangle and the reset of tempBlendOff happen even when
// nothing can be stamped.
void drawMaskDab(int32_t centreX, int32_t centreY) {
    ToolState &t = toolState();
    const int32_t canvasWidth = canvas().width, canvasHeight = canvas().height;

    const uint32_t mean = (uint32_t(currentColour().r) + currentColour().g + currentColour().b) / 3;
    // Dark colours give high levels: a mean of 30000 gives 35280, and a mean up to 255 gives the
    // full 65535.
    int64_t colourLevel = mean <= 255 ? 65535 : 65280 - int64_t(mean);
    // One shift for the whole dab, in steps of 256: colorVary 5 gives 2 - (0..4), so -512 to 512.
    if (t.variation.colorVary >= 1)
        colourLevel = clamp16Signed(colourLevel +
                                    (int64_t(t.variation.colorVary / 2) - nextRandom() % t.variation.colorVary) * 256);
    if (t.flags.eraseOn) colourLevel = 65535;
    advanceGritPosition();
    // Left multiplied by the strength, on the same scale as v x primaryKeep, so that one shift by
    // 8 finishes the sum.
    const int64_t primary =
        t.blending.primaryColorStrength > 0 ? int64_t(t.blending.primaryColorStrength) * colourLevel : 0;

    const int32_t size = t.tip.scaledSize;
    const int32_t dabLeft = checked::saturatingSub(centreX, size / 2),
                  dabTop = checked::saturatingSub(centreY, size / 2);
    const int32_t left = std::max(dabLeft, 0), top = std::max(dabTop, 0);
    const int32_t right = std::min(checked::saturatingAdd(dabLeft, size), canvasWidth);
    const int32_t bottom = std::min(checked::saturatingAdd(dabTop, size), canvasHeight);
    widenDirtyRect(left, top, right, bottom);

    DabContext dab;
    DabScale scale;
    uint16_t *levels = maskPlane().levels.get();
    const bool blending = t.blending.blendStrength != 0 && t.flags.tempBlendOff == 0;
    uint16_t *values = blending ? selectedBlendPixels() : nullptr;
    // Blending without a buffer stamps nothing; it does not fall back to the colour level.
    if (levels && prepareTip(dab, scale) && (!blending || values)) {
        prepareVariation(dab);
        const int64_t rowValues = int64_t(dab.tipRowLength) * 4;
        for (int32_t y = top; y < bottom; ++y) {
            // Counted from the unclipped top, so a dab cut off by the canvas edge still samples
            // the right tip rows.
            const int32_t j = y - dabTop;
            int64_t colourCursor = 0, lumCursor = 0;
            if (dab.colourBytes)
                colourCursor =
                    rowCursor(dab.rowSeed, j, kColourCursorSalt, std::min<int64_t>(dab.tipRowLength, dab.colourLength));
            if (dab.lumBytes)
                lumCursor =
                    rowCursor(dab.rowSeed, j, kLightnessCursorSalt, std::min<int64_t>(dab.tipRowLength, dab.lumLength));
            for (int32_t x = left; x < right; ++x) {
                int32_t r, c;
                tipPosition(dab, x - dabLeft, j, r, c);
                int64_t cov = tipCoverage(dab, r, c);
                if (cov < 0) continue;
                const int64_t at = int64_t(y) * canvasWidth + x;
                if (dab.texture) cov = mulShift8Floor(dab.texture[at], cov);
                if (cov == 0) continue;
                if (dab.solid) cov = 65535;
                const uint8_t colourByte = dab.colourBytes ? dab.colourBytes[(colourCursor++) % dab.colourLength] : 0;
                const uint8_t lumByte = dab.lumBytes ? dab.lumBytes[(lumCursor++) % dab.lumLength] : 0;
                // A row spans four 16-bit values per tip position, but the mask uses one grey
                // value for each, so column c is value c, not 4c.
                uint16_t *value = values ? values + int64_t(r) * rowValues + c : nullptr;
                int64_t v;
                if (value) {
                    v = *value;
                    if (dab.colourBytes) v = clamp16Signed(v + colourOffset(colourByte, dab.pixColorVary));
                    if (dab.lumBytes) v = lightened(uint32_t(v), lumByte, dab.pixLumVary);
                    if (t.blending.primaryColorStrength != 0)
                        v = clamp16Signed(shift8Floor(v * t.blending.primaryKeep + primary));
                } else if (dab.lumBytes) {
                    // Without the buffer, lightness variation takes precedence and the colour byte
                    // goes unused; buffer values get both in turn.
                    v = lightened(uint32_t(colourLevel), lumByte, dab.pixLumVary);
                } else if (dab.colourBytes) {
                    v = clamp16Signed(colourLevel + colourOffset(colourByte, dab.pixColorVary));
                } else {
                    v = colourLevel;
                }
                const int64_t level = levels[at];
                // Mixes in the level from before this dab's write: v 40000 at strength 64 and
                // level 20000 at keep 192 give 25000, plus 1.
                if (value && t.blending.blendRemix)
                    *value =
                        uint16_t(clamp16(sumShift8Floor(v, t.blending.blendStrength, level, t.blending.blendKeep) + 1));
                // The weights add up to 65536, so even coverage 65535 keeps a trace of the old
                // level: 65535 laid on 0 gives 65534.
                levels[at] = uint16_t(clamp16(mixTwo16Floor(level, 65536 - cov, v, cov)));
            }
        }
    }
    // The switch holds for a single dab, stamped or not.
    t.flags.tempBlendOff = 0;
}
