// The MagickWand filters: what each promises, and refusals.
#include <limits>
#include <set>

#include "filter_fixture.h"
#include "platform/filters/magick_filters.h"

namespace filter_test {
namespace {

namespace pf = platform::filters;

TEST(MagickFilters, NormalizeQuantizeAndIdentities) {
    // A dull ramp from 100 to 150 comes out spanning (nearly) the whole range.
    Image dull(64, 8, 4);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 64; ++x) {
            uint8_t *p = dull.at(x, y);
            // Integer steps from 100 at x = 0 to 100 + 63 * 50 / 63 = 150 at x = 63.
            p[0] = p[1] = p[2] = uint8_t(100 + x * 50 / 63), p[3] = 255;
        }
    Image out(64, 8, 4);
    ASSERT_TRUE(pf::magickNormalize(dull.cview(), out.view()));
    EXPECT_LT(out.at(0, 0)[0], 20);
    EXPECT_GT(out.at(63, 0)[0], 235);
    // Two colours at most after quantizing to two.
    const Image busy = samplePicture(40, 30, 4, true);
    Image q(40, 30, 4);
    ASSERT_TRUE(pf::magickQuantize(busy.cview(), q.view(), 2, false));
    std::set<uint32_t> colours;
    // Packs the three colour bytes into one integer so that the set counts distinct colours; alpha
    // is left out.
    for (size_t i = 0; i < q.bytes.size(); i += 4)
        colours.insert(q.bytes[i] | q.bytes[i + 1] << 8 | q.bytes[i + 2] << 16);
    EXPECT_LE(colours.size(), 2u);
    // Sigmoidal contrast 0 copies; in place works like out of place.
    Image copy(40, 30, 4);
    ASSERT_TRUE(pf::magickSigmoidalContrast(busy.cview(), copy.view(), true, 0, 50));
    EXPECT_TRUE(copy == busy);
    // The copy is taken before the in-place run, so busy stays unchanged as the source of the
    // second run and as the reference for the last check.
    Image same = busy, apart(40, 30, 4);
    ASSERT_TRUE(pf::magickShade(same.cview(), same.view(), true, 90, 40));
    ASSERT_TRUE(pf::magickShade(busy.cview(), apart.view(), true, 90, 40));
    EXPECT_TRUE(same == apart);
    // Two runs that both did nothing would also be equal, so the result must differ from the
    // source.
    EXPECT_TRUE(coloursDiffer(apart, busy));
}

// Several refused values sit beside accepted ones in the test above: quantizing to 1 fails where 2
// works, and a last sigmoidal argument of 150 fails where 50 works.
TEST(MagickFilters, BadControlsAndPicturesAreRefused) {
    const Image busy = samplePicture(10, 10, 4);
    Image out(10, 10, 4, 9), rgb(10, 10, 3);
    const Image before = out;
    EXPECT_FALSE(pf::magickCharcoal(busy.cview(), out.view(), -1, 1));
    EXPECT_FALSE(pf::magickAdaptiveBlur(busy.cview(), out.view(), 1e9));
    EXPECT_FALSE(pf::magickQuantize(busy.cview(), out.view(), 1, false));
    EXPECT_FALSE(pf::magickBlueShift(busy.cview(), out.view(), std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(pf::magickSigmoidalContrast(busy.cview(), out.view(), true, 5, 150));
    // This picture is well formed but has three channels, which is the reason for the refusal.
    EXPECT_FALSE(pf::magickNormalize(rgb.cview(), rgb.view()));
    EXPECT_FALSE(pf::magickEnhance(ConstPicture(nullptr, 10, 10, 40, 4), out.view()));
    // One comparison covers all the calls above that target this picture.
    EXPECT_TRUE(out == before);
}

}  // namespace
}  // namespace filter_test
