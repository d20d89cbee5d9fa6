// The tip-sized paint buffers of the blending tools.
#pragma once
#include <cstdint>
#include "brush/mix_modes.h"
#include "core/pixel.h"
#include "support/heap.h"

constexpr int32_t kBlendBufferCapacity = 20;

struct BlendBuffer {
    HeapArray<uint16_t> pixels;  // maxBrushSize x maxBrushSize Pixel64
    int32_t stride = 0;          // maxBrushSize x 4
};

struct BlendBuffers {
    BlendBuffer buffers[kBlendBufferCapacity];
    int32_t count = 0;
    int32_t selected = 0;
};

[[gnu::const]] BlendBuffers &blendBuffers();

// The filters PLX_FilterBlendBuffer applies over the brush square, by the numbers hosts pass.
enum class BlendBufferFilter : int32_t {
    Grey = 289,
    Invert = 290,
    LowCut = 291,   // below level x 655.35
    HighCut = 292,  // above level x 655.35
    AlphaFromGrey = 519,
};

// Sets the number of buffers (lowered to 20); a changed count reallocates all of them, cleared.
// Buffer 0 becomes the selected one either way.
void setBlendBufferCount(int32_t n);

// The pixels of the selected buffer (maxBrushSize x maxBrushSize Pixel64, rows of maxBrushSize
// pixels), or null when it has none.
uint16_t *selectedBlendPixels();

// The mix values of the current tool, as the mix modes read them, with the paint colour left 0
// (it changes from dab to dab while the rest stays).
MixSettings toolMixSettings();
// The paint colour the duotone mix reads.
void takePaintColour(MixSettings &s);
// toolMixSettings with the paint colour.
MixSettings mixSettingsOfTool();
