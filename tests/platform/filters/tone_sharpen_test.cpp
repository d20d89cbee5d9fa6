// Tone, colour, sharpening and detail: identities, alpha kept, and reference values.
#include "filter_fixture.h"
#include "platform/filters/sharpen.h"
#include "platform/filters/tone.h"

namespace filter_test {
namespace {

namespace pf = platform::filters;

// Fills every pixel with one colour. The default alpha of 200 is neither clear nor opaque, so a
// routine that overwrites alpha with 0 or 255 is noticed.
Image solid(int32_t w, int32_t h, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 200) {
    Image img(w, h, 4);
    for (size_t i = 0; i < img.bytes.size(); i += 4)
        img.bytes[i] = r, img.bytes[i + 1] = g, img.bytes[i + 2] = b, img.bytes[i + 3] = a;
    return img;
}

TEST(ToneAndColour, EveryRoutineKeepsAlphaAndIdentitiesLeaveThePicture) {
    // An identity case must return the picture byte for byte; the others must change at least some
    // colour. Both kinds must keep alpha.
    struct Case {
        const char *name;
        std::function<bool(const Picture &)> run;
        bool identity;
    };
    // The lambdas take the view by value, but it still refers to the caller's pixels, so each
    // routine edits the picture in place.
    const std::vector<Case> cases = {
        {"brightness/contrast 0", [](auto p) { return pf::adjustBrightnessContrast(p, 0, 0); }, true},
        {"gamma 1", [](auto p) { return pf::adjustGamma(p, 1.0); }, true},
        {"saturation 1", [](auto p) { return pf::modifySaturation(p, 1.0); }, true},
        {"vibrance 0", [](auto p) { return pf::vibrance(p, 0); }, true},
        {"colour balance neutral", [](auto p) { return pf::adjustColorBalance(p, 50, 50, 50, 0, true, false, true); },
         true},
        {"solarize 255", [](auto p) { return pf::solarize(p, 255); }, true},
        {"tint strength 0", [](auto p) { return pf::adjustTint(p, 120, 0.0); }, true},
        {"brightness/contrast", [](auto p) { return pf::adjustBrightnessContrast(p, -0.2, 0.5); }, false},
        {"gamma", [](auto p) { return pf::adjustGamma(p, 0.5); }, false},
        {"equalize", [](auto p) { return pf::brightnessHistogramEqualize(p, 0, 255); }, false},
        {"stretch", [](auto p) { return pf::brightnessHistogramStretch(p, 10, 10); }, false},
        {"channel equalize", [](auto p) { return pf::channelHistogramEqualize(p, 20, 230); }, false},
        {"hsl stretch", [](auto p) { return pf::hslHistogramStretch(p, 10, 10); }, false},
        {"colour balance", [](auto p) { return pf::adjustColorBalance(p, 90, 50, 10, 0, false, false, false); }, false},
        {"duotone", [](auto p) { return pf::duotone(p, 30, 90, 200); }, false},
        {"vibrance", [](auto p) { return pf::vibrance(p, -8); }, false},
        {"saturation", [](auto p) { return pf::modifySaturation(p, 0.0); }, false},
        {"invert", [](auto p) { return pf::invert(p); }, false},
        {"posterize", [](auto p) { return pf::posterize(p, 3); }, false},
        {"solarize", [](auto p) { return pf::solarize(p, 100); }, false},
        {"threshold", [](auto p) { return pf::threshold(p, 100, 255); }, false},
        {"tint", [](auto p) { return pf::adjustTint(p, -90); }, false},
        {"contrast mask", [](auto p) { return pf::contrastMask(p, 5, true); }, false},
        {"local enhancement", [](auto p) { return pf::localHistogramEnhancement(p, 128, 60, 4, 1.0, 0.0, 2.0, 1); },
         false},
    };
    const Image source = samplePicture(36, 28, 4);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, since the routines overwrite their input and the changes
        // would otherwise add up.
        Image img = source;
        ASSERT_TRUE(c.run(img.view()));
        EXPECT_TRUE(alphaEqual(img, source));
        if (c.identity) {
            EXPECT_TRUE(img == source);
        } else {
            EXPECT_TRUE(coloursDiffer(img, source));
        }
    }
}

TEST(ToneAndColour, ReferenceValues) {
    Image img = solid(4, 4, 255, 0, 0);
    Image grey(4, 4, 1);
    ASSERT_TRUE(pf::toGrey(img.cview(), grey.view()));
    EXPECT_EQ(*grey.at(1, 1), 76);  // 0.299 x 255
    // Writes the grey level into the colour channels alone; the alpha of 200 checked below is the
    // one img already had.
    ASSERT_TRUE(pf::spreadGrey(grey.cview(), img.view()));
    EXPECT_EQ(img.at(2, 2)[0], 76);
    EXPECT_EQ(img.at(2, 2)[2], 76);
    EXPECT_EQ(img.at(2, 2)[3], 200);

    Image twice = samplePicture(10, 10, 3);
    const Image before = twice;
    ASSERT_TRUE(pf::invert(twice.view()));
    ASSERT_TRUE(pf::invert(twice.view()));
    EXPECT_TRUE(twice == before);

    // Threshold: brightness 100 is inside 50..150, 200 is not.
    Image t = solid(2, 1, 100, 100, 100);
    // Three bytes cover the colours and leave alpha at 200.
    std::memset(t.at(1, 0), 200, 3);
    ASSERT_TRUE(pf::threshold(t.view(), 50, 150));
    EXPECT_EQ(t.at(0, 0)[0], 255);
    EXPECT_EQ(t.at(1, 0)[0], 0);

    // Posterize to two levels; solarize inverts above the threshold only.
    Image p = solid(2, 1, 100, 130, 250);
    // With two levels the choices are 0 and 255: 100 lies below the middle and drops to 0, 130
    // lies above it and rises to 255.
    ASSERT_TRUE(pf::posterize(p.view(), 2));
    EXPECT_EQ(p.at(0, 0)[0], 0);
    EXPECT_EQ(p.at(0, 0)[1], 255);
    Image s = solid(1, 1, 100, 130, 250);
    // 100 is under 128 and stays; 130 is over it and becomes 255 - 130 = 125.
    ASSERT_TRUE(pf::solarize(s.view(), 128));
    EXPECT_EQ(s.at(0, 0)[0], 100);
    EXPECT_EQ(s.at(0, 0)[1], 125);

    // Duotone keeps black and white and puts the colour at middle grey.
    Image d = solid(3, 1, 0, 0, 0);
    std::memset(d.at(1, 0), 128, 3);
    std::memset(d.at(2, 0), 255, 3);
    // The three pixels are black, middle grey and white. At 128 the result is the given colour
    // itself, so red reads 200 and blue 50, while white still has full green.
    ASSERT_TRUE(pf::duotone(d.view(), 200, 100, 50));
    EXPECT_EQ(d.at(0, 0)[0], 0);
    EXPECT_EQ(d.at(1, 0)[0], 200);
    EXPECT_EQ(d.at(1, 0)[2], 50);
    EXPECT_EQ(d.at(2, 0)[1], 255);

    // Equalising two levels spreads them to the ends of the range.
    Image e = solid(2, 2, 60, 60, 60);
    std::memset(e.at(1, 1), 90, 3);
    // Three pixels are at 60 and one at 90. Scaling the plain running count, 3 of 4, would put 60
    // at level 191; reaching 0 needs the count of the lowest level taken off first.
    ASSERT_TRUE(pf::brightnessHistogramEqualize(e.view(), 0, 255));
    EXPECT_EQ(e.at(0, 0)[0], 0);
    EXPECT_EQ(e.at(1, 1)[0], 255);

    // Saturation 0 greys; gamma 2 of 64 is 255 sqrt(64 / 255) = 127.7.
    Image g = solid(1, 1, 200, 100, 0);
    ASSERT_TRUE(pf::modifySaturation(g.view(), 0.0));
    // Checks that the channels meet, not which grey they meet at.
    EXPECT_EQ(g.at(0, 0)[0], g.at(0, 0)[2]);
    Image gm = solid(1, 1, 64, 64, 64);
    ASSERT_TRUE(pf::adjustGamma(gm.view(), 2.0));
    // 127.7 has to be rounded; cutting it off would give 127.
    EXPECT_EQ(gm.at(0, 0)[0], 128);

    // Mean and deviation of a half-black, half-white picture.
    Image half(4, 2, 1);
    // Sets the second row to white, four of the eight pixels.
    std::memset(half.at(0, 1), 255, 4);
    double mean = 0, deviation = 0;
    ASSERT_TRUE(pf::imageMean(half.cview(), mean));
    // Each pixel lies 127.5 from the mean, so the deviation is 127.5 when the squares are divided
    // by all 8 pixels. Dividing by 7 would give about 136.3.
    ASSERT_TRUE(pf::imageStandardDeviation(half.cview(), mean, deviation));
    EXPECT_DOUBLE_EQ(mean, 127.5);
    EXPECT_DOUBLE_EQ(deviation, 127.5);
}

TEST(SharpenAndDetail, FlatPicturesStayFlatAndEdgesGetSteeper) {
    // One flat colour with three different channels, so a mix-up between channels would show as
    // well.
    const Image flat = solid(24, 18, 120, 60, 200, 255);
    const Image busy = samplePicture(24, 18, 4, true);
    struct Case {
        const char *name;
        Routine run;
    };
    const std::vector<Case> cases = {
        {"sharpen", [](auto s, auto t) { return pf::sharpen(s, t, 60); }},
        {"sharpenMore", [](auto s, auto t) { return pf::sharpenMore(s, t, 2, 0.8); }},
        {"unsharp", [](auto s, auto t) { return pf::unsharpMask(s, t, 0, 1.5, 1.2, 3); }},
        {"adaptive unsharp", [](auto s, auto t) { return pf::adaptiveUnsharpMask(s, t, 0, 2.0); }},
        {"detail", [](auto s, auto t) { return pf::enhanceDetails(s, t, 20, 60); }},
        {"tone mapping", [](auto s, auto t) { return pf::toneMapping(s, t, 100, 20, 0.5); }},
        {"watercolour", [](auto s, auto t) { return pf::watercolorTint(s, t, 1.0); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Image out(24, 18, 4);
        ASSERT_TRUE(c.run(busy.cview(), out.view()));
        EXPECT_TRUE(alphaEqual(out, busy));
        EXPECT_TRUE(coloursDiffer(out, busy));
        // These three are held to the alpha and change checks alone; the test does not ask them to
        // return a flat picture unchanged.
        if (std::string(c.name) == "tone mapping" || std::string(c.name) == "watercolour" ||
            std::string(c.name) == "detail")
            continue;
        ASSERT_TRUE(c.run(flat.cview(), out.view()));
        // out still holds the result for the busy picture, so equality also shows that every pixel
        // was written again.
        EXPECT_TRUE(out == flat);
    }
    // An edge from 100 to 150: sharpening overshoots on both sides.
    Image edge(12, 3, 1, 100);
    // Columns 0 to 5 stay at 100 and columns 6 to 11 become 150, so the edge runs between columns
    // 5 and 6.
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 6; x < 12; ++x) *edge.at(x, y) = 150;
    Image out(12, 3, 1);
    ASSERT_TRUE(pf::sharpen(edge.cview(), out.view(), 50));
    // The last dark column gets darker and the first bright one brighter, while column 1, well
    // away from the edge, must keep exactly 100.
    EXPECT_LT(*out.at(5, 1), 100);
    EXPECT_GT(*out.at(6, 1), 150);
    EXPECT_EQ(*out.at(1, 1), 100);
    // Below the threshold the unsharp mask changes nothing.
    ASSERT_TRUE(pf::unsharpMask(edge.cview(), out.view(), 60, 2.0, 1.0, 0));
    // The step is 50 levels, so no pixel can differ from its blurred value by the threshold of 60.
    // The picture must come back whole even though the strength is not zero.
    EXPECT_TRUE(out == edge);
    // Amount 0 copies.
    Image copy(24, 18, 4);
    // The target is a separate picture, so amount 0 still has to write every pixel and may not
    // simply return.
    ASSERT_TRUE(pf::sharpen(busy.cview(), copy.view(), 0));
    EXPECT_TRUE(copy == busy);
}

}  // namespace
}  // namespace filter_test
