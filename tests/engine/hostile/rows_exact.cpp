// Sweep rows with buffers of exactly the documented size: where the caller guarantees a buffer,
// the engine reads and writes exactly its bytes, also for rectangles that leave the canvas and for
// layers smaller than the canvas (the sanitizer build fails on a byte past either end).
#include "sweep.h"

namespace hostile {

namespace {
// A heap block of exactly n bytes (a vector's data lies in a block of its own).
std::vector<uint8_t> exact(size_t n, uint8_t fill = 0x5A) { return std::vector<uint8_t>(n, fill); }
// The count is in 16-bit values, not bytes: 4 * 4 * 4 gives 64 values, or 128 bytes.
std::vector<uint16_t> exact16(size_t n, uint16_t fill = 0x5A5A) { return std::vector<uint16_t>(n, fill); }

// Rectangles of 4 x 4 at and across every edge of the 48 x 48 canvas.
const std::vector<std::pair<int32_t, int32_t>> kEdges = {{-2, -2}, {46, -2}, {-2, 46}, {46, 46},
                                                         {44, 44}, {-4, 0},  {48, 48}};
}  // namespace

std::vector<Row> exactRows() {
    return {
        {"PLX_MergeLayerIntoRect", Rule::Clamp, "exact 4 x 4 destinations across every edge",
         [](Sweep &) {
             // At (-2, -2) the rectangle covers -2 to 1, so only 2 x 2 pixels are on the canvas.
             // At (44, 44) it ends on 47 and just fits, while (-4, 0) and (48, 48) miss the canvas
             // altogether.
             for (auto [x, y] : kEdges) {
                 // The buffer is made anew for each rectangle and always holds the full 4 x 4,
                 // even when only part of it lies on the canvas.
                 std::vector<uint16_t> out = exact16(4 * 4 * 4);
                 PLX_MergeLayerIntoRect(2, out.data(), x, y, 4, 4);
             }
         }},
        {"PLX_MergeRect", Rule::Clamp, "exact 4 x 4 destinations across every edge",
         [](Sweep &) {
             for (auto [x, y] : kEdges) {
                 std::vector<uint16_t> out = exact16(4 * 4 * 4);
                 PLX_MergeRect(out.data(), x, y, 4, 4);
             }
         }},
        {"PLX_GetRGBA64LayerRect", Rule::Clamp, "exact 4 x 4 destinations across every edge",
         [](Sweep &) {
             for (auto [x, y] : kEdges) {
                 std::vector<uint16_t> out = exact16(4 * 4 * 4);
                 // The 32 is one row in bytes: 4 pixels of 4 channels at 2 bytes each.
                 PLX_GetRGBA64LayerRect(out.data(), 32, 2, x, y, 4, 4);
             }
         }},
        {"PLX_LoadRGBA32Layer", Rule::Clamp, "exact 4 x 4 sources across every edge",
         [](Sweep &) {
             for (auto [x, y] : kEdges) {
                 const std::vector<uint8_t> in = exact(4 * 4 * 4);
                 // Here a row is 16 bytes, 4 pixels of 4 bytes. Both loaders read the same
                 // constant source.
                 PLX_LoadRGBA32Layer(in.data(), 16, 2, x, y, 4, 4, 1);
                 PLX_LoadRGBA32Into(in.data(), 16, 2, x, y, 4, 4);
             }
         }},
        {"PLX_AdjustRGBA32RectByMaskAndTexture", Rule::Clamp, "exact 4 x 4 buffers across every edge",
         [](Sweep &) {
             // The mask plane is shared state and may have no levels, so it is filled only if
             // present. The fill covers exactly one level per canvas pixel.
             if (maskPlane().levels) std::fill_n(maskPlane().levels.get(), W * H, uint16_t(1000));
             for (auto [x, y] : kEdges) {
                 std::vector<uint8_t> buffer = exact(4 * 4 * 4);
                 PLX_AdjustRGBA32RectByMaskAndTexture(buffer.data(), x, y, 4, 4);
             }
         }},
        {"PLX_ApplyMaskToAlphaRect_RGBA32", Rule::Clamp, "exact 4 x 4 buffers across every edge",
         [](Sweep &) {
             for (auto [x, y] : kEdges) {
                 std::vector<uint8_t> buffer = exact(4 * 4 * 4);
                 // This call takes corners that are included, not a size, hence the + 3: at x = -2
                 // the columns are -2 to 1, which is 4 wide. With + 4 the rectangle would outgrow
                 // the buffer.
                 PLX_ApplyMaskToAlphaRect_RGBA32(buffer.data(), 16, x, y, x + 3, y + 3);
             }
         }},
        {"PLX_RGBA64RectToRGBA32", Rule::Clamp, "an exact canvas source; rectangles across every edge",
         [](Sweep &) {
             // The source is the whole canvas, 48 * 48 * 4 = 9216 values, so a pixel read outside
             // the canvas on the last row's far side falls past its end.
             const std::vector<uint16_t> source = exact16(size_t(W) * H * 4);
             for (auto [x, y] : kEdges) {
                 std::vector<uint8_t> out = exact(4 * 4 * 4);
                 PLX_RGBA64RectToRGBA32(source.data(), x, y, 4, 4, W, 0, out.data());
             }
         }},
        {"PLX_RGBA64RectToRGBA24", Rule::Clamp, "an exact canvas source; rectangles across every edge",
         [](Sweep &s) {
             const std::vector<uint16_t> source = exact16(size_t(W) * H * 4);
             for (auto [x, y] : kEdges) {
                 // Three bytes per pixel, so 48 bytes and not 64: writing a fourth channel would
                 // run over.
                 std::vector<uint8_t> out = exact(4 * 4 * 3);
                 PLX_RGBA64RectToRGBA24(source.data(), x, y, 4, 4, W, 0, out.data());
             }
             s.text("");
         }},
        {"PLX_Render", Rule::Clamp, "exact view-sized outputs at zoom 1, 2 and a reduced scale",
         [](Sweep &) {
             // The view is set to match the 16 x 16 output rendered below.
             PLX_SetViewSize(16, 16);
             for (auto [zoom, scale] : {std::pair{1, 1.0f}, {2, 2.0f}, {1, 3.5f}})
                 for (auto [x, y] : kEdges) {
                     PLX_SetScale(zoom, scale);
                     std::vector<uint8_t> out = exact(16 * 16 * 3);
                     PLX_Render(out.data(), 16 * 3, x, y, 16, 16);
                 }
             // The scale is engine state that outlasts the loop, so it is put back to 1.
             PLX_SetScale(1, 1.0f);
         }},
        {"PLX_GetNewBGR24", Rule::Caller, "an exact destination with padded rows",
         [](Sweep &s) {
             // Without a picture loaded there would be nothing to copy, so the row stops here if
             // the read fails.
             ASSERT_EQ(PLX_ReadFromFile(s.png.c_str()), 1);
             std::vector<uint8_t> out = exact(7 * 31 + 8 * 3);  // 8 rows 31 bytes apart, the last one 24 long
             // The block is 241 bytes, not 8 * 31 = 248, so writing padding after the last row
             // would pass its end.
             PLX_GetNewBGR24(out.data(), 31);
         }},
        {"PLX_DrawDabGrit", Rule::Clamp, "a current layer smaller than the canvas; dabs across its edges",
         [](Sweep &) {
             ASSERT_EQ(PLX_CreateLayer(2, 5, 3), 1);
             PLX_SetAlpha(100);
             for (auto [x, y] : kEdges) PLX_DrawDabGrit(x, y, 0xFF00, 0, 0);
             // The dabs are repeated once a paint layer has been made, so both ways of drawing
             // meet the small layer. The merge has to follow them.
             PLX_CreatePaintLayer(100, 100, "Normal");
             for (auto [x, y] : kEdges) PLX_DrawDabGrit(x, y, 0xFF00, 0, 0);
             PLX_MergePaintLayer(2);
             PLX_SetBlendStrength(128);
             for (auto [x, y] : kEdges) {
                 PLX_CopyBlendBufferSurface(x, y, 128, 0);
                 PLX_MixBlendBufferSurface(x, y, 128);
                 PLX_DrawDabGrit(x, y, 0xFF00, 0, 0);
             }
             PLX_SetViewSize(W, H);
             // The view was just set to the full canvas, so the output needs 48 * 48 * 3 = 6912
             // bytes.
             std::vector<uint8_t> out = exact(size_t(W) * H * 3);
             PLX_Render(out.data(), W * 3, 0, 0, W, H);
             // Merging in both orders puts the 5 x 3 layer in each argument place once.
             PLX_MergeLayer(1, 2);
             PLX_MergeLayer(2, 1);
         }},
        {"PLX_GetColorAtHistory", Rule::Refuse, "points outside the newest record",
         [](Sweep &s) {
             PLX_SetUndoLevels(5);
             PLX_SetAlpha(100);
             // The order matters: levels are set first, then something is drawn, then it is saved,
             // so that there is a record to probe.
             PLX_DrawDabGrit(10, 10, 0xFF00, 0, 0);
             PLX_SaveUndoBuffer(1, 1);
             // Both coordinates go extreme together, then one at a time with the other at 10,
             // where the dab was drawn, so each axis is checked by itself.
             for (int32_t v : kInts)
                 PLX_GetColorAtHistory(v, v), PLX_GetColorAtHistory(10, v), PLX_GetColorAtHistory(v, 10);
             s.text("");
         }},
    };
}

}  // namespace hostile
