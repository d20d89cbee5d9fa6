// The pixel API against its stated arithmetic: reads, writes, colour spaces, the mask, the paint
// colours, the single-buffer switch, flush and merge, the bit functions and the globals.
#include <cmath>

#include "composite/merge.h"
#include "core/colour_space.h"
#include "lua_fixture.h"

namespace {
using PixelApi = LuaTest;

// Expected text for three channel bytes as a script sees them, each divided by 255.
std::string channels(int r, int g, int b) { return numbers({r / 255.0, g / 255.0, b / 255.0}); }

// Source pixels: (0, 0) = (10, 20, 30, 40), (1, 0) = (255, 128, 0, 255).
TEST_F(PixelApi, ReadsGiveStatedValues) {
    // The expected values come from the same colour routines, so this test covers the way pixels
    // and results are passed, not the colour formulas themselves.
    const colour::Hsv hsv = colour::rgbToHsv(255, 128, 0);
    const colour::Hsl hsl = colour::rgbToHsl(255, 128, 0);
    const colour::Lab lab = colour::rgbToLab(255, 128, 0);
    // A read outside the canvas counts as black, so its Lab value is that of black and not simply
    // three zeros by definition.
    const colour::Lab labBlack = colour::rgbToLab(0, 0, 0);
    const colour::Cmyk cmyk = colour::rgbToCmyk(255, 128, 0);
    struct Case {
        const char *call;
        std::string expected;
    } cases[] = {
        {"get_rgb(0, 0)", channels(10, 20, 30)},
        {"get_rgb(1, 0)", channels(255, 128, 0)},
        {"get_rgb(-1, 0)", numbers({0, 0, 0})},
        {"get_rgb(width, 0)", numbers({0, 0, 0})},
        {"get_rgb(0, height)", numbers({0, 0, 0})},
        {"get_rgb(1.9, 0.7)", channels(255, 128, 0)},  // truncated toward zero
        {"get_rgb(-0.5, 0)", channels(10, 20, 30)},    // int(-0.5) is 0
        {"get_rgba(0, 0)", numbers({10 / 255.0, 20 / 255.0, 30 / 255.0, 40 / 255.0})},
        {"get_rgba(-1, -1)", numbers({0, 0, 0, 0})},
        {"get_alpha(1, 0)", numbers({1})},
        {"get_alpha(99, 0)", numbers({0})},
        {"get_value(0, 0)", numbers({(10 / 255.0 + 20 / 255.0 + 30 / 255.0) * 0.3333333333333333})},
        {"get_value(-1, 0)", numbers({0})},
        {"get_hsv(1, 0)", numbers({hsv.h, hsv.s, hsv.v})},
        {"get_hsv(-1, 0)", numbers({-1, 0, 0})},  // black: a grey has hue -1
        {"get_hsl(1, 0)", numbers({hsl.h, hsl.s, hsl.l})},
        {"get_hsl(-1, 0)", numbers({0, 0, 0})},
        {"get_lab(1, 0)", numbers({lab.l, lab.a, lab.b})},
        {"get_lab(-1, 0)", numbers({labBlack.l, labBlack.a, labBlack.b})},
        {"get_cmyk(1, 0)", numbers({cmyk.c, cmyk.m, cmyk.y, cmyk.k})},
        {"get_cmyk(-1, 0)", numbers({0, 0, 0, 1})},
        // Missing and wrong-typed coordinates read as 0; NaN as 0; huge ones are outside.
        {"get_rgb()", channels(10, 20, 30)},
        {"get_rgb({}, nil)", channels(10, 20, 30)},
        {"get_rgb(0/0, 0/0)", channels(10, 20, 30)},
        {"get_rgb('1', '0')", channels(255, 128, 0)},  // numeric strings convert
        {"get_rgb(1e300, 0)", numbers({0, 0, 0})},
        {"get_rgb(math.huge, 0)", numbers({0, 0, 0})},
        {"get_rgb(-math.huge, 0)", numbers({0, 0, 0})},
        {"get_rgb(0, 2^31)", numbers({0, 0, 0})},
        {"get_rgb(2^32, 0)", numbers({0, 0, 0})},  // held, not wrapped to 0
        {"get_mask(0, 0)", numbers({30000 / 65535.0})},
        {"get_mask(-1, 0)", numbers({0})},
        {"get_color()", numbers({0x12 / 255.0, 0xAB / 255.0, 0xFF / 255.0})},
        {"get_color1()", numbers({1 / 255.0, 0, 0})},
        {"get_color4()", numbers({0, 0, 4 / 255.0})},
        {"select('#', set_rgb(0, 0, 1, 1, 1))", numbers({0})},
        {"select('#', single_buffer(false))", numbers({0})},
        {"select('#', progress(1))", numbers({0})},
    };
    // Sets up mask and colours before the run; level 0 belongs to pixel (0, 0), and get_mask
    // reports it as a fraction of 65535.
    maskPlane().levels.get()[0] = 30000;
    // Only the high byte of a paint colour reaches the script: 0x12FF reads as 0x12 / 255. The
    // filled low bytes would expose a read that used all 16 bits.
    currentColour() = {0x12FF, 0xAB00, 0xFFFF, 0};
    // get_color1 reads bank 0 and get_color4 bank 3: the script's numbering starts at 1, the
    // array's at 0.
    toolState().mix.colorBanks[0] = {0x0100, 0, 0, 0};
    toolState().mix.colorBanks[3] = {0, 0, 0x04FF, 0};
    std::string script;
    // All calls share one script, and each out() sends one message, so result i belongs to case i.
    for (const Case &c : cases) script += std::string("out(") + c.call + ")\n";
    run(script);
    ASSERT_TRUE(errors().empty()) << errors()[0];
    const std::vector<std::string> got = outputs();
    // Stops here on a wrong count, since the loop below indexes both lists with the same i.
    ASSERT_EQ(got.size(), std::size(cases));
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], cases[i].expected) << cases[i].call;
}

// Each write lands on pixel (2, 1) of the destination, which the run then writes into the layer.
TEST_F(PixelApi, WritesGiveStatedBytes) {
    auto rgb = [](colour::Rgb8 c, int a) { return std::vector<int>{c.r, c.g, c.b, a}; };
    // The fixture sets alpha to 40 + x; writes that take no alpha must leave it at 42.
    const int a = 40 + 2;  // the alpha of (2, 1)
    // Channels are clamped to 0..1 and cut after the multiplication by 255, with NaN taken as 0.
    // Hue is clamped, not wrapped: 400 acts as 359 and -5 as 0. Lab values go to the conversion
    // unclamped, apart from NaN becoming 0.
    struct Case {
        const char *call;
        std::vector<int> expected;
    } cases[] = {
        {"set_value(2, 1, 1.5)", {255, 255, 255, a}},
        {"set_value(2, 1, 0.1)", {25, 25, 25, a}},  // int(25.5)
        {"set_alpha(2, 1, -0.2)", {90, 70, 30, 0}},
        {"set_alpha(2, 1, 0.5)", {90, 70, 30, 127}},
        {"set_rgb(2, 1, 0.5, 2, -1)", {127, 255, 0, a}},
        {"set_rgb(2, 1, math.huge, -math.huge, 0/0)", {255, 0, 0, a}},
        {"set_rgb(2, 1, {}, nil, 'x')", {0, 0, 0, a}},
        {"set_rgb(2.9, 1.2, 1, 1, 1)", {255, 255, 255, a}},
        {"set_rgba(2, 1, 0.2, 0.4, 0.6, 0.8)", {51, 102, 153, 204}},
        {"set_rgba(2, 1, 0/0, 0/0, 0/0, 0/0)", {0, 0, 0, 0}},
        {"set_hsv(2, 1, 400, 2, 1)", rgb(colour::hsvToRgb(359, 1, 1), a)},
        {"set_hsv(2, 1, 120, 0.5, 0.5)", rgb(colour::hsvToRgb(120, 0.5, 0.5), a)},
        {"set_hsv(2, 1, 0/0, 1, 1)", rgb(colour::hsvToRgb(0, 1, 1), a)},
        {"set_hsl(2, 1, -5, 0.5, 0.5)", rgb(colour::hslToRgb(0, 0.5, 0.5), a)},
        {"set_hsl(2, 1, 200, 0.75, 1.5)", rgb(colour::hslToRgb(200, 0.75, 1), a)},
        {"set_lab(2, 1, 50, 20, -30)", rgb(colour::labToRgb({50, 20, -30}), a)},
        {"set_lab(2, 1, 500, 0/0, -1e300)", rgb(colour::labToRgb({500, 0, -1e300}), a)},
        {"set_cmyk(2, 1, 0.1, 0.2, 0.3, 0.4)", rgb(colour::cmykToRgb({0.1, 0.2, 0.3, 0.4}), a)},
        // Writes outside the canvas change nothing.
        {"set_rgb(width, 1, 1, 1, 1)", {90, 70, 30, a}},
        {"set_rgba(2, -1, 1, 1, 1, 1)", {90, 70, 30, a}},
        {"set_rgb(2, 1e300, 1, 1, 1)", {90, 70, 30, a}},
        {"set_value(-math.huge, 1, 1)", {90, 70, 30, a}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.call);
        run(std::string(c.call) + "\n");
        ASSERT_TRUE(errors().empty()) << errors()[0];
        // Reads the layer, not the work buffer, so the transfer at the end of the run is covered
        // too.
        EXPECT_EQ(layerBytes(2, 1), c.expected);
        // Puts the starting pixel back, first in the layer and then in the source buffer, so that
        // each case begins from the same picture.
        pixel(2, 2, 1) = Pixel64{wide(90), wide(70), wide(30), wide(a)};
        PLX_IPLUpdateSrcBuffer32();
    }
}

TEST_F(PixelApi, SetMaskStoresTheLowSixteenBits) {
    struct Case {
        const char *value;
        uint16_t level;
    } cases[] = {{"0.5", 32767}, {"1", 65535}, {"1.5", 32766}, {"-0.5", 32769}, {"0/0", 0}, {"0", 0}};
    for (const Case &c : cases) {
        // A starting level that no case expects, so a write that never happened cannot pass, not
        // even where 0 is the result.
        maskPlane().levels.get()[1] = 12345;
        run(std::string("set_mask(1, 0, ") + c.value + ") set_mask(-1, 0, 1) set_mask(width, 0, 1)\n");
        EXPECT_EQ(maskPlane().levels.get()[1], c.level) << c.value;
        EXPECT_EQ(maskPlane().levels.get()[0], 65535) << c.value;
    }
}

TEST_F(PixelApi, SingleBufferSwitchChoosesWhereReadsComeFrom) {
    // The first read still sees the old colour, because writes go to the destination while reads
    // come from the source. In Lua only false and nil are false, so both 0 and '' turn the switch
    // on.
    run("set_rgb(0, 0, 1, 1, 1)\n"
        "out(get_rgb(0, 0))\n"
        "single_buffer(0) out(get_rgb(0, 0))\n"  // 0 is a Lua true value: on
        "single_buffer(false) out(get_rgb(0, 0))\n"
        "single_buffer(nil) out(get_rgb(0, 0))\n"
        "single_buffer('') out(get_rgb(0, 0))\n");
    const std::string source = channels(10, 20, 30), destination = numbers({1, 1, 1});
    EXPECT_EQ(outputs(), (std::vector<std::string>{source, destination, source, source, destination}));
    // Left on at the end: the destination is copied over the source.
    EXPECT_EQ(workBuffers().source32.get()[0], 255);
}

TEST_F(PixelApi, SwitchStartsOffInEveryRun) {
    run("single_buffer(true)\n");
    // The run before left the switch on. Had it carried over, this read would return the black
    // just written.
    run("set_rgb(0, 0, 0, 0, 0) out(get_rgb(0, 0))\n");
    EXPECT_EQ(outputs(), std::vector<std::string>{channels(10, 20, 30)});
}

TEST_F(PixelApi, FlushWritesThroughTheSelectionAndRefreshesTheSource) {
    // Levels are stored row by row, so index 1 is pixel (1, 0).
    maskPlane().levels.get()[1] = 0;  // (1, 0) protected
    // The source is refreshed within the run, so the read after flush() returns white although the
    // switch is off. The closing error shows that the flushed pixels stay in the layer even when
    // the script fails afterwards.
    run("set_rgb(0, 0, 1, 1, 1) set_rgb(1, 0, 0, 0, 0) flush()\n"
        "out(get_rgb(0, 0))\n"
        "error('after flush')\n");
    EXPECT_EQ(outputs(), std::vector<std::string>{numbers({1, 1, 1})});
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(layerBytes(0, 0), (std::vector<int>{255, 255, 255, 40}));
    EXPECT_EQ(layerBytes(1, 0), (std::vector<int>{255, 128, 0, 255}));  // the mask kept it
}

// merge truncates the opacity to an integer before the x 255: 1 is full, 0.99 is opacity 0.
TEST_F(PixelApi, MergeTruncatesOpacityFirst) {
    // The layer under the merge: opaque grey; the destination: opaque red over the whole canvas.
    auto prepare = [&] {
        // Each case changes the layer, so it is filled again and copied to the source before the
        // next run.
        fill(2, Pixel64{wide(100), wide(100), wide(100), wide(255)});
        PLX_IPLUpdateSrcBuffer32();
    };
    // Builds the wanted layer by calling the merge routine directly on a red image over the same
    // grey. The test thus checks which integer opacity merge() hands over, while the blending
    // itself is taken as given.
    auto expected = [&](int32_t opacity) {
        std::vector<uint8_t> image(size_t(kWidth) * kHeight * 4);
        // Sets red and alpha of each four-byte pixel; green and blue stay 0.
        for (size_t i = 0; i < image.size(); i += 4) image[i] = 255, image[i + 3] = 255;
        std::vector<Pixel64> layer(size_t(kWidth) * kHeight, Pixel64{wide(100), wide(100), wide(100), wide(255)});
        EXPECT_TRUE(mergeRGBA32IntoLayerBuffer(image.data(), &layer[0].r, BlendMode::Normal, opacity, false));
        return layer;
    };
    const char *paint = "for y = 0, height - 1 do for x = 0, width - 1 do set_rgba(x, y, 1, 0, 0, 1) end end\n";
    // The opacity is cut to an integer first and multiplied afterwards: 0.99 becomes 0, 1.5
    // becomes 1 and so 255. A value of -1 is passed on as -255, not raised to 0.
    struct Case {
        const char *opacity;
        int32_t steps;
    } cases[] = {{"1", 255}, {"0.99", 0}, {"1.5", 255}, {"0/0", 0}, {"-1", -255}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.opacity);
        prepare();
        // out() runs after the merge to read the refreshed source, and the error ends the script
        // straight after it.
        run(std::string(paint) + "merge(MERGE_NORMAL, " + c.opacity + ")\nout(get_rgb(0, 0))\nerror('stop')\n");
        const std::vector<Pixel64> want = expected(c.steps);
        EXPECT_TRUE(same(layerCopy(), want));
        // The source now holds the merged layer.
        ASSERT_EQ(outputs().size(), 1u);
        EXPECT_EQ(outputs()[0], channels(want[0].r >> 8, want[0].g >> 8, want[0].b >> 8));
    }
    // At opacity 1 an opaque Normal source replaces the layer.
    EXPECT_EQ(expected(255)[0].r, wide(255));
    // Opacity 0 and 255 must give different layers, or the table above could not tell a right
    // opacity from a wrong one.
    EXPECT_NE(expected(0)[0].r, wide(255));
}

TEST_F(PixelApi, MergeHonoursTheLayerLockAndTheMask) {
    // Alpha 128 differs from the painted alpha of 255, so a lock that is not respected shows up.
    fill(2, Pixel64{wide(100), wide(100), wide(100), wide(128)});
    PLX_SetLayerOptions(2, 1, 1, 100, "Normal");  // transparency locked
    // Mask level 0 protects pixel (1, 0) completely; its neighbour keeps full level and takes the
    // merge.
    maskPlane().levels.get()[1] = 0;
    PLX_IPLUpdateSrcBuffer32();
    run("for x = 0, width - 1 do set_rgba(x, 0, 1, 0, 0, 1) end merge(MERGE_NORMAL, 1) error('stop')\n");
    EXPECT_EQ(pixel(2, 0, 0).a, wide(128));                               // locked alpha
    EXPECT_EQ(pixel(2, 0, 0).r >> 8, 255);                                // colour merged
    EXPECT_EQ(layerBytes(1, 0), (std::vector<int>{100, 100, 100, 128}));  // masked out
}

// Arguments are cut to integers and reduced to their low 32 bits, read as signed: 2^32 + 5 counts
// as 5, and 2^31 as -2147483648. This differs from coordinates, where 2^32 is held outside the
// canvas. NaN, infinities and 1e300 count as 0. Shift counts use their low five bits, so 33 shifts
// by 1 and 36 by 4, and right shifts keep the sign.
TEST_F(PixelApi, BitFunctionsWorkOnThirtyTwoBitTwosComplement) {
    struct Case {
        const char *call;
        double expected;
    } cases[] = {
        {"bit_shfr(-8, 1)", -4},
        {"bit_shfl(1, 33)", 2},
        {"bit_shfl(1, 31)", -2147483648.0},
        {"bit_shfr(-1, 31)", -1},
        {"bit_shfr(256, 36)", 16},
        {"bit_shfr(2^31 - 1, -1)", 0},  // -1 & 31 is 31
        {"bit_not(0)", -1},
        {"bit_not(2^32 + 5)", -6},
        {"bit_and(0xFFFFFFFF, 0xF0)", 240},
        {"bit_and(-1.9, 7)", 7},  // int(-1.9) is -1
        {"bit_or(1, 2)", 3},
        {"bit_or(2^31, 0)", -2147483648.0},
        {"bit_xor(5, 3)", 6},
        {"bit_and(0/0, 1)", 0},
        {"bit_or(math.huge, -math.huge)", 0},
        {"bit_xor(1e300, 1)", 1},
        {"bit_not()", -1},
    };
    std::string script;
    for (const Case &c : cases) script += std::string("out(") + c.call + ")\n";
    run(script);
    ASSERT_TRUE(errors().empty()) << errors()[0];
    // Checked before the loop, which indexes the outputs by case number.
    ASSERT_EQ(outputs().size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(outputs()[i], numbers({cases[i].expected})) << cases[i].call;
}

TEST_F(PixelApi, GlobalsCarryTheControls) {
    messages.clear();
    // Calls runPath directly because run() passes no controls; the out() helper therefore has to
    // be put in front by hand.
    runPath(writeScript(
                std::string(kOut) +
                "out(width, height, bound_x0, bound_y0, bound_x1, bound_y1, variantVal)\n"
                "out(sliderVal1, sliderVal2, sliderVal6, styleVal1, styleVal2)\n"
                "out(flagVal1, flagVal2, flagVal3, flagVal6)\n"
                "out(MERGE_NORMAL, MERGE_MULTIPLY, MERGE_OVERLAY, MERGE_HSL_HUE, MERGE_SILHOUETTE, MERGE_TEXTURIZE3)\n"
                "out(type(io), type(os), type(debug), type(package), type(string), type(math), type(table), "
                "type(coroutine))\n"),
            7, {500, 1000, 0, 0, 0, 3}, {0, 4}, {1, 0x100, 0x1FF, 0, 0, 2});
    // Bounds are inclusive, hence width - 1 and height - 1. Sliders arrive multiplied by 0.001, so
    // 500 reads as 0.5, and styles are raised by one, so 0 and 4 read as 1 and 5. Only the low
    // byte of a flag counts: 0x100 is false, 0x1FF is true.
    EXPECT_EQ(outputs(), (std::vector<std::string>{
                             numbers({kWidth, kHeight, 0, 0, kWidth - 1, kHeight - 1, 7}),
                             numbers({500 * 0.001, 1000 * 0.001, 3 * 0.001, 1, 5}),
                             "true false true true",
                             numbers({0, 1, 11, 23, 30, 29}),
                             "table table table table table table table table",
                         }));
}

TEST_F(PixelApi, ADoNothingScriptLeavesTheLayerEqualToTheSource) {
    const std::vector<Pixel64> before = layerCopy();
    run("");
    EXPECT_TRUE(errors().empty());
    // The layer went through 8-bit buffers: it equals the source's high bytes, widened.
    const std::vector<Pixel64> after = layerCopy();
    for (size_t i = 0; i < after.size(); ++i) {
        // Widening puts zeros in the low byte, so full scale comes back as 0xFF00.
        EXPECT_EQ(after[i].r, before[i].r & 0xFF00) << i;
        EXPECT_EQ(after[i].a, before[i].a & 0xFF00) << i;
    }
}

TEST_F(PixelApi, EscapeIsReportedOnceAndDebugOutputGoesToTheCallback) {
    PLX_RaiseEscape();
    // Asking for Escape also clears it, hence 1 and then 0. A pending Escape does not end a run by
    // itself; this script goes on to its last call.
    run("out(is_escape(), is_escape()) output_debug_string('hello') output_debug_string()\n");
    EXPECT_EQ(outputs(), std::vector<std::string>{numbers({1, 0})});
    // The out() message comes first, followed by the two debug strings in call order. Debug output
    // carries no caption, and a missing argument is sent as empty text.
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[1].kind, PLX_SCRIPT_DEBUG_OUTPUT);
    EXPECT_EQ(messages[1].text, "hello");
    EXPECT_EQ(messages[1].caption, "(null)");
    EXPECT_EQ(messages[2].text, "");
}

TEST_F(PixelApi, WithoutACallbackMessagesGoToTheLastError) {
    // Removes the callback that SetUp installed, so the messages take the other route.
    PLX_SetScriptMessageCallback(nullptr, nullptr);
    const std::string longText(700, 'm');
    runPath(writeScript("message_box(string.rep('m', 700), 'Note')\n"));
    // The last error keeps the first 511 characters of the message; the caption 'Note' is not part
    // of it.
    EXPECT_EQ(std::string(PLX_GetLastError()), longText.substr(0, 511));
    // An empty message still replaces the long one, so no old text is left behind.
    runPath(writeScript("message_box()\n"));
    EXPECT_STREQ(PLX_GetLastError(), "");
}

}  // namespace
