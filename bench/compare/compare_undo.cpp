// An undo save of the whole 4096 x 4096 canvas (pixels and mask): PLX_InvalidateDirtyUndoCanvas
// (untimed) then PLX_SaveUndoBuffer(1, 1) on the painted layer, on every core, with one history
// entry (each save replaces the last) and a fixed budget; beside a one-thread memcpy of the layer's
// bytes between two warm buffers. A save moves each pixel's 8 bytes and its mask level into the
// record and refreshes the back buffers, so it moves more than the memcpy does.
#include <cstdio>
#include <cstring>

#include "compare.h"
#include "pollux.h"

namespace compare {

void runUndo(const Options &options) {
    std::fprintf(stderr, "undo: save of the whole 4096^2 canvas\n");
    constexpr int32_t kSide = 4096;
    constexpr size_t kLayerBytes = size_t(kSide) * kSide * 8;
    const ThreadCount all(allCores());
    PLX_CreateImage(nullptr, kSide, kSide, 16, 0);
    PLX_CreateLayer(1, kSide, kSide);
    PLX_CreateLayer(2, kSide, kSide);
    PLX_SetRGBA64Layer(widenRGBA32(paintingRGBA32(kSide, kSide, 3, 0, 255)).data(), kSide * 8, 2);
    PLX_SetLayer(2);
    PLX_SetUndoLevels(1);
    PLX_SetUndoMB(8192);
    std::vector<uint8_t> from(kLayerBytes, 1), to(kLayerBytes, 2);
    // memcpy runs on the calling thread whatever the OpenMP count.
    const std::vector<double> t =
        medianSeconds(options.repeats, {{[] { PLX_InvalidateDirtyUndoCanvas(); }, [] { PLX_SaveUndoBuffer(1, 1); }},
                                        {nullptr, [&] { std::memcpy(to.data(), from.data(), kLayerBytes); }}});
    const bool saved = PLX_CanUndo() != 0;
    PLX_DeleteImage();
    const double save = t[0], copy = t[1];
    if (!saved) {
        addRow(
            Row{"undo save, full 4096^2 canvas (pixels and mask)", "nothing was saved", "-", "-", "<= 1.50x", "short"});
        return;
    }
    addRow("undo save, full 4096^2 canvas (pixels and mask)", duration(save),
           "1-thread memcpy of the layer " + duration(copy), save / copy, "x", Goal::AtMost, 1.5);
}

}  // namespace compare
