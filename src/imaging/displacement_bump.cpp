// Bump-map displacement of the source work buffer, from an RGBA image or an effect script.
#include "imaging/displacement_bump.h"

#include "core/canvas.h"
#include "core/pixel_transfer.h"
#include "imaging/layer_io.h"
#include "imaging/script_tiles.h"
#include "imaging/work_buffers.h"
#include "platform/filters/transforms.h"
#include "pollux.h"
#include "support/error_texts.h"
#include "support/heap.h"
#include "support/last_error.h"
#include "support/parallel_rows.h"

namespace {

// Both RGBA32 work buffers at the canvas size, or false.
bool haveWorkBuffers() {
    const WorkBuffers &buffers = workBuffers();
    const size_t bytes = canvasBytes32();
    return bytes > 0 && buffers.source32 && buffers.source32.bytes == bytes && buffers.destination32 &&
           buffers.destination32.bytes == bytes;
}

// A canvas-sized RGBA32 picture as one grey byte a pixel (Rec. 601 weights in 8-bit fixed point);
// null when the memory cannot be had.
HeapArray<uint8_t> greyMapOf(const uint8_t *rgba, int32_t width, int32_t height) {
    HeapArray<uint8_t> grey = x_NewCharUndoReduce(size_t(width) * size_t(height));
    if (!grey) return grey;
    uint8_t *out = grey.get();
    forEachRow(height, aboveParallelPixelThreshold(width, height), [&](int32_t y) noexcept {
        const uint8_t *p = rgba + size_t(y) * size_t(width) * 4;
        uint8_t *g = out + size_t(y) * size_t(width);
        for (int32_t x = 0; x < width; ++x, p += 4) g[x] = uint8_t((77u * p[0] + 150u * p[1] + 29u * p[2] + 128u) >> 8);
    });
    return grey;
}

}  // namespace

Outcome displacementBumpRGBA(const uint8_t *bumpImage, double strength, int32_t fillColor) {
    if (!bumpImage || !haveWorkBuffers()) return Outcome::Nothing;
    const int32_t width = canvas().width, height = canvas().height;
    const HeapArray<uint8_t> grey = greyMapOf(bumpImage, width, height);
    if (!grey) return Outcome::NoMemory;

    platform::filters::TransformChain chain;
    chain.clear();
    if (!chain.addBumpMap(grey.get(), width, height, size_t(width), strength)) return Outcome::Nothing;
    uint8_t *source = workBuffers().source32.get();
    uint8_t *destination = workBuffers().destination32.get();
    const size_t rowBytes = size_t(width) * 4;
    // The fill colour is opaque: uncovered pixels show it, as a fill colour is meant to be seen.
    const uint32_t fill = (uint32_t(fillColor) & 0x00FFFFFFu) | 0xFF000000u;
    if (!chain.process(platform::filters::ConstPicture(source, width, height, rowBytes, 4),
                       platform::filters::packedPicture(destination, width, height, 4), fill, true))
        return Outcome::Nothing;
    unpremultiplyRGBA32(destination, width, height);
    imaging::loadCurrentLayerThroughSelection(destination, rowBytes);
    return Outcome::Done;
}

Outcome displacementBumpScriptFile(const char *scriptPath, double amount, bool randomOffset, int32_t fillColor) {
    if (!haveWorkBuffers()) return Outcome::Nothing;
    imaging::ScriptPicture script;
    // No script, no bump map: the layer is left exactly as it is.
    if (const Outcome rendered = imaging::renderScriptPicture(scriptPath, script); rendered != Outcome::Done)
        return rendered;
    const int32_t width = canvas().width, height = canvas().height;
    HeapArray<uint8_t> texture = x_NewCharUndoReduce(canvasBytes32());
    if (!texture) return Outcome::NoMemory;
    int32_t ox = 0, oy = 0;
    if (randomOffset) imaging::randomTileOffset(script.width, script.height, ox, oy);
    imaging::tileOver(texture.get(), width, height, script.rgba.get(), script.width, script.height, ox, oy);
    setAlphaBytes(texture.get(), width, height, 255);
    // Only a refused grey map counts against the call: a bump the filter chain declines is done.
    return displacementBumpRGBA(texture.get(), double(float(amount)), fillColor) == Outcome::NoMemory
               ? Outcome::NoMemory
               : Outcome::Done;
}

extern "C" PLX_API int32_t PLX_IPLDisplacementBumpISLFile(const char *scriptPath, double amount, int32_t randomOffset,
                                                          int32_t fillColor) {
    return guarded(error_text::IPLDisplacementBumpISLFile, 0, [&] {
        switch (displacementBumpScriptFile(scriptPath, amount, randomOffset == 1, fillColor)) {
            case Outcome::Done: return 1;
            case Outcome::Nothing: return 0;
            case Outcome::NoMemory: break;
        }
        setLastError(error_text::IPLDisplacementBumpISLFile);
        return 0;
    });
}

extern "C" PLX_API void PLX_IPLDisplacementBumpRGBA(const uint8_t *bumpImage, double amount, int32_t fillColor) {
    guarded(error_text::IPLDisplacementBumpRGBA, [&] {
        if (displacementBumpRGBA(bumpImage, amount * 5.0, fillColor) == Outcome::NoMemory)
            setLastError(error_text::IPLDisplacementBumpRGBA);
    });
}
