// The filter menu as a whole: every entry on a small patterned canvas with a partial selection,
// the dispatch frame (no buffers, unknown names, the clean-up), the forwarding entries against a
// direct run of their own filter, the buffer entries, the seed and hostile controls.
#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "catalogue/catalogue_steps.h"
#include "catalogue/filter_catalogue.h"
#include "catalogue/shapes.h"
#include "catalogue_fixture.h"
#include "core/pixel_transfer.h"
#include "core/random.h"
#include "history/undo_store.h"
#include "imaging/filter_support.h"

namespace {

struct Call {
    const char *name;
    int32_t variant = 1;
    int32_t sliders[6] = {500, 500, 500, 500, 500, 500};
    int32_t style1 = 0, style2 = 0;
    int32_t flags[6] = {};
    int32_t red = 200, green = 60, blue = 30;
    const char *path = nullptr;

    explicit Call(const char *n) : name(n) {}
    Call &allSliders(int32_t v) {
        for (int32_t &s : sliders) s = v;
        return *this;
    }
    int32_t run() const {
        return PLX_IPLImageProcess(0, name, variant, sliders[0], sliders[1], sliders[2], sliders[3], sliders[4],
                                   sliders[5], style1, style2, flags[0], flags[1], flags[2], flags[3], flags[4],
                                   flags[5], red, green, blue, path);
    }
};

// Entries that leave the layer as it is at the default controls, each for a reason of its own.
const std::set<std::string> kUnchangedAtDefaults = {
    "Copy to Buffer",                 // fills the buffer, not the layer
    "Histogram Equalize",             // low = high = 127: no range to spread into
    "Histogram Equalize PHASED OUT",  // the same
    "Reduce Colors",                  // style1 0 colours is no palette
    "Brightness and Contrast",        // s / 50 - 1 = 0 for both
    "Gamma",                          // s1 / 50 = 1
    "Adjust Color Balance",           // 50 is neutral, brightness s4 - 50 = 0
    "Unsharp Mask",                   // threshold 127 levels: no edge of the pattern is that strong
    "Channel",                        // the own filters' neutral settings at 500
    "Fader",
    "Adjust RGBA",
    "Clamp",
    "Reflection",                // the own filters that fill around the content: the pattern fills
    "Gallery Wrap Mirror Auto",  // the whole canvas, so there is nothing around it
    "Auto Tile",
    "Auto Mirror",
    "Mask Detail",  // writes the selection, not the layer
    "Circles",      // outlines of 50 pixels on shapes up to 500 pixels pass around a 24 x 20 canvas
    "Rectangles",
};
// Entries whose work is to rewrite the selection itself: the protected part may change.
const std::set<std::string> kRewriteTheSelection = {"Mask Detail", "Mask High Low", "Mask Generate HSL"};

bool joinedShape(char shape) { return shape == 'L' || shape == 'I' || shape == 'R' || shape == 'K'; }

}  // namespace

class CatalogueEntry : public CatalogueTest, public ::testing::WithParamInterface<int32_t> {
protected:
    void SetUp() override {
        CatalogueTest::SetUp();
        // Buffer 0 holds a picture of its own for the buffer entries: opaque blue.
        uint8_t *b = workBuffers().numbered[0].get();
        for (size_t i = 0; i < canvasBytes32(); i += 4) b[i] = 10, b[i + 1] = 20, b[i + 2] = 240, b[i + 3] = 255;
        selectLeftPart();
    }
};

TEST_P(CatalogueEntry, ChangesTheSelectionOnly) {
    const int32_t n = GetParam();
    const char *name = catalogue::catalogueName(n);
    ASSERT_NE(name, nullptr);
    const std::vector<Pixel64> before = layerPixels();
    EXPECT_EQ(Call(name).run(), 1) << name;
    const std::vector<Pixel64> after = layerPixels();
    const bool joined = joinedShape(catalogue::catalogueShape(n));
    // Nothing raised inside the entry; the single-routine entries leave no text at all (the
    // entries built from several steps may report a step of their own).
    EXPECT_STRNE(PLX_GetLastError(), "IPLImageProc Excpt") << name;
    if (!joined) {
        EXPECT_STREQ(PLX_GetLastError(), "") << name;
    }
    if (!kRewriteTheSelection.count(name)) {
        EXPECT_FALSE(changedOutside(before, after)) << name;
    }
    if (!catalogue::catalogueHandlerFound(n)) {
        // An entry built from several steps whose handler is not in any list does nothing.
        EXPECT_TRUE(joined) << name;
        EXPECT_EQ(after, before) << name;
    } else if (joined) {
        // Level tables, quad warps, recipes and file-driven entries: what they change at the
        // defaults (several need a file or the clipboard) is pinned by their own tests.
    } else if (kUnchangedAtDefaults.count(name)) {
        EXPECT_FALSE(changedInside(before, after)) << name << " is listed as unchanged at the defaults";
    } else {
        EXPECT_TRUE(changedInside(before, after)) << name;
    }
    // The clean-up: no 24-bit buffer is left, and the whole canvas waits for the next undo save.
    EXPECT_FALSE(workBuffers().source24);
    EXPECT_FALSE(workBuffers().destination24);
    EXPECT_EQ(undoStore().dirtyMinX, 0);
    EXPECT_EQ(undoStore().dirtyMaxX, kWidth - 1);
    EXPECT_EQ(undoStore().dirtyMaxY, kHeight - 1);
}

TEST_P(CatalogueEntry, HostileSlidersAreRefusedOrHeldInRange) {
    const char *name = catalogue::catalogueName(GetParam());
    for (int32_t v : {-100000, 100000, INT32_MIN, INT32_MAX}) {
        const std::vector<Pixel64> before = layerPixels();
        Call call(name);
        call.allSliders(v);
        EXPECT_EQ(call.run(), 1) << name << " " << v;
        if (!kRewriteTheSelection.count(name)) {
            EXPECT_FALSE(changedOutside(before, layerPixels())) << name << " " << v;
        }
        EXPECT_STRNE(PLX_GetLastError(), "IPLImageProc Excpt") << name << " " << v;
    }
    if (!joinedShape(catalogue::catalogueShape(GetParam()))) {
        EXPECT_STREQ(PLX_GetLastError(), "") << name;
    }
}

INSTANTIATE_TEST_SUITE_P(AllEntries, CatalogueEntry, ::testing::Range(0, 218),
                         [](const ::testing::TestParamInfo<int32_t> &info) {
                             std::string id = std::to_string(info.param) + "_";
                             for (const char *c = catalogue::catalogueName(info.param); *c; ++c)
                                 id += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return id;
                         });

using CatalogueTable = CatalogueTest;

TEST_F(CatalogueTable, NamesAreDistinctAndInOrder) {
    EXPECT_EQ(catalogue::catalogueSize(), 218);
    std::set<std::string> names;
    for (int32_t n = 0; n < catalogue::catalogueSize(); ++n) names.insert(catalogue::catalogueName(n));
    EXPECT_EQ(names.size(), 218u);
    EXPECT_STREQ(catalogue::catalogueName(0), "Copy to Buffer");
    EXPECT_STREQ(catalogue::catalogueName(17), "Gaussian Blur");
    EXPECT_STREQ(catalogue::catalogueName(134), "Unsharp Mask");
    EXPECT_STREQ(catalogue::catalogueName(167), "Median");
    EXPECT_STREQ(catalogue::catalogueName(194), "Pattern Explorer");
    EXPECT_STREQ(catalogue::catalogueName(217), "Adobe Compatible Plug-ins");
    EXPECT_EQ(catalogue::catalogueName(218), nullptr);
    EXPECT_EQ(catalogue::catalogueName(-1), nullptr);
}

// Every entry built from several steps finds its handler in one of the named lists.
TEST_F(CatalogueTable, EveryRowHasItsHandler) {
    for (int32_t n = 0; n < catalogue::catalogueSize(); ++n)
        EXPECT_TRUE(catalogue::catalogueHandlerFound(n)) << catalogue::catalogueName(n);
}

TEST_F(CatalogueTable, UnknownNullAndCaseChangedNamesDoNothing) {
    selectLeftPart();
    uint8_t *source = catalogue::sourceBuffer();
    std::memset(source, 9, canvasBytes32());
    const std::vector<uint8_t> sourceBefore(source, source + canvasBytes32());
    const std::vector<Pixel64> before = layerPixels();
    for (const char *name : {static_cast<const char *>(nullptr), "", "blur", "BLUR", "Blur ", " Blur", "Gaussian",
                             "Copy to Buffer\n", "No Such Filter"}) {
        resetDirtyRect();
        EXPECT_EQ(Call(name).run(), 1) << (name ? name : "null");
        EXPECT_EQ(layerPixels(), before) << (name ? name : "null");
        EXPECT_EQ(std::vector<uint8_t>(source, source + canvasBytes32()), sourceBefore);
        EXPECT_EQ(undoStore().dirtyMaxX, kWidth - 1) << "the clean-up still runs";
    }
    EXPECT_STREQ(PLX_GetLastError(), "");
}

TEST_F(CatalogueTable, WithoutItsBuffersNothingHappens) {
    const std::vector<Pixel64> before = layerPixels();
    for (auto free : {PLX_IPLFreeSrcBuffer32, PLX_IPLFreeDstBuffer32}) {
        allocateBuffers();
        free();
        PLX_IPLAllocSrcBuffer24();
        resetDirtyRect();
        seedRandom(77);
        EXPECT_EQ(Call("Blur").run(), 0);
        EXPECT_EQ(Call("Negative").run(), 0);
        Call zero("Stipple");
        zero.variant = 0;
        EXPECT_EQ(zero.run(), 0);
        EXPECT_EQ(layerPixels(), before);
        EXPECT_TRUE(workBuffers().source24) << "no clean-up either";
        EXPECT_LT(undoStore().dirtyMaxX, kWidth - 1);
        // Not even the seed was drawn.
        const int32_t next = nextRandom();
        seedRandom(77);
        EXPECT_EQ(next, nextRandom());
    }
    // A source buffer of another canvas's size is no source buffer.
    allocateBuffers();
    ensureWorkBuffer(workBuffers().source32, canvasBytes32() + 4);
    EXPECT_EQ(Call("Blur").run(), 0);
    EXPECT_EQ(layerPixels(), before);
}

TEST_F(CatalogueTable, TheHostsTwentyFourBitBuffersAreFreedAtTheEnd) {
    PLX_IPLAllocSrcBuffer24();
    PLX_IPLAllocDstBuffer24();
    EXPECT_EQ(Call("No Such Filter").run(), 1);
    EXPECT_FALSE(workBuffers().source24);
    EXPECT_FALSE(workBuffers().destination24);
}

namespace {

// The layer as 8-bit RGBA, the way the forwarding entries' reads see it.
std::vector<uint8_t> layerBytes() {
    std::vector<uint8_t> bytes(canvasBytes32());
    getRGBA32FromLayer(*layerTable().currentSlot, bytes.data(), canvas().width * 4);
    return bytes;
}

}  // namespace

// Entries that only forward to an own filter give what a direct run of that filter gives.
TEST_F(CatalogueTable, ForwardingEntriesEqualADirectRunOfTheirFilter) {
    struct Forward {
        const char *entry, *filter;
        bool premultiplied;
    };
    const Forward forwards[] = {
        {"Box Blur", "Box Blur", false},
        {"Anti Alias", "Anti Alias", true},
        {"Smart Blur", "Noise Reduction", true},
        {"Adaptive Blur", "Adaptive Blur", true},
        {"Detail Blur", "Detail Blur", true},
        {"Value Blur", "Value Blur", true},
        {"Hyper Contrast", "Hyper Contrast", false},
        {"Adjust Lab", "Adjust Lab", false},
        {"Channel", "Channel", false},
        {"Fader", "Fader", false},
        {"Adjust RGBA", "Adjust RGBA", false},
        {"Basic Threshold", "Basic Threshold", false},
        {"Alpha Edge Color", "Alpha Edge Color", false},
        {"Line Art Cleaner", "Line Art Cleaner", false},
        {"Clamp", "Clamp", false},
        {"Noise Reduction", "Noise Reduction", true},
        {"Noise Reduction RGB", "Noise Reduction RGB", true},
        {"Bas Relief", "Bas Relief", false},
        {"Vignette", "Vignette", false},
        {"Borderize", "Borderize", false},
        {"Reflection", "Reflection", false},
        {"Mirror", "Mirror", false},
        {"Gallery Wrap Mirror Auto", "Gallery Wrap Mirror Auto", false},
        {"Auto Tile", "Auto Tile", false},
        {"Auto Mirror", "Auto Mirror", false},
    };
    Controls controls;
    controls.sliders = {300, 700, 500, 200, 900, 400};
    controls.flags = {1, 0, 1, 0, 0, 0};
    controls.style1 = 1;
    controls.red = 200, controls.green = 60, controls.blue = 30;
    for (const Forward &f : forwards) {
        resetEngineForTest();
        makeCanvas(kWidth, kHeight);
        paintPattern();
        allocateBuffers();
        std::vector<uint8_t> source = layerBytes(), expected(source.size());
        if (f.premultiplied) premultiplyRGBA32(source.data(), kWidth, kHeight);
        ownfilters::runOnBuffers(source.data(), expected.data(), kWidth, kHeight, f.filter, controls.get());
        if (f.premultiplied) unpremultiplyRGBA32(expected.data(), kWidth, kHeight);
        // Some filters write their steps into the layer as they go: the entry starts afresh.
        paintPattern();

        Call call(f.entry);
        call.variant = 5;
        for (int32_t s = 0; s < 6; ++s)
            call.sliders[s] = controls.sliders[size_t(s)], call.flags[s] = controls.flags[size_t(s)];
        call.style1 = controls.style1;
        EXPECT_EQ(call.run(), 1);
        const std::vector<uint8_t> got = layerBytes();
        size_t first = 0;
        while (first < got.size() && got[first] == expected[first]) ++first;
        EXPECT_EQ(first, got.size()) << f.entry << ": byte " << first << " is "
                                     << (first < got.size() ? int(got[first]) : -1) << ", a direct run gives "
                                     << (first < got.size() ? int(expected[first]) : -1);
    }
}

TEST_F(CatalogueTable, MergeFromBufferAtFullAndNoOpacity) {
    selectLeftPart();
    uint8_t *b = workBuffers().numbered[2].get();
    for (size_t i = 0; i < canvasBytes32(); i += 4) b[i] = 255, b[i + 1] = 0, b[i + 2] = 0, b[i + 3] = 255;
    const std::vector<Pixel64> before = layerPixels();
    Call none("Merge from Buffer");
    none.style1 = 2;
    none.sliders[0] = 0;
    EXPECT_EQ(none.run(), 1);
    EXPECT_EQ(layerPixels(), before);

    Call full("Merge from Buffer");
    full.style1 = 2;
    full.sliders[0] = 1000;  // int(100 x 2.559) = 255
    EXPECT_EQ(full.run(), 1);
    const std::vector<Pixel64> after = layerPixels();
    EXPECT_FALSE(changedOutside(before, after));
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kSelectedColumns; ++x)
            ASSERT_EQ(at(after, x, y), (Pixel64{65280, 0, 0, 65280})) << x << ", " << y;
}

TEST_F(CatalogueTable, BufferEntriesMoveThePictures) {
    uint8_t *b = workBuffers().numbered[1].get();
    for (size_t i = 0; i < canvasBytes32(); i += 4) b[i] = 1, b[i + 1] = 2, b[i + 2] = 3, b[i + 3] = 255;
    const std::vector<uint8_t> layer = layerBytes();
    Call swap("Swap with Buffer");
    swap.style1 = 1;
    EXPECT_EQ(swap.run(), 1);
    EXPECT_EQ(std::vector<uint8_t>(b, b + canvasBytes32()), layer);
    EXPECT_EQ(layerPixels()[0], (Pixel64{256, 512, 768, 65280}));
    Call copy("Copy to Buffer");
    copy.style1 = 3;
    PLX_IPLFreeWrkBuffer32(3);
    EXPECT_EQ(copy.run(), 1);  // the buffer is made at the canvas size first
    ASSERT_TRUE(workBuffers().numbered[3]);
    EXPECT_EQ(std::vector<uint8_t>(workBuffers().numbered[3].get(), workBuffers().numbered[3].get() + canvasBytes32()),
              layerBytes());
    Call load("Load from Buffer");
    load.style1 = 1;
    EXPECT_EQ(load.run(), 1);
    EXPECT_EQ(layerBytes(), layer);
    // From a buffer that is not there (or not of the canvas's size) nothing is loaded or merged;
    // the buffer is made, transparent.
    const std::vector<uint8_t> now = layerBytes();
    for (const char *name : {"Load from Buffer", "Merge from Buffer"}) {
        PLX_IPLFreeWrkBuffer32(2);
        Call fromNothing(name);
        fromNothing.style1 = 2;
        fromNothing.sliders[0] = 1000;
        EXPECT_EQ(fromNothing.run(), 1);
        EXPECT_EQ(layerBytes(), now) << name;
        ASSERT_TRUE(workBuffers().numbered[2]);
        EXPECT_EQ(workBuffers().numbered[2].get()[3], 0);
    }
}

TEST_F(CatalogueTable, BufferEntriesOutsideZeroToThreeDoNothing) {
    for (int32_t i = 0; i < kNumberedWorkBuffers; ++i)
        std::memset(workBuffers().numbered[i].get(), 0x5A, canvasBytes32());
    const std::vector<Pixel64> before = layerPixels();
    for (const char *name : {"Copy to Buffer", "Swap with Buffer", "Load from Buffer", "Merge from Buffer"})
        for (int32_t style1 : {-1, 4, 100, INT32_MIN, INT32_MAX}) {
            Call call(name);
            call.style1 = style1;
            call.sliders[0] = 1000;
            EXPECT_EQ(call.run(), 1);
            EXPECT_EQ(layerPixels(), before) << name << " " << style1;
        }
    for (int32_t i = 0; i < kNumberedWorkBuffers; ++i)
        for (size_t k = 0; k < canvasBytes32(); ++k) ASSERT_EQ(workBuffers().numbered[i].get()[k], 0x5A);
}

TEST_F(CatalogueTable, VariantZeroIsASeedFromTheGenerator) {
    const std::vector<Pixel64> start = layerPixels();
    auto stipple = [&](int32_t variant) {
        LayerSlot &layer = *layerTable().currentSlot;
        std::memcpy(layer.pixels.get(), start.data(), start.size() * sizeof(Pixel64));
        Call call("Stipple");
        call.variant = variant;
        EXPECT_EQ(call.run(), 1);
        return layerPixels();
    };
    seedRandom(4242);
    const std::vector<Pixel64> drawn = stipple(0);
    seedRandom(4242);
    const int32_t seed = nextRandom() % 32767;
    ASSERT_GE(seed, 0);
    ASSERT_LE(seed, 32766);
    EXPECT_EQ(stipple(seed == 0 ? 32767 : seed), drawn);
    // A given variant is the seed itself: the same picture twice, another with another variant.
    for (const char *name : {"Stipple", "Scratch", "Glass", "Generate Noise", "Color Noise", "Crackle"}) {
        auto run = [&](int32_t variant) {
            LayerSlot &layer = *layerTable().currentSlot;
            std::memcpy(layer.pixels.get(), start.data(), start.size() * sizeof(Pixel64));
            Call call(name);
            call.variant = variant;
            EXPECT_EQ(call.run(), 1);
            return layerPixels();
        };
        const std::vector<Pixel64> first = run(17);
        EXPECT_EQ(run(17), first) << name;
        EXPECT_NE(run(18), first) << name;
    }
}

TEST_F(CatalogueTable, AOnePixelCanvasTakesEveryEntry) {
    resetEngineForTest();
    makeCanvas(1, 1);
    LayerSlot &layer = *layerTable().currentSlot;
    layer.row(0)[0] = {40000, 20000, 10000, 50000};
    allocateBuffers();
    for (int32_t n = 0; n < catalogue::catalogueSize(); ++n) {
        Call call(catalogue::catalogueName(n));
        EXPECT_EQ(call.run(), 1) << call.name;
        EXPECT_STRNE(PLX_GetLastError(), "IPLImageProc Excpt") << call.name;
    }
}

// The generators' draw mode from style2 and their colour from style1.
TEST(GeneratorValues, DrawModeAndColour) {
    EXPECT_EQ(catalogue::generatorDrawMode(0), 12);
    EXPECT_EQ(catalogue::generatorDrawMode(1), 0);
    EXPECT_EQ(catalogue::generatorDrawMode(12), 11);
    EXPECT_EQ(catalogue::generatorDrawMode(13), 13);
    EXPECT_EQ(catalogue::generatorDrawMode(17), 17);
    EXPECT_EQ(catalogue::generatorDrawMode(-5), -5);
    EXPECT_EQ(catalogue::generatorDrawMode(99), 99);
    const int32_t sliders[6] = {500, 100, 200, 250, 400, 600};
    const int32_t flags[6] = {1, 256, 0, 0, 0, 0};
    catalogue::FilterRequest r = catalogue::makeFilterRequest("Lines", 9, sliders, 0, 3, flags, 1, 2, 3, nullptr);
    catalogue::EffectValues v = catalogue::generatorValues(r, 2);
    auto value = [&](int32_t index) {
        for (const catalogue::EffectValue &e : v.span())
            if (e.index == index) return e.value;
        ADD_FAILURE() << "no value " << index;
        return -1.0;
    };
    EXPECT_EQ(value(3), 9);
    EXPECT_EQ(value(4), 2);
    EXPECT_DOUBLE_EQ(value(5), 2 * double(50.0f));
    EXPECT_DOUBLE_EQ(value(6), double(10.0f) * 10.0);
    EXPECT_DOUBLE_EQ(value(8), double(25.0f) / 100.0 * 360.0);
    EXPECT_DOUBLE_EQ(value(9), double(40.0f) * 0.25);
    EXPECT_EQ(value(11), 1);
    EXPECT_EQ(value(12), 0);  // only the low byte counts
    EXPECT_EQ(value(13), 255);
    r.style1 = 1;
    v = catalogue::generatorValues(r, 2);
    EXPECT_EQ(value(13), 1);
    EXPECT_EQ(value(14), 2);
    EXPECT_EQ(value(15), 3);
}

// The moves around the routines (premultiply, the alpha apart, the write-back through the
// selection) run rows in parallel: one thread and many give the same layer.
TEST_F(CatalogueTable, EntriesAreTheSameOnOneAndManyThreads) {
    for (const char *name : {"Gaussian Blur", "Twirl", "Negative", "Offset", "Anti Alias", "Lines",
                             "Brightness and Contrast", "Haze Blur", "Adaptive Sharpen", "Radial Blur", "Radial Blur 2",
                             "Vignette", "Adjust Lab", "Fibers", "Scratch", "Divider", "Carpet"}) {
        auto run = [&] {
            resetEngineForTest();
            makeCanvas(160, 120);
            paintPattern();
            allocateBuffers();
            MaskPlane &mask = maskPlane();
            for (int32_t i = 0; i < 160 * 120; ++i) mask.levels.get()[i] = uint16_t((i % 160) * 400);
            Call call(name);
            call.sliders[4] = 300;  // "Offset" moves, the others keep their defaults
            call.sliders[0] = 700;
            EXPECT_EQ(call.run(), 1);
            return layerPixels();
        };
        const std::vector<Pixel64> one = withThreads(1, run);
        EXPECT_EQ(withThreads(4, run), one) << name;
    }
}
