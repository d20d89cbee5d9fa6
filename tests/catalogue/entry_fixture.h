// The entries of the level, quad-warp and layer-recipe lists run directly by name: a canvas with
// the 32-bit work buffers, requests built as the dispatch builds them, and helpers for pictures,
// the mask and comparisons.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "canvas_fixture.h"
#include "catalogue/entry_handlers.h"
#include "catalogue/filter_request.h"
#include "pollux.h"
#include "support/last_error.h"

namespace entry_test {

// Controls of one request; every slider at 500 unless set.
struct Controls {
    int32_t variant = 17;
    int32_t sliders[6] = {500, 500, 500, 500, 500, 500};
    int32_t style1 = 0, style2 = 0;
    int32_t flags[6] = {};
    int32_t red = 0, green = 0, blue = 0;
    const char *scriptPath = nullptr;
};

inline catalogue::FilterRequest requestFor(const char *name, const Controls &c = {}) {
    return catalogue::makeFilterRequest(name, c.variant, c.sliders, c.style1, c.style2, c.flags, c.red, c.green, c.blue,
                                        c.scriptPath);
}

// The entry named `name` in a list, or null.
inline const catalogue::NamedHandler *handlerIn(std::span<const catalogue::NamedHandler> list, const char *name) {
    for (const catalogue::NamedHandler &h : list)
        if (std::strcmp(h.name, name) == 0) return &h;
    return nullptr;
}

class EntryTest : public CanvasTest {
protected:
    // The error text is engine-wide: an entry that sets it must not leave it to the next test.
    void TearDown() override {
        setLastError("");
        CanvasTest::TearDown();
    }

    static constexpr int32_t kLayer = 2;

    // A canvas with one transparent layer (slot 2, current) and both 32-bit work buffers.
    void makeCatalogueCanvas(int32_t width, int32_t height) {
        makeCanvas(width, height);
        PLX_IPLAllocSrcBuffer32();
        PLX_IPLAllocDstBuffer32();
    }

    static void run(std::span<const catalogue::NamedHandler> list, const char *name, const Controls &c = {}) {
        const catalogue::NamedHandler *handler = handlerIn(list, name);
        ASSERT_NE(handler, nullptr) << name;
        (void)(*handler)(requestFor(name, c));
    }

    static int32_t width() { return slot(kLayer).width; }
    static int32_t height() { return slot(kLayer).height; }

    // Fills the current layer from 8-bit values per pixel (each channel << 8).
    static void paint(const std::function<std::array<int32_t, 4>(int32_t, int32_t)> &colourAt) {
        for (int32_t y = 0; y < height(); ++y)
            for (int32_t x = 0; x < width(); ++x) {
                const std::array<int32_t, 4> c = colourAt(x, y);
                pixel(kLayer, x, y) =
                    Pixel64{uint16_t(c[0] << 8), uint16_t(c[1] << 8), uint16_t(c[2] << 8), uint16_t(c[3] << 8)};
            }
    }
    // A picture with every channel and alpha varying, no pixel transparent black.
    static void paintVaried() {
        paint([](int32_t x, int32_t y) {
            return std::array<int32_t, 4>{(x * 37 + y * 11) % 256, (x * 5 + y * 29) % 256, (x * y + 7) % 256,
                                          64 + (x * 13 + y * 7) % 192};
        });
    }

    // The layer's pixels, in full.
    static std::vector<Pixel64> layerPixels() {
        std::vector<Pixel64> out;
        for (int32_t y = 0; y < height(); ++y)
            for (int32_t x = 0; x < width(); ++x) out.push_back(pixel(kLayer, x, y));
        return out;
    }
    // The 8-bit value (high byte) of channel c at (x, y).
    static int32_t at(int32_t x, int32_t y, int32_t c) {
        const Pixel64 &p = pixel(kLayer, x, y);
        const uint16_t v[4] = {p.r, p.g, p.b, p.a};
        return v[c] >> 8;
    }

    // Protects the columns at and right of `firstProtectedColumn` (mask level 0), the rest editable.
    static void protectFromColumn(int32_t firstProtectedColumn) {
        MaskPlane &mask = maskPlane();
        for (int32_t y = 0; y < height(); ++y)
            for (int32_t x = 0; x < width(); ++x)
                mask.levels[size_t(y) * size_t(width()) + size_t(x)] = x < firstProtectedColumn ? 65535 : 0;
        mask.enabled = true;
    }
    // Every pixel at or right of the column equals the snapshot.
    static void expectUnchangedFromColumn(const std::vector<Pixel64> &before, int32_t firstProtectedColumn,
                                          const std::string &what) {
        int32_t changed = 0;
        for (int32_t y = 0; y < height(); ++y)
            for (int32_t x = firstProtectedColumn; x < width(); ++x)
                if (!(pixel(kLayer, x, y) == before[size_t(y) * size_t(width()) + size_t(x)])) ++changed;
        EXPECT_EQ(changed, 0) << what << ": pixels changed outside the selection";
    }
};

}  // namespace entry_test
