// Every clipboard, capture, tablet and host export with no display: DISPLAY unset, or naming a
// server that does not exist. Each call gives its failure result, and none of them may hang (each
// runs under a watchdog).
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include "canvas_fixture.h"
#include "platform/clipboard.h"
#include "platform/display_events.h"

namespace {
// Runs the call on its own thread and reports whether it came back within the guard time.
bool returnsInTime(const std::function<void()> &call) {
    // The thread holds its own reference to the promise, so the promise outlives this function
    // when the wait gives up first.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    // Detached because joining a thread that hangs would hang the test too; the future is the only
    // link back.
    std::thread([call, done] {
        call();
        done->set_value();
    }).detach();
    // Anything but ready after 20 seconds counts as a hang and gives false.
    return finished.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
}
}  // namespace

// Runs each test once per DISPLAY value, where a null parameter means the variable is unset. The
// tests make their calls inside returnsInTime, collect the results in an array that starts at -1,
// and check them only after the watchdog reports that the calls came back.
class NoDisplay : public CanvasTest, public ::testing::WithParamInterface<const char *> {
protected:
    void SetUp() override {
        CanvasTest::SetUp();
        // The environment belongs to the whole process, and the 1 replaces a DISPLAY inherited
        // from the shell, so a real desktop is not reached.
        if (GetParam())
            setenv("DISPLAY", GetParam(), 1);
        else
            unsetenv("DISPLAY");
        makeCanvas(64, 48);
        // A known, non-zero fill, so that a clear or a paste into the layer would show in the
        // comparison with the copy taken before the calls.
        fill(2, Pixel64{0x1000, 0x2000, 0x3000, 0xFF00});
    }
    void TearDown() override {
        // Keeps the unserved display name from reaching tests that run later in the same process.
        unsetenv("DISPLAY");
        CanvasTest::TearDown();
    }
};

TEST_P(NoDisplay, ClipboardAndCaptureReportNothingAndNeverBlock) {
    // The process id keeps parallel runs apart. The file is not created here, so its absence at
    // the end covers all the exports that were given this path.
    const std::string file = std::string(::testing::TempDir()) + "/plx_nodisplay_" + std::to_string(getpid()) + ".png";
    std::vector<uint8_t> host(16 * 16 * 4, 255);
    // 64 x 48 pixels of four 16-bit channels, 8 bytes each: 24576 bytes.
    const std::vector<uint8_t> layerBefore(reinterpret_cast<const uint8_t *>(slot(2).pixels.get()),
                                           reinterpret_cast<const uint8_t *>(slot(2).pixels.get()) + 64 * 48 * 8);
    int32_t results[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    // A timeout has to end the test at once, because the results below mean nothing until the
    // calls have finished.
    ASSERT_TRUE(returnsInTime([&] {
        PLX_ToClipboard(1);
        PLX_ToClipboardRect(0, 0, 10, 10);
        PLX_RGBA32ToClipboardRect(host.data(), 0, 0, 16, 16, 0);
        PLX_ToClipboardFromFile(file.c_str());
        PLX_ClipboardFlip(1);
        results[0] = PLX_FromClipboard();
        results[1] = PLX_FromClipboardInto(0, 0, 0);
        results[2] = PLX_FromClipboardIntoEX2(0, 0, 10, 9000, 1, 1, 255, 0, 0);
        results[3] = PLX_FromClipboardWarpSize(0, 0, 10, 10, 1, 255, 0, 0);
        PLX_ClearClipEX2Cache();
        PLX_FromClipboardToFile(file.c_str(), ".png", 72);
        PLX_FromClipboardToImageBrush(32);
        PLX_FromClipboardToImageBrushFile(file.c_str(), 32);
        PLX_FromClipboardToShapeFile(file.c_str(), 32, 4500);
        results[4] = PLX_ScreenCapture();
        results[5] = PLX_ScreenCaptureInto();
        results[6] = PLX_IsDisplayChanged();
    }));
    for (int i = 0; i < 7; ++i) EXPECT_EQ(results[i], 0) << i;
    EXPECT_FALSE(platform::engineOwnsClipboard());
    EXPECT_EQ(exchangeState().newRGBA.pixels, nullptr);
    EXPECT_NE(access(file.c_str(), F_OK), 0) << "no file was written";
    EXPECT_EQ(0, std::memcmp(layerBefore.data(), slot(2).pixels.get(), layerBefore.size())) << "the layer is untouched";
    EXPECT_STREQ(PLX_GetLastError(), "") << "no failure text either";
    EXPECT_FALSE(platform::displayEventsListening());
}

TEST_P(NoDisplay, HostQueriesAndTabletGiveTheirNoDisplayResults) {
    int32_t results[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    ASSERT_TRUE(returnsInTime([&] {
        results[0] = PLX_IsCompositionEnabled();
        results[1] = PLX_SetWindowBasePos(100, 100, 900, 700);
        // A made-up window number; with no server to ask, the call must give 0 without needing a
        // real window.
        results[2] = PLX_RedrawWindow(reinterpret_cast<void *>(uintptr_t(0x400001)));
        results[3] = PLX_SetWindowRedraw(reinterpret_cast<void *>(uintptr_t(0x400001)), 1);
        results[4] = PLX_InitTablet(nullptr);
        results[5] = PLX_SetTabletOrigin();
        results[6] = PLX_ReadTabletPackets();
        // These three are turned round so that 0 means as expected, and the one loop at the end
        // can check them with the others.
        results[7] = PLX_GetTotalPhyMemory() > 0 ? 0 : 1;
        results[8] = PLX_GetSplinePointCount() >= 0 ? 0 : 1;
        results[9] = PLX_GetDirInfo()[0] == '/' ? 0 : 1;
        // The rest need no display at all and answer as anywhere else.
        PLX_ResetTabletPressure();
        (void)PLX_ReadTabletPressure(0);
        (void)(PLX_ReadRawTabletPressure(0) + PLX_IsPacketInvert(0) + PLX_PacketStatus(0) + PLX_ReadTabletX(0) +
               PLX_ReadTabletY(0));
        PLX_CalcSpline3(0, 0, 5, 5, 10, 0, 0);
        (void)(PLX_GetSplinePointX(3) + PLX_GetSplinePointY(3) + PLX_GetWindowBackgroundColor() +
               PLX_GetWindowTextColor() + PLX_GetWindowCaptionSize() + PLX_GetWindowSmallCaptionSize() +
               PLX_GetWindowFixedFrameSize() + PLX_GetWindowSizedFrameSize() + PLX_GetAvailPhyMemory() +
               PLX_GetTotalPgMemory() + PLX_GetAvailPgMemory() + PLX_GetTotalVirMemory() + PLX_GetAvailVirMemory());
        std::vector<uint8_t> rgb(8 * 8 * 3, 9);
        PLX_BlurMoreBufferRGB24(rgb.data(), 8, 8, 10, 50);
        PLX_WarpPointToPoint(1, 1, 5, 5, 1);  // no work buffers: nothing happens
        PLX_CloseTablet();
    }));
    EXPECT_EQ(PLX_ReadTabletPressure(0), 10) << "no tablet: the pressure stays where the reset put it";
    // Whether a pen is found depends on the machine, so this result is accepted whatever it was.
    if (access("/dev/input", F_OK) == 0) results[4] = 0;  // a machine with input devices may have a pen
    for (int i = 0; i < 10; ++i) EXPECT_EQ(results[i], 0) << i;
}

// No DISPLAY at all, and a display number nobody serves.
INSTANTIATE_TEST_SUITE_P(Desktop, NoDisplay, ::testing::Values(nullptr, ":987"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             // Test names may hold only letters, digits and underscores, so
                             // neither a null pointer nor ":987" could serve as one.
                             return std::string(info.param ? "UnservedDisplay" : "Unset");
                         });
