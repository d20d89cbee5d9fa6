// The steps the catalogue's entries are made of: moving the current layer through the work
// buffers, the alpha filters around neighbourhood routines, blends onto the layer, the engine's
// own filters by name, the saturation step and script effects. Every buffer argument is a
// canvas-sized RGBA32 buffer (rows of canvas width x 4 bytes).
#pragma once
#include <cstdint>
#include <initializer_list>
#include <span>

#include "catalogue/filter_request.h"
#include "imaging/own_filters.h"
#include "platform/filters/picture.h"

namespace catalogue {

// The canvas-sized RGBA32 source and destination work buffers; null when missing or not of the
// canvas size.
uint8_t *sourceBuffer();
uint8_t *destinationBuffer();

// The whole canvas-sized buffer as a picture for the platform routines (4 or 3 channels).
platform::filters::Picture picture32(uint8_t *buffer);
platform::filters::Picture picture24(uint8_t *buffer);

// Current layer into the source buffer ("refresh").
void refresh();
// Current layer into any canvas-sized RGBA32 buffer.
void copyLayerInto(uint8_t *buffer);
// A buffer into the current layer through the selection (mask and texture limit the write): "load".
void load(const uint8_t *buffer);
// A canvas-sized RGB24 buffer's colour into the current layer through the selection; alpha stays.
void load24(const uint8_t *buffer);
// Premultiplies colour by alpha before a neighbourhood routine, and undoes it after.
void premultiply(uint8_t *buffer);
void unpremultiply(uint8_t *buffer);
// Scales each pixel's alpha by the selection mask and texture, so that a later blend affects only
// the selection ("restrict").
void restrictToSelection(uint8_t *buffer);
// Merges the buffer onto the current layer with blend mode `mode`, opacity 0..255 and the layer's
// transparency lock, by the merge behind PLX_MergeRGBA32Layer. Opacity 0 (or below) blends nothing;
// nothing either for a layer that is not of the canvas's size.
void blendOntoLayer(const uint8_t *buffer, int32_t mode, int32_t opacity);

// The controls an entry that forwards to an own filter passes: single-buffer 0, variant 0 and
// every other control of the request unchanged, but the sliders held to the host's 0..1000.
ownfilters::FilterControls controlsOf(const FilterRequest &request);
// Own filter `name` from the source buffer to the destination buffer (single-buffer 0 makes the
// destination a copy of the source first; 1 continues in place on the destination).
void ownFilter(const char *name, const ownfilters::FilterControls &controls);

// f(x) = (x - 50) x 0.04 + 1 above 50, else x x 0.06 - 2.
double saturationFactor(double x);
// The layer into the source buffer, its saturation multiplied by f(x), loaded on success.
bool saturate(double x);

// The 24-bit pair: allocates the 24-bit source (filled from the layer) and destination buffers;
// false, with neither kept, when either cannot be had. free24 releases both.
bool allocate24();
uint8_t *source24();
uint8_t *destination24();
void free24();

// RGBA <-> BGRA of a canvas-sized RGBA32 buffer, rows in parallel.
void swapRedBlue(uint8_t *buffer);

// Runs one script effect on an RGBA buffer with the given (value index, value) pairs, swapping
// to BGRA around the run. False when the effect fails.
struct EffectValue {
    int32_t index;
    double value;
};
bool runScriptEffect(uint8_t *buffer, int32_t effect, std::initializer_list<EffectValue> values);
bool runScriptEffect(uint8_t *buffer, int32_t effect, std::span<const EffectValue> values);

// The selection cleared to nothing selected (every level 0).
void clearSelection();

// A temporary a handler keeps for the rest of the call (a pattern, texture or clipboard picture)
// is released by the end-of-call clean-up: the handler hands its release function here. Releases
// only give memory back and cannot fail, so each of them runs.
void releaseAtEndOfCall(void (*release)() noexcept);
// The clean-up at the end of every catalogue call that found its buffers: the temporaries
// released, both 24-bit buffers freed, the whole canvas marked changed for the next undo save.
void endOfCallCleanUp();

}  // namespace catalogue
