/*
 * Turns an effect script into an RGBA picture and repeats a picture over a canvas-sized buffer.
 * renderScriptPicture has the script layer open while it loads, measures and renders, and then
 * hands over a picture that owns its memory. randomTileOffset picks a start inside one tile, and
 * tileOver copies row pieces from such a start, wrapping at the tile's edges.
 */
#include "imaging/script_tiles.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/script_effects.h"
#include "support/parallel_rows.h"

namespace imaging {
namespace {

// Brackets one use of the script-effect layer on every way out.
struct ScriptEffectsSession {
    ScriptEffectsSession() { platform::beginScriptEffects(); }
    ~ScriptEffectsSession() { platform::endScriptEffects(); }
    ScriptEffectsSession(const ScriptEffectsSession &) = delete;
    ScriptEffectsSession &operator=(const ScriptEffectsSession &) = delete;
};

void swapRedBlue(uint8_t *pixels, size_t count) noexcept {
    for (size_t i = 0; i < count; ++i, pixels += 4) std::swap(pixels[0], pixels[2]);
}

}  // namespace

Outcome renderScriptPicture(const char *path, ScriptPicture &picture) {
    // Emptied first and filled only after the last step that can fail, so an early return never
    // leaves a half-made picture.
    picture = ScriptPicture{};
    if (!path || !*path) return Outcome::Nothing;
    ScriptEffectsSession session;
    if (!platform::loadEffectScript(path)) return Outcome::Nothing;
    int32_t width = 0, height = 0;
    if (!platform::readEffectScriptSize(path, width, height) || width < 1 || height < 1) return Outcome::Nothing;
    const size_t count = size_t(width) * size_t(height);
    HeapArray<uint8_t> pixels = x_NewCharUndoReduce(count * 4);
    if (!pixels) return Outcome::NoMemory;
    if (!platform::renderEffectScript(pixels.get())) return Outcome::Nothing;
    // The picture is handed out as RGBA, so the renderer's first and third bytes change places.
    swapRedBlue(pixels.get(), count);
    picture.rgba = std::move(pixels);
    picture.width = width;
    picture.height = height;
    return Outcome::Done;
}

void randomTileOffset(int32_t tileWidth, int32_t tileHeight, int32_t &ox, int32_t &oy) {
    ox = oy = 0;
    if (tileWidth < 1 || tileHeight < 1) return;
    const auto ticks = std::chrono::system_clock::now().time_since_epoch();
    uint32_t state = uint32_t(std::chrono::duration_cast<std::chrono::seconds>(ticks).count()) ^
                     uint32_t(std::chrono::duration_cast<std::chrono::microseconds>(ticks).count());
    auto draw = [&state] {
        state = state * 214013u + 2531011u;
        // A draw is at most 32767, so in a wider tile the start stays within the first 32768
        // columns.
        return int32_t((state >> 16) & 0x7FFF);
    };
    ox = draw() % tileWidth;
    oy = draw() % tileHeight;
}

void tileOver(uint8_t *canvasRGBA, int32_t canvasWidth, int32_t canvasHeight, const uint8_t *tile, int32_t width,
              int32_t height, int32_t ox, int32_t oy) noexcept {
    if (!canvasRGBA || !tile || canvasWidth < 1 || canvasHeight < 1 || width < 1 || height < 1) return;
    // Canvas pixel (x, y) lies in the tile placed at (-ox + i w, -oy + j h), at tile pixel
    // ((x + ox) mod w, (y + oy) mod h).
    ox = ((ox % width) + width) % width;
    // % keeps the sign of a negative offset, so the size is added before the second %: with height
    // 10, -3 gives 7 and 13 gives 3.
    oy = ((oy % height) + height) % height;
    const size_t tileRow = size_t(width) * 4;
    forEachRow(canvasHeight, aboveParallelPixelThreshold(canvasWidth, canvasHeight), [&](int32_t y) noexcept {
        const uint8_t *from = tile + size_t((int64_t(y) + oy) % height) * tileRow;
        uint8_t *to = canvasRGBA + size_t(y) * size_t(canvasWidth) * 4;
        int32_t x = 0, tx = ox;
        // Each turn copies up to the tile's right edge or the canvas's, whichever is nearer.
        // Canvas width 10, tile width 4 and ox 3 give runs of 1, 4, 4 and 1.
        while (x < canvasWidth) {
            const int32_t run = std::min(width - tx, canvasWidth - x);
            std::memcpy(to + size_t(x) * 4, from + size_t(tx) * 4, size_t(run) * 4);
            x += run;
            tx = 0;
        }
    });
}

}  // namespace imaging
