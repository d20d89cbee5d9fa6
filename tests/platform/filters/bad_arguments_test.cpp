// Bad pictures and controls give false and leave the target as it was.
#include <cmath>
#include <limits>

#include "filter_fixture.h"
#include "platform/filters/artistic.h"
#include "platform/filters/blur.h"
#include "platform/filters/edges.h"
#include "platform/filters/noise.h"
#include "platform/filters/rank.h"
#include "platform/filters/sharpen.h"
#include "platform/filters/tone.h"

namespace filter_test {
namespace {

namespace pf = platform::filters;

// Each entry of allRoutines() meets the same list of bad sources at its own channel count. In
// every run the target view is a good one, so a false result must come from the source. The name
// goes into the trace, because the assertions below sit in one shared loop and would not otherwise
// tell which routine failed.
TEST(FilterBadArguments, BadPicturesAreRefusedByEveryRoutine) {
    for (const NamedRoutine &r : allRoutines()) {
        SCOPED_TRACE(r.name);
        const Image source = samplePicture(16, 12, r.channels);
        // Bytes in one tightly packed row: 16 * 4 = 64 for four channels, 16 for one. A stride of
        // row - 1 therefore cannot hold a row of 16 pixels, being just one byte short.
        const size_t row = size_t(16) * r.channels;
        // A picture of nothing but 33 shows up partial writes: a routine that clears the target or
        // copies some rows before it checks its input no longer matches the untouched copy. The
        // target is not refilled between bad sources, so after one such write the later
        // comparisons for that routine fail as well.
        Image target(16, 12, r.channels, 33);
        const Image untouched = target;
        const ConstPicture badSources[] = {
            ConstPicture(nullptr, 16, 12, row, r.channels),                        // no pixels
            ConstPicture(source.bytes.data(), 0, 12, row, r.channels),             // no width
            ConstPicture(source.bytes.data(), 16, -3, row, r.channels),            // negative height
            ConstPicture(source.bytes.data(), 16, 12, row - 1, r.channels),        // rows too short
            ConstPicture(source.bytes.data(), 16, 12, row, 0),                     // no channels
            ConstPicture(source.bytes.data(), 1 << 20, 1 << 20, row, r.channels),  // absurd size
        };
        for (const ConstPicture &bad : badSources) {
            EXPECT_FALSE(r.run(bad, target.view()));
            EXPECT_TRUE(target == untouched);
        }
    }
}

// The filter calls run while the two tables are being built, and only their bool results are
// stored. The loops then report every control that was accepted, and one comparison per picture
// afterwards covers all the calls that wrote to it. A changed picture therefore tells that some
// call wrote, but not which one.
TEST(FilterBadArguments, ControlsOutOfRangeAreRefused) {
    // A nan makes every ordered comparison false, so a check of the form "refuse if x < low or x >
    // high" lets it through. Infinity and large finite values such as 1e9 do get caught by that
    // form, which is why nan has entries of its own.
    const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
    Image s = samplePicture(12, 10, 4), t(12, 10, 4, 5);
    Image g = samplePicture(12, 10, 1), gt(12, 10, 1, 5);
    // These copies have to be taken before the tables, since the initialisers themselves call the
    // filters.
    const Image tBefore = t, gBefore = gt, sBefore = s;
    const ConstPicture S = s.cview(), G = g.cview();
    // P is a writable view of the same bytes that S reads. The first table uses S as source and T
    // or GT as target; the second hands P to routines that work in place, so there the sample
    // picture itself is at stake.
    const Picture T = t.view(), GT = gt.view(), P = s.view();
    // Entries mostly spoil one control: "oil size" has size 0 with 10 levels, while "oil levels"
    // has size 3 with 257. Some spoil the picture instead, such as grey for enhanceDetails, colour
    // for cannyEdges, and a one-channel target for a four-channel source.
    const std::vector<std::pair<const char *, bool>> cases = {
        {"box -1", pf::boxBlur(S, T, -1)},
        {"box huge", pf::boxBlur(S, T, 1 << 30)},
        {"gaussian nan", pf::gaussianBlur(S, T, nan)},
        {"gaussian -1", pf::gaussianBlur(S, T, -1)},
        {"gaussian huge", pf::gaussianBlur(S, T, 1e9)},
        {"blurMore amount", pf::blurMore(S, T, 2, 1.5)},
        {"motion mode", pf::motionBlur(S, T, 3, 0, 5)},
        {"motion inf", pf::motionBlur(S, T, 0, inf, 5)},
        {"motion length", pf::lineMotionBlur(S, T, 0, 1e6)},
        {"radial centre", pf::radialBlur(S, T, 0.3, 0.5, nan, 0)},
        {"zoom amount", pf::zoomBlur(S, T, 2, 0, 0)},
        {"bilateral radius", pf::bilateralFilter(S, T, 65, 20)},
        {"median -2", pf::medianFilter(S, T, -2)},
        {"median huge", pf::medianFilter(S, T, 1000)},
        {"min huge", pf::minimumFilter(S, T, 101)},
        {"sharpen", pf::sharpen(S, T, 101)},
        {"sharpenMore", pf::sharpenMore(S, T, -1, 0.5)},
        {"unsharp sigma", pf::unsharpMask(S, T, 0, 1, 0, 0)},
        {"unsharp threshold", pf::unsharpMask(S, T, 300, 1, 1, 0)},
        {"details on grey", pf::enhanceDetails(G, GT, 10, 20)},
        {"details edges", pf::enhanceDetails(S, T, 10, 0)},
        {"tone mapping radius", pf::toneMapping(S, T, 50, 0, 0.5)},
        {"watercolour amount", pf::watercolorTint(S, T, -0.1)},
        {"despeckle tolerance", pf::despeckle(S, T, 256)},
        {"dust radius", pf::dustAndScratches(S, T, 0, 10, 1)},
        {"canny on colour", pf::cannyEdges(S, T, 10, 100, 1)},
        {"emboss elevation", pf::emboss(S, T, 0, 120, 10)},
        {"oil size", pf::oilPaint(S, T, 0, 10)},
        {"oil levels", pf::oilPaint(S, T, 3, 257)},
        {"stipple density", pf::stipple(S, T, 101, 0, 0, 1)},
        {"crackle style", pf::crackle(S, T, 10, 3, false, 1)},
        {"crackle size", pf::crackle(S, T, 1, 0, false, 1)},
        {"fingerprint colour", pf::fingerprint(S, T, 10, 50, false)},
        {"gauzy mode", pf::gauzy(S, T, 3, 50, 0, 3)},
        {"scribble mode", pf::scribble(S, T, 50, 5, false, 1)},
        {"different shapes", pf::boxBlur(S, GT, 2)},
    };
    // EXPECT rather than ASSERT, so one accepted control does not hide the entries after it.
    for (const auto &[name, result] : cases) EXPECT_FALSE(result) << name;
    EXPECT_TRUE(t == tBefore);
    EXPECT_TRUE(gt == gBefore);
    // Two entries build their own views. "glow on rgb" reads the sample's memory as 12 pixels of 3
    // bytes, with a matching stride of 36, so only the channel count is wrong. "emboss texture
    // size" gives a texture 6 wide for a picture 12 wide; its stride of 12 is long enough, which
    // leaves the size as the reason to refuse.
    const std::vector<std::pair<const char *, bool>> inPlace = {
        {"gamma 0", pf::adjustGamma(P, 0)},
        {"contrast 2", pf::adjustBrightnessContrast(P, 0, 2)},
        {"equalize order", pf::brightnessHistogramEqualize(P, 200, 100)},
        {"stretch percent", pf::brightnessHistogramStretch(P, 101, 0)},
        {"balance", pf::adjustColorBalance(P, 120, 50, 50, 0, false, false, false)},
        {"duotone colour", pf::duotone(P, 256, 0, 0)},
        {"vibrance", pf::vibrance(P, 11)},
        {"saturation nan", pf::modifySaturation(P, nan)},
        {"posterize 1", pf::posterize(P, 1)},
        {"solarize", pf::solarize(P, -1)},
        {"threshold order", pf::threshold(P, 200, 100)},
        {"tint strength", pf::adjustTint(P, 0, 2)},
        {"noise kind", pf::addNoise(P, pf::NoiseKind(7), 10, false, 1)},
        {"noise strength", pf::addNoise(P, pf::NoiseKind::kGaussian, -5, false, 1)},
        {"coloured amount", pf::addColoredNoise(P, 0, 200, 1)},
        {"hugo on colour", pf::generateHugoNoise(P, 3, 10, 0.5, 1)},
        {"hugo octaves", pf::generateHugoNoise(GT, 13, 3, 0.5, 1)},
        {"hugo zoom", pf::generateHugoNoise(GT, 3, 17, 0.5, 1)},
        {"perlin persistence", pf::generatePerlinNoise(GT, 2, 1)},
        {"halftone cell", pf::halftone(P, 1, false)},
        {"mosaic cell", pf::mosaic(P, 0)},
        {"bevel width", pf::shadeBevelEdge(P, 0, 0, 50, 50, 50, 50, false)},
        {"glow size", pf::innerGlow(P, 0, 50, 0, 0, 0, false)},
        {"glow colour", pf::outerGlow(P, 3, 50, 0, 300, 0, false)},
        {"glow on rgb", pf::outerGlow(Picture{P.pixels, 12, 10, 36, 3}, 3, 50, 0, 0, 0, false)},
        {"contrast mask radius", pf::contrastMask(P, 0, false)},
        {"enhancement gain", pf::localHistogramEnhancement(P, 100, 30, 0.5, 1, 0, 1, 1)},
        {"emboss texture size", pf::embossByTexture(P, ConstPicture(g.bytes.data(), 6, 10, 12, 1), 0, 45, 50)},
    };
    for (const auto &[name, result] : inPlace) EXPECT_FALSE(result) << name;
    EXPECT_TRUE(s == sBefore);
    gt = gBefore;
    double mean = 0;
    // The measuring routines hand back a number instead of a picture, so only the returned bool is
    // checked here. The second call has a good picture, which leaves the nan as the cause of its
    // refusal.
    EXPECT_FALSE(pf::imageMean(ConstPicture(nullptr, 4, 4, 16, 4), mean));
    EXPECT_FALSE(pf::imageStandardDeviation(S, nan, mean));
}

}  // namespace
}  // namespace filter_test
