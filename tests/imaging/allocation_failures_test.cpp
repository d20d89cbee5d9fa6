// The tools, the selection tools, the text brush clips and the bump displacement when the engine's
// heap refuses the blocks they need: each call leaves its own last-error text, writes nothing to
// the layer or the mask and gives its tool buffers back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "canvas_fixture.h"
#include "imaging/work_buffers.h"
#include "pollux.h"
#include "scratch_dir.h"

namespace {

constexpr int32_t W = 12, H = 10;
constexpr size_t kPixels = size_t(W) * H;
const std::string kChecks = POLLUX_SOURCE_DIR "/data/effects/patterns/checks.effect";

// Which heap requests fail: the canvas-sized RGBA32 buffer, the RGB24 / grey pair, the grey map
// alone, or every request.
enum class Refuse { Rgba32, Rgb24AndGrey, Grey, Everything };

bool refused(Refuse which, size_t bytes) {
    switch (which) {
        case Refuse::Rgba32: return bytes == kPixels * 4;
        case Refuse::Rgb24AndGrey: return bytes == kPixels * 3 || bytes == kPixels;
        case Refuse::Grey: return bytes == kPixels;
        case Refuse::Everything: return true;
    }
    return false;
}

class AllocationFailures : public CanvasTest {
protected:
    void SetUp() override {
        CanvasTest::SetUp();
        makeCanvas(W, H);  // slot 2 current
        // Colour and alpha vary, with an opaque block so that the connected modes find a region.
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x)
                pixel(2, x, y) =
                    x < 5 && y < 5 ? Pixel64{0x8000, 0x4000, 0x2000, 0xFFFF}
                                   : Pixel64{uint16_t(x * 5000), uint16_t(y * 6000), 0x1234, uint16_t((x + y) * 3000)};
        // The left half partly selected, so that both a mask write and a write through it show.
        for (size_t i = 0; i < kPixels; ++i) maskPlane().levels[i] = (i % W) < W / 2 ? 40000 : 0;
        workBuffers().toolSource32.release();
        workBuffers().toolDestination32.release();
    }
    void TearDown() override {
        PLX_SetLastError("");
        CanvasTest::TearDown();
    }

    static std::vector<Pixel64> layer() { return {slot(2).row(0), slot(2).row(0) + kPixels}; }
    static std::vector<uint16_t> mask() { return {maskPlane().levels.get(), maskPlane().levels.get() + kPixels}; }
};

TEST_F(AllocationFailures, AToolRefusedItsBuffersLeavesItsTextAndWritesNothing) {
    const struct Case {
        const char *what;
        std::function<void()> setUp;  // before the heap starts refusing
        Refuse refuse;
        std::function<void()> call;
        const char *text;
    } cases[] = {
        {"fill, colour", [] {}, Refuse::Rgba32, [] { PLX_IPLFloodFill(1, 2, 3, 1, 1, 10, "Paint Non-connected"); },
         "IPLFloodFill Excpt"},
        {"fill, connected", [] {}, Refuse::Rgba32, [] { PLX_IPLFloodFill(1, 2, 3, 1, 1, 10, "Paint Connected"); },
         "IPLFloodFill Excpt"},
        {"fill, alpha mask", [] {}, Refuse::Rgb24AndGrey,
         [] { PLX_IPLFloodFill(1, 2, 3, 1, 1, 10, "Paint Alpha Connected"); }, "IPLFloodFill Excpt"},
        {"rectangle", [] {}, Refuse::Rgba32, [] { PLX_IPLRectangle(9, 8, 7, 1, 1, 8, 8, 100); }, "IPLRectangle Excpt"},
        {"ellipse", [] {}, Refuse::Rgba32, [] { PLX_IPLEllipse(9, 8, 7, 1, 1, 8, 8, 100); }, "IPLEllipse Excpt"},
        {"gradient", [] {}, Refuse::Rgba32,
         [] { PLX_IPLGradient(255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 2, 0, 0, 11, 9, "Linear"); },
         "IPLGradient Excpt"},
        {"mask ellipse", [] {}, Refuse::Rgb24AndGrey, [] { PLX_IPLMaskEllipse(1, 1, 9, 8, 50, 0, "Replace"); },
         "IPLMaskEllipse Excpt"},
        {"mask rectangle", [] {}, Refuse::Rgb24AndGrey, [] { PLX_IPLMaskRectangle(1, 1, 9, 8, 50, 0, "Replace"); },
         "IPLMaskRectangle Excpt"},
        {"wand, connected", [] {}, Refuse::Rgba32, [] { PLX_IPLMaskWand(1, 1, 10, 100, "Connected"); },
         "IPLMaskWand Excpt"},
        {"wand, alpha mask", [] {}, Refuse::Rgb24AndGrey, [] { PLX_IPLMaskWand(1, 1, 10, 100, "Alpha Connected"); },
         "IPLMaskWand Excpt"},
        {"bump map",
         [] {
             PLX_IPLAllocSrcBuffer32();
             PLX_IPLAllocDstBuffer32();
         },
         Refuse::Grey,
         [] {
             std::vector<uint8_t> bump(kPixels * 4);
             for (size_t i = 0; i < bump.size(); ++i) bump[i] = uint8_t(i * 7);
             PLX_IPLDisplacementBumpRGBA(bump.data(), 10.0, 0);
         },
         "IPLDisplacementBumpRGBA Excpt"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.setUp();
        const std::vector<Pixel64> before = layer();
        const std::vector<uint16_t> maskBefore = mask();
        PLX_SetLastError("before");
        setAllocationFailureHookForTesting([&c](size_t bytes) { return refused(c.refuse, bytes); });
        c.call();
        setAllocationFailureHookForTesting(nullptr);
        EXPECT_STREQ(PLX_GetLastError(), c.text);
        EXPECT_EQ(layer(), before);
        EXPECT_EQ(mask(), maskBefore);
        EXPECT_FALSE(workBuffers().toolSource32);
        EXPECT_FALSE(workBuffers().toolDestination32);
        // With the memory back the same call does its work and leaves no text.
        PLX_SetLastError("");
        c.call();
        EXPECT_STREQ(PLX_GetLastError(), "");
        EXPECT_TRUE(layer() != before || mask() != maskBefore);
        PLX_IPLFreeSrcBuffer32();
        PLX_IPLFreeDstBuffer32();
    }
}

TEST_F(AllocationFailures, TheScriptBumpMapReportsEachRefusedBlockAndAnswersZero) {
    // The script's picture, the tiled texture (canvas-sized RGBA32) and the grey map, in turn.
    for (const Refuse refuse : {Refuse::Everything, Refuse::Rgba32, Refuse::Grey}) {
        SCOPED_TRACE(int(refuse));
        PLX_IPLAllocSrcBuffer32();
        PLX_IPLAllocDstBuffer32();
        const std::vector<Pixel64> before = layer();
        PLX_SetLastError("before");
        setAllocationFailureHookForTesting([refuse](size_t bytes) { return refused(refuse, bytes); });
        EXPECT_EQ(PLX_IPLDisplacementBumpISLFile(kChecks.c_str(), 40.0, 0, 0), 0);
        setAllocationFailureHookForTesting(nullptr);
        EXPECT_STREQ(PLX_GetLastError(), "IPLDisplacementBumpISLFile Excpt");
        EXPECT_EQ(layer(), before);
    }
    PLX_SetLastError("");
    EXPECT_EQ(PLX_IPLDisplacementBumpISLFile(kChecks.c_str(), 40.0, 0, 0), 1);
    EXPECT_STREQ(PLX_GetLastError(), "");
}

TEST_F(AllocationFailures, TextBrushClipsWithoutMemoryWriteNoClip) {
    const ScratchDir scratch("pollux-clips-memory");
    ASSERT_FALSE(scratch.path().empty());
    const std::string &folder = scratch.path();
    std::vector<uint8_t> record(60, 0);
    const int32_t height = -24, weight = 400;
    std::memcpy(&record[0], &height, 4);
    std::memcpy(&record[16], &weight, 4);
    std::strcpy(reinterpret_cast<char *>(&record[28]), "DejaVu Sans");
    PLX_SetFontRecord(1, record.data());
    PLX_SetLastError("before");
    setAllocationFailureHookForTesting([](size_t) { return true; });
    PLX_BuildTextBrushClips(1, 2, 3, "Ab", folder.c_str());
    setAllocationFailureHookForTesting(nullptr);
    EXPECT_STREQ(PLX_GetLastError(), "BuildTextBrushClips Excpt");
    EXPECT_FALSE(std::filesystem::exists(folder + "/clip0.png"));
    // The refusal was the memory's: with it the clips are written.
    PLX_SetLastError("");
    PLX_BuildTextBrushClips(1, 2, 3, "Ab", folder.c_str());
    EXPECT_STREQ(PLX_GetLastError(), "");
    EXPECT_TRUE(std::filesystem::exists(folder + "/clip1.png"));
}

}  // namespace
