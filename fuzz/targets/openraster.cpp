// OpenRaster files: the stack summary and the loader (which replaces the layer stack only when the
// whole file is acceptable).
#include <cstring>

#include "fuzz_support.h"
#include "pollux.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzing::startEngine();
    const char *path = fuzzing::inputAsFile(data, size);
    const char *info = PLX_GetOpenRasterInfo(path);
    fuzzing::require(info == nullptr || std::strlen(info) < (size_t(1) << 24), "the summary is a bounded text");
    PLX_LoadOpenRaster(path);
    return 0;
}
