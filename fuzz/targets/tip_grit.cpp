// Brush-tip and grit pictures: the input as the tip file of PLX_SetBrushShape (sharp or softened),
// of PLX_SetBrushShape_ORIGINAL, or as the grit file of PLX_SetTool. Which one follows from the
// input itself; the brush size varies with it too.
#include "fuzz_support.h"
#include "pollux.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzing::startEngine();
    const char *path = fuzzing::inputAsFile(data, size);
    const uint32_t pick = fuzzing::choose(data, size);
    static const int32_t sizes[] = {1, 2, 5, 17, fuzzing::kMaxBrushSize};
    PLX_SetSize(sizes[(pick >> 4) % 5]);
    PLX_UnloadBrushShape();  // the same path holds new bytes every time: never reuse the cache
    switch (pick % 4) {
        case 0: PLX_SetShapeBlur(0), PLX_SetBrushShape(path, int32_t(pick >> 8) % 360); break;
        case 1: PLX_SetShapeBlur(40), PLX_SetBrushShape(path, 0); break;
        case 2: PLX_SetBrushShape_ORIGINAL(path, 0); break;
        default: PLX_SetTool(1.0f, 2, 100, 200, 128, 0, 5, 0, 0, 0, 0, 0, 0, path, "", 0); break;
    }
    return 0;
}
