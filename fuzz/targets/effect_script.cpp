// Effect-script files: the loader, the size query and (for small outputs) the render.
#include <cstdint>
#include <vector>

#include "fuzz_support.h"
#include "platform/script_effects.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzing::startEngine();
    const char *path = fuzzing::inputAsFile(data, size);
    platform::beginScriptEffects();
    if (platform::loadEffectScript(path)) {
        int32_t width = 0, height = 0;
        fuzzing::require(platform::readEffectScriptSize(path, width, height), "a loaded script has a size");
        fuzzing::require(width >= 1 && height >= 1 && width <= 4096 && height <= 4096, "script sizes are capped");
        // Large outputs are legal but slow; the reader, not the generators' speed, is what is fuzzed.
        if (int64_t(width) * height <= 128 * 128) {
            std::vector<uint8_t> picture(size_t(width) * size_t(height) * 4);
            platform::renderEffectScript(picture.data());
        }
    }
    platform::endScriptEffects();
    return 0;
}
