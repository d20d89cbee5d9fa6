// The one-shot converters PLX_MakeThumbnail and PLX_MakeWebPic on any source bytes (the output
// goes to /dev/null).
#include "fuzz_support.h"
#include "pollux.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzing::startEngine();
    const char *path = fuzzing::inputAsFile(data, size);
    if (fuzzing::choose(data, size) & 1)
        PLX_MakeThumbnail(path, "/dev/null", 24);
    else
        PLX_MakeWebPic(path, "/dev/null", 40, 30);
    return 0;
}
