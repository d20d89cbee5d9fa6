// Mask flags and overlay options, and the operations on the plane as a whole.
#include <algorithm>
#include <cstring>

#include "mask/mask_access.h"
#include "pollux.h"
#include "support/error_texts.h"
#include "support/last_error.h"

namespace {
// Operates on the one mask plane that the exported calls share through maskPlane() and
// currentMask(). Some calls store only flags and overlay colours, while others rewrite, copy or
// read the 16-bit levels. The level calls first take a view and return without effect when there
// is none. Bulk copies move levels as stored, whereas the single-pixel read returns them inverted.
uint16_t overlayChannelFromByte(int32_t value) { return static_cast<uint16_t>(static_cast<uint32_t>(value) << 8); }
}  // namespace

extern "C" PLX_API void PLX_SetMaskOptions(int32_t redA, int32_t greenA, int32_t blueA, int32_t redB, int32_t greenB,
                                           int32_t blueB, int32_t fullStrength) {
    guarded(error_text::SetMaskOptions, [&] {
        MaskPlane &mask = maskPlane();
        // Each value moves into the high byte of a 16-bit channel, so 255 becomes 65280. Bits
        // above the eighth are dropped: 256 gives 0.
        mask.overlayColourA[0] = overlayChannelFromByte(redA);
        mask.overlayColourA[1] = overlayChannelFromByte(greenA);
        mask.overlayColourA[2] = overlayChannelFromByte(blueA);
        mask.overlayColourB[0] = overlayChannelFromByte(redB);
        mask.overlayColourB[1] = overlayChannelFromByte(greenB);
        mask.overlayColourB[2] = overlayChannelFromByte(blueB);
        mask.overlayFullStrength = fullStrength;
    });
}

extern "C" PLX_API void PLX_SetMaskMakerOn(void) {
    guarded(error_text::SetMaskMakerOn, [&] { maskPlane().making = 1; });
}

extern "C" PLX_API void PLX_DisplayMask(int32_t on) {
    guarded(error_text::DisplayMask, [&] { maskPlane().shown = static_cast<uint8_t>(on); });
}

extern "C" PLX_API void PLX_EnableMask(int32_t on) {
    // The cast comes before the test, so just the low byte counts: 1 enables, 256 disables.
    guarded(error_text::EnableMask, [&] { maskPlane().enabled = static_cast<uint8_t>(on) != 0; });
}

extern "C" PLX_API void PLX_ClearMask(int32_t red, int32_t green, int32_t blue) {
    guarded(error_text::ClearMask, [&] {
        const MaskView mask = currentMask();
        if (!mask) return;
        // The picture rule limits a grey above 65280 to 65280 (protected) rather than wrap it round
        // to a selection; a negative one selects like black.
        const int64_t average = (int64_t(red) + green + blue) / 3;
        // The sum is taken in 64 bits, so three large int32 values cannot overflow before the
        // clamp. Three times 70000 averages 70000 and becomes 65280.
        const uint16_t level = maskLevelFromGrey16(static_cast<uint32_t>(std::clamp<int64_t>(average, 0, 65280)));
        std::fill_n(mask.levels, mask.count(), level);
    });
}

extern "C" PLX_API void PLX_InvertMask(void) {
    guarded(error_text::InvertMask, [&] {
        const MaskView mask = currentMask();
        if (!mask) return;
        uint16_t *level = mask.levels;
        // 0 and 65535 swap, and a second call restores every level exactly.
        for (size_t i = 0, n = mask.count(); i < n; ++i) level[i] = static_cast<uint16_t>(65535 - level[i]);
    });
}

extern "C" PLX_API void PLX_GetMaskData16(uint16_t *destination) {
    guarded(error_text::GetMaskData16, [&] {
        const MaskView mask = currentMask();
        if (!mask || !destination) return;
        // The destination must hold mask.count() values, packed without row padding.
        std::memcpy(destination, mask.levels, mask.count() * sizeof(uint16_t));
    });
}

extern "C" PLX_API void PLX_SetMaskData16(const uint16_t *source) {
    guarded(error_text::SetMaskData16, [&] {
        const MaskView mask = currentMask();
        if (!mask || !source) return;
        std::memcpy(mask.levels, source, mask.count() * sizeof(uint16_t));
    });
}

extern "C" PLX_API int32_t PLX_GetMask64(int32_t x, int32_t y) {
    return guarded(error_text::GetMask64, int32_t(0), [&]() -> int32_t {
        const MaskView mask = currentMask();
        if (!mask || !currentLayerWithPixels() || !maskPlane().enabled || !mask.contains(x, y)) return 0;
        // A stored 0 reads as 65535. A stored 65535 reads as 0, which is also the answer for a
        // disabled mask or a point outside it.
        return 65535 - mask.row(y)[x];
    });
}
