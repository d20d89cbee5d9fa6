// The plug-in list behind PLX_PhotoshopPluginScan / NextName, and a plug-in run on the current
// layer: BGRA while it runs, written back through the selection, nothing written on failure.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "canvas_fixture.h"
#include "imaging/plugins.h"
#include "pollux.h"
#include "scratch_dir.h"

namespace {

// Runs plug-ins and folder scans against an 8 x 6 canvas and compares the 16-bit pixels of slot 2
// before and after. The fixture prepares three things in order: an empty name list, a patterned
// layer and the two work buffers a run needs. Scans go through the public PLX_ calls, while run()
// enters the imaging layer directly. A failed run is judged by three signs together: the result
// false, an unchanged layer and the last-error text, so that text is cleared before each failing
// case.
const std::string kExamples = POLLUX_PLUGIN_BUILD_DIR;
const std::string kFakes = POLLUX_PLUGIN_FAKES_DIR;
constexpr int32_t W = 8, H = 6;

class Plugins : public CanvasTest {
protected:
    ScratchDir scratch{"pollux-plugins"};
    const std::string dir = scratch.path();

    void SetUp() override {
        CanvasTest::SetUp();
        // Taking a name removes it, so this loop drains whatever an earlier test in the same
        // process left in the list. The name counts below depend on starting from none.
        while (*PLX_PhotoshopPluginNextName()) {}
        makeCanvas(W, H);
        // The 8-bit value goes into the high byte and the low byte stays 0. Pixel (3, 1) becomes
        // red 90, green 40, blue 200; columns 0 to 3 get alpha 255, columns 4 to 7 alpha 120.
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x)
                pixel(2, x, y) = Pixel64{uint16_t((x * 30) << 8), uint16_t((y * 40) << 8), uint16_t(200 << 8),
                                         uint16_t((x < W / 2 ? 255 : 120) << 8)};
        PLX_IPLAllocSrcBuffer32();
        PLX_IPLAllocDstBuffer32();
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override {
        // The error text outlives a test, and the next one may expect it to be empty.
        PLX_SetLastError("");
        CanvasTest::TearDown();
    }
    // The stride counts uint16_t units, not bytes or pixels, so the copy takes whole rows.
    static std::vector<uint16_t> layer() {
        const LayerSlot &s = slot(2);
        return std::vector<uint16_t>(s.pixels.get(), s.pixels.get() + size_t(s.height) * size_t(s.stride));
    }
    static bool run(const std::string &path, bool keepTransparency, PolluxPluginParams params = {}) {
        return imaging::runPluginOnCurrentLayer(path.c_str(), params, keepTransparency);
    }
};

TEST_F(Plugins, NextNameOnAnEmptyListKeepsReturningEmptyText) {
    for (int i = 0; i < 3; ++i) EXPECT_STREQ(PLX_PhotoshopPluginNextName(), "");
    EXPECT_STREQ(PLX_GetLastError(), "");
}

TEST_F(Plugins, NamesComeOutNewestFirstAsNameCategoryPath) {
    // Reported in name order a, b, c: taken c, b, a.
    for (const char *link : {"a", "b", "c"}) {
        // The links fix the file names and so the order of the scan. The listed path is the link's
        // own, not its target's.
        const std::string target = link[0] == 'a'   ? kExamples + "/invert.so"
                                   : link[0] == 'b' ? kExamples + "/sepia.so"
                                                    : kFakes + "/failing.so";
        ASSERT_EQ(symlink(target.c_str(), (dir + "/" + link + ".so").c_str()), 0);
    }
    EXPECT_EQ(PLX_PhotoshopPluginScan(dir.c_str()), 3);
    EXPECT_EQ(std::string(PLX_PhotoshopPluginNextName()), "Always Fails :: Test :: " + dir + "/c.so");
    EXPECT_EQ(std::string(PLX_PhotoshopPluginNextName()), "Sepia :: Photo :: " + dir + "/b.so");
    EXPECT_EQ(std::string(PLX_PhotoshopPluginNextName()), "Invert :: Colour :: " + dir + "/a.so");
    EXPECT_STREQ(PLX_PhotoshopPluginNextName(), "");
    // A second scan adds to the list rather than replacing it.
    EXPECT_EQ(PLX_PhotoshopPluginScan(kExamples.c_str()), 2);
    EXPECT_EQ(PLX_PhotoshopPluginScan(kExamples.c_str()), 2);
    int names = 0;
    while (*PLX_PhotoshopPluginNextName()) ++names;
    // The list had just been emptied, so scanning one folder twice gives 2 + 2 = 4 names:
    // duplicates stay.
    EXPECT_EQ(names, 4);
    EXPECT_EQ(PLX_PhotoshopPluginScan("relative"), -1);
}

TEST_F(Plugins, InvertRunsOnTheLayerThroughTheSelection) {
    const std::vector<uint16_t> before = layer();
    // Column 0 protected by the selection.
    for (int32_t y = 0; y < H; ++y) maskPlane().levels[size_t(y) * W] = kMaskProtected;
    ASSERT_TRUE(run(kExamples + "/invert.so", false));
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            const Pixel64 &was = reinterpret_cast<const Pixel64 *>(before.data() + size_t(y) * slot(2).stride)[x];
            const Pixel64 &now = pixel(2, x, y);
            if (x == 0) {
                // A protected pixel must match in all 16 bits; the others are compared by their
                // high bytes.
                EXPECT_TRUE(now == was) << y;
                continue;
            }
            // Pixel (3, 1) goes from 90, 40, 200 to 165, 215, 55 and keeps its alpha.
            EXPECT_EQ(now.r >> 8, 255 - (was.r >> 8)) << x << "," << y;
            EXPECT_EQ(now.g >> 8, 255 - (was.g >> 8)) << x << "," << y;
            EXPECT_EQ(now.b >> 8, 255 - (was.b >> 8)) << x << "," << y;
            EXPECT_EQ(now.a >> 8, was.a >> 8) << x << "," << y;
        }
    // The source buffer holds the layer's RGBA again, not the BGRA the plug-in saw.
    const uint8_t *source = workBuffers().source32.get();
    // Index (1 * 8 + 3) * 4 = 44 is pixel (3, 1). Left in BGRA order, the two values would be
    // swapped.
    EXPECT_EQ(source[(1 * W + 3) * 4 + 0], 90);
    EXPECT_EQ(source[(1 * W + 3) * 4 + 2], 200);
}

TEST_F(Plugins, SepiaReadsTheParameterBlock) {
    PolluxPluginParams params{};
    params.slider[0] = 0;  // strength 0: the picture stays
    const std::vector<uint16_t> before = layer();
    ASSERT_TRUE(run(kExamples + "/sepia.so", false, params));
    EXPECT_EQ(layer(), before);
    params.slider[0] = 1000;
    params.flag[1] = 1;  // tone from the colour: pure red keeps only red
    params.red = 255;
    ASSERT_TRUE(run(kExamples + "/sepia.so", false, params));
    // Row 3 starts with green 120 and blue 200, so the zeros are the plug-in's work. Column 0
    // starts with red 0, so its red has to come from the tone.
    for (int32_t x = 0; x < W; ++x) {
        EXPECT_GT(pixel(2, x, 3).r, 0) << x;
        EXPECT_EQ(pixel(2, x, 3).g, 0) << x;
        EXPECT_EQ(pixel(2, x, 3).b, 0) << x;
    }
}

TEST_F(Plugins, KeepingTransparencyLocksTheLayerOnlyForTheWrite) {
    slot(2).transparencyLocked = 0;
    ASSERT_TRUE(run(kFakes + "/opaque.so", true));
    EXPECT_EQ(pixel(2, W - 1, 0).a >> 8, 120);  // alpha kept although the plug-in made it opaque
    // If the lock outlasted the run, the next one could not raise this alpha to 255.
    EXPECT_EQ(slot(2).transparencyLocked, 0);
    ASSERT_TRUE(run(kFakes + "/opaque.so", false));
    EXPECT_EQ(pixel(2, W - 1, 0).a >> 8, 255);
}

TEST_F(Plugins, FilesThatAreNoWorkingPluginWriteNothingAndSayWhy) {
    // A value inherited from the environment would fail the check after the loop, which wants the
    // variable still unset once no_entry.so has been tried.
    unsetenv("POLLUX_FAKE_NO_ENTRY_LOADED");
    const std::vector<uint16_t> before = layer();
    const std::string text = dir + "/notes.so";
    FILE *f = std::fopen(text.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("not a shared object\n", f);
    std::fclose(f);
    // Different causes must end alike. The last path has no folder and is refused, although
    // kExamples holds a plug-in of that name.
    for (const std::string &path : {text, kFakes + "/no_entry.so", kFakes + "/failing.so", kFakes + "/old_abi.so",
                                    dir + "/missing.so", std::string("sepia.so")}) {
        PLX_SetLastError("");
        EXPECT_FALSE(run(path, false)) << path;
        EXPECT_EQ(layer(), before) << path;
        EXPECT_STREQ(PLX_GetLastError(), "InvokePSPlugin Excpt") << path;
    }
    EXPECT_EQ(std::getenv("POLLUX_FAKE_NO_ENTRY_LOADED"), nullptr);
    // Without the work buffers nothing happens at all.
    PLX_IPLFreeDstBuffer32();
    PLX_SetLastError("");
    EXPECT_FALSE(run(kExamples + "/invert.so", false));
    EXPECT_EQ(layer(), before);
    // A missing buffer gives false without an error text, unlike the failures above.
    EXPECT_STREQ(PLX_GetLastError(), "");
}

}  // namespace
