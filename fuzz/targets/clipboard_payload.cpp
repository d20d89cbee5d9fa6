// Pictures another program puts on the clipboard: the banded PNG reader, the BMP reader and the
// incoming alpha convention, as a paste runs them on the payload's bytes.
#include "fuzz_support.h"
#include "platform/clipboard_formats.h"
#include "platform/codecs/codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzing::startEngine();
    codec::Picture picture;
    const bool decoded = platform::decodeFastPNG(data, size, picture) || codec::decodeBMP(data, size, picture);
    if (decoded && picture.pixels && picture.channels == 4) {
        fuzzing::require(picture.width > 0 && picture.height > 0, "a decoded picture has a size");
        platform::applyIncomingAlphaConvention(picture.pixels.get(), size_t(picture.width) * size_t(picture.height));
    }
    return 0;
}
