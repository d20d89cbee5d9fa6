// The shared steps of the catalogue's entries, over the work buffers, the layer transfers, the
// merge core, the own filters and the platform routines.
#include "catalogue/catalogue_steps.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "composite/merge.h"
#include "core/blend_mode.h"
#include "core/canvas.h"
#include "core/layer_slot.h"
#include "core/mask_plane.h"
#include "core/pixel_transfer.h"
#include "history/undo_store.h"
#include "imaging/work_buffers.h"
#include "platform/filters/tone.h"
#include "platform/script_effects.h"
#include "support/parallel_rows.h"

namespace catalogue {

namespace {

uint8_t *canvasSized(const WorkBuffer &buffer, size_t bytes) {
    return buffer && bytes != 0 && buffer.bytes == bytes ? buffer.get() : nullptr;
}

int32_t canvasRowBytes32() { return canvas().width * 4; }

// The current layer when it holds pixels and is the canvas's size: the layer the canvas-sized
// buffers belong to.
LayerSlot *canvasLayer() {
    LayerSlot *layer = currentLayerWithPixels();
    return layer && layer->width == canvas().width && layer->height == canvas().height ? layer : nullptr;
}

}  // namespace

uint8_t *sourceBuffer() { return canvasSized(workBuffers().source32, canvasBytes32()); }
uint8_t *destinationBuffer() { return canvasSized(workBuffers().destination32, canvasBytes32()); }

platform::filters::Picture picture32(uint8_t *buffer) {
    return platform::filters::packedPicture(buffer, canvas().width, canvas().height, 4);
}
platform::filters::Picture picture24(uint8_t *buffer) {
    return platform::filters::packedPicture(buffer, canvas().width, canvas().height, 3);
}

void refresh() {
    if (uint8_t *source = sourceBuffer()) fillFromCurrentLayer32(source);
}

void copyLayerInto(uint8_t *buffer) {
    const LayerSlot *layer = currentLayerWithPixels();
    if (layer && buffer) getRGBA32FromLayer(*layer, buffer, canvasRowBytes32());
}

void load(const uint8_t *buffer) {
    LayerSlot *layer = currentLayerWithPixels();
    if (!layer || !buffer) return;
    // Never more of the layer than the canvas-sized buffer holds.
    loadRGBA32IntoLayer(*layer, buffer, canvasRowBytes32(), 0, 0, canvasColumnsOf(*layer), canvasRowsOf(*layer), true);
}

void load24(const uint8_t *buffer) {
    if (LayerSlot *layer = currentLayerWithPixels())
        loadRGB24IntoLayer(*layer, buffer, int64_t(canvas().width) * 3, true);
}

void premultiply(uint8_t *buffer) {
    if (buffer) premultiplyRGBA32(buffer, canvas().width, canvas().height);
}

void unpremultiply(uint8_t *buffer) {
    if (buffer) unpremultiplyRGBA32(buffer, canvas().width, canvas().height);
}

void restrictToSelection(uint8_t *buffer) {
    if (buffer) weightRGBA32ByMaskAndTexture(buffer, canvas().width, canvas().height);
}

void blendOntoLayer(const uint8_t *buffer, int32_t mode, int32_t opacity) {
    LayerSlot *layer = canvasLayer();
    // The merge's opacity step keeps 1/256 of the source at opacity 0; a blend at no opacity
    // leaves the layer as it is.
    if (!layer || !buffer || opacity <= 0) return;
    mergeRGBA32IntoLayerBuffer(buffer, layer->pixels.get(), blendModeFromNumber(mode), opacity,
                               layer->transparencyLocked != 0);
}

ownfilters::FilterControls controlsOf(const FilterRequest &r) {
    ownfilters::FilterControls c;
    c.singleBuffer = 0;
    c.variant = 0;
    const auto sliders = slidersOf(r), flags = flagsOf(r);
    // The own filters are made for the host's range 0..1000: far beyond it their arithmetic turns
    // sliders into counts and offsets that overflow an int or walk rows that are not there.
    for (int32_t i = 0; i < 6; ++i) c.sliders[i] = std::clamp(sliders[i], 0, 1000), c.flags[i] = flags[i];
    c.style1 = r.style1, c.style2 = r.style2;
    c.red = r.red, c.green = r.green, c.blue = r.blue;
    return c;
}

void ownFilter(const char *name, const ownfilters::FilterControls &controls) {
    ownfilters::runOnWorkBuffers(name, controls);
}

double saturationFactor(double x) { return x > 50 ? (x - 50) * 0.04 + 1 : x * 0.06 - 2; }

bool saturate(double x) {
    uint8_t *source = sourceBuffer();
    if (!source) return false;
    copyLayerInto(source);
    if (!platform::filters::modifySaturation(picture32(source), saturationFactor(x))) return false;
    load(source);
    return true;
}

bool allocate24() {
    WorkBuffers &buffers = workBuffers();
    const size_t bytes = canvasBytes24();
    if (!ensureWorkBuffer(buffers.source24, bytes) || !ensureWorkBuffer(buffers.destination24, bytes)) {
        free24();
        return false;
    }
    fillFromCurrentLayer24(buffers.source24.get());
    return true;
}

uint8_t *source24() { return canvasSized(workBuffers().source24, canvasBytes24()); }
uint8_t *destination24() { return canvasSized(workBuffers().destination24, canvasBytes24()); }

void free24() {
    workBuffers().source24.release();
    workBuffers().destination24.release();
}

void swapRedBlue(uint8_t *buffer) {
    if (!buffer) return;
    const int32_t width = canvas().width, height = canvas().height;
    forEachRow(height, aboveParallelPixelThreshold(width, height), [&](int32_t y) noexcept {
        uint8_t *p = buffer + size_t(y) * size_t(width) * 4;
        for (int32_t x = 0; x < width; ++x, p += 4) std::swap(p[0], p[2]);
    });
}

bool runScriptEffect(uint8_t *buffer, int32_t effect, std::initializer_list<EffectValue> values) {
    return runScriptEffect(buffer, effect, std::span<const EffectValue>(values.begin(), values.size()));
}

bool runScriptEffect(uint8_t *buffer, int32_t effect, std::span<const EffectValue> values) {
    if (!buffer) return false;
    // The module's session ends on every way out, a throw included.
    struct Session {
        Session() { platform::beginScriptEffects(); }
        ~Session() { platform::endScriptEffects(); }
    } session;
    if (!platform::addEffect(effect, 1)) return false;
    for (const EffectValue &v : values) platform::setEffectValue(0, v.index, v.value);
    swapRedBlue(buffer);
    const bool ok = platform::runEffectsOnPicture(buffer, canvas().width, canvas().height);
    swapRedBlue(buffer);
    return ok;
}

void clearSelection() {
    MaskPlane &mask = maskPlane();
    if (mask.levels) std::fill_n(mask.levels.get(), size_t(std::max<int64_t>(0, canvas().pixels())), uint16_t(0));
}

namespace {
// Pattern, texture and clipboard pictures: at most seven in one call.
constexpr int32_t kMaxTemporaries = 7;
struct Temporaries {
    void (*release[kMaxTemporaries])() noexcept = {};
    int32_t count = 0;
};
Temporaries &temporaries() {
    static Temporaries instance;
    return instance;
}
}  // namespace

void releaseAtEndOfCall(void (*release)() noexcept) {
    Temporaries &t = temporaries();
    if (!release) return;
    for (int32_t i = 0; i < t.count; ++i)
        if (t.release[i] == release) return;
    if (t.count < kMaxTemporaries)
        t.release[t.count++] = release;
    else
        release();  // no room to keep it: released at once
}

void endOfCallCleanUp() {
    Temporaries &t = temporaries();
    const int32_t count = std::exchange(t.count, 0);
    for (int32_t i = 0; i < count; ++i) t.release[i]();
    free24();
    invalidateDirtyUndoCanvas();
}

}  // namespace catalogue
