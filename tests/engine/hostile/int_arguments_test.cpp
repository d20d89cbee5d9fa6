// Every export whose arguments are numbers, with each argument in turn at every hostile integer
// while the others stay ordinary; after each call the engine paints a dab, renders, merges, picks
// paint up and undoes, so a value that was only stored is also used. Nothing may crash, overflow or
// convert out of range (the sanitizer build traps each of these).
#include <array>

#include "sweep.h"

namespace hostile {
namespace {

// One row of the table. The length of `ordinary` decides how many arguments are swept, and `call`
// gets a bare pointer to a copy of it, so it must not index past that length. The name only labels
// the trace, so two rows may share it.
struct NumberCall {
    const char *name;
    std::vector<int32_t> ordinary;  // one ordinary value per argument
    std::function<void(const int32_t *a)> call;
};

std::vector<NumberCall> numberCalls() {
    // The first row takes the sizes modulo 10001, which keeps them within -10000 to 10000:
    // INT32_MAX becomes 8921 and negatives keep their sign. The second row passes the same
    // arguments raw. Seam carving is bounded to -63 to 63 in the same way, which leaves its
    // ordinary 40 and 48 as they are. The first PLX_SetScale row sends one value through both the
    // integer and the float parameter, the second through the float alone.
    return {
        {"PLX_CreateLayer", {3, 48, 48}, [](const int32_t *a) { PLX_CreateLayer(a[0], a[1] % 10001, a[2] % 10001); }},
        {"PLX_CreateLayer", {3, 48, 48}, [](const int32_t *a) { PLX_CreateLayer(a[0], a[1], a[2]); }},
        {"PLX_DeleteLayer", {3}, [](const int32_t *a) { PLX_DeleteLayer(a[0]); }},
        {"PLX_SetLayer", {1}, [](const int32_t *a) { PLX_SetLayer(a[0]); }},
        {"PLX_SwapLayers", {1, 2}, [](const int32_t *a) { PLX_SwapLayers(a[0], a[1]); }},
        {"PLX_SetLayerOptions",
         {2, 1, 0, 100},
         [](const int32_t *a) { PLX_SetLayerOptions(a[0], a[1], a[2], a[3], "Multiply"); }},
        {"PLX_SetLayerOptions",
         {2, 1, 1, 50},
         [](const int32_t *a) { PLX_SetLayerOptions(a[0], a[1], a[2], a[3], "Alpha Smooth Lum4 Chrome"); }},
        {"PLX_SetAlphaLayerOpacity", {100}, [](const int32_t *a) { PLX_SetAlphaLayerOpacity(a[0]); }},
        {"PLX_SetTracingMode", {1}, [](const int32_t *a) { PLX_SetTracingMode(a[0]); }},
        {"PLX_CreatePaintLayer", {100, 100}, [](const int32_t *a) { PLX_CreatePaintLayer(a[0], a[1], "Screen"); }},
        {"PLX_SetPaintLayerExtents",
         {0, 0, 48, 48},
         [](const int32_t *a) {
             // The engine is reset before every call, so a row that needs a paint layer has to
             // make it here, with ordinary values, before the hostile ones arrive.
             PLX_CreatePaintLayer(100, 100, "Normal");
             PLX_SetPaintLayerExtents(a[0], a[1], a[2], a[3]);
         }},
        {"PLX_SwapPaintLayer",
         {2},
         [](const int32_t *a) {
             PLX_CreatePaintLayer(100, 100, "Normal");
             PLX_SwapPaintLayer(a[0]);
         }},
        {"PLX_InvertAlpha", {2}, [](const int32_t *a) { PLX_InvertAlpha(a[0]); }},
        {"PLX_SetColorAlpha", {10, 20, 30}, [](const int32_t *a) { PLX_SetColorAlpha(a[0], a[1], a[2]); }},
        {"PLX_SetLayerAlpha", {2, 30000}, [](const int32_t *a) { PLX_SetLayerAlpha(a[0], a[1]); }},
        {"PLX_NormalizeLayerAlpha", {2}, [](const int32_t *a) { PLX_NormalizeLayerAlpha(a[0]); }},
        {"PLX_CreateBlobFromImage", {2, 1}, [](const int32_t *a) { PLX_CreateBlobFromImage(a[0], a[1]); }},
        {"PLX_CreateTexture", {2}, [](const int32_t *a) { PLX_CreateTexture(a[0]); }},
        {"PLX_CopyLayerData", {1, 2}, [](const int32_t *a) { PLX_CopyLayerData(a[0], a[1]); }},
        {"PLX_Clear", {1, 2, 3, 4}, [](const int32_t *a) { PLX_Clear(a[0], a[1], a[2], a[3]); }},
        {"PLX_ClearLayer", {2, 1, 2, 3, 4}, [](const int32_t *a) { PLX_ClearLayer(a[0], a[1], a[2], a[3], a[4]); }},
        {"PLX_ClearMasked",
         {1, 2, 3, 4},
         [](const int32_t *a) {
             // 30000 lies between the ends of the 16-bit mask range, so the hostile colour meets
             // partial coverage and not only fully open or fully closed pixels.
             PLX_ClearMask(30000, 30000, 30000);
             PLX_ClearMasked(a[0], a[1], a[2], a[3]);
         }},
        {"PLX_ClearMaskedAlpha",
         {1, 2, 3, 4},
         [](const int32_t *a) {
             PLX_ClearMask(30000, 30000, 30000);
             PLX_ClearMaskedAlpha(a[0], a[1], a[2], a[3]);
         }},
        {"PLX_GetRGBAAtLayer", {5, 5, 2}, [](const int32_t *a) { PLX_GetRGBAAtLayer(a[0], a[1], a[2]); }},
        {"PLX_GetColorAtLayer", {5, 5, 2}, [](const int32_t *a) { PLX_GetColorAtLayer(a[0], a[1], a[2]); }},
        {"PLX_GetColorAtMerged", {5, 5}, [](const int32_t *a) { PLX_GetColorAtMerged(a[0], a[1]); }},
        {"PLX_SetScale", {2}, [](const int32_t *a) { PLX_SetScale(a[0], float(a[0])); }},
        {"PLX_SetScale", {1}, [](const int32_t *a) { PLX_SetScale(1, float(a[0])); }},
        {"PLX_SetViewSize", {48, 48}, [](const int32_t *a) { PLX_SetViewSize(a[0], a[1]); }},
        {"PLX_SetTransCheckerColor", {100, 200}, [](const int32_t *a) { PLX_SetTransCheckerColor(a[0], a[1]); }},
        {"PLX_MergeLayer", {2, 1}, [](const int32_t *a) { PLX_MergeLayer(a[0], a[1]); }},
        {"PLX_MergePaintLayer",
         {2},
         [](const int32_t *a) {
             PLX_CreatePaintLayer(100, 100, "Normal");
             // The dab comes between creation and merge, so that paint has been applied before the
             // hostile layer number is used.
             PLX_DrawDabGrit(24, 24, 0xFF00, 0, 0);
             PLX_MergePaintLayer(a[0]);
         }},
        {"PLX_SaveUndoBuffer", {1, 1}, [](const int32_t *a) { PLX_SaveUndoBuffer(a[0], a[1]); }},
        {"PLX_SaveUndoBackBuffer", {2}, [](const int32_t *a) { PLX_SaveUndoBackBuffer(a[0]); }},
        {"PLX_ReduceUndo", {100}, [](const int32_t *a) { PLX_ReduceUndo(a[0]); }},
        {"PLX_SetUndoLevels", {5}, [](const int32_t *a) { PLX_SetUndoLevels(a[0]); }},
        {"PLX_SetUndoMB", {50}, [](const int32_t *a) { PLX_SetUndoMB(a[0]); }},
        {"PLX_SetMaskOptions",
         {1, 2, 3, 4, 5, 6, 0},
         [](const int32_t *a) { PLX_SetMaskOptions(a[0], a[1], a[2], a[3], a[4], a[5], a[6]), PLX_DisplayMask(1); }},
        {"PLX_ClearMask", {30000, 30000, 30000}, [](const int32_t *a) { PLX_ClearMask(a[0], a[1], a[2]); }},
        {"PLX_CreateAlphaFromMask", {1}, [](const int32_t *a) { PLX_CreateAlphaFromMask(a[0]); }},
        {"PLX_IPLAllocWrkBuffer", {1}, [](const int32_t *a) { PLX_IPLAllocWrkBuffer(a[0]); }},
        {"PLX_IPLResize", {40, 40}, [](const int32_t *a) { PLX_IPLResize(a[0], a[1], "Bicubic"); }},
        {"PLX_IPLResizePage",
         {40, 40, 1, 2, 3},
         [](const int32_t *a) { PLX_IPLResizePage(a[0], a[1], "TL", a[2], a[3], a[4]); }},
        {"PLX_IPLSeamCarvingRGBA", {40, 48}, [](const int32_t *a) { PLX_IPLSeamCarvingRGBA(a[0] % 64, a[1] % 64, 0); }},
        {"PLX_IPLCrop", {2, 2, 40, 40}, [](const int32_t *a) { PLX_IPLCrop(a[0], a[1], a[2], a[3]); }},
        {"PLX_IPLPan",
         {3, 3, 1, 1, 2, 3, 4, 1},
         [](const int32_t *a) {
             // Both buffers are requested inside the row because the reset comes before it; the
             // pan would otherwise run without these two allocations.
             PLX_IPLAllocSrcBuffer32();
             PLX_IPLAllocDstBuffer32();
             PLX_IPLPan(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
         }},
        {"PLX_IPLPhotoPop",
         {500, 60, 1},
         [](const int32_t *a) {
             PLX_IPLAllocSrcBuffer32();
             PLX_IPLAllocDstBuffer32();
             PLX_IPLPhotoPop(a[0], a[1], a[2]);
         }},
        {"PLX_SetColor", {10, 20, 30}, [](const int32_t *a) { PLX_SetColor(a[0], a[1], a[2]); }},
        {"PLX_SetColor16", {1000, 2000, 3000}, [](const int32_t *a) { PLX_SetColor16(a[0], a[1], a[2]); }},
        {"PLX_SetColorBanks",
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
         [](const int32_t *a) {
             PLX_SetColorBanks(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11]);
             // Set after the banks, so the hostile bank values are already stored when the mode
             // changes, and the dabs in useTheState follow both calls.
             PLX_SetMixMode(256, 128);
         }},
        {"PLX_SetBlendStrength", {128}, [](const int32_t *a) { PLX_SetBlendStrength(a[0]), PLX_SetBlendRemix(1); }},
        {"PLX_SetBlendPrimaryColorStrength",
         {64},
         [](const int32_t *a) {
             // The strength is given an ordinary 128 first, so the hostile primary colour strength
             // is the last blend setting stored before the dabs.
             PLX_SetBlendStrength(128);
             PLX_SetBlendPrimaryColorStrength(a[0]);
         }},
        {"PLX_SetSize", {16}, [](const int32_t *a) { PLX_SetSize(a[0]); }},
        {"PLX_SetScaleSize", {8}, [](const int32_t *a) { PLX_SetScaleSize(a[0]); }},
        {"PLX_SetDensity",
         {128},
         [](const int32_t *a) {
             // Replaces the plain tool of freshCanvas, whose settings after the first are zero,
             // with one that has several non-zero values. The density follows it, so it is the
             // last of the two to be stored.
             PLX_SetTool(1.0f, 2, 200, 200, 0, 0, 3, 0, 0, 0, 0, 0, 0, "", "", 0);
             PLX_SetDensity(a[0]);
         }},
        {"PLX_SetAlpha", {50}, [](const int32_t *a) { PLX_SetAlpha(a[0]); }},
        {"PLX_SetColorVary", {20}, [](const int32_t *a) { PLX_SetColorVary(a[0]); }},
        {"PLX_SetAlphaLevel", {30000}, [](const int32_t *a) { PLX_SetAlphaLevel(a[0]); }},
        {"PLX_SetRotateBrushMode", {1, 30}, [](const int32_t *a) { PLX_SetRotateBrushMode(a[0], a[1]); }},
        {"PLX_SetMixMode", {40, 128}, [](const int32_t *a) { PLX_SetMixMode(a[0], a[1]); }},
        {"PLX_SetMixMode", {295, 200}, [](const int32_t *a) { PLX_SetMixMode(a[0], a[1]), PLX_SetBlendStrength(100); }},
        {"PLX_SetPixColorVary", {30}, [](const int32_t *a) { PLX_SetPixColorVary(a[0]); }},
        {"PLX_SetPixLumVary", {30}, [](const int32_t *a) { PLX_SetPixLumVary(a[0]); }},
        {"PLX_SetBlendBufferCount",
         {3},
         [](const int32_t *a) { PLX_SetBlendBufferCount(a[0]), PLX_SelectBlendBuffer(a[0]); }},
        {"PLX_DoCopyBlendBufferMask",
         {24, 24, 128},
         [](const int32_t *a) {
             // Blend strength and the mask maker are switched on before the copy, so the hostile
             // position is tried with both in effect.
             PLX_SetBlendStrength(128);
             PLX_SetMaskMakerOn();
             PLX_DoCopyBlendBufferMask(a[0], a[1], a[2]);
         }},
        {"PLX_CopyBlendBufferLayer",
         {2, 24, 24, 128},
         [](const int32_t *a) {
             PLX_SetBlendStrength(128);
             PLX_CopyBlendBufferLayer(a[0], a[1], a[2], a[3]);
         }},
        {"PLX_MixBlendBufferLayer",
         {2, 24, 24, 128},
         [](const int32_t *a) {
             PLX_SetBlendStrength(128);
             PLX_MixBlendBufferLayer(a[0], a[1], a[2], a[3]);
         }},
        {"PLX_DoColorBlendBuffer",
         {24, 24, 10, 20, 30, 0, 128},
         [](const int32_t *a) {
             // The strength comes first here too. The row sweeps all seven arguments, so position,
             // colour and the last two values each take their turn at being hostile.
             PLX_SetBlendStrength(128);
             PLX_DoColorBlendBuffer(a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
         }},
        {"PLX_FillBlendBuffer", {0, 0, 0, 255}, [](const int32_t *a) { PLX_FillBlendBuffer(a[0], a[1], a[2], a[3]); }},
        {"PLX_FilterBlendBuffer", {291, 50}, [](const int32_t *a) { PLX_FilterBlendBuffer(a[0], a[1]); }},
        {"PLX_DrawDabGrit",
         {24, 24, 0xFF00, 0x8000, 0},
         [](const int32_t *a) { PLX_DrawDabGrit(a[0], a[1], a[2], a[3], a[4]); }},
        {"PLX_DrawDabGritMask", {24, 24}, [](const int32_t *a) { PLX_DrawDabGritMask(a[0], a[1]); }},
        {"PLX_SetTool",
         {2, 100, 100, 128, 10, 5, 64, 32, 1, 1, 0, 30},
         [](const int32_t *a) {
             // The twelve swept values do not line up with the parameters of PLX_SetTool: a fixed
             // 0.8 comes first, a fixed 0 follows a[8], and two strings stand before a[11]. In a
             // trace, argument 9 is therefore the twelfth parameter and argument 11 the sixteenth.
             PLX_SetTool(0.8f, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], 0, a[9], a[10], "", "", a[11]);
         }},
    };
}

class NumberArguments : public CanvasTest {
protected:
    Sweep s;
    void freshCanvas() {
        // Starts from a reset engine, so a hostile value stored by one call cannot affect the
        // next, and a failure belongs to the call named in the trace.
        resetEngineForTest();
        makeCanvas(W, H, 1, 32);
        // Colour and alpha vary over the layer, so blending and merging meet many different
        // values. On the 48 x 48 canvas the largest products still fit 16 bits: 47 * 1300 is 61100
        // and 94 * 680 is 63920.
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x)
                slot(2).row(y)[x] = Pixel64{uint16_t(x * 1300), uint16_t(y * 1300), 9000, uint16_t((x + y) * 680)};
        PLX_SetUndoLevels(3);
        // The view starts at the canvas size, so useTheState renders unless the call under test
        // made the view larger.
        PLX_SetViewSize(W, H);
        PLX_SetSize(16);
        PLX_SetAlpha(100);
        PLX_SetTool(1.0f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "", "", 0);
    }

    // Uses what the call stored: a dab, the display, a flattening, pick-up, undo and redo.
    void useTheState() {
        // The first dab falls in the middle of the canvas. The second, at (2, 45), reaches over
        // the left and bottom edges with the ordinary 16-pixel brush, so clipping is used as well.
        PLX_DrawDabGrit(24, 24, 0xFF00, 0x8000, 0);
        PLX_DrawDabGrit(2, 45, 0x4000, 0x8000, 0xFF00);
        // Picking up and mixing come after the dabs, so they work on a surface that the stored
        // settings have already painted.
        PLX_CopyBlendBufferSurface(20, 20, 128, 0);
        PLX_MixBlendBufferSurface(20, 20, 128);
        // The output holds W x H pixels: the render is within that promise only for such views.
        if (viewState().viewWidth <= W && viewState().viewHeight <= H) PLX_Render(s.b(), W * 3, 0, 0, W, H);
        PLX_MergeRect(s.w(), 0, 0, 8, 8);
        PLX_InvalidateDirtyUndoCanvas();
        // The order matters: undo needs a saved step to go back to, and redo needs an undone one.
        // A hostile undo limit set by the call is put to use here.
        PLX_SaveUndoBuffer(1, 1);
        PLX_Undo();
        PLX_Redo();
        // Reads a merged pixel last, after undo and redo have had their chance to change the
        // layers.
        PLX_GetColorAtMerged(10, 10);
    }
};

// Changes one argument at a time. For PLX_SwapLayers, with ordinary values 1 and 2, a hostile v
// gives the calls (v, 2) and then (1, v); combinations of two hostile values are not tried. The
// body compares no results: a call passes by returning and leaving an engine that can still be
// used.
TEST_F(NumberArguments, EachArgumentAtEveryHostileInteger) {
    for (const NumberCall &c : numberCalls())
        for (size_t i = 0; i < c.ordinary.size(); ++i)
            for (int32_t v : kInts) {
                // The argument number counts from 0 and is the index into `ordinary`, which need
                // not be the parameter's position in the export.
                SCOPED_TRACE(std::string(c.name) + " argument " + std::to_string(i) + " = " + std::to_string(v));
                freshCanvas();
                // Copied afresh for every value, so the hostile number of the previous round is
                // gone and the other arguments are ordinary again.
                std::vector<int32_t> a = c.ordinary;
                a[i] = v;
                c.call(a.data());
                useTheState();
            }
}

}  // namespace
}  // namespace hostile
