// The colour-line and grey-line run-length decoders (PLX_PutRGBA32LayerLineRLE into a layer row,
// PLX_PutMaskLineRLE into a mask row). The first two bytes choose the decoder, the slot and the
// row (including rows just outside the layer); the rest is the stored line. The caller of the
// colour-line form guarantees a complete line; the fuzzer's line is given a zero-length record
// after its end, which is where a damaged line stops. A decoded row must encode and decode back to
// itself.
#include <algorithm>
#include <vector>

#include "fuzz_support.h"
#include "pollux.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzing::startEngine();
    if (size < 2) return 0;
    const bool mask = data[0] & 1;
    const int32_t slot = data[0] & 2 ? 3 : 2;
    const int32_t row = int32_t(data[1] % (fuzzing::kCanvasHeight + 2)) - 1;
    std::vector<uint8_t> line(data + 2, data + size);
    if (mask) {
        // The mask decoder reads at most two bytes a pixel of the row, whatever the line holds.
        line.resize(std::max(line.size(), size_t(fuzzing::kCanvasWidth) * 2), 0);
        PLX_PutMaskLineRLE(line.data(), row);
        std::vector<uint8_t> encoded(size_t(fuzzing::kCanvasWidth) * 2);
        const int32_t bytes = PLX_GetMaskLineRLE(encoded.data(), row);
        if (row < 0 || row >= fuzzing::kCanvasHeight) {
            fuzzing::require(bytes == 0, "no line outside the mask");
            return 0;
        }
        fuzzing::require(bytes > 0 && bytes % 2 == 0, "a mask line encodes");
        std::vector<uint16_t> before(size_t(fuzzing::kCanvasWidth) * fuzzing::kCanvasHeight), after(before.size());
        PLX_GetMaskData16(before.data());
        PLX_PutMaskLineRLE(encoded.data(), row);
        PLX_GetMaskData16(after.data());
        // Only the high byte of a level is stored: the low bytes of untouched pixels may change.
        for (size_t i = 0; i < before.size(); ++i)
            fuzzing::require(before[i] >> 8 == after[i] >> 8, "a mask line decodes back to itself");
        return 0;
    }
    line.resize(line.size() + 5, 0);
    PLX_PutRGBA32LayerLineRLE(line.data(), slot, row);
    const int32_t width = slot == 2 ? fuzzing::kCanvasWidth : 17, height = slot == 2 ? fuzzing::kCanvasHeight : 9;
    std::vector<uint8_t> encoded(size_t(width) * 5);
    const int32_t bytes = PLX_GetRGBA32LayerLineRLE(encoded.data(), slot, row);
    if (row < 0 || row >= height) {
        fuzzing::require(bytes == 0, "no line outside the layer");
        return 0;
    }
    fuzzing::require(bytes > 0 && bytes % 5 == 0, "a layer line encodes");
    std::vector<uint8_t> before(size_t(fuzzing::kCanvasWidth) * fuzzing::kCanvasHeight * 4), after(before.size());
    PLX_GetRGBA32Layer(before.data(), fuzzing::kCanvasWidth * 4, slot);
    PLX_PutRGBA32LayerLineRLE(encoded.data(), slot, row);
    PLX_GetRGBA32Layer(after.data(), fuzzing::kCanvasWidth * 4, slot);
    fuzzing::require(before == after, "a layer line decodes back to itself");
    return 0;
}
