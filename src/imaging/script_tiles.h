// Effect-script files as pictures for the imaging operations: a script rendered at its native size
// into RGBA, and a picture repeated over a canvas-sized buffer from a start offset.
#pragma once
#include <cstddef>
#include <cstdint>

#include "support/heap.h"
#include "support/outcome.h"

namespace imaging {

struct ScriptPicture {
    HeapArray<uint8_t> rgba;  // width x height x 4 bytes, straight RGBA
    int32_t width = 0;
    int32_t height = 0;

    explicit operator bool() const { return rgba != nullptr; }
};

// Renders the effect script at `path` into `picture` at the size its header names. Nothing when
// the path is null, names no script, or the render fails; NoMemory when the picture's memory cannot
// be had. The picture is empty unless the result is Done.
Outcome renderScriptPicture(const char *path, ScriptPicture &picture);

// The start of a random tiling: (ox, oy) = (r1 % tileWidth, r2 % tileHeight) from a generator of
// the engine's kind (state x 214013 + 2531011, 15-bit draws) seeded from the clock, so that each
// call places the tiles anew. It is a generator of its own: the engine's seeded sequence, which
// reproduces grit and noise, is not disturbed.
void randomTileOffset(int32_t tileWidth, int32_t tileHeight, int32_t &ox, int32_t &oy);

// Copies the width x height RGBA tile over a canvasWidth x canvasHeight RGBA buffer at every
// position (-ox + i x width, -oy + j x height) that starts inside the canvas, columns outer.
// Offsets are taken modulo the tile size; nothing for a null buffer or a size below 1.
void tileOver(uint8_t *canvasRGBA, int32_t canvasWidth, int32_t canvasHeight, const uint8_t *tile, int32_t width,
              int32_t height, int32_t ox, int32_t oy) noexcept;

}  // namespace imaging
