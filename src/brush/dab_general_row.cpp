// The general row loop of a dab: every mix mode, blending and pick-up, erasing, rotation, texture,
// the mask and per-pixel variation.
#include <algorithm>

#include "brush/dab_context.h"

// Walks one row of the dab square and takes each pixel from tip to canvas: tip position, coverage,
// texture and mask weight, paint, composition, pick-up and write-back. The paint is the dab colour
// or, while blending, the blend-buffer pixel under the same tip position. Pixels outside the
// writable area are still composed, because pick-up changes the blend buffer even where there is
// no target to write. dab.clipped must be set whenever the square reaches past that area, since
// the bounds are not tested otherwise.
void renderGeneralRow(const DabContext &dab, int32_t y) {
    const int32_t j = y - dab.top;
    int64_t colourCursor = 0, lumCursor = 0;
    if (dab.colourBytes)
        colourCursor =
            rowCursor(dab.rowSeed, j, kColourCursorSalt, std::min<int64_t>(dab.tipRowLength, dab.colourLength));
    if (dab.lumBytes)
        lumCursor = rowCursor(dab.rowSeed, j, kLightnessCursorSalt, std::min<int64_t>(dab.tipRowLength, dab.lumLength));
    const bool rowInside = y >= 0 && y < dab.height;
    Pixel64 *destRow = rowInside ? dab.dest + int64_t(y) * dab.destStride : nullptr;
    for (int32_t x = dab.left; x < dab.right; ++x) {
        int32_t r, c;
        tipPosition(dab, x - dab.left, j, r, c);
        int64_t cov = tipCoverage(dab, r, c);
        if (cov < 0) continue;
        const bool outside = dab.clipped && (!rowInside || x < 0 || x >= dab.width);
        int64_t cap = 65535;
        if (!outside) {
            const int64_t at = int64_t(y) * dab.canvasWidth + x;
            if (dab.texture) cov = mulShift8Floor(dab.texture[at], cov);
            if (dab.mask) {
                const int64_t level = dab.mask[at];
                if (dab.direct) {
                    // A full level is left out because the shift would lose one: 65535 x 65535 >>
                    // 16 is 65534.
                    if (level < 65535) cov = mulShift16Floor(level, cov);
                } else {
                    cap = level;
                }
            }
        }
        if (cov == 0) continue;
        // Comes after the zero test, so pixels emptied by tip, texture or mask stay skipped while
        // a coverage of 1 becomes 65535.
        if (dab.solid) cov = 65535;

        // Paint.
        MixPixel p;
        Pixel64 *pick = nullptr;
        const bool colourVary = dab.colourBytes != nullptr;
        const bool lumVary = dab.lumBytes != nullptr;
        // The cursors move only at pixels that reach this point, so skipped pixels use up no
        // variation bytes.
        const uint8_t colourByte = colourVary ? dab.colourBytes[(colourCursor++) % dab.colourLength] : 0;
        const uint8_t lumByte = lumVary ? dab.lumBytes[(lumCursor++) % dab.lumLength] : 0;
        if (dab.blending) {
            // An enlarged tip maps several dab pixels to one buffer pixel, so with remix on a
            // later one reads what an earlier one picked up.
            pick = reinterpret_cast<Pixel64 *>(dab.blend) + int64_t(r) * dab.tipRowLength + c;
            p = {pick->r, pick->g, pick->b, pick->a};
            if (dab.imageBrush && p.a < 65535) {
                cov = mulShift16Floor(cov, p.a);
                p.a = 65535;
                // Keeps a fully transparent buffer pixel in play, so that it can still pick up
                // canvas.
                if (cov == 0) cov = 1;
            }
            if (colourVary) {
                const int64_t off = colourOffset(colourByte, dab.pixColorVary);
                p.r = addOffset(p.r, off), p.g = addOffset(p.g, off), p.b = addOffset(p.b, off);
            }
            if (lumVary) {
                p.r = lightened(p.r, lumByte, dab.pixLumVary);
                p.g = lightened(p.g, lumByte, dab.pixLumVary);
                p.b = lightened(p.b, lumByte, dab.pixLumVary);
            }
            if (dab.primaryStrength != 0) pullTowardPrimary(p, dab);
        } else {
            p = dab.colour;
            if (colourVary) {
                const int64_t off = colourOffset(colourByte, dab.pixColorVary);
                p = {addOffset(p.r, off), addOffset(p.g, off), addOffset(p.b, off), addOffset(p.a, off)};
            }
            if (lumVary) {
                // Starts from the unshifted dab colour: with both variations on, only alpha keeps
                // the colour shift.
                p.r = lightened(dab.colour.r, lumByte, dab.pixLumVary);
                p.g = lightened(dab.colour.g, lumByte, dab.pixLumVary);
                p.b = lightened(dab.colour.b, lumByte, dab.pixLumVary);
            }
        }

        // Composition.
        Pixel64 *target = outside ? nullptr : destRow + x;
        const MixPixel d = target ? MixPixel{target->r, target->g, target->b, target->a} : MixPixel{};
        const MixOutput o = composeMix(p, d, uint32_t(cov), dab.blending, dab.erasing, dab.mix);

        // Pick-up.
        if (pick && dab.remix) pickUp(*pick, p, d, o.prepared, dab.blendStrength, dab.blendKeep);

        // Write-back.
        if (!target) continue;
        if (!dab.erasing) {
            writePainted(*target, o, d.a, dab.write, cap);
        } else if (!dab.write.blobLocked) {
            target->a = uint16_t(o.a);
        } else if (d.a > 8191) {
            // The floor of 9216 keeps an erased pixel above the 8191 limit, so later dabs still
            // treat it as part of the blob.
            target->a = uint16_t(std::max<uint32_t>(o.a, 9216));
        }
    }
}
