// Sweep rows: clipboard, screen capture, host queries, the curve and the tablet, all with no display
// (DISPLAY unset) and each call bounded in time. Without a display every clipboard and capture call
// gives its failure result and writes nothing; the queries answer as anywhere else; packet indices
// outside the queue give 0.
#include "platform/clipboard.h"
#include "sweep_more.h"

namespace hostile {

namespace {
// One desktop call with no display, bounded in time.
template <class Call>
void desktop(const Sweep &s, const char *what, Call call) {
    // The guard is a named local, so it lives until this helper returns and covers the whole of
    // the bounded call. An unnamed temporary would end with its own statement, before the call
    // started.
    const NoDisplay none;
    bounded(s, call, what);
}

// Each bad path as a destination: nothing may appear, nothing is replaced.
template <class Write>
void nothingWritten(Sweep &s, const char *what, Write write) {
    // These are the paths that are bad in themselves. They show nothing about the missing
    // clipboard, since a bad path fails with or without one, so a good path is added below.
    std::vector<std::string> to = refusedDestinations(s);
    // The fresh name is built from the row's own name, such as PLX_FromClipboardToFile.png in the
    // sweep's folder, so two rows with different names do not look at the same file.
    const std::string fresh = s.dir + "/" + what + ".png";
    to.push_back(fresh);
    desktop(s, what, [&] {
        // Every path is tried inside a single bounded call, so the time limit covers the whole
        // list and not each path. The callback may itself call the engine several times per path.
        for (const std::string &path : to) write(path.c_str());
        // Null goes to the callback as well, so a callback must hand its argument on to the engine
        // without reading it first.
        write(nullptr);
    });
    // This must come after the desktop call has returned, as the file would be written during it.
    EXPECT_FALSE(exists(fresh)) << what << " wrote a file with no clipboard";
    destinationsKept(s, what);
}

// Both ends of int32, both sides of zero and the step from 255 to 256. Index 0 is in the list too,
// so rows that expect 0 for each of these also rely on no packet having been queued.
const std::vector<int32_t> kIndices = {kMin, -1, 0, 255, 256, 272, kMax};
}  // namespace

// Each row gives the engine function's name, the rule it is held to, a note on the inputs and the
// check itself. The row lambdas capture nothing, so they do not depend on anything local to this
// function. Inner lambdas capture by reference only to reach the sweep, and they run before the
// row ends.
std::vector<Row> desktopRows() {
    return {
        {"PLX_ToClipboard", Rule::Refuse, "no display; flags at the ends of int32",
         [](Sweep &s) {
             desktop(s, "PLX_ToClipboard", [] {
                 // The call gives no result to compare, so the row judges it by what it leaves
                 // behind: who owns the clipboard and whether the layer changed.
                 for (int32_t flag : {kMin, 0, 1, kMax}) PLX_ToClipboard(flag);
             });
             EXPECT_FALSE(platform::engineOwnsClipboard());
             // Rows also run without a canvas, and then there is no layer to compare.
             if (s.canvas) s.layerUnchanged();
             s.text("");
         }},
        {"PLX_ToClipboardRect", Rule::Refuse, "no display; rectangles outside the canvas and at the ends of int32",
         [](Sweep &s) {
             desktop(s, "PLX_ToClipboardRect", [] {
                 PLX_ToClipboardRect(kMin, kMin, kMax, kMax);
                 // The same ends swapped, so a check that only looks for values that are too small
                 // does not pass both calls.
                 PLX_ToClipboardRect(kMax, kMax, kMin, kMin);
                 PLX_ToClipboardRect(272, 272, 100000, 100000);
                 // An all-zero rectangle is the empty case, with nothing to copy even if a
                 // clipboard were there.
                 PLX_ToClipboardRect(0, 0, 0, 0);
             });
             EXPECT_FALSE(platform::engineOwnsClipboard());
             s.text("");
         }},
        {"PLX_RGBA32ToClipboardRect", Rule::Caller,
         "no display; null; zero and negative sizes; rectangles off the canvas",
         [](Sweep &s) {
             desktop(s, "PLX_RGBA32ToClipboardRect", [&] {
                 PLX_RGBA32ToClipboardRect(nullptr, 0, 0, 16, 16, 1);
                 // The sides are valid int32 values, but their product is far past 32 bits, so a
                 // byte count worked out in int32 would overflow before null was noticed.
                 PLX_RGBA32ToClipboardRect(nullptr, 0, 0, kMax, kMax, 1);
                 // Only the first side goes bad while the other stays 16, so the refusal cannot
                 // come from the second one.
                 for (int32_t side : {kMin, -1, 0}) PLX_RGBA32ToClipboardRect(s.b(), 0, 0, side, 16, 1);
                 // The size stays a plain 16 x 16 and only the position moves. At kMax, position
                 // plus 16 no longer fits in int32, so an edge computed that way would wrap to a
                 // negative number.
                 for (int32_t at : {kMin, -100000, 272, kMax}) PLX_RGBA32ToClipboardRect(s.b(), at, at, 16, 16, 1);
             });
             EXPECT_FALSE(platform::engineOwnsClipboard());
             // The buffer is a source here, so the calls must leave its contents as they were.
             s.untouched();
             s.text("");
         }},
        {"PLX_ToClipboardFromFile", Rule::Refuse, "no display; bad paths",
         [](Sweep &s) {
             desktop(s, "PLX_ToClipboardFromFile", [&] {
                 for (const char *path : s.badSources()) PLX_ToClipboardFromFile(path);
                 // This picture is a readable one, so here it is the missing display, not the
                 // path, that stops the copy.
                 PLX_ToClipboardFromFile(s.png.c_str());
             });
             EXPECT_FALSE(platform::engineOwnsClipboard());
             s.text("");
         }},
        {"PLX_ClipboardFlip", Rule::Refuse, "no display; directions at the ends of int32",
         [](Sweep &s) {
             desktop(s, "PLX_ClipboardFlip", [] {
                 for (int32_t d : kInts) PLX_ClipboardFlip(d);
             });
             s.text("");
         }},
        {"PLX_FromClipboard", Rule::Refuse, "no display (0, no new-RGBA buffer)",
         [](Sweep &s) {
             desktop(s, "PLX_FromClipboard", [] { EXPECT_EQ(PLX_FromClipboard(), 0); });
             // The buffer is shared engine state and not part of the return value, so it is
             // checked apart: a call that returned 0 but left pixels behind would pass the line
             // above.
             EXPECT_EQ(exchangeState().newRGBA.pixels, nullptr);
             s.text("");
         }},
        {"PLX_FromClipboardInto", Rule::Refuse, "no display; positions at the ends of int32",
         [](Sweep &s) {
             desktop(s, "PLX_FromClipboardInto", [] {
                 // One value fills all three arguments, so position and the third argument are
                 // extreme together.
                 for (int32_t v : {kMin, -1, 272, kMax}) EXPECT_EQ(PLX_FromClipboardInto(v, v, v), 0);
             });
             if (s.canvas) s.layerUnchanged();
             s.text("");
         }},
        {"PLX_FromClipboardIntoEX2", Rule::Refuse, "no display; every argument at the ends of int32",
         [](Sweep &s) {
             desktop(s, "PLX_FromClipboardIntoEX2", [] {
                 // The nine arguments share one value per call, which makes 5 calls. Trying every
                 // combination of the five values would take 5 to the 9th, nearly two million.
                 for (int32_t v : {kMin, -1, 0, 272, kMax})
                     EXPECT_EQ(PLX_FromClipboardIntoEX2(v, v, v, v, v, v, v, v, v), 0);
             });
             if (s.canvas) s.layerUnchanged();
             s.text("");
         }},
        {"PLX_FromClipboardWarpSize", Rule::Refuse, "no display; zero, negative and huge sizes",
         [](Sweep &s) {
             desktop(s, "PLX_FromClipboardWarpSize", [] {
                 for (int32_t v : {kMin, -1, 0, 100000, kMax}) {
                     // Bad sizes with ordinary values around them. The next call turns this round,
                     // with a plain 8 x 8 size and extreme values in all other places, so neither
                     // kind of bad input hides the other.
                     EXPECT_EQ(PLX_FromClipboardWarpSize(0, 0, v, v, 1, 255, 0, 0), 0);
                     EXPECT_EQ(PLX_FromClipboardWarpSize(v, v, 8, 8, v, v, v, v), 0);
                 }
             });
             if (s.canvas) s.layerUnchanged();
             s.text("");
         }},
        {"PLX_ClearClipEX2Cache", Rule::Store, "twice, with no cache",
         [](Sweep &s) {
             // The comma operator runs the two calls in order, so the second one meets whatever
             // state the first has left.
             PLX_ClearClipEX2Cache(), PLX_ClearClipEX2Cache();
             s.text("");
         }},
        {"PLX_FromClipboardToFile", Rule::Refuse, "no display; bad destinations; extensions and dpi at the ends",
         [](Sweep &s) {
             nothingWritten(s, "PLX_FromClipboardToFile", [](const char *to) {
                 PLX_FromClipboardToFile(to, ".png", 72);
                 // A null extension must be coped with for each destination, the fresh one and
                 // null included.
                 PLX_FromClipboardToFile(to, nullptr, kMin);
                 PLX_FromClipboardToFile(to, ".bmp", kMax);
             });
             s.text("");
         }},
        {"PLX_FromClipboardToImageBrush", Rule::Refuse, "no display; sizes at the ends of int32",
         [](Sweep &s) {
             desktop(s, "PLX_FromClipboardToImageBrush", [] {
                 for (int32_t size : kInts) PLX_FromClipboardToImageBrush(size);
             });
             s.text("");
         }},
        {"PLX_FromClipboardToImageBrushFile", Rule::Refuse, "no display; bad destinations; sizes at the ends of int32",
         [](Sweep &s) {
             nothingWritten(s, "PLX_FromClipboardToImageBrushFile", [](const char *to) {
                 for (int32_t size : {kMin, 0, 32, kMax}) PLX_FromClipboardToImageBrushFile(to, size);
             });
             s.text("");
         }},
        {"PLX_FromClipboardToShapeFile", Rule::Refuse,
         "no display; bad destinations; sizes and angles at the ends of int32",
         [](Sweep &s) {
             nothingWritten(s, "PLX_FromClipboardToShapeFile", [](const char *to) {
                 // The same value serves as size and as angle, so an ordinary 32 is tried along
                 // with zero and both ends.
                 for (int32_t v : {kMin, 0, 32, kMax}) PLX_FromClipboardToShapeFile(to, v, v);
             });
             s.text("");
         }},
        {"PLX_ScreenCapture", Rule::Refuse, "no display (0)",
         [](Sweep &s) {
             desktop(s, "PLX_ScreenCapture", [] { EXPECT_EQ(PLX_ScreenCapture(), 0); });
             // The capture shares the new-RGBA buffer with the clipboard read, so a failed capture
             // is held to the same rule: no pixels left behind.
             EXPECT_EQ(exchangeState().newRGBA.pixels, nullptr);
             s.text("");
         }},
        {"PLX_ScreenCaptureInto", Rule::Refuse, "no display (0, the layer unchanged)",
         [](Sweep &s) {
             desktop(s, "PLX_ScreenCaptureInto", [] { EXPECT_EQ(PLX_ScreenCaptureInto(), 0); });
             if (s.canvas) s.layerUnchanged();
             s.text("");
         }},

        {"PLX_IsCompositionEnabled", Rule::Refuse, "no display (0)",
         [](Sweep &s) {
             desktop(s, "PLX_IsCompositionEnabled", [] { EXPECT_EQ(PLX_IsCompositionEnabled(), 0); });
             s.text("");
         }},
        {"PLX_SetWindowBasePos", Rule::Refuse, "no display; edges at the ends of int32 (0)",
         [](Sweep &s) {
             desktop(s, "PLX_SetWindowBasePos", [] {
                 EXPECT_EQ(PLX_SetWindowBasePos(kMin, kMin, kMax, kMax), 0);
                 EXPECT_EQ(PLX_SetWindowBasePos(kMax, kMax, kMin, kMin), 0);
             });
             s.text("");
         }},
        {"PLX_RedrawWindow", Rule::Refuse, "no display; null and made-up windows (0)",
         [](Sweep &s) {
             desktop(s, "PLX_RedrawWindow", [] {
                 // The values are made as integers and cast, since none of them points to a real
                 // object. The last has every bit set at the platform's pointer width. They may be
                 // passed along but not dereferenced.
                 for (uintptr_t w : {uintptr_t(0), uintptr_t(1), uintptr_t(0x400001), ~uintptr_t(0)})
                     EXPECT_EQ(PLX_RedrawWindow(reinterpret_cast<void *>(w)), 0);
             });
             s.text("");
         }},
        {"PLX_SetWindowRedraw", Rule::Refuse, "no display; null and made-up windows (0)",
         [](Sweep &s) {
             desktop(s, "PLX_SetWindowRedraw", [] {
                 // Three windows by four flags give 12 calls, and each must return 0 whatever the
                 // flag.
                 for (uintptr_t w : {uintptr_t(0), uintptr_t(0x400001), ~uintptr_t(0)})
                     for (int32_t on : {kMin, 0, 1, kMax})
                         EXPECT_EQ(PLX_SetWindowRedraw(reinterpret_cast<void *>(w), on), 0);
             });
             s.text("");
         }},
        {"PLX_GetWindowBackgroundColor", Rule::Store, "no display (a fixed colour)",
         [](Sweep &s) {
             desktop(s, "PLX_GetWindowBackgroundColor",
                     [] { EXPECT_EQ(PLX_GetWindowBackgroundColor() & ~0xFFFFFF, 0); });
         }},
        {"PLX_GetWindowTextColor", Rule::Store, "no display (a fixed colour)",
         [](Sweep &s) {
             desktop(s, "PLX_GetWindowTextColor", [] { EXPECT_EQ(PLX_GetWindowTextColor() & ~0xFFFFFF, 0); });
         }},
        {"PLX_GetWindowCaptionSize", Rule::Store, "no display",
         [](Sweep &s) { desktop(s, "PLX_GetWindowCaptionSize", [] { EXPECT_GT(PLX_GetWindowCaptionSize(), 0); }); }},
        {"PLX_GetWindowSmallCaptionSize", Rule::Store, "no display",
         [](Sweep &s) {
             // A size has to come back even without a display to ask, so 0 counts as a failure
             // here, unlike in the window calls above.
             desktop(s, "PLX_GetWindowSmallCaptionSize", [] { EXPECT_GT(PLX_GetWindowSmallCaptionSize(), 0); });
         }},
        {"PLX_GetWindowFixedFrameSize", Rule::Store, "no display",
         [](Sweep &s) {
             desktop(s, "PLX_GetWindowFixedFrameSize", [] { EXPECT_GT(PLX_GetWindowFixedFrameSize(), 0); });
         }},
        {"PLX_GetWindowSizedFrameSize", Rule::Store, "no display",
         [](Sweep &s) {
             desktop(s, "PLX_GetWindowSizedFrameSize", [] { EXPECT_GT(PLX_GetWindowSizedFrameSize(), 0); });
         }},
        {"PLX_GetTotalPhyMemory", Rule::Store, "no arguments", [](Sweep &) { EXPECT_GT(PLX_GetTotalPhyMemory(), 0); }},
        {"PLX_GetAvailPhyMemory", Rule::Store, "no arguments", [](Sweep &) { EXPECT_GE(PLX_GetAvailPhyMemory(), 0); }},
        {"PLX_GetTotalPgMemory", Rule::Store, "no arguments", [](Sweep &) { EXPECT_GE(PLX_GetTotalPgMemory(), 0); }},
        {"PLX_GetAvailPgMemory", Rule::Store, "no arguments", [](Sweep &) { EXPECT_GE(PLX_GetAvailPgMemory(), 0); }},
        {"PLX_GetTotalVirMemory", Rule::Store, "no arguments", [](Sweep &) { EXPECT_GT(PLX_GetTotalVirMemory(), 0); }},
        {"PLX_GetAvailVirMemory", Rule::Store, "no arguments", [](Sweep &) { EXPECT_GE(PLX_GetAvailVirMemory(), 0); }},
        {"PLX_GetDirInfo", Rule::Store, "no arguments (an absolute folder)",
         [](Sweep &) {
             const char *dir = PLX_GetDirInfo();
             // ASSERT leaves the row at once, which keeps the next line from reading through a
             // null pointer.
             ASSERT_NE(dir, nullptr);
             EXPECT_EQ(dir[0], '/');
         }},
        {"PLX_BlurMoreBufferRGB24", Rule::Caller,
         "null; zero and negative sizes; radii and strengths at the ends of int32",
         [](Sweep &s) {
             PLX_BlurMoreBufferRGB24(nullptr, 8, 8, 10, 50);
             PLX_BlurMoreBufferRGB24(nullptr, kMax, kMax, 10, 50);
             // One side is bad at a time and the other stays 8, so both the width check and the
             // height check are reached.
             for (int32_t side : {kMin, -1, 0})
                 PLX_BlurMoreBufferRGB24(s.b(), side, 8, 10, 50), PLX_BlurMoreBufferRGB24(s.b(), 8, side, 10, 50);
             s.untouched();
             // An exact 8 x 8 picture: radii and strengths at every end touch exactly its bytes.
             std::vector<uint8_t> picture(8 * 8 * 3, 77);
             // The picture is 192 bytes with no row padding and is not refilled between calls, so
             // each call blurs the result of the one before. The pixel values are not compared;
             // only the memory touched matters.
             for (int32_t radius : kInts)
                 for (int32_t strength : {kMin, -1, 0, 100, kMax})
                     PLX_BlurMoreBufferRGB24(picture.data(), 8, 8, radius, strength);
             s.text("");
         }},
        {"PLX_WarpPointToPoint", Rule::Clamp, "points at the ends of int32, with and without work buffers",
         [](Sweep &s) {
             // ~v equals -v - 1, so each value is paired with one across zero: kMin with kMax, -1
             // with 0, 272 with -273. It never overflows, while -v would at kMin.
             for (int32_t v : {kMin, -1, 272, kMax})
                 PLX_WarpPointToPoint(v, v, ~v, ~v, v), PLX_WarpPointToPoint(0, 0, v, v, 1);
             // The work buffers are only allocated when there is a canvas, so without one the row
             // ends after the first round.
             if (!s.canvas) return;
             // Allocation comes after the first round on purpose of the test: the same calls must
             // run once before these buffers are requested and once after.
             PLX_IPLAllocSrcBuffer32();
             PLX_IPLAllocDstBuffer32();
             for (int32_t v : {kMin, -1, 272, kMax})
                 PLX_WarpPointToPoint(v, v, ~v, ~v, v), PLX_WarpPointToPoint(0, 0, v, v, 1);
             s.text("");
         }},

        {"PLX_CalcSpline3", Rule::Clamp, "points at the ends of int32 (taken as unsigned)",
         [](Sweep &s) {
             for (int32_t v : kInts) PLX_CalcSpline3(v, ~v, kMax, kMin, v, v, v);
             // The count is 100 even for extreme points, so valid indices run from 0 to 99. The
             // two rows that read points rely on 99 being the last.
             EXPECT_EQ(PLX_GetSplinePointCount(), 100);
             s.text("");
         }},
        {"PLX_GetSplinePointCount", Rule::Store, "before any curve (0)",
         [](Sweep &) { EXPECT_GE(PLX_GetSplinePointCount(), 0); }},
        {"PLX_GetSplinePointX", Rule::Clamp, "indices at the ends of int32 (past the end: the last point)",
         [](Sweep &) {
             // The results are ignored here, because which curve is in place, if any, depends on
             // what ran before.
             for (int32_t i : kInts) PLX_GetSplinePointX(i);
             // A known curve is set first, so that the comparisons below read points of the same
             // curve.
             PLX_CalcSpline3(0, 0, 50, 50, 100, 0, 0);
             EXPECT_EQ(PLX_GetSplinePointX(kMax), PLX_GetSplinePointX(99));
             // A negative index counts as past the end, not before the start: read as unsigned, -1
             // is 4294967295, so it gives point 99 and not point 0.
             EXPECT_EQ(PLX_GetSplinePointX(-1), PLX_GetSplinePointX(99));
         }},
        {"PLX_GetSplinePointY", Rule::Clamp, "indices at the ends of int32 (past the end: the last point)",
         [](Sweep &) {
             for (int32_t i : kInts) PLX_GetSplinePointY(i);
             PLX_CalcSpline3(kMax, kMax, kMin, kMin, 0, 0, 0);
             // kMin read as unsigned is 2147483648, again past 99, so the last point is expected.
             EXPECT_EQ(PLX_GetSplinePointY(kMin), PLX_GetSplinePointY(99));
         }},

        {"PLX_InitTablet", Rule::Refuse, "no display; null and made-up windows",
         [](Sweep &s) {
             desktop(s, "PLX_InitTablet", [] {
                 PLX_InitTablet(nullptr);
                 PLX_InitTablet(reinterpret_cast<void *>(~uintptr_t(0)));
             });
             // Closing here keeps a context from reaching later rows, should one have been opened.
             PLX_CloseTablet();
         }},
        {"PLX_CloseTablet", Rule::Store, "twice, with no context",
         [](Sweep &) { PLX_CloseTablet(), PLX_CloseTablet(); }},
        {"PLX_SetTabletOrigin", Rule::Refuse, "no context, no display (0)",
         [](Sweep &s) { desktop(s, "PLX_SetTabletOrigin", [] { EXPECT_EQ(PLX_SetTabletOrigin(), 0); }); }},
        {"PLX_ReadTabletPackets", Rule::Refuse, "no context (0)",
         [](Sweep &) { EXPECT_EQ(PLX_ReadTabletPackets(), 0); }},
        {"PLX_ResetTabletPressure", Rule::Store, "no context (the pressure is 10)",
         [](Sweep &) {
             PLX_ResetTabletPressure();
             // A reset leaves a pressure of 10 at index 0 and not 0, which is why the next row
             // only asks for values that are not negative.
             EXPECT_EQ(PLX_ReadTabletPressure(0), 10);
         }},
        {"PLX_ReadTabletPressure", Rule::Refuse, "indices outside the queue",
         [](Sweep &) {
             for (int32_t i : kIndices) EXPECT_GE(PLX_ReadTabletPressure(i), 0);
         }},
        {"PLX_ReadRawTabletPressure", Rule::Refuse, "indices outside the queue (0)",
         [](Sweep &) {
             // The raw pressure has no such default, so here 0 is required at every index, index 0
             // included.
             for (int32_t i : kIndices) EXPECT_EQ(PLX_ReadRawTabletPressure(i), 0);
         }},
        {"PLX_IsPacketInvert", Rule::Refuse, "indices outside the queue (0)",
         [](Sweep &) {
             for (int32_t i : kIndices) EXPECT_EQ(PLX_IsPacketInvert(i), 0);
         }},
        {"PLX_PacketStatus", Rule::Refuse, "indices outside the queue (0)",
         [](Sweep &) {
             for (int32_t i : kIndices) EXPECT_EQ(PLX_PacketStatus(i), 0);
         }},
        {"PLX_ReadTabletX", Rule::Refuse, "indices outside the queue (0)",
         [](Sweep &) {
             for (int32_t i : kIndices) EXPECT_EQ(PLX_ReadTabletX(i), 0);
         }},
        {"PLX_ReadTabletY", Rule::Refuse, "indices outside the queue (0)",
         [](Sweep &) {
             for (int32_t i : kIndices) EXPECT_EQ(PLX_ReadTabletY(i), 0);
         }},
    };
}

}  // namespace hostile
