// Resampling pictures to a new size with a choice of filter kernels.
#pragma once
#include <cstddef>
#include <cstdint>

namespace platform {

// Resize mode codes. The codes follow the imaging library's numbering; 9 and 14 are unused.
enum ResampleMode : int32_t {
    kResampleBox = 0,
    kResampleTriangle = 1,
    kResampleHamming = 2,
    kResampleGaussian = 3,
    kResampleBell = 4,
    kResampleBSpline = 5,
    kResampleCubic1 = 6,      // Mitchell-Netravali B = 1/3, C = 1/3
    kResampleCubic2 = 7,      // Mitchell-Netravali B = 0, C = 1 (sharp)
    kResampleLanczos3 = 8,
    kResampleSinc = 10,       // sinc cut off at four lobes, no window
    kResampleHermite = 11,
    kResampleHanning = 12,
    kResampleCatmullRom = 13,
    kResampleAreaAverage = 15,
    kResampleNearest = 16,
    kResampleBicubic = 17,    // Keys cubic, a = -0.75
    kResampleBilinear = 18,   // the triangle kernel
};

// True for the codes above.
bool isResampleMode(int32_t mode);

// Resamples a sourceWidth x sourceHeight picture of bytesPerPixel (1..4) interleaved 8-bit
// channels into a targetWidth x targetHeight picture. Four-channel pictures are RGBA: colour is
// weighted by alpha so that transparent pixels do not bleed into their neighbours. A side whose
// size does not change is copied, not filtered. Rows run in parallel; the result does not depend on
// the thread count. False (target untouched) for bad arguments, an unknown mode or no memory.
bool resizeImage(const uint8_t *source, int32_t sourceWidth, int32_t sourceHeight, size_t sourceRowBytes,
                 uint8_t *target, int32_t targetWidth, int32_t targetHeight, size_t targetRowBytes,
                 int32_t bytesPerPixel, int32_t mode);

// The kernel of a mode at distance x (in source pixels at scale 1) and its support radius, for
// checks and for callers that build their own filters. Area average and nearest have none (0).
double resampleKernel(int32_t mode, double x);
double resampleSupport(int32_t mode);

}  // namespace platform
