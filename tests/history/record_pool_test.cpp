// Records reuse the blocks of the records they push out, records of the whole canvas trade blocks
// with the back buffers, and large copies run on several threads: none of it may change what a
// save, an undo or a redo leaves behind.
#include <set>

#include "history_fixture.h"

namespace {
using RecordPool = HistoryTest;

// 1024 x 768: a layer copy of 6 MB and a mask copy of 1.5 MB, large enough to be pooled and for
// the copies to fan out.
constexpr int32_t kWidth = 1024, kHeight = 768;

struct Snapshot {
    std::vector<Pixel64> layer;
    std::vector<uint16_t> mask;
    bool operator==(const Snapshot &) const = default;
};

class PooledHistory : public HistoryTest {
protected:
    // Fills the inclusive rectangle of layer 2 and the mask with values that depend on the position
    // and on `seed`, and widens the dirty rectangle.
    static void paintPattern(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t seed) {
        for (int32_t y = y0; y <= y1; ++y)
            for (int32_t x = x0; x <= x1; ++x) {
                const uint32_t v = (uint32_t(x) * 2654435761u) ^ (uint32_t(y) * 40503u) ^ (seed * 97u);
                pixel(2, x, y) = Pixel64{uint16_t(v), uint16_t(v >> 7), uint16_t(v >> 13), uint16_t(v >> 16)};
                maskPlane().levels[size_t(y) * kWidth + x] = uint16_t(v >> 3);
            }
        widenDirtyRect(x0, y0, x1, y1);
    }
    Snapshot snapshot() { return {layerSnapshot(2), maskSnapshot()}; }
    // The back buffers follow the canvas after every save, undo and redo.
    void expectBackBuffersFollow(const char *where) {
        EXPECT_EQ(backPixelsSnapshot(), layerSnapshot(2)) << where;
        EXPECT_EQ(backMaskSnapshot(), maskSnapshot()) << where;
        EXPECT_LE(undo().pool.heldBytes, pooledBytesLimit()) << where;
        EXPECT_LE(undo().pool.count, kPooledBlockCount) << where;
    }
};

// Whole-canvas and partial saves mixed, with three levels so that the later saves push records
// out (into the pool) and take their blocks; then every state comes back, on one and on four
// threads alike.
TEST_F(PooledHistory, MixedSavesUndoAndRedoToEveryStateOnOneAndFourThreads) {
    for (int threads : {1, 4}) {
        withThreads(threads, [&] {
            makeCanvas(kWidth, kHeight);
            PLX_SetUndoLevels(3);
            PLX_SetUndoMB(256);
            std::vector<Snapshot> states{snapshot()};
            paintPattern(0, 0, kWidth - 1, kHeight - 1, 1);  // whole canvas
            PLX_SaveUndoBuffer(1, 1);
            states.push_back(snapshot());
            paintPattern(40, 30, 1000, 730, 2);  // partial, wide enough to fan out
            PLX_SaveUndoBuffer(1, 1);
            states.push_back(snapshot());
            paintPattern(0, 0, kWidth - 1, kHeight - 1, 3);
            PLX_SaveUndoBuffer(1, 1);
            states.push_back(snapshot());
            paintPattern(0, 0, kWidth - 1, kHeight - 1, 4);  // pushes the first record out
            PLX_SaveUndoBuffer(1, 1);
            states.push_back(snapshot());
            expectBackBuffersFollow("after the saves");
            EXPECT_EQ(PLX_GetUndoCount(), 3);

            for (int k = 3; k >= 1; --k) {
                PLX_Undo();
                EXPECT_TRUE(snapshot() == states[size_t(k)]) << "undo to state " << k << ", threads " << threads;
                expectBackBuffersFollow("undo");
            }
            EXPECT_EQ(PLX_CanUndo(), 0);
            for (int k = 2; k <= 4; ++k) {
                PLX_Redo();
                EXPECT_TRUE(snapshot() == states[size_t(k)]) << "redo to state " << k << ", threads " << threads;
                expectBackBuffersFollow("redo");
            }
            PLX_DeleteImage();
            return 0;
        });
    }
}

// Saving only the pixels or only the mask of the whole canvas trades only that part's block.
TEST_F(PooledHistory, WholeCanvasSavesOfOnePartRestoreThatPartOnly) {
    for (const auto &[pixels, mask] : {std::pair{1, 0}, std::pair{0, 1}}) {
        makeCanvas(kWidth, kHeight);
        PLX_SetUndoLevels(2);
        PLX_SetUndoMB(256);
        const Snapshot before = snapshot();
        paintPattern(0, 0, kWidth - 1, kHeight - 1, 5);
        PLX_SaveUndoBuffer(pixels, mask);
        const Snapshot after = snapshot();
        PLX_Undo();
        const Snapshot undone = snapshot();
        EXPECT_EQ(undone.layer == before.layer, pixels == 1);
        EXPECT_EQ(undone.mask == before.mask, mask == 1);
        EXPECT_EQ(undone.layer == after.layer, pixels == 0);
        PLX_Redo();
        EXPECT_TRUE(snapshot() == after);
        PLX_DeleteImage();
    }
}

// With one level, each whole-canvas save drops the record before it and takes its blocks: after
// the first save no new block is needed, whatever the number of saves.
TEST_F(PooledHistory, ANewRecordReusesTheBlocksOfTheRecordItDrops) {
    makeCanvas(kWidth, kHeight);
    PLX_SetUndoLevels(1);
    PLX_SetUndoMB(256);
    auto blocks = [] {
        return std::set<const void *>{undoStore().entries[0].pixels.get(), undoStore().entries[0].mask.get(),
                                      undoStore().undoBackPixels.get(), undoStore().undoBackMask.get()};
    };
    paintPattern(0, 0, kWidth - 1, kHeight - 1, 6);
    PLX_SaveUndoBuffer(1, 1);
    const std::set<const void *> first = blocks();
    ASSERT_EQ(first.size(), 4u);
    for (uint32_t seed = 7; seed < 10; ++seed) {
        const Snapshot before = snapshot();
        paintPattern(0, 0, kWidth - 1, kHeight - 1, seed);
        PLX_SaveUndoBuffer(1, 1);
        EXPECT_EQ(blocks(), first) << seed;
        EXPECT_EQ(undo().pool.count, 0) << seed;
        const Snapshot after = snapshot();
        PLX_Undo();
        EXPECT_TRUE(snapshot() == before) << seed;
        PLX_Redo();
        EXPECT_TRUE(snapshot() == after) << seed;
    }
}

// An allocation that fails gives back the pooled blocks before any history; a save after that
// allocates afresh and still undoes and redoes.
TEST_F(PooledHistory, MemoryReliefEmptiesThePoolFirstAndLaterSavesStillRecord) {
    makeCanvas(kWidth, kHeight);
    PLX_SetUndoLevels(1);
    PLX_SetUndoMB(256);
    paintPattern(0, 0, kWidth - 1, kHeight - 1, 11);
    PLX_SaveUndoBuffer(1, 1);
    // A small record pushes the whole-canvas one out: its two blocks wait in the pool.
    paintPattern(10, 10, 20, 20, 12);
    PLX_SaveUndoBuffer(1, 1);
    ASSERT_EQ(undo().pool.count, 2);
    ASSERT_EQ(PLX_GetUndoCount(), 1);

    int32_t failures = 0;
    setAllocationFailureHookForTesting([&](size_t bytes) { return bytes == 123456 && failures++ == 0; });
    EXPECT_TRUE(bool(x_NewCharUndoReduce(123456)));
    setAllocationFailureHookForTesting(nullptr);
    EXPECT_EQ(failures, 2);
    EXPECT_EQ(undo().pool.count, 0);
    EXPECT_EQ(undo().pool.heldBytes, 0u);
    EXPECT_EQ(PLX_GetUndoCount(), 1);  // the history itself is untouched

    const Snapshot before = snapshot();
    paintPattern(0, 0, kWidth - 1, kHeight - 1, 13);
    PLX_SaveUndoBuffer(1, 1);
    const Snapshot after = snapshot();
    expectBackBuffersFollow("save after relief");
    PLX_Undo();
    EXPECT_TRUE(snapshot() == before);
    PLX_Redo();
    EXPECT_TRUE(snapshot() == after);

    // Asking the history to shrink gives the pool back as well.
    paintPattern(10, 10, 20, 20, 14);
    PLX_SaveUndoBuffer(1, 1);
    ASSERT_GT(undo().pool.count, 0);
    PLX_ReduceUndo(1);
    EXPECT_EQ(undo().pool.count, 0);
}

// A canvas change or a new image lets go of the pool.
TEST_F(PooledHistory, ANewCanvasEmptiesThePool) {
    makeCanvas(kWidth, kHeight);
    PLX_SetUndoLevels(1);
    PLX_SetUndoMB(256);
    paintPattern(0, 0, kWidth - 1, kHeight - 1, 15);
    PLX_SaveUndoBuffer(1, 1);
    paintPattern(10, 10, 20, 20, 16);
    PLX_SaveUndoBuffer(1, 1);
    ASSERT_GT(undo().pool.count, 0);
    PLX_NewSize(nullptr, 64, 64, 32, 0);
    EXPECT_EQ(undo().pool.count, 0);
    EXPECT_EQ(undo().pool.heldBytes, 0u);
}
}  // namespace
