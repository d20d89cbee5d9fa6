// Blurs and rank filters: identity controls, alpha, and reference values on a single bright pixel.
#include <opencv2/imgproc.hpp>

#include "filter_fixture.h"
#include "platform/filters/blur.h"
#include "platform/filters/rank.h"

namespace filter_test {
namespace {

namespace pf = platform::filters;

// A black 1-channel picture with one pixel of `value` in the middle.
Image onePixel(int32_t size, uint8_t value) {
    // The fill defaults to 0, which makes the ground black. For an odd size the halving lands on
    // the true centre: 21 / 2 = 10 leaves ten pixels on either side, which the symmetry checks
    // below depend on.
    Image img(size, size, 1);
    *img.at(size / 2, size / 2) = value;
    return img;
}

// Equality here covers all four bytes, including the colour under alpha 0. The 40 x 30 sample has
// a transparent corner of 5 x 3 pixels, so an identity that weighted colour by alpha and divided
// it out again would lose that colour and fail; the result has to be an exact copy.
TEST(Blurs, IdentityControlsLeaveThePicture) {
    const Image source = samplePicture(40, 30, 4);
    const std::vector<std::pair<const char *, Routine>> identities = {
        {"box 0", [](auto s, auto t) { return pf::boxBlur(s, t, 0); }},
        {"blurMore radius 0", [](auto s, auto t) { return pf::blurMore(s, t, 0, 1.0); }},
        {"blurMore amount 0", [](auto s, auto t) { return pf::blurMore(s, t, 4, 0.0); }},
        {"gaussian 0", [](auto s, auto t) { return pf::gaussianBlur(s, t, 0.0); }},
        {"line 0", [](auto s, auto t) { return pf::lineMotionBlur(s, t, 0.3, 0.0); }},
        {"radial 0", [](auto s, auto t) { return pf::radialBlur(s, t, 0.0, 1.0, 20, 15); }},
        {"zoom 0", [](auto s, auto t) { return pf::zoomBlur(s, t, 0.0, 20, 15); }},
        {"bilateral 0", [](auto s, auto t) { return pf::bilateralFilter(s, t, 0, 30); }},
        {"mean 0", [](auto s, auto t) { return pf::arithmeticMeanFilter(s, t, 0); }},
        {"median 0", [](auto s, auto t) { return pf::medianFilter(s, t, 0); }},
        {"geometric 0", [](auto s, auto t) { return pf::geometricMeanFilter(s, t, 0); }},
    };
    for (const auto &[name, run] : identities) {
        SCOPED_TRACE(name);
        // Filled with 99, so a routine that returns true without writing anything does not pass.
        Image out(40, 30, 4, 99);
        ASSERT_TRUE(run(source.cview(), out.view()));
        EXPECT_TRUE(out == source);
    }
}

TEST(Blurs, OpaquePicturesStayOpaqueAndFlatPicturesStayFlat) {
    // Every blur and rank filter of a flat colour gives that colour; opaque alpha stays 255.
    Image flat(33, 21, 4);
    for (size_t i = 0; i < flat.bytes.size(); i += 4)
        flat.bytes[i] = 90, flat.bytes[i + 1] = 160, flat.bytes[i + 2] = 30, flat.bytes[i + 3] = 255;
    // The last argument sets alpha to 255 throughout, in place of the sample's usual ramp.
    const Image opaque = samplePicture(33, 21, 4, true);
    // The motion, radial and zoom entries all go through motionBlur, with modes 0, 1 and 2; the
    // bad-argument tests expect mode 3 to be refused.
    const std::vector<std::pair<const char *, Routine>> routines = {
        {"box", [](auto s, auto t) { return pf::boxBlur(s, t, 3); }},
        {"blurMore", [](auto s, auto t) { return pf::blurMore(s, t, 2, 0.8); }},
        {"gaussian", [](auto s, auto t) { return pf::gaussianBlur(s, t, 2.0); }},
        {"motion", [](auto s, auto t) { return pf::motionBlur(s, t, 0, 45, 8); }},
        {"radial", [](auto s, auto t) { return pf::motionBlur(s, t, 1, 0, 15); }},
        {"zoom", [](auto s, auto t) { return pf::motionBlur(s, t, 2, 0, 20); }},
        {"bilateral", [](auto s, auto t) { return pf::bilateralFilter(s, t, 2, 40); }},
        {"mean", [](auto s, auto t) { return pf::arithmeticMeanFilter(s, t, 2); }},
        {"geometric", [](auto s, auto t) { return pf::geometricMeanFilter(s, t, 2); }},
        {"harmonic", [](auto s, auto t) { return pf::harmonicMeanFilter(s, t, 2); }},
        {"min", [](auto s, auto t) { return pf::minimumFilter(s, t, 2); }},
        {"max", [](auto s, auto t) { return pf::maximumFilter(s, t, 2); }},
        {"midpoint", [](auto s, auto t) { return pf::midpointFilter(s, t, 2); }},
        {"median", [](auto s, auto t) { return pf::medianFilter(s, t, 2); }},
    };
    for (const auto &[name, run] : routines) {
        SCOPED_TRACE(name);
        Image out(33, 21, 4);
        ASSERT_TRUE(run(flat.cview(), out.view()));
        EXPECT_TRUE(out == flat);
        ASSERT_TRUE(run(opaque.cview(), out.view()));
        EXPECT_TRUE(alphaEqual(out, opaque));
        // Without this a routine that merely copied its source would pass, since a copy is flat
        // for flat input and keeps alpha.
        EXPECT_TRUE(coloursDiffer(out, opaque));
    }
}

TEST(Blurs, ReferenceValuesOnOneBrightPixel) {
    const Image dot = onePixel(21, 180);
    Image out(21, 21, 1);
    // Box of radius 1: nine pixels of 180 / 9.
    ASSERT_TRUE(pf::boxBlur(dot.cview(), out.view(), 1));
    // 180 divides by 9 exactly, so no rounding is lost: nine pixels of 20 add up to 180 again.
    EXPECT_EQ(sum(out), 180);
    // (9, 9) and (11, 11) are opposite corners of the 3 x 3 patch around (10, 10), while (12, 10)
    // lies one column beyond it.
    EXPECT_EQ(*out.at(9, 9), 20);
    EXPECT_EQ(*out.at(11, 11), 20);
    EXPECT_EQ(*out.at(12, 10), 0);
    // A Gaussian keeps the pixel's total (to rounding) and is symmetric.
    const Image white = onePixel(41, 255);
    Image g(41, 41, 1);
    ASSERT_TRUE(pf::gaussianBlur(white.cview(), g.view(), 1.5));
    // Each pixel is rounded to a whole level on its own, and faint tails below half a level
    // vanish, so the total may drift from 255. The margin of 12 allows for that.
    EXPECT_NEAR(double(sum(g)), 255.0, 12.0);
    EXPECT_EQ(*g.at(18, 20), *g.at(22, 20));
    EXPECT_EQ(*g.at(20, 18), *g.at(20, 22));
    EXPECT_GT(*g.at(20, 20), *g.at(21, 20));
    // A horizontal motion blur spreads along the row only.
    Image m(21, 21, 1);
    ASSERT_TRUE(pf::lineMotionBlur(dot.cview(), m.view(), 0.0, 6.0));
    int64_t inRow = 0;
    for (int32_t x = 0; x < 21; ++x) inRow += *m.at(x, 10);
    // Bytes cannot be negative, so equal totals mean that every pixel outside row 10 is 0. A blank
    // picture would pass this too, hence the next check that light reached two pixels to the
    // right.
    EXPECT_EQ(sum(m), inRow);
    EXPECT_GT(*m.at(12, 10), 0);
    // A zoom blur leaves its centre where it is.
    ASSERT_TRUE(pf::zoomBlur(dot.cview(), m.view(), 0.5, 10, 10));
    // The centre of the zoom is the bright pixel itself. Scaling about a point does not move that
    // point, so its samples all read 180. The picture still holds the motion blur until this call
    // overwrites it.
    EXPECT_EQ(*m.at(10, 10), 180);
}

// The second probe, (8, 6), is a diagonal step from the bright pixel at (7, 7). Its 3 x 3 window
// holds that pixel and eight black ones, just as the centre's does, so both columns agree for each
// filter: the median of eight zeros and one 180 is 0, and the midpoint is (0 + 180) / 2 = 90.
TEST(RankFilters, ReferenceValuesOnOneBrightPixel) {
    const Image dot = onePixel(15, 180);
    struct Case {
        const char *name;
        bool (*run)(const ConstPicture &, const Picture &, int32_t);
        uint8_t centre, neighbour;  // at the pixel, and one step beside it
    } cases[] = {
        {"maximum", pf::maximumFilter, 180, 180},
        {"minimum", pf::minimumFilter, 0, 0},
        {"median", pf::medianFilter, 0, 0},
        {"midpoint", pf::midpointFilter, 90, 90},
        {"arithmetic", pf::arithmeticMeanFilter, 20, 20},
        {"geometric", pf::geometricMeanFilter, 1, 1},  // 181^(1/9) - 1 = 0.78
        {"harmonic", pf::harmonicMeanFilter, 0, 0},    // 9 / (8 + 1/181) - 1 = 0.12
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Image out(15, 15, 1);
        ASSERT_TRUE(c.run(dot.cview(), out.view(), 1));
        EXPECT_EQ(*out.at(7, 7), c.centre);
        EXPECT_EQ(*out.at(8, 6), c.neighbour);
        EXPECT_EQ(*out.at(9, 7), 0);  // outside the 3 x 3 window
    }
}

TEST(RankFilters, MedianRemovesSaltAlsoInPlace) {
    Image salt(20, 20, 3, 100);
    // Puts white specks at (0, 0), (3, 1), (6, 2) and so on to (18, 6). Columns three apart mean
    // that no 3 x 3 window meets two of them. With edge pixels repeated, the corner speck counts
    // for four of nine values, still short of the five that would carry the median.
    for (int32_t i = 0; i < 20; i += 3) std::memset(salt.at(i, (i * 7) % 20), 255, 3);
    Image out(20, 20, 3);
    ASSERT_TRUE(pf::medianFilter(salt.cview(), out.view(), 1));
    EXPECT_TRUE(out == Image(20, 20, 3, 100));
    // In place: the same picture as source and target.
    Image inPlaceCopy = salt;
    // Source and target share their bytes here, so a median that took already filtered rows as
    // input could give a different picture.
    ASSERT_TRUE(pf::medianFilter(inPlaceCopy.cview(), inPlaceCopy.view(), 1));
    EXPECT_TRUE(inPlaceCopy == out);
}

// The median runs in bands of rows; every band edge must give what one whole-picture median gives.
TEST(RankFilters, MedianInBandsEqualsOneWholeMedian) {
    struct Case {
        int32_t width, height, channels, radius;
    };
    // The shapes cover one, three and four channels, and tall pictures as well as small ones.
    // Radius 40 gives a window of 81, wider and taller than the 31 x 70 picture, and radius 3
    // gives 7 rows on a picture only 2 high, so borders are tested on both sides at once.
    for (const Case c :
         {Case{37, 300, 4, 1}, Case{64, 129, 3, 5}, Case{50, 200, 1, 12}, Case{31, 70, 4, 40}, Case{9, 2, 4, 3}}) {
        const Image source = samplePicture(c.width, c.height, c.channels);
        Image banded(c.width, c.height, c.channels);
        ASSERT_TRUE(pf::medianFilter(source.cview(), banded.view(), c.radius));
        cv::Mat whole;
        // This Mat wraps the source bytes without copying them, which works because Image rows are
        // packed. The constructor wants a non-const pointer, but medianBlur only reads its input.
        // The aperture must be odd: radius 12 becomes 25.
        cv::medianBlur(cv::Mat(c.height, c.width, CV_8UC(c.channels), const_cast<uint8_t *>(source.bytes.data())),
                       whole, 2 * c.radius + 1);
        // One memcmp can span all the rows because both buffers are packed: medianBlur allocates
        // its result as a continuous Mat.
        EXPECT_EQ(0, std::memcmp(whole.data, banded.bytes.data(), banded.bytes.size()))
            << c.width << "x" << c.height << "x" << c.channels << " radius " << c.radius;
    }
}

}  // namespace
}  // namespace filter_test
