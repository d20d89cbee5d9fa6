#include <string>

#include "history_fixture.h"

namespace {
using Pressure = HistoryTest;

constexpr size_t kCanvasBytes = 64 * 64 * 8;  // one Pixel64 canvas of the test canvas

// Five 32 x 32 records (8 + 2 KB each) on a 64 x 64 canvas; entry 0 is the one saved last (k = 4).
void saveFiveRecords() {
    for (int32_t k = 0; k < 5; ++k) {
        widenDirtyRect(k, k, k + 31, k + 31);
        PLX_SaveUndoBuffer(1, 1);
    }
}

int32_t heldEntries() {
    int32_t held = 0;
    for (const UndoEntry &entry : undoStore().entries) held += !entry.empty();
    return held;
}

// The three allocators, asked for `bytes`: whether a block came back.
enum class Allocator { Char, Short, Alloc };
bool allocate(Allocator which, size_t bytes) {
    switch (which) {
    case Allocator::Char: return bool(x_NewCharUndoReduce(bytes));
    case Allocator::Short: return bool(x_NewShortUndoReduce(bytes / 2));
    case Allocator::Alloc: {
        void *block = PLX_Alloc(static_cast<int32_t>(bytes));
        PLX_Free(block);
        return block != nullptr;
    }
    }
    return false;
}
const char *nameOf(Allocator which) {
    return which == Allocator::Char ? "char" : which == Allocator::Short ? "short" : "PLX_Alloc";
}
constexpr Allocator kAllocators[] = {Allocator::Char, Allocator::Short, Allocator::Alloc};

TEST_F(Pressure, AFailedRequestGivesUpAboutItsOwnSizeOfTheOldestHistory) {
    for (const Allocator which : kAllocators) {
        makeHistoryCanvas(64, 64);
        saveFiveRecords();
        // 25 KB: the first request fails, the retry after the reduction succeeds.
        int32_t failures = 0;
        setAllocationFailureHookForTesting([&](size_t bytes) { return bytes == 25600 && failures++ == 0; });
        EXPECT_TRUE(allocate(which, 25600)) << nameOf(which);
        setAllocationFailureHookForTesting(nullptr);
        EXPECT_EQ(failures, 2) << nameOf(which);
        // 10 + 10 + 10 >= 25: the three oldest records.
        EXPECT_EQ(PLX_GetUndoCount(), 2) << nameOf(which);
        EXPECT_EQ(undo().entries[0].left, 4);
        EXPECT_EQ(undo().entries[1].left, 3);
        EXPECT_EQ(undo().undoMemoryKB, backBufferKB() + 20) << nameOf(which);
        // The survivors still undo.
        PLX_Undo();
        PLX_Undo();
        EXPECT_EQ(PLX_GetRedoCount(), 2);
    }
}

TEST_F(Pressure, HistoryIsGivenUpUntilACanvasSizedRequestFits) {
    for (const Allocator which : kAllocators) {
        makeHistoryCanvas(64, 64);
        saveFiveRecords();
        // The heap "recovers" once a single record is left.
        setAllocationFailureHookForTesting([](size_t bytes) { return bytes == kCanvasBytes && heldEntries() > 1; });
        EXPECT_TRUE(allocate(which, kCanvasBytes)) << nameOf(which);
        EXPECT_EQ(PLX_GetUndoCount(), 1) << nameOf(which);
        EXPECT_EQ(undo().entries[0].left, 4);
        EXPECT_EQ(undo().undoMemoryKB, backBufferKB() + 10);
    }
}

TEST_F(Pressure, WhenNothingHelpsTheRequestFailsCleanly) {
    for (const Allocator which : kAllocators) {
        makeHistoryCanvas(64, 64);
        saveFiveRecords();
        PLX_Undo();  // redoable records are given up as well
        PLX_SetLastError("before");
        setAllocationFailureHookForTesting([](size_t bytes) { return bytes == kCanvasBytes; });
        EXPECT_FALSE(allocate(which, kCanvasBytes)) << nameOf(which);
        EXPECT_EQ(PLX_GetUndoCount(), 0) << nameOf(which);
        EXPECT_EQ(PLX_CanUndo(), 0);
        EXPECT_EQ(PLX_CanRedo(), 0);
        EXPECT_EQ(undo().undoMemoryKB, backBufferKB());
        EXPECT_EQ(std::string(PLX_GetLastError()), "before") << nameOf(which);
        // Smaller requests are unaffected, and history starts again.
        EXPECT_TRUE(allocate(which, 4096));
        setAllocationFailureHookForTesting(nullptr);
        widenDirtyRect(0, 0, 9, 9);
        PLX_SaveUndoBuffer(1, 1);
        EXPECT_EQ(PLX_CanUndo(), 1);
    }
}

TEST_F(Pressure, OnlyRedoableHistoryIsStillGivenUp) {
    makeHistoryCanvas(64, 64);
    saveFiveRecords();
    for (int32_t i = 0; i < 5; ++i) PLX_Undo();
    ASSERT_EQ(PLX_CanUndo(), 0);
    setAllocationFailureHookForTesting([](size_t bytes) { return bytes == kCanvasBytes && heldEntries() > 0; });
    EXPECT_TRUE(x_NewCharUndoReduce(kCanvasBytes));
    EXPECT_EQ(PLX_GetRedoCount(), 0);
    EXPECT_EQ(PLX_GetUndoCount(), 0);
}

TEST_F(Pressure, MaskOnlyHistoryDoesNotKeepTheAllocatorsBusy) {
    makeHistoryCanvas(64, 64);
    for (int32_t k = 0; k < 3; ++k) {
        widenDirtyRect(0, 0, 31, 31);
        PLX_SaveUndoBuffer(0, 1);
    }
    setAllocationFailureHookForTesting([](size_t bytes) { return bytes == kCanvasBytes; });
    for (const Allocator which : kAllocators) EXPECT_FALSE(allocate(which, kCanvasBytes)) << nameOf(which);
    EXPECT_EQ(PLX_GetUndoCount(), 3);
}

TEST_F(Pressure, ASaveFreesOlderRecordsUntilItsOwnBuffersFit) {
    makeHistoryCanvas(64, 64);
    saveFiveRecords();
    // A 32 x 32 pixel buffer is 8192 bytes; it can be had once a single older record is left.
    setAllocationFailureHookForTesting([](size_t bytes) { return bytes == 8192 && heldEntries() > 1; });
    for (int32_t y = 10; y <= 41; ++y)
        for (int32_t x = 20; x <= 51; ++x) pixel(2, x, y) = Pixel64{7, 7, 7, 7};
    widenDirtyRect(20, 10, 51, 41);
    PLX_SaveUndoBuffer(1, 1);
    EXPECT_EQ(PLX_GetUndoCount(), 2);
    EXPECT_EQ(undo().entries[0].left, 20);
    EXPECT_EQ(undo().entries[1].left, 4);
    EXPECT_EQ(undo().undoMemoryKB, backBufferKB() + 20);
    PLX_Undo();
    EXPECT_EQ(pixel(2, 30, 30), (Pixel64{0, 0, 0, 0}));
}

TEST_F(Pressure, ASaveWithoutMemoryRecordsNothingButFollowsTheCanvas) {
    makeHistoryCanvas(64, 64);
    saveFiveRecords();
    PLX_SetLastError("before");
    setAllocationFailureHookForTesting([](size_t bytes) { return bytes == 8192; });
    for (int32_t y = 0; y <= 31; ++y)
        for (int32_t x = 0; x <= 31; ++x) pixel(2, x, y) = Pixel64{9, 9, 9, 9};
    widenDirtyRect(0, 0, 31, 31);
    PLX_SaveUndoBuffer(1, 1);
    // The walk gave up every older record, the mask buffer it did get went back, and the edit
    // simply cannot be undone.
    EXPECT_EQ(PLX_GetUndoCount(), 0);
    EXPECT_EQ(undo().undoMemoryKB, backBufferKB());
    EXPECT_EQ(backPixelsSnapshot(), layerSnapshot(2));
    EXPECT_EQ(std::string(PLX_GetLastError()), "before");
    EXPECT_EQ(undo().dirtyMaxX, 0);
    PLX_Undo();
    EXPECT_EQ(pixel(2, 5, 5), (Pixel64{9, 9, 9, 9}));
}
TEST_F(Pressure, HistoryGivenUpWhileAnUndoSwitchesLayersStaysConsistent) {
    makeHistoryCanvas(64, 64, 2);  // slots 2 and 3, 3 current
    PLX_SetLayerOptions(2, 1, 0, 100, "Texturize3");
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 32; ++x) pixel(3, x, y) = Pixel64{1, 1, 1, 65535};
    widenDirtyRect(0, 0, 31, 31);
    PLX_SaveUndoBuffer(1, 1);
    PLX_SetLayer(2);
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 32; ++x) pixel(2, x, y) = Pixel64{2, 2, 2, 65535};
    widenDirtyRect(0, 0, 31, 31);
    PLX_SaveUndoBuffer(1, 1);
    PLX_Undo();  // slot 2's edit: now redoable
    ASSERT_EQ(PLX_GetRedoCount(), 1);
    // Leaving the visible texture layer builds the texture map (64 x 64 bytes); its first request
    // fails, which gives up the redoable record and then the older one.
    int32_t failures = 0;
    setAllocationFailureHookForTesting([&](size_t bytes) { return bytes == 4096 && failures++ == 0; });
    PLX_Undo();
    setAllocationFailureHookForTesting(nullptr);
    EXPECT_EQ(failures, 2);
    EXPECT_EQ(PLX_GetLayerNum(), 3);
    EXPECT_EQ(PLX_GetRedoCount(), 0);
    EXPECT_EQ(PLX_CanRedo(), 0);
    EXPECT_EQ(PLX_GetUndoCount(), 0);
    EXPECT_EQ(undo().undoMemoryKB, backBufferKB());
    // The interrupted undo changed nothing, and nothing is left to undo or redo.
    EXPECT_EQ(pixel(3, 5, 5), (Pixel64{1, 1, 1, 65535}));
    PLX_Undo();
    PLX_Redo();
    EXPECT_EQ(pixel(3, 5, 5), (Pixel64{1, 1, 1, 65535}));
    EXPECT_EQ(pixel(2, 5, 5), (Pixel64{0, 0, 0, 0}));
}
}  // namespace
