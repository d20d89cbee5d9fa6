/*
 * Follows a canvas from creation through resizing to release, and checks which buffers each step
 * builds, keeps or frees in the shared engine state. Creating starts from nothing, while resizing
 * keeps the layer slots and rebuilds what depends on the canvas or brush size. The later tests
 * make allocations fail, first through a hook and then under a real address-space limit, and
 * require an error text followed by a working engine.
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
    // A side is replaced on its own when it is negative or above 10000. Zero is accepted and kept,
    // so {10001, 0} becomes 100 x 0.
    const Case cases[] = {{-5, 20000, 100, 100}, {10000, 1, 10000, 1}, {10001, 0, 100, 0}, {0, 0, 0, 0}, {1, -1, 1, 100}};
    for (const Case &c : cases) {
        PLX_CreateImage(nullptr, c.width, c.height, 8, 0);
        EXPECT_EQ(state().canvasWidth, c.expectedWidth) << c.width << " x " << c.height;
        EXPECT_EQ(state().canvasHeight, c.expectedHeight) << c.width << " x " << c.height;
        EXPECT_EQ(state().rowStride, c.expectedWidth * 4);
        PLX_NewSize(nullptr, c.height, c.width, 8, 0);  // the same clamps, sides exchanged
        EXPECT_EQ(state().canvasWidth, c.expectedHeight);
        EXPECT_EQ(state().canvasHeight, c.expectedWidth);
    }
}

TEST_F(Lifecycle, CreateImageSetsUpEveryCanvasBuffer) {
    int host = 0;
    // The sides are equal, so sizes below follow from 1000 pixels a row and a brush of 40.
    PLX_CreateImage(&host, 1000, 1000, 40, 77);
    const EngineState &s = state();
    EXPECT_EQ(s.hostWindow, &host);
    EXPECT_EQ(s.maxBrushSize, 40);
    // Four bytes for each brush pixel: 40 x 4.
    EXPECT_EQ(s.brushRowBytes, 160);
    EXPECT_EQ(s.reserved, 77);
    EXPECT_EQ(s.viewZoom, 1);
    EXPECT_EQ(s.viewScale, 1.0f);
    // Undo memory counts 10 bytes a pixel: 10,000,000 / 1024 = 9765, truncated.
    EXPECT_EQ(s.undo.undoMemoryKB, 9765);
    ASSERT_TRUE(s.mask.levels);
    for (int64_t i = 0; i < s.canvasPixels(); ++i) ASSERT_EQ(s.mask.levels[i], 65535) << i;
    // A mask level takes two bytes, so a row of 1000 needs 2000.
    EXPECT_EQ(s.mask.rowBytes, 2000);
    EXPECT_TRUE(s.mask.enabled);
    EXPECT_FALSE(s.layers.tracingMode);
    EXPECT_EQ(s.layers.traceSlot, &s.layers.slots[0]);
    EXPECT_TRUE(s.undo.undoBackPixels && s.undo.undoBackMask);
    for (const auto &tile : s.brush.scratchTiles) EXPECT_TRUE(tile);
    EXPECT_TRUE(s.brush.brushShapeBuffer);
    EXPECT_EQ(s.blend.count, 1);
    ASSERT_TRUE(s.blend.buffers[0].pixels);
    EXPECT_EQ(s.blend.buffers[0].stride, 160);
    // The last element of a 40 x 40 buffer with four channels; reading it as 0 shows that the
    // clearing reaches the end.
    EXPECT_EQ(s.blend.buffers[0].pixels[40 * 40 * 4 - 1], 0);
    EXPECT_FALSE(s.blend.buffers[1].pixels);
    EXPECT_EQ(s.noiseBytes255.length, 1000000);
    EXPECT_EQ(s.noiseBytes254.modulus, 254);
    // Creating a canvas makes no layers. The host adds them with PLX_CreateLayer.
    EXPECT_EQ(s.layers.currentSlot, nullptr);
    EXPECT_EQ(PLX_GetLayerCount(), 0);
}

TEST_F(Lifecycle, CreateImageOverAHeldCanvasStartsFresh) {
    makeCanvas(20, 10, 2, 16);
    PLX_CreatePaintLayer(100, 100, "Normal");
    // A working buffer is planted by hand, with a byte count that matches, to show that creating a
    // canvas drops both the data and its recorded size.
    state().work.source32.data = allocateOrThrow<uint8_t>(20 * 10 * 4);
    state().work.source32.bytes = 800;
    PLX_CreateImage(nullptr, 30, 30, 64, 0);
    EXPECT_EQ(PLX_GetLayerCount(), 0);
    EXPECT_EQ(state().layers.currentSlot, nullptr);
    EXPECT_FALSE(state().layers.paintLayer.pixels);
    EXPECT_FALSE(state().work.source32.data);
    EXPECT_EQ(state().work.source32.bytes, 0u);
    // The blend buffer follows the new brush size even though the count stays 1.
    EXPECT_EQ(state().blend.buffers[0].stride, 64 * 4);
}

TEST_F(Lifecycle, NewSizeKeepsLayersAndRebuildsTheCanvasBuffers) {
    makeCanvas(20, 10, 2, 16);
    PLX_CreatePaintLayer(100, 100, "Normal");
    PLX_CreateTexture(1);
    // A marked mask level tells a refilled mask from one carried over: after the resize it must
    // read 65535.
    state().mask.levels[3] = 7;
    // The pointer is saved because resizing must leave the selection on the same table entry, even
    // though that layer still has its old size.
    LayerSlot *current = state().layers.currentSlot;
    PLX_NewSize(nullptr, 40, 30, 24, 0);
    EXPECT_EQ(state().canvasWidth, 40);
    EXPECT_EQ(state().canvasHeight, 30);
    EXPECT_EQ(PLX_GetLayerCount(), 3);
    EXPECT_EQ(slot(2).width, 20);  // the host re-creates layers at the new size
    EXPECT_EQ(state().layers.currentSlot, current);
    EXPECT_FALSE(state().layers.paintLayer.pixels);
    EXPECT_FALSE(state().layers.texture);
    EXPECT_EQ(state().mask.levels[3], 65535);
    EXPECT_EQ(state().mask.rowBytes, 80);
    // 12000 / 1024 truncates to 11.
    EXPECT_EQ(state().undo.undoMemoryKB, 40 * 30 * 10 / 1024);
    EXPECT_EQ(state().blend.count, 1);
    EXPECT_EQ(state().blend.buffers[0].stride, 24 * 4);
    // Until this call slot 2 stays 20 wide on a canvas of 40; creating it again replaces the old
    // pixels.
    ASSERT_EQ(PLX_CreateLayer(2, 40, 30), 1);
    EXPECT_EQ(slot(2).width, 40);
}

TEST_F(Lifecycle, DeleteImageReleasesEverythingAndTheEngineStaysUsable) {
    makeCanvas(20, 10, 3);
    PLX_CreatePaintLayer(100, 100, "Normal");
    PLX_DeleteImage();
    // The reference reads the live state, so the checks below see what the release left behind.
    const EngineState &s = state();
    EXPECT_EQ(PLX_GetLayerCount(), 0);
    EXPECT_FALSE(s.mask.levels);
    EXPECT_FALSE(s.undo.undoBackPixels);
    EXPECT_FALSE(s.layers.paintLayer.pixels);
    EXPECT_FALSE(s.brush.brushShapeBuffer);
    EXPECT_EQ(s.blend.count, 0);
    EXPECT_EQ(s.undo.undoMemoryKB, 0);
    EXPECT_EQ(s.canvasWidth, 20);  // size and view fields keep their values
    // Every call on the released canvas is harmless.
    PLX_SetLayer(2);
    PLX_ClearPaintLayer();
    PLX_BlurPaintLayerAlpha();
    EXPECT_EQ(PLX_CreateTexture(2), 0);
    // A second release finds nothing left to free and must be harmless as well.
    PLX_DeleteImage();
    // Resizing alone is enough to get canvas buffers again, without PLX_CreateImage first.
    PLX_NewSize(nullptr, 8, 8, 4, 0);
    EXPECT_TRUE(state().mask.levels);
    EXPECT_EQ(PLX_CreateLayer(1, 8, 8), 1);
}

TEST_F(Lifecycle, ACanvasTooLargeForMemoryFailsCleanly) {
    PLX_SetLastError("");
    // Every canvas-sized request fails; the brush-sized ones still succeed.
    setAllocationFailureHookForTesting([](size_t bytes) { return bytes > 1 << 20; });
    PLX_CreateImage(nullptr, 4000, 4000, 16, 0);
    EXPECT_STREQ(PLX_GetLastError(), "CreateImage Excpt");
    EXPECT_FALSE(state().mask.levels);
    // This failure leaves a text of its own, so the one checked after PLX_NewSize cannot be left
    // over from PLX_CreateImage.
    EXPECT_EQ(PLX_CreateLayer(1, 4000, 4000), 0);
    PLX_NewSize(nullptr, 4000, 4000, 16, 0);
    EXPECT_STREQ(PLX_GetLastError(), "NewSize Excpt");
    // Without the hook the same engine must recover, with no release call in between.
    setAllocationFailureHookForTesting(nullptr);
    PLX_CreateImage(nullptr, 64, 64, 16, 0);
    EXPECT_TRUE(state().mask.levels);
    EXPECT_EQ(PLX_CreateLayer(1, 64, 64), 1);
}

#if !defined(__SANITIZE_ADDRESS__)
// The same with the real heap: a child process under an address-space limit asks for a canvas
// that cannot fit (about 1 GB of canvas buffers) and must carry on afterwards.
size_t addressSpaceInUse() {
    // The first number in statm is the total virtual size in pages. If it cannot be read, pages
    // stays 0.
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0;
    statm >> pages;
    return pages * 4096;
}

TEST(LifecycleDeathTest, RealMemoryExhaustionEndsInTheErrorText) {
    // In this style the child runs the test binary anew instead of continuing from a bare fork, so
    // it does not inherit the state of earlier tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The limit is set inside the child, so the parent's later tests keep their memory. It allows
    // 256 MiB beyond current use, while the layer alone would need 10000 x 10000 x 8 = 800,000,000
    // bytes. The error text is compared before PLX_CreateLayer, whose own failure would replace
    // it. Exit code 0 requires the failed canvas, the refused layer and a usable 200 x 200 canvas
    // afterwards.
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
