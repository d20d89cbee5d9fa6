// zlib's one-shot compress2 / uncompress behind the engine's buffer calls.
#include "platform/buffer_compression.h"

#include <zlib.h>

#include <limits>

namespace platform {

namespace {
bool fitsZlib(size_t bytes) { return bytes <= std::numeric_limits<uLong>::max(); }
}  // namespace

size_t deflateBuffer(const uint8_t *input, size_t inputBytes, uint8_t *output, size_t capacity, int32_t setting) {
    if (!input || !output || capacity == 0 || !fitsZlib(inputBytes) || !fitsZlib(capacity)) return 0;
    const int level = setting >= 0 && setting <= 9 ? setting : Z_DEFAULT_COMPRESSION;
    uLongf written = uLongf(capacity);
    if (compress2(output, &written, input, uLong(inputBytes), level) != Z_OK) return 0;
    return size_t(written);
}

bool inflateBuffer(const uint8_t *input, size_t inputBytes, uint8_t *output, size_t capacity, size_t &restoredBytes) {
    restoredBytes = 0;
    if (!input || !output || inputBytes == 0 || !fitsZlib(inputBytes) || !fitsZlib(capacity)) return false;
    uLongf written = uLongf(capacity);
    uLong consumed = uLong(inputBytes);
    // uncompress2 reports a stream that is cut short or does not fit as an error, never as success.
    if (uncompress2(output, &written, input, &consumed) != Z_OK) return false;
    restoredBytes = size_t(written);
    return true;
}

}  // namespace platform
