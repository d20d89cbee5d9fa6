/*
 * Creates, resizes, releases and re-creates a canvas through the exports, then reads the engine's
 * own state to see which buffers were built, kept or dropped. That state is shared by the whole
 * process, so a test that runs several calls in a row checks what each one leaves for the next.
 * The last two tests make memory run out, first through the allocation hook and then with a real
 * address-space limit in a child process, and expect a usable engine afterwards.
 */
#include <sys/resource.h>

#include <cstring>
#include <fstream>
#include <string>

#include "canvas_fixture.h"

namespace {
using Lifecycle = CanvasTest;

TEST_F(Lifecycle, CanvasSidesOutsideTheRangeBecome100) {
    struct Case {
        int32_t width, height, expectedWidth, expectedHeight;
    };
    // A side is kept from 0 to 10000, ends included, and anything else becomes 100, each side on
    // its own: 10001 x 0 gives 100 x 0. The row stride follows the clamped width, so 10000 gives
    // 40000.
    const Case cases[] = {
        {-5, 20000, 100, 100}, {10000, 1, 10000, 1}, {10001, 0, 100, 0}, {0, 0, 0, 0}, {1, -1, 1, 100}};
    for (const Case &c : cases) {
        PLX_CreateImage(nullptr, c.width, c.height, 8, 0);
        EXPECT_EQ(canvas().width, c.expectedWidth) << c.width << " x " << c.height;
        EXPECT_EQ(canvas().height, c.expectedHeight) << c.width << " x " << c.height;
        EXPECT_EQ(canvas().rowStride, c.expectedWidth * 4);
        PLX_NewSize(nullptr, c.height, c.width, 8, 0);  // the same clamps, sides exchanged
        EXPECT_EQ(canvas().width, c.expectedHeight);
        EXPECT_EQ(canvas().height, c.expectedWidth);
    }
}

TEST_F(Lifecycle, CreateImageSetsUpEveryCanvasBuffer) {
    int host = 0;
    PLX_CreateImage(&host, 1000, 1000, 40, 77);
    EXPECT_EQ(canvas().hostWindow, &host);
    EXPECT_EQ(canvas().maxBrushSize, 40);
    EXPECT_EQ(canvas().brushRowBytes, 160);
    EXPECT_EQ(canvas().reserved, 77);
    EXPECT_EQ(viewState().viewZoom, 1);
    EXPECT_EQ(viewState().viewScale, 1.0f);
    // Ten bytes a pixel, eight for the undo pixels and two for the undo mask: 1000 * 1000 * 10 /
    // 1024 is 9765.6, cut to 9765.
    EXPECT_EQ(undoStore().undoMemoryKB, 9765);
    ASSERT_TRUE(maskPlane().levels);
    for (int64_t i = 0; i < canvas().pixels(); ++i) ASSERT_EQ(maskPlane().levels[i], 65535) << i;
    EXPECT_EQ(maskPlane().rowBytes, 2000);
    EXPECT_TRUE(maskPlane().enabled);
    EXPECT_FALSE(layerTable().tracingMode);
    EXPECT_EQ(layerTable().traceSlot, &layerTable().slots[0]);
    EXPECT_TRUE(undoStore().undoBackPixels && undoStore().undoBackMask);
    for (const auto &tile : brushBuffers().scratchTiles) EXPECT_TRUE(tile);
    EXPECT_TRUE(brushBuffers().brushShapeBuffer);
    EXPECT_EQ(blendBuffers().count, 1);
    ASSERT_TRUE(blendBuffers().buffers[0].pixels);
    EXPECT_EQ(blendBuffers().buffers[0].stride, 160);
    // Index 6399 is the last value of a 40 x 40 brush square with four channels, so the buffer is
    // zeroed to its end.
    EXPECT_EQ(blendBuffers().buffers[0].pixels[40 * 40 * 4 - 1], 0);
    EXPECT_FALSE(blendBuffers().buffers[1].pixels);
    EXPECT_EQ(randomState().noiseBytes255.length, 1000000);
    EXPECT_EQ(randomState().noiseBytes254.modulus, 254);
    EXPECT_EQ(layerTable().currentSlot, nullptr);
    EXPECT_EQ(PLX_GetLayerCount(), 0);
}

TEST_F(Lifecycle, CreateImageOverAHeldCanvasStartsFresh) {
    makeCanvas(20, 10, 2, 16);
    PLX_CreatePaintLayer(100, 100, "Normal");
    // Planted by hand, 20 * 10 * 4 = 800 bytes, to stand for a buffer left from earlier work; the
    // new canvas must drop the data and reset its byte count together.
    workBuffers().source32.data = allocateArray<uint8_t>(20 * 10 * 4);
    workBuffers().source32.bytes = 800;
    PLX_CreateImage(nullptr, 30, 30, 64, 0);
    EXPECT_EQ(PLX_GetLayerCount(), 0);
    EXPECT_EQ(layerTable().currentSlot, nullptr);
    EXPECT_FALSE(layerTable().paintLayer.pixels);
    EXPECT_FALSE(workBuffers().source32.data);
    EXPECT_EQ(workBuffers().source32.bytes, 0u);
    // The blend buffer follows the new brush size even though the count stays 1.
    EXPECT_EQ(blendBuffers().buffers[0].stride, 64 * 4);
}

TEST_F(Lifecycle, NewSizeKeepsLayersAndRebuildsTheCanvasBuffers) {
    makeCanvas(20, 10, 2, 16);
    PLX_CreatePaintLayer(100, 100, "Normal");
    PLX_CreateTexture(1);
    // A value other than the fill of 65535, so the check after the resize can tell a rebuilt mask
    // from a kept one.
    maskPlane().levels[3] = 7;
    LayerSlot *current = layerTable().currentSlot;
    PLX_NewSize(nullptr, 40, 30, 24, 0);
    EXPECT_EQ(canvas().width, 40);
    EXPECT_EQ(canvas().height, 30);
    EXPECT_EQ(PLX_GetLayerCount(), 3);
    EXPECT_EQ(slot(2).width, 20);  // the host re-creates layers at the new size
    EXPECT_EQ(layerTable().currentSlot, current);
    EXPECT_FALSE(layerTable().paintLayer.pixels);
    EXPECT_FALSE(layerTable().texture);
    EXPECT_EQ(maskPlane().levels[3], 65535);
    EXPECT_EQ(maskPlane().rowBytes, 80);
    EXPECT_EQ(undoStore().undoMemoryKB, 40 * 30 * 10 / 1024);
    EXPECT_EQ(blendBuffers().count, 1);
    EXPECT_EQ(blendBuffers().buffers[0].stride, 24 * 4);
    ASSERT_EQ(PLX_CreateLayer(2, 40, 30), 1);
    EXPECT_EQ(slot(2).width, 40);
}

TEST_F(Lifecycle, DeleteImageReleasesEverythingAndTheEngineStaysUsable) {
    makeCanvas(20, 10, 3);
    PLX_CreatePaintLayer(100, 100, "Normal");
    PLX_DeleteImage();
    EXPECT_EQ(PLX_GetLayerCount(), 0);
    EXPECT_FALSE(maskPlane().levels);
    EXPECT_FALSE(undoStore().undoBackPixels);
    EXPECT_FALSE(layerTable().paintLayer.pixels);
    EXPECT_FALSE(brushBuffers().brushShapeBuffer);
    EXPECT_EQ(blendBuffers().count, 0);
    EXPECT_EQ(undoStore().undoMemoryKB, 0);
    EXPECT_EQ(canvas().width, 20);  // size and view fields keep their values
    // Every call on the released canvas is harmless.
    PLX_SetLayer(2);
    PLX_ClearPaintLayer();
    PLX_BlurPaintLayerAlpha();
    EXPECT_EQ(PLX_CreateTexture(2), 0);
    // A second release finds nothing held and must do no harm.
    PLX_DeleteImage();
    PLX_NewSize(nullptr, 8, 8, 4, 0);
    EXPECT_TRUE(maskPlane().levels);
    EXPECT_EQ(PLX_CreateLayer(1, 8, 8), 1);
}

TEST_F(Lifecycle, ACanvasTooLargeForMemoryFailsCleanly) {
    PLX_SetLastError("");
    // Every canvas-sized request fails; the brush-sized ones still succeed.
    setAllocationFailureHookForTesting([](size_t bytes) { return bytes > 1 << 20; });
    // The mask alone needs 4000 * 4000 * 2 = 32,000,000 bytes, far over the hook's limit of
    // 1,048,576, while the brush shape needs only 16 * 16 * 2 = 512. The hook stays in force until
    // it is cleared, so the layer and the resize below meet it too.
    PLX_CreateImage(nullptr, 4000, 4000, 16, 0);
    EXPECT_STREQ(PLX_GetLastError(), "CreateImage Excpt");
    EXPECT_FALSE(maskPlane().levels);
    EXPECT_EQ(PLX_CreateLayer(1, 4000, 4000), 0);
    PLX_NewSize(nullptr, 4000, 4000, 16, 0);
    EXPECT_STREQ(PLX_GetLastError(), "NewSize Excpt");
    setAllocationFailureHookForTesting(nullptr);
    PLX_CreateImage(nullptr, 64, 64, 16, 0);
    EXPECT_TRUE(maskPlane().levels);
    EXPECT_EQ(PLX_CreateLayer(1, 64, 64), 1);
}

#if !defined(__SANITIZE_ADDRESS__)
// The same with the real heap: a child process under an address-space limit asks for a canvas
// that cannot fit (about 1 GB of canvas buffers) and must carry on afterwards.
size_t addressSpaceInUse() {
    // The first field of statm is the total virtual size in pages, the same quantity that
    // RLIMIT_AS bounds.
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0;
    statm >> pages;
    return pages * 4096;
}

// The limit is set in the child only, so the test process itself keeps its memory. With 256 MiB to
// spare, the mask's 200 MB could still fit but the 800 MB of undo pixels cannot. The child exits
// with 0 only if the canvas failed with its text, the large layer was refused and a 200 x 200
// canvas then worked.
TEST(LifecycleDeathTest, RealMemoryExhaustionEndsInTheErrorText) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            rlimit limit{};
            limit.rlim_cur = limit.rlim_max = addressSpaceInUse() + (256u << 20);
            setrlimit(RLIMIT_AS, &limit);
            PLX_CreateImage(nullptr, 10000, 10000, 16, 0);
            const bool failed = std::strcmp(PLX_GetLastError(), "CreateImage Excpt") == 0;
            const bool layerRefused = PLX_CreateLayer(2, 10000, 10000) == 0;
            PLX_CreateImage(nullptr, 200, 200, 16, 0);
            const bool usable = PLX_CreateLayer(1, 200, 200) == 1;
            std::exit(failed && layerRefused && usable ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
#endif
}  // namespace
