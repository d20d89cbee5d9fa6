// Scanner acquisition through SANE's `test` backend: SANE_CONFIG_DIR points at a folder whose
// dll.conf names only `test`, so no other backend is probed and no daemon is needed.
#include <cstdlib>

#include "export_fixture.h"

namespace {
// SANE looks up its configuration folders once a process, so the folder stays the same for every
// test; dll.conf itself is read at every start of the library and may change between tests.
const std::string &saneConfigDir() {
    static const std::string dir = [] {
        char pattern[] = "/tmp/pollux-sane-XXXXXX";
        const std::string made = mkdtemp(pattern) ? pattern : "";
        std::atexit([] { std::system(("rm -rf '" + saneConfigDir() + "'").c_str()); });
        return made;
    }();
    return dir;
}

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
        ASSERT_EQ(runCommand("SANE_CONFIG_DIR='" + saneConfigDir() + "' scanimage -d test:0 --mode Color --depth 16 "
                             "--test-picture 'Color pattern' --resolution 60 --format=pnm > '" + pnm + "'")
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
    options({{"test-picture", "Color pattern"}, {"resolution", "60"}});
    const Bytes single = acquire();
    ASSERT_FALSE(single.empty());
    options({{"test-picture", "Color pattern"}, {"resolution", "60"}, {"three-pass", "yes"}});
    const Bytes threePass = acquire();
    ASSERT_FALSE(threePass.empty()) << PLX_GetLastError();
    EXPECT_EQ(threePass, single);
    options({{"test-picture", "Color pattern"}, {"resolution", "60"}, {"three-pass", "yes"}, {"three-pass-order", "BGR"}});
    EXPECT_EQ(acquire(), single);
    // A hand scanner does not know its height in advance.
    options({{"test-picture", "Color pattern"}, {"resolution", "60"}, {"hand-scanner", "yes"}});
    ASSERT_EQ(PLX_TwainAcquire(), 1) << PLX_GetLastError();
    EXPECT_GT(PLX_GetNewRGBAHeight(), 0);
}

TEST_F(ScannerTest, DeviceErrorsGiveZeroAndKeepTheEarlierPicture) {
    options({{"test-picture", "Solid white"}, {"resolution", "30"}});
    const Bytes earlier = acquire();
    ASSERT_FALSE(earlier.empty());
    for (const char *status : {"SANE_STATUS_JAMMED", "SANE_STATUS_NO_DOCS", "SANE_STATUS_IO_ERROR",
                               "SANE_STATUS_COVER_OPEN", "SANE_STATUS_NO_MEM", "SANE_STATUS_DEVICE_BUSY"}) {
        options({{"test-picture", "Color pattern"}, {"resolution", "40"}, {"read-return-value", status}});
        PLX_SetLastError("");
        EXPECT_EQ(PLX_TwainAcquire(), 0) << status;
        EXPECT_STREQ(PLX_GetLastError(), "TwainAcquire Excpt") << status;
        EXPECT_EQ(newRGBA(), earlier) << status;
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
}  // namespace
