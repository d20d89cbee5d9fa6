// Displacing the source work buffer by a bump map into the destination and writing the result
// into the current layer through the selection (the catalogue's displacement entries and the
// PLX_IPLDisplacementBump exports).
#pragma once
#include <cstdint>

#include "support/outcome.h"

// The layer displaced by a canvas-sized RGBA32 bump image made grey, strength `strength`, with
// fillColor (red | green << 8 | blue << 16) where nothing lands. The source buffer is expected
// premultiplied; nothing happens without the source and destination buffers. NoMemory (the layer
// untouched) when the grey map cannot be had.
Outcome displacementBumpRGBA(const uint8_t *bumpImage, double strength, int32_t fillColor);

// The same with the bump image made from the effect script at scriptPath: rendered at the
// script's own size and tiled over the canvas from (0, 0), or from a random start when
// randomOffset is set, alpha 255; the strength is `amount`. A path that names no script changes
// nothing (Nothing). Done once the bump map was made and handed on; NoMemory (the layer untouched)
// when the script's picture, the tiled texture or the grey map cannot be had.
Outcome displacementBumpScriptFile(const char *scriptPath, double amount, bool randomOffset, int32_t fillColor);
