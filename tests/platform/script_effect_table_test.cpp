// Every numbered script effect: success, what it changes, what it keeps, identity values, seeds,
// thread counts and bad arguments.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <vector>

#include "platform/effects/effect_kit.h"
#include "platform/effects/effect_table.h"
#include "platform/script_effects.h"

namespace {
using Values = std::vector<std::pair<int32_t, double>>;

// A picture with detail everywhere: checks, gradients, a disc and alpha that varies.
std::vector<uint8_t> testPicture(int32_t w, int32_t h, bool opaque = false) {
    std::vector<uint8_t> p(size_t(w) * h * 4);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint8_t *q = &p[(size_t(y) * w + x) * 4];
            // Squares of 6 x 6 pixels, decided by whether the sum of the square's column and row
            // is odd.
            const bool check = ((x / 6) + (y / 6)) & 1;
            // The radius is a quarter of the height; comparing squares avoids a square root.
            const bool disc = (x - w / 2) * (x - w / 2) + (y - h / 2) * (y - h / 2) < (h / 4) * (h / 4);
            // The lower limit of 1 avoids a division by zero on pictures one pixel high or wide,
            // which the absurd value test uses.
            q[0] = uint8_t(disc ? 30 : y * 255 / std::max(1, h - 1));
            q[1] = uint8_t(disc ? 200 : x * 255 / std::max(1, w - 1));
            q[2] = uint8_t(check ? 230 : 20);
            // Varying alpha runs from 120 to 255 and is never zero, so no colour is hidden. For
            // example x = 10, y = 5 gives 120 + 85 = 205.
            q[3] = opaque ? 255 : uint8_t(120 + (x * 7 + y * 3) % 136);
        }
    return p;
}

// Runs one effect in a complete session of its own and changes p in place. The effect is added
// first because values are addressed by its position, 0 here. The session is ended on failure as
// well, so the next call can begin anew.
bool run(std::vector<uint8_t> &p, int32_t w, int32_t h, int32_t number, const Values &values) {
    platform::beginScriptEffects();
    bool ok = platform::addEffect(number, 1);
    for (const auto &[index, value] : values) platform::setEffectValue(0, index, value);
    // The short circuit leaves the picture alone when the effect was refused, and the result is
    // false in either case.
    ok = ok && platform::runEffectsOnPicture(p.data(), w, h);
    platform::endScriptEffects();
    return ok;
}

// Works on its own copy of the list, so the caller's sample values stay as they are. An index
// already present is replaced in place; otherwise the pair is appended.
Values with(Values values, int32_t index, double value) {
    for (auto &[i, v] : values)
        if (i == index) {
            v = value;
            return values;
        }
    values.push_back({index, value});
    return values;
}

// Compares every fourth byte starting at 3. The loop is bounded by a alone, so b must be at least
// as long.
bool alphaEqual(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b) {
    for (size_t i = 3; i < a.size(); i += 4)
        if (a[i] != b[i]) return false;
    return true;
}

// The counterpart of alphaEqual: it looks at the three colour bytes and skips alpha, with the same
// demand on the length of b.
bool colourEqual(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b) {
    for (size_t i = 0; i < a.size(); ++i)
        if (i % 4 != 3 && a[i] != b[i]) return false;
    return true;
}

// The effects the catalogue and the brush call, each with what it may do to alpha.
enum class AlphaRule { Kept, Moves };
// Must hold exactly the effect numbers the gallery lists: the first test compares the two sets,
// and the sample test looks numbers up with at(), which throws for a missing one. A new gallery
// effect therefore needs its rule entered here.
const std::map<int32_t, AlphaRule> kCalledEffects = {
    {1, AlphaRule::Kept},   {2, AlphaRule::Kept},   {3, AlphaRule::Kept},   {4, AlphaRule::Kept},
    {5, AlphaRule::Kept},   {6, AlphaRule::Moves},  {11, AlphaRule::Kept},  {13, AlphaRule::Moves},
    {16, AlphaRule::Moves}, {17, AlphaRule::Moves}, {18, AlphaRule::Moves}, {19, AlphaRule::Kept},
    {20, AlphaRule::Kept},  {21, AlphaRule::Kept},  {22, AlphaRule::Moves}, {23, AlphaRule::Kept},
    {24, AlphaRule::Kept},  {25, AlphaRule::Moves}, {26, AlphaRule::Moves}, {27, AlphaRule::Kept},
    {28, AlphaRule::Kept},  {37, AlphaRule::Kept},  {39, AlphaRule::Moves}, {42, AlphaRule::Kept},
    {43, AlphaRule::Kept},  {49, AlphaRule::Moves}, {50, AlphaRule::Moves}, {51, AlphaRule::Moves},
    {52, AlphaRule::Moves}, {54, AlphaRule::Moves}, {55, AlphaRule::Kept},  {56, AlphaRule::Kept},
    {58, AlphaRule::Kept},  {59, AlphaRule::Kept},
};

TEST(ScriptEffectTable, EveryCalledEffectExistsAndTheGalleryListsOnlyThem) {
    std::set<int32_t> listed;
    // The set folds several samples of one effect into a single number, so the gallery may show an
    // effect more than once.
    for (const platform::ScriptEffectSample &s : platform::scriptEffectGallery()) {
        listed.insert(s.number);
        EXPECT_FALSE(s.name.empty());
        EXPECT_NE(platform::effects::findEffect(s.keyword.c_str()), nullptr) << s.keyword;
    }
    std::set<int32_t> called;
    for (const auto &[number, rule] : kCalledEffects) called.insert(number);
    // Equality works in both directions: an effect missing from the gallery fails, and so does a
    // gallery effect missing from the map.
    EXPECT_EQ(listed, called);
}

// Sample values on a picture: success, the picture changes, and alpha is kept where it should be
// (generators keep alpha on an opaque picture; the tone effects keep it on any picture).
TEST(ScriptEffectTable, SampleValuesSucceedChangeThePictureAndKeepAlphaWhereTheyShould) {
    const int32_t w = 64, h = 48;
    for (const platform::ScriptEffectSample &s : platform::scriptEffectGallery()) {
        SCOPED_TRACE(s.name);
        // Generators start from an opaque picture and the others from varying alpha, as the third
        // argument decides.
        auto p = testPicture(w, h, s.generator);
        const auto before = p;
        ASSERT_TRUE(run(p, w, h, s.number, s.values));
        EXPECT_NE(p, before);
        // For effects marked Moves nothing is said about alpha; they only have to succeed and
        // change some byte.
        const bool keepsAlpha = kCalledEffects.at(s.number) == AlphaRule::Kept;
        if (keepsAlpha) {
            EXPECT_TRUE(alphaEqual(p, before));
        }
        if (!s.generator && keepsAlpha) {
            EXPECT_FALSE(colourEqual(p, before));
        }
    }
}

// Values that ask for no change leave every byte as it was.
TEST(ScriptEffectTable, IdentityValuesLeaveThePictureUnchanged) {
    struct Case {
        int32_t number;
        Values values;
    };
    // Each row sets only the values named and leaves the rest as a new session has them. Some
    // effects appear twice because either of two values can switch them off: effect 6 with value 3
    // at 0, or with value 4 at 0. For effect 1, value 5 is the count, so 0 draws nothing.
    const std::vector<Case> cases = {
        {6, {{3, 0}, {4, 80}}},
        {6, {{3, 90}, {4, 0}}},
        {13, {{3, 0}, {4, 40}}},
        {16, {{3, 300}, {4, 0}}},
        {16, {{3, 0}, {4, 50}}},
        {17, {{3, 1}, {4, 1}}},
        {18, {{3, 1}, {4, 0}}},
        {22, {{3, 1}}},
        {39, {{3, 5}, {4, 0}}},
        {49, {{3, 1}, {7, 0}}},
        {50, {{3, 0}}},
        {51, {{3, 0}, {4, 100}}},
        {51, {{3, 33}, {4, 0}}},
        {52, {{3, 0}}},
        {54, {{3, 50}, {4, 30}}},
        {19, {{3, 0}, {4, 10}}},
        {23, {{3, 0}, {7, 100}}},
        {25, {{3, 1}}},
        {26, {{3, 0}}},
        {27, {{3, 0}}},
        {28, {{3, 40}, {4, 200}, {5, 0}}},
        {56, {{3, 4}, {4, 30}, {6, 0}}},
        {1, {{5, 0}}},
        {2, {{5, 0}}},
        {3, {{5, 0}}},
        {4, {{5, 0}}},
        {20, {{5, 0}}},
        {21, {{5, 0}}},
        {37, {{5, 0}}},
        {43, {{5, 0}}},
        {58, {{5, 0}}},
        {59, {{5, 0}}},
    };
    const int32_t w = 40, h = 30;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.number);
        auto p = testPicture(w, h);
        const auto before = p;
        ASSERT_TRUE(run(p, w, h, c.number, c.values));
        // The comparison is exact and alpha varies, so an effect that converts pixels back and
        // forth and loses one level to rounding fails even though it looks unchanged.
        EXPECT_EQ(p, before);
    }
}

// Integer offsets and whole turns move pixels exactly.
TEST(ScriptEffectTable, WholeTurnsAndWholeShiftsMapPixelsOntoThemselves) {
    const int32_t w = 30, h = 20;
    auto p = testPicture(w, h);
    const auto before = p;
    ASSERT_TRUE(run(p, w, h, 51, {{3, 360}, {4, 100}}));
    // One level of difference is allowed because the sine and cosine of a full turn need not come
    // out as exactly 0 and 1, so sampling positions may be off by a tiny fraction.
    for (size_t i = 0; i < p.size(); ++i) ASSERT_NEAR(p[i], before[i], 1) << i;

    // The kaleidoscope's offset alone shifts the picture round by whole pixels.
    p = before;
    // With a shift of 3 on 30 x 20, pixel (0, 0) must come from (27, 17). The check adds w and h
    // before taking the remainder because in C++ the remainder of a negative number is negative.
    ASSERT_TRUE(run(p, w, h, 49, {{3, 0}, {7, 3}}));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            for (int32_t c = 0; c < 4; ++c)
                ASSERT_EQ(p[(size_t(y) * w + x) * 4 + c],
                          before[(size_t((y + h - 3) % h) * w + (x + w - 3) % w) * 4 + c]);
}

TEST(ScriptEffectTable, RankFiltersGrowAndShrinkBySquareWindows) {
    const int32_t w = 9, h = 9;
    std::vector<uint8_t> p(size_t(w) * h * 4, 0);
    // Row 4, column 4 is the centre of the 9 x 9 picture, and byte 2 is red in BGRA order.
    // Everything else, alpha included, is zero.
    p[(4 * w + 4) * 4 + 2] = 255;  // one red pixel
    ASSERT_TRUE(run(p, w, h, 25, {{3, 3}}));
    // A window 3 wide reaches one pixel to each side, so exactly the nine pixels around (4, 4)
    // turn red.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            EXPECT_EQ(p[(size_t(y) * w + x) * 4 + 2], (std::abs(x - 4) <= 1 && std::abs(y - 4) <= 1) ? 255 : 0);
    // p still holds the grown square. Only its centre has a window filled entirely with 255, so
    // the minimum leaves that one pixel.
    ASSERT_TRUE(run(p, w, h, 26, {{3, 3}}));  // the 3 x 3 square shrinks back to the pixel
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) EXPECT_EQ(p[(size_t(y) * w + x) * 4 + 2], (x == 4 && y == 4) ? 255 : 0);
}

TEST(ScriptEffectTable, ColorizeKeepsBrightnessAndDividerRepeatsThePicture) {
    // Saturation 0: every pixel becomes the grey of its own Rec. 601 brightness.
    std::vector<uint8_t> p = {0, 0, 255, 200, 255, 255, 255, 255};  // red, white (BGRA)
    // Red has a brightness of 0.299 * 255 = 76.2, hence 76 in all three channels, while white
    // stays 255. The alpha of 200 must come through unchanged.
    ASSERT_TRUE(run(p, 2, 1, 28, {{3, 100}, {4, 0}, {5, 255}}));
    EXPECT_EQ(p, (std::vector<uint8_t>{76, 76, 76, 200, 255, 255, 255, 255}));

    // Two columns: the left and right halves both show the whole picture shrunk, so the first
    // pixel of each half samples the picture's left edge.
    const int32_t w = 16, h = 4;
    // Only green is filled, as a ramp from 0 to 240 in steps of 16, so every column has its own
    // value and a wrong sampling position would show.
    std::vector<uint8_t> q(size_t(w) * h * 4);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) q[(size_t(y) * w + x) * 4 + 1] = uint8_t(x * 16);
    ASSERT_TRUE(run(q, w, h, 17, {{3, 2}, {4, 1}}));
    // Compares each column of the left half with the one 8 pixels to its right.
    for (int32_t x = 0; x < w / 2; ++x) EXPECT_EQ(q[x * 4 + 1], q[(x + w / 2) * 4 + 1]);
}

TEST(ScriptEffectTable, DrawModesCombineAsTheirArithmeticSays) {
    using platform::effects::Paint;
    struct Case {
        int32_t mode;
        uint8_t under, alpha;
        uint8_t expectColour, expectAlpha;
    };
    // The paint is 200 in each channel. Over 128, add gives 328 and is capped at 255, subtract is
    // stopped at 0, multiply gives 128 * 200 / 255 = 100, and screen gives 255 - 127 * 55 / 255 =
    // 228. Invert depends only on what lies below: 255 - 128 = 127. Behind leaves an opaque pixel
    // alone, and erase removes alpha but keeps the colour.
    const std::vector<Case> cases = {
        {platform::effects::kDrawNormal, 128, 255, 200, 255},
        {platform::effects::kDrawAdd, 128, 255, 255, 255},
        {platform::effects::kDrawSubtract, 128, 255, 0, 255},
        {platform::effects::kDrawMultiply, 128, 255, 100, 255},
        {platform::effects::kDrawScreen, 128, 255, 228, 255},
        {platform::effects::kDrawDarken, 128, 255, 128, 255},
        {platform::effects::kDrawLighten, 128, 255, 200, 255},
        {platform::effects::kDrawDifference, 128, 255, 72, 255},
        {platform::effects::kDrawAverage, 128, 255, 164, 255},
        {platform::effects::kDrawInvert, 128, 255, 127, 255},
        {platform::effects::kDrawBehind, 128, 255, 128, 255},
        {platform::effects::kDrawErase, 128, 255, 128, 0},
        // Over a transparent pixel every mode shows the paint itself.
        {platform::effects::kDrawMultiply, 128, 0, 200, 255},
        {platform::effects::kDrawBehind, 128, 0, 200, 255},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(platform::effects::drawModeName(c.mode));
        uint8_t pixel[4] = {c.under, c.under, c.under, c.alpha};
        Paint paint;
        paint.r = paint.g = paint.b = 200;
        paint.mode = c.mode;
        platform::effects::paintPixel(pixel, paint, 1.0);
        // Paint and pixel are both grey, so one colour channel stands for all three.
        EXPECT_EQ(pixel[0], c.expectColour);
        EXPECT_EQ(pixel[3], c.expectAlpha);
    }
    // Half coverage of normal paint lands half way.
    uint8_t pixel[4] = {0, 0, 0, 255};
    platform::effects::Paint white;
    // Half of 255 over black is 127.5, which must round up to 128.
    platform::effects::paintPixel(pixel, white, 0.5);
    EXPECT_EQ(pixel[0], 128);
}

// A one-pixel line on a pixel boundary covers the two rows beside it by half each: the
// coverage across the line adds up to its width.
TEST(ScriptEffectTable, StrokesAreAntialiasedByCoverage) {
    const int32_t w = 24, h = 20;
    std::vector<uint8_t> p(size_t(w) * h * 4, 0);
    for (size_t i = 3; i < p.size(); i += 4) p[i] = 255;
    // The picture refers to the vector's own buffer, so the painted result is read back from p,
    // and p must not be resized while the mask is in use.
    const platform::effects::Picture picture{p.data(), w, h};
    platform::effects::CoverageMask mask(picture);
    // Width 1 around y = 10 spans 9.5 to 10.5, which is half of row 9 and half of row 10. Adding
    // up the two identical segments would give full coverage and 255 instead of 128.
    mask.segment(2, 10, 20, 10, 1.0);
    mask.segment(2, 10, 20, 10, 1.0);  // drawn twice: the mask keeps the larger coverage, not the sum
    mask.flush(platform::effects::Paint{});
    for (int32_t y = 0; y < h; ++y) {
        // Column 10 lies well inside the stroke from 2 to 20, so the shape of the line's ends has
        // no influence.
        EXPECT_EQ(p[(size_t(y) * w + 10) * 4], (y == 9 || y == 10) ? 128 : 0) << y;
    }
    // A 3-pixel line centred on a pixel row: the row and its neighbours fully, nothing beyond.
    std::fill(p.begin(), p.end(), 0);
    // The same mask is used again, so flush must have emptied it: leftover coverage would show in
    // rows 9 and 10, which are now expected to be 0. The line spans 4 to 7 and so covers rows 4, 5
    // and 6 completely.
    mask.segment(2, 5.5, 20, 5.5, 3.0);
    mask.flush(platform::effects::Paint{});
    for (int32_t y = 0; y < h; ++y) EXPECT_EQ(p[(size_t(y) * w + 10) * 4], (y >= 4 && y <= 6) ? 255 : 0) << y;
}

TEST(ScriptEffectTable, SeededEffectsRepeatForTheSameSeedAndDifferForAnother) {
    const int32_t w = 64, h = 48;
    for (const platform::ScriptEffectSample &s : platform::scriptEffectGallery()) {
        const platform::effects::EffectSpec *spec = platform::effects::findEffect(s.number);
        // Only effects whose first value has index 3 and the name "seed" take part. The name is
        // turned into a std::string so that its text is compared and not a pointer.
        if (spec->values.empty() || spec->values[0].index != 3 || std::string(spec->values[0].name) != "seed") continue;
        SCOPED_TRACE(s.name);
        // All three start as the same opaque picture, so any difference afterwards comes from the
        // seed.
        auto a = testPicture(w, h, true), b = a, c = a;
        ASSERT_TRUE(run(a, w, h, s.number, with(s.values, 3, 17)));
        ASSERT_TRUE(run(b, w, h, s.number, with(s.values, 3, 17)));
        ASSERT_TRUE(run(c, w, h, s.number, with(s.values, 3, 18)));
        EXPECT_EQ(a, b);
        EXPECT_NE(a, c);
    }
}

// Large enough that long strokes are painted by parallel rows too.
TEST(ScriptEffectTable, OneAndFourThreadsGiveTheSamePicture) {
    const int32_t w = 300, h = 260;
    // The OpenMP thread count outlives this test, so the earlier setting is kept here and put back
    // at the end for the tests that follow.
    const int32_t before = omp_get_max_threads();
    for (const platform::ScriptEffectSample &s : platform::scriptEffectGallery()) {
        SCOPED_TRACE(s.name);
        // four is copied before either run because run overwrites the picture it is given.
        auto one = testPicture(w, h), four = one;
        omp_set_num_threads(1);
        ASSERT_TRUE(run(one, w, h, s.number, s.values));
        omp_set_num_threads(4);
        ASSERT_TRUE(run(four, w, h, s.number, s.values));
        EXPECT_EQ(one, four);
    }
    omp_set_num_threads(before);
}

TEST(ScriptEffectTable, BadArgumentsAreRefusedOrLimitedNeverACrash) {
    platform::beginScriptEffects();
    EXPECT_FALSE(platform::addEffect(0, 1));
    EXPECT_FALSE(platform::addEffect(-51, 1));
    EXPECT_FALSE(platform::addEffect(1000000, 1));
    EXPECT_FALSE(platform::addEffect(51, -3));
    EXPECT_FALSE(platform::addEffect(51, 1000000));  // more than any caller needs
    // One valid effect is needed from here on, so that the calls below are refused for their own
    // arguments and not because the session is empty.
    ASSERT_TRUE(platform::addEffect(51, 1));
    // These calls name a position or a value index that is out of range. Nothing is asserted about
    // them; they only have to return without disturbing the process.
    platform::setEffectValue(-1, 3, 10);
    platform::setEffectValue(0, 16, 10);
    platform::setEffectValue(0, -1, 10);
    uint8_t pixel[4] = {1, 2, 3, 4};
    // The refused pictures are a null pointer, a width of zero and a negative height.
    EXPECT_FALSE(platform::runEffectsOnPicture(nullptr, 1, 1));
    EXPECT_FALSE(platform::runEffectsOnPicture(pixel, 0, 1));
    EXPECT_FALSE(platform::runEffectsOnPicture(pixel, 1, -5));
    platform::endScriptEffects();

    // Absurd values on tiny and odd pictures: each effect runs, limited to its ranges.
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // NaN compares false with everything, so a plain test against a lower and upper limit lets it
    // pass. Infinities and 1e300 do not fit any integer, and converting them unlimited would be
    // undefined behaviour.
    const std::vector<double> absurd = {nan, inf, -inf, 1e300, -1e300};
    for (const platform::ScriptEffectSample &s : platform::scriptEffectGallery())
        for (const double bad : absurd)
            for (const auto &[w, h] : std::vector<std::pair<int32_t, int32_t>>{{1, 1}, {7, 1}, {1, 9}, {13, 11}}) {
                SCOPED_TRACE(s.name + " " + std::to_string(bad) + " " + std::to_string(w) + "x" + std::to_string(h));
                auto p = testPicture(w, h);
                Values values;
                // Every value the sample sets is replaced by the same bad number, so all of them
                // are out of range together. Only success is required, not a particular picture.
                for (const auto &[index, value] : s.values) values.push_back({index, bad});
                EXPECT_TRUE(run(p, w, h, s.number, values));
            }
}

TEST(ScriptEffectTable, ValuesAreLimitedToTheirRanges) {
    // Effect 1 serves as the example, since its value 5 is a count and its value 13 a colour
    // channel.
    const platform::effects::EffectSpec *lines = platform::effects::findEffect(1);
    ASSERT_NE(lines, nullptr);
    platform::effects::Values v{};
    v[5] = 1e12;  // count
    v[13] = 999;  // red
    v[0] = std::numeric_limits<double>::quiet_NaN();
    // Too large a number is brought down to the top of its own range, 1e12 to 5000 and 999 to 255,
    // while NaN, which has no nearest limit, becomes 0 here.
    const platform::effects::Values limited = platform::effects::limitedValues(*lines, v);
    EXPECT_EQ(limited[5], 5000);
    EXPECT_EQ(limited[13], 255);
    EXPECT_EQ(limited[0], 0);
}
}  // namespace

namespace {
// Points at the four bytes of pixel (x, y) inside p, so the pointer holds only as long as p is
// neither destroyed nor resized. The coordinates are not checked.
const uint8_t *px(const std::vector<uint8_t> &p, int32_t w, int32_t x, int32_t y) {
    return &p[(size_t(y) * w + x) * 4];
}

// One value per effect that follows from its own arithmetic.
TEST(ScriptEffectTable, ReferenceValues) {
    // Odd sizes give the picture a true centre pixel, (20, 15), which several of the checks below
    // rely on.
    const int32_t w = 41, h = 31;
    // One opaque colour everywhere, so effects that react to differences between neighbours have
    // nothing to find.
    const std::vector<uint8_t> flat = [&] {
        std::vector<uint8_t> p(size_t(w) * h * 4);
        for (size_t i = 0; i < p.size(); i += 4) p[i] = 90, p[i + 1] = 140, p[i + 2] = 200, p[i + 3] = 255;
        return p;
    }();
    const std::vector<uint8_t> detailed = testPicture(w, h);
    struct Case {
        const char *what;
        int32_t number;
        Values values;
        bool onFlat;
        // Receives the picture before and after the effect, in that order. It returns void because
        // the ASSERT macros need that; one that fails leaves only the check, and the remaining
        // cases still run.
        std::function<void(const std::vector<uint8_t> &before, const std::vector<uint8_t> &after)> check;
    };
    const std::vector<Case> cases = {
        {"a grey relief of a flat picture is mid grey",
         23,
         {{3, 100}, {4, 135}, {5, 45}},
         true,
         [&](auto &, auto &a) {
             for (size_t i = 0; i < a.size(); i += 4) ASSERT_EQ((int)a[i], 128);
         }},
        {"a flat picture has no edges",
         19,
         {{3, 100}, {5, 100}},
         true,
         [&](auto &, auto &a) {
             // The sum of three unsigned bytes is zero only if each of them is, so this asks for
             // pure black.
             for (size_t i = 0; i < a.size(); i += 4) ASSERT_EQ((int)a[i] + a[i + 1] + a[i + 2], 0);
         }},
        {"a flat picture has no bumps",
         27,
         {{3, 100}, {4, 20}, {5, 30}},
         true,
         [&](auto &b, auto &a) { EXPECT_EQ(a, b); }},
        {"the twirl keeps the centre and everything beyond its radius",
         6,
         {{3, 200}, {4, 30}},
         false,
         [&](auto &b, auto &a) {
             EXPECT_EQ(0, std::memcmp(px(a, w, 20, 15), px(b, w, 20, 15), 4));
             // The opposite corners lie farther from the centre than the twirl reaches, so they
             // must be copied byte for byte.
             EXPECT_EQ(0, std::memcmp(px(a, w, 0, 0), px(b, w, 0, 0), 4));
             EXPECT_EQ(0, std::memcmp(px(a, w, 40, 30), px(b, w, 40, 30), 4));
         }},
        {"the zoom keeps its centre and doubles distances from it",
         50,
         {{3, 25}, {4, 50}, {5, 50}},
         false,
         [&](auto &b, auto &a) {
             EXPECT_EQ(0, std::memcmp(px(a, w, 20, 15), px(b, w, 20, 15), 4));
             // At double size, the pixel 10 to the right of the centre shows what was 5 to the
             // right: 30 comes from 25. The next line does the same upwards, with row 5 showing
             // row 10.
             EXPECT_EQ(0, std::memcmp(px(a, w, 30, 15), px(b, w, 25, 15), 4));
             EXPECT_EQ(0, std::memcmp(px(a, w, 20, 5), px(b, w, 20, 10), 4));
         }},
        {"a 45-degree tilt shifts each row by its distance from the middle row",
         54,
         {{3, 0}, {4, 0}},
         false,
         [&](auto &b, auto &a) {
             // shear -1: the row 5 below the middle shows the pixels 5 further right.
             for (int32_t x = 0; x < w; ++x)
                 ASSERT_EQ(0, std::memcmp(px(a, w, x, 20), px(b, w, (x + 5) % w, 20), 4)) << x;
         }},
        {"voxel blocks are one colour inside their bevel",
         22,
         {{3, 10}},
         false,
         [&](auto &, auto &a) {
             // Stays 2 pixels away from the edges of the first 10 x 10 block, so its bevel is left
             // out and only the face from 2 to 7 is compared.
             for (int32_t y = 2; y < 8; ++y)
                 for (int32_t x = 2; x < 8; ++x) ASSERT_EQ(0, std::memcmp(px(a, w, x, y), px(a, w, 2, 2), 4));
         }},
        {"seamless edges meet: the first and last columns match closely",
         52,
         {{3, 30}},
         false,
         [&](auto &b, auto &a) {
             // Adds up the colour differences between the first and last column over all rows,
             // once for each picture. Alpha is left out.
             int32_t before = 0, after = 0;
             for (int32_t y = 0; y < h; ++y)
                 for (int32_t c = 0; c < 3; ++c) {
                     before += std::abs(px(b, w, 0, y)[c] - px(b, w, w - 1, y)[c]);
                     after += std::abs(px(a, w, 0, y)[c] - px(a, w, w - 1, y)[c]);
                 }
             // The difference has to fall below a quarter of what it was; an exact match is not
             // required.
             EXPECT_LT(after * 4, before);
         }},
        {"a full-strength colorize keeps each pixel's brightness",
         28,
         {{3, 30}, {4, 200}, {5, 255}},
         false,
         [&](auto &b, auto &a) {
             // Up to 3 levels of difference are allowed, as the new colour is stored in whole
             // bytes per channel.
             for (size_t i = 0; i < a.size(); i += 4)
                 ASSERT_NEAR(platform::effects::luminance(&a[i]), platform::effects::luminance(&b[i]), 3.0) << i;
         }},
        {"waves leave the centre in place",
         16,
         {{3, 80}, {4, 50}},
         false,
         [&](auto &b, auto &a) { EXPECT_EQ(0, std::memcmp(px(a, w, 20, 15), px(b, w, 20, 15), 4)); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case, because run changes the picture in place and the flat and
        // detailed originals are shared by all cases.
        auto p = c.onFlat ? flat : detailed;
        const auto before = p;
        ASSERT_TRUE(run(p, w, h, c.number, c.values));
        c.check(before, p);
    }
}
}  // namespace

namespace {
// Several effects added in one session run in the order added, each with its own values, as
// the pattern chains use them.
TEST(ScriptEffectTable, EffectsAddedTogetherRunInOrderWithTheirOwnValues) {
    const int32_t w = 48, h = 36;
    auto chained = testPicture(w, h), separate = chained;
    platform::beginScriptEffects();
    // The order of these calls fixes both the running order and the positions used below: 51
    // becomes 0, 16 becomes 1 and 49 becomes 2.
    ASSERT_TRUE(platform::addEffect(51, 1));
    ASSERT_TRUE(platform::addEffect(16, 1));
    ASSERT_TRUE(platform::addEffect(49, 1));
    platform::setEffectValue(0, 3, 40);
    platform::setEffectValue(0, 4, 100);
    platform::setEffectValue(1, 3, 120);
    platform::setEffectValue(1, 4, 40);
    // Only value 7 is set for the third effect. The separate run below also leaves its other
    // values alone, so both start from the same ones.
    platform::setEffectValue(2, 7, 5);
    ASSERT_TRUE(platform::runEffectsOnPicture(chained.data(), w, h));
    platform::endScriptEffects();

    // Each separate run takes up the result of the one before it, in the order in which the chain
    // was added.
    ASSERT_TRUE(run(separate, w, h, 51, {{3, 40}, {4, 100}}));
    ASSERT_TRUE(run(separate, w, h, 16, {{3, 120}, {4, 40}}));
    ASSERT_TRUE(run(separate, w, h, 49, {{7, 5}}));
    // The bytes must match exactly. A chain that passed finer values than whole bytes from one
    // effect to the next could round differently and fail here.
    EXPECT_EQ(chained, separate);
}
}  // namespace
