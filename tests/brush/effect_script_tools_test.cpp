// The shipped effect scripts as grit pictures and brush tips: they work out of the box.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "brush_fixture.h"

namespace {
ToolState &tool() { return engine().tool; }

std::string shipped(const char *relative) {
    return (std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "data" / "effects" / relative)
        .string();
}

TEST_F(BrushTest, AShippedGritScriptBecomesTheGritTiles) {
    makeCanvas(16, 16, 1, 32);
    PLX_SetSize(8);
    tool().grit.drawingLengthLeft = 1;
    PLX_SetTool(1.0f, 0, 0, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, shipped("grit/sand.effect").c_str(), "", 0);
    EXPECT_EQ(tool().grit.drawingLengthLeft, 6);
    std::set<uint8_t> levels;
    const size_t window = 8 + 25;
    for (int32_t t = 0; t < 20; ++t)
        for (size_t r = 0; r < window; ++r)
            for (size_t c = 0; c < window; ++c) levels.insert(tile(t)[r * 32 + c]);
    // Sand is grains of many levels, not the blank 255 of an unbuilt tile.
    EXPECT_GT(levels.size(), 20u);
}

TEST_F(BrushTest, AShippedTipScriptBecomesTheTip) {
    makeCanvas(16, 16, 1, 32);
    plainTool(24);
    const std::string path = shipped("tips/chalk.effect");
    PLX_SetBrushShape(path.c_str(), 0);
    EXPECT_EQ(tool().files.tipSourceWidth, 128);
    EXPECT_EQ(tool().files.tipSourceHeight, 128);
    EXPECT_STREQ(tool().files.tipSourceName, path.c_str());
    // A broken disc: empty corners, paint and gaps inside.
    EXPECT_EQ(tip(0, 0), 0);
    int32_t painted = 0, gaps = 0;
    for (int32_t r = 8; r < 16; ++r)
        for (int32_t c = 8; c < 16; ++c) (tip(r, c) > 32768 ? painted : gaps) += 1;
    EXPECT_GT(painted, 0);
    EXPECT_GT(gaps, 0);
}
}  // namespace
