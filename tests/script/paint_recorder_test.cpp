// The paint-script file byte for byte: header, commands, CR LF line ends, the end line, the
// one-open-file rule and the close at the end of a run.
#include "lua_fixture.h"

namespace {

// Gives the recorder a start directory with a scripts folder in it, then compares the file it
// leaves there with expected text built from lines() and header().
class PaintRecorder : public LuaTest {
protected:
    void SetUp() override {
        LuaTest::SetUp();
        // The recorder does not create this folder itself; without it paint_open fails quietly.
        std::filesystem::create_directory(folder + "/scripts");
        // The slash is required, because the start directory is put in front of "scripts/..." as
        // it stands.
        PLX_SetStartDir((folder + "/").c_str());
    }
    std::string paintFile() const { return folder + "/scripts/luapaint.srp"; }
    // Lines joined with CR LF, each ended by one.
    static std::string lines(std::initializer_list<std::string> items) {
        std::string text;
        for (const std::string &item : items) text += item + "\r\n";
        return text;
    }
    // The five lines every file starts with; the fourth is a single space. A seed given to
    // paint_open follows as a sixth line.
    static std::string header() { return lines({"1554", "Description", "1", " ", "RandomSeed"}); }
};

TEST_F(PaintRecorder, WritesTheStatedLinesByteForByte) {
    // Arguments that are neither numbers nor strings leave no line at all, so later ones move up:
    // paint_line('a', print, 2^53, -0.25) writes three values. Extra arguments such as 'ignored'
    // are dropped.
    run("paint_open(42)\n"
        "paint_stroke_start(1, 2)\n"
        "paint_stroke_pos(10, 20, 0.5)\n"
        "paint_stroke_stop()\n"
        "paint_brush_color(1, 0.5, 0)\n"
        "paint_brush_color(-0.5, '0.2', nil)\n"
        "paint_select_brush('Round')\n"
        "paint_brush_size(3, 'ignored')\n"
        "paint_dab(1e20, true, {})\n"
        "paint_line('a', print, 2^53, -0.25)\n"
        "paint_set_color_banks('bank', 1, 0, 0.5, 0.999, 2, -1, 0, 0, 0, 0, 0, 0)\n"
        "paint_text('with\\0nul')\n"
        "paint_close()\n");
    ASSERT_TRUE(errors().empty()) << errors()[0];
    // Colours are multiplied by 255 and cut toward zero without clamping: 0.5 gives 127, -0.5
    // gives -127, 0.999 gives 254 and 2 gives 510. Other numbers have 14 significant digits, so
    // 2^53 is rounded to 9.007199254741e+15. The text with a NUL needs its length of 8 spelled
    // out, or the std::string would end after "with".
    const std::string expected =
        header() + lines({"42"}) + lines({"DrawStart", "1", "2", "-1", "SmoothPlot2", "0", "0", "0", "1", "0"}) +
        lines({"SmoothPlot2", "10", "20", "0.5", "0", "0"}) +
        lines({"SmoothPlot2", "0", "0", "0", "0", "1", "DrawStop", "1"}) + lines({"SetColor", "255", "127", "0"}) +
        lines({"SetColor", "-127", "51"}) +  // a numeric string converts; nil writes nothing
        lines({"SelectBrush", "Round"}) + lines({"SetBrushSize", "3"}) + lines({"Dab", "1e+20"}) +
        lines({"Line2", "a", "9.007199254741e+15", "-0.25"}) +
        lines({"SetColorBanks", "bank", "255", "0", "127", "254", "510", "-255", "0", "0", "0", "0", "0", "0"}) +
        "Text\r\n" + std::string("with\0nul", 8) + "\r\n" + lines({"ScriptEnd"});
    EXPECT_EQ(readFile(paintFile()), expected);
}

TEST_F(PaintRecorder, EveryCommandWritesItsKeywordArgumentsAndTrailer) {
    // One row for each command that copies its arguments unchanged. The expected output is the
    // keyword lines, then the first `arguments` arguments, then the trailer, each on its own line.
    struct Case {
        const char *function;
        std::vector<std::string> keyword;  // lines before the arguments
        int arguments;
        std::vector<std::string> trailer;
    } cases[] = {
        {"paint_stroke_start", {"DrawStart"}, 2, {"-1", "SmoothPlot2", "0", "0", "0", "1", "0"}},
        {"paint_stroke_stop", {"SmoothPlot2", "0", "0", "0", "0", "1", "DrawStop", "1"}, 0, {}},
        {"paint_stroke_pos", {"SmoothPlot2"}, 3, {"0", "0"}},
        {"paint_select_brush", {"SelectBrush"}, 3, {}},
        {"paint_brush_size", {"SetBrushSize"}, 1, {}},
        {"paint_brush_density", {"SetBrushDensity"}, 1, {}},
        {"paint_brush_opacity", {"SetBrushOpacity"}, 1, {}},
        {"paint_line", {"Line2"}, 4, {}},
        {"paint_spline", {"Spline"}, 8, {}},
        {"paint_dab", {"Dab"}, 3, {}},
        {"paint_filter", {"Filter"}, 20, {}},
        {"paint_buffer_from_layer", {"BufferFromLayer"}, 1, {}},
        {"paint_buffer_to_layer", {"BufferToLayer"}, 1, {}},
        {"paint_buffer_copy", {"BufferCopy"}, 2, {}},
        {"paint_buffer_clear", {"BufferClear"}, 1, {}},
        {"paint_buffer_merge_layer", {"BufferMergeLayer"}, 3, {}},
        {"paint_buffer_from_mask", {"BufferFromMask"}, 1, {}},
        {"paint_buffer_to_mask", {"BufferToMask"}, 1, {}},
        {"paint_flip_horizontal", {"ImageFlipHorizontal"}, 0, {}},
        {"paint_flip_vertical", {"ImageFlipVertical"}, 0, {}},
        {"paint_clear_page", {"ClearPage"}, 0, {}},
        {"paint_fill_page", {"FillPage"}, 0, {}},
        {"paint_set_page", {"SetPage"}, 4, {}},
        {"paint_mask_on", {"MaskOn"}, 1, {}},
        {"paint_mask_clear", {"MaskClear"}, 0, {}},
        {"paint_mask_invert", {"MaskInvert"}, 0, {}},
        {"paint_create_from_mask", {"ImageCreateFromMask"}, 0, {}},
        {"paint_alpha_create_from_mask", {"AlphaCreateFromMask"}, 0, {}},
        {"paint_mask_create_from_image", {"MaskCreateFromImage"}, 0, {}},
        {"paint_mask_create_from_image_luma", {"MaskCreateFromImageLuma"}, 0, {}},
        {"paint_mask_create_from_alpha", {"MaskCreateFromAlpha"}, 0, {}},
        {"paint_flood_fill", {"Flood Fill"}, 7, {}},
        {"paint_rectangle", {"Rectangle"}, 8, {}},
        {"paint_ellipse", {"Ellipse"}, 8, {}},
        {"paint_text", {"Text"}, 10, {}},
        {"paint_gradient", {"Gradient"}, 18, {}},
        {"paint_mask_ellipse", {"MaskEllipse"}, 5, {}},
        {"paint_mask_rectangle", {"MaskRectangle"}, 5, {}},
        {"paint_mask_wand", {"MaskWand"}, 5, {}},
        {"paint_copy", {"CopyTool"}, 4, {}},
        {"paint_paste", {"PasteTool2"}, 5, {}},
        {"paint_warp", {"Warp"}, 6, {}},
        {"paint_rotate_brush", {"RotateBrush"}, 4, {}},
    };
    // Every command is called with 25 string arguments "a1".."a25": the extra ones are ignored.
    std::string script = "paint_open()\nlocal a = {} for i = 1, 25 do a[i] = 'a' .. i end\n";
    // paint_open() is called without a seed, so the expected text starts with the bare header.
    std::string expected = header();
    // The script and the expected text grow in the same order, so the first difference in the file
    // points to the command at fault.
    for (const Case &c : cases) {
        script += std::string(c.function) + "(unpack(a))\n";
        for (const std::string &line : c.keyword) expected += line + "\r\n";
        // The arguments carry their own number, so a swapped, missing or surplus one is visible in
        // the file.
        for (int i = 1; i <= c.arguments; ++i) expected += "a" + std::to_string(i) + "\r\n";
        for (const std::string &line : c.trailer) expected += line + "\r\n";
    }
    // The two converting commands: numbers as int(value x 255).
    script +=
        "local n = {} for i = 1, 25 do n[i] = i / 255 end\n"
        "paint_brush_color(unpack(n))\npaint_set_color_banks(unpack(n))\n";
    // Argument i is i / 255, which the conversion turns back into i.
    expected += lines({"SetColor", "1", "2", "3"});
    expected += "SetColorBanks\r\n";
    {
        // The first argument of paint_set_color_banks is not converted: it is written as an
        // ordinary number with 14 significant digits, here 0.003921568627451.
        char first[40];
        std::snprintf(first, sizeof first, "%.14g", 1 / 255.0);
        expected += std::string(first) + "\r\n";
        // The twelve values after it are converted. The same double arithmetic is repeated here
        // instead of writing k, so a product that fell just short of a whole number would be cut
        // alike on both sides.
        for (int k = 2; k <= 13; ++k) expected += std::to_string(int(k / 255.0 * 255.0)) + "\r\n";
    }
    run(script);
    ASSERT_TRUE(errors().empty()) << errors()[0];
    // Left open: the end of the run closes it without "ScriptEnd".
    EXPECT_EQ(readFile(paintFile()), expected);
    // The handle must be null as well, or TearDown would close the same file again.
    EXPECT_EQ(scriptState().paintFile, nullptr);
}

TEST_F(PaintRecorder, OpenWithoutSeedWritesFiveLinesAndNoCloseMeansNoEndLine) {
    run("paint_open() paint_dab(1, 2, 3)\n");
    EXPECT_EQ(readFile(paintFile()), header() + lines({"Dab", "1", "2", "3"}));
}

TEST_F(PaintRecorder, CommandsBeforeOpenWriteNothing) {
    // With no file open the commands do nothing and raise no error. This run comes first because
    // the next one creates the file.
    run("paint_dab(1, 2, 3) paint_close() paint_stroke_stop()\n");
    EXPECT_FALSE(std::filesystem::exists(paintFile()));
    // After paint_close the recorder is back in its closed state: the dab leaves no line and the
    // second close adds no second ScriptEnd.
    run("paint_open('s') paint_close() paint_dab(1) paint_close()\n");
    EXPECT_EQ(readFile(paintFile()), header() + lines({"s", "ScriptEnd"}));
}

TEST_F(PaintRecorder, ASecondOpenReplacesTheFirst) {
    // Opening again starts the file afresh, so neither the first seed nor its dab survives, and
    // one close is enough.
    run("paint_open(1) paint_dab(1) paint_open(2) paint_dab(2) paint_close()\n");
    EXPECT_EQ(readFile(paintFile()), header() + lines({"2", "Dab", "2", "ScriptEnd"}));
}

TEST_F(PaintRecorder, AFileCannotBeOpenedTheScriptContinues) {
    // The cases differ only in the start directory; each makes the path to luapaint.srp unusable
    // in its own way.
    struct Case {
        const char *name;
        std::string startDir;
    } cases[] = {
        {"no scripts folder", folder + "/nowhere/"},
        {"start directory without separator", folder},  // "<folder>scripts/..." does not exist
        {"start directory not set", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Removes anything already there, so that the existence check below speaks for this case.
        std::filesystem::remove(paintFile());
        PLX_SetStartDir(c.startDir.c_str());
        // The write after the failed open shows that the script ran on to its end: the white pixel
        // reaches the layer.
        run("paint_open(1) paint_dab(1) paint_close() set_rgba(0, 0, 1, 1, 1, 1)\n");
        EXPECT_TRUE(errors().empty());
        EXPECT_EQ(layerBytes(0, 0), (std::vector<int>{255, 255, 255, 255}));
        EXPECT_FALSE(std::filesystem::exists(paintFile()));
        EXPECT_EQ(scriptState().paintFile, nullptr);
    }
}

TEST_F(PaintRecorder, StartDirectoryKeepsAtMost1023Characters) {
    // One string at the limit and one just past it, with different letters so that the stored
    // value tells which call took effect.
    const std::string fits(1023, 'd'), tooLong(1024, 'e');
    PLX_SetStartDir(fits.c_str());
    EXPECT_EQ(std::string(toolState().files.startDirectory), fits);
    PLX_SetStartDir(tooLong.c_str());
    // A string that is too long is refused whole, not shortened, and the previous directory stays.
    // A null pointer is ignored in the same way.
    EXPECT_EQ(std::string(toolState().files.startDirectory), fits);
    PLX_SetStartDir(nullptr);
    EXPECT_EQ(std::string(toolState().files.startDirectory), fits);
    run("paint_open(1) paint_close()\n");  // a path past the system's limit simply fails
    EXPECT_TRUE(errors().empty());
}

TEST_F(PaintRecorder, AnErrorClosesTheFileWithoutEndLine) {
    // Lines recorded before the error are kept; the missing ScriptEnd marks a recording that was
    // not closed by its script.
    run("paint_open(7) paint_dab(1)\nerror('x')\n");
    EXPECT_EQ(errors().size(), 1u);
    EXPECT_EQ(readFile(paintFile()), header() + lines({"7", "Dab", "1"}));
    EXPECT_EQ(scriptState().paintFile, nullptr);
}

TEST_F(PaintRecorder, AFinaliserThatOpensTheFileAtCloseLeavesNothingOpen) {
    // newproxy(true) makes a userdata whose __gc runs at the latest when the Lua state is closed,
    // after the script body has ended. The paint file therefore has to be closed after the Lua
    // state; in the opposite order this file would stay open.
    run("local p = newproxy(true) getmetatable(p).__gc = function() paint_open(9) paint_dab(1) end\n");
    EXPECT_TRUE(errors().empty());
    EXPECT_EQ(scriptState().paintFile, nullptr);
    EXPECT_EQ(readFile(paintFile()), header() + lines({"9", "Dab", "1"}));
}

TEST_F(PaintRecorder, TheShippedRecorderExampleWritesAStroke) {
    // The example is run from its own file, without the out() helper in front.
    runPath(POLLUX_SOURCE_DIR "/data/lua/record_spiral.lua");
    ASSERT_TRUE(errors().empty()) << errors()[0];
    const std::string text = readFile(paintFile());
    // rfind with position 0 can match only at the start, so this is a prefix test. The 1554 after
    // the header is the seed.
    EXPECT_EQ(text.rfind(header() + lines({"1554", "SelectBrush", "Round"}), 0), 0u);
    EXPECT_NE(text.find("\r\nDrawStop\r\n1\r\nScriptEnd\r\n"), std::string::npos);
    // The first LF has to sit directly behind the first CR; a bare LF earlier in the text would
    // make the two positions differ.
    EXPECT_EQ(text.find('\n', 0), text.find("\r\n", 0) + 1);
}

}  // namespace
