// The host and system queries: the curve, window metrics, memory figures, the directory, the
// blur and the push warp; the window services under a private X server.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cmath>

#include "canvas_fixture.h"
#include "input/host_state.h"
#include "input/tablet_state.h"
#include "platform/host_desktop.h"
#include "platform/memory_status.h"
#include "platform/push_warp.h"
#include "xvfb_server.h"

// Checks the queries a host program makes: points of a calculated curve, window metrics, memory
// figures, a directory, a buffer blur, a push warp and window services. Curve and tablet results
// sit in shared state, so tests reset or close them before relying on them. Memory figures come
// from an injected status or a fake /proc and /sys tree, which makes exact values possible. The
// window tests open their own X connection beside the library calls and use XSync, so the server
// has handled their requests before the library looks at the window.
TEST(Spline, BeforeAnyCurveAndAfterOne) {
    hostState().spline = SplineState{};
    EXPECT_EQ(PLX_GetSplinePointCount(), 0);
    EXPECT_EQ(PLX_GetSplinePointX(0), 0);
    EXPECT_EQ(PLX_GetSplinePointY(50), 0);

    // The first six arguments are three x, y pairs. The curve is stored as 100 points, with the
    // first and last pair reproduced exactly at indexes 0 and 99.
    PLX_CalcSpline3(10, 200, 60, 20, 310, 180, 1234);
    ASSERT_EQ(PLX_GetSplinePointCount(), 100);
    EXPECT_EQ(PLX_GetSplinePointX(0), 10);
    EXPECT_EQ(PLX_GetSplinePointY(0), 200);
    EXPECT_EQ(PLX_GetSplinePointX(99), 310);
    EXPECT_EQ(PLX_GetSplinePointY(99), 180);
    EXPECT_EQ(PLX_GetSplinePointX(1000), 310) << "beyond the count gives the last point";
    // Read as unsigned, -1 becomes 4294967295, which is beyond the count and so gives the last
    // point as well.
    EXPECT_EQ(PLX_GetSplinePointX(-1), 310) << "the index is unsigned";
    // Smooth: no step between neighbours is far longer than the average step.
    double total = 0, longest = 0;
    for (int32_t i = 1; i < 100; ++i) {
        const SplineState &s = hostState().spline;
        const double step = std::hypot(s.x[i] - s.x[i - 1], s.y[i] - s.y[i - 1]);
        total += step;
        longest = std::max(longest, step);
    }
    // 100 points have 99 steps between them, so total / 99 is the average step and a jump over
    // three times that fails.
    EXPECT_LT(longest, 3.0 * total / 99);
    // It passes through the middle control point halfway.
    const SplineState &s = hostState().spline;
    double nearest = 1e9;
    // The stored points need not land exactly on (60, 20), so the nearest one within 3 units is
    // accepted.
    for (int32_t i = 0; i < 100; ++i) nearest = std::min(nearest, std::hypot(s.x[i] - 60, s.y[i] - 20));
    EXPECT_LT(nearest, 3.0);

    // Coordinates are unsigned: -1 is 4294967295, truncated into the int32 result.
    PLX_CalcSpline3(-1, 0, -1, 0, -1, 0, 0);
    EXPECT_EQ(uint32_t(PLX_GetSplinePointX(0)), 4294967295u);
}

TEST(HostQueries, MetricsAndColoursHaveTheirLinuxValues) {
    EXPECT_EQ(PLX_GetWindowBackgroundColor(), 0x00F0F0F0);
    EXPECT_EQ(PLX_GetWindowTextColor(), 0);
    EXPECT_EQ(PLX_GetWindowCaptionSize(), 27);
    EXPECT_EQ(PLX_GetWindowSmallCaptionSize(), 21);
    EXPECT_EQ(PLX_GetWindowFixedFrameSize(), 7);
    EXPECT_EQ(PLX_GetWindowSizedFrameSize(), 8);
}

TEST(HostQueries, MemoryFiguresFollowTheMachine) {
    platform::MemoryStatus status;
    status.totalPhysicalBytes = uint64_t(8192) << 20;
    // The extra 12345 bytes are less than a megabyte and must vanish in the conversion, leaving
    // 3000.
    status.availablePhysicalBytes = (uint64_t(3000) << 20) + 12345;
    status.totalPageFileBytes = uint64_t(10240) << 20;
    status.availablePageFileBytes = uint64_t(5000) << 20;
    platform::setMemoryStatusForTesting(status);
    EXPECT_EQ(PLX_GetTotalPhyMemory(), 8192);
    EXPECT_EQ(PLX_GetAvailPhyMemory(), 3000) << "megabytes rounded down";
    EXPECT_EQ(PLX_GetTotalPgMemory(), 10240);
    EXPECT_EQ(PLX_GetAvailPgMemory(), 5000);
    platform::setMemoryStatusForTesting(std::nullopt);
    EXPECT_EQ(PLX_GetTotalPhyMemory(), 0) << "an unreadable machine gives 0";
    // Ends the override so that this and later tests read the real machine, where only relations
    // between the figures can be checked.
    platform::resetMemoryStatusForTesting();
    EXPECT_GT(PLX_GetTotalPhyMemory(), 0);
    EXPECT_LE(PLX_GetAvailPhyMemory(), PLX_GetTotalPhyMemory());
    EXPECT_LE(PLX_GetTotalPhyMemory(), PLX_GetTotalPgMemory());
    EXPECT_GT(PLX_GetTotalVirMemory(), 0);
    EXPECT_GT(PLX_GetAvailVirMemory(), 0);
    // Strictly less, because the running process already occupies part of its address space.
    EXPECT_LT(PLX_GetAvailVirMemory(), PLX_GetTotalVirMemory());
}

TEST(HostQueries, MemoryTotalsAreLoweredToTheCgroupLimit) {
    char dir[] = "/tmp/plx_mem_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string root = dir;
    // Writes a file below the fake root and creates its parent directories first. For
    // /proc/self/cgroup it makes proc and then proc/self; mkdir failing on a directory that
    // already exists is ignored.
    const auto write = [&](const std::string &path, const std::string &text) {
        const std::string full = root + path;
        for (size_t at = full.find('/', root.size() + 1); at != std::string::npos; at = full.find('/', at + 1))
            mkdir(full.substr(0, at).c_str(), 0755);
        FILE *f = std::fopen(full.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(text.c_str(), f);
        std::fclose(f);
    };
    // The machine claims 16 GiB of memory with 8 GiB available, plus 2 GiB of swap, all well above
    // the limit set below.
    write("/proc/meminfo",
          "MemTotal: 16777216 kB\nMemAvailable: 8388608 kB\nSwapTotal: 2097152 kB\nSwapFree: 1048576 kB\n");
    // The group path /box joined to the cgroup2 mount point from mountinfo leads to
    // /sys/fs/cgroup/box, where the limit files are written.
    write("/proc/self/cgroup", "0::/box\n");
    write("/proc/self/mountinfo", "30 20 0:26 / /sys/fs/cgroup rw shared:4 - cgroup2 cgroup2 rw\n");
    write("/sys/fs/cgroup/box/memory.max", "4294967296\n");
    write("/sys/fs/cgroup/box/memory.current", "1073741824\n");
    const std::optional<platform::MemoryStatus> s = platform::queryMemoryStatusUnder(root);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->totalPhysicalBytes, uint64_t(4) << 30);
    // Memory and swap add up to 18 GiB, but this total is lowered to the 4 GiB limit too.
    EXPECT_EQ(s->totalPageFileBytes, uint64_t(4) << 30);
    // The limit of 4 GiB less the 1 GiB in use leaves 3 GiB, which is below the 8 GiB the machine
    // reports.
    EXPECT_EQ(s->availablePhysicalBytes, uint64_t(3) << 30);
    std::string command = "rm -rf " + root;
    ASSERT_EQ(std::system(command.c_str()), 0);
}

TEST(HostQueries, DirectoryIsARealOne) {
    const char *dir = PLX_GetDirInfo();
    ASSERT_NE(dir, nullptr);
    ASSERT_GT(std::strlen(dir), 0u);
    EXPECT_LT(std::strlen(dir), 260u);
    struct stat st;
    ASSERT_EQ(stat(dir, &st), 0) << dir;
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST(HostQueries, BlurMoreBuffer) {
    std::vector<uint8_t> flat(30 * 20 * 3, 77);
    std::vector<uint8_t> picture = flat;
    // The first channel alternates 200 and 0 by pixel. As the width is even, every row starts with
    // 200, which gives vertical stripes with a mean of 100.
    for (size_t i = 0; i < picture.size(); i += 3) picture[i] = (i / 3) % 2 ? 0 : 200;
    PLX_BlurMoreBufferRGB24(nullptr, 30, 20, 25, 100);  // nothing for a null buffer

    std::vector<uint8_t> b = picture;
    PLX_BlurMoreBufferRGB24(b.data(), 30, 20, 4, 100);
    EXPECT_EQ(b, picture) << "a radius argument below 5 blurs with radius 0";
    PLX_BlurMoreBufferRGB24(b.data(), 30, 20, 15, 0);
    EXPECT_EQ(b, picture) << "strength 0 leaves it";
    // The buffer still equals the picture here, since the two calls before left it unchanged, so
    // this result is a single full-strength blur.
    PLX_BlurMoreBufferRGB24(b.data(), 30, 20, 15, 100);
    // The stripes even out toward their mean; the untouched channels stay flat.
    for (int32_t x = 5; x < 25; ++x) EXPECT_NEAR(b[(10 * 30 + x) * 3], 100, 20) << x;
    EXPECT_EQ(b[(10 * 30 + 10) * 3 + 1], 77);
    std::vector<uint8_t> half = picture;
    PLX_BlurMoreBufferRGB24(half.data(), 30, 20, 15, 50);
    // Strength 50 lies midway between the original and the full blur: at this pixel 200 and about
    // 100 give about 150, with 1 allowed for rounding.
    EXPECT_NEAR(half[(10 * 30 + 10) * 3], (b[(10 * 30 + 10) * 3] + picture[(10 * 30 + 10) * 3]) / 2, 1);
}

TEST(PushWarp, MovesContentTowardTheTarget) {
    const int32_t w = 64, h = 64;
    std::vector<uint8_t> source(size_t(w) * h * 4, 0);
    // A red dot at (20, 20).
    for (int32_t y = 18; y <= 22; ++y)
        for (int32_t x = 18; x <= 22; ++x) {
            uint8_t *p = &source[(size_t(y) * w + x) * 4];
            p[0] = 255, p[3] = 255;
        }
    std::vector<uint8_t> target(source.size());
    // The coordinates are the start (20, 20) and the end (30, 20) of the push, so the dot's centre
    // should move ten pixels right.
    ASSERT_TRUE(platform::pushWarpRGBA32(source.data(), target.data(), w, h, 20, 20, 30, 20));
    EXPECT_EQ(target[(size_t(20) * w + 30) * 4], 255) << "the dot arrived at (30, 20)";
    EXPECT_EQ(target[(size_t(60) * w + 60) * 4 + 3], 0) << "far away nothing moved";
    // Source and target must be different buffers; passing the same one is refused with false.
    EXPECT_FALSE(platform::pushWarpRGBA32(source.data(), source.data(), w, h, 0, 0, 1, 1));
}

// Gives each window test an X server, a separate connection and a mapped 300 x 200 window at (10,
// 10). The server is a member, so it is constructed before SetUp and still exists when TearDown
// closes the connection.
class HostWindowX11 : public CanvasTest {
protected:
    void SetUp() override {
        CanvasTest::SetUp();
        if (!server_.running()) GTEST_SKIP() << "Xvfb could not start";
        d_ = XOpenDisplay(nullptr);
        ASSERT_NE(d_, nullptr);
        window_ = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 10, 10, 300, 200, 0, 0, 0xFFFFFF);
        XMapWindow(d_, window_);
        XSync(d_, False);
    }
    void TearDown() override {
        // TearDown also runs after a skipped SetUp, when no connection was opened.
        if (d_) XCloseDisplay(d_);
        CanvasTest::TearDown();
    }
    // The library takes windows as pointers, so the X window id is carried in the pointer value
    // and is never dereferenced.
    void *handle() const { return reinterpret_cast<void *>(uintptr_t(window_)); }

    desktop_test::XvfbServer server_;
    Display *d_ = nullptr;
    Window window_ = 0;
};

TEST_F(HostWindowX11, SetWindowBasePosLeavesTheNormalRectangle) {
    // PLX_SetWindowBasePos takes no window; it acts on the one handed to PLX_CreateImage.
    PLX_CreateImage(handle(), 100, 100, 16, 0);
    ASSERT_EQ(PLX_SetWindowBasePos(100, 100, 900, 700), 1);
    int32_t left, top, width, height;
    ASSERT_TRUE(platform::windowNormalPosition(handle(), left, top, width, height));
    // The normal rectangle (100, 100, 899, 699).
    EXPECT_EQ(left, 100);
    EXPECT_EQ(top, 100);
    // The right and bottom arguments end up one less, so 900 and 700 give a window of 799 x 599.
    EXPECT_EQ(left + width, 899);
    EXPECT_EQ(top + height, 699);
    int32_t x, y;
    ASSERT_TRUE(platform::windowOriginOnScreen(handle(), x, y));
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 100);

    PLX_CreateImage(reinterpret_cast<void *>(uintptr_t(0x7ffffff0)), 100, 100, 16, 0);
    EXPECT_EQ(PLX_SetWindowBasePos(0, 0, 10, 10), 0) << "a window that cannot be read";
}

TEST_F(HostWindowX11, RedrawAndRedrawSwitch) {
    XSelectInput(d_, window_, ExposureMask);
    XSync(d_, False);
    XEvent e;
    // Mapping the window has already queued exposures; they are drained so that only those caused
    // by the calls below count.
    while (XCheckTypedWindowEvent(d_, window_, Expose, &e)) {}
    // Empties the queue as it looks, so each call reports just the exposures that arrived since
    // the last one.
    const auto exposed = [&] {
        XSync(d_, False);
        bool any = false;
        while (XCheckTypedWindowEvent(d_, window_, Expose, &e)) any = true;
        return any;
    };
    EXPECT_EQ(PLX_RedrawWindow(handle()), 1);
    EXPECT_TRUE(desktop_test::eventually(exposed)) << "the repaint sends exposures";
    EXPECT_EQ(PLX_RedrawWindow(reinterpret_cast<void *>(uintptr_t(0x7ffffff0))), 0);

    EXPECT_EQ(PLX_SetWindowRedraw(handle(), 0), 0);
    // The request still reports success while redraw is off; the repaint is remembered and carried
    // out when redraw is switched on.
    EXPECT_EQ(PLX_RedrawWindow(handle()), 1);
    EXPECT_FALSE(exposed()) << "held back while the redraw is off";
    EXPECT_EQ(PLX_SetWindowRedraw(handle(), 0x101), 0);  // low byte 1: on
    EXPECT_TRUE(desktop_test::eventually(exposed)) << "done when it is switched on";
    EXPECT_EQ(PLX_SetWindowRedraw(handle(), 1), 0);
    EXPECT_FALSE(exposed()) << "nothing was waiting";
}

TEST_F(HostWindowX11, CompositionFollowsTheManagerSelection) {
    EXPECT_EQ(PLX_IsCompositionEnabled(), 0);
    // Something takes the compositing manager's selection of screen 0.
    const Window manager = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 0, 0, 1, 1, 0, 0, 0);
    // By X convention a compositing manager owns this selection for its screen, so a plain window
    // that takes it is enough to look like one.
    XSetSelectionOwner(d_, XInternAtom(d_, "_NET_WM_CM_S0", False), manager, CurrentTime);
    XSync(d_, False);
    EXPECT_EQ(PLX_IsCompositionEnabled(), 1);
    // The server drops a selection when its owner window is destroyed, which turns the answer back
    // to 0.
    XDestroyWindow(d_, manager);
    XSync(d_, False);
    EXPECT_EQ(PLX_IsCompositionEnabled(), 0);
}

TEST_F(HostWindowX11, TabletOriginIsTheWindowsClientOrigin) {
    // Without a context the origin is not taken.
    PLX_CloseTablet();
    // The tablet state is shared between tests, so it is closed first to make sure no context is
    // open.
    EXPECT_EQ(PLX_SetTabletOrigin(), 0);
    int fds[2];
    // A pipe stands in for the tablet device, so a context can be opened without hardware.
    ASSERT_EQ(pipe(fds), 0);
    platform::TabletGeometry g;
    tabletState().tabletWindow = handle();
    ASSERT_EQ(openTabletStream(fds[0], g), 1);
    tabletState().tabletWindow = handle();
    EXPECT_EQ(PLX_SetTabletOrigin(), 1);
    // The window was created at (10, 10) without a border, so its client origin on the screen is
    // the same point.
    EXPECT_EQ(tabletState().originX, 10);
    EXPECT_EQ(tabletState().originY, 10);
    // Closed before the pipe, so the descriptor stays valid for as long as the context may use it.
    PLX_CloseTablet();
    close(fds[0]);
    close(fds[1]);
}
