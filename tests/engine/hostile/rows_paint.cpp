// Sweep rows: compositing, history, masks, colour and geometry, brush, blend buffers and dabs.
#include <cmath>
#include <limits>

#include "catalogue/filter_catalogue.h"
#include "sweep_more.h"

namespace hostile {

namespace {
// Every ordered comparison with NaN is false, so a clamp written as "if below the minimum, if
// above the maximum" lets it through unchanged. That is why the rows pass it separately from the
// infinities, which such a clamp does catch.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();
}  // namespace

// Builds the rows for merging, rendering and view settings. A row holds an entry point's name, the
// rule it is held to, a summary of the inputs, and a callback that makes the calls and checks
// through the Sweep it is given. Callbacks that compare layers or canvas size first look at
// s.canvas, so a new row has to hold both with a canvas and without one.
std::vector<Row> compositeRows() {
    return {
        {"PLX_MergePixel", Rule::Clamp, "null outputs; channels, modes and opacities at the ends of int32",
         [](Sweep &s) {
             // Only the four channel pointers are bad here; the numbers beside them are small and
             // ordinary, so null is what this call tries.
             PLX_MergePixel(nullptr, nullptr, nullptr, nullptr, 1, 2, 3, 4, 0, 256, 0);
             // Six modes by four values makes 24 calls, and each value also serves as every colour
             // and opacity of its call.
             for (int32_t mode : {kMin, -1, 31, 76, 100000, kMax})
                 for (int32_t v : {kMin, -1, 65536, kMax}) {
                     // The channels are passed by address, so they are set afresh for each call.
                     // Otherwise one call's result would become the next call's input and the
                     // extremes would be lost after the first.
                     int32_t r = v, g = v, b = v, a = v;
                     PLX_MergePixel(&r, &g, &b, &a, v, v, v, v, mode, v, v);
                 }
             // Wipes whatever message the extreme modes left, so the row does not judge their
             // error text, only that the calls come back.
             PLX_SetLastError("");
             s.text("");
         }},
        {"PLX_CalculateAlphaSmoothLum4Values", Rule::Store, "no arguments, twice",
         [](Sweep &) {
             PLX_CalculateAlphaSmoothLum4Values();
             PLX_CalculateAlphaSmoothLum4Values();
         }},
        {"PLX_SetAlphaSmoothLum4Values", Rule::Store, "the ends of int32 (ignored)",
         [](Sweep &) { PLX_SetAlphaSmoothLum4Values(kMin, kMax, -1, 0); }},
        {"PLX_SetAlphaLumHighlightStrength", Rule::Clamp, "NaN and infinities, then a render",
         [](Sweep &s) {
             // 1e30f is finite, so a test for NaN and infinity lets it pass, yet it is far above
             // the int32 maximum of about 2.1e9. Converting it to an integer without limiting it
             // first is undefined behaviour in C++.
             for (float v : {kNaN, kInf, -kInf, 1e30f}) {
                 PLX_SetAlphaLumHighlightStrength(v);
                 // Setting the strength alone might only store it. Giving layer 2 the matching
                 // mode and rendering afterwards puts the bad value to use in the pixel
                 // arithmetic.
                 PLX_SetLayerOptions(2, 1, 0, 100, "Alpha Lum Highlight");
                 PLX_SetViewSize(W, H);
                 PLX_Render(s.b(), W * 3, 0, 0, W, H);
             }
             // Puts an ordinary strength back; without this the last value of the loop, 1e30f,
             // would stay set after the row.
             PLX_SetAlphaLumHighlightStrength(1.0f);
         }},
        {"PLX_SetAlphaLumHighlightTransparent", Rule::Clamp, "NaN and infinities, then a render",
         [](Sweep &s) {
             // The huge finite value is negative here, where the strength row uses a positive one,
             // so between them both directions of an out-of-range conversion are tried.
             for (float v : {kNaN, kInf, -kInf, -1e30f}) {
                 PLX_SetAlphaLumHighlightTransparent(v);
                 PLX_SetLayerOptions(2, 1, 0, 100, "Alpha Lum Highlight");
                 PLX_SetViewSize(W, H);
                 PLX_Render(s.b(), W * 3, 0, 0, W, H);
             }
             PLX_SetAlphaLumHighlightTransparent(1.0f);
         }},
        {"PLX_Render", Rule::Refuse, "short row steps; rectangles outside the canvas; null output",
         [](Sweep &s) {
             // The view is given the full W by H first, so in the loop below the row step is the
             // only argument that is wrong.
             PLX_SetViewSize(W, H);
             for (int32_t step : kShortSteps) {
                 PLX_Render(s.b(), step, 0, 0, W, H);
                 s.text(s.onCanvas("Render Excpt"));
             }
             // With the origin at kMax, a right edge computed as x + width in int32 overflows. A
             // bounds test has to compare without forming that sum, or form it in a wider type.
             PLX_Render(s.b(), W * 3, kMax, kMax, W, H);
             // 272 is an ordinary coordinate beyond the canvas. No arithmetic overflows with it,
             // so this call tries the plain bounds test apart from the overflow case above.
             PLX_Render(s.b(), W * 3, 272, 0, W, H);
             PLX_Render(s.b(), W * 3, 0, 0, kMin, -1);
             PLX_Render(nullptr, W * 3, 0, 0, W, H);
             // One check at the end covers all the calls above, short steps included: none of them
             // may write to the output buffer, not even a first row before refusing.
             s.untouched();
             s.text("");
         }},
        {"PLX_SetScale", Rule::Clamp, "zoom and scale at the ends of their ranges, then a render",
         [](Sweep &s) {
             PLX_SetViewSize(W, H);
             // Each scale breaks a different step. Zero makes a division infinite, 3e9f lies just
             // above the int32 maximum of 2147483647, and 1e-30f has the reciprocal 1e30, which is
             // finite as a float but far too large for an integer coordinate.
             const float scales[] = {kNaN, kInf, -kInf, 0.0f, -1.0f, 3e9f, 1e-30f};
             // Five zooms by seven scales gives 35 renders, so a bad scale is also met with an
             // ordinary zoom of 1 and the reverse.
             for (int32_t zoom : {kMin, -1, 0, 1, kMax})
                 for (float scale : scales) {
                     PLX_SetScale(zoom, scale);
                     PLX_Render(s.b(), W * 3, 0, 0, W, H);
                 }
             // Returns zoom and scale to 1, as the loop ends on kMax and 1e-30f. The error text is
             // then wiped, not checked, so messages from the renders are allowed.
             PLX_SetScale(1, 1.0f);
             PLX_SetLastError("");
         }},
        {"PLX_SetOffset", Rule::Store, "the ends of int32", [](Sweep &) { PLX_SetOffset(kMin, kMax); }},
        {"PLX_SetViewSize", Rule::Clamp, "negative sizes, then a render",
         [](Sweep &s) {
             // The rectangle rendered next is a normal one; only the stored view is negative. The
             // buffer must stay unwritten all the same, so the render has to respect the view and
             // not just its own arguments.
             PLX_SetViewSize(kMin, -1);
             PLX_Render(s.b(), W * 3, 0, 0, W, H);
             s.untouched();
         }},
        {"PLX_SetAOI", Rule::Store, "the ends of int32", [](Sweep &) { PLX_SetAOI(kMin, kMin, kMax, kMax); }},
        {"PLX_SetTransCheckerColor", Rule::Clamp, "the ends of int32 (kept to 16 bits)",
         [](Sweep &) {
             // Keeping the low 16 bits turns kMin, 0x80000000, into 0 and kMax, 0x7FFFFFFF, into
             // 65535, so the two ends of int32 land on the two ends of the 16-bit range.
             PLX_SetTransCheckerColor(kMin, kMax);
             // Both values fit in 16 bits and are kept whole, which replaces the extreme pair
             // before the row ends.
             PLX_SetTransCheckerColor(40959, 65535);
         }},
        {"PLX_MergeLayer", Rule::Refuse, "empty and outside slots on either side",
         [](Sweep &s) {
             // The comma joins both calls into one loop body, so each slot is tried in the first
             // position and in the second, with an ordinary slot opposite it.
             for (int32_t slot : kEmptySlots) PLX_MergeLayer(slot, 2), PLX_MergeLayer(1, slot);
             // Without a canvas there is no layer to compare, so the check is made only when one
             // exists.
             if (s.canvas) s.layerUnchanged();
         }},
        {"PLX_MergeLayerIntoRect", Rule::Clamp, "outside slots; null; rectangles outside the canvas",
         [](Sweep &s) {
             for (int32_t slot : kEmptySlots) PLX_MergeLayerIntoRect(slot, s.w(), 0, 0, 4, 4);
             PLX_MergeLayerIntoRect(2, nullptr, 0, 0, 4, 4);
             PLX_MergeLayerIntoRect(2, s.w(), 0, 0, kMin, -1);
             PLX_MergeLayerIntoRect(2, s.w(), kMax, kMax, 4, 4);
             // Here the far edge does not overflow, as kMin + 4 is -2147483644. The risk is in
             // clipping: the number of columns to skip is -x, and int32 has no +2147483648 to hold
             // the negation of kMin.
             PLX_MergeLayerIntoRect(2, s.w(), kMin, kMin, 4, 4);
             PLX_MergeLayerIntoRect(2, s.w(), 272, 272, 4, 4);
             s.text("");
         }},
        {"PLX_MergeLayerInto", Rule::Refuse, "outside slots; null",
         [](Sweep &s) {
             for (int32_t slot : kEmptySlots) PLX_MergeLayerInto(slot, s.w());
             // Slot 2 is the one other rows use as an ordinary layer, so the null pointer is the
             // only reason left to refuse this call.
             PLX_MergeLayerInto(2, nullptr);
             s.untouched();
         }},
        {"PLX_MergeRect", Rule::Clamp, "null; rectangles outside the canvas",
         [](Sweep &s) {
             PLX_MergeRect(nullptr, 0, 0, 4, 4);
             PLX_MergeRect(s.w(), 0, 0, kMin, -1);
             PLX_MergeRect(s.w(), kMax, kMax, 4, 4);
             PLX_MergeRect(s.w(), kMin, kMin, 4, 4);
             // The left edge is inside and only the top is outside, so a bounds test that looked
             // at x alone would miss this one.
             PLX_MergeRect(s.w(), 0, 272, 4, 4);
             s.text("");
         }},
        {"PLX_Merge", Rule::Caller, "null", [](Sweep &) { PLX_Merge(nullptr); }},
        {"PLX_MergePaintLayer", Rule::Refuse, "no paint layer; outside slots",
         [](Sweep &s) {
             // This first pass runs before any paint layer has been made, so there is nothing to
             // merge whichever slot is named.
             for (int32_t slot : kEmptySlots) PLX_MergePaintLayer(slot);
             if (!s.canvas) return;
             // From here on there is something to merge, so the bad slot is the only ground for
             // refusal in the loop that follows. This has to come after the first pass, which
             // depends on there being no paint layer.
             PLX_CreatePaintLayer(100, 100, "Normal");
             for (int32_t slot : kBadSlots) PLX_MergePaintLayer(slot);
             s.layerUnchanged();
         }},
        {"PLX_MergeRGBA32Layer", Rule::Refuse, "null; outside slots; modes and opacities at the ends of int32",
         [](Sweep &s) {
             PLX_MergeRGBA32Layer(nullptr, 2, 0, 256);
             for (int32_t slot : kEmptySlots) PLX_MergeRGBA32Layer(s.b(), slot, 0, 256);
             // The comparison has to stand before the next loop. That loop merges a real buffer
             // into slot 2 with extreme modes and opacities, which may rightly change the layer.
             if (s.canvas) s.layerUnchanged();
             for (int32_t v : {kMin, -1, 76, kMax}) PLX_MergeRGBA32Layer(s.b(), 2, v, v);
             PLX_SetLastError("");
         }},
    };
}

// Builds the rows for undo history, then for the mask. The history rows that expect 0 hold only if
// nothing saved by another row is still there, so each callback has to start from fresh state. The
// mask rows likewise count on a mask filled with 65535, the value they compare against after
// refused calls.
std::vector<Row> historyAndMaskRows() {
    return {
        {"PLX_SaveUndoBuffer", Rule::Clamp, "a dirty rectangle at the ends of int32",
         [](Sweep &s) {
             // Allows some history first, so that the save further down has room to keep a step
             // and undo and redo have something to work on.
             PLX_SetUndoLevels(5);
             PLX_SetSize(16);
             // The two dabs lie at opposite corners of the int32 plane. A dirty rectangle joining
             // them would be 4294967295 wide, which int32 cannot hold, so it must be cut to the
             // canvas before its size is worked out.
             PLX_DrawDabGrit(kMin, kMin, 0, 0, 0);
             PLX_DrawDabGrit(kMax, kMax, 0, 0, 0);
             PLX_SaveUndoBuffer(kMin, kMax);
             // Undo and redo both work from what was saved above, so a badly clipped rectangle
             // would show in restoring as well as in saving.
             PLX_Undo();
             PLX_Redo();
             s.text("");
         }},
        {"PLX_SaveUndoBackBuffer", Rule::Refuse, "empty and outside slots",
         [](Sweep &) {
             for (int32_t slot : kEmptySlots) PLX_SaveUndoBackBuffer(slot);
         }},
        {"PLX_Undo", Rule::Refuse, "nothing to undo",
         [](Sweep &s) {
             PLX_Undo();
             if (s.canvas) s.layerUnchanged();
         }},
        {"PLX_Redo", Rule::Refuse, "nothing to redo",
         [](Sweep &s) {
             PLX_Redo();
             if (s.canvas) s.layerUnchanged();
         }},
        {"PLX_CanUndo", Rule::Store, "no history", [](Sweep &) { EXPECT_EQ(PLX_CanUndo(), 0); }},
        {"PLX_CanRedo", Rule::Store, "no history", [](Sweep &) { EXPECT_EQ(PLX_CanRedo(), 0); }},
        {"PLX_GetUndoCount", Rule::Store, "no history", [](Sweep &) { EXPECT_EQ(PLX_GetUndoCount(), 0); }},
        {"PLX_GetRedoCount", Rule::Store, "no history", [](Sweep &) { EXPECT_EQ(PLX_GetRedoCount(), 0); }},
        {"PLX_ReduceUndo", Rule::Clamp, "the ends of int32",
         [](Sweep &s) {
             // The values are applied one after another with no reset between them, so each call
             // meets the state left by the previous one.
             for (int32_t v : kInts) PLX_ReduceUndo(v);
             s.text("");
         }},
        {"PLX_ClearUndo", Rule::Store, "no history", [](Sweep &) { PLX_ClearUndo(); }},
        {"PLX_SetUndoLevels", Rule::Clamp, "negative counts (refused, 0) and huge ones (500)",
         [](Sweep &s) {
             for (int32_t n : {kMin, -1}) {
                 // A negative count has to show in two ways: a returned 0 and the error text
                 // checked on the next line. Callers may depend on either.
                 EXPECT_EQ(PLX_SetUndoLevels(n), 0);
                 s.text("SetUndoLevels Excpt");
             }
             // Too large a count is cut to 500 and counts as success, so the text is expected to
             // be empty, unlike after the negative counts above.
             EXPECT_EQ(PLX_SetUndoLevels(kMax), 500);
             s.text("");
         }},
        {"PLX_SetUndoMB", Rule::Clamp, "the ends of int32",
         [](Sweep &s) {
             for (int32_t v : kInts) PLX_SetUndoMB(v);
             EXPECT_GE(PLX_GetTotalUndoMemory(), 0);
             s.text("");
         }},
        {"PLX_PauseUndo", Rule::Store, "twice", [](Sweep &) { PLX_PauseUndo(), PLX_PauseUndo(); }},
        {"PLX_ResumeUndo", Rule::Store, "twice", [](Sweep &) { PLX_ResumeUndo(), PLX_ResumeUndo(); }},
        {"PLX_InvalidateDirtyUndoCanvas", Rule::Store, "no canvas or history",
         [](Sweep &) {
             PLX_InvalidateDirtyUndoCanvas();
             PLX_SaveUndoBuffer(1, 1);
         }},
        {"PLX_GetTotalUndoMemory", Rule::Store, "no arguments",
         [](Sweep &) { EXPECT_GE(PLX_GetTotalUndoMemory(), 0); }},
        {"PLX_GetCurrentUndoMemory", Rule::Store, "no arguments",
         [](Sweep &) { EXPECT_GE(PLX_GetCurrentUndoMemory(), 0); }},
        {"PLX_StartFade", Rule::Refuse, "nothing undone", [](Sweep &) { EXPECT_EQ(PLX_StartFade(), 0); }},
        {"PLX_UpdateFade", Rule::Store, "the ends of int32",
         [](Sweep &) { PLX_UpdateFade(kMin), PLX_UpdateFade(kMax); }},

        {"PLX_SetMaskOptions", Rule::Clamp, "the ends of int32, then a render with the overlay",
         [](Sweep &s) {
             // The extreme options matter only when the overlay is drawn, so the row turns the
             // display on and renders after setting them.
             PLX_SetMaskOptions(kMin, kMax, -1, 256, kMax, kMin, kMin);
             PLX_DisplayMask(1);
             // 32000 lies about halfway between 0 and the full level of 65535, so the overlay has
             // to blend. With a fully clear or full mask the options might cancel out.
             PLX_ClearMask(32000, 32000, 32000);
             PLX_SetViewSize(W, H);
             PLX_Render(s.b(), W * 3, 0, 0, W, H);
             PLX_DisplayMask(0);
         }},
        {"PLX_SetMaskMakerOn", Rule::Store, "then a mask dab off the canvas",
         [](Sweep &) {
             PLX_SetMaskMakerOn();
             // The dab is drawn in mask mode with its centre far off the canvas on both axes, so
             // the clipping of the mask path is tried, not that of the paint path.
             PLX_DrawDabGrit(kMin, kMax, 0, 0, 0);
         }},
        {"PLX_DisplayMask", Rule::Store, "the ends of int32",
         [](Sweep &) { PLX_DisplayMask(kMin), PLX_DisplayMask(0); }},
        {"PLX_EnableMask", Rule::Store, "the ends of int32", [](Sweep &) { PLX_EnableMask(kMax), PLX_EnableMask(1); }},
        {"PLX_ClearMask", Rule::Clamp, "channels at the ends of int32",
         [](Sweep &) {
             PLX_ClearMask(kMax, kMax, kMax);
             PLX_ClearMask(kMin, kMin, kMin);
         }},
        {"PLX_InvertMask", Rule::Store, "no canvas", [](Sweep &) { PLX_InvertMask(); }},
        {"PLX_GetMaskData16", Rule::Caller, "null", [](Sweep &) { PLX_GetMaskData16(nullptr); }},
        {"PLX_SetMaskData16", Rule::Caller, "null", [](Sweep &) { PLX_SetMaskData16(nullptr); }},
        {"PLX_GetMask64", Rule::Refuse, "points outside the canvas",
         [](Sweep &) {
             // kInts may hold coordinates that are on the canvas. The guard skips those, because a
             // point inside may rightly return a mask value other than 0.
             for (int32_t v : kInts)
                 if (v < 0 || v >= W) {
                     EXPECT_EQ(PLX_GetMask64(v, v), 0);
                 }
         }},
        {"PLX_GetMaskLineRLE", Rule::Refuse, "rows outside the canvas; null",
         [](Sweep &s) {
             for (int32_t row : kInts)
                 if (row < 0 || row >= H) {
                     EXPECT_EQ(PLX_GetMaskLineRLE(s.b(), row), 0);
                 }
             // Row 0 is a valid row, so the null buffer alone has to bring the 0 back.
             EXPECT_EQ(PLX_GetMaskLineRLE(nullptr, 0), 0);
             s.untouched();
         }},
        {"PLX_PutMaskLineRLE", Rule::Refuse, "rows outside the canvas; null",
         [](Sweep &s) {
             for (int32_t row : kInts)
                 if (row < 0 || row >= H) PLX_PutMaskLineRLE(s.b(), row);
             PLX_PutMaskLineRLE(nullptr, 0);
             if (s.canvas) {
                 // ASSERT leaves the callback at the first wrong level, so a spoiled mask gives
                 // one failure and not W * H of them. It does so by a plain return, which works
                 // only because the lambda returns void.
                 for (int32_t i = 0; i < W * H; ++i) ASSERT_EQ(maskPlane().levels[i], 65535);
             }
         }},
        {"PLX_SaveMask", Rule::Refuse, "short row steps; null",
         [](Sweep &s) {
             for (int32_t step : kShortSteps) {
                 PLX_SaveMask(s.b(), step);
                 s.text(s.onCanvas("SaveMask Excpt"));
             }
             PLX_SaveMask(nullptr, W * 3);
             // This covers the short steps as well as the null call: a refused save may not have
             // written part of a row.
             s.untouched();
         }},
        {"PLX_LoadMask", Rule::Clamp, "short row steps; sizes past the canvas; negative sizes",
         [](Sweep &s) {
             for (int32_t step : kShortSteps) {
                 PLX_LoadMask(s.b(), step, W, H);
                 s.text(s.onCanvas("LoadMask Excpt"));
             }
             // Negative sizes are treated as nothing to load and not as an error, so the text is
             // expected to be empty while the levels stay as they were.
             PLX_LoadMask(s.b(), W * 3, kMin, -1);
             s.text("");
             if (s.canvas) {
                 // This must come before the last load, which reads real data over the whole
                 // canvas and may change every level.
                 for (int32_t i = 0; i < W * H; ++i) ASSERT_EQ(maskPlane().levels[i], 65535);
             }
             PLX_LoadMask(s.b(), W * 3, kMax, kMax);  // read over the canvas only
             s.text("");
         }},
        {"PLX_CreateImageFromMask", Rule::Refuse, "no current layer",
         [](Sweep &) {
             // Selects slot 0 so that no layer is current; the call then has no layer to put the
             // image in.
             PLX_SetLayer(0);
             PLX_CreateImageFromMask();
         }},
        {"PLX_CreateMaskFromImage", Rule::Refuse, "no current layer", [](Sweep &) { PLX_CreateMaskFromImage(); }},
        {"PLX_CreateMaskFromImageLuma", Rule::Refuse, "no current layer",
         [](Sweep &) { PLX_CreateMaskFromImageLuma(); }},
        {"PLX_CreateMaskFromAlpha", Rule::Refuse, "no current layer", [](Sweep &) { PLX_CreateMaskFromAlpha(); }},
        {"PLX_CreateAlphaFromMask", Rule::Refuse, "kinds at the ends of int32",
         [](Sweep &s) {
             PLX_CreateAlphaFromMask(kMin);
             PLX_CreateAlphaFromMask(kMax);
             if (s.canvas) s.layerUnchanged();
         }},
        {"PLX_CreateMaskFromRGBAImageColor", Rule::Caller, "null; amounts at the ends of int32",
         [](Sweep &s) {
             // The call is given no size and no row step, so the function cannot tell how long the
             // buffer is. A caller must supply a whole image; null is the one wrong buffer that
             // can be recognised.
             PLX_CreateMaskFromRGBAImageColor(nullptr, 0, 0, 0, 0);
             PLX_CreateMaskFromRGBAImageColor(s.b(), kMin, kMax, -1, kMin);
         }},
        {"PLX_CreateMaskFromRGB24ImageColor", Rule::Caller, "null; amounts at the ends of int32",
         [](Sweep &s) {
             PLX_CreateMaskFromRGB24ImageColor(nullptr, 0, 0, 0, 0);
             PLX_CreateMaskFromRGB24ImageColor(s.b(), 0xA5, 0xA5, 0xA5, kMax);
         }},
        {"PLX_CreateMaskFromFloodMask", Rule::Caller, "null; amounts at the ends of int32",
         [](Sweep &s) {
             PLX_CreateMaskFromFloodMask(nullptr, 0);
             PLX_CreateMaskFromFloodMask(s.b(), kMin);
         }},
        {"PLX_CreateMaskFromDiff_RGBA32", Rule::Caller, "null buffers; levels at the ends of int32",
         [](Sweep &s) {
             PLX_CreateMaskFromDiff_RGBA32(nullptr, s.b(), 0);
             PLX_CreateMaskFromDiff_RGBA32(s.b(), nullptr, 0);
             // The second image is the same buffer four elements further on, so the two inputs
             // overlap without being equal. The function has to treat both as plain input.
             PLX_CreateMaskFromDiff_RGBA32(s.b(), s.b() + 4, kMin);
         }},
        {"PLX_CreateMaskFromRGBAImageColorRange", Rule::Clamp, "null; ranges and amounts at the ends of int32",
         [](Sweep &s) {
             PLX_CreateMaskFromRGBAImageColorRange(nullptr, 0, 0, 0, 0, 0);
             // All the numbers sit at the same end of int32, so differences from a normal channel
             // value overflow: 255 - kMin would be 2147483903, above the maximum of 2147483647.
             for (int32_t v : {kMin, kMax}) PLX_CreateMaskFromRGBAImageColorRange(s.b(), v, v, v, v, v);
         }},
        {"PLX_CreateMaskFromRGBAImageAlphaRange", Rule::Clamp, "null; ranges and amounts at the ends of int32",
         [](Sweep &s) {
             PLX_CreateMaskFromRGBAImageAlphaRange(nullptr, 0, 0, 0);
             for (int32_t v : {kMin, kMax}) PLX_CreateMaskFromRGBAImageAlphaRange(s.b(), v, v, v);
         }},
        {"PLX_CreateMaskFromRGBAImageLuminanceRange", Rule::Clamp, "null; ranges at the ends of int32",
         [](Sweep &s) {
             PLX_CreateMaskFromRGBAImageLuminanceRange(nullptr, 0, 0, 0, 0, 0);
             for (int32_t v : {kMin, kMax}) PLX_CreateMaskFromRGBAImageLuminanceRange(s.b(), v, v, v, v, v);
         }},
        {"PLX_CreateMaskFromRGBAImageHueRange", Rule::Clamp, "null; ranges at the ends of int32",
         [](Sweep &s) {
             PLX_CreateMaskFromRGBAImageHueRange(nullptr, 0, 0, 0, 0, 0);
             for (int32_t v : {kMin, kMax}) PLX_CreateMaskFromRGBAImageHueRange(s.b(), v, v, v, v, v);
             s.text("");
         }},
        {"PLX_CreateMaskFromRGBAImageHSLRange", Rule::Clamp, "null; NaN and infinite ranges",
         [](Sweep &s) {
             PLX_CreateMaskFromRGBAImageHSLRange(nullptr, 0, 0, 0, 1, 1, 1, 0);
             // The float constants are converted to double because these parameters are doubles.
             // NaN and the infinities survive that conversion, so no separate set of constants is
             // needed.
             for (double v : {double(kNaN), double(kInf), -double(kInf)})
                 PLX_CreateMaskFromRGBAImageHSLRange(s.b(), kMin, kMax, -1, v, v, v, kMin);
             s.text("");
         }},
        {"PLX_ApplyMaskToAlphaRect_RGBA32", Rule::Clamp, "short row steps; rectangles outside the canvas",
         [](Sweep &s) {
             for (int32_t step : kShortSteps) {
                 // This rectangle is given by its corners and both are included, hence W - 1 and H
                 // - 1 where other rows pass a width and height.
                 PLX_ApplyMaskToAlphaRect_RGBA32(s.b(), step, 0, 0, W - 1, H - 1);
                 s.text(s.onCanvas("ApplyMaskToAlphaRect_RGBA32 Excpt"));
             }
             // The far corner is below the near one, so besides lying outside the canvas the
             // rectangle is inverted, and a width taken as right minus left overflows.
             PLX_ApplyMaskToAlphaRect_RGBA32(s.b(), 16, kMax, kMax, kMin, kMin);
             PLX_ApplyMaskToAlphaRect_RGBA32(s.b(), 16, 272, 272, 275, 275);
             PLX_ApplyMaskToAlphaRect_RGBA32(s.b(), 16, kMin, kMin, kMin + 3, kMin + 3);
             // Corners 0 and 3 mean four pixels a row, and four pixels of four bytes need exactly
             // the step of 16. The step is therefore good and only the null pointer is wrong.
             PLX_ApplyMaskToAlphaRect_RGBA32(nullptr, 16, 0, 0, 3, 3);
             s.untouched();
             s.text("");
         }},
        {"PLX_ApplyMaskToAlpha_RGBA32", Rule::Caller, "null", [](Sweep &) { PLX_ApplyMaskToAlpha_RGBA32(nullptr); }},
        {"PLX_CombineMask", Rule::Refuse, "short row steps; null; null and unknown mode names",
         [](Sweep &s) {
             for (int32_t step : kShortSteps) {
                 PLX_CombineMask(s.b(), step, 0, 0, "Replace");
                 s.text(s.onCanvas("CombineMask Excpt"));
             }
             PLX_CombineMask(nullptr, W * 3, 0, 0, "Add");
             if (s.canvas) {
                 // The mask is compared here because the next call passes a real buffer with a
                 // good step, and only the refused calls above are bound to leave every level
                 // alone.
                 for (int32_t i = 0; i < W * H; ++i) ASSERT_EQ(maskPlane().levels[i], 65535);
             }
             // Null stands for the mode name here, and the offsets lie at opposite ends of int32.
             // This combination must pass without an error text, so a missing name is not treated
             // as a failure.
             PLX_CombineMask(s.b(), W * 3, kMax, kMin, nullptr);
             s.text("");
         }},
        {"PLX_ReplaceFromRGBAImageAlphaRange", Rule::Caller, "null; ranges at the ends of int32",
         [](Sweep &s) {
             PLX_ReplaceFromRGBAImageAlphaRange(nullptr, 0, 100, 1, 2, 3, 4);
             PLX_ReplaceFromRGBAImageAlphaRange(s.b(), 0, kMin, 1, 2, 3, 4);
             // The second call gets a real buffer, so this also requires that its extreme range
             // replaces no pixel.
             s.untouched();
         }},
        {"PLX_SetPixelRGB24", Rule::Refuse, "short row steps; points outside the canvas",
         [](Sweep &s) {
             for (int32_t step : kShortSteps) {
                 PLX_SetPixelRGB24(s.b(), step, 1, 1, 0, 0, 0);
                 s.text(s.onCanvas("SetPixelRGB24 Excpt"));
             }
             // Each bad value is used once as x and once as y with the other at 0, so both bounds
             // are tried separately. The comma keeps both calls under the if; written as two
             // statements, the second would run for good values too.
             for (int32_t v : kInts)
                 if (v < 0 || v >= W)
                     PLX_SetPixelRGB24(s.b(), W * 3, v, 0, 0, 0, 0), PLX_SetPixelRGB24(s.b(), W * 3, 0, v, 0, 0, 0);
             PLX_SetPixelRGB24(nullptr, W * 3, 1, 1, 0, 0, 0);
             s.untouched();
         }},
    };
}

// Builds the rows for colour adjustment, filters, work buffers and geometry. Filters need a source
// and a destination buffer, which callers allocate first and free afterwards. Several rows try the
// calls without them, so buffers left over from elsewhere would make those rows test something
// else.
std::vector<Row> imagingRows() {
    return {
        {"PLX_ProcessBuffer_HSLAdjust", Rule::Caller, "null; negative sizes; shifts at the ends of int32",
         [](Sweep &s) {
             PLX_ProcessBuffer_HSLAdjust(nullptr, 4, 4, 1, 1, 1);
             PLX_ProcessBuffer_HSLAdjust(s.b(), -1, kMax, 1, 1, 1);
             // Checked before the extreme shifts, because those run on a valid 4 by 4 area and may
             // change its pixels.
             s.untouched();
             for (int32_t v : {kMin, kMax}) PLX_ProcessBuffer_HSLAdjust(s.b(), 4, 4, v, v, v);
             s.text("");
         }},
        {"PLX_ProcessBuffer_HSVAdjust", Rule::Caller, "null; negative sizes; shifts at the ends of int32",
         [](Sweep &s) {
             PLX_ProcessBuffer_HSVAdjust(nullptr, 4, 4, 1, 1, 1);
             // kMin times 4 does not fit in int32 and would wrap to 0, hiding the negative width.
             // The sizes therefore need testing one by one, before they are multiplied.
             PLX_ProcessBuffer_HSVAdjust(s.b(), kMin, 4, 1, 1, 1);
             s.untouched();
             for (int32_t v : {kMin, kMax}) PLX_ProcessBuffer_HSVAdjust(s.b(), 4, 4, v, v, v);
             s.text("");
         }},
        {"PLX_IPLPhotoPop", Rule::Refuse,
         "no work buffers; strengths and switches at the ends of int32; saturations NaN, infinite, huge",
         [](Sweep &s) {
             // Without work buffers the result must be 0 for every strength and switch, and the
             // layer must be the same afterwards.
             for (int32_t v : kInts) EXPECT_EQ(PLX_IPLPhotoPop(v, 50, v), 0);
             s.layerUnchanged("without work buffers");
             // Without a canvas there is no layer to fill the source buffer from, so the row stops
             // here once the text has been checked.
             if (!s.canvas) return s.text("");
             PLX_IPLAllocSrcBuffer32();
             PLX_IPLAllocDstBuffer32();
             for (double x : {double(kNaN), double(kInf), -double(kInf), 1e308, -1e308})
                 EXPECT_EQ(PLX_IPLPhotoPop(500, x, 1), 0) << x;
             // The integers follow another rule than the saturation: with an ordinary 50 in its
             // place, strengths and switches at the ends of int32 must be accepted and return 1.
             for (int32_t v : kInts) EXPECT_EQ(PLX_IPLPhotoPop(v, 50, v), 1) << v;
             PLX_IPLFreeSrcBuffer32();
             PLX_IPLFreeDstBuffer32();
             s.text("");
         }},
        {"PLX_IPLImageProcess", Rule::Clamp,
         "no buffers (0, nothing changed); null, unknown and case-changed names; every entry with all controls at "
         "the ends of int32 and bad script paths",
         [](Sweep &s) {
             // Frees both buffers first, so the 0 expected below is due to their absence whatever
             // was allocated before. The name and amounts are ordinary for the same reason.
             PLX_IPLFreeSrcBuffer32();
             PLX_IPLFreeDstBuffer32();
             EXPECT_EQ(PLX_IPLImageProcess(0, "Blur", 0, 500, 500, 500, 500, 500, 500, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                           nullptr),
                       0);
             s.layerUnchanged();
             if (!s.canvas) return;
             PLX_IPLAllocSrcBuffer32();
             PLX_IPLAllocDstBuffer32();
             // The cast gives the null the same type as the string literals, without which the
             // list's element type could not be deduced. "blur" and "Blur " differ from "Blur"
             // only in case and a trailing space, so names have to match exactly. An unknown name
             // still returns 1: with buffers present, the result does not say whether a filter
             // ran.
             for (const char *name : {static_cast<const char *>(nullptr), "", "blur", "Blur ", "No Such Filter"})
                 EXPECT_EQ(PLX_IPLImageProcess(0, name, 0, 500, 500, 500, 500, 500, 500, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                               0, nullptr),
                           1);
             s.layerUnchanged();
             const std::vector<const char *> paths = s.badSources();
             // Each entry once, the ends of int32 taking turns (the catalogue's own tests take both).
             for (int32_t n = 0; n < catalogue::catalogueSize(); ++n) {
                 // Even entries get kMin and odd ones kMax, and that single value fills every
                 // numeric argument of the call.
                 const int32_t v = n % 2 ? kMax : kMin;
                 // The callback captures n, v and paths by reference, so bounded has to be
                 // finished with it before this pass of the loop ends. The entry's name goes along
                 // as the label.
                 bounded(
                     s,
                     [&] {
                         // The script paths are handed out in rotation: with five of them, entry 7
                         // would get index 2. The cast keeps the remainder unsigned, like the
                         // vector's size.
                         EXPECT_EQ(PLX_IPLImageProcess(v, catalogue::catalogueName(n), v, v, v, v, v, v, v, v, v, v, v,
                                                       v, v, v, v, v, v, v, paths[size_t(n) % paths.size()]),
                                   1);
                         // Nothing raised; a step of a recipe may report a refusal of its own.
                         EXPECT_STRNE(PLX_GetLastError(), "IPLImageProc Excpt") << catalogue::catalogueName(n);
                         // Clears a refusal that one entry may have reported, so it is not taken
                         // for the next entry's message and the empty text expected after the loop
                         // holds.
                         PLX_SetLastError("");
                     },
                     catalogue::catalogueName(n));
             }
             s.text("");
             PLX_IPLFreeSrcBuffer32();
             PLX_IPLFreeDstBuffer32();
             // Entries may have used the numbered work buffers too, so these are released along
             // with the source and destination.
             PLX_IPLFreeAllWrkBuffer32();
         }},
        {"PLX_IPLAllocWrkBuffer", Rule::Refuse, "indexes outside 0..3",
         [](Sweep &) {
             for (int32_t i : kInts) PLX_IPLAllocWrkBuffer(i);
         }},
        {"PLX_IPLFreeWrkBuffer32", Rule::Refuse, "indexes outside 0..3",
         [](Sweep &) {
             for (int32_t i : kInts) PLX_IPLFreeWrkBuffer32(i);
         }},
        {"PLX_IPLFreeAllWrkBuffer32", Rule::Store, "nothing allocated", [](Sweep &) { PLX_IPLFreeAllWrkBuffer32(); }},
        {"PLX_IPLAllocSrcBuffer32", Rule::Refuse, "no current layer",
         [](Sweep &) {
             PLX_SetLayer(0);
             PLX_IPLAllocSrcBuffer32();
         }},
        {"PLX_IPLUpdateSrcBuffer32", Rule::Refuse, "no source buffer", [](Sweep &) { PLX_IPLUpdateSrcBuffer32(); }},
        {"PLX_IPLSetSrcBuffer32", Rule::Caller, "null; no source buffer",
         [](Sweep &s) {
             // Null and a real buffer are both tried while there is no source buffer to copy into.
             // Null is then tried again after the allocation, because with a target in place only
             // the test of the pointer itself can stop the copy.
             PLX_IPLSetSrcBuffer32(nullptr);
             PLX_IPLSetSrcBuffer32(s.b());
             PLX_IPLAllocSrcBuffer32();
             PLX_IPLSetSrcBuffer32(nullptr);
         }},
        {"PLX_ApplyMaskToAlpha_IPLSrcRGBA", Rule::Refuse, "no source buffer",
         [](Sweep &) { PLX_ApplyMaskToAlpha_IPLSrcRGBA(); }},
        {"PLX_IPLFreeSrcBuffer32", Rule::Store, "nothing allocated", [](Sweep &) { PLX_IPLFreeSrcBuffer32(); }},
        {"PLX_IPLAllocDstBuffer32", Rule::Store, "twice",
         [](Sweep &) { PLX_IPLAllocDstBuffer32(), PLX_IPLAllocDstBuffer32(); }},
        {"PLX_IPLSetDstBuffer32", Rule::Caller, "null; no destination buffer",
         [](Sweep &s) {
             PLX_IPLSetDstBuffer32(nullptr);
             PLX_IPLSetDstBuffer32(s.b());
         }},
        {"PLX_IPLFreeDstBuffer32", Rule::Store, "nothing allocated", [](Sweep &) { PLX_IPLFreeDstBuffer32(); }},
        {"PLX_IPLAllocSrcBuffer24", Rule::Refuse, "no current layer",
         [](Sweep &) {
             PLX_SetLayer(0);
             PLX_IPLAllocSrcBuffer24();
         }},
        {"PLX_IPLFreeSrcBuffer24", Rule::Store, "nothing allocated", [](Sweep &) { PLX_IPLFreeSrcBuffer24(); }},
        {"PLX_IPLAllocDstBuffer24", Rule::Store, "twice",
         [](Sweep &) { PLX_IPLAllocDstBuffer24(), PLX_IPLAllocDstBuffer24(); }},
        {"PLX_IPLFreeDstBuffer24", Rule::Store, "nothing allocated", [](Sweep &) { PLX_IPLFreeDstBuffer24(); }},
        {"PLX_ToolAllocSrcBuffer32", Rule::Refuse, "no current layer", [](Sweep &) { PLX_ToolAllocSrcBuffer32(); }},
        {"PLX_ToolFreeSrcBuffer32", Rule::Store, "nothing allocated", [](Sweep &) { PLX_ToolFreeSrcBuffer32(); }},
        {"PLX_ToolAllocDstBuffer32", Rule::Store, "twice",
         [](Sweep &) { PLX_ToolAllocDstBuffer32(), PLX_ToolAllocDstBuffer32(); }},
        {"PLX_ToolFreeDstBuffer32", Rule::Store, "nothing allocated", [](Sweep &) { PLX_ToolFreeDstBuffer32(); }},
        {"PLX_IPLInit", Rule::Store, "the ends of int32 (ignored)",
         [](Sweep &) { PLX_IPLInit(kMin), PLX_IPLInit(kMax); }},
        {"PLX_IPLExit", Rule::Store, "twice", [](Sweep &) { PLX_IPLExit(), PLX_IPLExit(), PLX_IPLInit(0); }},
        {"PLX_SetGrid", Rule::Store, "the ends of int32 (ignored)", [](Sweep &) { PLX_SetGrid(kMin); }},
        {"PLX_IPLResize", Rule::Refuse, "sizes outside 1..10000; null and unknown filter names",
         [](Sweep &s) {
             // 0 and 10001 lie one step outside the accepted range of 1 to 10000, so a limit that
             // is off by one shows up, while the ends of int32 try the arithmetic.
             for (int32_t side : {kMin, -1, 0, 10001, kMax}) {
                 // Each bad side is paired with a good 8, first as width and then as height, so
                 // neither test can hide behind the other.
                 PLX_IPLResize(side, 8, "Lanczos3");
                 PLX_IPLResize(8, side, nullptr);
             }
             // The canvas itself must keep its width as well as its layers. Without a canvas the
             // width reads 0 and must stay that way.
             EXPECT_EQ(canvas().width, s.canvas ? W : 0);
             if (s.canvas) s.layerUnchanged();
         }},
        {"PLX_IPLResizePage", Rule::Refuse, "sizes outside 1..10000; null anchor",
         [](Sweep &s) {
             for (int32_t side : {kMin, -1, 0, 10001, kMax}) PLX_IPLResizePage(side, side, nullptr, kMin, kMax, -1);
             if (s.canvas) s.layerUnchanged();
         }},
        {"PLX_IPLSeamCarvingRGBA", Rule::Refuse, "sizes outside 1..10000",
         [](Sweep &s) {
             for (int32_t side : {kMin, -1, 0, 10001, kMax}) PLX_IPLSeamCarvingRGBA(side, side, kMin);
             if (s.canvas) s.layerUnchanged();
         }},
        {"PLX_IPLCrop", Rule::Refuse, "rectangles at the ends of int32 and inverted",
         [](Sweep &s) {
             // The width of this rectangle, kMax - kMin, is 4294967295 and overflows int32. The
             // next calls are inverted, empty, and wholly past the edge; each must leave the
             // canvas width alone.
             PLX_IPLCrop(kMin, kMin, kMax, kMax);
             PLX_IPLCrop(kMax, kMax, kMin, kMin);
             PLX_IPLCrop(10, 10, 10, 10);
             PLX_IPLCrop(272, 272, 300, 300);
             if (s.canvas) {
                 EXPECT_EQ(canvas().width, W);
             }
         }},
        {"PLX_IPLRotateLeft", Rule::Store, "no canvas or layers", [](Sweep &) { PLX_IPLRotateLeft(); }},
        {"PLX_IPLRotateRight", Rule::Store, "no canvas or layers", [](Sweep &) { PLX_IPLRotateRight(); }},
        {"PLX_IPLFlipHorizontal", Rule::Store, "no canvas or layers", [](Sweep &) { PLX_IPLFlipHorizontal(); }},
        {"PLX_IPLFlipVertical", Rule::Store, "no canvas or layers", [](Sweep &) { PLX_IPLFlipVertical(); }},
        {"PLX_IPLPan", Rule::Clamp, "offsets and colours at the ends of int32",
         [](Sweep &) {
             // Allocates both buffers so that the pan has something to read from and write to, and
             // the extreme offsets are not turned away merely for lack of buffers.
             PLX_IPLAllocSrcBuffer32();
             PLX_IPLAllocDstBuffer32();
             for (int32_t v : {kMin, -1, 272, kMax})
                 for (int32_t mode : {0, 1}) PLX_IPLPan(v, v, mode, v, v, v, v, v);
             PLX_SetLastError("");
         }},
    };
}

// Builds the rows for brush settings, blend buffers and dabs. A setter mostly changes shared tool
// state that later drawing reads, so many rows draw a dab after the setter to put the value to
// use. Rows that read the stored result do so through toolState(), currentColour() or
// blendBuffers(), and many put an ordinary value back at the end.
std::vector<Row> brushRows() {
    return {
        {"PLX_SetTool", Rule::Clamp, "NaN and infinite strength; every int at the ends of int32",
         [](Sweep &s) {
             for (float strength : {kNaN, kInf, -kInf, 1e30f, -1.0f})
                 for (int32_t v : {kMin, -1, 0, kMax}) {
                     PLX_SetTool(strength, v, v, v, v, v, v, v, v, v, v, v, v, "", "", v);
                     PLX_DrawDabGrit(24, 24, 0xFFFF, 0, 0);
                     // The countdown moves between the two dabs, so the second is drawn with the
                     // length already stepped down from its extreme value, and off the canvas as
                     // well.
                     PLX_DecDrawingLength();
                     PLX_DrawDabGrit(kMin, kMax, 0xFFFF, 0, 0);
                 }
             s.text("");
         }},
        {"PLX_SetBrushShape", Rule::Refuse, "missing, directory, FIFO and control-character tip files",
         [](Sweep &s) {
             for (const char *path : s.badSources()) {
                 // Opening a FIFO for reading can wait forever for a writer, so each load runs
                 // through a helper that is given the FIFO. A direct call could hang the whole run
                 // instead of failing.
                 returnsWithoutBlocking(
                     s.fifo, [&] { PLX_SetBrushShape(path, kMin); }, "PLX_SetBrushShape");
                 returnsWithoutBlocking(
                     s.fifo, [&] { PLX_SetBrushShape(path, kMax); }, "PLX_SetBrushShape");
             }
             s.text("");
         }},
        {"PLX_SetBrushShape", Rule::Clamp, "a picture tip at angles and brush sizes at the ends of their ranges",
         [](Sweep &s) {
             for (int32_t size : {kMin, 0, 1, 32, 33, kMax})
                 for (int32_t angle : {kMin, -1, 360, kMax}) {
                     PLX_SetSize(size);
                     // The low bit of the angle picks the blur, so no third loop is needed: kMin
                     // and 360 are even and get 0, while -1 and kMax are odd and get 50.
                     PLX_SetShapeBlur(angle & 1 ? 50 : 0);
                     PLX_SetBrushShape(s.png.c_str(), angle);
                     PLX_SetBrushShape_ORIGINAL(s.png.c_str(), angle);
                     // The same picture serves as both file arguments, so all the ways of setting
                     // a tip have run with this size and angle before the dab is drawn.
                     PLX_SetTool(0.5f, 3, 100, 100, 128, 0, 5, 0, 0, 0, 0, 1, 0, s.png.c_str(), s.png.c_str(), angle);
                     PLX_DrawDabGrit(24, 24, 0xFF00, 0, 0);
                 }
             PLX_SetSize(16);
             s.text("");
         }},
        {"PLX_SetBrushShape_ORIGINAL", Rule::Refuse, "missing, directory, FIFO and control-character tip files",
         [](Sweep &s) {
             for (const char *path : s.badSources())
                 returnsWithoutBlocking(
                     s.fifo, [&] { PLX_SetBrushShape_ORIGINAL(path, kMin); }, "PLX_SetBrushShape_ORIGINAL");
             s.text("");
         }},
        {"PLX_UnloadBrushShape", Rule::Store, "nothing loaded",
         [](Sweep &) { PLX_UnloadBrushShape(), PLX_UnloadBrushShape(); }},
        {"PLX_SetRandomSeed", Rule::Store, "the ends of int32",
         [](Sweep &) {
             PLX_SetRandomSeed(kMin);
             PLX_SetRandomSeed(0);
         }},
        {"PLX_SetColor", Rule::Clamp, "channels at the ends of int32 (kept to 16 bits)",
         [](Sweep &) {
             PLX_SetColor(kMin, kMax, -1);
             // The expected values come from shifting each channel left by 8 and keeping 16 bits.
             // kMin leaves 0; kMax and -1 both end in 0xFF and leave 0xFF00.
             const ToolColor c = currentColour();
             EXPECT_EQ(c.r, 0);
             EXPECT_EQ(c.g, 0xFF00);
             EXPECT_EQ(c.b, 0xFF00);
             EXPECT_EQ(c.a, 0xFFFF);
         }},
        {"PLX_SetColor16", Rule::Clamp, "channels at the ends of int32 (kept to 16 bits)",
         [](Sweep &) {
             PLX_SetColor16(kMin, kMax, -1);
             // This setter takes 16-bit channels and does not shift, so kMax leaves 0xFFFF here
             // where PLX_SetColor gives 0xFF00.
             EXPECT_EQ(currentColour().g, 0xFFFF);
         }},
        {"PLX_SetColorBanks", Rule::Clamp, "channels at the ends of int32 (kept to 16 bits)",
         [](Sweep &) {
             PLX_SetColorBanks(kMin, kMax, -1, kMin, kMax, -1, kMin, kMax, -1, 100000, 272, 0);
             // Index 3 is the fourth bank, filled by the last three arguments. 100000 shifted left
             // by 8 is 25600000, whose low 16 bits are 40960.
             EXPECT_EQ(toolState().mix.colorBanks[3].r, uint16_t(100000 << 8));
         }},
        {"PLX_SetBlendStrength", Rule::Store, "the ends of int32, then blended dabs",
         [](Sweep &) {
             for (int32_t v : {kMin, kMax}) {
                 PLX_SetBlendStrength(v);
                 // Copies the surface into the blend buffer at the dab's own centre first, so the
                 // dab has picked-up colour to blend at the extreme strength.
                 PLX_CopyBlendBufferSurface(24, 24, v, v);
                 PLX_DrawDabGrit(24, 24, 0, 0, 0);
             }
             PLX_SetBlendStrength(0);
         }},
        {"PLX_SetBlendPrimaryColorStrength", Rule::Store, "the ends of int32, then blended dabs",
         [](Sweep &) {
             PLX_SetBlendStrength(128);
             for (int32_t v : {kMin, kMax}) {
                 PLX_SetBlendPrimaryColorStrength(v);
                 PLX_DrawDabGrit(24, 24, 0, 0, 0);
             }
             PLX_SetBlendStrength(0);
         }},
        {"PLX_SetBlendRemix", Rule::Store, "the ends of int32",
         [](Sweep &) { PLX_SetBlendRemix(kMin), PLX_SetBlendRemix(0); }},
        {"PLX_SetSize", Rule::Refuse, "sizes outside 1..maxBrushSize, then dabs",
         [](Sweep &) {
             for (int32_t v : kInts) {
                 PLX_SetSize(v);
                 // A refused size leaves some earlier size in force; the dab shows that brush and
                 // size still agree after the refusal.
                 PLX_DrawDabGrit(24, 24, 0, 0, 0);
             }
             PLX_SetSize(16);
         }},
        {"PLX_SetScaleSize", Rule::Clamp, "the ends of int32, then dabs",
         [](Sweep &) {
             for (int32_t v : kInts) {
                 PLX_SetScaleSize(v);
                 PLX_DrawDabGrit(24, 24, 0, 0, 0);
             }
             EXPECT_GE(toolState().tip.scaledSize, 0);
         }},
        {"PLX_SetDensity", Rule::Clamp, "the ends of int32 (d - 1 saturates)",
         [](Sweep &) {
             PLX_SetDensity(kMin);
             // kMin - 1 does not exist in int32, so the stored density stays at kMin. At the other
             // end the subtraction is exact, and kMax becomes kMax - 1.
             EXPECT_EQ(toolState().opacity.density, kMin);
             PLX_DrawDabGrit(24, 24, 0, 0, 0);
             PLX_SetDensity(kMax);
             EXPECT_EQ(toolState().opacity.density, kMax - 1);
         }},
        {"PLX_SetAlpha", Rule::Clamp, "the ends of int32 (percent x 1.28 saturates)",
         [](Sweep &) {
             PLX_SetAlpha(kMax);
             // An alpha of 100 percent is stored as 128. kMax times 1.28 is about 2.75e9, beyond
             // int32, so it is held at kMax, and kMin is held at kMin in the same way.
             EXPECT_EQ(toolState().opacity.alpha128, kMax);
             PLX_SetAlpha(kMin);
             EXPECT_EQ(toolState().opacity.alpha128, kMin);
             PLX_DrawDabGrit(24, 24, 0, 0, 0);
         }},
        {"PLX_SetColorVary", Rule::Store, "the ends of int32, then dabs",
         [](Sweep &) {
             for (int32_t v : {kMin, kMax}) {
                 PLX_SetColorVary(v);
                 PLX_DrawDabGrit(24, 24, 0, 0, 0);
                 PLX_DrawDabGritMask(24, 24);
             }
             PLX_SetColorVary(0);
         }},
        {"PLX_SetColorLocked", Rule::Store, "the ends of int32",
         [](Sweep &) { PLX_SetColorLocked(kMin), PLX_SetColorLocked(0); }},
        {"PLX_SetBlobLocked", Rule::Store, "the ends of int32",
         [](Sweep &) { PLX_SetBlobLocked(kMax), PLX_SetBlobLocked(0); }},
        {"PLX_SetAlphaLevel", Rule::Store, "the ends of int32, then a dab",
         [](Sweep &) {
             PLX_SetAlphaLevel(kMax);
             PLX_DrawDabGrit(24, 24, 0, 0, 0);
             PLX_SetAlphaLevel(0);
         }},
        {"PLX_SetImageBrushMode", Rule::Store, "the ends of int32",
         [](Sweep &) { PLX_SetImageBrushMode(kMin), PLX_SetImageBrushMode(0); }},
        {"PLX_SetSolidBrushMode", Rule::Store, "the ends of int32",
         [](Sweep &) { PLX_SetSolidBrushMode(kMax), PLX_SetSolidBrushMode(0); }},
        {"PLX_SetRotateBrushMode", Rule::Store, "degrees at the ends of int32, then dabs",
         [](Sweep &) {
             for (int32_t v : {kMin, kMax}) {
                 PLX_SetRotateBrushMode(1, v);
                 PLX_DrawDabGrit(24, 24, 0, 0, 0);
             }
             PLX_SetRotateBrushMode(0, 0);
         }},
        {"PLX_SetMixMode", Rule::Clamp, "modes and amounts at the ends of int32 (256 - amount saturates)",
         [](Sweep &) {
             PLX_SetMixMode(kMin, kMin);
             // The kept share is 256 minus the amount. For kMin that is 2147483904, above the
             // maximum, so it is held at kMax; for kMax it is -2147483391, which fits.
             EXPECT_EQ(toolState().mix.mixKeep, kMax);
             PLX_DrawDabGrit(24, 24, 0, 0, 0);
             PLX_SetMixMode(kMax, kMax);
             PLX_DrawDabGrit(24, 24, 0, 0, 0);
             PLX_SetMixMode(32, 256);
         }},
        {"PLX_DecDrawingLength", Rule::Clamp, "a countdown at INT_MIN (saturates)",
         [](Sweep &) {
             // Writes the field directly, as counting down to kMin is not practical. One more step
             // down would overflow, so the countdown must stay where it is.
             toolState().grit.drawingLengthLeft = kMin;
             PLX_DecDrawingLength();
             EXPECT_EQ(toolState().grit.drawingLengthLeft, kMin);
         }},
        {"PLX_TempDisableBlend", Rule::Store, "twice", [](Sweep &) { PLX_TempDisableBlend(), PLX_TempDisableBlend(); }},
        {"PLX_SetEraseModeOn", Rule::Store, "then a dab off the canvas",
         [](Sweep &) {
             PLX_SetEraseModeOn();
             PLX_DrawDabGrit(kMax, kMin, 0, 0, 0);
         }},
        {"PLX_SetShapeBlur", Rule::Clamp, "the ends of int32, then a picture tip",
         [](Sweep &s) {
             for (int32_t v : {kMin, kMax}) {
                 PLX_SetShapeBlur(v);
                 // The tip is loaded again after each change, so the load itself runs with the
                 // extreme blur set.
                 PLX_SetBrushShape(s.png.c_str(), 0);
             }
             PLX_SetShapeBlur(0);
         }},
        {"PLX_SetPixColorVary", Rule::Store, "the ends of int32, then a dab",
         [](Sweep &) {
             PLX_SetPixColorVary(kMax);
             PLX_DrawDabGrit(24, 24, 0, 0, 0);
             PLX_SetPixColorVary(kMin);
         }},
        {"PLX_SetPixLumVary", Rule::Store, "the ends of int32, then a dab",
         [](Sweep &) {
             PLX_SetPixLumVary(kMax);
             PLX_DrawDabGrit(24, 24, 0, 0, 0);
             PLX_SetPixLumVary(kMin);
         }},
        {"PLX_SetStartDir", Rule::Refuse, "null and a 2000-character path",
         [](Sweep &) {
             PLX_SetStartDir(nullptr);
             // The temporary string is gone once this statement ends, so the path must be copied
             // if it is kept.
             PLX_SetStartDir(std::string(2000, 'd').c_str());
             // A length below 1024 leaves room for the terminating zero in 1024 bytes. The check
             // passes whether the long path is refused or cut short.
             EXPECT_LT(std::strlen(toolState().files.startDirectory), 1024u);
         }},

        {"PLX_SetBlendBufferCount", Rule::Clamp, "counts at the ends of int32",
         [](Sweep &s) {
             for (int32_t n : kInts) PLX_SetBlendBufferCount(n);
             // The count must end between 0 and 20 after all the requests. One buffer is then set
             // up again, so the row does not end on an extreme request.
             EXPECT_LE(blendBuffers().count, 20);
             EXPECT_GE(blendBuffers().count, 0);
             PLX_SetBlendBufferCount(1);
             s.text("");
         }},
        {"PLX_SelectBlendBuffer", Rule::Clamp, "indexes at the ends of int32",
         [](Sweep &) {
             for (int32_t i : kInts) PLX_SelectBlendBuffer(i);
             // Clears whichever buffer the last index selected, so an index that was stored
             // without being limited would be used here.
             PLX_ClearBlendBuffer();
         }},
        {"PLX_DoCopyBlendBuffer", Rule::Clamp, "centres and strengths at the ends of int32; null source",
         [](Sweep &s) {
             // An ordinary strength is set first, so the extremes come only from the arguments of
             // the copy.
             PLX_SetBlendStrength(128);
             for (int32_t v : kInts) PLX_DoCopyBlendBuffer(v, v, s.w(), v, v);
             PLX_DoCopyBlendBuffer(24, 24, nullptr, 128, 0);
             PLX_SetBlendStrength(0);
         }},
        {"PLX_CopyBlendBufferSurface", Rule::Clamp, "centres at the ends of int32",
         [](Sweep &) {
             PLX_SetBlendStrength(128);
             // ~v gives the opposite end without overflow: ~kMin is kMax and ~(-1) is 0, whereas
             // -kMin does not fit in int32. The centre thus lies far out in opposite directions on
             // the two axes.
             for (int32_t v : kInts) PLX_CopyBlendBufferSurface(v, ~v, 128, 1);
         }},
        {"PLX_CopyBlendBufferLayer", Rule::Refuse, "outside slots; centres at the ends of int32",
         [](Sweep &) {
             PLX_SetBlendStrength(128);
             // Bad slots are tried with an ordinary centre, then the ordinary slot 2 with extreme
             // centres, so the slot test and the clipping are each tried alone.
             for (int32_t slot : kEmptySlots) PLX_CopyBlendBufferLayer(slot, 24, 24, 128);
             for (int32_t v : kInts) PLX_CopyBlendBufferLayer(2, v, v, v);
         }},
        {"PLX_CopyBlendBufferUnderLayer", Rule::Clamp, "centres at the ends of int32",
         [](Sweep &) {
             PLX_SetBlendStrength(128);
             for (int32_t v : kInts) PLX_CopyBlendBufferUnderLayer(v, v, v);
         }},
        {"PLX_CopyBlendBufferHistory", Rule::Clamp, "centres at the ends of int32",
         [](Sweep &) {
             PLX_SetBlendStrength(128);
             PLX_CopyBlendBufferHistory(kMin, kMax, kMin);
         }},
        {"PLX_CopyBlendBufferTrace", Rule::Refuse, "an empty tracing slot",
         [](Sweep &) {
             PLX_SetBlendStrength(128);
             PLX_CopyBlendBufferTrace(kMin, kMax, 128);
         }},
        {"PLX_DoCopyBlendBufferMask", Rule::Clamp, "centres and strengths at the ends of int32",
         [](Sweep &) {
             PLX_SetBlendStrength(128);
             for (int32_t v : kInts) PLX_DoCopyBlendBufferMask(v, v, v);
         }},
        {"PLX_DoMixBlendBuffer", Rule::Clamp, "centres and amounts at the ends of int32; null source",
         [](Sweep &s) {
             PLX_SetBlendStrength(128);
             for (int32_t v : kInts) PLX_DoMixBlendBuffer(v, v, s.w(), v);
             PLX_DoMixBlendBuffer(24, 24, nullptr, 128);
         }},
        {"PLX_MixBlendBufferSurface", Rule::Clamp, "centres at the ends of int32",
         [](Sweep &) {
             PLX_SetBlendStrength(128);
             for (int32_t v : kInts) PLX_MixBlendBufferSurface(v, v, v);
         }},
        {"PLX_MixBlendBufferLayer", Rule::Refuse, "outside slots",
         [](Sweep &) {
             PLX_SetBlendStrength(128);
             for (int32_t slot : kEmptySlots) PLX_MixBlendBufferLayer(slot, 24, 24, 128);
         }},
        {"PLX_MixBlendBufferUnderLayer", Rule::Clamp, "centres at the ends of int32",
         [](Sweep &) {
             PLX_SetBlendStrength(128);
             PLX_MixBlendBufferUnderLayer(kMax, kMin, kMax);
         }},
        {"PLX_MixBlendBufferHistory", Rule::Clamp, "centres at the ends of int32",
         [](Sweep &) {
             PLX_SetBlendStrength(128);
             PLX_MixBlendBufferHistory(kMin, kMin, kMin);
         }},
        {"PLX_MixBlendBufferTrace", Rule::Refuse, "an empty tracing slot",
         [](Sweep &) {
             PLX_SetBlendStrength(128);
             PLX_MixBlendBufferTrace(24, 24, 128);
         }},
        {"PLX_DoColorBlendBuffer", Rule::Clamp, "colours and strengths at the ends of int32",
         [](Sweep &) {
             PLX_SetBlendStrength(128);
             for (int32_t v : kInts) PLX_DoColorBlendBuffer(v, v, v, v, v, v, v);
         }},
        {"PLX_ClearBlendBuffer", Rule::Refuse, "no blend buffer",
         [](Sweep &) {
             // Removes all buffers first, so the clear finds none selected and has to return
             // without touching memory.
             PLX_SetBlendBufferCount(0);
             PLX_ClearBlendBuffer();
         }},
        {"PLX_FillBlendBuffer", Rule::Clamp, "values at the ends of int32",
         [](Sweep &) { PLX_FillBlendBuffer(kMin, kMax, kMin, kMax); }},
        {"PLX_FilterBlendBuffer", Rule::Clamp, "kinds and levels at the ends of int32 (level x 655.35 saturates)",
         [](Sweep &) {
             for (int32_t kind : {kMin, 289, 290, 291, 292, 519, kMax})
                 for (int32_t level : {kMin, -1, 100000, kMax}) PLX_FilterBlendBuffer(kind, level);
         }},
        {"PLX_DrawDabGrit", Rule::Clamp, "centres and colours at the ends of int32, with and without a paint layer",
         [](Sweep &s) {
             for (int32_t v : kInts) PLX_DrawDabGrit(v, v, v, v, v);
             PLX_DrawDabGrit(kMin, kMax, 0, 0, 0);
             PLX_DrawDabGrit(kMax, kMin, 0, 0, 0);
             // Made only after the first set of dabs, so the same extremes go through drawing
             // without a paint layer and then with one.
             PLX_CreatePaintLayer(100, 100, "Normal");
             for (int32_t v : kInts) PLX_DrawDabGrit(v, ~v, v, v, v);
             s.text("");
         }},
        {"PLX_DrawDabGritMask", Rule::Clamp, "centres at the ends of int32",
         [](Sweep &s) {
             for (int32_t v : kInts) PLX_DrawDabGritMask(v, v);
             PLX_DrawDabGritMask(kMin, kMax);
             s.text("");
         }},
        {"PLX_DrawDabGritBatch", Rule::Caller,
         "null; counts at the ends of int32; centres and colours at the ends of int32, with a paint layer",
         [](Sweep &s) {
             std::vector<int32_t> dabs;
             // A dab is five integers in a row, its centre and then three colour values, so the
             // flat list is always a multiple of five long.
             for (int32_t v : kInts) dabs.insert(dabs.end(), {v, v, v, v, v});
             for (int32_t count : {kMin, -1, 0, kMax}) PLX_DrawDabGritBatch(nullptr, count);
             // kMax is left out here, though it is used with null above. With a real pointer the
             // function would have to believe the count and would read past the end of the list.
             for (int32_t count : {kMin, -1, 0}) PLX_DrawDabGritBatch(dabs.data(), count);
             PLX_DrawDabGritBatch(dabs.data(), int32_t(dabs.size() / 5));
             PLX_CreatePaintLayer(100, 100, "Normal");
             dabs.insert(dabs.end(), {kMin, kMax, 0, 0, 0, kMax, kMin, 0, 0, 0});
             // Pointer and count are taken anew, because the insert may have moved the list and
             // added two dabs. A pointer kept from the earlier call could be dangling.
             PLX_DrawDabGritBatch(dabs.data(), int32_t(dabs.size() / 5));
             s.text("");
         }},
    };
}

}  // namespace hostile
