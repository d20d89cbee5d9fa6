// Motion-JPEG frames: one baseline JPEG (4:2:0, libjpeg-turbo's fast integer DCT) per frame, made
// straight from a bottom-up BGR bitmap the way AVI stores uncompressed frames, into memory.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

struct MjpegEncoder;

// An encoder for frames of one size; null for implausible sizes or no memory. quality 1..100.
MjpegEncoder *mjpegCreate(int32_t width, int32_t height, int32_t quality);
// Encodes a bottom-up BGR picture (rows rowBytes apart, the last row first in memory) into `out`
// (replaced). False on any encoder failure; `out` is then empty.
bool mjpegEncodeBottomUpBGR(MjpegEncoder *encoder, const uint8_t *bits, size_t rowBytes, std::vector<uint8_t> &out);
void mjpegDestroy(MjpegEncoder *encoder);

}  // namespace platform
