// Setting up a canvas when the heap refuses one of its buffers: the call stops at that buffer with
// its own text (the noise arrays, which the canvas goes on without, with theirs), and the canvas
// can be set up again once the memory is back.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "canvas_fixture.h"
#include "pollux.h"

namespace {

constexpr int32_t W = 30, H = 20, kBrush = 16;
constexpr size_t kPixels = size_t(W) * H;

class CanvasBuffersAllocation : public CanvasTest {
protected:
    void TearDown() override {
        PLX_SetLastError("");
        CanvasTest::TearDown();
    }
};

// Refuses the nth request (from 1) of exactly `bytes`.
std::function<bool(size_t)> refuseNth(size_t bytes, int32_t nth) {
    return [bytes, nth, seen = 0](size_t request) mutable { return request == bytes && ++seen == nth; };
}

TEST_F(CanvasBuffersAllocation, EachRefusedBufferStopsTheCallWithItsText) {
    const struct Step {
        const char *buffer;
        size_t bytes;
        int32_t nth;
        bool maskHeld, undoPixelsHeld, undoMaskHeld, noiseHeld;
        const char *ownText;  // the step's own text in place of the call's
    } steps[] = {
        {"brush shape", size_t(kBrush) * kBrush * 2, 1, false, false, false, false, nullptr},
        {"mask", kPixels * 2, 1, false, false, false, false, nullptr},
        {"undo pixels", kPixels * 8, 1, true, false, false, false, nullptr},
        {"undo mask", kPixels * 2, 2, true, true, false, false, nullptr},
        // The noise arrays are drawn last and report themselves; the canvas goes on without them.
        {"noise", 1000000, 1, true, true, true, false, "MakeRandArrayByte Excpt"},
    };
    const struct Call {
        const char *name;
        void (*make)();
        const char *text;
    } calls[] = {
        {"create", [] { PLX_CreateImage(nullptr, W, H, kBrush, 0); }, "CreateImage Excpt"},
        {"new size", [] { PLX_NewSize(nullptr, W, H, kBrush, 0); }, "NewSize Excpt"},
    };
    for (const Call &call : calls)
        for (const Step &step : steps) {
            SCOPED_TRACE(std::string(call.name) + ", " + step.buffer);
            PLX_CreateImage(nullptr, 8, 8, 4, 0);
            // Noise arrays already drawn would be kept, and not asked for again.
            DeleteRandArrayBtye(randomState().noiseBytes255);
            DeleteRandArrayBtye(randomState().noiseBytes254);
            PLX_SetLastError("before");
            setAllocationFailureHookForTesting(refuseNth(step.bytes, step.nth));
            call.make();
            setAllocationFailureHookForTesting(nullptr);
            EXPECT_STREQ(PLX_GetLastError(), step.ownText ? step.ownText : call.text);
            EXPECT_EQ(bool(maskPlane().levels), step.maskHeld);
            EXPECT_EQ(bool(undoStore().undoBackPixels), step.undoPixelsHeld);
            EXPECT_EQ(bool(undoStore().undoBackMask), step.undoMaskHeld);
            EXPECT_EQ(bool(randomState().noiseBytes255.data), step.noiseHeld);
            // Once the memory is back the same call sets the canvas up whole.
            PLX_SetLastError("");
            DeleteRandArrayBtye(randomState().noiseBytes255);
            call.make();
            EXPECT_STREQ(PLX_GetLastError(), "");
            EXPECT_TRUE(maskPlane().levels && undoStore().undoBackPixels && undoStore().undoBackMask &&
                        randomState().noiseBytes255.data && randomState().noiseBytes254.data);
            EXPECT_EQ(PLX_CreateLayer(1, W, H), 1);
        }
}

}  // namespace
