// The fixed-size readers PLX_ReadFromFileRGB24 and PLX_ReadFromFileRGBA32: at the file's own size
// (learnt through PLX_ReadFromFile) into buffers of exactly that size, and at a size one pixel off,
// which must leave the destination untouched.
#include <algorithm>
#include <vector>

#include "fuzz_support.h"
#include "pollux.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzing::startEngine();
    const char *path = fuzzing::inputAsFile(data, size);
    int32_t w = fuzzing::kCanvasWidth, h = fuzzing::kCanvasHeight;
    if (PLX_ReadFromFile(path) == 1) w = PLX_GetNewRGBAWidth(), h = PLX_GetNewRGBAHeight();
    PLX_DeleteNewRGBA();
    const size_t count = size_t(w) * size_t(h);
    std::vector<uint8_t> rgb(count * 3), rgba(count * 4);
    const int32_t readRGB = PLX_ReadFromFileRGB24(rgb.data(), w, h, path);
    const int32_t readRGBA = PLX_ReadFromFileRGBA32(rgba.data(), w, h, path);
    fuzzing::require(readRGB == readRGBA, "both fixed-size readers agree");
    if (readRGB && readRGBA)
        for (size_t i = 0; i < count; ++i)
            fuzzing::require(std::equal(&rgb[3 * i], &rgb[3 * i] + 3, &rgba[4 * i]), "RGB24 is RGBA32 without alpha");

    // One column more: nothing may be written.
    std::vector<uint8_t> wider(size_t(w + 1) * size_t(h) * 4, 0xA5);
    fuzzing::require(PLX_ReadFromFileRGBA32(wider.data(), w + 1, h, path) == 0, "a wrong size is refused");
    fuzzing::require(std::all_of(wider.begin(), wider.end(), [](uint8_t v) { return v == 0xA5; }),
                     "a refused read leaves the destination untouched");
    return 0;
}
