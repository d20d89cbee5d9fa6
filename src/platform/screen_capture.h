// Reading the whole primary screen: the root window of the default screen through the MIT-SHM
// extension when the server offers it, else with a plain image request. Pixels are converted by
// the visual's channel masks, whatever the server's byte order and pixel size.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/codecs/codec.h"

namespace platform {

enum class CaptureMethod { Failed, SharedMemory, PlainRequest };

// The screen as an RGBA32 picture with every alpha 255. False (and `method` Failed) without a display
// or when the server refuses; `allowSharedMemory` false goes straight to the plain request.
bool captureScreen(codec::Picture &out, CaptureMethod &method, bool allowSharedMemory = true);

// How one X image's pixels are laid out.
struct PixelLayout {
    int32_t bitsPerPixel = 32;          // 8, 16, 24 or 32
    bool mostSignificantFirst = false;  // the image's byte order
    uint32_t redMask = 0xFF0000, greenMask = 0x00FF00, blueMask = 0x0000FF;
};
// Converts width x height pixels of an image (rows rowBytes apart) into packed RGBA32 with alpha
// 255, each channel taken by its mask and scaled to 8 bits. False for a layout it cannot read.
bool convertByMasks(const uint8_t *image, size_t rowBytes, int32_t width, int32_t height, const PixelLayout &layout,
                    uint8_t *rgba);

}  // namespace platform
