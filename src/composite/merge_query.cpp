/*
 * Reads the colour that the flattened visible layers give at one canvas position: a one-pixel
 * merge fills a temporary buffer, and the 16-bit result is packed into a 32-bit ARGB integer for
 * the host.
 */
#include "composite/merge_query.h"

#include "composite/merge.h"
#include "core/pixel_transfer.h"
#include "pollux.h"
#include "support/error_texts.h"
#include "support/heap.h"
#include "support/last_error.h"

bool colorAtMerged(int32_t x, int32_t y, Pixel64 *destination) {
    if (!destination) return false;
    mergeVisibleLayersInto(reinterpret_cast<uint16_t *>(destination), x, y, 1, 1);
    return true;
}

extern "C" PLX_API int32_t PLX_GetColorAtMerged(int32_t x, int32_t y) {
    return guarded(error_text::PLX_GetColorAtMerged, int32_t(0), [&]() -> int32_t {
        if (!insideCanvas(x, y)) return kOutsideCanvas;
        // Four 16-bit values make up the one Pixel64 that the merge writes.
        HeapArray<uint16_t> pixel = x_NewShortUndoReduce(4);
        if (!pixel) return 0;
        Pixel64 *merged = reinterpret_cast<Pixel64 *>(pixel.get());
        if (!colorAtMerged(x, y, merged)) return 0;
        return int32_t(packARGB(*merged));
    });
}
