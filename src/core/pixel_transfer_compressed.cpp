// The compressed layer stream: the layer's Pixel32 image, rows top to bottom, deflated.
#include <cstring>

#include "core/canvas.h"
#include "core/pixel_transfer.h"
#include "platform/buffer_compression.h"
#include "pollux.h"
#include "support/error_texts.h"
#include "support/heap.h"
#include "support/last_error.h"

extern "C" PLX_API int32_t PLX_GetRGBA32LayerCompressed(uint8_t *destination, int32_t ignored,
                                                        int32_t destinationCapacity, int32_t slot,
                                                        int32_t compressionSetting) {
    (void)ignored;
    return guarded(error_text::GetRGBA32Layer, int32_t(0), [&]() -> int32_t {
        LayerSlot *layer = slotWithPixels(slot);
        if (!layer || !destination || destinationCapacity <= 0) return 0;
        const size_t rowBytes = size_t(canvas().width) * sizeof(Pixel32);
        const size_t imageBytes = rowBytes * size_t(canvas().height);
        if (imageBytes == 0) return 0;
        HeapArray<uint8_t> image = x_NewCharUndoReduce(imageBytes);
        if (!image) {
            setLastError(error_text::GetRGBA32Layer);
            return 0;
        }
        // A layer smaller than the canvas leaves the rest of the image transparent black.
        if (canvasColumnsOf(*layer) < canvas().width || canvasRowsOf(*layer) < canvas().height)
            std::memset(image.get(), 0, imageBytes);
        getRGBA32FromLayer(*layer, image.get(), int64_t(rowBytes));
        return int32_t(platform::deflateBuffer(image.get(), imageBytes, destination, size_t(destinationCapacity),
                                               compressionSetting));
    });
}

extern "C" PLX_API void PLX_LoadRGBA32LayerCompressed(const uint8_t *data, int32_t ignored, int32_t dataLength,
                                                      int32_t slot) {
    (void)ignored;
    guarded(error_text::LoadRGBA32LayerCompressed, [&] {
        LayerSlot *layer = slotWithPixels(slot);
        if (!layer || !data || dataLength <= 0 || layer->width <= 0 || layer->height <= 0) return;
        const size_t rowBytes = size_t(layer->width) * sizeof(Pixel32);
        const size_t imageBytes = rowBytes * size_t(layer->height);
        HeapArray<uint8_t> image = x_NewCharUndoReduce(imageBytes);
        if (!image) return setLastError(error_text::LoadRGBA32LayerCompressed);
        size_t restored = 0;
        // Only a stream that restores the layer's whole image is loaded; anything else (damaged,
        // cut short, of another size) leaves the layer as it was.
        if (!platform::inflateBuffer(data, size_t(dataLength), image.get(), imageBytes, restored) ||
            restored != imageBytes)
            return;
        loadRGBA32IntoLayer(*layer, image.get(), int64_t(rowBytes), 0, 0, layer->width, layer->height, false);
    });
}
