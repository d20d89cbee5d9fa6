// PLX_ReadFromFile on any bytes: every format recognised by content (metafiles drawn at the canvas
// size), then the new-RGBA buffer through its getters into buffers of exactly the recorded size,
// and loaded into the current layer.
#include <vector>

#include "fuzz_support.h"
#include "pollux.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzing::startEngine();
    const char *path = fuzzing::inputAsFile(data, size);
    if (PLX_ReadFromFile(path) == 1) {
        const int32_t w = PLX_GetNewRGBAWidth(), h = PLX_GetNewRGBAHeight();
        fuzzing::require(w > 0 && h > 0 && int64_t(w) * h <= fuzzing::kPictureAreaCap,
                         "a read picture has a sane size");
        std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4), rgb(size_t(w) * size_t(h) * 3);
        PLX_GetNewRGBA32(rgba.data());
        PLX_GetNewRGBA24(rgb.data());
        for (size_t i = 0; i < size_t(w) * size_t(h); ++i)
            fuzzing::require(rgb[3 * i] == rgba[4 * i] && rgb[3 * i + 2] == rgba[4 * i + 2],
                             "RGB24 is RGBA32 without alpha");
        PLX_IsNewRGBA32Transparent();
        std::vector<uint8_t> small(size_t(5) * 3 * 3);
        PLX_GetResizedNewRGBA24(small.data(), 5, 3);
        PLX_SetInNewRGBA();
    }
    PLX_DeleteNewRGBA();
    return 0;
}
