#include "canvas_fixture.h"
#include "history/undo_store.h"

namespace {
using Allocators = CanvasTest;

// A history entry of w x h holding pixels (and a mask when asked), as a save would leave it.
void addHistoryEntry(int32_t index, int32_t w, int32_t h, bool withPixels, bool withMask) {
    UndoEntry &entry = undoStore().entries[index];
    entry.right = w - 1;
    entry.bottom = h - 1;
    if (withPixels) entry.pixels = allocateArray<uint16_t>(size_t(w) * h * 4);
    if (withMask) entry.mask = allocateArray<uint16_t>(size_t(w) * h);
}

TEST_F(Allocators, PlainRequestsSucceed) {
    EXPECT_TRUE(x_NewCharUndoReduce(1000));
    EXPECT_TRUE(x_NewShortUndoReduce(1000));
    void *block = PLX_Alloc(4096);
    ASSERT_NE(block, nullptr);
    PLX_Free(block);
    PLX_Free(nullptr);
    EXPECT_EQ(PLX_Alloc(-1), nullptr);
    EXPECT_FALSE(x_NewShortUndoReduce(SIZE_MAX / 2 + 1));
}

TEST_F(Allocators, WithoutHistoryAFailedRequestIsNull) {
    setAllocationFailureHookForTesting([](size_t bytes) { return bytes >= 4096; });
    EXPECT_FALSE(x_NewCharUndoReduce(4096));
    EXPECT_FALSE(x_NewShortUndoReduce(2048));
    EXPECT_EQ(PLX_Alloc(4096), nullptr);
    EXPECT_TRUE(x_NewCharUndoReduce(4095));
}

TEST_F(Allocators, HistoryIsGivenUpOldestFirstUntilTheRequestFits) {
    makeCanvas(64, 64);
    undoStore().undoLevels = 10;
    for (int32_t i = 0; i < 4; ++i) addHistoryEntry(i, 64, 64, true, false);
    ASSERT_TRUE(canUndo());
    // The heap "recovers" once only the two newest entries are left. Each entry holds 40 KB and
    // each reduction asks for the request's 39 KB, so one entry goes per retry.
    setAllocationFailureHookForTesting([](size_t bytes) { return bytes == 40000 && !undoStore().entries[2].empty(); });
    EXPECT_TRUE(x_NewCharUndoReduce(40000));
    EXPECT_FALSE(undoStore().entries[0].empty());
    EXPECT_FALSE(undoStore().entries[1].empty());
    EXPECT_TRUE(undoStore().entries[2].empty());
    EXPECT_TRUE(undoStore().entries[3].empty());
}

TEST_F(Allocators, EachAllocatorGivesUpAllHistoryBeforeFailing) {
    makeCanvas(32, 32);
    undoStore().undoLevels = 10;
    setAllocationFailureHookForTesting([](size_t bytes) { return bytes == 50000; });
    for (int round = 0; round < 3; ++round) {
        for (int32_t i = 0; i < 3; ++i) addHistoryEntry(i, 32, 32, true, true);
        const bool gotBlock = round == 0   ? bool(x_NewCharUndoReduce(50000))
                              : round == 1 ? bool(x_NewShortUndoReduce(25000))
                                           : PLX_Alloc(50000) != nullptr;
        EXPECT_FALSE(gotBlock) << round;
        EXPECT_FALSE(canUndo()) << round;
    }
}

TEST_F(Allocators, HistoryThatCannotBeGivenUpDoesNotSpin) {
    makeCanvas(32, 32);
    undoStore().undoLevels = 10;
    addHistoryEntry(0, 32, 32, false, true);  // a mask-only entry: nothing a reduction frees
    setAllocationFailureHookForTesting([](size_t bytes) { return bytes == 300; });
    EXPECT_FALSE(x_NewCharUndoReduce(300));
    EXPECT_EQ(PLX_Alloc(300), nullptr);
}
}  // namespace
