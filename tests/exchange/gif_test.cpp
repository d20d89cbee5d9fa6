// Animated GIF recordings read back with giflib (and gifsicle where installed): frames, delays,
// the loop, the global palette and the pixels within the quantiser's error.
#include <gif_lib.h>
#include <sys/resource.h>

#include <csignal>

#include "export_fixture.h"

namespace {
// The pattern at this size has 120 * 80 = 9600 different colours, far more than the 256 a GIF
// colour table can hold.
constexpr int32_t kW = 120, kH = 80;

// `read` stays false unless the whole file was decoded, so tests check it first. The delays,
// framesRGB and localColours vectors run in step, one entry a frame in file order.
struct GifFacts {
    bool read = false;
    int width = 0, height = 0, frames = 0;
    int globalColours = 0;
    std::vector<GifColorType> global;
    bool loopsForever = false;
    std::vector<int> delays;
    std::vector<Bytes> framesRGB;  // each frame through its own colour table
    std::vector<int> localColours;
};

// Decodes the whole file with DGifSlurp and copies out what the tests compare, because closing the
// file frees giflib's colour maps and images.
GifFacts readGif(const std::string &path) {
    GifFacts f;
    int error = 0;
    GifFileType *gif = DGifOpenFileName(path.c_str(), &error);
    if (!gif) return f;
    if (DGifSlurp(gif) != GIF_OK) {
        DGifCloseFile(gif, &error);
        return f;
    }
    f.read = true;
    f.width = gif->SWidth, f.height = gif->SHeight, f.frames = gif->ImageCount;
    if (gif->SColorMap) {
        f.globalColours = gif->SColorMap->ColorCount;
        f.global.assign(gif->SColorMap->Colors, gif->SColorMap->Colors + gif->SColorMap->ColorCount);
    }
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage &image = gif->SavedImages[i];
        for (int e = 0; e < image.ExtensionBlockCount; ++e) {
            const ExtensionBlock &b = image.ExtensionBlocks[e];
            // The looping extension is an application block named by these 11 bytes; giflib keeps
            // the data that follows it as the next block, hence the e + 1 check.
            if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 &&
                std::memcmp(b.Bytes, "NETSCAPE2.0", 11) == 0 && e + 1 < image.ExtensionBlockCount) {
                const ExtensionBlock &loop = image.ExtensionBlocks[e + 1];
                // The three bytes are a 1 and a little-endian repeat count, where 0 means without
                // end.
                f.loopsForever = loop.ByteCount == 3 && loop.Bytes[0] == 1 && loop.Bytes[1] == 0 && loop.Bytes[2] == 0;
            }
        }
        GraphicsControlBlock gcb{};
        // A frame without a graphics control block is recorded as -1, which no stored delay can
        // equal.
        f.delays.push_back(DGifSavedExtensionToGCB(gif, i, &gcb) == GIF_OK ? gcb.DelayTime : -1);
        // A frame's own table takes precedence over the global one, and a local count of 0 marks a
        // frame that has none.
        const ColorMapObject *map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        f.localColours.push_back(image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap->ColorCount : 0);
        // Sized by the frame's own rectangle, not the screen; its offset and any transparent index
        // are ignored.
        Bytes rgb(size_t(image.ImageDesc.Width) * image.ImageDesc.Height * 3);
        for (size_t p = 0; p < rgb.size() / 3; ++p) {
            const GifColorType c = map->Colors[image.RasterBits[p]];
            rgb[3 * p] = c.Red, rgb[3 * p + 1] = c.Green, rgb[3 * p + 2] = c.Blue;
        }
        f.framesRGB.push_back(rgb);
    }
    DGifCloseFile(gif, &error);
    return f;
}

class GifTest : public ExportTest {
protected:
    void TearDown() override {
        // An ASSERT can leave a test with its recording still open, so it is closed here before
        // the base class deletes the directory. Tests that closed it themselves reach this as a
        // second call.
        PLX_CloseGIF();
        ExportTest::TearDown();
    }
};

TEST_F(GifTest, FramesDelaysLoopAndPixelsReadBack) {
    makeCanvas(kW, kH);
    uint8_t palette[1024];
    for (int i = 0; i < 256; ++i)
        palette[4 * i] = uint8_t(i), palette[4 * i + 1] = uint8_t(255 - i), palette[4 * i + 2] = uint8_t(i / 2),
                    palette[4 * i + 3] = 0;
    const std::string p = path("anim.gif");
    PLX_CreateGIF(p.c_str(), 95, palette);
    const Bytes smooth = patternRGB(kW, kH);     // thousands of colours: quantised
    const Bytes blocks = blocksRGB(kW, kH, 40);  // 40 colours: kept exactly
    PLX_WriteGIF_RGB24(smooth.data(), kW, kH);
    PLX_WriteGIF_RGB24(blocks.data(), kW, kH);
    const Bytes other = patternRGB(kW - 1, kH);
    PLX_WriteGIF_RGB24(other.data(), kW - 1, kH);  // another size: ignored
    PLX_WriteGIF_RGB24(smooth.data(), kW, kH);
    PLX_CloseGIF();

    const GifFacts f = readGif(p);
    ASSERT_TRUE(f.read);
    EXPECT_EQ(f.width, kW);
    EXPECT_EQ(f.height, kH);
    // Four frames were written and the one 119 pixels wide was dropped. Stopping here on a wrong
    // count also protects the indexing of framesRGB below.
    ASSERT_EQ(f.frames, 3);
    EXPECT_TRUE(f.loopsForever);
    for (int d : f.delays) EXPECT_EQ(d, 9);  // 95 ms: 9 hundredths
    // The global palette is the host's, entries blue, green, red, reserved.
    ASSERT_EQ(f.globalColours, 256);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(f.global[i].Blue, palette[4 * i]) << i;
        EXPECT_EQ(f.global[i].Green, palette[4 * i + 1]) << i;
        EXPECT_EQ(f.global[i].Red, palette[4 * i + 2]) << i;
    }
    // Every frame carries its own palette.
    for (int c : f.localColours) EXPECT_GT(c, 0);
    // Index 1 is the block picture: its 40 colours fit into one table, so no byte may change.
    EXPECT_EQ(f.framesRGB[1], blocks);
    EXPECT_LE(maxDifference(f.framesRGB[0], smooth), 24);
    EXPECT_LT(meanDifference(f.framesRGB[0], smooth), 4.0);
    // The same picture must quantise the same way again, even after a frame with quite different
    // colours.
    EXPECT_EQ(f.framesRGB[2], f.framesRGB[0]);

    if (haveTool("gifsicle")) {
        const CommandResult info = runCommand("gifsicle --info '" + p + "'");
        EXPECT_EQ(info.status, 0);
        EXPECT_NE(info.output.find("3 images"), std::string::npos) << info.output;
        EXPECT_NE(info.output.find("loop forever"), std::string::npos) << info.output;
        EXPECT_NE(info.output.find("delay 0.09s"), std::string::npos) << info.output;
        EXPECT_NE(info.output.find("global color table [256]"), std::string::npos) << info.output;
    }
}

TEST_F(GifTest, DelaysCountHundredths) {
    makeCanvas(kW, kH);
    const Bytes frame = blocksRGB(kW, kH, 8);
    // Milliseconds are divided by 10 and cut, not rounded, so 95 gives 9 and 9 gives 0. Negative
    // times become 0, and 1000000 ms would be 100000 hundredths, so it stops at 65535, the largest
    // value of the 16-bit field.
    const struct {
        int32_t ms, hundredths;
    } cases[] = {{95, 9}, {100, 10}, {0, 0}, {9, 0}, {2000, 200}, {-50, 0}, {1000000, 65535}};
    for (const auto &c : cases) {
        const std::string p = path("delay" + std::to_string(c.ms) + ".gif");
        PLX_CreateGIF(p.c_str(), c.ms, nullptr);
        PLX_WriteGIF_RGB24(frame.data(), kW, kH);
        PLX_CloseGIF();
        const GifFacts f = readGif(p);
        ASSERT_TRUE(f.read) << c.ms;
        ASSERT_EQ(f.frames, 1);
        EXPECT_EQ(f.delays[0], c.hundredths) << c.ms << " ms";
        // Without a palette from the host the global table is black.
        EXPECT_EQ(f.global[17].Red + f.global[17].Green + f.global[17].Blue, 0);
    }
}

TEST_F(GifTest, FailedFrameSetsTheErrorText) {
    makeCanvas(400, 300);
    // A GIF is written to regular files only; a file size limit makes the frame's write fail.
    const std::string p = path("full.gif");
    PLX_CreateGIF(p.c_str(), 100, nullptr);
    const Bytes frame = patternRGB(400, 300);
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    // Passing the size limit raises SIGXFSZ, which by default ends the process; ignored, it lets
    // the write fail with an error instead. This has to come before the limit is lowered.
    void (*previous)(int) = signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    // Only the soft limit drops, because an unprivileged process could not raise a lowered hard
    // limit again.
    small.rlim_cur = 2048;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    PLX_SetLastError("");
    PLX_WriteGIF_RGB24(frame.data(), 400, 300);
    // The limit covers every file the process writes, so it is lifted before any check can report
    // or leave the test, and before the signal handler is put back.
    setrlimit(RLIMIT_FSIZE, &before);
    signal(SIGXFSZ, previous);
    EXPECT_STREQ(PLX_GetLastError(), "WriteGIF_RGB24 Excpt");
    PLX_CloseGIF();
    // Frames without an open GIF do nothing.
    PLX_SetLastError("");
    // The recording was closed just above, so this call must leave the cleared error text
    // untouched.
    PLX_WriteGIF_RGB24(frame.data(), 400, 300);
    EXPECT_STREQ(PLX_GetLastError(), "");
}
}  // namespace
