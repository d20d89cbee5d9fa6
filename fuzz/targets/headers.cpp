// The header readers, which run before a file's kind is known: PLX_GetDPIFromFile and the PNG size
// queries.
#include "fuzz_support.h"
#include "pollux.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzing::startEngine();
    const char *path = fuzzing::inputAsFile(data, size);
    const int32_t dpi = PLX_GetDPIFromFile(path);
    fuzzing::require(dpi == 72 || dpi == 96 || dpi == 150 || dpi == 200 || dpi == 300 || dpi == 450 || dpi == 600,
                     "the resolution is one of the snapped values");
    fuzzing::require(PLX_GetWidthFromPNG(path) >= 0 && PLX_GetHeightFromPNG(path) >= 0, "PNG sizes are not negative");
    return 0;
}
