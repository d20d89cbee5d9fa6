#include "platform/overlay.h"

#include <algorithm>
#include <cstring>

#include "support/parallel_rows.h"

namespace platform {
namespace {
// Copies of at least this many bytes fan out, in bands of about kCopyBandBytes.
constexpr size_t kParallelCopyBytes = size_t(4) << 20;
constexpr size_t kCopyBandBytes = size_t(256) << 10;
constexpr size_t kCopyBands = 4 * size_t(kMinRowsPerThread);  // four threads
}  // namespace

bool overlayImage(void *base, int32_t baseWidth, int32_t baseHeight, size_t baseRowBytes, const void *overlay,
                  int32_t overlayWidth, int32_t overlayHeight, size_t overlayRowBytes, int32_t x, int32_t y,
                  int32_t bytesPerPixel) {
    switch (bytesPerPixel) {
        case 1:
        case 2:
        case 3:
        case 4:
        case 8: break;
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
    auto *to =
        static_cast<uint8_t *>(base) + size_t(firstRow + y) * baseRowBytes + size_t(firstColumn + x) * pixelBytes;
    const auto *from =
        static_cast<const uint8_t *>(overlay) + size_t(firstRow) * overlayRowBytes + size_t(firstColumn) * pixelBytes;
    // Large copies are spread over the cores in bands of rows: one thread cannot keep the memory
    // busy. Each band is one memcpy when the rows of both images lie back to back.
    const size_t bytes = rowBytes * rows;
    const bool contiguous = rowBytes == baseRowBytes && rowBytes == overlayRowBytes;
    if (bytes < kParallelCopyBytes || rows < 2 || rows > size_t(INT32_MAX)) {
        if (contiguous) {
            std::memcpy(to, from, bytes);
            return true;
        }
        for (size_t row = 0; row < rows; ++row, to += baseRowBytes, from += overlayRowBytes)
            std::memcpy(to, from, rowBytes);
        return true;
    }
    // At most kCopyBands bands: a few threads fill the memory bus, and more only wait for it (or,
    // on a busy machine, for a core).
    const size_t bandRows = std::max({size_t(1), kCopyBandBytes / rowBytes, (rows + kCopyBands - 1) / kCopyBands});
    const int32_t bands = int32_t((rows + bandRows - 1) / bandRows);
    forEachRow(0, bands, true, [&](int32_t band) noexcept {
        const size_t first = size_t(band) * bandRows, end = std::min(rows, first + bandRows);
        uint8_t *bandTo = to + first * baseRowBytes;
        const uint8_t *bandFrom = from + first * overlayRowBytes;
        if (contiguous) {
            std::memcpy(bandTo, bandFrom, (end - first) * rowBytes);
            return;
        }
        for (size_t row = first; row < end; ++row, bandTo += baseRowBytes, bandFrom += overlayRowBytes)
            std::memcpy(bandTo, bandFrom, rowBytes);
    });
    return true;
}

}  // namespace platform
