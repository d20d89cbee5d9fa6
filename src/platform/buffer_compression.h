// zlib deflate and inflate of whole buffers, for the compressed layer stream the host stores.
#pragma once
#include <cstddef>
#include <cstdint>

namespace platform {

// Deflates inputBytes of input into a zlib stream in output (capacity bytes). setting 0..9 is the
// compression level; any other value takes zlib's default. Returns the compressed length, or 0
// when the stream does not fit or the arguments are bad.
size_t deflateBuffer(const uint8_t *input, size_t inputBytes, uint8_t *output, size_t capacity, int32_t setting);

// Inflates a zlib stream into output (capacity bytes). True with restoredBytes set when the whole
// stream decoded and fitted; false (restoredBytes 0) for a damaged or truncated stream, one that
// does not fit, or bad arguments.
bool inflateBuffer(const uint8_t *input, size_t inputBytes, uint8_t *output, size_t capacity, size_t &restoredBytes);

}  // namespace platform
