// Sweep rows: engine lifecycle and services, layer slots, pixel transfer.
#include <cmath>
#include <limits>

#include "sweep.h"

namespace hostile {

// Each row pairs an entry point's name and rule with a lambda that makes the hostile calls and
// checks the result. The lambdas here capture nothing: what they need arrives through the Sweep
// argument, so they can be stored and run after this function has returned.
std::vector<Row> lifecycleRows() {
    return {
        {"PLX_CreateImage", Rule::Clamp, "sides and maxBrushSize at the ends of int32",
         [](Sweep &s) {
             for (int32_t side : kInts)
                 for (int32_t brush : {kMin, -1, 100000, kMax}) {
                     // Sides and brush sizes are crossed rather than tried in turn, so a side that
                     // is replaced is also seen together with a brush that is cut down, and
                     // neither check can mask the other.
                     PLX_CreateImage(nullptr, side, side, brush, kMin);
                     EXPECT_TRUE(canvas().width >= 0 && canvas().width <= 10000);
                     // A side outside 0..10000 is replaced by 100, not moved to the nearest bound:
                     // 100000 gives 100, not 10000. Both bounds are valid sides and would be kept
                     // as they are.
                     EXPECT_EQ(canvas().width, side < 0 || side > 10000 ? 100 : side);
                     // The brush buffers are kept to the largest brush a dab paints.
                     EXPECT_EQ(canvas().maxBrushSize, brush < 0 ? 0 : 1000);
                     // The row size must follow the brush size after it was clamped: a request of
                     // 100000 gives 1000 * 4 = 4000 bytes and -1 gives 0. Computed from the raw
                     // argument, kMax * 4 would overflow int32.
                     EXPECT_EQ(canvas().brushRowBytes, canvas().maxBrushSize * 4);
                 }
             // Clamping counts as success, so after the whole grid of sizes the error text must
             // still be empty.
             s.text("");
         }},
        {"PLX_NewSize", Rule::Clamp, "sides and maxBrushSize at the ends of int32",
         [](Sweep &s) {
             // All four sides lie outside 0..10000, so one expected width, the fallback 100,
             // serves the whole loop. The height stays at a valid 3, which leaves the width as the
             // only bad side.
             for (int32_t side : {kMin, -1, 100000, kMax})
                 for (int32_t brush : {kMin, 100000, kMax}) {
                     PLX_NewSize(nullptr, side, 3, brush, 0);
                     EXPECT_EQ(canvas().width, 100);
                     // Only the upper bound is checked here. The exact results, 0 for a negative
                     // size and 1000 for a huge one, are pinned in the PLX_CreateImage row.
                     EXPECT_LE(canvas().maxBrushSize, 1000);
                 }
             s.text("");
         }},
        {"PLX_DeleteImage", Rule::Refuse, "twice, and before any canvas",
         [](Sweep &s) {
             PLX_DeleteImage();
             // The second call finds nothing left to delete even when the sweep began with a
             // canvas. Deleting nothing is not an error, so the text stays empty.
             PLX_DeleteImage();
             s.text("");
         }},
    };
}

// The rows begin with services that need no layer and go on to the layer calls. Where the outcome
// depends on a canvas, a row tests s.canvas: with one, two layers exist and layer 2 is current;
// without one, both the count and the current number are 0.
std::vector<Row> layerRows() {
    std::vector<Row> rows = {
        {"PLX_SetLastError", Rule::Clamp, "null and a 600-character text",
         [](Sweep &s) {
             PLX_SetLastError(nullptr);
             const std::string longText(600, 'x');
             PLX_SetLastError(longText.c_str());
             // A long text is cut, not refused: of the 600 characters 511 remain, which with the
             // terminating zero make 512 bytes.
             EXPECT_EQ(std::strlen(PLX_GetLastError()), 511u);
             // The stored text is emptied again before the closing check, which would otherwise
             // see the 511 characters left by the long call.
             PLX_SetLastError("");
             s.text("");
         }},
        {"PLX_GetLastError", Rule::Store, "no arguments", [](Sweep &) { EXPECT_NE(PLX_GetLastError(), nullptr); }},
        {"PLX_IsDisplayChanged", Rule::Store, "no arguments",
         [](Sweep &) {
             const int32_t v = PLX_IsDisplayChanged();
             EXPECT_TRUE(v == 0 || v == 1);
         }},
        {"PLX_Alloc", Rule::Refuse, "negative and zero byte counts",
         [](Sweep &) {
             // A negative count has to be caught while it is still signed. Converted to size_t, -1
             // becomes the largest possible request.
             EXPECT_EQ(PLX_Alloc(-1), nullptr);
             EXPECT_EQ(PLX_Alloc(kMin), nullptr);
             // Zero bytes may yield null or a real block, and the row accepts both. The result
             // goes straight to PLX_Free, which takes null as well, so a real block is not leaked.
             PLX_Free(PLX_Alloc(0));
         }},
        {"PLX_Free", Rule::Refuse, "null", [](Sweep &) { PLX_Free(nullptr); }},
        {"PLX_Memcpy", Rule::Refuse, "null pointers, negative counts",
         [](Sweep &s) {
             PLX_Memcpy(nullptr, s.b(), 16);
             PLX_Memcpy(s.b(), nullptr, 16);
             // Both pointers are valid here, so only the sign of the count can stop the copy. As a
             // size_t, -1 would ask memcpy for nearly the whole address space.
             PLX_Memcpy(s.b(), s.b() + 64, -1);
             PLX_Memcpy(s.b(), s.b() + 64, kMin);
             s.untouched();
         }},
        {"PLX_Floor", Rule::Clamp, "NaN, infinities, the largest floats",
         [](Sweep &) {
             // NaN compares unequal to itself, so EXPECT_EQ could not confirm it and isnan is
             // needed.
             EXPECT_TRUE(std::isnan(PLX_Floor(std::numeric_limits<float>::quiet_NaN())));
             EXPECT_EQ(PLX_Floor(std::numeric_limits<float>::infinity()), std::numeric_limits<float>::infinity());
             EXPECT_EQ(PLX_Floor(-std::numeric_limits<float>::max()), -std::numeric_limits<float>::max());
             // 3e9 is a whole number above the int32 maximum of 2147483647, and a float holds it
             // exactly. A floor that went through int32 could not return it, while the right
             // answer is the input itself.
             EXPECT_EQ(PLX_Floor(3e9f), 3e9f);
         }},
        {"BankAdrs", Rule::Store, "null", [](Sweep &) { EXPECT_EQ(BankAdrs(nullptr), nullptr); }},
        {"PLX_RenameFile", Rule::Refuse, "null, missing, directory-into-file and FIFO paths",
         [](Sweep &s) {
             // Each failing call is followed by its own text check, so a call that returned 0
             // without setting the text would be found at once and not be covered by a neighbour.
             EXPECT_EQ(PLX_RenameFile(nullptr, s.outPng.c_str()), 0);
             s.text("RenameFile Excpt");
             EXPECT_EQ(PLX_RenameFile(s.missing.c_str(), nullptr), 0);
             s.text("RenameFile Excpt");
             EXPECT_EQ(PLX_RenameFile(s.missing.c_str(), s.outPng.c_str()), 0);
             s.text("RenameFile Excpt");
             EXPECT_EQ(PLX_RenameFile(s.dir.c_str(), s.png.c_str()), 0);  // a directory over a file
             s.text("RenameFile Excpt");
             // A POSIX rename accepts a FIFO as its source, so for such a path the refusal cannot
             // be left to the system call; it takes a look at the kind of file first.
             EXPECT_EQ(PLX_RenameFile(s.control.c_str(), s.outPng.c_str()), 0);
             s.text("RenameFile Excpt");
         }},
        {"PLX_SetAlphaLocked", Rule::Store, "the ends of int32",
         [](Sweep &s) {
             for (int32_t v : kInts) PLX_SetAlphaLocked(v);
             // The last value stored by the loop comes from kInts, so the lock is switched off
             // again before the row ends.
             PLX_SetAlphaLocked(0);
             s.text("");
         }},
        {"PLX_EndFade", Rule::Store, "no arguments", [](Sweep &) { PLX_EndFade(); }},

        {"PLX_CreateLayer", Rule::Refuse, "slots outside 0..271, sides outside 0..10000",
         [](Sweep &s) {
             for (int32_t slot : kBadSlots) {
                 // The 4 x 4 size is valid, so the slot number is the only reason for the refusal.
                 // The return value and the text are both part of the contract.
                 EXPECT_EQ(PLX_CreateLayer(slot, 4, 4), 0);
                 s.text("CreateLayer Excpt");
             }
             // -1 and 10001 are the first values past each end of 0..10000, and the others are far
             // outside. One side is bad at a time while the other stays at 4, so width and height
             // must each have a check of their own.
             for (int32_t side : {kMin, -1, 10001, 100000, kMax}) {
                 EXPECT_EQ(PLX_CreateLayer(2, side, 4), 0);
                 s.text("CreateLayer Excpt");
                 EXPECT_EQ(PLX_CreateLayer(2, 4, side), 0);
                 s.text("CreateLayer Excpt");
             }
             // The refused calls left slot 2 as it was.
             if (s.canvas) s.layerUnchanged();
         }},
        {"PLX_DeleteLayer", Rule::Refuse, "slots outside 0..271",
         [](Sweep &s) {
             for (int32_t slot : kEmptySlots) PLX_DeleteLayer(slot);
             // Unlike PLX_CreateLayer, deleting from an empty or outside slot is silently ignored.
             // The count that follows proves that no existing layer was removed by mistake.
             s.text("");
             EXPECT_EQ(PLX_GetLayerCount(), s.canvas ? 2 : 0);
         }},
        {"PLX_SetLayer", Rule::Refuse, "empty and outside slots",
         [](Sweep &s) {
             for (int32_t slot : kEmptySlots) PLX_SetLayer(slot);
             // Selecting an empty slot must not move the selection: with a canvas, layer 2 is
             // still current after the loop. Later calls that work on the current layer rely on it
             // being a real one.
             EXPECT_EQ(PLX_GetLayerNum(), s.canvas ? 2 : 0);
             s.text("");
         }},
        {"PLX_GetLayerNum", Rule::Store, "no arguments",
         [](Sweep &s) { EXPECT_EQ(PLX_GetLayerNum(), s.canvas ? 2 : 0); }},
        {"PLX_GetLayerCount", Rule::Store, "no arguments",
         [](Sweep &s) { EXPECT_EQ(PLX_GetLayerCount(), s.canvas ? 2 : 0); }},
        {"PLX_SwapLayers", Rule::Refuse, "one slot outside 0..271",
         [](Sweep &s) {
             // The bad slot is tried as the first and as the second argument, since checking one
             // index alone would leave the other free to reach outside the table. Slots that are
             // merely empty are not tried: the row refuses only those outside 0..271.
             for (int32_t slot : kBadSlots) PLX_SwapLayers(slot, 2), PLX_SwapLayers(2, slot);
             if (s.canvas) s.layerUnchanged();
             s.text("");
         }},
        {"PLX_SetLayerOptions", Rule::Clamp, "outside slots; opacity at the ends of int32; null and 60-character names",
         [](Sweep &s) {
             const std::string longName(60, 'N');
             for (int32_t slot : kBadSlots) PLX_SetLayerOptions(slot, 1, 1, 100, "Multiply");
             // Slot 3 is a valid table index, so these calls get past the slot check and put the
             // extreme flags, opacities and the null name to the test.
             for (int32_t opacity : kInts) PLX_SetLayerOptions(3, kMax, kMin, opacity, nullptr);
             PLX_SetLayerOptions(3, 1, 0, 100, longName.c_str());
             // A name that matches no blend mode leaves the slot at Normal. The 60-character name
             // is used for the last call, so this checks the long name and not the null one.
             EXPECT_EQ(layerTable().slots[3].blendMode, BlendMode::Normal);
             s.text("");
         }},
        {"PLX_SetAlphaLayerOpacity", Rule::Store, "the ends of int32",
         [](Sweep &s) {
             for (int32_t v : kInts) PLX_SetAlphaLayerOpacity(v);
             PLX_SetAlphaLayerOpacity(100);
             s.text("");
         }},
        {"PLX_SetTracingMode", Rule::Store, "the ends of int32",
         [](Sweep &) {
             for (int32_t v : kInts) PLX_SetTracingMode(v);
             PLX_SetTracingMode(0);
         }},
        {"PLX_CreatePaintLayer", Rule::Clamp, "percentages at the ends of int32, null name",
         [](Sweep &s) {
             PLX_CreatePaintLayer(kMin, kMax, nullptr);
             // The temporary string lives until the end of the full expression, so the pointer
             // stays valid for the length of the call.
             PLX_CreatePaintLayer(kMax, kMin, std::string(100, 'x').c_str());
             s.text("");
         }},
        {"PLX_ClearPaintLayer", Rule::Refuse, "no paint layer",
         [](Sweep &s) {
             PLX_ClearPaintLayer();
             s.text("");
         }},
        {"PLX_ClearPaintLayer_old", Rule::Clamp, "a rectangle at the ends of int32",
         [](Sweep &s) {
             PLX_ClearPaintLayer_old();
             // The first call covers the case without a paint layer. The rest needs a canvas to
             // create one on, so the row stops here without it.
             if (!s.canvas) return;
             PLX_CreatePaintLayer(100, 100, "Normal");
             // The span from kMin to kMax is 4294967295, which does not fit an int32, so the
             // rectangle has to be cut to the canvas before its width or height is computed.
             PLX_SetPaintLayerExtents(kMin, kMin, kMax, kMax);
             PLX_ClearPaintLayer_old();
             // The same corners in reverse order give a rectangle that ends before it begins. It
             // has to count as empty and not produce a negative length.
             PLX_SetPaintLayerExtents(kMax, kMax, kMin, kMin);
             PLX_ClearPaintLayer_old();
             s.text("");
         }},
        {"PLX_DeletePaintLayer", Rule::Refuse, "no paint layer",
         [](Sweep &) {
             PLX_DeletePaintLayer();
             PLX_DeletePaintLayer();
         }},
        {"PLX_SetPaintLayerExtents", Rule::Store, "a rectangle at the ends of int32, then a merge",
         [](Sweep &s) {
             // The extents are first set with no paint layer present, since the setter only stores
             // them. The merge further down is where bad values would do harm.
             PLX_SetPaintLayerExtents(kMin, kMin, kMax, kMax);
             if (!s.canvas) return;
             PLX_CreatePaintLayer(100, 100, "Normal");
             PLX_SetPaintLayerExtents(kMin, kMin, kMax, kMax);
             PLX_MergePaintLayer(2);
             PLX_CreatePaintLayer(100, 100, "Normal");
             // This rectangle is reversed on one axis only, while the other spans the full range.
             // A check that looked at a single axis would let it through to the merge.
             PLX_SetPaintLayerExtents(kMax, kMin, kMin, kMax);
             PLX_MergePaintLayer(2);
             s.layerUnchanged();  // the paint layer was empty
             s.text("");
         }},
        {"PLX_SwapPaintLayer", Rule::Refuse, "slots outside 0..271",
         [](Sweep &s) {
             for (int32_t slot : kBadSlots) PLX_SwapPaintLayer(slot);
             if (s.canvas) s.layerUnchanged();
         }},
        {"PLX_FindDataExtentsLayer", Rule::Refuse, "empty slots; null outputs",
         [](Sweep &s) {
             int32_t out[4] = {7, 7, 7, 7};
             for (int32_t slot : kEmptySlots) PLX_FindDataExtentsLayer(slot, &out[0], &out[1], &out[2], &out[3]);
             // The four outputs start at 7, so an untouched set adds up to 28. Outputs reset to 0
             // would give 0, which shows that a refused call leaves the caller's variables alone.
             EXPECT_EQ(out[0] + out[1] + out[2] + out[3], 28);
             // Slot 2 is a real layer when there is a canvas, so the search can go ahead and it is
             // the null outputs themselves that must be coped with.
             PLX_FindDataExtentsLayer(2, nullptr, nullptr, nullptr, nullptr);
             s.text("");
         }},
        {"PLX_FindDataExtentsLayerEX", Rule::Refuse, "empty slots; null outputs",
         [](Sweep &s) {
             int32_t out[4] = {7, 7, 7, 7};
             for (int32_t slot : kEmptySlots) PLX_FindDataExtentsLayerEX(slot, &out[0], &out[1], &out[2], &out[3]);
             EXPECT_EQ(out[0] + out[1] + out[2] + out[3], 28);
             PLX_FindDataExtentsLayerEX(2, nullptr, nullptr, nullptr, nullptr);
             s.text("");
         }},
        {"PLX_IsLayerTransparent", Rule::Refuse, "empty and outside slots (1, as an empty slot)",
         [](Sweep &) {
             for (int32_t slot : kEmptySlots) EXPECT_EQ(PLX_IsLayerTransparent(slot), 1) << slot;
         }},
        {"PLX_IsSingleColor", Rule::Refuse, "empty and outside slots",
         [](Sweep &) {
             // An empty slot holds no color, so the answer is 0, although PLX_IsLayerTransparent
             // answers 1 for the same slots.
             for (int32_t slot : kEmptySlots) EXPECT_EQ(PLX_IsSingleColor(slot), 0) << slot;
         }},
        {"PLX_InvertAlpha", Rule::Refuse, "empty and outside slots",
         [](Sweep &s) {
             for (int32_t slot : kEmptySlots) PLX_InvertAlpha(slot);
             if (s.canvas) s.layerUnchanged();
         }},
        {"PLX_InvertAlpha_RGBA32", Rule::Caller, "null buffer", [](Sweep &) { PLX_InvertAlpha_RGBA32(nullptr); }},
        {"PLX_SetColorAlpha", Rule::Clamp, "channels at the ends of int32 (kept to 16 bits)",
         [](Sweep &s) {
             PLX_SetColorAlpha(kMin, kMax, -1);
             s.text("");
         }},
        {"PLX_SetColorAlphaRGBABuf", Rule::Caller, "null buffer; zero, negative and mixed sizes",
         [](Sweep &s) {
             PLX_SetColorAlphaRGBABuf(nullptr, 4, 4, 1, 2, 3);
             for (int32_t side : {kMin, -1, 0}) {
                 PLX_SetColorAlphaRGBABuf(s.b(), side, 4, 1, 2, 3);
                 PLX_SetColorAlphaRGBABuf(s.b(), 4, side, 1, 2, 3);
                 // Each size needs its own test, because their product says little: 0 * kMax is 0,
                 // and kMin * kMax wraps in 32 bits. Here a huge height must not matter once the
                 // width is zero or negative.
                 PLX_SetColorAlphaRGBABuf(s.b(), side, kMax, 1, 2, 3);
             }
             s.untouched();
         }},
        {"PLX_SetColorRGBABuf", Rule::Caller, "null buffer; zero, negative and mixed sizes",
         [](Sweep &s) {
             PLX_SetColorRGBABuf(nullptr, 4, 4, 1, 2, 3);
             for (int32_t side : {kMin, -1, 0}) {
                 PLX_SetColorRGBABuf(s.b(), side, 4, 1, 2, 3);
                 PLX_SetColorRGBABuf(s.b(), kMax, side, 1, 2, 3);
             }
             s.untouched();
         }},
        {"PLX_SetLayerAlpha", Rule::Refuse, "empty and outside slots",
         [](Sweep &s) {
             for (int32_t slot : kEmptySlots) PLX_SetLayerAlpha(slot, kMin);
             if (s.canvas) s.layerUnchanged();
         }},
        {"PLX_NormalizeLayerAlpha", Rule::Refuse, "empty and outside slots",
         [](Sweep &s) {
             for (int32_t slot : kEmptySlots) PLX_NormalizeLayerAlpha(slot);
             if (s.canvas) s.layerUnchanged();
         }},
        {"PLX_BlurPaintLayerAlpha", Rule::Refuse, "no paint layer",
         [](Sweep &s) {
             PLX_BlurPaintLayerAlpha();
             s.text("");
         }},
        {"PLX_SetAlphaFromRGBAImageColor", Rule::Caller, "null buffer",
         [](Sweep &) { PLX_SetAlphaFromRGBAImageColor(nullptr, 0, 0, 0); }},
        {"PLX_CreateBlobFromImage", Rule::Refuse, "empty and outside slots, any mode",
         [](Sweep &s) {
             for (int32_t slot : kEmptySlots) PLX_CreateBlobFromImage(slot, kMin);
             if (s.canvas) s.layerUnchanged();
         }},
        {"PLX_CreateTexture", Rule::Refuse, "slots outside 0..271; an empty slot",
         [](Sweep &s) {
             for (int32_t slot : kBadSlots) {
                 // Two refusals are told apart in this row. A slot outside the table returns 0 and
                 // sets the text; slot 7, inside the table but empty, also returns 0 but leaves
                 // the text empty.
                 EXPECT_EQ(PLX_CreateTexture(slot), 0);
                 s.text("CreateTexture Excpt");
             }
             EXPECT_EQ(PLX_CreateTexture(7), 0);
             s.text("");
         }},
        {"PLX_DeleteTexture", Rule::Refuse, "no texture",
         [](Sweep &) {
             PLX_DeleteTexture();
             PLX_DeleteTexture();
         }},
    };
    return rows;
}

namespace {
// Every short row step refused with the text, the host buffers and layer 2 untouched.
template <class Call>
void shortStepsRefused(Sweep &s, const char *refusal, Call call) {
    // The text is checked after every step, with the step as the label of a failure. The buffers
    // and the layer are checked once at the end, which is enough: damage done by an earlier step
    // would still be there.
    for (int32_t step : kShortSteps) {
        call(step);
        s.text(s.onCanvas(refusal), std::to_string(step).c_str());
    }
    s.untouched();
    if (s.canvas) s.layerUnchanged();
}
}  // namespace

std::vector<Row> transferRows() {
    // These are the tight row sizes in bytes for 3, 4 and 8 bytes a pixel; a width of 10 would
    // give 30, 40 and 80. The row lambdas copy them with [=] because they run after this function
    // has returned, when references to its locals would dangle. The inner [&] lambdas are used up
    // within the call they are passed to.
    const int32_t rgb = W * 3, rgba = W * 4, wide = W * 8;
    return {
        {"PLX_Load", Rule::Refuse, "short row steps; null source; huge and negative sizes",
         [=](Sweep &s) {
             shortStepsRefused(s, "Load Excpt", [&](int32_t step) { PLX_Load(s.b(), step, W, H); });
             PLX_Load(nullptr, rgb, W, H);
             // A negative width is nothing to load rather than an error, even beside a huge
             // height, so the text stays empty.
             PLX_Load(s.b(), rgb, kMin, kMax);
             s.text("");
             if (s.canvas) s.layerUnchanged();
             // This load is accepted, so it has to come after the check that the layer is
             // unchanged. The step only fits one canvas row, which is enough because the width is
             // cut before pixels are read.
             PLX_Load(s.b(), rgb, kMax, kMax);  // clipped to the canvas
             s.text("");
         }},
        {"PLX_LoadRGB24", Rule::Refuse, "short row steps; null source",
         [=](Sweep &s) {
             shortStepsRefused(s, "LoadRGB24 Excpt", [&](int32_t step) { PLX_LoadRGB24(s.b(), step, 1); });
             PLX_LoadRGB24(nullptr, rgb, 1);
             s.text("");
         }},
        {"PLX_LoadRGB24ToAlpha", Rule::Refuse, "short row steps; null source",
         [=](Sweep &s) {
             shortStepsRefused(s, "LoadRGB24ToAlpha Excpt",
                               [&](int32_t step) { PLX_LoadRGB24ToAlpha(s.b(), step, 0); });
             PLX_LoadRGB24ToAlpha(nullptr, rgb, 0);
             s.text("");
         }},
        {"PLX_LoadRGBA32Layer", Rule::Clamp, "short row steps; outside slots; rectangles outside the canvas",
         [=](Sweep &s) {
             shortStepsRefused(s, "LoadRGBA32Layer Excpt",
                               [&](int32_t step) { PLX_LoadRGBA32Layer(s.b(), step, 2, 0, 0, W, H, 1); });
             for (int32_t slot : kEmptySlots) PLX_LoadRGBA32Layer(s.b(), rgba, slot, 0, 0, W, H, 0);
             // Position plus size is 4294967294 here, beyond int32. A right edge computed in 32
             // bits would wrap to -2 and could pass for a rectangle left of the canvas.
             PLX_LoadRGBA32Layer(s.b(), rgba, 2, kMax, kMax, kMax, kMax, 0);
             // kMin has no positive counterpart in int32, so the number of columns to skip cannot
             // be found by negating it in 32 bits. The rectangle ends far to the left of the
             // canvas and loads nothing.
             PLX_LoadRGBA32Layer(s.b(), rgba, 2, kMin, kMin, 4, 4, 0);
             PLX_LoadRGBA32Layer(s.b(), rgba, 2, 272, 0, W, H, 0);
             PLX_LoadRGBA32Layer(s.b(), rgba, 2, 0, 0, kMin, -1, 0);
             PLX_LoadRGBA32Layer(nullptr, rgba, 2, 0, 0, W, H, 0);
             // Rectangles that miss the canvas, empty slots and a null source are all ignored
             // quietly; for this call only a short row step sets the text.
             s.text("");
             if (s.canvas) s.layerUnchanged();
         }},
        {"PLX_LoadRGBA32", Rule::Refuse, "short row steps; null source",
         [=](Sweep &s) {
             shortStepsRefused(s, "LoadRGBA32 Excpt", [&](int32_t step) { PLX_LoadRGBA32(s.b(), step, 1); });
             PLX_LoadRGBA32(nullptr, rgba, 1);
             s.text("");
         }},
        {"PLX_LoadRGBA32Into", Rule::Clamp, "short row steps; outside slots; rectangles outside the canvas",
         [=](Sweep &s) {
             // The rectangle starts at -3, so part of it is cut away. The step is refused all the
             // same: clipping does not excuse a row too short for the source.
             shortStepsRefused(s, "LoadRGBA32Into Excpt",
                               [&](int32_t step) { PLX_LoadRGBA32Into(s.b(), step, 2, -3, -3, W, H); });
             for (int32_t slot : kEmptySlots) PLX_LoadRGBA32Into(s.b(), rgba, slot, 0, 0, W, H);
             // The vertical edge is kMin + kMax = -1, so the rectangle ends just above the canvas,
             // while the horizontal edge overflows int32. Both must come out as nothing to load.
             PLX_LoadRGBA32Into(s.b(), rgba, 2, kMax, kMin, kMax, kMax);
             s.text("");
             if (s.canvas) s.layerUnchanged();
         }},
        {"PLX_LoadRGBA32LayerCompressed", Rule::Caller, "null data; negative lengths; garbage; outside slots",
         [](Sweep &s) {
             PLX_LoadRGBA32LayerCompressed(nullptr, 0, 100, 2);
             // zlib counts its input in an unsigned type, where -1 would become 4294967295 bytes,
             // so a negative length must be stopped before it is handed over.
             PLX_LoadRGBA32LayerCompressed(s.b(), 0, -1, 2);
             PLX_LoadRGBA32LayerCompressed(s.b(), 0, kMin, 2);
             PLX_LoadRGBA32LayerCompressed(s.b(), kMin, 64, 2);  // not a zlib stream
             for (int32_t slot : kEmptySlots) PLX_LoadRGBA32LayerCompressed(s.b(), 0, 64, slot);
             if (s.canvas) s.layerUnchanged();
         }},
        {"PLX_SetRGBA64Layer", Rule::Refuse, "short row steps; outside slots; null source",
         [=](Sweep &s) {
             shortStepsRefused(s, "SetRGBA64Layer Excpt", [&](int32_t step) { PLX_SetRGBA64Layer(s.w(), step, 2); });
             for (int32_t slot : kEmptySlots) PLX_SetRGBA64Layer(s.w(), wide, slot);
             PLX_SetRGBA64Layer(nullptr, wide, 2);
             s.text("");
             if (s.canvas) s.layerUnchanged();
         }},
        {"PLX_SetLayerData", Rule::Caller, "null source; outside slots",
         [](Sweep &s) {
             // The call takes no row step or size, so there is nothing to measure the buffer
             // against. Null and a bad slot are the only mistakes it can notice.
             PLX_SetLayerData(nullptr, 2);
             for (int32_t slot : kEmptySlots) PLX_SetLayerData(s.w(), slot);
             if (s.canvas) s.layerUnchanged();
         }},
        {"PLX_CopyLayerData", Rule::Refuse, "outside slots on either side",
         [](Sweep &s) {
             // With the empty slot first, layer 2 is on the other side of the copy and must keep
             // its pixels; with the empty slot second, layer 1 is used instead. The comma runs
             // both calls for each slot.
             for (int32_t slot : kEmptySlots) PLX_CopyLayerData(slot, 2), PLX_CopyLayerData(1, slot);
             if (s.canvas) s.layerUnchanged();
         }},
        {"PLX_PutRGBA32LayerLineRLE", Rule::Caller, "rows outside the canvas; outside slots; null data",
         [](Sweep &s) {
             // kInts is filtered down to rows off the canvas, because a valid row would be decoded
             // into layer 2 and the final check would fail for a good reason.
             for (int32_t row : kInts)
                 if (row < 0 || row >= H) PLX_PutRGBA32LayerLineRLE(s.b(), 2, row);
             for (int32_t slot : kEmptySlots) PLX_PutRGBA32LayerLineRLE(s.b(), slot, 0);
             PLX_PutRGBA32LayerLineRLE(nullptr, 2, 0);
             if (s.canvas) s.layerUnchanged();
         }},
        {"PLX_GetRGBA32Layer", Rule::Refuse, "short row steps; outside slots; null destination",
         [=](Sweep &s) {
             shortStepsRefused(s, "GetRGBA32Layer Excpt", [&](int32_t step) { PLX_GetRGBA32Layer(s.b(), step, 2); });
             for (int32_t slot : kEmptySlots) PLX_GetRGBA32Layer(s.b(), rgba, slot);
             PLX_GetRGBA32Layer(nullptr, rgba, 2);
             s.untouched();
             s.text("");
         }},
        {"PLX_GetRGBA32", Rule::Refuse, "short row steps; null destination",
         [=](Sweep &s) {
             shortStepsRefused(s, "GetRGBA32 Excpt", [&](int32_t step) { PLX_GetRGBA32(s.b(), step); });
             PLX_GetRGBA32(nullptr, rgba);
         }},
        {"PLX_GetRGB24", Rule::Refuse, "short row steps; null destination",
         [=](Sweep &s) {
             shortStepsRefused(s, "GetRGB24 Excpt", [&](int32_t step) { PLX_GetRGB24(s.b(), step); });
             PLX_GetRGB24(nullptr, rgb);
         }},
        {"PLX_GetRGB24Layer", Rule::Refuse, "short row steps; outside slots",
         [=](Sweep &s) {
             shortStepsRefused(s, "GetRGB24Layer Excpt", [&](int32_t step) { PLX_GetRGB24Layer(s.b(), step, 2); });
             for (int32_t slot : kEmptySlots) PLX_GetRGB24Layer(s.b(), rgb, slot);
             s.untouched();
         }},
        {"PLX_GetRGB24FromAlpha", Rule::Refuse, "short row steps; null destination",
         [=](Sweep &s) {
             shortStepsRefused(s, "GetRGB24FromAlpha Excpt", [&](int32_t step) { PLX_GetRGB24FromAlpha(s.b(), step); });
             PLX_GetRGB24FromAlpha(nullptr, rgb);
         }},
        {"PLX_GetRGBA64LayerRect", Rule::Clamp, "short row steps; outside slots; rectangles outside the canvas",
         [=](Sweep &s) {
             shortStepsRefused(s, "GetRGBA64LayerRect Excpt",
                               [&](int32_t step) { PLX_GetRGBA64LayerRect(s.w(), step, 2, 0, 0, 4, 4); });
             // The step of 32 is exactly 4 pixels of 8 bytes, so the step check passes and the
             // slot or the rectangle alone decides the outcome.
             for (int32_t slot : kEmptySlots) PLX_GetRGBA64LayerRect(s.w(), 32, slot, 0, 0, 4, 4);
             PLX_GetRGBA64LayerRect(s.w(), 32, 2, kMax, kMax, 4, 4);
             PLX_GetRGBA64LayerRect(s.w(), 32, 2, kMin, kMin, 4, 4);
             PLX_GetRGBA64LayerRect(s.w(), 32, 2, 0, 272, 4, 4);
             // Zero or negative extents copy nothing. The position is valid here, so the sizes
             // must be tested on their own and not only as part of the clipping.
             PLX_GetRGBA64LayerRect(s.w(), 32, 2, 0, 0, kMin, -1);
             s.untouched();
             s.text("");
         }},
        {"PLX_GetRGBA64Layer", Rule::Refuse, "short row steps; outside slots",
         [=](Sweep &s) {
             shortStepsRefused(s, "GetRGBA64Layer Excpt", [&](int32_t step) { PLX_GetRGBA64Layer(s.w(), step, 2); });
             for (int32_t slot : kEmptySlots) PLX_GetRGBA64Layer(s.w(), wide, slot);
             s.untouched();
         }},
        {"PLX_GetLayerData", Rule::Caller, "null destination; outside slots",
         [](Sweep &s) {
             PLX_GetLayerData(nullptr, 2);
             for (int32_t slot : kEmptySlots) PLX_GetLayerData(s.w(), slot);
             s.untouched();
         }},
        {"PLX_GetRGBA32LayerCompressed", Rule::Refuse, "negative and tiny capacities; odd settings; outside slots",
         [](Sweep &s) {
             // A zlib stream carries a two-byte header and a four-byte check value, so capacities
             // 0 and 1 cannot hold one. The result is 0 bytes written, the same answer as for
             // negative capacities.
             for (int32_t capacity : {kMin, -1, 0, 1})
                 EXPECT_EQ(PLX_GetRGBA32LayerCompressed(s.b(), 0, capacity, 2, 6), 0) << capacity;
             for (int32_t slot : kEmptySlots) EXPECT_EQ(PLX_GetRGBA32LayerCompressed(s.b(), 0, 1000, slot, 6), 0);
             EXPECT_EQ(PLX_GetRGBA32LayerCompressed(nullptr, 0, 1000, 2, 6), 0);
             // zlib's compression levels run from -1 to 9, so -2 and 10 are the nearest values
             // outside. The result is not pinned: the calls only have to come back and stay within
             // the capacity they were given.
             for (int32_t setting : {kMin, -2, 10, kMax})
                 PLX_GetRGBA32LayerCompressed(s.b(), 0, int32_t(s.bytes.size()), 2, setting);
             // Whatever text the odd settings left behind is cleared, as the row makes no claim
             // about it.
             PLX_SetLastError("");
         }},
        {"PLX_GetRGBA32LayerLineRLE", Rule::Refuse, "rows outside the canvas; outside slots; null",
         [](Sweep &s) {
             // Valid rows are skipped because they would write encoded bytes into the buffer, and
             // the check that it is untouched would then fail.
             for (int32_t row : kInts)
                 if (row < 0 || row >= H) {
                     EXPECT_EQ(PLX_GetRGBA32LayerLineRLE(s.b(), 2, row), 0) << row;
                 }
             for (int32_t slot : kEmptySlots) EXPECT_EQ(PLX_GetRGBA32LayerLineRLE(s.b(), slot, 0), 0);
             EXPECT_EQ(PLX_GetRGBA32LayerLineRLE(nullptr, 2, 0), 0);
             s.untouched();
         }},
        {"PLX_RGBA64RectToRGBA32", Rule::Clamp, "short source rows; rectangles outside the canvas",
         [](Sweep &s) {
             for (int32_t length : {-1, 0, 1, kMin}) {
                 // The rectangle is 8 pixels wide, so a source row of 0 or 1 pixels cannot hold
                 // it. Without a canvas the rectangle has nothing to be cut to, and the expected
                 // text is empty.
                 PLX_RGBA64RectToRGBA32(s.w(), 0, 0, 8, 8, length, 0, s.b());
                 s.text(s.canvas ? "RGBA64RectToRGBA32 Excpt" : "", std::to_string(length).c_str());
             }
             PLX_RGBA64RectToRGBA32(s.w(), kMax, kMax, 8, 8, W, 0, s.b());
             PLX_RGBA64RectToRGBA32(s.w(), 0, 272, 8, 8, W, 0, s.b());
             PLX_RGBA64RectToRGBA32(s.w(), kMin, kMin, kMin, kMin, W, 0, s.b());
             PLX_RGBA64RectToRGBA32(nullptr, 0, 0, 8, 8, W, 0, s.b());
             s.untouched();
             s.text("");
         }},
        {"PLX_RGBA64RectToRGBA24", Rule::Clamp, "a rectangle from row 272 of the 48-row canvas; short rows",
         [](Sweep &s) {
             // Rows past the canvas are neither read nor written (the source has 48 rows).
             PLX_RGBA64RectToRGBA24(s.w(), 0, 272, 8, 8, W, 0, s.b());
             // Adding the height of 8 to kMax overflows int32, so the start must be compared with
             // the canvas before the end is worked out. The next call does the same for columns.
             PLX_RGBA64RectToRGBA24(s.w(), 0, kMax, 8, 8, W, 0, s.b());
             PLX_RGBA64RectToRGBA24(s.w(), kMax, 0, 8, 8, W, 0, s.b());
             s.untouched();
             for (int32_t length : {-1, 0, kMin}) {
                 PLX_RGBA64RectToRGBA24(s.w(), 0, 0, 8, 8, length, 0, s.b());
                 // The text is expected with or without a canvas here, unlike the RGBA32 row
                 // above, which stays quiet when there is none.
                 s.text("RGBA64RectToRGBA24 Excpt");
             }
             // The buffer has to be checked now, since the conversion below is a valid one and
             // writes to it.
             s.untouched();
             // A rectangle that runs past the last row converts the rows on the canvas only.
             std::fill(s.wide.begin(), s.wide.end(), uint16_t(0x1234));
             // From row H - 2 only two of the eight rows are on the canvas. Two rows of 2 pixels
             // at 3 bytes make 12 bytes, each the high byte of 0x1234, which is 0x12. From byte 12
             // on the canary must remain; without a canvas it must remain from byte 0.
             PLX_RGBA64RectToRGBA24(s.w(), 0, H - 2, 2, 8, W, 0, s.b());
             for (size_t i = 0; i < s.bytes.size(); ++i)
                 ASSERT_EQ(s.bytes[i], i < (s.canvas ? 2u * 2 * 3 : 0u) ? 0x12 : kCanary) << i;
         }},
        {"PLX_GetRGB24FromRGBA64Rect", Rule::Refuse, "short steps on either side; negative sizes",
         [](Sweep &s) {
             for (int32_t step : kShortSteps) {
                 // One side gets the short step while the other keeps its tight one: 8 pixels take
                 // 24 bytes as RGB24 and 64 bytes as RGBA64. Either check missing would therefore
                 // show. The size comes from the arguments, so the text is expected without a
                 // canvas too.
                 PLX_GetRGB24FromRGBA64Rect(s.b(), step, s.w(), 64, 0, 0, 8, 8);
                 s.text("GetRGB24FromRGBA64Rect Excpt");
                 PLX_GetRGB24FromRGBA64Rect(s.b(), 24, s.w(), step, 0, 0, 8, 8);
                 s.text("GetRGB24FromRGBA64Rect Excpt");
             }
             PLX_GetRGB24FromRGBA64Rect(s.b(), 24, s.w(), 64, kMax, kMin, -1, kMin);
             PLX_GetRGB24FromRGBA64Rect(nullptr, 24, s.w(), 64, 0, 0, 8, 8);
             s.untouched();
             s.text("");
         }},
        {"PLX_GetRGB24FromRGBA64", Rule::Refuse, "short steps on either side",
         [=](Sweep &s) {
             for (int32_t step : kShortSteps) {
                 PLX_GetRGB24FromRGBA64(s.b(), step, s.w(), wide);
                 // This call takes no size, only steps, so the expected text goes through
                 // onCanvas, where the rectangle version above expects it outright.
                 s.text(s.onCanvas("GetRGB24FromRGBA64 Excpt"));
                 PLX_GetRGB24FromRGBA64(s.b(), rgb, s.w(), step);
                 s.text(s.onCanvas("GetRGB24FromRGBA64 Excpt"));
             }
             s.untouched();
         }},
        {"PLX_GetRGBA32FromRGBA64Rect", Rule::Refuse, "short steps on either side; negative sizes",
         [](Sweep &s) {
             for (int32_t step : kShortSteps) {
                 // The tight steps for 8 pixels are 32 bytes for RGBA32 and 64 for RGBA64; each is
                 // paired with a short step on the other side.
                 PLX_GetRGBA32FromRGBA64Rect(s.b(), step, s.w(), 64, 0, 0, 8, 8);
                 s.text("GetRGBA32FromRGBA64Rect Excpt");
                 PLX_GetRGBA32FromRGBA64Rect(s.b(), 32, s.w(), step, 0, 0, 8, 8);
                 s.text("GetRGBA32FromRGBA64Rect Excpt");
             }
             PLX_GetRGBA32FromRGBA64Rect(s.b(), 32, s.w(), 64, 0, 0, kMin, 8);
             s.untouched();
             s.text("");
         }},
        {"PLX_GetRGBA32FromRGBA64", Rule::Refuse, "short steps on either side; negative sizes",
         [](Sweep &s) {
             for (int32_t step : kShortSteps) {
                 PLX_GetRGBA32FromRGBA64(s.b(), step, 8, 8, s.w(), 64);
                 s.text("GetRGBA32FromRGBA64 Excpt");
                 PLX_GetRGBA32FromRGBA64(s.b(), 32, 8, 8, s.w(), step);
                 s.text("GetRGBA32FromRGBA64 Excpt");
             }
             // A width of -1 with the largest height converts nothing and is not reported,
             // although both steps are valid.
             PLX_GetRGBA32FromRGBA64(s.b(), 32, -1, kMax, s.w(), 64);
             s.untouched();
             s.text("");
         }},
        {"PLX_RGBAlphaToRGB", Rule::Caller, "null buffers; zero and negative sizes",
         [](Sweep &s) {
             PLX_RGBAlphaToRGB(nullptr, 4, 4, s.b());
             PLX_RGBAlphaToRGB(s.b(), 4, 4, nullptr);
             for (int32_t side : {kMin, -1, 0}) PLX_RGBAlphaToRGB(s.b(), side, kMax, s.b() + 64);
             s.untouched();
         }},
        {"PLX_RGBToRGBAlpha", Rule::Caller, "null buffers; zero and negative sizes",
         [](Sweep &s) {
             PLX_RGBToRGBAlpha(nullptr, 4, 4, s.b());
             for (int32_t side : {kMin, -1, 0}) PLX_RGBToRGBAlpha(s.b(), kMax, side, s.b() + 64);
             s.untouched();
         }},
        {"PLX_RGBToRGBA", Rule::Caller, "null buffers; zero and negative sizes",
         [](Sweep &s) {
             PLX_RGBToRGBA(s.b(), 4, 4, nullptr);
             // Both sides are bad at once, and the product of two negatives is positive: -1 * -1
             // is 1. A test of the pixel count alone would let this through.
             for (int32_t side : {kMin, -1, 0}) PLX_RGBToRGBA(s.b(), side, side, s.b() + 64);
             s.untouched();
         }},
        {"PLX_RGBAToRGB", Rule::Caller, "null buffers; zero and negative sizes",
         [](Sweep &s) {
             PLX_RGBAToRGB(nullptr, 4, 4, nullptr);
             for (int32_t side : {kMin, -1, 0}) PLX_RGBAToRGB(s.b(), side, 4, s.b() + 64);
             s.untouched();
         }},
        {"PLX_Clear", Rule::Clamp, "channels at the ends of int32 (low bytes used)",
         [](Sweep &s) {
             // The low byte of each argument becomes the high byte of a 16-bit channel. kMin ends
             // in 0x00, kMax and -1 end in 0xFF, and 100000 is 0x186A0, which ends in 0xA0; hence
             // 0, 0xFF00, 0xFF00 and 0xA000.
             PLX_Clear(kMin, kMax, -1, 100000);
             if (s.canvas) {
                 // The pixel read lies in the last of the 48 rows, so the clear must have reached
                 // the end of the layer and not just its start.
                 const Pixel64 p = layerTable().slots[2].row(47)[47];
                 // The parentheses around the braces are needed: without them the preprocessor
                 // would split the initializer at its commas into extra macro arguments.
                 EXPECT_EQ(p, (Pixel64{0, 0xFF00, 0xFF00, 0xA000}));
             }
         }},
        {"PLX_ClearLayer", Rule::Refuse, "empty and outside slots",
         [](Sweep &s) {
             for (int32_t slot : kEmptySlots) PLX_ClearLayer(slot, 1, 2, 3, 4);
             if (s.canvas) s.layerUnchanged();
         }},
        {"PLX_ClearRGBA64", Rule::Refuse, "short row steps; null buffer",
         [](Sweep &s) {
             // The buffer is the one being cleared here, so the helper's check that it is
             // untouched shows that a short step is refused before the first row is written.
             shortStepsRefused(s, "ClearRGBA64 Excpt", [&](int32_t step) { PLX_ClearRGBA64(s.w(), step, 1, 2, 3, 4); });
             PLX_ClearRGBA64(nullptr, W * 8, 1, 2, 3, 4);
         }},
        {"PLX_ClearRGBA32", Rule::Refuse, "short row steps; null buffer",
         [](Sweep &s) {
             shortStepsRefused(s, "ClearRGBA32 Excpt", [&](int32_t step) { PLX_ClearRGBA32(s.b(), step, 1, 2, 3, 4); });
             PLX_ClearRGBA32(nullptr, W * 4, 1, 2, 3, 4);
         }},
        {"PLX_ClearRGBA32Buf", Rule::Caller, "null buffer; zero and negative sizes",
         [](Sweep &s) {
             PLX_ClearRGBA32Buf(nullptr, 4, 4, 1, 2, 3, 4);
             for (int32_t side : {kMin, -1, 0}) {
                 PLX_ClearRGBA32Buf(s.b(), side, kMax, 1, 2, 3, 4);
                 PLX_ClearRGBA32Buf(s.b(), kMax, side, 1, 2, 3, 4);
             }
             s.untouched();
         }},
        {"PLX_ClearMasked", Rule::Clamp, "channels at the ends of int32",
         [](Sweep &) { PLX_ClearMasked(kMin, kMax, -1, kMin); }},
        {"PLX_ClearMaskedAlpha", Rule::Clamp, "channels at the ends of int32, mask on",
         [](Sweep &) { PLX_ClearMaskedAlpha(kMin, kMax, -1, kMin); }},
        {"PLX_AdjustRGBA32PreFilter", Rule::Caller, "null buffer; zero and negative sizes",
         [](Sweep &s) {
             PLX_AdjustRGBA32PreFilter(nullptr, 4, 4);
             for (int32_t side : {kMin, -1, 0}) PLX_AdjustRGBA32PreFilter(s.b(), side, kMax);
             s.untouched();
         }},
        {"PLX_AdjustRGBA32PostFilter", Rule::Caller, "null buffer; zero and negative sizes",
         [](Sweep &s) {
             PLX_AdjustRGBA32PostFilter(nullptr, 4, 4);
             for (int32_t side : {kMin, -1, 0}) PLX_AdjustRGBA32PostFilter(s.b(), kMax, side);
             s.untouched();
         }},
        {"PLX_AdjustRGBA64PreFilter", Rule::Caller, "null buffer; zero and negative sizes",
         [](Sweep &s) {
             PLX_AdjustRGBA64PreFilter(nullptr, 4, 4);
             // Equal negative sides multiply to a positive count, so each side has to be tested
             // for itself here as well.
             for (int32_t side : {kMin, -1, 0}) PLX_AdjustRGBA64PreFilter(s.w(), side, side);
             s.untouched();
         }},
        {"PLX_AdjustRGBA64PostFilter", Rule::Caller, "null buffer; zero and negative sizes",
         [](Sweep &s) {
             PLX_AdjustRGBA64PostFilter(nullptr, 4, 4);
             for (int32_t side : {kMin, -1, 0}) PLX_AdjustRGBA64PostFilter(s.w(), side, 4);
             s.untouched();
         }},
        {"PLX_AdjustRGBA32ForAlphaComp", Rule::Caller, "null buffer; flag 0",
         [](Sweep &s) {
             PLX_AdjustRGBA32ForAlphaComp(kMin, nullptr);
             // With flag 0 a valid buffer is left exactly as it was, so the flag and not just the
             // pointer decides whether pixels are changed.
             PLX_AdjustRGBA32ForAlphaComp(0, s.b());
             s.untouched();
         }},
        {"PLX_AdjustRGBA32ByMaskAndTexture", Rule::Caller, "null buffer; zero and negative sizes",
         [](Sweep &s) {
             PLX_AdjustRGBA32ByMaskAndTexture(nullptr, 4, 4);
             for (int32_t side : {kMin, -1, 0}) PLX_AdjustRGBA32ByMaskAndTexture(s.b(), side, kMax);
             s.untouched();
         }},
        {"PLX_AdjustRGBA32RectByMaskAndTexture", Rule::Clamp, "rectangles outside the canvas",
         [](Sweep &s) {
             // The mask is filled only if its levels exist. Both branches are cast to void because
             // fill_n returns an iterator, and the two sides of the conditional must have matching
             // types.
             maskPlane().levels ? (void)std::fill_n(maskPlane().levels.get(), W * H, uint16_t(1000)) : (void)0;
             PLX_AdjustRGBA32RectByMaskAndTexture(s.b(), kMax, kMax, 4, 4);
             PLX_AdjustRGBA32RectByMaskAndTexture(s.b(), kMin, kMin, 4, 4);
             PLX_AdjustRGBA32RectByMaskAndTexture(s.b(), 272, 0, 4, 4);
             PLX_AdjustRGBA32RectByMaskAndTexture(s.b(), 0, 0, kMin, 4);
             PLX_AdjustRGBA32RectByMaskAndTexture(nullptr, 0, 0, 4, 4);
             s.untouched();
         }},
        {"PLX_GetRed64", Rule::Refuse, "points outside the canvas",
         [](Sweep &) {
             for (int32_t v : kInts)
                 if (v < 0 || v >= W) {
                     // The bad value is tried as a column and then as a row, with a valid 0 on the
                     // other axis. Joined by OR, the result is 0 only if both reads gave 0.
                     EXPECT_EQ(PLX_GetRed64(v, 0) | PLX_GetRed64(0, v), 0);
                 }
         }},
        {"PLX_GetGreen64", Rule::Refuse, "points outside the canvas",
         [](Sweep &) { EXPECT_EQ(PLX_GetGreen64(kMin, kMax), 0); }},
        {"PLX_GetBlue64", Rule::Refuse, "points outside the canvas",
         [](Sweep &) { EXPECT_EQ(PLX_GetBlue64(kMax, kMin), 0); }},
        {"PLX_GetAlpha64", Rule::Refuse, "points outside the canvas",
         [](Sweep &) { EXPECT_EQ(PLX_GetAlpha64(-1, 272), 0); }},
        {"PLX_GetRGBAAt", Rule::Clamp, "points at the ends of int32 (clamped to the edge); null",
         [](Sweep &s) {
             EXPECT_EQ(PLX_GetRGBAAt(0, 0, nullptr), 0);
             // The point is moved to the nearest edge instead of being refused, so the read lands
             // on a real pixel, whose four bytes of 0xA5 give 0xA5A5A5A5. The cast is needed
             // because that value is negative as an int32.
             const int32_t edge = PLX_GetRGBAAt(kMin, kMax, s.w());
             if (s.canvas) {
                 EXPECT_EQ(uint32_t(edge), 0xA5A5A5A5u);
             }
         }},
        {"PLX_GetRGBAAtSurface", Rule::Clamp, "points at the ends of int32",
         [](Sweep &s) {
             const int32_t v = PLX_GetRGBAAtSurface(kMax, kMin);
             // Only the result without a canvas is fixed. With one, the call merely has to cope
             // with the extreme point, and its color is left open.
             if (!s.canvas) {
                 EXPECT_EQ(v, 0);
             }
         }},
        {"PLX_GetRGBAAtUnderLayer", Rule::Clamp, "points at the ends of int32",
         [](Sweep &) { PLX_GetRGBAAtUnderLayer(kMin, kMin); }},
        {"PLX_GetRGBAAtLayer", Rule::Refuse, "empty and outside slots",
         [](Sweep &) {
             for (int32_t slot : kEmptySlots) EXPECT_EQ(PLX_GetRGBAAtLayer(kMax, kMax, slot), 0);
         }},
        {"PLX_GetRGBAAtTrace", Rule::Refuse, "an empty tracing slot",
         [](Sweep &) { EXPECT_EQ(PLX_GetRGBAAtTrace(kMin, kMax), 0); }},
        {"PLX_GetColorAt", Rule::Refuse, "points outside the canvas (0x00FFFFFF); null",
         [](Sweep &s) {
             EXPECT_EQ(PLX_GetColorAt(0, 0, nullptr), 0);
             if (s.canvas)
                 for (int32_t v : kInts)
                     if (v < 0 || v >= W) {
                         // With a canvas, a point outside it gives white with a zero top byte,
                         // while a null buffer gave 0 above. Unlike PLX_GetRGBAAt, the point is
                         // not moved to the edge.
                         EXPECT_EQ(PLX_GetColorAt(v, 0, s.w()), 0x00FFFFFF) << v;
                     }
         }},
        {"PLX_GetColorAtSurface", Rule::Refuse, "points outside the canvas",
         [](Sweep &s) { EXPECT_EQ(PLX_GetColorAtSurface(kMin, kMax), s.canvas ? 0x00FFFFFF : 0); }},
        {"PLX_GetColorAtUnderLayer", Rule::Refuse, "points outside the canvas",
         [](Sweep &s) { EXPECT_EQ(PLX_GetColorAtUnderLayer(kMax, 0), s.canvas ? 0x00FFFFFF : 0); }},
        {"PLX_GetColorAtLayer", Rule::Refuse, "empty and outside slots",
         [](Sweep &) {
             // The point 1, 1 is a valid one, so the 0 comes from the slot. It differs from
             // 0x00FFFFFF, the answer of the color readers above for a point off the canvas.
             for (int32_t slot : kEmptySlots) EXPECT_EQ(PLX_GetColorAtLayer(1, 1, slot), 0);
         }},
        {"PLX_GetColorAtPaintLayer", Rule::Refuse, "no paint layer",
         [](Sweep &) { EXPECT_EQ(PLX_GetColorAtPaintLayer(kMin, 1), 0); }},
        {"PLX_GetColorAtTrace", Rule::Refuse, "an empty tracing slot",
         [](Sweep &) { EXPECT_EQ(PLX_GetColorAtTrace(1, 1), 0); }},
        {"PLX_GetColorAtMerged", Rule::Refuse, "points outside the canvas",
         [](Sweep &s) {
             for (int32_t v : {kMin, -1, 272, kMax}) {
                 const int32_t c = PLX_GetColorAtMerged(v, v);
                 // The result is pinned only with a canvas, where points off it read as
                 // 0x00FFFFFF. Without one the calls are still made but their value is not
                 // checked.
                 if (s.canvas) {
                     EXPECT_EQ(c, 0x00FFFFFF);
                 }
             }
         }},
        {"PLX_GetColorAtHistory", Rule::Refuse, "no history; points outside the canvas",
         [](Sweep &) { EXPECT_EQ(PLX_GetColorAtHistory(kMin, kMax), 0); }},
    };
}

}  // namespace hostile
