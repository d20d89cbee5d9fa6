/*
 * Drives the undo history through the PLX calls and compares layers, mask, back buffers and
 * history entries with snapshots or known values. The typical path is an edit that widens the
 * dirty rectangle, a save that turns the rectangle into the newest entry, then undos and redos
 * that move the old contents between entry and canvas. An edit becomes undoable through the save
 * that follows it, so the order of paint and save matters, as does the layer that is current at
 * the save. The history is shared state: building a canvas and setting the levels start it afresh,
 * and entry 0 is the newest.
 */
#include <string>

#include "history_fixture.h"

namespace {
using Undo = HistoryTest;

// Red has full alpha and blue about half, so a pixel restored with the wrong alpha fails a
// comparison as surely as one with the wrong colour. Clear is what an untouched layer holds.
constexpr Pixel64 kRed{65535, 0, 0, 65535};
constexpr Pixel64 kBlue{0, 0, 65535, 32768};
constexpr Pixel64 kClear{0, 0, 0, 0};

// The two rectangles overlap at (2, 2) and (3, 2), so undoing the second edit has to bring back
// red there and clear elsewhere. Filling the whole rectangle with one value could not pass.
TEST_F(Undo, SavesUndoAndRedoRestoreEveryStateExactly) {
    makeHistoryCanvas(8, 6);
    const auto blank = layerSnapshot(2);
    paint(2, 1, 1, 3, 2, kRed);
    PLX_SaveUndoBuffer(1, 1);
    const auto afterFirst = layerSnapshot(2);
    paint(2, 2, 2, 5, 4, kBlue);
    PLX_SaveUndoBuffer(1, 1);
    const auto afterSecond = layerSnapshot(2);

    EXPECT_EQ(PLX_GetUndoCount(), 2);
    EXPECT_EQ(PLX_CanUndo(), 1);
    EXPECT_EQ(PLX_CanRedo(), 0);
    // The newest entry holds the old contents of exactly its rectangle, rows of w pixels.
    const UndoEntry &newest = undo().entries[0];
    EXPECT_EQ(newest.left, 2);
    EXPECT_EQ(newest.top, 2);
    EXPECT_EQ(newest.right, 5);
    EXPECT_EQ(newest.bottom, 4);
    EXPECT_EQ(newest.layer, 2);
    // Entry rows are 5 - 2 + 1 = 4 pixels wide, so canvas pixel (x, y) sits at (y - 2) * 4 + (x -
    // 2). For (3, 3) that is index 5, which the first edit, ending at row 2, never reached.
    const auto *old = reinterpret_cast<const Pixel64 *>(newest.pixels.get());
    EXPECT_EQ(old[0], kRed);            // (2, 2) was red before the blue edit
    EXPECT_EQ(old[1 * 4 + 1], kClear);  // (3, 3) was clear
    EXPECT_EQ(old[0 * 4 + 1], kRed);    // (3, 2)

    PLX_Undo();
    EXPECT_EQ(layerSnapshot(2), afterFirst);
    // The back buffer has to follow an undo as well: a save runs after the edit, when the layer no
    // longer holds the old contents.
    EXPECT_EQ(backPixelsSnapshot(), afterFirst);
    EXPECT_EQ(PLX_GetRedoCount(), 1);
    EXPECT_EQ(PLX_CanRedo(), 1);
    PLX_Undo();
    EXPECT_EQ(layerSnapshot(2), blank);
    EXPECT_EQ(PLX_CanUndo(), 0);
    // An undo past the oldest entry must not move the position either, or the redo count below
    // would exceed 2.
    PLX_Undo();  // nothing left: no change
    EXPECT_EQ(layerSnapshot(2), blank);
    EXPECT_EQ(PLX_GetRedoCount(), 2);

    PLX_Redo();
    EXPECT_EQ(layerSnapshot(2), afterFirst);
    PLX_Redo();
    EXPECT_EQ(layerSnapshot(2), afterSecond);
    EXPECT_EQ(backPixelsSnapshot(), afterSecond);
    EXPECT_EQ(PLX_CanRedo(), 0);
    PLX_Redo();
    EXPECT_EQ(layerSnapshot(2), afterSecond);
    // Round trips leave the history able to do it all again.
    PLX_Undo();
    PLX_Undo();
    EXPECT_EQ(layerSnapshot(2), blank);
    // The undo count takes in entries that are already undone: both are undone here and it is
    // still 2. PLX_CanUndo is the call that tells whether a step back remains.
    EXPECT_EQ(PLX_GetUndoCount(), 2);
}

// The two arguments of a save, and whether the entry then holds pixels and mask, which is also
// what an undo must bring back.
struct SaveCase {
    int32_t savePixels, saveMask;
    bool pixelsBack, maskBack;
};

class UndoParts : public HistoryTest, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(UndoParts, UndoRestoresExactlyWhatWasSaved) {
    const SaveCase c = GetParam();
    makeHistoryCanvas(7, 5);
    // A first recorded edit gives both planes a state that differs from a new canvas, so an undo
    // that merely cleared them would be noticed.
    paint(2, 0, 0, 6, 4, kBlue);
    paintMask(0, 0, 6, 4, 40000);
    PLX_SaveUndoBuffer(1, 1);
    const auto pixelsBefore = layerSnapshot(2);
    const auto maskBefore = maskSnapshot();

    // The edits span x 1 to 4, y 1 to 3 for the pixels and x 2 to 5, y 0 to 2 for the mask. Their
    // union runs from (1, 0) to (5, 3), and both parts of the entry share it.
    paint(2, 1, 1, 4, 3, kRed);
    paintMask(2, 0, 5, 2, 123);
    PLX_SaveUndoBuffer(c.savePixels, c.saveMask);
    const auto pixelsAfter = layerSnapshot(2);
    const auto maskAfter = maskSnapshot();
    const UndoEntry &entry = undo().entries[0];
    EXPECT_EQ(bool(entry.pixels), c.pixelsBack);
    EXPECT_EQ(bool(entry.mask), c.maskBack);
    // The rectangle covers both edits.
    EXPECT_EQ(entry.left, 1);
    EXPECT_EQ(entry.top, 0);
    EXPECT_EQ(entry.right, 5);
    EXPECT_EQ(entry.bottom, 3);

    PLX_Undo();
    // A part that was not saved keeps its edited values through the undo, and the redo must leave
    // it alone too.
    EXPECT_EQ(layerSnapshot(2), c.pixelsBack ? pixelsBefore : pixelsAfter);
    EXPECT_EQ(maskSnapshot(), c.maskBack ? maskBefore : maskAfter);
    EXPECT_EQ(maskAt(3, 1), c.maskBack ? 40000 : 123);
    PLX_Redo();
    EXPECT_EQ(layerSnapshot(2), pixelsAfter);
    EXPECT_EQ(maskSnapshot(), maskAfter);
}

// In the last case 0x101 has the low byte 1 and 0x200 the low byte 0, so it must behave like the
// arguments 1 and 0.
INSTANTIATE_TEST_SUITE_P(PixelsAndMask, UndoParts,
                         ::testing::Values(SaveCase{1, 1, true, true}, SaveCase{1, 0, true, false},
                                           SaveCase{0, 1, false, true},
                                           // Only the low byte counts.
                                           SaveCase{0x101, 0x200, true, false}));

TEST_F(Undo, ASaveOfNothingMakesNoEntryAndKeepsOlderOnesReachable) {
    makeHistoryCanvas(6, 6);
    paint(2, 0, 0, 2, 2, kRed);
    PLX_SaveUndoBuffer(1, 1);
    paint(2, 3, 3, 5, 5, kBlue);
    // With neither part saved there is nothing to hold. An empty entry in the list would use up
    // the next undo, and the red edit would not come back with a single call.
    PLX_SaveUndoBuffer(0, 0);
    EXPECT_EQ(PLX_GetUndoCount(), 1);
    EXPECT_EQ(PLX_CanUndo(), 1);
    PLX_Undo();
    EXPECT_EQ(pixel(2, 1, 1), kClear);
    // The unrecorded edit stays on the layer.
    EXPECT_EQ(pixel(2, 4, 4), kBlue);
}

TEST_F(Undo, UndoOfAnotherLayersEntrySwitchesToThatLayer) {
    makeHistoryCanvas(6, 4, 2);  // slots 2 and 3, 3 current
    paint(3, 0, 0, 2, 1, kRed);
    PLX_SaveUndoBuffer(1, 1);
    PLX_SetLayer(2);
    paint(2, 1, 1, 4, 3, kBlue);
    PLX_SaveUndoBuffer(1, 1);
    const auto slot2Edited = layerSnapshot(2);
    // Makes a layer current that does not own the newest entry, so the undo has to switch before
    // it swaps pixels.
    PLX_SetLayer(3);

    PLX_Undo();  // the newest entry belongs to slot 2
    EXPECT_EQ(PLX_GetLayerNum(), 2);
    EXPECT_EQ(pixel(2, 2, 2), kClear);
    EXPECT_EQ(pixel(3, 1, 0), kRed);
    PLX_Undo();
    EXPECT_EQ(PLX_GetLayerNum(), 3);
    EXPECT_EQ(pixel(3, 1, 0), kClear);
    // After the switch the back buffer must hold slot 3, or the next save would record pixels of
    // slot 2 as the old contents.
    EXPECT_EQ(backPixelsSnapshot(), layerSnapshot(3));

    PLX_Redo();
    // Redo runs in the order of the edits: slot 3 was undone last, so it comes back first and no
    // switch is needed yet.
    EXPECT_EQ(PLX_GetLayerNum(), 3);
    EXPECT_EQ(pixel(3, 1, 0), kRed);
    PLX_Redo();
    EXPECT_EQ(PLX_GetLayerNum(), 2);
    EXPECT_EQ(layerSnapshot(2), slot2Edited);
}

TEST_F(Undo, AnEntryWhoseLayerWasDeletedLeavesTheCurrentLayerAlone) {
    makeHistoryCanvas(6, 4, 2);
    PLX_SetLayer(2);
    paint(2, 0, 0, 5, 3, kRed);
    paintMask(0, 0, 1, 1, 7);
    PLX_SaveUndoBuffer(1, 1);
    PLX_SetLayer(3);
    paint(3, 0, 0, 5, 3, kBlue);
    PLX_DeleteLayer(2);
    // The entry still counts as one step. Its pixels have no layer to go to and are passed over,
    // while its mask part is swapped and the position moves, which makes it redoable.
    PLX_Undo();
    EXPECT_EQ(PLX_GetLayerNum(), 3);
    EXPECT_EQ(pixel(3, 2, 2), kBlue);
    EXPECT_EQ(maskAt(0, 0), 65535);  // the mask, common to all layers, is still undone
    EXPECT_EQ(PLX_GetRedoCount(), 1);
    PLX_Redo();
    EXPECT_EQ(pixel(3, 2, 2), kBlue);
    EXPECT_EQ(maskAt(0, 0), 7);
}

TEST_F(Undo, WithoutLevelsNothingIsRecordedButTheBackBuffersFollow) {
    makeCanvas(5, 5);  // a fresh engine has 0 levels
    EXPECT_EQ(undo().undoLevels, 0);
    paint(2, 1, 1, 3, 3, kRed);
    paintMask(0, 0, 4, 0, 99);
    PLX_SaveUndoBuffer(1, 1);
    EXPECT_EQ(PLX_GetUndoCount(), 0);
    EXPECT_EQ(PLX_CanUndo(), 0);
    EXPECT_EQ(backPixelsSnapshot(), layerSnapshot(2));
    EXPECT_EQ(backMaskSnapshot(), maskSnapshot());
    PLX_Undo();
    EXPECT_EQ(pixel(2, 2, 2), kRed);
}

TEST_F(Undo, ASaveWithoutChangesRecordsTheWholeCanvas) {
    makeHistoryCanvas(9, 7);
    PLX_SaveUndoBuffer(1, 1);
    paint(2, 0, 0, 8, 6, kRed);  // changed, but the dirty rectangle is then emptied again
    // The red edit is now unknown to the dirty rectangle. The save must fall back to the whole
    // canvas, and the undo below proves it at the far corner (8, 6).
    resetDirtyRect();
    PLX_SaveUndoBuffer(1, 1);
    const UndoEntry &entry = undo().entries[0];
    EXPECT_EQ(entry.left, 0);
    EXPECT_EQ(entry.top, 0);
    EXPECT_EQ(entry.right, 8);
    EXPECT_EQ(entry.bottom, 6);
    PLX_Undo();
    EXPECT_EQ(pixel(2, 8, 6), kClear);
}

TEST_F(Undo, DirtyRectanglesAreClampedAndThinOnesCoverTheCanvas) {
    struct Case {
        int32_t x0, y0, x1, y1;
        int32_t left, top, right, bottom;
    };
    const Case cases[] = {
        {-5, -3, 2, 2, 0, 0, 2, 2},     // clamped at the top-left
        {3, 4, 50, 60, 3, 4, 9, 7},     // clamped at the bottom-right
        {4, 1, 4, 6, 0, 0, 9, 7},       // one column wide counts as empty
        {2, 5, 7, 5, 0, 0, 9, 7},       // one row high too
        {20, 20, 30, 30, 0, 0, 9, 7},   // entirely outside
        {1, 2, 3, 4, 1, 2, 3, 4},
    };
    for (const Case &c : cases) {
        // A new canvas for each case clears the history and the dirty rectangle, so entry 0 comes
        // from this case alone.
        makeHistoryCanvas(10, 8);
        widenDirtyRect(c.x0, c.y0, c.x1, c.y1);
        PLX_SaveUndoBuffer(1, 1);
        const UndoEntry &entry = undo().entries[0];
        EXPECT_EQ(entry.left, c.left) << c.x0;
        EXPECT_EQ(entry.top, c.top) << c.x0;
        EXPECT_EQ(entry.right, c.right) << c.x0;
        EXPECT_EQ(entry.bottom, c.bottom) << c.x0;
        // The save empties the dirty rectangle.
        EXPECT_EQ(undo().dirtyMinX, 9);
        // Empty is stored inside out: the minimum at the last pixel (9, 7) and the maximum at (0,
        // 0).
        EXPECT_EQ(undo().dirtyMinY, 7);
        EXPECT_EQ(undo().dirtyMaxX, 0);
        EXPECT_EQ(undo().dirtyMaxY, 0);
    }
}

TEST_F(Undo, InvalidatingTheCanvasMakesTheNextSaveWhole) {
    makeHistoryCanvas(6, 5);
    widenDirtyRect(1, 1, 2, 2);
    PLX_InvalidateDirtyUndoCanvas();
    EXPECT_EQ(undo().dirtyMinX, 0);
    EXPECT_EQ(undo().dirtyMinY, 0);
    EXPECT_EQ(undo().dirtyMaxX, 5);
    EXPECT_EQ(undo().dirtyMaxY, 4);
    // Widening must not shrink the rectangle: the entry still covers 6 x 5 = 30 pixels.
    widenDirtyRect(2, 2, 3, 3);  // already inside
    PLX_SaveUndoBuffer(1, 0);
    EXPECT_EQ(undo().entries[0].area(), 30);
}

TEST_F(Undo, ASaveAfterUndoingDropsTheRedoableEntries) {
    makeHistoryCanvas(64, 64);
    // The records start at 8, 16 and 24, so the left edge tells below which of them survived.
    for (uint16_t i = 1; i <= 3; ++i) {
        paint(2, i * 8, i * 8, i * 8 + 31, i * 8 + 31, Pixel64{i, i, i, 65535});
        PLX_SaveUndoBuffer(1, 1);
    }
    PLX_Undo();
    PLX_Undo();
    EXPECT_EQ(PLX_GetRedoCount(), 2);
    // Three records are held, two of them redoable. The next save drops those two and puts its own
    // in front of the one starting at 8.
    EXPECT_EQ(PLX_GetUndoCount(), 3);
    paint(2, 0, 0, 31, 31, kRed);
    PLX_SaveUndoBuffer(1, 1);
    EXPECT_EQ(PLX_GetRedoCount(), 0);
    EXPECT_EQ(PLX_GetUndoCount(), 2);  // the oldest record and the new one
    EXPECT_EQ(PLX_CanRedo(), 0);
    EXPECT_EQ(undo().entries[0].left, 0);
    EXPECT_EQ(undo().entries[1].left, 8);
    EXPECT_TRUE(undo().entries[2].empty());
    // 32 x 32 records count 8 + 2 KB; the counter lost exactly the two dropped ones.
    EXPECT_EQ(undo().undoMemoryKB, backBufferKB() + 2 * 10);
    PLX_Undo();
    PLX_Undo();
    EXPECT_EQ(layerSnapshot(2), std::vector<Pixel64>(64 * 64, kClear));
}

TEST_F(Undo, PausedHistoryDoesNothing) {
    makeHistoryCanvas(5, 5);
    paint(2, 0, 0, 2, 2, kRed);
    PLX_SaveUndoBuffer(1, 1);
    const auto back = backPixelsSnapshot();
    PLX_PauseUndo();
    paint(2, 3, 3, 4, 4, kBlue);
    PLX_SaveUndoBuffer(1, 1);
    // Copying a layer to the back buffer by hand is paused too; otherwise the blue edit would show
    // up in the comparison below.
    PLX_SaveUndoBackBuffer(2);
    EXPECT_EQ(PLX_GetUndoCount(), 1);
    EXPECT_EQ(backPixelsSnapshot(), back);
    PLX_Undo();
    EXPECT_EQ(pixel(2, 1, 1), kRed);
    EXPECT_EQ(PLX_GetRedoCount(), 0);
    PLX_ResumeUndo();
    PLX_Undo();
    EXPECT_EQ(pixel(2, 1, 1), kClear);
    PLX_PauseUndo();
    PLX_Redo();
    EXPECT_EQ(pixel(2, 1, 1), kClear);
    PLX_ResumeUndo();
    PLX_Redo();
    EXPECT_EQ(pixel(2, 1, 1), kRed);
    // Clearing the history also ends a pause.
    PLX_PauseUndo();
    PLX_ClearUndo();
    EXPECT_EQ(undo().undoPaused, 0);
}

TEST_F(Undo, LevelsAreClearedAndCapped) {
    makeHistoryCanvas(4, 4);
    PLX_SaveUndoBuffer(1, 1);
    EXPECT_EQ(PLX_GetUndoCount(), 1);
    // The call returns the number of levels actually set, limited to 0 to 500, and empties the
    // history.
    EXPECT_EQ(PLX_SetUndoLevels(1000), 500);
    EXPECT_EQ(undo().undoLevels, 500);
    EXPECT_EQ(PLX_GetUndoCount(), 0);
    EXPECT_EQ(PLX_SetUndoLevels(3), 3);
    EXPECT_EQ(PLX_SetUndoLevels(-4), 0);
    EXPECT_EQ(PLX_SetUndoLevels(500), 500);
}

TEST_F(Undo, AllFiveHundredLevelsCanBeFilledAndWalked) {
    makeHistoryCanvas(4, 4);
    PLX_SetUndoLevels(500);
    for (int32_t i = 0; i < 520; ++i) {
        pixel(2, 1, 1) = Pixel64{uint16_t(i + 1), 0, 0, 0};
        // Two pixels each way is the smallest rectangle that is not taken as empty; marking just
        // (1, 1) would record the whole canvas.
        widenDirtyRect(0, 0, 1, 1);
        PLX_SaveUndoBuffer(1, 0);
    }
    EXPECT_EQ(PLX_GetUndoCount(), 500);
    for (int32_t i = 0; i < 500; ++i) PLX_Undo();
    EXPECT_EQ(PLX_CanUndo(), 0);
    // 520 edits, the oldest 20 fell off: the state before edit 21 had the value of edit 20.
    EXPECT_EQ(pixel(2, 1, 1).r, 20);
    EXPECT_EQ(PLX_GetRedoCount(), 500);
    for (int32_t i = 0; i < 500; ++i) PLX_Redo();
    EXPECT_EQ(pixel(2, 1, 1).r, 520);
}

// A fade start exchanges the pixels of the next undoable entry with its layer, without touching
// the mask or the position in the history.
TEST_F(Undo, StartFadeSwapsTheNextUndoablePixelsOnly) {
    makeHistoryCanvas(6, 4, 2);
    PLX_SetLayer(2);
    paint(2, 0, 0, 1, 1, kRed);
    paintMask(0, 0, 1, 1, 5);
    PLX_SaveUndoBuffer(1, 1);
    PLX_SetLayer(3);
    paint(3, 2, 2, 3, 3, kBlue);
    PLX_SaveUndoBuffer(1, 1);
    EXPECT_EQ(PLX_StartFade(), 0);  // nothing undone yet
    EXPECT_EQ(pixel(2, 0, 0), kRed);

    PLX_Undo();  // undoes slot 3's edit
    // Slot 3's entry is already undone, so the next undoable one is slot 2's. Its layer becomes
    // current, the mask keeps 5 and the redo count stays 1.
    EXPECT_EQ(PLX_StartFade(), 1);
    EXPECT_EQ(PLX_GetLayerNum(), 2);
    EXPECT_EQ(pixel(2, 0, 0), kClear);
    EXPECT_EQ(maskAt(0, 0), 5);
    EXPECT_EQ(PLX_GetRedoCount(), 1);
    // A second start swaps back.
    EXPECT_EQ(PLX_StartFade(), 1);
    // The first exchange left red in the entry, which is why a second one can bring it back.
    EXPECT_EQ(pixel(2, 0, 0), kRed);
    PLX_UpdateFade(50);
    PLX_EndFade();
    EXPECT_EQ(pixel(2, 0, 0), kRed);
    EXPECT_EQ(PLX_GetRedoCount(), 1);
    PLX_Undo();  // all undone: nothing left for a fade
    EXPECT_EQ(PLX_StartFade(), 0);
}

TEST_F(Undo, TheHistoryIsClearedByCanvasCallsAndSurvivesBudgetChanges) {
    makeHistoryCanvas(5, 5);
    PLX_SaveUndoBuffer(1, 1);
    PLX_SaveUndoBuffer(1, 1);
    // Both a fixed budget and the automatic one set after it must keep the two small records.
    PLX_SetUndoMB(2);
    PLX_SetUndoMB(0);
    EXPECT_EQ(PLX_GetUndoCount(), 2);
    PLX_NewSize(nullptr, 6, 6, 32, 0);
    EXPECT_EQ(PLX_GetUndoCount(), 0);
    EXPECT_EQ(undo().undoMemoryKB, 0);  // 36 pixels x 10 bytes are less than a kilobyte
    PLX_CreateImage(nullptr, 40, 40, 32, 0);
    EXPECT_EQ(undo().undoMemoryKB, 15);  // 1600 x 10 / 1024
    EXPECT_EQ(PLX_GetUndoCount(), 0);
}

TEST_F(Undo, WithoutACanvasSavesAndUndoesDoNothing) {
    makeHistoryCanvas(5, 5);
    PLX_SaveUndoBuffer(1, 1);
    PLX_DeleteImage();
    PLX_SetUndoLevels(10);
    PLX_InvalidateDirtyUndoCanvas();
    PLX_SaveUndoBuffer(1, 1);
    EXPECT_EQ(PLX_GetUndoCount(), 0);
    PLX_Undo();
    PLX_Redo();
    EXPECT_EQ(PLX_StartFade(), 0);
    // The last three calls have no expectation: they must simply return, without a canvas and for
    // slot numbers out of range.
    PLX_SaveUndoBackBuffer(2);
    PLX_SaveUndoBackBuffer(-1);
    PLX_SaveUndoBackBuffer(100000);
}

TEST_F(Undo, LayersOfAnotherSizeNeverReachPastABuffer) {
    makeHistoryCanvas(8, 8);
    ASSERT_EQ(PLX_CreateLayer(4, 3, 2), 1);  // smaller than the canvas
    PLX_SetLayer(4);
    // Fills the 3 x 2 layer through its own row length; (2, 1), checked below, is its last pixel.
    // The entry is asked for the whole 8 x 8 canvas, so copying has to stop at the layer's edge.
    for (int32_t i = 0; i < 6; ++i) reinterpret_cast<Pixel64 *>(slot(4).pixels.get())[i] = kRed;
    PLX_InvalidateDirtyUndoCanvas();
    PLX_SaveUndoBuffer(1, 1);
    // The layer was clear when it was chosen; the edit after that is what the undo takes away.
    PLX_Undo();
    EXPECT_EQ(pixel(4, 2, 1), kClear);
    PLX_Redo();
    EXPECT_EQ(pixel(4, 2, 1), kRed);
    ASSERT_EQ(PLX_CreateLayer(5, 12, 10), 1);  // larger
    PLX_SetLayer(5);
    pixel(5, 11, 9) = kBlue;
    // This reaches past the canvas, whose last pixel is (7, 7). The history covers the part from
    // (5, 5) to there, so (6, 6) is undone and (11, 9) stays red.
    paint(5, 5, 5, 11, 9, kRed);
    PLX_SaveUndoBuffer(1, 1);
    PLX_Undo();
    EXPECT_EQ(pixel(5, 6, 6), kClear);
    EXPECT_EQ(pixel(5, 11, 9), kRed);  // outside the canvas: not part of the history
}

TEST_F(Undo, AMaskEntryHoldsRowsOfItsOwnWidth) {
    makeHistoryCanvas(6, 5);
    paintMask(1, 2, 4, 3, 1000);
    PLX_SaveUndoBuffer(0, 1);
    // Row 1 of this rectangle lies above the first edit and was still 65535, row 2 lies inside it
    // and was 1000. With rows of two levels the entry therefore reads 65535, 65535, 1000, 1000.
    paintMask(2, 1, 3, 2, 2000);
    PLX_SaveUndoBuffer(0, 1);
    const UndoEntry &entry = undo().entries[0];
    ASSERT_TRUE(entry.mask);
    EXPECT_FALSE(entry.pixels);
    EXPECT_EQ(entry.width(), 2);
    EXPECT_EQ(entry.height(), 2);
    EXPECT_EQ(entry.layer, 2);
    const std::vector<uint16_t> levels(entry.mask.get(), entry.mask.get() + 4);
    EXPECT_EQ(levels, (std::vector<uint16_t>{65535, 65535, 1000, 1000}));
}
}  // namespace
