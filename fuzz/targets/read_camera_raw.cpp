// PLX_ReadFromFileRAW_OLD: the camera-raw reader (LibRaw) into the new-RGBA buffer.
#include <vector>

#include "fuzz_support.h"
#include "pollux.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzing::startEngine();
    const char *path = fuzzing::inputAsFile(data, size);
    if (PLX_ReadFromFileRAW_OLD(path) == 1) {
        const int32_t w = PLX_GetNewRGBAWidth(), h = PLX_GetNewRGBAHeight();
        // Both sides are widened to size_t before multiplying, so the byte count cannot overflow
        // int32_t.
        std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4);
        PLX_GetNewRGBA32(rgba.data());
    }
    // Runs after a failed read too, so each input ends the same way.
    PLX_DeleteNewRGBA();
    return 0;
}
