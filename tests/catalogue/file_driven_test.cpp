// The file-driven entries of the filter menu: effect scripts as backgrounds, textures,
// displacement maps and patterns (with the pattern cache), Lua filter scripts and plug-ins.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "catalogue/entry_handlers.h"
#include "catalogue/filter_request.h"
#include "catalogue/pattern_cache.h"
#include "catalogue_fixture.h"
#include "scratch_dir.h"

using namespace catalogue;

namespace {

// Most tests look a handler up by name in fileDrivenHandlers(), call it with a built request and
// compare snapshots of the layer taken before and after. The last test goes through
// PLX_IPLImageProcess instead. Scripts are written into a scratch directory, while plug-ins and
// the two sample effects come from paths set by the build. The fixture selects the left part of
// the canvas, so a run can be checked for changes inside and outside the selection. The pattern
// cache and the error text are shared by the whole engine and are reset around each test.
const std::string kExamples = POLLUX_PLUGIN_BUILD_DIR;
const std::string kFakes = POLLUX_PLUGIN_FAKES_DIR;
const std::string kChecks = POLLUX_SOURCE_DIR "/data/effects/patterns/checks.effect";
const std::string kClouds = POLLUX_SOURCE_DIR "/data/effects/backgrounds/clouds.effect";

// The entries that draw from an effect script. "Patternizer", "Lua Filter" and "Adobe Compatible
// Plug-ins" stay out because the loops over this list feed effect files and expect the script
// behaviour; EveryNameHasOneHandler adds them for its own comparison.
const std::vector<std::string> kScriptEntries = {
    "Backgrounds Material",     "Backgrounds Nature",        "Backgrounds Surface",     "Backgrounds Other",
    "Backgrounds Utility",      "Texturize Emboss Material", "Texturize Emboss Nature", "Texturize Emboss Surface",
    "Texturize Emboss Other",   "Texturize Emboss Utility",  "Texturize Bump Material", "Texturize Bump Nature",
    "Texturize Bump Surface",   "Texturize Bump Other",      "Texturize Bump Utility",  "Displacement Bump Material",
    "Displacement Bump Nature", "Displacement Bump Surface", "Displacement Bump Other", "Displacement Bump Utility",
    "Pattern Explorer"};

// The variant and the path are not held here: run() fixes the variant at 17 and takes the path as
// an argument.
struct Controls {
    int32_t sliders[6] = {500, 500, 500, 500, 500, 500};
    int32_t flags[6] = {};
    int32_t style1 = 0, style2 = 0;
    int32_t red = 0, green = 0, blue = 0;
};

class FileDriven : public CatalogueTest {
protected:
    ScratchDir scratch{"pollux-file-driven"};
    // Must stay declared after scratch, since members are initialised in the order of their
    // declaration and this one reads it.
    const std::string dir = scratch.path();

    void SetUp() override {
        CatalogueTest::SetUp();
        selectLeftPart();
        // A pattern cached by an earlier test would be drawn for the same path without reading the
        // file.
        patternExplorerCache() = PatternExplorerCache{};
        // With an empty directory name write() would build paths such as "/fine.effect", at the
        // root of the file system.
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override {
        patternExplorerCache() = PatternExplorerCache{};
        PLX_SetLastError("");
        CatalogueTest::TearDown();
    }

    static void run(const char *name, const char *path, const Controls &c = {}) {
        const NamedHandler *found = nullptr;
        for (const NamedHandler &h : fileDrivenHandlers())
            if (std::strcmp(h.name, name) == 0) found = &h;
        // A failed ASSERT returns from run() only. The calling test goes on, with the failure
        // recorded under the missing name.
        ASSERT_NE(found, nullptr) << name;
        (void)(*found)(
            makeFilterRequest(name, 17, c.sliders, c.style1, c.style2, c.flags, c.red, c.green, c.blue, path));
    }
    // Replaces a file that already has this name. The temporary stream is destroyed at the end of
    // its statement, which flushes and closes the file before the path is handed out.
    std::string write(const char *name, const std::string &text) const {
        const std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // Copies the whole snapshot in one go from row 0, so it relies on the layer's rows lying one
    // after another without gaps. The source buffer is refreshed as well, so that it holds the
    // restored picture and not the one before it.
    static void restore(const std::vector<Pixel64> &pixels) {
        LayerSlot &layer = *layerTable().currentSlot;
        std::copy(pixels.begin(), pixels.end(), layer.row(0));
        PLX_IPLUpdateSrcBuffer32();
    }
};

TEST_F(FileDriven, EveryNameHasOneHandler) {
    std::vector<std::string> names;
    for (const NamedHandler &h : fileDrivenHandlers()) names.push_back(h.name);
    std::vector<std::string> expected = kScriptEntries;
    for (const char *n : {"Patternizer", "Lua Filter", "Adobe Compatible Plug-ins"}) expected.push_back(n);
    // Sorting makes the order of the handler list irrelevant, but a missing, extra or doubled name
    // still makes the two vectors differ.
    std::sort(names.begin(), names.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
}

TEST_F(FileDriven, ScriptEntriesChangeOnlyTheSelection) {
    // Cells small enough that the canvas's selected part holds several edges.
    const std::string fine = write("fine.effect",
                                   "pollux effect script 1\nsize 32 32\nbackground 240 236 225\n"
                                   "pattern seed=6 cell=5 colour=40,60,110\n");
    for (const std::string &name : kScriptEntries) {
        SCOPED_TRACE(name);
        // All rounds use the same path, so the cache is emptied to make each one start from the
        // file.
        patternExplorerCache() = PatternExplorerCache{};
        // The round before has changed the selected part. Repainting gives each entry the same
        // picture to work on.
        paintPattern();
        PLX_IPLUpdateSrcBuffer32();
        const std::vector<Pixel64> before = layerPixels();
        Controls c;
        c.sliders[0] = 900;  // textures at 90 %, a displacement of 90
        run(name.c_str(), fine.c_str(), c);
        const std::vector<Pixel64> after = layerPixels();
        EXPECT_TRUE(changedInside(before, after));
        EXPECT_FALSE(changedOutside(before, after));
    }
}

// Five kinds of bad path for each entry: null, empty, a file without the script header, a missing
// file and a directory. No repainting is needed between the runs, as each must leave the layer as
// it found it.
TEST_F(FileDriven, FilesThatAreNoScriptChangeNothing) {
    const std::string words = write("words.effect", "not a script\n");
    for (const std::string &name : kScriptEntries)
        for (const char *path : {(const char *)nullptr, "", words.c_str(), "/no/such/file.effect", dir.c_str()}) {
            SCOPED_TRACE(name + " " + (path ? path : "null"));
            const std::vector<Pixel64> before = layerPixels();
            run(name.c_str(), path);
            EXPECT_TRUE(layerPixels() == before);
        }
    // A script that fails to load must not be remembered, or a later call with that path could be
    // answered from the cache.
    EXPECT_FALSE(patternExplorerCache().pattern);
}

TEST_F(FileDriven, BackgroundsAtFullOpacityShowTheScriptsPixels) {
    // Slider 1000: the script at its own size (96 x 96 checks), normal blend at opacity 255.
    Controls c;
    c.sliders[0] = c.sliders[1] = 1000;
    run("Backgrounds Surface", kChecks.c_str(), c);
    // The script's first cell is its background colour (240, 236, 225), opaque.
    const Pixel64 &p = layerTable().currentSlot->row(0)[0];
    EXPECT_NEAR(p.r >> 8, 240, 1);
    EXPECT_NEAR(p.g >> 8, 236, 1);
    EXPECT_NEAR(p.b >> 8, 225, 1);
    EXPECT_EQ(p.a >> 8, 255);
    // With the transparency lock forced by flag1 the layer keeps its alpha, and the lock is put back.
    paintPattern();
    const std::vector<Pixel64> before = layerPixels();
    c.flags[0] = 1;
    // Starts unlocked, so the alpha can only be kept by the lock that the entry sets for itself.
    // The check after the run sees that the layer is unlocked again.
    layerTable().currentSlot->transparencyLocked = 0;
    run("Backgrounds Surface", kChecks.c_str(), c);
    EXPECT_EQ(layerTable().currentSlot->transparencyLocked, 0);
    const std::vector<Pixel64> after = layerPixels();
    // The script's pixels are opaque, as the first half of the test shows, so without the lock the
    // alpha in the selection would rise to 255.
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) ASSERT_EQ(at(after, x, y).a, at(before, x, y).a) << x << "," << y;
}

// The cache goes by the path and not by the file's contents. Three runs show it: a first one that
// fills the cache, one with the same path over a changed file, and one with a new path.
TEST_F(FileDriven, PatternExplorerKeepsItsPatternUntilAnotherPathComes) {
    const std::string path = write("pattern.effect",
                                   "pollux effect script 1\nsize 16 16\nbackground 200 30 30\n"
                                   "pattern seed=3 cell=4 colour=20,20,220\n");
    const std::vector<Pixel64> before = layerPixels();
    run("Pattern Explorer", path.c_str());
    const std::vector<Pixel64> first = layerPixels();
    EXPECT_TRUE(changedInside(before, first));
    EXPECT_EQ(patternExplorerCache().scriptPath, path);
    EXPECT_EQ(patternExplorerCache().width, 16);
    // The file changes on disk: the same path still draws the cached pattern.
    const std::string other = "pollux effect script 1\nsize 16 16\nbackground 10 200 10\n";
    // The new text has no pattern line and a green background. If the second run read the file
    // again, the layer would turn plain green and differ from the first result.
    write("pattern.effect", other);
    restore(before);
    run("Pattern Explorer", path.c_str());
    EXPECT_TRUE(layerPixels() == first);
    // Another path renders anew.
    const std::string second = write("second.effect", other);
    restore(before);
    run("Pattern Explorer", second.c_str());
    EXPECT_EQ(patternExplorerCache().scriptPath, second);
    const std::vector<Pixel64> third = layerPixels();
    EXPECT_FALSE(third == first);
    // Plain green everywhere in the selection: the new script's colour, opaque.
    EXPECT_NEAR(at(third, 2, 2).g >> 8, 200, 2);
    EXPECT_NEAR(at(third, 2, 2).r >> 8, 10, 2);
    EXPECT_EQ(at(third, 2, 2).a >> 8, 255);
}

TEST_F(FileDriven, PatternizerMakesAPatternOfTheLayer) {
    const std::vector<Pixel64> before = layerPixels();
    // Needs no path, because the pattern is made from the layer's own pixels.
    run("Patternizer", nullptr);
    const std::vector<Pixel64> after = layerPixels();
    EXPECT_TRUE(changedInside(before, after));
    EXPECT_FALSE(changedOutside(before, after));
    // The same request draws the same pattern (the variant seeds the offset).
    paintPattern();
    run("Patternizer", nullptr);
    EXPECT_TRUE(layerPixels() == after);
}

TEST_F(FileDriven, LuaFilterRunsTheScript) {
    // Paints the area between the bounds with slider 1 as red and full alpha. Slider 1000 must
    // come out as red 255, which shows that the slider reaches the script.
    const std::string script = write("red.lua",
                                     "for y = bound_y0, bound_y1 do for x = bound_x0, bound_x1 do\n"
                                     "  set_rgba(x, y, sliderVal1, 0, 0, 1)\nend end\n");
    Controls c;
    c.sliders[0] = 1000;
    run("Lua Filter", script.c_str(), c);
    const std::vector<Pixel64> after = layerPixels();
    EXPECT_EQ(at(after, 1, 1).r >> 8, 255);
    EXPECT_EQ(at(after, 1, 1).g >> 8, 0);
    // Taken after the script has run, so the bad paths below must leave the red picture alone.
    const std::vector<Pixel64> before = layerPixels();
    // No script: nothing runs and no message is left.
    for (const char *path : {(const char *)nullptr, "", "/no/such/script.lua", dir.c_str()}) {
        PLX_SetLastError("");
        run("Lua Filter", path);
        EXPECT_TRUE(layerPixels() == before);
        EXPECT_STREQ(PLX_GetLastError(), "");
    }
}

TEST_F(FileDriven, PluginsRunThroughTheEntry) {
    const std::vector<Pixel64> before = layerPixels();
    run("Adobe Compatible Plug-ins", (kExamples + "/invert.so").c_str());
    const std::vector<Pixel64> inverted = layerPixels();
    EXPECT_FALSE(changedOutside(before, inverted));
    // Compares high bytes: a red of 200 must become 55. Alpha is compared in all 16 bits, since
    // the plug-in must not touch it.
    EXPECT_EQ(at(inverted, 2, 2).r >> 8, 255 - (at(before, 2, 2).r >> 8));
    EXPECT_EQ(at(inverted, 2, 2).b >> 8, 255 - (at(before, 2, 2).b >> 8));
    EXPECT_EQ(at(inverted, 2, 2).a, at(before, 2, 2).a);
    // The sepia example reads the sliders: strength 0 leaves the layer.
    paintPattern();
    Controls c;
    c.sliders[0] = 0;
    run("Adobe Compatible Plug-ins", (kExamples + "/sepia.so").c_str(), c);
    EXPECT_TRUE(layerPixels() == before);
    // The run at strength 0 left the layer as painted, so the earlier snapshot still serves for
    // comparison.
    c.sliders[0] = 1000;
    run("Adobe Compatible Plug-ins", (kExamples + "/sepia.so").c_str(), c);
    EXPECT_TRUE(changedInside(before, layerPixels()));
    // flag1: the layer's alpha is kept though the plug-in makes everything opaque.
    paintPattern();
    // The slider stays at 1000 from the run before; the flag is the only control that changes
    // here.
    c.flags[0] = 1;
    run("Adobe Compatible Plug-ins", (kFakes + "/opaque.so").c_str(), c);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) ASSERT_EQ(at(layerPixels(), x, y).a, at(before, x, y).a);
    EXPECT_EQ(layerTable().currentSlot->transparencyLocked, 0);
}

TEST_F(FileDriven, FilesThatAreNoWorkingPluginWriteNothing) {
    // Cleared first, so that finding it still unset at the end shows that none of these runs set
    // it in the test's process.
    unsetenv("POLLUX_FAKE_NO_ENTRY_LOADED");
    const std::string text = write("text.so", "hello\n");
    const std::vector<Pixel64> before = layerPixels();
    // A text file, a library without the entry, one that reports failure and a missing file all
    // end in the same message, so a caller cannot tell them apart by the text.
    for (const std::string &path : {text, kFakes + "/no_entry.so", kFakes + "/failing.so", dir + "/missing.so"}) {
        PLX_SetLastError("");
        run("Adobe Compatible Plug-ins", path.c_str());
        EXPECT_TRUE(layerPixels() == before) << path;
        EXPECT_STREQ(PLX_GetLastError(), "InvokePSPlugin Excpt") << path;
    }
    // No path: nothing to run and nothing to say.
    for (const char *none : {(const char *)nullptr, ""}) {
        PLX_SetLastError("");
        run("Adobe Compatible Plug-ins", none);
        EXPECT_TRUE(layerPixels() == before);
        EXPECT_STREQ(PLX_GetLastError(), "");
    }
    EXPECT_EQ(std::getenv("POLLUX_FAKE_NO_ENTRY_LOADED"), nullptr);
}

}  // namespace

namespace {

// The same entries reached through the filter menu's export.
TEST_F(FileDriven, TheMenuReachesThePluginAndTheScripts) {
    const std::vector<Pixel64> before = layerPixels();
    const std::string invert = kExamples + "/invert.so";
    // The export answers 1 here and also for the failing plug-in below. A failure shows only in
    // the error text and the unchanged layer.
    EXPECT_EQ(PLX_IPLImageProcess(0, "Adobe Compatible Plug-ins", 5, 500, 500, 500, 500, 500, 500, 0, 0, 0, 0, 0, 0, 0,
                                  0, 0, 0, 0, invert.c_str()),
              1);
    const std::vector<Pixel64> inverted = layerPixels();
    EXPECT_EQ(at(inverted, 4, 4).g >> 8, 255 - (at(before, 4, 4).g >> 8));
    EXPECT_FALSE(changedOutside(before, inverted));
    EXPECT_EQ(PLX_IPLImageProcess(0, "Adobe Compatible Plug-ins", 5, 500, 500, 500, 500, 500, 500, 0, 0, 0, 0, 0, 0, 0,
                                  0, 0, 0, 0, (kFakes + "/failing.so").c_str()),
              1);
    // The layer is not repainted in this test, so from here on the inverted picture is the one to
    // compare with.
    EXPECT_TRUE(layerPixels() == inverted);
    EXPECT_STREQ(PLX_GetLastError(), "InvokePSPlugin Excpt");
    // Removes the plug-in's message, so that the empty text at the end speaks for the displacement
    // run alone.
    PLX_SetLastError("");
    EXPECT_EQ(PLX_IPLImageProcess(0, "Displacement Bump Nature", 5, 900, 500, 500, 500, 500, 500, 0, 0, 0, 0, 0, 0, 0,
                                  0, 0, 0, 0, kClouds.c_str()),
              1);
    EXPECT_TRUE(changedInside(inverted, layerPixels()));
    EXPECT_FALSE(changedOutside(inverted, layerPixels()));
    EXPECT_STREQ(PLX_GetLastError(), "");
}

}  // namespace
