// PLX_CreateLayer when the heap refuses the layer's pixels: 0, its own text, and no pixels in the
// slot, whether the slot was empty or held pixels of another size.
#include <gtest/gtest.h>

#include "canvas_fixture.h"
#include "pollux.h"

namespace {

class LayersAllocation : public CanvasTest {
protected:
    void TearDown() override {
        PLX_SetLastError("");
        CanvasTest::TearDown();
    }
};

TEST_F(LayersAllocation, ARefusedLayerAnswersZeroWithItsTextAndHoldsNoPixels) {
    const struct Case {
        const char *what;
        int32_t slot, width, height;
    } cases[] = {
        {"an empty slot", 5, 6, 4},
        {"a slot of another size", 2, 3, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        makeCanvas(6, 4);  // slots 1 and 2 hold 6 x 4 pixels
        PLX_SetLastError("before");
        setAllocationFailureHookForTesting([](size_t) { return true; });
        EXPECT_EQ(PLX_CreateLayer(c.slot, c.width, c.height), 0);
        setAllocationFailureHookForTesting(nullptr);
        EXPECT_STREQ(PLX_GetLastError(), "CreateLayer Excpt");
        EXPECT_FALSE(slot(c.slot).pixels);
        PLX_SetLastError("");
        EXPECT_EQ(PLX_CreateLayer(c.slot, c.width, c.height), 1);
        EXPECT_STREQ(PLX_GetLastError(), "");
    }
}

}  // namespace
