// Pasting: the placement and clipping rule, the fit and turn sizes, the merge at a point, and the
// pastes through a real clipboard (the cache key of the scaled-and-turned paste, the warp-size
// paste, pastes into the layer and to files).
#include <gtest/gtest.h>

#include <cstdio>

#include "brush/image_brush.h"
#include "canvas_fixture.h"
#include "exchange/paste_geometry.h"
#include "exchange/paste_pictures.h"
#include "platform/clipboard.h"
#include "platform/codecs/codec.h"
#include "xvfb_server.h"

using namespace desktop_test;

TEST(PastePlacement, ClipsToTheCanvas) {
    // The picture's position and size, then the expected result. canvasX to height describe the
    // part that lies on the canvas; clipped tells whether any of the picture was cut off.
    struct Case {
        int32_t x, y, w, h;
        bool visible, clipped;
        int32_t canvasX, canvasY, width, height;
    };
    // A 200 x 200 canvas.
    const Case cases[] = {
        {-10, -10, 100, 100, true, true, 0, 0, 90, 90},     {0, 0, 100, 100, true, false, 0, 0, 100, 100},
        {150, 150, 100, 100, true, true, 150, 150, 50, 50}, {-50, 20, 300, 10, true, true, 0, 20, 200, 10},
        {100, -5, 100, 205, true, true, 100, 0, 100, 200},  {199, 199, 1, 1, true, false, 199, 199, 1, 1},
        {200, 0, 10, 10, false, false, 0, 0, 0, 0},         {-100, 0, 100, 10, false, false, 0, 0, 0, 0},
        {0, -10, 10, 10, false, false, 0, 0, 0, 0},         {-5, -5, 500, 400, true, true, 0, 0, 200, 200},
    };
    // Worked example: 300 x 10 at (-50, 20) covers columns -50 to 249, of which 0 to 199 remain,
    // so the result is 200 x 10 at (0, 20). A picture that starts at column 200 or ends at column
    // 0 just touches the canvas and counts as invisible.
    for (const Case &c : cases) {
        const paste::Placement p = paste::placePicture(c.x, c.y, c.w, c.h, 200, 200);
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
        EXPECT_EQ(p.visible, c.visible);
        // For an invisible picture the remaining fields are not part of the contract, so the zeros
        // in the table are not compared.
        if (!c.visible) continue;
        EXPECT_EQ(p.clipped, c.clipped);
        EXPECT_EQ(p.canvasX, c.canvasX);
        EXPECT_EQ(p.canvasY, c.canvasY);
        EXPECT_EQ(p.width, c.width);
        EXPECT_EQ(p.height, c.height);
        // The offsets are zero or negative and tell how far the picture begins left of or above
        // the canvas: -10 for x = -10, but 0 for x = 150, where the cut is on the right.
        EXPECT_EQ(p.offsetX, std::min(c.x, 0));
        EXPECT_EQ(p.offsetY, std::min(c.y, 0));
    }
}

TEST(PastePlacement, FitAndTurnSizes) {
    struct Fit {
        int32_t w, h, target, fw, fh;
    };
    // The longer side becomes the target and the other keeps the proportion, enlarging as well: 7
    // x 3 to 70 gives 70 x 30. For 3 x 1000 to 10 the short side would be 0.03 and is held at 1,
    // so that no picture loses a side.
    const Fit fits[] = {{200, 100, 50, 50, 25},    {100, 200, 50, 25, 50}, {80, 80, 40, 40, 40},
                        {100, 100, 100, 100, 100}, {3, 1000, 10, 1, 10},   {7, 3, 70, 70, 30}};
    for (const Fit &f : fits) {
        const paste::Size s = paste::fitLongerSide(f.w, f.h, f.target);
        EXPECT_EQ(s.width, f.fw) << f.w << "x" << f.h << " to " << f.target;
        EXPECT_EQ(s.height, f.fh) << f.w << "x" << f.h << " to " << f.target;
    }
    // Angles are in hundredths of a degree: 9000 is a quarter turn, and a full turn of 36000
    // counts as no turn, which spares the picture a resampling.
    EXPECT_FALSE(paste::turnsPicture(0));
    EXPECT_FALSE(paste::turnsPicture(36000));
    EXPECT_TRUE(paste::turnsPicture(9000));
    // The size must come out as exactly 50 x 100, although the cosine of a right angle computed in
    // floating point is not quite zero.
    const paste::Size quarter = paste::rotatedSize(100, 50, paste::pasteRadians(9000));
    EXPECT_EQ(quarter.width, 50);
    EXPECT_EQ(quarter.height, 100);
    // The box around a 100 x 100 square turned by 45 degrees has sides of 100 * 1.4142 = 141.4,
    // taken up to 142 so the corners fit.
    const paste::Size eighth = paste::rotatedSize(100, 100, paste::pasteRadians(4500));
    EXPECT_EQ(eighth.width, 142);
    int32_t x = 11, y = -11;
    // Half of 5 is taken as 2, so 11 becomes 9 and -11 becomes -13; the rounding does not depend
    // on the sign of the position.
    paste::centreOn(x, y, 5, 5);
    EXPECT_EQ(x, 9);
    EXPECT_EQ(y, -13);
}

// Base for the tests that need a canvas but no clipboard; the tests on a display server derive
// from it.
class PasteOnCanvas : public CanvasTest {
protected:
    // Builds an 8-bit RGBA picture of one colour. The buffer owns its pixels and passes them to
    // the caller with the return value.
    NewRGBABuffer solid(int32_t w, int32_t h, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
        NewRGBABuffer p;
        p.pixels = x_NewCharUndoReduce(size_t(w) * h * 4);
        p.width = w, p.height = h;
        for (size_t i = 0; i < size_t(w) * h; ++i) {
            uint8_t *q = p.pixels.get() + 4 * i;
            q[0] = r, q[1] = g, q[2] = b, q[3] = a;
        }
        return p;
    }
};

TEST_F(PasteOnCanvas, MergeAtANegativePointCoversTheVisiblePart) {
    makeCanvas(200, 200);
    NewRGBABuffer picture = solid(100, 100, 255, 0, 0);
    // 100 x 100 at (-10, -10) leaves 90 x 90 from the origin, so 89 is the last painted column and
    // row. 256 is full opacity; the checks accept 0xFE00 and more, leaving room for rounding below
    // 255 << 8 = 0xFF00.
    paste::mergeOntoCanvas(picture, -10, -10, 256, false, false);
    EXPECT_GE(pixel(2, 0, 0).r, 0xFE00);
    EXPECT_GE(pixel(2, 89, 89).a, 0xFE00);
    EXPECT_EQ(pixel(2, 90, 0).a, 0) << "the 90 x 90 part only";
    EXPECT_EQ(pixel(2, 0, 90).a, 0);

    // Into the paint layer: its extent becomes the whole canvas.
    PLX_CreatePaintLayer(100, 100, "Normal");
    ASSERT_FALSE(layerTable().paintLayer.empty());
    // With the first flag set the picture goes to the paint layer instead of the current one. Of
    // the 100 x 100 at (150, 150), 50 x 50 lies on the canvas, up to pixel (199, 199).
    paste::mergeOntoCanvas(picture, 150, 150, 256, true, false);
    LayerSlot &paint = layerTable().paintLayer;
    EXPECT_EQ(paint.extentLeft, 0);
    EXPECT_EQ(paint.extentRight, 200);
    EXPECT_EQ(paint.extentBottom, 200);
    EXPECT_GT(paint.row(199)[199].a, 0);
    EXPECT_EQ(pixel(2, 199, 199).a, 0) << "the current layer is not touched";

    // A locked layer keeps its alpha.
    PLX_SetLayerOptions(2, 1, 1, 100, "Normal");
    // Pixel (155, 155) of layer 2 was transparent before, and the lock keeps that alpha, so the
    // blue picture must leave no visible trace there.
    paste::mergeOntoCanvas(solid(10, 10, 0, 0, 255), 150, 150, 256, false, false);
    EXPECT_EQ(pixel(2, 155, 155).a, 0);
}

// Runs the pastes through a real clipboard on an Xvfb server of its own. The server is a member of
// the fixture, so it outlives TearDown, and the clipboard owner can still be stopped while its
// display exists.
class PasteX11 : public PasteOnCanvas {
protected:
    void SetUp() override {
        PasteOnCanvas::SetUp();
        // A skip in SetUp leaves out the test body, but TearDown still runs and has to cope with a
        // clipboard that was never used.
        if (!server_.running()) GTEST_SKIP() << "Xvfb could not start";
    }
    void TearDown() override {
        platform::stopClipboardOwner();
        // The cache outlasts a single test. A picture left in it could be pasted by the next test
        // that happens to use the same key.
        PLX_ClearClipEX2Cache();
        PasteOnCanvas::TearDown();
    }
    // The local picture is gone when this returns, while the pastes come later, so the clipboard
    // side has to hold its own copy. The ownership check stops a failed copy from going unnoticed.
    void copySolid(int32_t w, int32_t h, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
        NewRGBABuffer p = solid(w, h, r, g, b, a);
        PLX_RGBA32ToClipboardRect(p.pixels.get(), 0, 0, w, h, 0);
        ASSERT_TRUE(platform::engineOwnsClipboard());
    }
    // The bounding box of the pixels of layer 2 with some alpha.
    void paintedBox(int32_t &left, int32_t &top, int32_t &right, int32_t &bottom) {
        // Start values for a minimum and maximum search. If nothing is painted, right and bottom
        // stay -1, which callers use as the sign of an empty layer. Both ends are inclusive, so a
        // width is right - left + 1; pixels of half alpha or less, such as soft edges, do not
        // count.
        left = top = 1 << 30, right = bottom = -1;
        for (int32_t y = 0; y < slot(2).height; ++y)
            for (int32_t x = 0; x < slot(2).width; ++x)
                if (pixel(2, x, y).a > 0x8000)
                    left = std::min(left, x), top = std::min(top, y), right = std::max(right, x),
                    bottom = std::max(bottom, y);
    }
    // Called between pastes, so that a colour or box found afterwards can only come from the
    // latest one.
    void clearLayer() { fill(2, Pixel64{0, 0, 0, 0}); }
    XvfbServer server_;
};

TEST_F(PasteX11, ScaledPasteCacheKeyIsSizeAngleAndSmooth) {
    makeCanvas(120, 100);
    copySolid(40, 20, 255, 0, 0);
    // The 40 x 20 picture is fitted to a longer side of 20, giving 20 x 10 at the origin. This
    // paste returns 0 although it succeeds, so the result has to be read from the layer.
    EXPECT_EQ(PLX_FromClipboardIntoEX2(0, 0, 20, 0, 0, 1, 256, 0, 0), 0);
    int32_t l, t, r, b;
    paintedBox(l, t, r, b);
    EXPECT_EQ(r - l + 1, 20);
    EXPECT_EQ(b - t + 1, 10);
    EXPECT_GT(pixel(2, 5, 5).r, 0xF000);
    EXPECT_EQ(exchangeState().newRGBA.pixels, nullptr) << "the new-RGBA buffer is freed";

    // The clipboard changes; the same key still pastes the cached red picture.
    copySolid(40, 20, 0, 0, 255);
    // Red from the first paste would still be there otherwise, and the check below would pass
    // without any paste.
    clearLayer();
    PLX_FromClipboardIntoEX2(0, 0, 20, 0, 0, 1, 256, 0, 0);
    EXPECT_GT(pixel(2, 5, 5).r, 0xF000);
    EXPECT_EQ(pixel(2, 5, 5).b, 0);
    // Another key (the smooth flag) reads the clipboard again.
    clearLayer();
    PLX_FromClipboardIntoEX2(0, 0, 20, 0, 0, 0, 256, 0, 0);
    EXPECT_GT(pixel(2, 5, 5).b, 0xF000);
    // Back to the first key: that cache entry was replaced, so the clipboard is read.
    clearLayer();
    // The cache holds one picture: the paste with the other flag has pushed the red one out, so
    // the first key now gives the blue of the clipboard.
    PLX_FromClipboardIntoEX2(0, 0, 20, 0, 0, 1, 256, 0, 0);
    EXPECT_GT(pixel(2, 5, 5).b, 0xF000);
    // Clearing the cache makes the next paste read the clipboard.
    copySolid(40, 20, 0, 255, 0);
    PLX_ClearClipEX2Cache();
    clearLayer();
    PLX_FromClipboardIntoEX2(0, 0, 20, 0, 0, 1, 256, 0, 0);
    EXPECT_GT(pixel(2, 5, 5).g, 0xF000);

    // A quarter turn makes it 10 x 20; a full turn does not turn; centred on (60, 50).
    PLX_ClearClipEX2Cache();
    clearLayer();
    // The turn comes after the fit: 20 x 10 becomes about 10 x 20. The tolerance of one pixel
    // covers the resampled edges and the halves lost when the centre of an even-sized box is
    // computed in whole numbers.
    PLX_FromClipboardIntoEX2(60, 50, 20, 9000, 1, 1, 256, 0, 0);
    paintedBox(l, t, r, b);
    EXPECT_NEAR(r - l + 1, 10, 1);
    EXPECT_NEAR(b - t + 1, 20, 1);
    EXPECT_NEAR((l + r) / 2, 60, 1);
    EXPECT_NEAR((t + b) / 2, 50, 1);
    PLX_ClearClipEX2Cache();
    clearLayer();
    // A full turn must give exactly 20 x 10 with no tolerance, which a resampled picture might
    // miss.
    PLX_FromClipboardIntoEX2(0, 0, 20, 36000, 0, 1, 256, 0, 0);
    paintedBox(l, t, r, b);
    EXPECT_EQ(r - l + 1, 20);
    EXPECT_EQ(b - t + 1, 10);
}

TEST_F(PasteX11, WarpSizePasteAtOnePixelAndBeyondTheCanvas) {
    makeCanvas(100, 80);
    copySolid(30, 30, 0, 200, 0);
    // Here the target width and height are given directly, so the proportion is not kept; 30 x 30
    // shrinks to the single pixel (7, 9).
    EXPECT_EQ(PLX_FromClipboardWarpSize(7, 9, 1, 1, 1, 256, 0, 0), 0);
    int32_t l, t, r, b;
    paintedBox(l, t, r, b);
    EXPECT_EQ(l, 7);
    EXPECT_EQ(t, 9);
    EXPECT_EQ(r, 7);
    EXPECT_EQ(b, 9);
    clearLayer();
    PLX_FromClipboardWarpSize(3, 3, 0, -4, 0, 256, 0, 0);  // each side at least 1
    paintedBox(l, t, r, b);
    // Zero when right equals left and bottom equals top, that is, for a box of one pixel: both the
    // 0 and the -4 were raised to 1.
    EXPECT_EQ(r - l + b - t, 0);
    clearLayer();
    // The stretched picture reaches from -5 to 494 across and to 394 down, so it covers the whole
    // 100 x 80 canvas, whose last pixel is (99, 79).
    PLX_FromClipboardWarpSize(-5, -5, 500, 400, 1, 256, 0, 0);
    paintedBox(l, t, r, b);
    EXPECT_EQ(l, 0);
    EXPECT_EQ(t, 0);
    EXPECT_EQ(r, 99);
    EXPECT_EQ(b, 79);
    EXPECT_EQ(exchangeState().newRGBA.pixels, nullptr);
    clearLayer();
    PLX_FromClipboardWarpSize(100, 0, 10, 10, 1, 256, 0, 0);
    paintedBox(l, t, r, b);
    EXPECT_EQ(r, -1) << "entirely outside: nothing";
}

TEST_F(PasteX11, PasteIntoTheLayerCentred) {
    makeCanvas(50, 40);
    copySolid(10, 6, 10, 20, 30);
    // Centring subtracts half the size: 25 - 5 = 20 and 20 - 3 = 17. The 10 x 6 picture covers
    // columns 20 to 29 and rows 17 to 22, and the checks look at both corners and one pixel beyond
    // each. Unlike the scaled pastes, this one returns 1 on success.
    ASSERT_EQ(PLX_FromClipboardInto(25, 20, 1), 1);
    EXPECT_EQ(pixel(2, 20, 17).r, 10 << 8);
    EXPECT_EQ(pixel(2, 29, 22).b, 30 << 8);
    EXPECT_EQ(pixel(2, 19, 17).a, 0);
    EXPECT_EQ(pixel(2, 30, 22).a, 0);
    EXPECT_EQ(exchangeState().newRGBA.pixels, nullptr);
    // The copied picture is offered by the engine's own clipboard owner; once that is stopped, the
    // private server has nothing left to paste.
    platform::stopClipboardOwner();
    EXPECT_EQ(PLX_FromClipboardInto(0, 0, 0), 0) << "nothing on the clipboard";
}

TEST_F(PasteX11, CopyRectangleEitherWayRoundAndToFile) {
    makeCanvas(30, 20);
    // Each pixel carries its own position: after the reduction to 8 bits red is the column and
    // green the row, so a copied pixel tells where it came from.
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 30; ++x) pixel(2, x, y) = Pixel64{uint16_t(x << 8), uint16_t(y << 8), 0, 0x8000};
    PLX_ToClipboardRect(20, 15, 5, 5);  // |x1 - x2| x |y1 - y2| = 15 x 10 from (5, 5)
    ASSERT_EQ(PLX_FromClipboard(), 1);
    ASSERT_EQ(PLX_GetNewRGBAWidth(), 15);
    ASSERT_EQ(PLX_GetNewRGBAHeight(), 10);
    std::vector<uint8_t> got(15 * 10 * 4);
    PLX_GetNewRGBA32(got.data());
    EXPECT_EQ(got[0], 5);
    EXPECT_EQ(got[1], 5);
    EXPECT_EQ(got[3], 0x80);
    // Last pixel of the 15 x 10 copy: column 14 from a left edge of 5 gives 19.
    EXPECT_EQ(got[(9 * 15 + 14) * 4], 19);

    // The rectangle reaching past the canvas: the outside part is transparent.
    PLX_ToClipboardRect(25, 15, 35, 25);
    ASSERT_EQ(PLX_FromClipboard(), 1);
    ASSERT_EQ(PLX_GetNewRGBAWidth(), 10);
    std::vector<uint8_t> edge(10 * 10 * 4);
    PLX_GetNewRGBA32(edge.data());
    EXPECT_EQ(edge[3], 0x80);
    EXPECT_EQ(edge[(9 * 10 + 9) * 4 + 3], 0);
    // Drops the picture read before, so the width checked below must come from a new read of the
    // clipboard.
    PLX_DeleteNewRGBA();
    PLX_ToClipboardRect(40, 40, 50, 50);  // nothing visible: the clipboard keeps the last copy
    ASSERT_EQ(PLX_FromClipboard(), 1);
    EXPECT_EQ(PLX_GetNewRGBAWidth(), 10);

    // The process number keeps test programs running at the same time from writing the same file.
    const std::string path = std::string(::testing::TempDir()) + "/plx_paste_" + std::to_string(getpid()) + ".png";
    PLX_FromClipboardToFile(path.c_str(), ".png", 96);
    EXPECT_EQ(exchangeState().newRGBA.pixels, nullptr);
    ASSERT_EQ(PLX_ReadFromFile(path.c_str()), 1);
    std::vector<uint8_t> fromFile(10 * 10 * 4);
    PLX_GetNewRGBA32(fromFile.data());
    // Byte for byte equality, half-transparent pixels included, shows that neither the clipboard
    // nor the PNG multiplies colour by alpha on the way.
    EXPECT_EQ(fromFile, edge);

    // And back: the file onto the clipboard.
    PLX_ToClipboardFromFile(path.c_str());
    EXPECT_EQ(exchangeState().newRGBA.pixels, nullptr);
    ASSERT_EQ(PLX_FromClipboard(), 1);
    PLX_GetNewRGBA32(fromFile.data());
    EXPECT_EQ(fromFile, edge);
    std::remove(path.c_str());
}

TEST_F(PasteX11, ShapeFileOfABlackOnWhiteDrawing) {
    // A white 40 x 40 picture with a black square over rows and columns 10 to 29. The memset
    // clears three bytes per pixel and leaves the alpha at 255, so the drawing differs in colour
    // and not in opacity.
    NewRGBABuffer drawing = solid(40, 40, 255, 255, 255);
    for (int32_t y = 10; y < 30; ++y)
        for (int32_t x = 10; x < 30; ++x) std::memset(drawing.pixels.get() + (y * 40 + x) * 4, 0, 3);
    PLX_RGBA32ToClipboardRect(drawing.pixels.get(), 0, 0, 40, 40, 0);
    const std::string path = std::string(::testing::TempDir()) + "/plx_shape_" + std::to_string(getpid()) + ".png";
    PLX_FromClipboardToShapeFile(path.c_str(), 40, 0);
    ASSERT_EQ(PLX_ReadFromFile(path.c_str()), 1);
    ASSERT_EQ(PLX_GetNewRGBAWidth(), 40);
    std::vector<uint8_t> shape(40 * 40 * 4);
    PLX_GetNewRGBA32(shape.data());
    EXPECT_EQ(shape[(20 * 40 + 20) * 4], 255) << "white where the drawing was black";
    EXPECT_EQ(shape[(2 * 40 + 2) * 4], 0) << "black elsewhere";
    EXPECT_EQ(shape[(2 * 40 + 2) * 4 + 3], 255) << "opaque";

    // The brush file: the picture fitted into the square, centred, transparent around it.
    NewRGBABuffer wide = solid(40, 20, 9, 9, 9);
    PLX_RGBA32ToClipboardRect(wide.pixels.get(), 0, 0, 40, 20, 0);
    // 40 x 20 fitted to 20 gives 20 x 10, centred in rows 5 to 14 of the square: row 2 must be
    // clear and row 10 opaque. The call replaces the shape file written under the same path.
    PLX_FromClipboardToImageBrushFile(path.c_str(), 20);
    ASSERT_EQ(PLX_ReadFromFile(path.c_str()), 1);
    ASSERT_EQ(PLX_GetNewRGBAWidth(), 20);
    ASSERT_EQ(PLX_GetNewRGBAHeight(), 20);
    std::vector<uint8_t> brush(20 * 20 * 4);
    PLX_GetNewRGBA32(brush.data());
    EXPECT_EQ(brush[(2 * 20 + 10) * 4 + 3], 0);
    EXPECT_EQ(brush[(10 * 20 + 10) * 4 + 3], 255);
    EXPECT_EQ(brush[(10 * 20 + 10) * 4], 9);
    std::remove(path.c_str());
}

TEST_F(PasteX11, ClipboardPictureBecomesTheImageBrush) {
    makeCanvas(40, 40);
    // The brush state is global. Starting from an empty one makes sure that the sizes checked
    // below were set by this call.
    imageBrushState() = ImageBrushState{};
    NewRGBABuffer wide = solid(40, 20, 9, 9, 9);
    PLX_RGBA32ToClipboardRect(wide.pixels.get(), 0, 0, 40, 20, 0);
    PLX_FromClipboardToImageBrush(20);
    const ImageBrushState &brush = imageBrushState();
    ASSERT_EQ(brush.brushImageWidth, 20);
    ASSERT_EQ(brush.brushImageHeight, 20);
    // Fitted and centred as for the brush file: opaque paint in the middle, clear at the top.
    const Pixel64 *pixels = reinterpret_cast<const Pixel64 *>(brush.brushImage.get());
    EXPECT_EQ(pixels[10 * 20 + 10].a, 0xFF00);
    EXPECT_EQ(pixels[10 * 20 + 10].r, 9 << 8);
    EXPECT_EQ(pixels[2 * 20 + 10].a, 0);
    // A square larger than the largest brush loads nothing.
    imageBrushState() = ImageBrushState{};
    // The size 64 is above the limit for a brush, and the refusal must leave the freshly cleared
    // state alone, hence the width of 0.
    PLX_FromClipboardToImageBrush(64);
    EXPECT_EQ(imageBrushState().brushImageWidth, 0);
}

TEST_F(PasteX11, MaskCutsCopiesAndMaskedPastes) {
    makeCanvas(20, 10);
    fill(2, Pixel64{0xFF00, 0, 0, 0xFF00});
    // Columns 0..9 protected.
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 10; ++x) maskPlane().levels[size_t(y) * 20 + x] = 0;

    // The host picture stands at (5, 0): its columns 0..4 lie on protected canvas.
    std::vector<uint8_t> host(8 * 2 * 4, 200);
    // The position tells which part of the mask applies to the host's picture, and the final 1
    // turns the cut on. The host's own buffer is changed as well as the clipboard copy: its
    // columns 0 to 4 stand on canvas columns 5 to 9 and lose their alpha.
    PLX_RGBA32ToClipboardRect(host.data(), 5, 0, 8, 2, 1);
    EXPECT_EQ(host[3], 0) << "cut by the mask in place";
    EXPECT_EQ(host[4 * 5 + 3], 200) << "column 5 stands on canvas column 10";
    ASSERT_EQ(PLX_FromClipboard(), 1);
    std::vector<uint8_t> got(8 * 2 * 4);
    PLX_GetNewRGBA32(got.data());
    EXPECT_EQ(got[3], 0);
    EXPECT_EQ(got[4 * 5 + 3], 200);

    // The whole-layer copy cuts only when asked (and the mask is enabled).
    PLX_ToClipboard(0);
    ASSERT_EQ(PLX_FromClipboard(), 1);
    std::vector<uint8_t> layer(20 * 10 * 4);
    PLX_GetNewRGBA32(layer.data());
    EXPECT_EQ(layer[3], 255);
    // 0x100 has a low byte of zero and so means no cut, although the value as a whole is not zero.
    PLX_ToClipboard(0x100);  // only the low byte counts
    ASSERT_EQ(PLX_FromClipboard(), 1);
    PLX_GetNewRGBA32(layer.data());
    EXPECT_EQ(layer[3], 255);
    // Now the cut applies: pixel (0, 0) lies in the protected half and becomes clear, while (15,
    // 5) lies in the open half and stays opaque.
    PLX_ToClipboard(1);
    ASSERT_EQ(PLX_FromClipboard(), 1);
    PLX_GetNewRGBA32(layer.data());
    EXPECT_EQ(layer[3], 0);
    EXPECT_EQ(layer[(5 * 20 + 15) * 4 + 3], 255);
    PLX_EnableMask(0);
    PLX_ToClipboard(1);
    ASSERT_EQ(PLX_FromClipboard(), 1);
    PLX_GetNewRGBA32(layer.data());
    EXPECT_EQ(layer[3], 255) << "a disabled mask cuts nothing";
    // Needed for the masked paste below, which would otherwise cover the protected columns too.
    PLX_EnableMask(1);

    // A masked paste leaves the protected part of the layer as it was.
    fill(2, Pixel64{0, 0, 0, 0});
    copySolid(20, 10, 0, 0, 255);
    // The picture covers the whole 20 x 10 canvas and the last argument asks for the mask, so any
    // pixel left clear in columns 0 to 9 is the work of the mask and not of the placement.
    PLX_FromClipboardWarpSize(0, 0, 20, 10, 0, 256, 0, 1);
    EXPECT_EQ(pixel(2, 5, 5).a, 0);
    EXPECT_GT(pixel(2, 15, 5).b, 0xF000);
}
