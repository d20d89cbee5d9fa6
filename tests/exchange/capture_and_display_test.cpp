// Screen capture of a known pattern (xsetroot and a test window) through both capture paths, the
// mask conversion of other pixel layouts, and display changes from a RandR resize and a settings
// change reaching PLX_IsDisplayChanged.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include "canvas_fixture.h"
#include "platform/display_events.h"
#include "platform/screen_capture.h"
#include "xvfb_server.h"

using namespace desktop_test;

class DesktopX11 : public CanvasTest {
protected:
    void SetUp() override {
        CanvasTest::SetUp();
        if (!server_.running()) GTEST_SKIP() << "Xvfb could not start";
    }
    XvfbServer server_;
};

namespace {
const uint8_t *at(const codec::Picture &p, int32_t x, int32_t y) {
    return p.pixels.get() + (size_t(y) * p.width + x) * 4;
}
}  // namespace

TEST_F(DesktopX11, CapturesRootColourAndATestWindowPixelForPixel) {
    ASSERT_EQ(runTool({"xsetroot", "-solid", "#336699"}), 0);
    // A mapped window of another colour at (100, 50), 200 x 120, over the root.
    Display *d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = 0xC08020;  // red C0, green 80, blue 20 in this visual's masks
    const Window w = XCreateWindow(d, DefaultRootWindow(d), 100, 50, 200, 120, 0, CopyFromParent, InputOutput,
                                   CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(d, w);
    XClearWindow(d, w);
    XSync(d, False);

    codec::Picture shared, plain;
    platform::CaptureMethod sharedMethod, plainMethod;
    ASSERT_TRUE(platform::captureScreen(shared, sharedMethod, true));
    ASSERT_TRUE(platform::captureScreen(plain, plainMethod, false));
    EXPECT_EQ(sharedMethod, platform::CaptureMethod::SharedMemory);
    EXPECT_EQ(plainMethod, platform::CaptureMethod::PlainRequest);
    ASSERT_EQ(shared.width, 1024);
    ASSERT_EQ(shared.height, 768);
    ASSERT_EQ(plain.width, 1024);
    EXPECT_EQ(0, std::memcmp(shared.pixels.get(), plain.pixels.get(), size_t(1024) * 768 * 4));
    for (int32_t y = 0; y < 768; ++y)
        for (int32_t x = 0; x < 1024; ++x) {
            const bool inWindow = x >= 100 && x < 300 && y >= 50 && y < 170;
            const uint8_t expected[4] = {uint8_t(inWindow ? 0xC0 : 0x33), uint8_t(inWindow ? 0x80 : 0x66),
                                         uint8_t(inWindow ? 0x20 : 0x99), 255};
            ASSERT_EQ(0, std::memcmp(at(shared, x, y), expected, 4)) << x << "," << y;
        }

    // Through the exports: the new-RGBA buffer, then the current layer.
    ASSERT_EQ(PLX_ScreenCapture(), 1);
    EXPECT_EQ(PLX_GetNewRGBAWidth(), 1024);
    std::vector<uint8_t> buffer(size_t(1024) * 768 * 4);
    PLX_GetNewRGBA32(buffer.data());
    EXPECT_EQ(0, std::memcmp(buffer.data(), shared.pixels.get(), buffer.size()));
    makeCanvas(320, 200);
    ASSERT_EQ(PLX_ScreenCaptureInto(), 1);
    EXPECT_EQ(pixel(2, 150, 60).r, 0xC000);
    EXPECT_EQ(pixel(2, 10, 10).b, 0x9900);
    EXPECT_EQ(pixel(2, 10, 10).a, 0xFF00);
    XDestroyWindow(d, w);
    XCloseDisplay(d);
}

TEST_F(DesktopX11, RandrResizeAndSettingsChangeRaiseDisplayChanged) {
    EXPECT_EQ(PLX_IsDisplayChanged(), 0);  // starts listening to this display
    ASSERT_TRUE(eventually([] { return platform::displayEventsListening(); }));
    EXPECT_EQ(PLX_IsDisplayChanged(), 0);

    ASSERT_EQ(
        runTool({"xrandr", "--newmode", "800x600_test", "40", "800", "840", "968", "1056", "600", "601", "605", "628"}),
        0);
    ASSERT_EQ(runTool({"xrandr", "--addmode", "screen", "800x600_test"}), 0);
    // Adding a mode is an output change of its own; let it settle before the resize.
    ASSERT_EQ(runTool({"xrandr", "--query"}), 0);
    ASSERT_TRUE(eventually([] { return PLX_IsDisplayChanged() == 0 && PLX_IsDisplayChanged() == 0; }));
    ASSERT_EQ(runTool({"xrandr", "--output", "screen", "--mode", "800x600_test"}), 0);
    EXPECT_TRUE(eventually([] { return PLX_IsDisplayChanged() == 1; }));
    // Reported once: later calls are 0 until the next change.
    EXPECT_TRUE(eventually([] { return PLX_IsDisplayChanged() == 0; }));

    const std::string resources = std::string(::testing::TempDir()) + "/plx_resources_" + std::to_string(getpid());
    writeFileBytes(resources, {'p', 'o', 'l', 'l', 'u', 'x', '.', 't', ':', ' ', '1', '\n'});
    ASSERT_EQ(runTool({"xrdb", "-nocpp", "-merge", resources}), 0);
    EXPECT_TRUE(eventually([] { return PLX_IsDisplayChanged() == 1; }));
    std::remove(resources.c_str());
}

// Other pixel layouts: each channel is read by its mask and widened to 8 bits.
TEST(CaptureConversion, ReadsPixelsByTheVisualMasks) {
    struct Case {
        const char *name;
        platform::PixelLayout layout;
        std::vector<uint8_t> pixel;
        uint8_t r, g, b;
    };
    const Case cases[] = {
        {"32 bpp LSB", {32, false, 0xFF0000, 0xFF00, 0xFF}, {0x30, 0x20, 0x10, 0x00}, 0x10, 0x20, 0x30},
        {"32 bpp MSB", {32, true, 0xFF0000, 0xFF00, 0xFF}, {0x00, 0x10, 0x20, 0x30}, 0x10, 0x20, 0x30},
        {"32 bpp BGR masks", {32, false, 0xFF, 0xFF00, 0xFF0000}, {0x30, 0x20, 0x10, 0x00}, 0x30, 0x20, 0x10},
        {"24 bpp LSB", {24, false, 0xFF0000, 0xFF00, 0xFF}, {0x01, 0x02, 0x03}, 0x03, 0x02, 0x01},
        {"16 bpp 565 white", {16, false, 0xF800, 0x07E0, 0x001F}, {0xFF, 0xFF}, 255, 255, 255},
        {"16 bpp 565 red", {16, false, 0xF800, 0x07E0, 0x001F}, {0x00, 0xF8}, 255, 0, 0},
        {"16 bpp 565 green MSB", {16, true, 0xF800, 0x07E0, 0x001F}, {0x07, 0xE0}, 0, 255, 0},
    };
    for (const Case &c : cases) {
        uint8_t rgba[4] = {};
        ASSERT_TRUE(platform::convertByMasks(c.pixel.data(), c.pixel.size(), 1, 1, c.layout, rgba)) << c.name;
        EXPECT_EQ(rgba[0], c.r) << c.name;
        EXPECT_EQ(rgba[1], c.g) << c.name;
        EXPECT_EQ(rgba[2], c.b) << c.name;
        EXPECT_EQ(rgba[3], 255) << c.name;
    }
    uint8_t out[4];
    const uint8_t in[4] = {};
    EXPECT_FALSE(platform::convertByMasks(in, 4, 1, 1, {12, false, 0xF00, 0xF0, 0xF}, out));
    EXPECT_FALSE(platform::convertByMasks(in, 3, 1, 1, {32, false, 0xFF0000, 0xFF00, 0xFF}, out)) << "short row";
}
