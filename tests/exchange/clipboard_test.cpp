// The clipboard against a real X server and a second program (xclip): copies the engine makes are
// read by xclip byte for byte, pictures xclip offers are pasted, large pictures go in INCR chunks
// both ways, and the bitmap carries the alpha convention.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "canvas_fixture.h"
#include "platform/clipboard.h"
#include "platform/clipboard_formats.h"
#include "platform/codecs/codec.h"
#include "xvfb_server.h"

using namespace desktop_test;

namespace {
std::vector<uint8_t> noisePicture(int32_t width, int32_t height, uint32_t seed, bool varyAlpha) {
    std::mt19937 random(seed);
    std::vector<uint8_t> p(size_t(width) * height * 4);
    for (size_t i = 0; i < p.size(); ++i) p[i] = uint8_t(random());
    if (!varyAlpha)
        for (size_t i = 3; i < p.size(); i += 4) p[i] = 255;
    return p;
}

std::vector<uint8_t> gradientPicture(int32_t width, int32_t height) {
    std::vector<uint8_t> p(size_t(width) * height * 4);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint8_t *q = &p[(size_t(y) * width + x) * 4];
            q[0] = uint8_t(x * 3), q[1] = uint8_t(y * 5), q[2] = uint8_t(x + y), q[3] = uint8_t(40 + (x * y) % 200);
        }
    return p;
}

std::vector<uint8_t> pictureBytes(const codec::Picture &p) {
    return {p.pixels.get(), p.pixels.get() + size_t(p.width) * p.height * 4};
}

std::string tempPath(const char *name) {
    return std::string(::testing::TempDir()) + "/plx_clip_" + std::to_string(getpid()) + "_" + name;
}

// xclip serving one file as the clipboard owner until one transfer is done (or it is ended).
class XclipOffer {
public:
    XclipOffer(const std::string &path, const char *type) {
        pid_ = spawnProcess(
            {"timeout", "30", "xclip", "-quiet", "-loops", "1", "-selection", "clipboard", "-t", type, "-i", path});
    }
    ~XclipOffer() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status;
        waitpid(pid_, &status, 0);
    }
    bool started() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
};

bool clipboardHasOwner() {
    Display *d = XOpenDisplay(nullptr);
    if (!d) return false;
    const bool owned = XGetSelectionOwner(d, XInternAtom(d, "CLIPBOARD", False)) != 0;
    XCloseDisplay(d);
    return owned;
}
}  // namespace

class ClipboardX11 : public CanvasTest {
protected:
    void SetUp() override {
        CanvasTest::SetUp();
        if (!server_.running()) GTEST_SKIP() << "Xvfb could not start";
    }
    void TearDown() override {
        platform::stopClipboardOwner();
        CanvasTest::TearDown();
    }

    // Reads the clipboard in a format through xclip.
    std::vector<uint8_t> xclipRead(const char *type) {
        const std::string out = tempPath("out");
        EXPECT_EQ(runTool({"xclip", "-selection", "clipboard", "-t", type, "-o"}, out.c_str()), 0) << type;
        std::vector<uint8_t> bytes = readFileBytes(out);
        std::remove(out.c_str());
        return bytes;
    }

    // Makes xclip own the clipboard with the file, waits until it does, and pastes it.
    void offerAndPaste(const std::vector<uint8_t> &file, const char *type) {
        const std::string path = tempPath("in");
        writeFileBytes(path, file);
        XclipOffer offer(path, type);
        ASSERT_TRUE(offer.started());
        ASSERT_TRUE(eventually([] { return clipboardHasOwner() && !platform::engineOwnsClipboard(); }));
        ASSERT_EQ(PLX_FromClipboard(), 1) << type;
        std::remove(path.c_str());
    }

    std::vector<uint8_t> newRGBA() {
        std::vector<uint8_t> p(size_t(PLX_GetNewRGBAWidth()) * PLX_GetNewRGBAHeight() * 4);
        PLX_GetNewRGBA32(p.data());
        return p;
    }

    XvfbServer server_;
};

TEST_F(ClipboardX11, EngineCopyIsReadByXclipAsPngAndBmp) {
    const int32_t w = 61, h = 37;
    std::vector<uint8_t> picture = gradientPicture(w, h);
    std::vector<uint8_t> copy = picture;
    PLX_RGBA32ToClipboardRect(copy.data(), 0, 0, w, h, 0);
    ASSERT_TRUE(platform::engineOwnsClipboard());

    const std::vector<uint8_t> targets = xclipRead("TARGETS");
    const std::string listed(targets.begin(), targets.end());
    EXPECT_NE(listed.find("image/png"), std::string::npos) << listed;
    EXPECT_NE(listed.find("image/bmp"), std::string::npos) << listed;
    EXPECT_NE(listed.find("TIMESTAMP"), std::string::npos) << listed;

    const std::vector<uint8_t> png = xclipRead("image/png");
    codec::Picture decoded;
    ASSERT_TRUE(codec::decodePNG(png.data(), png.size(), decoded));
    ASSERT_EQ(decoded.width, w);
    ASSERT_EQ(decoded.height, h);
    EXPECT_EQ(pictureBytes(decoded), picture);

    // The bitmap is exactly the engine's own encoding of the picture (mixed alpha stays as it is).
    EXPECT_EQ(xclipRead("image/bmp"), platform::encodeDIB32(picture.data(), w, h));
}

TEST_F(ClipboardX11, WholeLayerCopyKeepsItsAlphaInTheBitmap) {
    makeCanvas(40, 30);
    fill(2, Pixel64{0x1200, 0x3400, 0x5600, 0xFF00});
    PLX_ToClipboard(0);
    const std::vector<uint8_t> bmp = xclipRead("image/bmp");
    ASSERT_EQ(bmp.size(), 54u + 40 * 30 * 4);
    for (size_t i = 54; i < bmp.size(); i += 4) {
        ASSERT_EQ(bmp[i], 0x56);
        ASSERT_EQ(bmp[i + 3], 0xFF) << "no alpha convention for the whole layer";
    }
}

// The alpha bytes the bitmap carries for host pictures (the PNG always keeps the true alpha).
struct AlphaCase {
    const char *name;
    std::vector<uint8_t> alphas;    // of a 2 x 2 picture
    std::vector<uint8_t> expected;  // in the bitmap, top row first
};

TEST_F(ClipboardX11, AlphaConventionOnTheOutgoingBitmap) {
    const AlphaCase cases[] = {
        {"all opaque", {255, 255, 255, 255}, {0, 0, 0, 0}},
        {"all transparent", {0, 0, 0, 0}, {1, 0, 0, 0}},
        {"mixed", {0, 255, 128, 255}, {0, 255, 128, 255}},
        {"both ends only", {0, 255, 255, 0}, {0, 255, 255, 0}},
    };
    for (const AlphaCase &c : cases) {
        std::vector<uint8_t> picture(16, 90);
        for (int i = 0; i < 4; ++i) picture[4 * i + 3] = c.alphas[size_t(i)];
        const std::vector<uint8_t> original = picture;
        PLX_RGBA32ToClipboardRect(picture.data(), 0, 0, 2, 2, 0);
        // The host's buffer is changed in place.
        for (int i = 0; i < 4; ++i) EXPECT_EQ(picture[4 * i + 3], c.expected[size_t(i)]) << c.name;
        const std::vector<uint8_t> bmp = xclipRead("image/bmp");
        ASSERT_EQ(bmp.size(), 54u + 16) << c.name;
        // Bottom row first in the file.
        const int order[4] = {2, 3, 0, 1};
        for (int i = 0; i < 4; ++i) EXPECT_EQ(bmp[54 + 4 * i + 3], c.expected[size_t(order[i])]) << c.name;
        const std::vector<uint8_t> png = xclipRead("image/png");
        codec::Picture decoded;
        ASSERT_TRUE(codec::decodePNG(png.data(), png.size(), decoded));
        EXPECT_EQ(pictureBytes(decoded), original) << c.name;
    }
}

TEST_F(ClipboardX11, PastesWhatXclipOffersAsPngAndBmp) {
    const int32_t w = 23, h = 17;
    const std::vector<uint8_t> picture = gradientPicture(w, h);
    std::vector<uint8_t> png = platform::encodeFastPNG(picture.data(), w, h);
    offerAndPaste(png, "image/png");
    EXPECT_EQ(PLX_GetNewRGBAWidth(), w);
    EXPECT_EQ(PLX_GetNewRGBAHeight(), h);
    EXPECT_EQ(newRGBA(), picture);

    // Only a bitmap offered: the engine falls back to it. All alpha bytes 0 means opaque.
    std::vector<uint8_t> zeroAlpha = picture;
    for (size_t i = 3; i < zeroAlpha.size(); i += 4) zeroAlpha[i] = 0;
    offerAndPaste(platform::encodeDIB32(zeroAlpha.data(), w, h), "image/bmp");
    std::vector<uint8_t> opaque = picture;
    for (size_t i = 3; i < opaque.size(); i += 4) opaque[i] = 255;
    EXPECT_EQ(newRGBA(), opaque);

    // A bitmap with some alpha keeps it.
    offerAndPaste(platform::encodeDIB32(picture.data(), w, h), "image/bmp");
    EXPECT_EQ(newRGBA(), picture);
}

TEST_F(ClipboardX11, LargePicturesTravelInIncrChunksBothWays) {
    // Noise does not compress: the PNG is well above the largest single request.
    const int32_t w = 900, h = 800;
    std::vector<uint8_t> picture = noisePicture(w, h, 7, true);
    picture[3] = 17;  // mixed alpha for sure
    std::vector<uint8_t> copy = picture;
    PLX_RGBA32ToClipboardRect(copy.data(), 0, 0, w, h, 0);
    const std::vector<uint8_t> png = xclipRead("image/png");
    ASSERT_GT(png.size(), 4 * platform::clipboardChunkBytes());
    codec::Picture decoded;
    ASSERT_TRUE(codec::decodePNG(png.data(), png.size(), decoded));
    EXPECT_EQ(pictureBytes(decoded), picture);
    const std::vector<uint8_t> bmp = xclipRead("image/bmp");
    EXPECT_EQ(bmp, platform::encodeDIB32(picture.data(), w, h));
    platform::stopClipboardOwner();

    // xclip sends a picture this size in INCR chunks as well; the reader reassembles them.
    const std::vector<uint8_t> other = noisePicture(w, h, 11, true);
    const std::vector<uint8_t> otherPNG = platform::encodeFastPNG(other.data(), w, h);
    const std::string path = tempPath("big");
    writeFileBytes(path, otherPNG);
    {
        XclipOffer offer(path, "image/png");
        ASSERT_TRUE(eventually([] { return clipboardHasOwner() && !platform::engineOwnsClipboard(); }));
        const platform::ClipboardPicture clip = platform::readClipboardPicture();
        EXPECT_EQ(clip.format, platform::ClipboardFormat::PNG);
        EXPECT_GT(clip.chunks, 1u) << "xclip sent it in one piece";
        EXPECT_EQ(clip.bytes, otherPNG);
    }
    offerAndPaste(otherPNG, "image/png");
    EXPECT_EQ(newRGBA(), other);
    std::remove(path.c_str());
}

TEST_F(ClipboardX11, SelfPasteAndFlip) {
    const int32_t w = 5, h = 3;
    std::vector<uint8_t> picture = gradientPicture(w, h);
    std::vector<uint8_t> copy = picture;
    PLX_RGBA32ToClipboardRect(copy.data(), 0, 0, w, h, 0);
    ASSERT_EQ(PLX_FromClipboard(), 1);
    EXPECT_EQ(newRGBA(), picture);

    PLX_ClipboardFlip(1);
    EXPECT_EQ(PLX_GetNewRGBAWidth(), w);
    ASSERT_EQ(PLX_FromClipboard(), 1);
    std::vector<uint8_t> mirrored = newRGBA();
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            for (int k = 0; k < 4; ++k)
                ASSERT_EQ(mirrored[(size_t(y) * w + x) * 4 + k], picture[(size_t(y) * w + (w - 1 - x)) * 4 + k]);

    PLX_ClipboardFlip(1);  // back
    PLX_ClipboardFlip(0);
    ASSERT_EQ(PLX_FromClipboard(), 1);
    std::vector<uint8_t> flipped = newRGBA();
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w * 4; ++x)
            ASSERT_EQ(flipped[size_t(y) * w * 4 + x], picture[size_t(h - 1 - y) * w * 4 + x]);
}

TEST_F(ClipboardX11, AnotherOwnerTakesTheClipboardAway) {
    std::vector<uint8_t> picture = gradientPicture(4, 4);
    PLX_RGBA32ToClipboardRect(picture.data(), 0, 0, 4, 4, 0);
    ASSERT_TRUE(platform::engineOwnsClipboard());
    const std::vector<uint8_t> other = gradientPicture(6, 2);
    offerAndPaste(platform::encodeFastPNG(other.data(), 6, 2), "image/png");
    EXPECT_FALSE(platform::engineOwnsClipboard());
    EXPECT_EQ(PLX_GetNewRGBAWidth(), 6);
}
