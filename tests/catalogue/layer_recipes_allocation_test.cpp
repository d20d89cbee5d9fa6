// "Distort by Scratch Layer" when the heap refuses the bump map's grey copy: the call still
// answers 1, leaves "IPLImageProc Excpt" and writes nothing to the layer.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "catalogue_fixture.h"
#include "pollux.h"

namespace {

// Fills slot 255 with grey bumps and calls the entry twice, first with one block size refused and
// then with memory back. Only the second call may change the layer, so the refusal is what stopped
// the first.
constexpr int32_t kScratch = 255;

class LayerRecipesAllocation : public CatalogueTest {
protected:
    void TearDown() override {
        PLX_SetLastError("");
        CatalogueTest::TearDown();
    }
    // Slider 1 at 400 sets the displacement; all other controls are 0 and no path is given.
    static int32_t distort() {
        return PLX_IPLImageProcess(0, "Distort by Scratch Layer", 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                   0, nullptr);
    }
};

TEST_F(LayerRecipesAllocation, ARefusedGreyMapLeavesTheFrameTextAndTheLayer) {
    ASSERT_EQ(PLX_CreateLayer(kScratch, kWidth, kHeight), 1);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            const uint16_t v = uint16_t(((x * 40 + y * 25) % 256) << 8);
            pixel(kScratch, x, y) = Pixel64{v, v, v, 0xFF00};
        }
    const std::vector<Pixel64> before = layerPixels();
    PLX_SetLastError("before");
    // Only a block of one byte per pixel is refused. The RGBA copy of the scratch layer needs four
    // times as much and passes, so the call gets as far as the grey map.
    setAllocationFailureHookForTesting([](size_t bytes) { return bytes == size_t(kWidth) * kHeight; });
    EXPECT_EQ(distort(), 1);
    setAllocationFailureHookForTesting(nullptr);
    EXPECT_STREQ(PLX_GetLastError(), "IPLImageProc Excpt");
    EXPECT_EQ(layerPixels(), before);
    PLX_SetLastError("");
    EXPECT_EQ(distort(), 1);
    EXPECT_STREQ(PLX_GetLastError(), "");
    EXPECT_NE(layerPixels(), before);
}

}  // namespace
