// A small canvas for the filter menu: a patterned, partly transparent current layer over the white
// background, every work buffer allocated, and a selection that covers only part of the canvas.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "canvas_fixture.h"
#include "core/mask_plane.h"
#include "imaging/work_buffers.h"

class CatalogueTest : public CanvasTest {
protected:
    static constexpr int32_t kWidth = 24, kHeight = 20;
    // The selection: columns 0 .. kSelectedColumns - 1 editable, the rest protected.
    static constexpr int32_t kSelectedColumns = 16;

    void SetUp() override {
        CanvasTest::SetUp();
        makeCanvas(kWidth, kHeight);
        paintPattern();
        allocateBuffers();
    }

    // Colour gradients with a few hard features, opaque on the left and top, fading to
    // transparent in the lower right, and a fully transparent square.
    static void paintPattern() {
        LayerSlot &layer = *layerTable().currentSlot;
        for (int32_t y = 0; y < layer.height; ++y)
            for (int32_t x = 0; x < layer.width; ++x) {
                const int32_t r = (x * 255) / (layer.width - 1), g = (y * 255) / (layer.height - 1);
                const int32_t b = ((x / 3 + y / 3) % 2) ? 220 : 30;
                int32_t a = 255 - std::max(0, (x - 8) * 10) - std::max(0, (y - 8) * 8);
                a = std::clamp(a, 40, 255);
                if (x >= 3 && x < 6 && y >= 12 && y < 15) a = 0;
                layer.row(y)[x] = {uint16_t(r << 8), uint16_t(g << 8), uint16_t(b << 8), uint16_t(a << 8)};
            }
    }

    static void allocateBuffers() {
        PLX_IPLAllocSrcBuffer32();
        PLX_IPLAllocDstBuffer32();
        for (int32_t i = 0; i < kNumberedWorkBuffers; ++i) PLX_IPLAllocWrkBuffer(i);
    }

    static void selectLeftPart() {
        MaskPlane &mask = maskPlane();
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x) mask.levels.get()[y * kWidth + x] = x < kSelectedColumns ? 65535 : 0;
        mask.enabled = true;
    }

    static std::vector<Pixel64> layerPixels() {
        const LayerSlot &layer = *layerTable().currentSlot;
        const Pixel64 *p = layer.row(0);
        return std::vector<Pixel64>(p, p + size_t(layer.width) * size_t(layer.height));
    }
    static const Pixel64 &at(const std::vector<Pixel64> &pixels, int32_t x, int32_t y) {
        return pixels[size_t(y) * kWidth + size_t(x)];
    }
    // Whether any pixel differs inside / outside the selected columns.
    static bool changedInside(const std::vector<Pixel64> &a, const std::vector<Pixel64> &b) {
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kSelectedColumns; ++x)
                if (!(at(a, x, y) == at(b, x, y))) return true;
        return false;
    }
    static bool changedOutside(const std::vector<Pixel64> &a, const std::vector<Pixel64> &b) {
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = kSelectedColumns; x < kWidth; ++x)
                if (!(at(a, x, y) == at(b, x, y))) return true;
        return false;
    }
};
