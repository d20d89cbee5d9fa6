// The colour picker's readings of history: the layer as of the last save, and the newest record.
#include "core/canvas.h"
#include "core/pixel_transfer.h"
#include "history/undo_store.h"
#include "pollux.h"
#include "support/error_texts.h"
#include "support/last_error.h"

// Reads record 0 whatever redoCount is. After an undo that record holds the contents the undo took
// off the layer, because undoing swaps the two.
const Pixel64 *newestHistoryPixel(int32_t x, int32_t y) {
    const UndoEntry &entry = undoStore().entries[0];
    if (!entry.pixels) return nullptr;
    const int32_t width = entry.width(), height = entry.height();
    if (width <= 0 || height <= 0) return nullptr;
    // The record holds only its own rectangle, rows of its own width.
    if (x < entry.left || y < entry.top || x > entry.right || y > entry.bottom) return nullptr;
    // With left 10, top 20 and right 19 the rows are 10 wide, so (12, 21) gives 1 * 10 + 2 = 12.
    // Widening before the multiplication keeps large records from overflowing.
    const int64_t index = int64_t(y - entry.top) * width + (x - entry.left);
    return reinterpret_cast<const Pixel64 *>(entry.pixels.get()) + index;
}

extern "C" PLX_API int32_t PLX_GetColorAtHistory(int32_t x, int32_t y) {
    return guarded(error_text::GetColorAtHistory, int32_t(0), [&]() -> int32_t {
        // Tested before the position, so without history even a point off the canvas gives 0.
        // canUndo looks at the record at redoCount, so 0 also comes back once everything is
        // undone.
        if (!canUndo() || !undoStore().entries[0].pixels) return 0;
        if (!insideCanvas(x, y)) return kOutsideCanvas;
        const Pixel64 *pixel = newestHistoryPixel(x, y);
        return pixel ? int32_t(packARGB(*pixel)) : 0;
    });
}

extern "C" PLX_API int32_t PLX_GetRGBAAtUnderLayer(int32_t x, int32_t y) {
    return guarded(error_text::GetRGBAAtUnderLayer, int32_t(0),
                   [&]() -> int32_t { return rgbaAtCanvasBuffer(undoStore().undoBackPixels.get(), x, y); });
}

extern "C" PLX_API int32_t PLX_GetColorAtUnderLayer(int32_t x, int32_t y) {
    return guarded(error_text::GetColorAtUnderLayer, int32_t(0),
                   [&]() -> int32_t { return colorAtCanvasBuffer(undoStore().undoBackPixels.get(), x, y); });
}
