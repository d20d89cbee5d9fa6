// A canvas with a plain brush: round hard tip, full opacity, no grit, mode 32.
#pragma once
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "canvas_fixture.h"
#include "engine/engine_state.h"
#include "platform/codecs/codec.h"

class BrushTest : public CanvasTest {
protected:
    void SetUp() override {
        CanvasTest::SetUp();
        toolState() = ToolState{};
        maskPlane().making = 0;
    }
    void TearDown() override {
        toolState() = ToolState{};
        for (const std::string &path : files_) std::remove(path.c_str());
        CanvasTest::TearDown();
    }

    // The tool of most tests: size n, opacity 100 %, every grit byte paints, hard round tip.
    static void plainTool(int32_t size, float strength = 1.0f, int32_t edgeSoftness = 0) {
        PLX_SetSize(size);
        PLX_SetAlpha(100);
        PLX_SetDensity(256);
        PLX_SetTool(strength, 0, 0, 0, edgeSoftness, 0, 0, 0, 0, 0, 0, 0, 0, "", "", 0);
    }

    static uint16_t tip(int32_t row, int32_t column) {
        return brushBuffers().brushShapeBuffer[size_t(row) * canvas().maxBrushSize + column];
    }
    static const uint8_t *tile(int32_t t) { return brushBuffers().scratchTiles[t].get(); }
    static size_t tileBytes() {
        const size_t side = size_t(canvas().maxBrushSize) + 25;
        return side * side;
    }
    static Pixel64 *blendPixels() { return reinterpret_cast<Pixel64 *>(blendBuffers().buffers[blendBuffers().selected].pixels.get()); }
    static Pixel64 &blendAt(int32_t row, int32_t column) { return blendPixels()[size_t(row) * canvas().maxBrushSize + column]; }

    // A PNG of RGBA pixels in the temporary directory, removed after the test.
    std::string writePng(const std::string &name, const std::vector<uint8_t> &rgba, int32_t width, int32_t height) {
        const std::string path = "/tmp/pollux_brush_" + std::to_string(getpid()) + "_" + name + ".png";
        FILE *file = std::fopen(path.c_str(), "wb");
        EXPECT_NE(file, nullptr);
        codec::PngOptions options;
        options.channels = 4;
        EXPECT_TRUE(codec::writePNG(file, rgba.data(), width, height, options));
        std::fclose(file);
        files_.push_back(path);
        return path;
    }

    std::vector<std::string> files_;
};
