// The file-driven entries of the filter menu when the engine's heap refuses a block they need: the
// call still answers 1, leaves "IPLImageProc Excpt" and writes nothing to the layer.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "catalogue/pattern_cache.h"
#include "catalogue_fixture.h"
#include "pollux.h"

namespace {

// Each case runs an entry through PLX_IPLImageProcess twice: first with a hook that refuses chosen
// heap requests, then with the hook removed. The first run must leave the layer as it was and the
// second must change it, which shows that the refusal alone stopped the work. The pattern cache
// and the error text outlive a call, so the fixture resets both, and the loop empties the cache
// again for each case.
const std::string kChecks = POLLUX_SOURCE_DIR "/data/effects/patterns/checks.effect";
const std::string kClouds = POLLUX_SOURCE_DIR "/data/effects/backgrounds/clouds.effect";

class FileDrivenAllocation : public CatalogueTest {
protected:
    void SetUp() override {
        CatalogueTest::SetUp();
        selectLeftPart();
        patternExplorerCache() = PatternExplorerCache{};
    }
    void TearDown() override {
        patternExplorerCache() = PatternExplorerCache{};
        PLX_SetLastError("");
        CatalogueTest::TearDown();
    }
    static int32_t run(const char *name, const std::string &script) {
        return PLX_IPLImageProcess(0, name, 17, 500, 500, 500, 500, 500, 500, 0, 0, 0, 0, 0, 0, 0, 0, 10, 20, 30,
                                   script.c_str());
    }
};

// Which heap requests fail.
using Refusal = std::function<bool(size_t bytes)>;
Refusal everything() {
    return [](size_t) { return true; };
}
// The count lives in the returned closure: request 1 gives 1 > 1, false, and passes, while request
// 2 and later ones are refused. Each call of this function starts a new count.
Refusal allButTheFirst() {
    return [count = 0](size_t) mutable { return ++count > 1; };
}
// Matches on the exact byte count, so the block is hit wherever it comes in the order of requests.
// Another request of the same size would be refused too.
Refusal ofSize(size_t size) {
    return [size](size_t bytes) { return bytes == size; };
}

TEST_F(FileDrivenAllocation, ARefusedBlockLeavesTheFrameTextAndTheLayer) {
    // One byte per pixel for a grey picture and four for RGBA, the sizes by which ofSize picks its
    // block.
    constexpr size_t kGrey = size_t(kWidth) * kHeight, kRgba = kGrey * 4;
    const struct Case {
        const char *entry;
        const std::string &script;
        // A maker of hooks, not a hook, so that a counting refusal starts from zero when its case
        // begins.
        std::function<Refusal()> refusal;
        const char *block;
    } cases[] = {
        {"Backgrounds Material", kClouds, everything, "the script's picture"},
        {"Backgrounds Nature", kClouds, allButTheFirst, "the scaled tile"},
        {"Texturize Emboss Surface", kClouds, everything, "the script's picture"},
        {"Texturize Emboss Surface", kClouds, [] { return ofSize(kGrey); }, "the grey texture"},
        {"Texturize Bump Other", kClouds, allButTheFirst, "the scaled tile"},
        {"Displacement Bump Utility", kChecks, everything, "the script's picture"},
        {"Displacement Bump Utility", kChecks, [] { return ofSize(kRgba); }, "the tiled texture"},
        {"Displacement Bump Utility", kChecks, [] { return ofSize(kGrey); }, "the grey map"},
        {"Patternizer", kChecks, [] { return ofSize(kRgba); }, "the copy of the layer"},
        {"Patternizer", kChecks, allButTheFirst, "the scaled tile"},
        {"Pattern Explorer", kChecks, everything, "the cached pattern"},
        {"Pattern Explorer", kChecks, allButTheFirst, "the scaled tile"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.entry) + ", " + c.block);
        // The second run of the case before may have cached this same script. Without a fresh
        // cache "Pattern Explorer" would skip the rendering whose allocation is to be refused.
        patternExplorerCache() = PatternExplorerCache{};
        const std::vector<Pixel64> before = layerPixels();
        // A text that is neither the expected message nor empty, so the check below proves that
        // the call replaced it.
        PLX_SetLastError("before");
        setAllocationFailureHookForTesting(c.refusal());
        EXPECT_EQ(run(c.entry, c.script), 1);
        setAllocationFailureHookForTesting(nullptr);
        EXPECT_STREQ(PLX_GetLastError(), "IPLImageProc Excpt");
        EXPECT_EQ(layerPixels(), before);
        // With the memory back the entry does its work and leaves no text.
        PLX_SetLastError("");
        EXPECT_EQ(run(c.entry, c.script), 1);
        EXPECT_STREQ(PLX_GetLastError(), "");
        EXPECT_NE(layerPixels(), before);
        // The next case starts from the same picture.
        paintPattern();
        allocateBuffers();
    }
}

}  // namespace
