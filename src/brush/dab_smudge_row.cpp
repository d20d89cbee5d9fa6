// The plain-smudge row loop of a dab.
#include <algorithm>

#include "brush/dab_context.h"

namespace {

// Plain smudge: paint from the blend buffer laid on with mode 32 and picked up again (with
// blendRemix), unrotated, without texture, pixel variation or image-brush alpha. Blending makes
// the dab direct, so the mask only weighs coverage. Pixels off the canvas still pick up (the
// destination reads as clear there). Same arithmetic as the general loop.
template <bool Mask, bool Remix>
void renderSmudgeRow(const DabContext &dab, int32_t y) {
    const int32_t j = y - dab.top;
    const int32_t r = dab.scale[j];
    const int64_t tipRow = int64_t(r) * dab.tipRowLength;
    const uint16_t *shape = dab.shape + tipRow;
    const uint8_t *grit = dab.grit ? dab.grit + tipRow : nullptr;
    Pixel64 *blendRow = reinterpret_cast<Pixel64 *>(dab.blend) + tipRow;
    const bool rowInside = y >= 0 && y < dab.height;
    Pixel64 *destRow = rowInside ? dab.dest + int64_t(y) * dab.destStride : nullptr;
    const uint16_t *mask = Mask && rowInside ? dab.mask + int64_t(y) * dab.canvasWidth : nullptr;
    const bool reduceAlpha = dab.reduceAlpha, solid = dab.solid, clipped = dab.clipped;
    const int64_t alpha128 = dab.alpha128;
    const int32_t density = dab.density, width = dab.width;
    const int64_t primaryStrength = dab.primaryStrength;
    const int64_t blendStrength = dab.blendStrength, blendKeep = dab.blendKeep;
    const DabWriteRules write = dab.write;
    for (int32_t x = dab.left; x < dab.right; ++x) {
        const int32_t c = dab.scale[x - dab.left];
        if (grit && grit[c] > density) continue;
        int64_t cov = shape[c];
        if (reduceAlpha) cov = clamp16Signed((cov * alpha128) >> 7);
        const bool outside = clipped && (!rowInside || x < 0 || x >= width);
        if (Mask && !outside) {
            const int64_t level = mask[x];
            if (level < 65535) cov = mulShift16Floor(level, cov);
        }
        if (cov == 0) continue;
        if (solid) cov = 65535;

        Pixel64 *pick = blendRow + c;
        MixPixel p{pick->r, pick->g, pick->b, pick->a};
        if (primaryStrength != 0) pullTowardPrimary(p, dab);
        Pixel64 *target = outside ? nullptr : destRow + x;
        const MixPixel d = target ? MixPixel{target->r, target->g, target->b, target->a} : MixPixel{};
        const MixOutput o = composeLowModes(p, d, uint32_t(cov), true, false, kMixPlain);

        if (Remix) pickUp(*pick, p, d, o.prepared, blendStrength, blendKeep);

        if (!target) continue;
        writePainted(*target, o, d.a, write, 65535);
    }
}

}  // namespace

RowRenderer smudgeRowRenderer(bool mask, bool remix) {
    if (remix) return mask ? renderSmudgeRow<true, true> : renderSmudgeRow<false, true>;
    return mask ? renderSmudgeRow<true, false> : renderSmudgeRow<false, false>;
}
