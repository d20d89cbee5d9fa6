// One mask row in the grey-line run-length form the host stores: byte pairs (run length 1..255,
// high byte of the level). The low byte of every level is lost on the way.
#include "core/pixel_transfer.h"
#include "mask/mask_access.h"
#include "pollux.h"
#include "support/error_texts.h"
#include "support/last_error.h"

extern "C" PLX_API int32_t PLX_GetMaskLineRLE(uint8_t *destination, int32_t row) {
    return guarded(error_text::GetMaskLineRLE, int32_t(0), [&]() -> int32_t {
        const MaskView mask = currentMask();
        if (!mask || !destination || row < 0 || row >= mask.height) return 0;
        return static_cast<int32_t>(encodeGreyLineRLE(mask.row(row), mask.width, destination));
    });
}

extern "C" PLX_API void PLX_PutMaskLineRLE(const uint8_t *source, int32_t row) {
    guarded(error_text::PutMaskLineRLE, [&] {
        const MaskView mask = currentMask();
        if (!mask || !source || row < 0 || row >= mask.height) return;
        // A sound row needs at most one 2-byte record a pixel; reading stops there, at the row's end
        // or at a zero-length record, whatever the source holds.
        decodeGreyLineRLE(source, size_t(mask.width) * 2, mask.row(row), mask.width);
    });
}
