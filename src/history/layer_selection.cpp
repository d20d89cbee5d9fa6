// Selecting the layer painting goes to: the texture map follows the layers in Texturize 3, and the
// undo back buffer is refreshed from the new layer.
#include "core/layer_slot.h"
#include "history/undo_store.h"
#include "pollux.h"
#include "support/error_texts.h"
#include "support/last_error.h"

void selectLayer(int32_t slot) {
    LayerTable &layers = layerTable();
    LayerSlot *chosen = slotWithPixels(slot);
    if (!chosen) return;
    if (chosen->blendMode == BlendMode::Texturize3) deleteTexture();
    // The layer left behind becomes the texture source when it is a visible texture layer.
    if (slot != layers.currentLayer) {
        const LayerSlot *leaving = slotAt(layers.currentLayer);
        if (leaving && leaving->visible && leaving->blendMode == BlendMode::Texturize3)
            createTexture(layers.currentLayer);
    }
    layers.currentSlot = chosen;
    layers.currentLayer = slot;
    saveUndoBackBuffer(slot);
}

extern "C" PLX_API void PLX_SetLayer(int32_t slot) {
    guarded(error_text::SetLayer, [slot] { selectLayer(slot); });
}
