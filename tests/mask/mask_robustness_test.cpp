// Every mask operation with no canvas, no current layer or null buffers does nothing.
#include <vector>

#include "mask_fixture.h"

namespace {
using MaskRobustness = MaskTest;

// Calls every operation that takes a buffer, with the given buffers (each large enough for a
// 4 x 4 canvas when not null).
void callEverything(uint8_t *bytes, uint16_t *levels16) {
    // Only GetMask64 is asserted in this function. For the rest the callers compare their buffers
    // afterwards, so an operation that writes with no canvas shows up there, while a null call
    // need only return.
    PLX_ClearMask(0, 0, 0);
    PLX_InvertMask();
    PLX_GetMaskData16(levels16);
    PLX_SetMaskData16(levels16);
    EXPECT_EQ(PLX_GetMask64(0, 0), 0);
    PLX_GetMaskLineRLE(bytes, 0);
    PLX_PutMaskLineRLE(bytes, 0);
    PLX_SaveMask(bytes, 12);
    PLX_LoadMask(bytes, 12, 4, 4);
    PLX_CreateImageFromMask();
    PLX_CreateMaskFromImage();
    PLX_CreateMaskFromImageLuma();
    PLX_CreateMaskFromAlpha();
    for (int32_t kind : {0, 1, 2}) PLX_CreateAlphaFromMask(kind);
    PLX_CreateMaskFromRGBAImageColor(bytes, 0, 0, 0, 0);
    PLX_CreateMaskFromRGB24ImageColor(bytes, 0, 0, 0, 0);
    PLX_CreateMaskFromFloodMask(bytes, 0);
    PLX_CreateMaskFromDiff_RGBA32(bytes, bytes, 0);
    PLX_CreateMaskFromRGBAImageColorRange(bytes, 0, 0, 0, 100, 0);
    PLX_CreateMaskFromRGBAImageAlphaRange(bytes, 0, 100, 0);
    PLX_CreateMaskFromRGBAImageLuminanceRange(bytes, 0, 0, 0, 100, 0);
    PLX_CreateMaskFromRGBAImageHueRange(bytes, 0, 0, 0, 100, 0);
    PLX_CreateMaskFromRGBAImageHSLRange(bytes, 0, 0, 0, 1.0, 1.0, 1.0, 0);
    PLX_ApplyMaskToAlphaRect_RGBA32(bytes, 16, 0, 0, 3, 3);
    PLX_ApplyMaskToAlpha_RGBA32(bytes);
    PLX_CombineMask(bytes, 12, 0, 0, "Replace");
    PLX_ReplaceFromRGBAImageAlphaRange(bytes, 0, 100, 1, 2, 3, 4);
    // Step 12 is a row of four 3-byte pixels. A write would leave 0xFF, the high byte of 0xFFFF,
    // which stands out from the 0x55 the callers fill with.
    PLX_SetPixelRGB24(bytes, 12, 0, 0, 0xFFFF, 0xFFFF, 0xFFFF);
}

TEST_F(MaskRobustness, NoCanvasYet) {
    // Empties the last error first, so that the check at the end sees only what the calls of this
    // test set.
    PLX_SetLastError("");
    std::vector<uint8_t> bytes(4 * 4 * 4, 0x55);
    std::vector<uint16_t> levels16(16, 0x5555);
    callEverything(bytes.data(), levels16.data());
    // With null buffers there is nothing to compare: the pass shows that the calls return and that
    // GetMask64 still gives 0.
    callEverything(nullptr, nullptr);
    EXPECT_EQ(bytes, std::vector<uint8_t>(4 * 4 * 4, 0x55));
    EXPECT_EQ(levels16, std::vector<uint16_t>(16, 0x5555));
    // Flags and options need no canvas.
    PLX_SetMaskOptions(1, 2, 3, 4, 5, 6, 7);
    // These calls return nothing the test reads; the empty last error below is what shows they
    // were accepted.
    PLX_DisplayMask(1);
    PLX_EnableMask(1);
    PLX_SetMaskMakerOn();
    EXPECT_STREQ(PLX_GetLastError(), "");
}

// Unlike NoCanvasYet, a canvas has existed here, so anything still held from it after
// PLX_DeleteImage would be reached by these calls.
TEST_F(MaskRobustness, CanvasDeleted) {
    makeCanvas(4, 4);
    PLX_DeleteImage();
    std::vector<uint8_t> bytes(4 * 4 * 4, 0x55);
    std::vector<uint16_t> levels16(16, 0x5555);
    callEverything(bytes.data(), levels16.data());
    EXPECT_EQ(bytes, std::vector<uint8_t>(4 * 4 * 4, 0x55));
    EXPECT_EQ(levels16, std::vector<uint16_t>(16, 0x5555));
}

TEST_F(MaskRobustness, NullBuffersLeaveTheMask) {
    PLX_SetLastError("");
    makeCanvas(4, 4);
    // 1234 is neither 0 nor 65535, so a call that cleared or filled the mask by mistake would
    // change it.
    fillMask(1234);
    // ClearMask and InvertMask take no buffer: undo them around the null-buffer calls.
    PLX_InvertMask();
    PLX_InvertMask();
    // Taken after the two inversions, so the comparison at the end covers just the null-buffer
    // calls.
    const std::vector<uint16_t> before = levels();
    PLX_GetMaskData16(nullptr);
    PLX_SetMaskData16(nullptr);
    EXPECT_EQ(PLX_GetMaskLineRLE(nullptr, 0), 0);
    PLX_PutMaskLineRLE(nullptr, 0);
    PLX_SaveMask(nullptr, 12);
    PLX_LoadMask(nullptr, 12, 4, 4);
    PLX_CreateMaskFromRGBAImageColor(nullptr, 0, 0, 0, 0);
    PLX_CreateMaskFromRGB24ImageColor(nullptr, 0, 0, 0, 0);
    PLX_CreateMaskFromFloodMask(nullptr, 0);
    PLX_CreateMaskFromDiff_RGBA32(nullptr, nullptr, 0);
    PLX_CreateMaskFromRGBAImageColorRange(nullptr, 0, 0, 0, 100, 0);
    PLX_CreateMaskFromRGBAImageAlphaRange(nullptr, 0, 100, 0);
    PLX_CreateMaskFromRGBAImageLuminanceRange(nullptr, 0, 0, 0, 100, 0);
    PLX_CreateMaskFromRGBAImageHueRange(nullptr, 0, 0, 0, 100, 0);
    PLX_CreateMaskFromRGBAImageHSLRange(nullptr, 0, 0, 0, 1.0, 1.0, 1.0, 0);
    PLX_ApplyMaskToAlphaRect_RGBA32(nullptr, 16, 0, 0, 3, 3);
    PLX_ApplyMaskToAlpha_RGBA32(nullptr);
    PLX_CombineMask(nullptr, 12, 0, 0, "Replace");
    PLX_ReplaceFromRGBAImageAlphaRange(nullptr, 0, 100, 1, 2, 3, 4);
    PLX_SetPixelRGB24(nullptr, 12, 0, 0, 0xFFFF, 0xFFFF, 0xFFFF);
    EXPECT_EQ(levels(), before);
    EXPECT_STREQ(PLX_GetLastError(), "");
}

TEST_F(MaskRobustness, NoCurrentLayer) {
    // Built by hand because makeCanvas leaves layer 2 current: the resize test below works on that
    // layer without selecting it.
    PLX_CreateImage(nullptr, 4, 4, 8, 0);
    ASSERT_EQ(PLX_CreateLayer(2, 4, 4), 1);  // exists, but is not selected
    // Layer and mask hold different values, so a copy in either direction would show: 65280 would
    // turn up in the mask, or the layer's pixels would move away from 65280.
    fill(2, {65280, 65280, 65280, 65280});
    fillMask(1234);
    PLX_CreateImageFromMask();
    PLX_CreateMaskFromImage();
    PLX_CreateMaskFromImageLuma();
    PLX_CreateMaskFromAlpha();
    for (int32_t kind : {0, 1, 2}) PLX_CreateAlphaFromMask(kind);
    // The mask holds 1234 at this point, yet the read gives 0: PLX_GetMask64 needs a current layer
    // as well as a canvas.
    EXPECT_EQ(PLX_GetMask64(0, 0), 0);
    for (uint16_t v : levels()) EXPECT_EQ(v, 1234);
    EXPECT_EQ(pixel(2, 3, 3), (Pixel64{65280, 65280, 65280, 65280}));

    // Selected, then its pixels released: still no current layer to work on.
    PLX_SetLayer(2);
    PLX_DeleteLayer(2);
    PLX_CreateImageFromMask();
    PLX_CreateMaskFromImage();
    PLX_CreateMaskFromAlpha();
    PLX_CreateAlphaFromMask(0);
    // Only the mask can be checked now, because the layer's pixels are gone.
    for (uint16_t v : levels()) EXPECT_EQ(v, 1234);
}

TEST_F(MaskRobustness, LayerLargerThanTheCanvasAfterAResize) {
    makeCanvas(6, 6);
    fill(2, {0, 0, 0, 500});
    PLX_NewSize(nullptr, 3, 2, 32, 0);  // the layer stays 6 x 6 until the host re-creates it
    PLX_CreateMaskFromAlpha();
    // The mask has the new canvas size, 3 x 2, and takes its levels from the part of the layer
    // that lies under it.
    for (uint16_t v : levels()) EXPECT_EQ(v, 500);
    // A mask of 0 makes the next call write alpha 65535, so written pixels differ from the 500 the
    // layer was filled with.
    PLX_ClearMask(0, 0, 0);
    PLX_CreateAlphaFromMask(0);
    // Pixel (2, 1) is the last one inside the 3 x 2 canvas; (3, 1) and (0, 2) are the first column
    // and row outside. The layer must be stepped by its own width of 6: stepping by 3 would put
    // canvas pixel (2, 1) at index 5, which is layer pixel (5, 0), and leave (2, 1) at 500.
    EXPECT_EQ(pixel(2, 2, 1).a, 65535);
    EXPECT_EQ(pixel(2, 3, 1).a, 500);
    EXPECT_EQ(pixel(2, 0, 2).a, 500);
}

}  // namespace
