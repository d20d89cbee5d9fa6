// PLX_LoadRGBA32LayerCompressed: the compressed layer stream. The first byte chooses the slot
// (the canvas-sized layer or the smaller one) and whether the rest is taken as the stream itself
// or deflated here first (so that the fuzzer also reaches well-formed streams of any content).
// A stream that loads must come back through PLX_GetRGBA32LayerCompressed as the same image.
#include <zlib.h>

#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "pollux.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzing::startEngine();
    if (size < 1) return 0;
    const int32_t slot = data[0] & 1 ? 3 : 2;
    const bool deflateHere = data[0] & 2;
    std::vector<uint8_t> stream(data + 1, data + size);
    if (deflateHere) {
        uLongf packed = compressBound(uLong(stream.size()));
        std::vector<uint8_t> out(packed);
        if (compress2(out.data(), &packed, stream.data(), uLong(stream.size()), 1) != Z_OK) return 0;
        out.resize(packed);
        stream.swap(out);
    }
    PLX_LoadRGBA32LayerCompressed(stream.empty() ? nullptr : stream.data(), 0, int32_t(stream.size()), slot);

    // Round trip of whatever the layer now holds (the stream is the canvas-sized Pixel32 image).
    const size_t imageBytes = size_t(fuzzing::kCanvasWidth) * fuzzing::kCanvasHeight * 4;
    std::vector<uint8_t> packedLayer(compressBound(uLong(imageBytes)));
    const int32_t packedBytes =
        PLX_GetRGBA32LayerCompressed(packedLayer.data(), 0, int32_t(packedLayer.size()), slot, 6);
    fuzzing::require(packedBytes > 0, "a layer always compresses");
    std::vector<uint8_t> image(imageBytes), direct(imageBytes, 0);
    uLongf restored = uLongf(imageBytes);
    fuzzing::require(
        uncompress(image.data(), &restored, packedLayer.data(), uLong(packedBytes)) == Z_OK && restored == imageBytes,
        "the stream restores the whole image");
    PLX_GetRGBA32Layer(direct.data(), fuzzing::kCanvasWidth * 4, slot);
    if (slot == 2) fuzzing::require(image == direct, "the stream holds the layer's image");
    return 0;
}
