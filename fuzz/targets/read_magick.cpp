// PLX_ReadFromFileRAW (also exported as PLX_ImportFromFile): ImageMagick's reader of any format it
// knows, into the new-RGBA buffer. ImageMagick's own limits are lowered to the fuzzing cap.
#include <wand/MagickWand.h>

#include <vector>

#include "fuzz_support.h"
#include "platform/magick_bridge.h"
#include "pollux.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzing::startEngine();
    static const bool limited = [] {
        platform::magick::start();
        MagickSetResourceLimit(WidthResource, 4096);
        MagickSetResourceLimit(HeightResource, 4096);
        MagickSetResourceLimit(AreaResource, fuzzing::kPictureAreaCap);
        MagickSetResourceLimit(MemoryResource, 256 << 20);
        MagickSetResourceLimit(DiskResource, 0);
        MagickSetResourceLimit(ThreadResource, 1);
        return true;
    }();
    (void)limited;
    const char *path = fuzzing::inputAsFile(data, size);
    if ((size & 1 ? PLX_ImportFromFile(path) : PLX_ReadFromFileRAW(path)) == 1) {
        const int32_t w = PLX_GetNewRGBAWidth(), h = PLX_GetNewRGBAHeight();
        fuzzing::require(w > 0 && h > 0, "a read picture has a size");
        std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4);
        PLX_GetNewRGBA32(rgba.data());
    }
    PLX_DeleteNewRGBA();
    return 0;
}
