// Null buffers, missing layers and missing canvases: every transfer does nothing and survives.
#include <functional>

#include "transfer_fixture.h"

namespace {

// Pairs a transfer with its name so that a loop over many calls can report which one failed.
struct Call {
    const char *name;
    std::function<int32_t()> run;  // the call's result, 0 for calls without one
};

// Wraps a call without a result so that it returns 0, which lets one list hold both kinds and one
// comparison check them. The callable is captured by copy, because the wrapper outlives the
// argument it was made from.
template <class F>
std::function<int32_t()> noResult(F f) {
    return [f] {
        f();
        return int32_t(0);
    };
}

// Every transfer with its buffers null; slot arguments name slot 2 (present) so only the buffer
// is missing.
std::vector<Call> callsWithNullBuffers() {
    // Sizes and steps match a 3 x 2 canvas: a row is 9 bytes for 24-bit pixels, 12 for 32-bit and
    // 24 for 64-bit ones. With everything else valid, the null pointer is the only reason to do
    // nothing.
    return {
        {"Load", noResult([] { PLX_Load(nullptr, 12, 3, 2); })},
        {"LoadRGB24", noResult([] { PLX_LoadRGB24(nullptr, 9, 1); })},
        {"LoadRGB24ToAlpha", noResult([] { PLX_LoadRGB24ToAlpha(nullptr, 9, 1); })},
        {"LoadRGBA32Layer", noResult([] { PLX_LoadRGBA32Layer(nullptr, 12, 2, 0, 0, 3, 2, 1); })},
        {"LoadRGBA32", noResult([] { PLX_LoadRGBA32(nullptr, 12, 0); })},
        {"LoadRGBA32Into", noResult([] { PLX_LoadRGBA32Into(nullptr, 12, 2, 0, 0, 3, 2); })},
        {"LoadRGBA32LayerCompressed", noResult([] { PLX_LoadRGBA32LayerCompressed(nullptr, 0, 100, 2); })},
        {"SetRGBA64Layer", noResult([] { PLX_SetRGBA64Layer(nullptr, 24, 2); })},
        {"SetLayerData", noResult([] { PLX_SetLayerData(nullptr, 2); })},
        {"PutRGBA32LayerLineRLE", noResult([] { PLX_PutRGBA32LayerLineRLE(nullptr, 2, 0); })},
        {"GetRGBA32Layer", noResult([] { PLX_GetRGBA32Layer(nullptr, 12, 2); })},
        {"GetRGBA32", noResult([] { PLX_GetRGBA32(nullptr, 12); })},
        {"GetRGB24", noResult([] { PLX_GetRGB24(nullptr, 9); })},
        {"GetRGB24Layer", noResult([] { PLX_GetRGB24Layer(nullptr, 9, 2); })},
        {"GetRGB24FromAlpha", noResult([] { PLX_GetRGB24FromAlpha(nullptr, 9); })},
        {"GetRGBA64LayerRect", noResult([] { PLX_GetRGBA64LayerRect(nullptr, 24, 2, 0, 0, 3, 2); })},
        {"GetRGBA64Layer", noResult([] { PLX_GetRGBA64Layer(nullptr, 24, 2); })},
        {"GetLayerData", noResult([] { PLX_GetLayerData(nullptr, 2); })},
        {"GetRGBA32LayerCompressed", [] { return PLX_GetRGBA32LayerCompressed(nullptr, 0, 100, 2, 6); }},
        {"GetRGBA32LayerLineRLE", [] { return PLX_GetRGBA32LayerLineRLE(nullptr, 2, 0); }},
        {"RGBA64RectToRGBA32", noResult([] {
             // With two buffers each one is null in turn while the other is a real one-pixel
             // buffer, so a check of only one pointer would not be enough.
             uint8_t d[4];
             const uint16_t s[4] = {};
             PLX_RGBA64RectToRGBA32(nullptr, 0, 0, 1, 1, 3, 0, d);
             PLX_RGBA64RectToRGBA32(s, 0, 0, 1, 1, 3, 0, nullptr);
         })},
        {"RGBA64RectToRGBA24", noResult([] {
             // Three bytes are enough for the one 24-bit pixel this conversion would write.
             uint8_t d[3];
             const uint16_t s[4] = {};
             PLX_RGBA64RectToRGBA24(nullptr, 0, 0, 1, 1, 3, 0, d);
             PLX_RGBA64RectToRGBA24(s, 0, 0, 1, 1, 3, 0, nullptr);
         })},
        {"GetRGB24FromRGBA64Rect", noResult([] {
             // The destination and its step come first here, then the source and its step, the
             // reverse of the two conversions above.
             uint8_t d[3];
             const uint16_t s[4] = {};
             PLX_GetRGB24FromRGBA64Rect(nullptr, 3, s, 8, 0, 0, 1, 1);
             PLX_GetRGB24FromRGBA64Rect(d, 3, nullptr, 8, 0, 0, 1, 1);
         })},
        {"GetRGB24FromRGBA64", noResult([] { PLX_GetRGB24FromRGBA64(nullptr, 9, nullptr, 24); })},
        {"GetRGBA32FromRGBA64Rect", noResult([] { PLX_GetRGBA32FromRGBA64Rect(nullptr, 4, nullptr, 8, 0, 0, 1, 1); })},
        {"GetRGBA32FromRGBA64", noResult([] { PLX_GetRGBA32FromRGBA64(nullptr, 12, 3, 2, nullptr, 24); })},
        {"RGBAlphaToRGB", noResult([] { PLX_RGBAlphaToRGB(nullptr, 3, 2, nullptr); })},
        {"RGBToRGBAlpha", noResult([] { PLX_RGBToRGBAlpha(nullptr, 3, 2, nullptr); })},
        {"RGBToRGBA", noResult([] { PLX_RGBToRGBA(nullptr, 3, 2, nullptr); })},
        {"RGBAToRGB", noResult([] { PLX_RGBAToRGB(nullptr, 3, 2, nullptr); })},
        {"ClearRGBA64", noResult([] { PLX_ClearRGBA64(nullptr, 24, 1, 2, 3, 4); })},
        {"ClearRGBA32", noResult([] { PLX_ClearRGBA32(nullptr, 12, 1, 2, 3, 4); })},
        {"ClearRGBA32Buf", noResult([] { PLX_ClearRGBA32Buf(nullptr, 3, 2, 1, 2, 3, 4); })},
        {"AdjustRGBA32PreFilter", noResult([] { PLX_AdjustRGBA32PreFilter(nullptr, 3, 2); })},
        {"AdjustRGBA32PostFilter", noResult([] { PLX_AdjustRGBA32PostFilter(nullptr, 3, 2); })},
        {"AdjustRGBA64PreFilter", noResult([] { PLX_AdjustRGBA64PreFilter(nullptr, 3, 2); })},
        {"AdjustRGBA64PostFilter", noResult([] { PLX_AdjustRGBA64PostFilter(nullptr, 3, 2); })},
        {"AdjustRGBA32ForAlphaComp", noResult([] { PLX_AdjustRGBA32ForAlphaComp(1, nullptr); })},
        {"AdjustRGBA32ByMaskAndTexture", noResult([] { PLX_AdjustRGBA32ByMaskAndTexture(nullptr, 3, 2); })},
        {"AdjustRGBA32RectByMaskAndTexture", noResult([] { PLX_AdjustRGBA32RectByMaskAndTexture(nullptr, 0, 0, 3, 2); })},
        {"GetRGBAAt", [] { return PLX_GetRGBAAt(0, 0, nullptr); }},
        {"GetColorAt", [] { return PLX_GetColorAt(0, 0, nullptr); }},
    };
}

// Every operation on the current layer, or on slot `n`, with valid host buffers.
std::vector<Call> callsOnLayers(int32_t n) {
    // Both buffers are static because the returned calls use them after this function has ended.
    // They are larger than a 3 x 2 image needs, and the Get calls overwrite them, so later calls
    // may read what earlier ones wrote.
    static std::vector<uint8_t> bytes(3 * 2 * 8 + 64, 0x5A);
    static std::vector<uint16_t> wide(3 * 2 * 4 + 32, 0x5A5A);
    // Calls without a slot argument work on the current layer, so the caller must set that up as
    // well as n. CopyLayerData also uses slot n + 1, in both directions. The single-pixel queries
    // are joined with |, so one non-zero answer makes the whole result non-zero.
    return {
        {"Load", noResult([] { PLX_Load(bytes.data(), 9, 3, 2); })},
        {"LoadRGB24", noResult([] { PLX_LoadRGB24(bytes.data(), 9, 1); })},
        {"LoadRGB24ToAlpha", noResult([] { PLX_LoadRGB24ToAlpha(bytes.data(), 9, 0); })},
        {"LoadRGBA32Layer", noResult([n] { PLX_LoadRGBA32Layer(bytes.data(), 12, n, 0, 0, 3, 2, 1); })},
        {"LoadRGBA32", noResult([] { PLX_LoadRGBA32(bytes.data(), 12, 1); })},
        {"LoadRGBA32Into", noResult([n] { PLX_LoadRGBA32Into(bytes.data(), 12, n, 0, 0, 3, 2); })},
        {"LoadRGBA32LayerCompressed", noResult([n] { PLX_LoadRGBA32LayerCompressed(bytes.data(), 0, 20, n); })},
        {"SetRGBA64Layer", noResult([n] { PLX_SetRGBA64Layer(wide.data(), 24, n); })},
        {"SetLayerData", noResult([n] { PLX_SetLayerData(wide.data(), n); })},
        {"CopyLayerData", noResult([n] { PLX_CopyLayerData(n, n + 1); PLX_CopyLayerData(n + 1, n); })},
        {"PutRGBA32LayerLineRLE", noResult([n] { PLX_PutRGBA32LayerLineRLE(bytes.data(), n, 0); })},
        {"GetRGBA32Layer", noResult([n] { PLX_GetRGBA32Layer(bytes.data(), 12, n); })},
        {"GetRGBA32", noResult([] { PLX_GetRGBA32(bytes.data(), 12); })},
        {"GetRGB24", noResult([] { PLX_GetRGB24(bytes.data(), 9); })},
        {"GetRGB24Layer", noResult([n] { PLX_GetRGB24Layer(bytes.data(), 9, n); })},
        {"GetRGB24FromAlpha", noResult([] { PLX_GetRGB24FromAlpha(bytes.data(), 9); })},
        {"GetRGBA64LayerRect", noResult([n] { PLX_GetRGBA64LayerRect(wide.data(), 24, n, 0, 0, 3, 2); })},
        {"GetRGBA64Layer", noResult([n] { PLX_GetRGBA64Layer(wide.data(), 24, n); })},
        {"GetLayerData", noResult([n] { PLX_GetLayerData(wide.data(), n); })},
        {"GetRGBA32LayerCompressed", [n] { return PLX_GetRGBA32LayerCompressed(bytes.data(), 0, int32_t(bytes.size()), n, 6); }},
        {"GetRGBA32LayerLineRLE", [n] { return PLX_GetRGBA32LayerLineRLE(bytes.data(), n, 0); }},
        {"Clear", noResult([] { PLX_Clear(1, 2, 3, 4); })},
        {"ClearLayer", noResult([n] { PLX_ClearLayer(n, 1, 2, 3, 4); })},
        {"ClearMasked", noResult([] { PLX_ClearMasked(1, 2, 3, 4); })},
        {"ClearMaskedAlpha", noResult([] { PLX_ClearMaskedAlpha(1, 2, 3, 4); })},
        {"Get*64", [] { return PLX_GetRed64(0, 0) | PLX_GetGreen64(0, 0) | PLX_GetBlue64(0, 0) | PLX_GetAlpha64(0, 0); }},
        {"GetRGBAAt*", [n] { return PLX_GetRGBAAtSurface(0, 0) | PLX_GetRGBAAtLayer(0, 0, n); }},
        {"GetColorAt*", [n] { return PLX_GetColorAtSurface(0, 0) | PLX_GetColorAtLayer(0, 0, n); }},
    };
}

}  // namespace

TEST_F(TransferTest, NullBuffersDoNothing) {
    makeCanvas(3, 2);
    const Pixel64 before = {1, 2, 3, 4};
    // The four channels differ and none is 0, so a clear, a swap of channels or an alpha change
    // would be noticed.
    fill(2, before);
    for (const Call &call : callsWithNullBuffers()) {
        SCOPED_TRACE(call.name);
        EXPECT_EQ(call.run(), 0);
        // The pixels are compared after every call and not once at the end, so that the trace
        // names the call that changed them.
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 3; ++x) ASSERT_EQ(pixel(2, x, y), before);
    }
}

TEST_F(TransferTest, NoCurrentLayerOrEmptySlotsDoNothing) {
    // The canvas exists, slot 2 is chosen and then deleted; slot 5 never existed.
    makeCanvas(3, 2);
    // Slot 2 was current, so the calls without a slot argument now have no layer to work on, while
    // those with one get the empty slots 5 and 6.
    PLX_DeleteLayer(2);
    // The background in slot 1 still exists. Its colour is noted so that the check after the loop
    // can tell whether a call fell back to it.
    const Pixel64 white = pixel(1, 0, 0);
    for (const Call &call : callsOnLayers(5)) EXPECT_EQ(call.run(), 0) << call.name;
    EXPECT_EQ(pixel(1, 2, 1), white);

    // A canvas with no layer ever chosen.
    resetEngineForTest();
    // A canvas created this way has no current layer, which is a different state from a current
    // layer that was deleted. Slots 7 and 8 are empty here.
    PLX_CreateImage(nullptr, 3, 2, 8, 0);
    for (const Call &call : callsOnLayers(7)) EXPECT_EQ(call.run(), 0) << call.name;
}

TEST_F(TransferTest, NoCanvasDoesNothing) {
    // After the canvas is gone (no mask, no back buffer, no layers).
    makeCanvas(3, 2);
    // Both lists run again without a canvas, so the calls cannot take a size from it. Slot 2,
    // which callsOnLayers(2) names, is gone as well.
    PLX_DeleteImage();
    for (const Call &call : callsOnLayers(2)) EXPECT_EQ(call.run(), 0) << call.name;
    for (const Call &call : callsWithNullBuffers()) EXPECT_EQ(call.run(), 0) << call.name;
    EXPECT_EQ(PLX_GetColorAtUnderLayer(0, 0), 0);
    EXPECT_EQ(PLX_GetColorAtHistory(0, 0), 0);
    // Only returning from this call matters here; its value is not compared.
    PLX_GetColorAtMerged(0, 0);
}

TEST_F(TransferTest, LayersSmallerThanTheCanvasAreNeverOverrun) {
    // Canvas-sized transfers into a 2 x 1 layer on a 3 x 2 canvas touch only the layer's pixels.
    makeCanvas(3, 2);
    // This replaces the canvas-sized layer in slot 2 by one of 2 x 1, while the calls still pass
    // steps and sizes for 3 x 2.
    ASSERT_EQ(PLX_CreateLayer(2, 2, 1), 1);
    // The current layer is pointed at the new slot by hand, so that calls without a slot argument
    // use the small layer too.
    layerTable().currentSlot = &slot(2);
    // The results are not compared with 0 as in the other tests: with a layer present, the line
    // and compression calls may return a size.
    for (const Call &call : callsOnLayers(2)) call.run();
    EXPECT_EQ(slot(2).width, 2);
}

TEST_F(TransferTest, LayersLargerThanTheCanvasAreWalkedOverTheCanvas) {
    makeCanvas(2, 2);
    ASSERT_EQ(PLX_CreateLayer(2, 4, 3), 1);
    layerTable().currentSlot = &slot(2);
    // The source has just the canvas's 2 x 2 pixels, 12 bytes in rows of 6. A walk over the
    // layer's 4 x 3 would read past its end.
    std::vector<uint8_t> rgb(2 * 2 * 3, 0x10);
    PLX_LoadRGB24(rgb.data(), 6, 1);
    EXPECT_EQ(pixel(2, 1, 1).r, 0x1000);
    // Column 2 belongs to the layer but lies past the right edge of the canvas, so the load does
    // not reach it.
    EXPECT_EQ(pixel(2, 2, 1).r, 0);
    // A masked load over the whole larger layer: the part past the canvas has no mask level and
    // takes the source as is.
    setMaskLevels(0);
    // This source has the layer's size, 4 x 3 pixels in rows of 16 bytes, because the call is
    // given a rectangle of its own and is not limited to the canvas.
    std::vector<uint8_t> rgba = rgba32Image(4, 3, {9, 9, 9, 9});
    PLX_LoadRGBA32Layer(rgba.data(), 16, 2, 0, 0, 4, 3, 1);
    // Pixel (1, 1) lies on the canvas, where mask level 0 holds the load back: alpha stays 0 and
    // does not become 9 << 8. Pixel (3, 2) lies past the canvas and is written in full.
    EXPECT_EQ(pixel(2, 1, 1).a, 0);
    EXPECT_EQ(pixel(2, 3, 2), (Pixel64{9 << 8, 9 << 8, 9 << 8, 9 << 8}));
}
