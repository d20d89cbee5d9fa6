// The picture steps that clipboard pastes and screen captures share: compositing a picture over a
// snapshot of the current layer, merging it onto the canvas at a point, resizing and turning it.
// Pictures are packed RGBA32 in a NewRGBABuffer (rows of width x 4 bytes).
#pragma once
#include <cstdint>

#include "exchange/new_rgba.h"

namespace paste {

// Source-over of a pw x ph straight-alpha picture onto a bw x bh base at (x, y), clipped to the base.
void compositeOver(uint8_t *base, int32_t bw, int32_t bh, const uint8_t *picture, int32_t pw, int32_t ph, int32_t x,
                   int32_t y);

// Composites the picture over a snapshot of the current layer at (x, y) and loads the snapshot back
// through the selection. False without a current layer or when memory runs out.
bool compositeIntoCurrentLayer(const NewRGBABuffer &picture, int32_t x, int32_t y);

// Clips the picture at (x, y) to the canvas, weights it by mask and texture when asked and merges it:
// into the paint layer ("Alpha Normal", unlocked, extent set to the whole canvas) when asked and one
// exists, else into the current layer ("Normal", its own lock). Opacity in 1/256 steps.
void mergeOntoCanvas(const NewRGBABuffer &picture, int32_t x, int32_t y, int32_t opacity, bool toPaintLayer,
                     bool applyMask);

// Resamples to width x height: with `smooth` the bicubic (a side below 5) or Lanczos3 kernel with
// transparent pixels kept from bleeding, else nearest pixels. False when memory runs out.
bool resizePicture(NewRGBABuffer &picture, int32_t width, int32_t height, bool smooth);
// The fit of the brush pastes: area average when shrinking, Lanczos3 otherwise.
bool fitPictureForBrush(NewRGBABuffer &picture, int32_t target);
// Turns the picture by an angle in hundredths of a degree into its bounding size (transparent
// corners), premultiplied around the turn when `premultiplied`. A turn to a zero side leaves the
// picture as it was. False when memory runs out.
bool rotatePicture(NewRGBABuffer &picture, int32_t hundredths, bool premultiplied);
// Centres the picture in a transparent size x size square.
bool centreInSquare(NewRGBABuffer &picture, int32_t size);

}  // namespace paste
