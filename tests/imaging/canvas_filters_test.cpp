// Filters that write the layer (flush), read its extents or set the mask: run through the work
// buffers on a small canvas.
#include <gtest/gtest.h>

#include <cstring>

#include "canvas_fixture.h"
#include "filter_support.h"

namespace {

class CanvasFilters : public CanvasTest {
protected:
    // A w x h canvas whose current layer (slot 2) holds the picture; source and destination
    // buffers allocated.
    void start(const Picture &picture) {
        makeCanvas(picture.width, picture.height);
        for (int32_t y = 0; y < picture.height; ++y)
            for (int32_t x = 0; x < picture.width; ++x) {
                const Px p = picture.at(x, y);
                pixel(2, x, y) = Pixel64{widen8(p[0]), widen8(p[1]), widen8(p[2]), widen8(p[3])};
            }
        PLX_IPLAllocSrcBuffer32();
        PLX_IPLAllocDstBuffer32();
    }
    Picture destination() const { return fromBuffer(workBuffers().destination32.get()); }
    Picture source() const { return fromBuffer(workBuffers().source32.get()); }
    Picture layer() const {
        Picture p(canvas().width, canvas().height);
        for (int32_t y = 0; y < p.height; ++y)
            for (int32_t x = 0; x < p.width; ++x) {
                const Pixel64 q = pixel(2, x, y);
                p.set(x, y, {q.r >> 8, q.g >> 8, q.b >> 8, q.a >> 8});
            }
        return p;
    }
    Picture fromBuffer(const uint8_t *bytes) const {
        Picture p(canvas().width, canvas().height);
        std::memcpy(p.bytes.data(), bytes, p.bytes.size());
        return p;
    }
    static void run(const char *name, const Controls &c) { ownfilters::runOnWorkBuffers(name, c.get()); }
};

// Rows of a picture whose pixel (x, y) is (10 y + x, x, y, 255): row r is told by green... and blue.
Picture indexed(int32_t w, int32_t h) {
    Picture p(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) p.set(x, y, {10 * y + x, x, y, 255});
    return p;
}

TEST_F(CanvasFilters, NothingWithoutTheWorkBuffers) {
    start(indexed(3, 3));
    PLX_IPLFreeDstBuffer32();
    run("Invert", {});
    EXPECT_EQ(layer(), indexed(3, 3));
}

TEST_F(CanvasFilters, WorkBuffersFillTheBlockFromTheCanvas) {
    start(indexed(3, 2));
    run("Invert", sliders({500, 0, 0, 0, 0, 1000}));
    const FilterParams &p = filterParams();
    EXPECT_EQ(p.width, 3);
    EXPECT_EQ(p.height, 2);
    EXPECT_EQ(p.stride, 12);
    EXPECT_EQ(p.x1, 2);
    EXPECT_EQ(p.y1, 1);
    EXPECT_DOUBLE_EQ(p.slider1, 0.5);
    EXPECT_DOUBLE_EQ(p.slider6, 1.0);
    EXPECT_EQ(destination().at(2, 1), (Px{255 - 12, 253, 254, 255}));
}

TEST_F(CanvasFilters, LineArtCleanerFlushesTheThresholdThenRemovesSpecks) {
    Picture in(3, 3, {255, 255, 255, 255});
    in.grey(1, 1, 50);
    start(in);
    // T1 = 127: the centre turns black, and the layer receives that. The block's mean is
    // int(2040 x 0.111...) = 226; with T2 = 25 the dark speck goes.
    run("Line Art Cleaner", sliders({500, 100}));
    EXPECT_EQ(layer().at(1, 1), (Px{0, 0, 0, 255}));
    EXPECT_EQ(destination().at(1, 1), (Px{255, 255, 255, 255}));
    // T2 = 255: 0 is not below 226 - 255; the speck stays.
    start(in);
    run("Line Art Cleaner", sliders({500, 1000}));
    EXPECT_EQ(destination().at(1, 1), (Px{0, 0, 0, 255}));
}

TEST_F(CanvasFilters, MirrorStepsTable) {
    // 4 x 6 canvas, hw = 2, hh = 3. Each row tells its index in blue, each column in green.
    const struct {
        std::array<int32_t, 4> sliders;
        std::array<int, 6> rows;
        std::array<int, 4> columns;
        bool flushed;
    } cases[] = {
        {{1000, 0, 0, 0}, {0, 1, 2, 3, 2, 1}, {0, 1, 2, 3}, true},  // d = 3
        {{0, 500, 0, 0}, {2, 1, 2, 3, 4, 5}, {0, 1, 2, 3}, true},   // n = 1
        {{0, 0, 1000, 0}, {0, 1, 2, 3, 4, 5}, {0, 1, 2, 1}, true},  // e = 2
        {{0, 0, 0, 500}, {0, 1, 2, 3, 4, 5}, {2, 1, 2, 3}, false},  // n = 1, no flush
    };
    for (const auto &c : cases) {
        start(indexed(4, 6));
        Controls controls;
        for (int i = 0; i < 4; ++i) controls.sliders[size_t(i)] = c.sliders[size_t(i)];
        run("Mirror", controls);
        const Picture out = destination();
        for (int32_t y = 0; y < 6; ++y)
            for (int32_t x = 0; x < 4; ++x) {
                const int ry = c.rows[size_t(y)], cx = c.columns[size_t(x)];
                EXPECT_EQ(out.at(x, y), (Px{10 * ry + cx, cx, ry, 255})) << x << "," << y;
            }
        EXPECT_EQ(layer() == out, c.flushed);
    }
}

// A 6 x 6 canvas, transparent except the content block columns and rows lo..hi.
Picture content(int32_t lo, int32_t hi) {
    Picture p(6, 6, {0, 0, 0, 0});
    for (int32_t y = lo; y <= hi; ++y)
        for (int32_t x = lo; x <= hi; ++x) p.set(x, y, {10 * y + x, x, y, 255});
    return p;
}

Px contentAt(int32_t x, int32_t y) { return Px{10 * y + x, x, y, 255}; }

TEST_F(CanvasFilters, GalleryWrapMirrorsOutwardAroundTheContent) {
    start(content(2, 3));
    run("Gallery Wrap Mirror Auto", {});
    // Rows: 4 <- 2, 5 <- 1 (still empty then), 0 <- 4 (now row 2), 1 <- 3; the columns likewise.
    const int rowOf[6] = {2, 3, 2, 3, 2, -1}, columnOf[6] = {2, 3, 2, 3, 2, -1};
    const Picture out = destination();
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 6; ++x) {
            const bool filled = rowOf[y] >= 0 && columnOf[x] >= 0;
            EXPECT_EQ(out.at(x, y), filled ? contentAt(columnOf[x], rowOf[y]) : (Px{0, 0, 0, 0})) << x << "," << y;
        }
}

TEST_F(CanvasFilters, AutoTileAndAutoMirrorRepeatTheContent) {
    // Extents 1..3: tw = 3. Tile: column 1 + (x + 2) % 3; mirror: column 1 + |(1 - x) % 3|.
    const int tile[6] = {3, 1, 2, 3, 1, 2}, fold[6] = {2, 1, 2, 3, 1, 2};
    for (const bool mirror : {false, true}) {
        start(content(1, 3));
        run(mirror ? "Auto Mirror" : "Auto Tile", {});
        const int *map = mirror ? fold : tile;
        const Picture out = destination();
        for (int32_t y = 0; y < 6; ++y)
            for (int32_t x = 0; x < 6; ++x)
                EXPECT_EQ(out.at(x, y), contentAt(map[x], map[y])) << mirror << " " << x << "," << y;
        EXPECT_EQ(layer(), out);  // flushed
    }
}

TEST_F(CanvasFilters, WholeCanvasExtentsLeaveTileAndMirrorUnchanged) {
    for (const char *name : {"Auto Tile", "Auto Mirror", "Gallery Wrap Mirror Auto"}) {
        Picture in = indexed(5, 4);
        in.set(0, 0, {200, 200, 200, 255});
        start(in);
        run(name, {});
        EXPECT_EQ(destination(), in) << name;
    }
}

TEST_F(CanvasFilters, AnEmptyLayerHasNoContentToRepeat) {
    start(Picture(4, 4, {0, 0, 0, 0}));
    PLX_IPLSetSrcBuffer32(indexed(4, 4).bytes.data());
    for (const char *name : {"Auto Tile", "Auto Mirror", "Gallery Wrap Mirror Auto"}) {
        run(name, {});
        EXPECT_EQ(destination(), indexed(4, 4)) << name;
    }
}

TEST_F(CanvasFilters, MaskDetailMarksStandOutPixels) {
    Picture cross(3, 3, {200, 0, 0, 255});
    cross.set(1, 0, {0, 0, 0, 255});
    cross.set(1, 2, {0, 0, 0, 255});
    cross.set(1, 1, {200, 0, 0, 255});
    // The centre differs from above and below by 200 > T = 127, not from the others.
    const struct {
        Picture picture;
        int32_t flag2;
        bool marked;
    } cases[] = {
        {cross, 0, true},
        {cross, 1, false},
        {[] {
             Picture p(3, 3, {0, 0, 0, 255});
             p.set(1, 1, {0, 0, 200, 255});
             return p;
         }(),
         1, true},
        {Picture(3, 3, {9, 9, 9, 255}), 0, false},
    };
    for (const auto &c : cases) {
        start(c.picture);
        Controls controls = sliders({500, 250});  // mark 0.75
        controls.flags[1] = c.flag2;
        run("Mask Detail", controls);
        EXPECT_EQ(maskPlane().levels[4], c.marked ? 49151 : 65535);
        EXPECT_EQ(maskPlane().levels[0], 65535);  // the outer ring is never tested
    }
}

TEST_F(CanvasFilters, TwoPixelWidePicturesHaveNoInteriorToClean) {
    Picture in(2, 4, {255, 255, 255, 255});
    in.grey(0, 1, 0);
    start(in);
    run("Mask Detail", sliders({0, 500}));
    for (int i = 0; i < 8; ++i) EXPECT_EQ(maskPlane().levels[size_t(i)], 65535);
    run("Line Art Cleaner", sliders({500, 0}));  // the clean-up finds nothing: the black pixel stays
    EXPECT_EQ(destination().at(0, 1), (Px{0, 0, 0, 255}));
}

TEST_F(CanvasFilters, MaskHighLowFromLuminance) {
    Picture in(4, 1);
    in.grey(0, 0, 230);
    in.grey(1, 0, 20);
    in.grey(2, 0, 100);
    in.grey(3, 0, 255);
    start(in);
    maskPlane().levels[2] = 1234;
    // a = 204, 255 / b = 5; c = 51, 255 / d = 5.
    run("Mask High Low", sliders({800, 200}));
    EXPECT_EQ(maskPlane().levels[0], 32125);  // 25 x 5 / 255
    EXPECT_EQ(maskPlane().levels[1], 25700);  // 20 x 5 / 255
    EXPECT_EQ(maskPlane().levels[2], 1234);   // between: left
    EXPECT_EQ(maskPlane().levels[3], 0);
}

TEST_F(CanvasFilters, FaderScalesAlphaAcrossTheColumns) {
    start(Picture(3, 2, {200, 100, 100, 100}));
    Controls c = sliders({500, 500, 0, 1000});  // v = 1; h = 0, 1, 2
    c.flags[3] = 1;
    run("Fader", c);
    const Picture out = destination();
    EXPECT_EQ(out.at(0, 1), (Px{200, 100, 100, 0}));
    EXPECT_EQ(out.at(1, 1), (Px{200, 100, 100, 100}));
    EXPECT_EQ(out.at(2, 0), (Px{200, 100, 100, 200}));
    c.flags[3] = 0, c.flags[2] = 1;  // lightness x k: column 0 goes black
    run("Fader", c);
    EXPECT_EQ(destination().at(0, 0), (Px{0, 0, 0, 100}));
}

TEST_F(CanvasFilters, FaderRegionFromTheLayerExtents) {
    Picture in(4, 4, {50, 50, 50, 0});
    in.set(1, 1, {50, 50, 50, 100});
    in.set(2, 2, {50, 50, 50, 100});
    start(in);
    Controls c = sliders({0, 1000, 500, 500});  // v from 0 to 2 over rows 1..2; h = 1
    c.flags[0] = 1, c.flags[3] = 1;
    run("Fader", c);
    const Picture out = destination();
    EXPECT_EQ(out.at(1, 1)[3], 0);
    EXPECT_EQ(out.at(2, 2)[3], 200);
    EXPECT_EQ(out.at(0, 0), in.at(0, 0));
}

TEST_F(CanvasFilters, ReflectionFromTheLine) {
    // 2 x 16: height / 16 = 1. line = int(0.5 x 15) = 7, e = 6 (flag2); opacity 1 falling by 0.5 a
    // row; the source row falls by one a row from 5.
    Picture in(2, 16);
    for (int32_t y = 0; y < 16; ++y) in.set(0, y, {10 * y, 0, 0, 200}), in.set(1, y, {10 * y, 1, 0, 200});
    start(in);
    Controls c = sliders({500, 1000, 500, 250});
    c.flags[1] = 1;
    run("Reflection", c);
    const Picture out = destination();
    EXPECT_EQ(out.at(0, 5), in.at(0, 5));
    EXPECT_EQ(out.at(0, 6), (Px{50, 0, 0, 200}));
    EXPECT_EQ(out.at(0, 7), (Px{40, 0, 0, 100}));
    EXPECT_EQ(out.at(1, 8), (Px{30, 1, 0, 0}));
    EXPECT_EQ(out.at(0, 11), (Px{0, 0, 0, 0}));
    EXPECT_EQ(out.at(0, 12), (Px{0, 0, 0, 0}));  // the source row is above the picture
}

TEST_F(CanvasFilters, ReflectionBelowTheLowestOpaqueRow) {
    Picture in(2, 16, {0, 0, 0, 0});
    for (int32_t y = 0; y <= 9; ++y) in.set(0, y, {10 * y, 0, 0, 255});
    for (int32_t y = 0; y <= 4; ++y) in.set(1, y, {10 * y, 5, 0, 255});
    start(in);
    Controls c = sliders({0, 1000, 0, 250});  // fade 0: opacity stays 1
    c.flags[0] = 1;                           // e = 9, the lowest row over 253 in any column
    run("Reflection", c);
    const Picture out = destination();
    EXPECT_EQ(out.at(0, 9), (Px{80, 0, 0, 255}));
    EXPECT_EQ(out.at(0, 10), (Px{70, 0, 0, 255}));
    EXPECT_EQ(out.at(1, 9), (Px{0, 0, 0, 0}));  // column 1 reflects its own (empty) row 8
    EXPECT_EQ(out.at(1, 4), in.at(1, 4));
}

}  // namespace
