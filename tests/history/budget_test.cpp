#include "history_fixture.h"

namespace {
using Budget = HistoryTest;

constexpr Pixel64 kClear{0, 0, 0, 0};

// Paints a 128 x 128 square whose corner and colour follow k, and saves it with pixels and mask.
void saveSquare(int32_t k) {
    const int32_t at = k * 10;
    for (int32_t y = at; y < at + 128; ++y)
        for (int32_t x = at; x < at + 128; ++x) layerTable().slots[2].row(y)[x] = Pixel64{uint16_t(k), 0, 0, 65535};
    widenDirtyRect(at, at, at + 127, at + 127);
    PLX_SaveUndoBuffer(1, 1);
}

// The counter as the held records and the back buffers add up.
int32_t countedKB() {
    int32_t total = static_cast<int32_t>(canvas().pixels() * 10 / 1024);
    for (const UndoEntry &entry : undoStore().entries) {
        if (entry.pixels) total += undoPixelKB(entry.area());
        if (entry.mask) total += undoMaskKB(entry.area());
    }
    return total;
}

TEST_F(Budget, ASmallBudgetDropsTheOldestEntriesFirst) {
    makeHistoryCanvas(256, 256);  // back buffers: 640 KB
    PLX_SetUndoMB(1);             // 1024 KB: room for two 160 KB records
    saveSquare(1);
    saveSquare(2);
    EXPECT_EQ(PLX_GetUndoCount(), 2);
    EXPECT_EQ(undo().undoMemoryKB, 640 + 2 * 160);
    saveSquare(3);
    EXPECT_EQ(PLX_GetUndoCount(), 2);
    EXPECT_EQ(undo().entries[0].left, 30);
    EXPECT_EQ(undo().entries[1].left, 20);
    EXPECT_EQ(undo().undoMemoryKB, 640 + 2 * 160);
    EXPECT_EQ(PLX_GetCurrentUndoMemory(), 0);  // 960 KB
    PLX_Undo();
    PLX_Undo();
    EXPECT_EQ(PLX_CanUndo(), 0);
    // The state after the first save stays: its own record is gone.
    EXPECT_EQ(pixel(2, 15, 15).r, 1);
    EXPECT_EQ(pixel(2, 140, 140), kClear);
}

TEST_F(Budget, ABudgetBelowOneRecordKeepsOnlyTheNewest) {
    for (const int32_t megabytes : {0, 1}) {
        makeCanvas(512, 512);  // back buffers: 2560 KB, more than either budget
        PLX_SetUndoLevels(10);
        if (megabytes) PLX_SetUndoMB(megabytes);  // 0: never set, as on a fresh engine
        EXPECT_EQ(undo().undoBudgetKB, megabytes * 1024);
        for (int32_t k = 1; k <= 4; ++k) {
            saveSquare(k);
            EXPECT_EQ(PLX_GetUndoCount(), 1) << megabytes << " " << k;
            EXPECT_EQ(undo().entries[0].left, k * 10);
            EXPECT_EQ(undo().undoMemoryKB, 2560 + 160);
        }
        PLX_Undo();
        EXPECT_EQ(pixel(2, 40, 40).r, 3);
        EXPECT_EQ(PLX_CanUndo(), 0);
    }
}

TEST_F(Budget, MemoryFiguresFollowSavesAndReleases) {
    makeHistoryCanvas(512, 512);
    EXPECT_EQ(PLX_GetCurrentUndoMemory(), 2);  // 2560 KB
    PLX_InvalidateDirtyUndoCanvas();
    PLX_SaveUndoBuffer(1, 1);  // + 2048 + 512
    EXPECT_EQ(undo().undoMemoryKB, 5120);
    EXPECT_EQ(PLX_GetCurrentUndoMemory(), 5);
    PLX_SaveUndoBuffer(1, 0);  // + 2048
    EXPECT_EQ(PLX_GetCurrentUndoMemory(), 7);
    PLX_SaveUndoBuffer(0, 1);  // + 512
    EXPECT_EQ(undo().undoMemoryKB, 7680);
    PLX_ClearUndo();
    EXPECT_EQ(PLX_GetCurrentUndoMemory(), 2);
    EXPECT_EQ(PLX_GetUndoCount(), 0);
}

TEST_F(Budget, TheCounterMatchesTheHeldRecordsThroughAnyHistory) {
    makeHistoryCanvas(100, 90);
    PLX_SetUndoLevels(6);
    PLX_SetUndoMB(1);
    struct Step {
        char action;  // s: save (x0, y0, x1, y1, pixels, mask), u: undo, r: redo, d: reduce (x0 kilobytes)
        int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0, pixels = 0, mask = 0;
    };
    const Step steps[] = {
        {'s', 0, 0, 99, 89, 1, 1},  {'s', 3, 7, 60, 41, 1, 0},  {'s', 10, 10, 11, 80, 0, 1},
        {'s', 5, 5, 6, 6, 1, 1},    {'u'},                      {'u'},
        {'s', 20, 30, 70, 88, 1, 1}, {'s', 0, 0, 0, 0, 1, 1},   {'s', 1, 2, 98, 88, 1, 1},
        {'s', 40, 40, 99, 89, 0, 1}, {'u'},                      {'r'},
        {'s', 2, 2, 50, 50, 1, 1},  {'d', 30},                  {'s', 2, 2, 70, 70, 1, 1},
        {'u'},                      {'d', 1},                   {'s', 9, 9, 99, 89, 1, 1},
        {'s', 9, 9, 99, 89, 1, 1},  {'s', 9, 9, 99, 89, 1, 1},  {'s', 9, 9, 99, 89, 1, 1},
        {'s', 9, 9, 99, 89, 1, 1},  {'s', 9, 9, 99, 89, 1, 1},  {'d', 100000},
    };
    int32_t index = 0;
    for (const Step &step : steps) {
        switch (step.action) {
        case 's':
            widenDirtyRect(step.x0, step.y0, step.x1, step.y1);
            PLX_SaveUndoBuffer(step.pixels, step.mask);
            break;
        case 'u': PLX_Undo(); break;
        case 'r': PLX_Redo(); break;
        case 'd': PLX_ReduceUndo(step.x0); break;
        }
        EXPECT_EQ(undo().undoMemoryKB, countedKB()) << "step " << index;
        // Whatever the budget costs the older records, the newest save is kept.
        if (step.action == 's') {
            EXPECT_FALSE(undo().entries[0].empty()) << "step " << index;
        }
        int32_t held = 0;
        for (const UndoEntry &entry : undo().entries) held += !entry.empty();
        EXPECT_EQ(PLX_GetUndoCount(), held);
        EXPECT_EQ(PLX_CanRedo(), PLX_GetRedoCount() != 0 ? 1 : 0);
        ++index;
    }
}

TEST_F(Budget, ReduceUndoReleasesAtLeastTheAmountFromTheOldest) {
    makeHistoryCanvas(64, 64);
    for (int32_t k = 0; k < 5; ++k) {
        widenDirtyRect(k, k, k + 31, k + 31);  // 32 x 32: 8 + 2 KB
        PLX_SaveUndoBuffer(1, 1);
    }
    PLX_ReduceUndo(0);
    EXPECT_EQ(PLX_GetUndoCount(), 5);
    PLX_ReduceUndo(25);  // 10, 20, 30: three records
    EXPECT_EQ(PLX_GetUndoCount(), 2);
    EXPECT_EQ(undo().entries[0].left, 4);
    EXPECT_EQ(undo().entries[1].left, 3);
    EXPECT_EQ(undo().undoMemoryKB, backBufferKB() + 20);
    // Redoable entries go first, whatever the amount.
    PLX_Undo();
    PLX_ReduceUndo(0);
    EXPECT_EQ(PLX_GetRedoCount(), 0);
    EXPECT_EQ(PLX_GetUndoCount(), 1);
    EXPECT_EQ(undo().entries[0].left, 3);
    EXPECT_EQ(undo().undoMemoryKB, backBufferKB() + 10);
}

TEST_F(Budget, ReduceUndoPassesOverMaskOnlyRecords) {
    makeHistoryCanvas(64, 64);
    widenDirtyRect(0, 0, 31, 31);
    PLX_SaveUndoBuffer(0, 1);
    for (int32_t k = 0; k < 3; ++k) {
        widenDirtyRect(0, 0, 31, 31);
        PLX_SaveUndoBuffer(1, 1);
    }
    PLX_ReduceUndo(100000);
    EXPECT_EQ(PLX_GetUndoCount(), 1);
    EXPECT_TRUE(undo().entries[3].mask);
    EXPECT_EQ(undo().undoMemoryKB, backBufferKB() + 2);
}

TEST_F(Budget, FixedBudgetsAreMegabytes) {
    makeHistoryCanvas(32, 32);
    PLX_SetUndoMB(64);
    EXPECT_EQ(PLX_GetTotalUndoMemory(), 64);
    EXPECT_EQ(undo().undoBudgetKB, 65536);
    EXPECT_EQ(undo().undoAutoBudget, 0);
    // Free memory does not move a fixed budget.
    platform::setMemoryStatusForTesting(platform::MemoryStatus{1u << 20, 1u << 20});
    PLX_SaveUndoBuffer(1, 1);
    EXPECT_EQ(PLX_GetTotalUndoMemory(), 64);
    PLX_SetUndoMB(3000000);  // more kilobytes than an int holds: the largest budget
    EXPECT_EQ(undo().undoBudgetKB, INT32_MAX);
}

TEST_F(Budget, TheAutomaticBudgetLeavesRoomForCanvasCopies) {
    makeHistoryCanvas(256, 256);  // 640 KB held; c = 64
    constexpr uint64_t kMB = 1 << 20;
    struct Case {
        std::optional<platform::MemoryStatus> status;
        int32_t budgetKB;
    };
    const Case cases[] = {
        // F = 524288 KB (the page file is smaller): trunc(524288 x 0.85 + 640) - 20 x 64
        {platform::MemoryStatus{1024 * kMB, 512 * kMB}, 446284 - 1280},
        {platform::MemoryStatus{512 * kMB, 1024 * kMB}, 446284 - 1280},
        // F = 102400 KB: trunc(87040 + 640) - 1280
        {platform::MemoryStatus{100 * kMB, 100 * kMB}, 86400},
        // Never below one and a half canvas copies: 15 x 64
        {platform::MemoryStatus{1 * kMB, 8 * kMB}, 960},
        {platform::MemoryStatus{0, 0}, 960},
        {std::nullopt, 960},
    };
    for (const Case &c : cases) {
        platform::setMemoryStatusForTesting(c.status);
        PLX_SetUndoMB(0);
        EXPECT_EQ(undo().undoAutoBudget, 1);
        EXPECT_EQ(undo().undoBudgetKB, c.budgetKB);
        EXPECT_EQ(PLX_GetTotalUndoMemory(), c.budgetKB / 1024);
    }
}

TEST_F(Budget, TheAutomaticBudgetIsRecomputedBySavesClearsAndQueries) {
    makeHistoryCanvas(256, 256);
    constexpr uint64_t kMB = 1 << 20;
    platform::setMemoryStatusForTesting(platform::MemoryStatus{1024 * kMB, 1024 * kMB});
    PLX_SetUndoMB(0);
    platform::setMemoryStatusForTesting(platform::MemoryStatus{100 * kMB, 200 * kMB});
    EXPECT_NE(undo().undoBudgetKB, 86400);
    saveSquare(1);  // recomputed before the record was counted
    EXPECT_EQ(undo().undoBudgetKB, 86400);
    // Held history counts as available: trunc(87040 + 800) - 1280
    EXPECT_EQ(PLX_GetTotalUndoMemory(), 86560 / 1024);
    EXPECT_EQ(undo().undoBudgetKB, 86560);
    platform::setMemoryStatusForTesting(platform::MemoryStatus{0, 0});
    PLX_ClearUndo();
    EXPECT_EQ(undo().undoBudgetKB, 960);
}

TEST_F(Budget, TheMachinesOwnFiguresGiveAUsableBudget) {
    makeHistoryCanvas(256, 256);
    const std::optional<platform::MemoryStatus> status = platform::queryMemoryStatus();
    ASSERT_TRUE(status);
    EXPECT_GT(status->availablePhysicalBytes, 0u);
    EXPECT_LE(status->availablePhysicalBytes, status->availablePageFileBytes);
    PLX_SetUndoMB(0);
    EXPECT_GE(undo().undoBudgetKB, 960);
}
}  // namespace
