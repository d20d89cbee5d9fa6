// Scanner acquisition through SANE's `test` backend: SANE_CONFIG_DIR points at a folder whose
// dll.conf names only `test`, so no other backend is probed and no daemon is needed.
#include <dlfcn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "export_fixture.h"
#include "platform/scanner.h"

namespace {
// SANE looks up its configuration folders once a process, so the folder stays the same for every
// test; dll.conf itself is read at every start of the library and may change between tests.
const std::string &saneConfigDir() {
    static char made[64] = "/tmp/pollux-sane-XXXXXX";
    static const std::string dir = [] {
        if (!mkdtemp(made)) return std::string();
        // SANE unloads its backends at every sane_exit, and the leak checker cannot see blocks the
        // test backend still points to from its unloaded data: keep the backend loaded instead.
        dlopen("/usr/lib/x86_64-linux-gnu/sane/libsane-test.so.1", RTLD_NOW | RTLD_NODELETE);
        // The folder goes when the test program ends (a plain buffer outlives every destructor).
        std::atexit([] { std::system((std::string("rm -rf '") + made + "'").c_str()); });
        return std::string(made);
    }();
    return dir;
}

// SANE's test backend reads in a thread that it ends with an asynchronous pthread_cancel; under
// AddressSanitizer that can land inside the allocator (its lock stays taken: the leak check at exit
// hangs) or leave the reader's buffer behind. The scans themselves therefore run in the normal
// build only; the frame assembly is checked in both builds with frames made here.
#define SKIP_SCANS_UNDER_SANITIZER()                                                                         \
    do {                                                                                                     \
        if (kSanitizerBuild) GTEST_SKIP() << "the test backend's reader thread is cancelled asynchronously"; \
    } while (0)

class ScannerTest : public ExportTest {
protected:
    void SetUp() override {
        ExportTest::SetUp();
        ASSERT_FALSE(saneConfigDir().empty());
        useBackends("test\n");
        setenv("SANE_CONFIG_DIR", saneConfigDir().c_str(), 1);
        PLX_TwainSetSource(nullptr);
        PLX_TwainSetOption(nullptr, nullptr);
    }
    void TearDown() override {
        PLX_TwainSetSource(nullptr);
        PLX_TwainSetOption(nullptr, nullptr);
        useBackends("test\n");
        ExportTest::TearDown();
    }
    static void useBackends(const std::string &dllConf) {
        writeFileBytes(saneConfigDir() + "/dll.conf", Bytes(dllConf.begin(), dllConf.end()));
    }
    static void options(std::initializer_list<std::pair<const char *, const char *>> list) {
        PLX_TwainSetOption(nullptr, nullptr);
        for (const auto &o : list) ASSERT_EQ(PLX_TwainSetOption(o.first, o.second), 1) << o.first;
    }
    // Acquires and returns the picture (empty when the acquisition failed).
    static Bytes acquire() {
        if (PLX_TwainAcquire() != 1) return {};
        return newRGBA();
    }
};

bool allOpaque(const Bytes &rgba) {
    for (size_t i = 3; i < rgba.size(); i += 4)
        if (rgba[i] != 255) return false;
    return true;
}
bool hasColour(const Bytes &rgba) {
    for (size_t i = 0; i < rgba.size(); i += 4)
        if (rgba[i] != rgba[i + 1] || rgba[i + 1] != rgba[i + 2]) return true;
    return false;
}

TEST_F(ScannerTest, TestBackendIsListedAndChosen) {
    EXPECT_EQ(PLX_IsTwain(), 1);
    EXPECT_EQ(PLX_TwainSelectSource(), 1);
    PLX_TwainSetSource("test:1");
    EXPECT_EQ(PLX_TwainSelectSource(), 1);
    PLX_TwainSetSource("nosuch:0");
    EXPECT_EQ(PLX_TwainSelectSource(), 0);
    EXPECT_EQ(PLX_TwainAcquire(), 0);
}

TEST_F(ScannerTest, ColourPictureAtTwoResolutions) {
    SKIP_SCANS_UNDER_SANITIZER();
    // The backend's resolution is a fixed-point option: it must arrive as 16.16, not as an int.
    options({{"test-picture", "Color pattern"}, {"resolution", "50"}});
    const Bytes low = acquire();
    ASSERT_FALSE(low.empty()) << PLX_GetLastError();
    const int32_t lowW = PLX_GetNewRGBAWidth(), lowH = PLX_GetNewRGBAHeight();
    options({{"test-picture", "Color pattern"}, {"resolution", "100"}});
    const Bytes high = acquire();
    ASSERT_FALSE(high.empty()) << PLX_GetLastError();
    const int32_t highW = PLX_GetNewRGBAWidth(), highH = PLX_GetNewRGBAHeight();
    // The default area is 80 x 100 mm.
    EXPECT_NEAR(highW, 80 / 25.4 * 100, 2);
    EXPECT_NEAR(highH, 100 / 25.4 * 100, 2);
    EXPECT_NEAR(lowW * 2, highW, 2);
    EXPECT_NEAR(lowH * 2, highH, 2);
    EXPECT_TRUE(allOpaque(low));
    EXPECT_TRUE(allOpaque(high));
    // Colour was asked for although the device starts in grey.
    EXPECT_TRUE(hasColour(high));
    EXPECT_TRUE(hasColour(low));
}

TEST_F(ScannerTest, GreyFramesAndSixteenBitSamples) {
    SKIP_SCANS_UNDER_SANITIZER();
    options({{"test-picture", "Color pattern"}, {"resolution", "60"}});
    const Bytes colour8 = acquire();
    ASSERT_FALSE(colour8.empty());
    options({{"mode", "Gray"}, {"test-picture", "Color pattern"}, {"resolution", "60"}});
    const Bytes grey = acquire();
    ASSERT_FALSE(grey.empty()) << PLX_GetLastError();
    EXPECT_EQ(grey.size(), colour8.size());
    EXPECT_FALSE(hasColour(grey));
    EXPECT_TRUE(allOpaque(grey));
    options({{"mode", "Gray"}, {"test-picture", "Solid white"}, {"resolution", "60"}});
    const Bytes white = acquire();
    ASSERT_FALSE(white.empty());
    for (size_t i = 0; i < white.size(); ++i) ASSERT_EQ(white[i], 255) << i;
    // 16-bit samples keep their high byte (the backend draws its pattern differently at 16 bits,
    // so the check is against scanimage's own 16-bit scan of the same device).
    options({{"mode", "Color"}, {"depth", "16"}, {"test-picture", "Color pattern"}, {"resolution", "60"}});
    const Bytes colour16 = acquire();
    ASSERT_FALSE(colour16.empty()) << PLX_GetLastError();
    EXPECT_TRUE(hasColour(colour16));
    if (haveTool("scanimage")) {
        const std::string pnm = path("scan16.pnm");
        ASSERT_EQ(runCommand("SANE_CONFIG_DIR='" + saneConfigDir() +
                             "' scanimage -d test:0 --mode Color --depth 16 "
                             "--test-picture 'Color pattern' --resolution 60 --format=pnm > '" +
                             pnm + "'")
                      .status,
                  0);
        const Bytes file = readFileBytes(pnm);
        // P6, a comment, the size and 65535, then big-endian samples.
        size_t at = 0;
        for (int lines = 0; lines < 4 && at < file.size(); ++at)
            if (file[at] == '\n') ++lines;
        ASSERT_EQ(file.size() - at, colour16.size() / 4 * 3 * 2);
        for (size_t i = 0; i < colour16.size() / 4; ++i)
            for (int c = 0; c < 3; ++c) ASSERT_EQ(colour16[4 * i + c], file[at + 6 * i + 2 * c]) << i;
    }
    // Line art: one bit a sample, black and white only.
    options({{"mode", "Gray"}, {"depth", "1"}, {"test-picture", "Color pattern"}, {"resolution", "60"}});
    const Bytes art = acquire();
    ASSERT_FALSE(art.empty()) << PLX_GetLastError();
    bool black = false, whiteSeen = false;
    for (size_t i = 0; i < art.size(); i += 4) {
        ASSERT_TRUE(art[i] == 0 || art[i] == 255);
        black = black || art[i] == 0, whiteSeen = whiteSeen || art[i] == 255;
    }
    EXPECT_TRUE(black && whiteSeen);
}

TEST_F(ScannerTest, ThreePassAndHandScannerFrames) {
    SKIP_SCANS_UNDER_SANITIZER();
    options({{"test-picture", "Color pattern"}, {"resolution", "60"}});
    const Bytes single = acquire();
    ASSERT_FALSE(single.empty());
    options({{"test-picture", "Color pattern"}, {"resolution", "60"}, {"three-pass", "yes"}});
    const Bytes threePass = acquire();
    ASSERT_FALSE(threePass.empty()) << PLX_GetLastError();
    EXPECT_EQ(threePass, single);
    options(
        {{"test-picture", "Color pattern"}, {"resolution", "60"}, {"three-pass", "yes"}, {"three-pass-order", "BGR"}});
    EXPECT_EQ(acquire(), single);
    // A hand scanner does not know its height in advance.
    options({{"test-picture", "Color pattern"}, {"resolution", "60"}, {"hand-scanner", "yes"}});
    ASSERT_EQ(PLX_TwainAcquire(), 1) << PLX_GetLastError();
    EXPECT_GT(PLX_GetNewRGBAHeight(), 0);
}

// A scan the device breaks off ends with sane_cancel while the test backend's reader thread is
// still writing, and the backend ends that thread with an asynchronous pthread_cancel. When the
// cancel lands inside the C library's allocator the thread keeps the heap lock and the cancelling
// call never returns (here about one try in ten). Such a scan therefore runs in a child process;
// a child that has not finished in ten seconds is ended and the scan tried again. The child's
// exit code is what `run` returns (-1 when it never finished).
int inChildRetryingHangs(int (*run)(const void *), const void *arg) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child < 0) return -1;
        if (child == 0) _exit(run(arg));
        for (int waited = 0; waited < 1000; ++waited) {
            int status = 0;
            if (waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            usleep(10000);
        }
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    return -1;
}

TEST_F(ScannerTest, DeviceErrorsGiveZeroAndKeepTheEarlierPicture) {
    SKIP_SCANS_UNDER_SANITIZER();
    options({{"test-picture", "Solid white"}, {"resolution", "30"}});
    static Bytes earlier;
    earlier = acquire();
    ASSERT_FALSE(earlier.empty());
    for (const char *status : {"SANE_STATUS_JAMMED", "SANE_STATUS_NO_DOCS", "SANE_STATUS_IO_ERROR",
                               "SANE_STATUS_COVER_OPEN", "SANE_STATUS_NO_MEM", "SANE_STATUS_DEVICE_BUSY"}) {
        options({{"test-picture", "Color pattern"}, {"resolution", "40"}, {"read-return-value", status}});
        // Bits of the child's exit code: 1 the result was not 0, 2 the text was not the call's,
        // 4 the earlier picture did not stay.
        const int faults = inChildRetryingHangs(
            [](const void *) {
                PLX_SetLastError("");
                return (PLX_TwainAcquire() != 0 ? 1 : 0) |
                       (std::string(PLX_GetLastError()) != "TwainAcquire Excpt" ? 2 : 0) |
                       (newRGBA() != earlier ? 4 : 0);
            },
            nullptr);
        EXPECT_EQ(faults, 0) << status << " (1 result, 2 text, 4 picture, -1 never finished)";
    }
}

TEST_F(ScannerTest, OptionsTheDeviceRefuses) {
    const std::pair<const char *, const char *> refused[] = {
        {"no-such-option", "1"},        // unknown name
        {"resolution", "fast"},         // not a number
        {"resolution", "1e9"},          // beyond fixed point
        {"source", "Film holder"},      // not in the device's list
        {"mode", "Infrared"},           // not in the device's list
        {"three-pass", "maybe"},        // not a switch value
        {"int-constraint-array", "4"},  // a list option (and inactive)
    };
    for (const auto &o : refused) {
        options({{o.first, o.second}});
        PLX_SetLastError("");
        EXPECT_EQ(PLX_TwainAcquire(), 0) << o.first << "=" << o.second;
        EXPECT_STREQ(PLX_GetLastError(), "TwainAcquire Excpt") << o.first;
    }
    EXPECT_EQ(PLX_TwainSetOption("", "x"), 0);
    EXPECT_EQ(PLX_TwainSetOption("mode", nullptr), 0);
}

TEST_F(ScannerTest, NoDeviceListed) {
    useBackends("");
    EXPECT_EQ(PLX_IsTwain(), 0);
    EXPECT_EQ(PLX_TwainSelectSource(), 0);
    PLX_SetLastError("");
    EXPECT_EQ(PLX_TwainAcquire(), 0);
    EXPECT_STREQ(PLX_GetLastError(), "");  // no scanner is not a failure inside
}

// Frames as devices deliver them, assembled without a device.
TEST(ScanFrames, GreyRgbThreePassDepthsAndLineArt) {
    const int32_t w = 5, h = 2;
    std::string detail;
    {
        const uint8_t grey[] = {0, 10, 20, 30, 40, 0, 0, 0, 50, 60, 70, 80, 90, 0, 0, 0};  // rows padded to 8
        codec::Picture p;
        ASSERT_TRUE(platform::addScanFrame(p, {0, 8, w, 8, h, grey}, detail)) << detail;
        EXPECT_EQ(p.channels, 3);
        EXPECT_EQ(p.row(1)[3 * 4 + 0], 90);
        EXPECT_EQ(p.row(1)[3 * 4 + 2], 90);
    }
    {
        uint16_t rgb16[w * h * 3];
        for (int i = 0; i < w * h * 3; ++i) rgb16[i] = uint16_t(i * 4000 + 0x00FF);
        codec::Picture p;
        ASSERT_TRUE(platform::addScanFrame(p, {1, 16, w, w * 6, h, reinterpret_cast<uint8_t *>(rgb16)}, detail));
        for (int i = 0; i < w * h * 3; ++i) ASSERT_EQ(p.pixels[size_t(i)], uint8_t(rgb16[i] >> 8)) << i;
    }
    {
        // Three passes in the order blue, red, green.
        const uint8_t b[w * h] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, r[w * h] = {11, 12, 13, 14, 15, 16, 17, 18, 19, 20},
                            g[w * h] = {21, 22, 23, 24, 25, 26, 27, 28, 29, 30};
        codec::Picture p;
        ASSERT_TRUE(platform::addScanFrame(p, {4, 8, w, w, h, b}, detail));
        ASSERT_TRUE(platform::addScanFrame(p, {2, 8, w, w, h, r}, detail));
        ASSERT_TRUE(platform::addScanFrame(p, {3, 8, w, w, h, g}, detail));
        for (int i = 0; i < w * h; ++i) {
            EXPECT_EQ(p.pixels[size_t(3 * i)], r[i]);
            EXPECT_EQ(p.pixels[size_t(3 * i + 1)], g[i]);
            EXPECT_EQ(p.pixels[size_t(3 * i + 2)], b[i]);
        }
        // A later pass of another size does not belong to the picture.
        EXPECT_FALSE(platform::addScanFrame(p, {3, 8, w - 1, w, h, g}, detail));
    }
    {
        // Grey line art: a set bit is black.
        const uint8_t art[] = {0b10100000, 0b01010000};
        codec::Picture p;
        ASSERT_TRUE(platform::addScanFrame(p, {0, 1, w, 1, h, art}, detail));
        const uint8_t expected[2][5] = {{0, 255, 0, 255, 255}, {255, 0, 255, 0, 255}};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) EXPECT_EQ(p.row(y)[3 * x], expected[y][x]) << x << "," << y;
    }
    const uint8_t some[64] = {};
    const platform::ScanFrame refused[] = {
        {0, 8, w, w - 1, h, some},       // lines shorter than their pixels
        {0, 12, w, 64, h, some},         // a depth SANE does not have
        {7, 8, w, w, h, some},           // an unknown format
        {0, 8, 0, w, h, some},           // no pixels
        {1, 8, 70000, 210000, 1, some},  // wider than any picture
        {0, 8, w, w, h, nullptr},
    };
    for (const auto &f : refused) {
        codec::Picture p;
        EXPECT_FALSE(platform::addScanFrame(p, f, detail)) << f.format << " " << f.depth << " " << f.pixelsPerLine;
    }
}
}  // namespace
