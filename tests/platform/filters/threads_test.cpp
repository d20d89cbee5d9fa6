// Every routine and transform gives the same bytes on one thread and on four.
#include "filter_fixture.h"
#include "platform/filters/transforms.h"

namespace filter_test {
namespace {

namespace pf = platform::filters;

TEST(FilterThreads, EveryRoutineIsTheSameOnOneAndFourThreads) {
    for (const NamedRoutine &r : allRoutines()) {
        SCOPED_TRACE(r.name);
        // Tall enough that rows really fan out (the row helper wants 8 rows a thread).
        const Image source = samplePicture(97, 83, r.channels);
        // four is copied from the finished one, so both targets start with the same bytes and a
        // pixel left unwritten cannot look like a thread difference.
        Image one(source.width, source.height, source.channels), four = one;
        // The results are carried out in flags because an ASSERT inside a lambda would leave just
        // the lambda, not the test.
        bool ok1 = false, ok4 = false;
        withThreads(1, [&] { ok1 = r.run(source.cview(), one.view()); });
        withThreads(4, [&] { ok4 = r.run(source.cview(), four.view()); });
        ASSERT_TRUE(ok1);
        ASSERT_TRUE(ok4);
        EXPECT_TRUE(one == four);
        // A routine that merely copied its source would pass the comparison above, so it has to
        // change something too.
        EXPECT_TRUE(one.bytes != source.bytes) << "the routine changed nothing";
        // Compares with a freshly made picture, which relies on samplePicture giving the same
        // pixels for the same arguments.
        EXPECT_TRUE(source == samplePicture(97, 83, r.channels)) << "the routine wrote into its source";
    }
}

TEST(FilterThreads, EveryTransformIsTheSameOnOneAndFourThreads) {
    // Tall enough for four threads: transforms run in bands of 16 rows, each thread 8 bands or more.
    constexpr int32_t kW = 90, kH = 520;
    // 520 rows make 32 full bands and one of 8 rows, just enough for four threads with 8 bands
    // each; a much lower picture would quietly run on fewer threads.
    const Image source = samplePicture(kW, kH, 4);
    Image map(kW, kH, 1);
    // The values slope in both directions and jump where they wrap at 256, so the bump map moves
    // pixels by uneven amounts.
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) *map.at(x, y) = uint8_t((x * x + y * 3) & 255);
    // Corners as x, y pairs, clockwise from the top left.
    const double quad[8] = {10, 5, 80, 12, 85, 265, 3, 260};
    // Each entry adds its maps to the chain it is given and returns whether they were accepted.
    // The bump and quad entries refer to map and quad above, which outlive every chain made in the
    // loop.
    const std::vector<std::pair<const char *, std::function<bool(pf::TransformChain &)>>> transforms = {
        {"elliptical", [](pf::TransformChain &c) { return c.addElliptical(35, 25, 0); }},
        {"lens", [](pf::TransformChain &c) { return c.addLens(60); }},
        {"marble", [](pf::TransformChain &c) { return c.addMarble(2, 20, 6); }},
        {"perlin", [](pf::TransformChain &c) { return c.addPerlinDisplacement(30, 8, 8); }},
        {"offset", [](pf::TransformChain &c) { return c.addOffset(12.5, -7.25, true); }},
        {"pinch", [](pf::TransformChain &c) { return c.addPinch(0.5, 30, 45, 35); }},
        {"random", [](pf::TransformChain &c) { return c.addRandom(4); }},
        {"ripple", [](pf::TransformChain &c) { return c.addRipple(4, 15, 3, 11, 30, pf::WaveShape::kTriangle); }},
        {"spin", [](pf::TransformChain &c) { return c.addSpin(70, 30, 45, 35); }},
        {"spin wave", [](pf::TransformChain &c) { return c.addSpinWave(40, 30, 45, 35, 12); }},
        {"wave", [](pf::TransformChain &c) { return c.addWave(5, 20, 2); }},
        {"wow", [](pf::TransformChain &c) { return c.addWow(60); }},
        {"zig zag", [](pf::TransformChain &c) { return c.addZigZag(20, 4); }},
        {"bump", [&](pf::TransformChain &c) { return c.addBumpMap(map.bytes.data(), kW, kH, kW, 6); }},
        {"quad", [&](pf::TransformChain &c) { return c.addQuadWarp(0, 0, kW - 1, kH - 1, quad); }},
        {"chain",
         [](pf::TransformChain &c) { return c.addSpin(40, 30, 45, 35) && c.addWave(3, 17, 0) && c.addLens(-30); }},
    };
    for (const auto &[name, add] : transforms) {
        SCOPED_TRACE(name);
        pf::TransformChain chain;
        ASSERT_TRUE(add(chain));
        Image one(kW, kH, 4), four = one;
        // The same chain serves all four runs, so process must leave nothing behind in it that
        // changes a later result.
        for (bool premultiplied : {false, true}) {
            bool ok1 = false, ok4 = false;
            withThreads(1, [&] { ok1 = chain.process(source.cview(), one.view(), 0x80FF0000u, premultiplied); });
            withThreads(4, [&] { ok4 = chain.process(source.cview(), four.view(), 0x80FF0000u, premultiplied); });
            ASSERT_TRUE(ok1 && ok4);
            EXPECT_TRUE(one == four);
            EXPECT_TRUE(one.bytes != source.bytes);
        }
    }
}

}  // namespace
}  // namespace filter_test
