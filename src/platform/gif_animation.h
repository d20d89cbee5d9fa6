// Animated GIF files through giflib: a GIF89a with a global colour table, the NETSCAPE2.0 loop
// extension (loop forever) and frames with their own colour tables and delays.
#pragma once
#include <cstdint>

#include "platform/codecs/codec.h"

namespace platform {

struct GifAnimation;

// Creates the file with a logical screen of width x height and a global table of 256 colours;
// null when the file cannot be opened or the size is not one a GIF can hold (1..65535).
GifAnimation *gifAnimationCreate(const char *path, int32_t width, int32_t height, const codec::RGB (&global)[256]);
// Adds one frame covering the whole screen at (0, 0), with its own palette and a delay in
// hundredths of a second (0..65535); no transparent colour, left in place for the next frame.
bool gifAnimationAddFrame(GifAnimation *animation, const codec::IndexedPicture &frame, int32_t delayHundredths);
// Writes the trailer, closes the file and frees the writer; false when anything failed.
bool gifAnimationClose(GifAnimation *animation);

}  // namespace platform
