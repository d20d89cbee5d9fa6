#include "platform/overlay.h"

#include <algorithm>
#include <cstring>

namespace platform {

bool overlayImage(void *base, int32_t baseWidth, int32_t baseHeight, size_t baseRowBytes, const void *overlay,
                  int32_t overlayWidth, int32_t overlayHeight, size_t overlayRowBytes, int32_t x, int32_t y,
                  int32_t bytesPerPixel) {
    switch (bytesPerPixel) {
    case 1: case 2: case 3: case 4: case 8: break;
    default: return false;
    }
    if (!base || !overlay || baseWidth < 0 || baseHeight < 0 || overlayWidth < 0 || overlayHeight < 0) return false;
    const size_t pixelBytes = static_cast<size_t>(bytesPerPixel);
    if (baseRowBytes < size_t(baseWidth) * pixelBytes || overlayRowBytes < size_t(overlayWidth) * pixelBytes)
        return false;

    // The overlay's columns and rows that land inside the base, in 64 bits so that no offset wraps.
    const int64_t firstColumn = std::max<int64_t>(0, -int64_t(x));
    const int64_t endColumn = std::min<int64_t>(overlayWidth, int64_t(baseWidth) - x);
    const int64_t firstRow = std::max<int64_t>(0, -int64_t(y));
    const int64_t endRow = std::min<int64_t>(overlayHeight, int64_t(baseHeight) - y);
    if (firstColumn >= endColumn || firstRow >= endRow) return true;

    const size_t rowBytes = size_t(endColumn - firstColumn) * pixelBytes;
    const size_t rows = size_t(endRow - firstRow);
    auto *to = static_cast<uint8_t *>(base) + size_t(firstRow + y) * baseRowBytes + size_t(firstColumn + x) * pixelBytes;
    const auto *from = static_cast<const uint8_t *>(overlay) + size_t(firstRow) * overlayRowBytes +
                       size_t(firstColumn) * pixelBytes;
    if (rowBytes == baseRowBytes && rowBytes == overlayRowBytes) {
        // Whole rows of both images back to back: one copy.
        std::memcpy(to, from, rowBytes * rows);
        return true;
    }
    for (size_t row = 0; row < rows; ++row, to += baseRowBytes, from += overlayRowBytes) std::memcpy(to, from, rowBytes);
    return true;
}

}  // namespace platform
