// A small canvas for the drawing and selection tools: pixels set and read as 8-bit colours, and
// whether a tool marked the canvas for the next undo save.
#pragma once
#include <cstdint>
#include <vector>

#include "canvas_fixture.h"
#include "history/undo_store.h"

struct Colour8 {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Colour8 &o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};
inline std::ostream &operator<<(std::ostream &os, const Colour8 &c) {
    return os << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
}

class ToolsTest : public CanvasTest {
protected:
    void SetUp() override {
        CanvasTest::SetUp();
        fontRecords() = FontRecords{};
    }
    void TearDown() override {
        fontRecords() = FontRecords{};
        CanvasTest::TearDown();
    }

    // Canvas w x h with the background in slot 1 and one transparent layer (slot 2, current).
    void canvas(int32_t w = 16, int32_t h = 8) {
        makeCanvas(w, h);
        resetDirtyRect();
    }
    static void set(int32_t n, int32_t x, int32_t y, Colour8 c) {
        pixel(n, x, y) = {uint16_t(c.r << 8), uint16_t(c.g << 8), uint16_t(c.b << 8), uint16_t(c.a << 8)};
    }
    static void fill8(int32_t n, Colour8 c) {
        for (int32_t y = 0; y < slot(n).height; ++y)
            for (int32_t x = 0; x < slot(n).width; ++x) set(n, x, y, c);
    }
    static Colour8 get(int32_t n, int32_t x, int32_t y) {
        const Pixel64 &p = pixel(n, x, y);
        return {uint8_t(p.r >> 8), uint8_t(p.g >> 8), uint8_t(p.b >> 8), uint8_t(p.a >> 8)};
    }
    static std::vector<Pixel64> snapshot(int32_t n) {
        const LayerSlot &s = slot(n);
        const Pixel64 *p = reinterpret_cast<const Pixel64 *>(s.pixels.get());
        return std::vector<Pixel64>(p, p + size_t(s.width) * s.height);
    }
    static bool same(const std::vector<Pixel64> &a, const std::vector<Pixel64> &b) {
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Pixel64)) == 0;
    }
    // True when the whole canvas is the dirty rectangle.
    static bool wholeCanvasDirty() {
        const UndoStore &u = undoStore();
        return u.dirtyMinX == 0 && u.dirtyMinY == 0 && u.dirtyMaxX == ::canvas().width - 1 &&
               u.dirtyMaxY == ::canvas().height - 1;
    }
    static uint16_t &level(int32_t x, int32_t y) { return maskPlane().levels[size_t(y) * ::canvas().width + x]; }
    static void fillMask(uint16_t v) {
        for (int32_t y = 0; y < ::canvas().height; ++y)
            for (int32_t x = 0; x < ::canvas().width; ++x) level(x, y) = v;
    }
};
