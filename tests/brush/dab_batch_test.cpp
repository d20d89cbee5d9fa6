// The set-up kept from dab to dab, and batches of dabs rendered together over several threads:
// both must give exactly the pixels (and generator draws, grit walk, blend buffer, rectangles) of
// one dab after the other with every set-up made afresh.
#include <functional>
#include <random>

#include "brush/dab_rows.h"
#include "brush/dab_setup.h"
#include "brush_fixture.h"
#include "core/random.h"
#include "history/undo_store.h"

namespace {
constexpr int32_t kSide = 96;
// Also the side of a blend buffer, so the brush sizes in the tables below must not exceed it.
constexpr int32_t kMaxBrush = 48;

// Everything a stroke may have changed.
struct Outcome {
    // The paint vector stays empty when there is no paint layer, so a run that has one never
    // equals a run that has none.
    std::vector<Pixel64> layer2, layer3, paint, blend;
    std::vector<uint16_t> mask;
    // nextDraw is the draw that follows the stroke; it shows when two runs used different numbers
    // of draws.
    int32_t nextDraw = 0, drawingLengthLeft = 0, gritTile = 0, gritOffset = 0;
    int32_t dirty[4] = {};
    int32_t extent[4] = {};
    // Compares every field, so one added here joins the check once outcome() fills it.
    bool operator==(const Outcome &) const = default;
};

class DabBatchTest : public BrushTest {
protected:
    void SetUp() override {
        BrushTest::SetUp();
        makeCanvas(kSide, kSide, 2, kMaxBrush);
    }
    void TearDown() override {
        // The set-up cache switch outlives a test, so it goes back on here even if a test stopped
        // while it was off.
        setDabSetUpCache(true);
        BrushTest::TearDown();
    }

    // A canvas in a known state: layers 2 and 3 with random pixels, mask levels, the blend buffer,
    // the generator seeded.
    static void resetCanvas(uint32_t seed) {
        // One seed gives one sequence of values, so two runs that pass the same seed start from
        // identical pixels. The calls below must therefore keep their order.
        std::mt19937 random(seed);
        toolState() = ToolState{};
        // An earlier run may have made a paint layer, and resetting the tool state does not remove
        // it here.
        PLX_DeletePaintLayer();
        maskPlane().making = 0;
        maskPlane().enabled = true;
        PLX_SetLayer(2);
        // About a third of the pixels are opaque, the rest of random alpha. Values in braces are
        // evaluated left to right, so each channel gets the same draw in every run.
        for (int32_t n : {2, 3})
            for (int32_t i = 0; i < kSide * kSide; ++i)
                slot(n).row(0)[i] = {uint16_t(random()), uint16_t(random()), uint16_t(random()),
                                     uint16_t(random() % 3 == 0 ? 65535 : random())};
        for (int32_t i = 0; i < kSide * kSide; ++i)
            maskPlane().levels[i] = random() % 3 == 0 ? 65535 : uint16_t(random());
        Pixel64 *blend = blendPixels();
        for (int32_t i = 0; i < kMaxBrush * kMaxBrush; ++i)
            blend[i] = {uint16_t(random()), uint16_t(random()), uint16_t(random()), uint16_t(random())};
        resetDirtyRect();
        // The variation arrays are built afresh (building reseeds the generator) in every run.
        DeleteRandArrayBtye(randomState().colorVaryBytes);
        DeleteRandArrayBtye(randomState().lumVaryBytes);
        // Seeding comes last so that nothing above it can shift the draws the stroke will see.
        PLX_SetRandomSeed(int32_t(seed % 977));
    }

    static Outcome outcome() {
        Outcome o;
        o.layer2.assign(slot(2).row(0), slot(2).row(0) + kSide * kSide);
        o.layer3.assign(slot(3).row(0), slot(3).row(0) + kSide * kSide);
        if (layerTable().paintLayer.pixels)
            o.paint.assign(layerTable().paintLayer.row(0), layerTable().paintLayer.row(0) + kSide * kSide);
        o.blend.assign(blendPixels(), blendPixels() + kMaxBrush * kMaxBrush);
        o.mask.assign(maskPlane().levels.get(), maskPlane().levels.get() + kSide * kSide);
        o.drawingLengthLeft = toolState().grit.drawingLengthLeft;
        o.gritTile = toolState().grit.gritTile;
        o.gritOffset = toolState().grit.gritOffset;
        const UndoStore &u = undoStore();
        o.dirty[0] = u.dirtyMinX, o.dirty[1] = u.dirtyMinY, o.dirty[2] = u.dirtyMaxX, o.dirty[3] = u.dirtyMaxY;
        const LayerSlot &p = layerTable().paintLayer;
        o.extent[0] = p.extentLeft, o.extent[1] = p.extentTop, o.extent[2] = p.extentRight,
        o.extent[3] = p.extentBottom;
        // Taking a draw advances the generator, so outcome() is called once, at the end of a run.
        o.nextDraw = nextRandom();
        return o;
    }

    // A stroke of overlapping dabs (x, y, red, green, blue), from off the top-left corner to off the
    // bottom-right one, with a colour that changes along it.
    static std::vector<int32_t> strokeDabs(int32_t count, uint32_t seed) {
        std::mt19937 random(seed);
        std::vector<int32_t> dabs;
        for (int32_t i = 0; i < count; ++i) {
            // For 24 dabs x moves about 116 / 24 pixels a step, from near -10 to past 96. The row
            // jumps by 37 each time and wraps at 116, so dabs fall off every edge of the canvas as
            // well as inside it.
            const int32_t x = -10 + i * (kSide + 20) / count + int32_t(random() % 5);
            const int32_t y = -10 + int32_t((uint32_t(i) * 37 + random() % 9) % uint32_t(kSide + 20));
            dabs.insert(dabs.end(),
                        {x, y, int32_t(random() & 0xFFFF), int32_t(random() & 0xFFFF), int32_t(random() & 0xFFFF)});
        }
        return dabs;
    }
};

// Tool changes between the dabs of a stroke: each one must reach the dabs after it.
struct StrokeChange {
    const char *name;
    std::function<void()> apply;
};

// Each entry runs on a canvas that resetCanvas has just put back, so entries do not add up. Those
// that depend on blending switch it on themselves.
const StrokeChange kChanges[] = {
    {"size and tip", [] { PLX_SetSize(21), PLX_SetTool(0.8f, 0, 0, 0, 200, 0, 0, 0, 0, 0, 0, 0, 0, "", "", 0); }},
    {"scale", [] { PLX_SetScaleSize(9); }},
    {"opacity", [] { PLX_SetAlpha(55); }},
    {"grit", [] { PLX_SetSize(14), PLX_SetTool(1.0f, 2, 120, 200, 90, 0, 2, 0, 0, 0, 0, 0, 0, "", "", 0); }},
    {"density", [] { PLX_SetDensity(140); }},
    {"mix mode", [] { PLX_SetMixMode(100, 160); }},
    {"mix amount", [] { PLX_SetMixMode(100, 90); }},
    {"rotation", [] { PLX_SetRotateBrushMode(1, 33); }},
    {"pixel colour variation", [] { PLX_SetPixColorVary(40); }},
    {"lightness variation", [] { PLX_SetPixLumVary(30); }},
    {"colour variation", [] { PLX_SetColorVary(60); }},
    {"solid", [] { PLX_SetSolidBrushMode(1); }},
    {"locks", [] { PLX_SetColorLocked(1), PLX_SetBlobLocked(1); }},
    {"alpha level", [] { PLX_SetAlphaLevel(30000); }},
    {"layer", [] { PLX_SetLayer(3); }},
    {"mask off", [] { maskPlane().enabled = false; }},
    {"paint layer", [] { PLX_CreatePaintLayer(100, 100, "Normal"); }},
    {"blending", [] { PLX_SetBlendStrength(120); }},
    {"pick-up", [] { PLX_SetBlendStrength(120), PLX_SetBlendRemix(1); }},
    {"primary colour", [] { PLX_SetBlendStrength(120), PLX_SetBlendPrimaryColorStrength(70); }},
    {"erase one dab", [] { PLX_SetEraseModeOn(); }},
    {"blending off for one dab", [] { PLX_SetBlendStrength(120), PLX_TempDisableBlend(); }},
    {"mask making", [] { PLX_SetMaskMakerOn(); }},
};

// Half a stroke, one change, the other half: the kept set-up against a fresh one for every dab.
TEST_F(DabBatchTest, TheKeptSetUpGivesWhatAFreshOneGivesAcrossEveryChange) {
    const std::vector<int32_t> dabs = strokeDabs(24, 5);
    for (const StrokeChange &change : kChanges) {
        Outcome results[2];
        // Pass 0 makes every set-up afresh and is the reference; pass 1 keeps it from dab to dab.
        // A change the kept set-up misses makes the two outcomes differ.
        for (int cached = 0; cached < 2; ++cached) {
            setDabSetUpCache(cached == 1);
            resetCanvas(17);
            PLX_SetSize(12);
            PLX_SetAlpha(100);
            PLX_SetDensity(256);
            PLX_SetTool(1.0f, 0, 0, 0, 128, 0, 0, 0, 0, 0, 0, 0, 0, "", "", 0);
            for (size_t i = 0; i < dabs.size(); i += 5) {
                // Dividing by 5 and multiplying back rounds the middle down to the start of a dab,
                // as i only takes multiples of 5. With 24 dabs, 120 / 2 / 5 * 5 = 60, so the
                // change comes before dab 12.
                if (i == dabs.size() / 2 / 5 * 5) change.apply();
                PLX_DrawDabGrit(dabs[i], dabs[i + 1], dabs[i + 2], dabs[i + 3], dabs[i + 4]);
            }
            results[cached] = outcome();
        }
        EXPECT_TRUE(results[0] == results[1]) << change.name;
    }
}

// A tool for a whole batch.
struct BatchTool {
    const char *name;
    int32_t size;
    std::function<void()> apply;
};

// apply runs after the size and the plain soft tool are set, so an entry names only what differs
// from them, and an empty one tests that tool itself.
const BatchTool kTools[] = {
    {"plain, soft", 12, [] {}},
    {"plain, large", 40, [] {}},
    {"paint layer", 12, [] { PLX_CreatePaintLayer(100, 100, "Normal"); }},
    {"grit", 16, [] { PLX_SetTool(1.0f, 2, 120, 200, 90, 0, 3, 0, 0, 0, 0, 0, 0, "", "", 0), PLX_SetDensity(150); }},
    {"colour variation", 12, [] { PLX_SetColorVary(60); }},
    {"pixel variation", 20,
     [] { PLX_SetPixColorVary(40), PLX_SetPixLumVary(30), PLX_CreatePaintLayer(100, 100, "Normal"); }},
    {"rotation and mix mode", 15, [] { PLX_SetRotateBrushMode(1, 33), PLX_SetMixMode(100, 160); }},
    {"opacity, scaled", 30, [] { PLX_SetAlpha(45), PLX_SetScaleSize(17); }},
    {"blending without pick-up", 14, [] { PLX_SetBlendStrength(120), PLX_SetBlendPrimaryColorStrength(40); }},
    {"pick-up (one dab after the other)", 14, [] { PLX_SetBlendStrength(120), PLX_SetBlendRemix(1); }},
    {"rotated pick-up", 40, [] { PLX_SetBlendStrength(120), PLX_SetBlendRemix(1), PLX_SetRotateBrushMode(1, 20); }},
    {"eraser for the first dab", 12, [] { PLX_SetEraseModeOn(); }},
    {"mask making", 12, [] { PLX_SetMaskMakerOn(); }},
    {"no mask, locks", 12, [] { maskPlane().enabled = false, PLX_SetBlobLocked(1); }},
};

// One call per dab on one thread against batches (whole, and cut in two) on one and four threads.
TEST_F(DabBatchTest, BatchesGiveWhatDabsOneByOneGiveOnOneAndFourThreads) {
    const std::vector<int32_t> dabs = strokeDabs(40, 9);
    const int32_t count = int32_t(dabs.size() / kBatchValuesPerDab);
    for (const BatchTool &tool : kTools) {
        // pieces chooses the path: 0 draws dab by dab, 1 sends the whole stroke as one batch, 2
        // cuts it in two. Everything else is the same, so a difference can only come from batching
        // or threads.
        auto run = [&](int threads, int pieces) {
            return withThreads(threads, [&] {
                resetCanvas(23);
                PLX_SetSize(tool.size);
                PLX_SetAlpha(100);
                PLX_SetDensity(256);
                PLX_SetTool(1.0f, 0, 0, 0, 128, 0, 0, 0, 0, 0, 0, 0, 0, "", "", 0);
                tool.apply();
                if (pieces == 0) {
                    for (size_t i = 0; i < dabs.size(); i += 5)
                        PLX_DrawDabGrit(dabs[i], dabs[i + 1], dabs[i + 2], dabs[i + 3], dabs[i + 4]);
                } else {
                    // With 40 dabs the cut gives batches of 13 and 27. State such as the grit walk
                    // and the generator must carry over from the first to the second. With one
                    // piece, first equals count and the second call is skipped.
                    const int32_t first = pieces == 1 ? count : count / 3;
                    PLX_DrawDabGritBatch(dabs.data(), first);
                    if (first < count) PLX_DrawDabGritBatch(dabs.data() + first * kBatchValuesPerDab, count - first);
                }
                return outcome();
            });
        };
        // One thread and one call per dab is the result that every batch must reproduce exactly.
        const Outcome reference = run(1, 0);
        EXPECT_TRUE(run(1, 1) == reference) << tool.name << ", one thread";
        EXPECT_TRUE(run(4, 1) == reference) << tool.name << ", four threads";
        EXPECT_TRUE(run(4, 2) == reference) << tool.name << ", four threads, two batches";
        // A guarded export turns an exception into last-error text, so an empty text shows that
        // none of the runs above failed that way.
        EXPECT_STREQ(PLX_GetLastError(), "") << tool.name;
    }
}

// Null arrays and counts out of range draw nothing and consume nothing of the generator.
TEST_F(DabBatchTest, ARefusedBatchDrawsNothing) {
    resetCanvas(3);
    PLX_SetSize(12);
    PLX_SetAlpha(100);
    PLX_SetColorVary(30);
    const std::vector<int32_t> dabs = strokeDabs(4, 1);
    const std::vector<Pixel64> before(slot(2).row(0), slot(2).row(0) + kSide * kSide);
    // Seeded just before the refused calls: the draw after them is the first one of seed 5 unless
    // a call used one up. Seeding again below gives that first draw to compare with.
    PLX_SetRandomSeed(5);
    PLX_DrawDabGritBatch(nullptr, 4);
    PLX_DrawDabGritBatch(dabs.data(), 0);
    PLX_DrawDabGritBatch(dabs.data(), -1);
    // The array holds only 4 dabs, so the count has to be refused before any value is read.
    PLX_DrawDabGritBatch(dabs.data(), kMaxBatchDabs + 1);
    const int32_t draw = nextRandom();
    PLX_SetRandomSeed(5);
    EXPECT_EQ(draw, nextRandom());
    EXPECT_EQ(std::vector<Pixel64>(slot(2).row(0), slot(2).row(0) + kSide * kSide), before);
}
}  // namespace
