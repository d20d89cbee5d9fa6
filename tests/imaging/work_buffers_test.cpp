// The work, tool, source and destination buffers, the library start and end, and PLX_SetGrid.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "canvas_fixture.h"
#include "pollux.h"

namespace {

// Checks the byte buffers that the PLX_ calls keep in one shared workBuffers() state, which
// outlives a single test. A typical test makes a canvas, writes 16-bit pixels to layer slot 2,
// calls the allocate, update, set, mask or free functions, and then reads the buffer and its byte
// count directly through work(). Buffer sizes follow the current canvas, so the canvas has to
// exist before an allocation. The last tests cover the blur behind PLX_SetGrid, restarting the
// imaging library and a canvas with no pixels.
class WorkBuffersTest : public CanvasTest {
protected:
    void SetUp() override {
        CanvasTest::SetUp();
        // The numbered and tool buffers outlive canvases: start each test without them.
        PLX_IPLFreeAllWrkBuffer32();
        // The four image-processing buffers are not freed here; a change of image size drops them,
        // as AnotherCanvasSizeReplacesTheBuffer checks.
        PLX_ToolFreeSrcBuffer32();
        PLX_ToolFreeDstBuffer32();
    }

    static WorkBuffers &work() { return workBuffers(); }
};

TEST_F(WorkBuffersTest, SourceBufferIsFilledWithTheHighBytesOfTheCurrentLayer) {
    makeCanvas(3, 2);
    // The low bytes are set so that rounding would show: 0x12FF must become 0x12, not 0x13.
    pixel(2, 1, 1) = Pixel64{0x12FF, 0x3400, 0x56AB, 0x7801};
    PLX_IPLAllocSrcBuffer32();
    ASSERT_TRUE(work().source32);
    EXPECT_EQ(work().source32.bytes, 3u * 2 * 4);
    // Rows are packed without padding: pixel (1, 1) on a canvas 3 wide is pixel 4, so it starts at
    // byte 16 here and at byte 12 in the 24-bit buffer.
    const uint8_t *p = work().source32.get() + (1 * 3 + 1) * 4;
    EXPECT_EQ(p[0], 0x12);
    EXPECT_EQ(p[1], 0x34);
    EXPECT_EQ(p[2], 0x56);
    EXPECT_EQ(p[3], 0x78);
    PLX_IPLAllocSrcBuffer24();
    ASSERT_TRUE(work().source24);
    EXPECT_EQ(work().source24.bytes, 3u * 2 * 3);
    const uint8_t *q = work().source24.get() + (1 * 3 + 1) * 3;
    EXPECT_EQ(q[0], 0x12);
    EXPECT_EQ(q[2], 0x56);
    PLX_ToolAllocSrcBuffer32();
    ASSERT_TRUE(work().toolSource32);
    EXPECT_EQ(work().toolSource32.get()[(1 * 3 + 1) * 4 + 3], 0x78);
}

TEST_F(WorkBuffersTest, AllocatingTwiceKeepsTheBufferAndRefillsIt) {
    makeCanvas(3, 2);
    PLX_IPLAllocSrcBuffer32();
    const uint8_t *first = work().source32.get();
    pixel(2, 0, 0) = Pixel64{0xAA00, 0, 0, 0xFF00};
    PLX_IPLAllocSrcBuffer32();
    // An allocation of the same size keeps the address, so a pointer fetched earlier still refers
    // to the live buffer, now with new content.
    EXPECT_EQ(work().source32.get(), first);
    EXPECT_EQ(work().source32.get()[0], 0xAA);
    pixel(2, 0, 0) = Pixel64{0xBB00, 0, 0, 0xFF00};
    // The update call refills the existing buffer after a layer change without another allocation.
    PLX_IPLUpdateSrcBuffer32();
    EXPECT_EQ(work().source32.get()[0], 0xBB);
}

TEST_F(WorkBuffersTest, AnotherCanvasSizeReplacesTheBuffer) {
    makeCanvas(3, 2);
    PLX_IPLAllocWrkBuffer(0);
    PLX_ToolAllocDstBuffer32();
    PLX_IPLAllocDstBuffer32();
    PLX_IPLAllocDstBuffer24();
    // A new size frees the four image-processing buffers; the numbered and tool buffers stay
    // until their next allocation finds the wrong size.
    PLX_NewSize(nullptr, 5, 4, 32, 0);
    EXPECT_FALSE(work().destination32);
    EXPECT_FALSE(work().destination24);
    EXPECT_EQ(work().destination32.bytes, 0u);
    // The stale size is still 24 bytes although the canvas now needs 80, so code that uses these
    // buffers after a size change must allocate again first.
    EXPECT_EQ(work().numbered[0].bytes, 3u * 2 * 4);
    EXPECT_EQ(work().toolDestination32.bytes, 3u * 2 * 4);
    PLX_IPLAllocWrkBuffer(0);
    PLX_ToolAllocDstBuffer32();
    EXPECT_EQ(work().numbered[0].bytes, 5u * 4 * 4);
    EXPECT_EQ(work().toolDestination32.bytes, 5u * 4 * 4);
}

TEST_F(WorkBuffersTest, NumberedBuffersRefuseIndexesOutsideZeroToThree) {
    makeCanvas(2, 2);
    // Bad indexes must be ignored rather than clamped: -1 clamped to 0 would fill the first buffer
    // and fail the next check.
    for (int32_t index : {-1, 4, 100}) PLX_IPLAllocWrkBuffer(index);
    for (const WorkBuffer &buffer : work().numbered) EXPECT_FALSE(buffer);
    for (int32_t index = 0; index < 4; ++index) PLX_IPLAllocWrkBuffer(index);
    PLX_IPLFreeWrkBuffer32(4);
    PLX_IPLFreeWrkBuffer32(-1);
    for (const WorkBuffer &buffer : work().numbered) EXPECT_TRUE(buffer);
    // A valid index frees that buffer alone and also resets its byte count, which the allocation
    // compares with the wanted size.
    PLX_IPLFreeWrkBuffer32(2);
    EXPECT_FALSE(work().numbered[2]);
    EXPECT_EQ(work().numbered[2].bytes, 0u);
    PLX_IPLFreeAllWrkBuffer32();
    for (const WorkBuffer &buffer : work().numbered) EXPECT_FALSE(buffer);
}

TEST_F(WorkBuffersTest, FreesEveryBuffer) {
    makeCanvas(2, 2);
    PLX_IPLAllocSrcBuffer32();
    PLX_IPLAllocDstBuffer32();
    PLX_IPLAllocSrcBuffer24();
    PLX_IPLAllocDstBuffer24();
    PLX_ToolAllocSrcBuffer32();
    PLX_ToolAllocDstBuffer32();
    PLX_IPLFreeSrcBuffer32();
    PLX_IPLFreeDstBuffer32();
    PLX_IPLFreeSrcBuffer24();
    PLX_IPLFreeDstBuffer24();
    PLX_ToolFreeSrcBuffer32();
    PLX_ToolFreeDstBuffer32();
    for (const WorkBuffer *buffer : {&work().source32, &work().destination32, &work().source24,
                                     &work().destination24, &work().toolSource32, &work().toolDestination32}) {
        EXPECT_FALSE(*buffer);
        EXPECT_EQ(buffer->bytes, 0u);
    }
}

TEST_F(WorkBuffersTest, SetCopiesTheWholeCanvasAndNeedsBothSides) {
    makeCanvas(2, 2);
    // 2 x 2 pixels of 4 bytes make 16, and the values 1 to 16 all differ, so a shifted or partial
    // copy cannot pass.
    std::vector<uint8_t> data(16);
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i + 1);
    PLX_IPLSetSrcBuffer32(data.data());  // no buffer yet: nothing
    EXPECT_FALSE(work().source32);
    PLX_IPLAllocSrcBuffer32();
    PLX_IPLAllocDstBuffer32();
    PLX_IPLSetSrcBuffer32(data.data());
    PLX_IPLSetDstBuffer32(data.data());
    EXPECT_EQ(std::memcmp(work().source32.get(), data.data(), 16), 0);
    EXPECT_EQ(std::memcmp(work().destination32.get(), data.data(), 16), 0);
    // A null source is ignored and the bytes copied earlier remain.
    PLX_IPLSetSrcBuffer32(nullptr);
    EXPECT_EQ(std::memcmp(work().source32.get(), data.data(), 16), 0);
}

TEST_F(WorkBuffersTest, MaskCutsTheSourceAlphaOnlyWhenEnabled) {
    makeCanvas(2, 1);
    // Alpha 0xC8 is 200, so the half-open mask level below gives 200 x 128 / 256 = 100 in byte 7,
    // the alpha of the second pixel.
    fill(2, Pixel64{0, 0, 0, 0xC800});
    PLX_IPLAllocSrcBuffer32();
    maskPlane().levels[0] = 0;
    maskPlane().levels[1] = 0x7F00;  // h = 127: alpha x 128 / 256
    maskPlane().enabled = false;
    // The disabled case runs first because applying the mask changes the source buffer in place.
    PLX_ApplyMaskToAlpha_IPLSrcRGBA();
    EXPECT_EQ(work().source32.get()[3], 0xC8);
    maskPlane().enabled = true;
    PLX_ApplyMaskToAlpha_IPLSrcRGBA();
    EXPECT_EQ(work().source32.get()[3], 0);
    EXPECT_EQ(work().source32.get()[7], 100);
}

TEST_F(WorkBuffersTest, FailedAllocationReportsItsMessage) {
    // Lambdas without captures convert to plain function pointers, so calls with and without an
    // index fit the same table.
    const struct {
        void (*call)();
        const char *message;
    } cases[] = {
        {[] { PLX_IPLAllocWrkBuffer(1); }, "IPLAllocWrkBuffer32 Excpt"},
        {[] { PLX_IPLAllocSrcBuffer32(); }, "IPLAllocSrcBuffer32 Excpt"},
        {[] { PLX_IPLAllocDstBuffer32(); }, "IPLAllocDstBuffer32 Excpt"},
        {[] { PLX_IPLAllocSrcBuffer24(); }, "IPLAllocSrcBuffer24 Excpt"},
        {[] { PLX_IPLAllocDstBuffer24(); }, "IPLAllocDstBuffer24 Excpt"},
        {[] { PLX_ToolAllocSrcBuffer32(); }, "ToolAllocSrcBuffer32 Excpt"},
        {[] { PLX_ToolAllocDstBuffer32(); }, "ToolAllocDstBuffer32 Excpt"},
    };
    // The odd size gives 84 bytes for four channels and 63 for three. The hook fails just those
    // two sizes, so allocations of other sizes still succeed.
    makeCanvas(7, 3);
    for (const auto &c : cases) {
        // Cleared for each case, so a message left by the previous one cannot satisfy the check.
        PLX_SetLastError("");
        setAllocationFailureHookForTesting([](size_t bytes) { return bytes == 7 * 3 * 4 || bytes == 7 * 3 * 3; });
        c.call();
        // The hook is removed before the checks, so it cannot disturb later allocations.
        setAllocationFailureHookForTesting(nullptr);
        EXPECT_STREQ(PLX_GetLastError(), c.message);
    }
    EXPECT_FALSE(work().source32);
}

TEST_F(WorkBuffersTest, NoCurrentLayerLeavesTheSourceUnfilled) {
    // The image is created without a layer. Allocation still succeeds because the size comes from
    // the canvas; the update and mask calls then only have to return without a layer to read.
    PLX_CreateImage(nullptr, 2, 2, 8, 0);
    PLX_IPLAllocSrcBuffer32();
    EXPECT_TRUE(work().source32);
    PLX_IPLUpdateSrcBuffer32();
    PLX_ApplyMaskToAlpha_IPLSrcRGBA();
}

TEST_F(WorkBuffersTest, SetGridBlursTheCurrentLayer) {
    PLX_IPLInit(0);
    makeCanvas(21, 21);
    fill(2, Pixel64{0, 0, 0, 0xFFFF});
    // One white pixel on opaque black, ten pixels from every border, shows the spread of the blur
    // without edge effects.
    pixel(2, 10, 10) = Pixel64{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    PLX_SetGrid(0);
    EXPECT_LT(pixel(2, 10, 10).r, 0xFFFF);
    EXPECT_GT(pixel(2, 12, 10).r, 0);
    EXPECT_EQ(pixel(2, 12, 10).r, pixel(2, 8, 10).r);  // symmetric
    EXPECT_EQ(pixel(2, 12, 10).a, 0xFFFF);
    // A constant layer stays constant.
    fill(2, Pixel64{0x4000, 0x8000, 0xC000, 0xFFFF});
    PLX_SetGrid(0);
    // The weights must add up to one, also near a border: (3, 17) lies three pixels from the left
    // and bottom edges.
    EXPECT_EQ(pixel(2, 3, 17), (Pixel64{0x4000, 0x8000, 0xC000, 0xFFFF}));
}

TEST_F(WorkBuffersTest, SetGridWithoutALayerDoesNothing) {
    PLX_CreateImage(nullptr, 2, 2, 8, 0);
    PLX_SetLastError("");
    PLX_SetGrid(0);
    EXPECT_STREQ(PLX_GetLastError(), "");
}

}  // namespace

namespace {

TEST_F(WorkBuffersTest, ImagingLibrariesStartAndEndRepeatedly) {
    for (int cycle = 0; cycle < 2; ++cycle) {
        PLX_IPLExit();
        PLX_IPLExit();  // a second end does nothing
        makeCanvas(4, 4);
        // With a uniform colour both resize filters must return exactly the same values, so the
        // final check can compare for equality.
        fill(2, Pixel64{widen8(30), widen8(60), widen8(90), 65280});
        PLX_IPLResize(6, 6, "Mitchell");  // starts the library again when needed
        EXPECT_EQ(slot(2).width, 6);
        PLX_IPLInit(0);
        PLX_IPLResize(5, 5, "Adaptive");
        EXPECT_EQ(slot(2).width, 5);
        EXPECT_EQ(pixel(2, 2, 2), (Pixel64{widen8(30), widen8(60), widen8(90), 65280}));
    }
}

TEST_F(WorkBuffersTest, AnEmptyCanvasHoldsNoBuffersAndReportsNothing) {
    PLX_CreateImage(nullptr, 0, 0, 8, 0);
    PLX_SetLastError("");
    PLX_IPLAllocSrcBuffer32();
    PLX_IPLAllocWrkBuffer(0);
    PLX_ToolAllocDstBuffer32();
    EXPECT_FALSE(work().source32);
    EXPECT_FALSE(work().numbered[0]);
    // Zero bytes is not treated as a failed allocation: the buffers stay empty and no message is
    // set.
    EXPECT_STREQ(PLX_GetLastError(), "");
}

}  // namespace
