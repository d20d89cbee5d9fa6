// The image brush calls when the engine's heap refuses the picture they make: each leaves its own
// last-error text, holds no half-made picture and leaves the blend buffer as it was.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "brush/image_brush.h"
#include "brush_fixture.h"

namespace {

// Runs each picture-making call twice: first while a hook refuses one allocation size, then with
// the hook gone. The fixture resets the shared image brush state around the tests, and the loop
// resets it again for every case, so no picture carries over. A case holds its preparation, the
// size to refuse, the call, the expected error text and a predicate that is true while the result
// is absent. That predicate must hold after the refusal and fail after the retry.
class ImageBrushAllocation : public BrushTest {
protected:
    void SetUp() override {
        BrushTest::SetUp();
        imageBrushState() = ImageBrushState{};
        makeCanvas(16, 16);
        plainTool(8);
    }
    void TearDown() override {
        imageBrushState() = ImageBrushState{};
        PLX_SetLastError("");
        BrushTest::TearDown();
    }
    static ImageBrushState &brush() { return imageBrushState(); }
    static std::vector<uint8_t> picture(int32_t w, int32_t h) {
        std::vector<uint8_t> out(size_t(w) * h * 4);
        for (size_t i = 0; i < out.size(); ++i) out[i] = uint8_t(i * 13 + 1);
        return out;
    }
    static void fillBlend(Pixel64 value) {
        for (int32_t y = 0; y < canvas().maxBrushSize; ++y)
            for (int32_t x = 0; x < canvas().maxBrushSize; ++x) blendAt(y, x) = value;
    }
    static std::vector<Pixel64> blend() {
        std::vector<Pixel64> out;
        for (int32_t y = 0; y < canvas().maxBrushSize; ++y)
            for (int32_t x = 0; x < canvas().maxBrushSize; ++x) out.push_back(blendAt(y, x));
        return out;
    }
};

TEST_F(ImageBrushAllocation, ARefusedPictureLeavesTheCallsTextAndNoPicture) {
    // Pictures of Pixel64 (8 bytes a pixel) at the 8-pixel brush, of a 6 x 5 picture, of a 10 x 5
    // strip; the rotation's RGBA32 buffers at the brush.
    constexpr size_t kBrush64 = 8 * 8 * 8, kPicture64 = 6 * 5 * 8, kStrip64 = 10 * 5 * 8, kBrush32 = 8 * 8 * 4;
    const std::vector<uint8_t> small = picture(6, 5);
    const std::string smallFile = writePng("small", small, 6, 5);
    const std::string stripFile = writePng("strip", picture(10, 5), 10, 5);
    auto loadSmall = [&] { PLX_LoadImageBrushFromRGBA32(small.data(), 6, 5); };
    // The "from RGBA32" case fills a brush before its load is refused, so there this also demands
    // that the earlier picture is gone, not kept.
    auto noImage = [] { return !brush().brushImage && brush().brushImageWidth == 0; };
    const struct Case {
        const char *what;
        std::function<void()> setUp;
        size_t refusedBytes;
        std::function<void()> call;
        const char *text;
        std::function<bool()> leftAsItShould;
    } cases[] = {
        {"from RGBA32", [] { PLX_FillImageBrush(1, 2, 3); }, kPicture64, loadSmall, "LoadImageBrushFromRGBA32 Excpt",
         noImage},
        {"from a file", [] {}, kPicture64, [&] { PLX_LoadImageBrush(smallFile.c_str()); }, "LoadImageBrush Excpt",
         noImage},
        {"strip", [] {}, kStrip64, [&] { PLX_LoadImageBrushArray(stripFile.c_str()); }, "LoadImageBrushArray Excpt",
         [] { return !brush().brushStrip && brush().stripFrames == 0; }},
        {"fill", [] {}, kBrush64, [] { PLX_FillImageBrush(1, 2, 3); }, "FillImageBrush Excpt", noImage},
        {"colour without a picture", [] {}, kBrush64, [] { PLX_ColorImageBrush(1, 2, 3); }, "ColorImageBrush Excpt",
         noImage},
        {"copy to", [] {}, kBrush64, [] { PLX_CopyToImageBrush(); }, "CopyToImageBrush Excpt", noImage},
        {"size", loadSmall, kBrush64, [] { PLX_SizeImageBrush(); }, "SizeImageBrush Excpt",
         [] { return !brush().sizedImage; }},
        {"copy from, sized first", loadSmall, kBrush64, [] { PLX_CopyFromImageBrush(0); }, "SizeImageBrush Excpt",
         [] { return !brush().sizedImage; }},
        {"rotate",
         [&] {
             // Runs before the hook is installed, so the sized picture exists and the refusal
             // falls on the rotation's own 256-byte buffers.
             loadSmall();
             PLX_SizeImageBrush();
         },
         kBrush32, [] { PLX_RotateImageBrush(30); }, "RotateImageBrush Excpt",
         [] { return !brush().rotatePrepared && !brush().rotateSource; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        imageBrushState() = ImageBrushState{};
        fillBlend(Pixel64{100, 200, 300, 400});
        c.setUp();
        // Taken after the preparation, so a difference can come from the refused call alone.
        const std::vector<Pixel64> blendBefore = blend();
        // A marker text: a call that failed without setting its own message would leave "before"
        // here and be caught.
        PLX_SetLastError("before");
        // The hook goes by byte count alone, so the sizes must differ from the preparation's
        // needs: 6 x 5 pixels of 8 bytes are 240, the brush square 512, the strip 400.
        setAllocationFailureHookForTesting([&c](size_t bytes) { return bytes == c.refusedBytes; });
        c.call();
        // Left installed, the hook would refuse the same size again in the second call.
        setAllocationFailureHookForTesting(nullptr);
        EXPECT_STREQ(PLX_GetLastError(), c.text);
        EXPECT_TRUE(c.leftAsItShould());
        EXPECT_EQ(blend(), blendBefore);
        // With the memory back the call succeeds and leaves no text.
        PLX_SetLastError("");
        c.call();
        EXPECT_STREQ(PLX_GetLastError(), "");
        // The predicate describes absence, so it must turn false now. This also proves that it can
        // fail, which gives the check after the refusal its meaning.
        EXPECT_FALSE(c.leftAsItShould());
    }
}

}  // namespace
