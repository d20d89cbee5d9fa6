// The display leaves out the layers under a strip that an opaque "Normal" layer at full opacity
// covers. What it shows there must be what it shows with those layers hidden; and wherever the
// covering layer does not replace what lies below (less opacity, another mode, a layer mask, one
// pixel that is not opaque), the layers below must still show through.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "canvas_fixture.h"

namespace {

class RenderCover : public CanvasTest {
protected:
    // 600 columns: a full strip of 512 and a part strip; slot 6 covers columns 512.. opaquely.
    static constexpr int32_t kWidth = 600, kHeight = 9, kCovered = 512;

    void SetUp() override {
        CanvasTest::SetUp();
        makeCanvas(kWidth, kHeight, 6);
        uint32_t seed = 7;
        auto next = [&] {
            seed = seed * 214013u + 2531011u;
            return uint16_t(seed >> 12);
        };
        for (int32_t n = 2; n <= 7; ++n)
            for (int32_t y = 0; y < kHeight; ++y)
                for (int32_t x = 0; x < kWidth; ++x)
                    pixel(n, x, y) = {next(), next(), next(), uint16_t(next() | 0x100)};
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = kCovered; x < kWidth; ++x) pixel(6, x, y).a = uint16_t(65280 + (x + y) % 256);
        const char *modes[] = {"Multiply", "Overlay", "Screen", "Soft Light"};
        for (int32_t n = 2; n <= 5; ++n) PLX_SetLayerOptions(n, 1, 0, 80, modes[n - 2]);
        PLX_SetLayerOptions(6, 1, 0, 100, "Normal");
        PLX_SetLayerOptions(7, 0, 0, 100, "Layer Mask");  // hidden unless a case shows it
        PLX_SetLayer(4);
        PLX_SetViewSize(kWidth, kHeight);
        PLX_SetScale(1, 1.0f);
    }

    static std::vector<uint8_t> coveredColumns() {
        std::vector<uint8_t> shown(size_t(kWidth) * kHeight * 3);
        PLX_Render(shown.data(), kWidth * 3, 0, 0, kWidth, kHeight);
        std::vector<uint8_t> covered;
        for (int32_t y = 0; y < kHeight; ++y)
            covered.insert(covered.end(), shown.begin() + (size_t(y) * kWidth + kCovered) * 3,
                           shown.begin() + (size_t(y) * kWidth + kWidth) * 3);
        return covered;
    }

    // The covered columns with every layer below slot 6 shown, and with them hidden.
    static std::pair<std::vector<uint8_t>, std::vector<uint8_t>> shownAndHidden() {
        const std::vector<uint8_t> shown = coveredColumns();
        std::vector<uint8_t> visible;
        for (int32_t n = 1; n <= 5; ++n) visible.push_back(slot(n).visible), slot(n).visible = 0;
        const std::vector<uint8_t> hidden = coveredColumns();
        for (int32_t n = 1; n <= 5; ++n) slot(n).visible = visible[size_t(n - 1)];
        return {shown, hidden};
    }
};

TEST_F(RenderCover, AnOpaqueNormalLayerHidesWhatLiesBelow) {
    for (int32_t opacity : {256, 255}) {
        slot(6).opacity = uint16_t(opacity);
        const auto [shown, hidden] = shownAndHidden();
        EXPECT_EQ(shown, hidden) << "opacity " << opacity;
    }
}

TEST_F(RenderCover, WhatDoesNotCoverLetsTheLayersBelowShow) {
    struct Case {
        const char *what;
        void (*change)();
    };
    const Case cases[] = {
        {"opacity 254", [] { slot(6).opacity = 254; }},
        {"Multiply", [] { PLX_SetLayerOptions(6, 1, 0, 100, "Multiply"); }},
        {"Reflect", [] { PLX_SetLayerOptions(6, 1, 0, 100, "Reflect"); }},
        {"a layer mask above", [] { PLX_SetLayerOptions(7, 1, 0, 100, "Layer Mask"); }},
        {"one pixel half transparent", [] { pixel(6, kWidth - 1, kHeight - 1).a = 30000; }},
    };
    for (const Case &c : cases) {
        SetUp();
        c.change();
        const auto [shown, hidden] = shownAndHidden();
        EXPECT_NE(shown, hidden) << c.what;
        TearDown();
    }
}

}  // namespace
