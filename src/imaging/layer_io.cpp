/*
 * Checks arguments, then hands whole-layer reads, loads and merges to the shared transfer code.
 * Both loads go through loadRGBA32IntoLayer and differ in the layer they take and in the last
 * flag, which brings in the selection.
 */
#include "imaging/layer_io.h"

#include "composite/merge.h"
#include "core/canvas.h"
#include "core/layer_slot.h"
#include "core/pixel_transfer.h"
#include "pollux.h"

namespace imaging {

void readLayerRGBA32(const LayerSlot &layer, uint8_t *destination) {
    if (layer.empty() || !destination) return;
    // Layer rows are packed (stride = width x 4 values), so the layer is one packed image.
    reducePixel64To32(layer.pixels.get(), destination, layer.width, layer.height);
}

void loadLayerRGBA32Unmasked(LayerSlot &layer, const uint8_t *source, size_t rowBytes) {
    if (layer.empty() || !source) return;
    loadRGBA32IntoLayer(layer, source, int64_t(rowBytes), 0, 0, layer.width, layer.height, false);
}

void loadCurrentLayerThroughSelection(const uint8_t *source, size_t rowBytes) {
    LayerSlot *layer = currentLayerWithPixels();
    if (!layer || !source) return;
    loadRGBA32IntoLayer(*layer, source, int64_t(rowBytes), 0, 0, layer->width, layer->height, true);
}

void mergeRGBA32NormalIntoLayer(const uint8_t *image, LayerSlot &layer, int32_t opacity, bool lock) {
    // The merge call below is given no size, so a layer of other dimensions has to be turned away
    // here.
    if (!image || layer.empty() || layer.width != canvas().width || layer.height != canvas().height) return;
    mergeRGBA32IntoLayerBuffer(image, layer.pixels.get(), BlendMode::Normal, opacity, lock);
}

// Slot 0 is not looked at, so a result of 0 means that slots 1 and up are empty.
int32_t highestSlotInUse() {
    for (int32_t n = kSlotCount - 1; n >= 1; --n)
        if (!layerTable().slots[n].empty()) return n;
    return 0;
}

}  // namespace imaging
