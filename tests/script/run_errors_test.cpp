// Failures of a run: load errors, runtime errors before and after flush, hostile scripts. Each
// ends with one "Lua Script Error" message, leaves the layer as stated, and the next run works.
#include "lua_fixture.h"
#include "support/last_error.h"

namespace {
using RunErrors = LuaTest;

// Holds the layer as it stood before the script ran, so a test can compare the whole layer after a
// failure, and a follow-up run that shows the engine still works.
class RunErrorsTest : public LuaTest {
protected:
    // The next run succeeds: set (0, 0) to white and check it reached the layer.
    void expectNextRunSucceeds() {
        messages.clear();
        // An earlier script may have changed the mask (the hostile one calls set_mask), so the
        // levels go back to 65535 before a plain write is judged.
        std::fill_n(maskPlane().levels.get(), kWidth * kHeight, uint16_t(65535));
        // There is no flush() in this script, so the check also needs pending pixels to reach the
        // layer when a run ends normally.
        runPath(writeScript("set_rgba(0, 0, 1, 1, 1, 1)\n", "next.lua"));
        // The streamed errors()[0] is evaluated only when the expectation fails, so indexing an
        // empty list never happens here.
        EXPECT_TRUE(errors().empty()) << errors()[0];
        EXPECT_EQ(layerBytes(0, 0), (std::vector<int>{255, 255, 255, 255}));
    }
    std::vector<Pixel64> original;
    void SetUp() override {
        LuaTest::SetUp();
        // Copied after the base set-up, so it holds the state from which the test's first run
        // starts.
        original = layerCopy();
    }
};

// Runs a table of failing scripts. For each one the layer is restored, the script run, its single
// message matched in one of three ways, the layer checked, and a good run made to prove that
// nothing lingers.
TEST_F(RunErrorsTest, LoadAndRuntimeErrorsShowOneMessageAndKeepTheLayer) {
    // A directory is a separate case from a missing file: the expected text is "cannot read", not
    // "cannot open", so the failure comes one step later.
    const std::string dir = folder + "/adir";
    std::filesystem::create_directory(dir);
    struct Case {
        const char *name;
        std::string script;  // empty: use `path`
        std::string path;
        std::string message;  // the whole text; a leading "..." means "ends with", "^" "starts with
                              // the script's path and then"
        bool flushed;         // (0, 0) was flushed white before the error
    } cases[] = {
        {"syntax error", "x = = 1\n", "", "...script.lua:1: unexpected symbol near '='", false},
        {"runtime error", "set_rgb(0, 0, 1, 1, 1)\nerror('boom')\n", "", "...script.lua:2: boom", false},
        {"error after flush", "set_rgb(0, 0, 1, 1, 1) flush()\nset_rgb(1, 0, 0, 0, 0)\nerror('late')\n", "",
         "...script.lua:3: late", true},
        {"error value not a string", "error({})\n", "", "(error object is not a string)", false},
        {"error without position", "error('bare', 0)\n", "", "bare", false},
        {"call of nil", "no_such_function()\n", "",
         "...script.lua:1: attempt to call global 'no_such_function' (a nil value)", false},
        {"missing file", "", folder + "/missing.lua",
         "cannot open " + folder + "/missing.lua: No such file or directory", false},
        {"a directory", "", dir, "cannot read " + dir + ": Is a directory", false},
        {"stack overflow", "local function f(n) return 1 + f(n + 1) end\nf(1)\n", "", "...stack overflow", false},
        {"C stack overflow", "local t = setmetatable({}, {__index = function(t, k) return t[k] end})\nlocal v = t.x\n",
         "", "...C stack overflow", false},
        {"coroutine nesting", "local function f() coroutine.wrap(f)() end\nf()\n", "", "^script.lua:1: ", false},
        {"os.exit", "os.exit(3)\n", "", "...script.lua:1: os.exit is not available to filter scripts", false},
        {"binary chunk file", "\x1bLua\x51\x00garbage", "",
         "...script.lua: binary (precompiled) chunks are not accepted", false},
        {"binary chunk from dofile",
         "local f = io.open(string.gsub(debug.getinfo(1, 'S').source, '^@(.*)script.lua$', '%1bin.luac'), 'wb')\n"
         "f:write(string.dump(function() return 1 end)) f:close()\n"
         "dofile(string.gsub(debug.getinfo(1, 'S').source, '^@(.*)script.lua$', '%1bin.luac'))\n",
         "", "...bin.luac: binary (precompiled) chunks are not accepted", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The follow-up run of the previous case shares this list, and the count below must cover
        // this case alone.
        messages.clear();
        fill(2, Pixel64{});
        // Undoes the white pixel left by the previous case's follow-up run. One copy covers the
        // whole layer, which relies on slot 2 having as many pixels as the saved copy and on its
        // rows lying end to end.
        std::memcpy(slot(2).row(0), original.data(), original.size() * sizeof(Pixel64));
        // Must come after the direct write to the slot, so that the script starts from the
        // restored pixels and not from those of the previous case.
        PLX_IPLUpdateSrcBuffer32();
        runPath(c.script.empty() ? c.path : writeScript(c.script));
        // An assertion, not an expectation, because messages[0] is read next; a failure here also
        // skips the remaining cases.
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].caption, "Lua Script Error");
        const std::string &text = messages[0].text;
        // rfind with position 0 can match only at the start, so this is a "starts with" test.
        // "^script.lua:1: " becomes the folder, a slash and "script.lua:1: "; the rest of the
        // message is left open.
        if (c.message.rfind("^", 0) == 0) {
            EXPECT_EQ(text.rfind(folder + "/" + c.message.substr(1), 0), 0u) << text;
        } else if (c.message.rfind("...", 0) == 0) {
            const std::string tail = c.message.substr(3);
            // The size test comes first because the subtraction is unsigned: a 4-character text
            // against an 18-character tail would wrap to a huge position, and compare would throw.
            EXPECT_TRUE(text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0)
                << text;
        } else {
            EXPECT_EQ(text, c.message);
        }
        std::vector<Pixel64> want = original;
        // The flushed pixel is expected white with the alpha it had, less its low byte: 65535 &
        // 0xFF00 gives 65280.
        if (c.flushed) want[0] = Pixel64{wide(255), wide(255), wide(255), uint16_t(original[0].a & 0xFF00)};
        // After a flush this looks at the red of pixel 0. Otherwise it goes through the red of
        // every pixel, so that a failure names the index before the whole layers are compared.
        for (size_t i = 0; i < want.size(); ++i)
            if (!c.flushed || i == 0) {
                ASSERT_EQ(layerCopy()[i].r, c.flushed && i == 0 ? want[i].r : original[i].r) << i;
            }
        if (!c.flushed) {
            EXPECT_TRUE(same(layerCopy(), original));
        }
        expectNextRunSucceeds();
    }
}

// Pixel functions given missing, wrong-typed, NaN, infinite or huge arguments raise no error:
// the script runs to its end and its final write lands.
TEST_F(RunErrorsTest, HostileArgumentsNeverFailAPixelFunction) {
    // These are Lua source fragments pasted into the script, not C++ values; 0/0 yields NaN when
    // the script runs.
    const char *values[] = {"{}",    "nil",    "0/0",    "math.huge", "-math.huge",
                            "1e300", "-1e300", "'text'", "print",     "true"};
    const char *functions[] = {"get_value",
                               "set_value",
                               "get_rgb",
                               "set_rgb",
                               "get_alpha",
                               "set_alpha",
                               "get_rgba",
                               "set_rgba",
                               "get_hsv",
                               "set_hsv",
                               "get_hsl",
                               "set_hsl",
                               "get_lab",
                               "set_lab",
                               "get_cmyk",
                               "set_cmyk",
                               "get_mask",
                               "set_mask",
                               "merge",
                               "bit_not",
                               "bit_and",
                               "bit_or",
                               "bit_xor",
                               "bit_shfr",
                               "bit_shfl",
                               "single_buffer",
                               "progress",
                               "message_box",
                               "output_debug_string",
                               "get_color",
                               "get_color2",
                               "is_escape"};
    std::string script = "single_buffer(false)\n";
    for (const char *f : functions)
        for (const char *v : values) {
            // Six arguments fill the longest list used here, that of set_rgba: x, y and four
            // channels. The two calls after it cover no arguments at all, and a good first
            // argument followed by a bad one.
            script += std::string(f) + "(" + v + ", " + v + ", " + v + ", " + v + ", " + v + ", " + v + ")\n";
            script += std::string(f) + "()\n";
            script += std::string(f) + "(0, " + v + ")\n";
        }
    // The loop has called single_buffer with odd values, so the mode is set again before the write
    // that is checked.
    script += "single_buffer(false) set_rgba(4, 2, 1, 1, 1, 1)\n";
    runPath(writeScript(script));
    // An error would stop the script, so an empty list means all 960 generated calls (32
    // functions, 10 values, 3 forms) returned. errors() is used because message_box adds messages
    // of its own.
    EXPECT_TRUE(errors().empty()) << errors()[0];
    EXPECT_EQ(layerBytes(4, 2), (std::vector<int>{255, 255, 255, 255}));
    expectNextRunSucceeds();
}

TEST_F(RunErrorsTest, RunningOutOfTheMemoryBudgetEndsTheRunCleanly) {
    // 48 MiB. The loop below keeps strings of about 1 MB, so it fails after some fifty at the
    // latest. Appending #t makes each string different; Lua would otherwise share one copy and the
    // table would grow very slowly.
    scriptState().memoryLimit = size_t(48) << 20;
    runPath(writeScript(
        "set_rgb(0, 0, 0, 0, 0)\nlocal t = {}\nwhile true do t[#t + 1] = string.rep('x', 1000000) .. #t end\n"));
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0], "not enough memory");
    EXPECT_TRUE(same(layerCopy(), original));
    // A single request of 1 GiB goes past the budget at once. The messages were not cleared, so
    // its error is the second in the list.
    runPath(writeScript("local s = string.rep('x', 2^30)\n"));
    ASSERT_EQ(errors().size(), 2u);
    EXPECT_EQ(errors()[1], "not enough memory");
    // Too small a budget for the libraries themselves: the set-up fails, nothing else.
    scriptState().memoryLimit = 4096;
    messages.clear();
    runPath(writeScript("set_rgb(0, 0, 0, 0, 0)\n"));
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0], "not enough memory");
    EXPECT_TRUE(same(layerCopy(), original));
    // The default is read from a fresh ScriptState; with 4096 still in force the follow-up run
    // would fail in its set-up.
    scriptState().memoryLimit = ScriptState{}.memoryLimit;
    expectNextRunSucceeds();
}

TEST_F(RunErrorsTest, LongMessagesAreCut) {
    // Level 0 keeps Lua from putting the script position in front, so the expected text is purely
    // the repeated letter.
    runPath(writeScript("error(string.rep('e', 10000), 0)\n"));
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0], std::string(4095, 'e'));
    // With no callback the error text is read from PLX_GetLastError, where the cut comes sooner:
    // 511 characters instead of 4095.
    PLX_SetScriptMessageCallback(nullptr, nullptr);
    runPath(writeScript("error(string.rep('f', 10000), 0)\n"));
    EXPECT_EQ(std::string(PLX_GetLastError()), std::string(511, 'f'));
}

// The script is a lone message_box, so any execution would leave a trace in the list.
TEST_F(RunErrorsTest, WithoutWorkBuffersNothingRuns) {
    PLX_IPLFreeDstBuffer32();
    runPath(writeScript("message_box('ran', 'out')\n"));
    EXPECT_TRUE(messages.empty());
    // The destination buffer is put back first, so the next run is stopped by the missing source
    // buffer alone.
    PLX_IPLAllocDstBuffer32();
    PLX_IPLFreeSrcBuffer32();
    runPath(writeScript("message_box('ran', 'out')\n"));
    EXPECT_TRUE(messages.empty());
    runPath(writeScript("message_box('ran', 'out')\n"));
    // With buffers present a null path gives a "cannot open" message, as the next test shows.
    // Silence here means the buffers are checked before the path.
    PLX_LuaFilterRun(nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_TRUE(messages.empty());
}

TEST_F(RunErrorsTest, ANullPathIsAMissingFile) {
    PLX_LuaFilterRun(nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0].rfind("cannot open ", 0), 0u) << errors()[0];
    expectNextRunSucceeds();
}

// The message callback may change the engine under the script: the pixel functions follow.
struct Reentry {
    int calls = 0;
};
void freeBuffersOnMessage(int32_t, const char *, const char *caption, void *data) {
    // The caption is the second argument of message_box, so the script decides when the buffers
    // go.
    if (std::strcmp(caption, "free") == 0) {
        PLX_IPLFreeSrcBuffer32();
        PLX_IPLFreeDstBuffer32();
    }
    ++static_cast<Reentry *>(data)->calls;
}

TEST_F(RunErrorsTest, BuffersFreedByTheHostDuringARunAreNotTouched) {
    Reentry reentry;
    PLX_SetScriptMessageCallback(freeBuffersOnMessage, &reentry);
    runPath(
        writeScript("message_box('x', 'free')\nset_rgb(0, 0, 1, 1, 1) flush() merge(0, 1) single_buffer(1)\n"
                    "local r = get_rgb(0, 0) if r ~= 0 then error('read freed buffer') end\n"));
    // Error messages go through the same callback, so a count of 1 means that message_box was
    // shown and no error followed.
    EXPECT_EQ(reentry.calls, 1);
    EXPECT_TRUE(same(layerCopy(), original));
}

// A host that starts another run from inside a message: both runs end cleanly.
struct Nested {
    std::string innerPath;
    int depth = 0;
};
void runAgainOnMessage(int32_t, const char *, const char *caption, void *data) {
    Nested &nested = *static_cast<Nested *>(data);
    // The depth test stops a message shown by the inner run from starting a third one; the caption
    // test lets other messages, errors included, pass without a run.
    if (std::strcmp(caption, "again") != 0 || nested.depth > 0) return;
    ++nested.depth;
    PLX_LuaFilterRun(nested.innerPath.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    --nested.depth;
}

TEST_F(RunErrorsTest, ARunStartedFromAMessageLeavesTheOuterRunWorking) {
    Nested nested;
    // Has its own file name, because the outer script is written under the default name afterwards
    // and would replace it.
    nested.innerPath = writeScript("set_rgba(1, 0, 0, 0, 0, 0) paint_open(2)\n", "inner.lua");
    // The paint file is read back from this folder, so it has to exist before paint_open runs.
    std::filesystem::create_directory(folder + "/scripts");
    PLX_SetStartDir((folder + "/").c_str());
    PLX_SetScriptMessageCallback(runAgainOnMessage, &nested);
    runPath(
        writeScript("paint_open(1) message_box('', 'again') set_rgba(0, 0, 1, 1, 1, 1) paint_dab(5) paint_close()\n"));
    // Pixels from both runs are in the layer: the outer run wrote (0, 0) after the message, the
    // inner one wrote (1, 0) during it.
    EXPECT_EQ(layerBytes(0, 0), (std::vector<int>{255, 255, 255, 255}));
    EXPECT_EQ(layerBytes(1, 0), (std::vector<int>{0, 0, 0, 0}));
    // The inner run closed the outer one's file; the outer commands after it wrote nothing.
    EXPECT_EQ(readFile(folder + "/scripts/luapaint.srp"), "1554\r\nDescription\r\n1\r\n \r\nRandomSeed\r\n2\r\n");
    EXPECT_EQ(scriptState().paintFile, nullptr);
}

TEST_F(RunErrorsTest, StandardLibrariesWorkButRefuseBinaryChunks) {
    captureMessages();
    // A refused chunk comes back as nil plus a text and raises nothing, so the script goes on. The
    // reader passed to load hands out one piece per call until parts[i] is nil; the second list
    // starts with an empty piece and still has to compile to "return 7".
    run("local f, e = loadstring(string.dump(function() return 1 end)) out(f, e)\n"
        "out(loadstring('return 1 + 2')())\n"
        "local parts = {string.dump(function() end)} local i = 0\n"
        "out(load(function() i = i + 1 return parts[i] end))\n"
        "parts = {'', 'return ', '7'} i = 0\n"
        "out(load(function() i = i + 1 return parts[i] end)())\n"
        "out(pcall(require, 'no_such_module_here'))\n");
    ASSERT_TRUE(errors().empty()) << errors()[0];
    const std::vector<std::string> got = outputs();
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[0], "nil binary (precompiled) chunks are not accepted");
    EXPECT_EQ(got[1], numbers({3}));
    EXPECT_EQ(got[2], "nil binary (precompiled) chunks are not accepted");
    EXPECT_EQ(got[3], numbers({7}));
    // Only the start is compared, since Lua goes on to list the places it searched, which depend
    // on the machine.
    EXPECT_EQ(got[4].rfind("false module 'no_such_module_here' not found:", 0), 0u) << got[4];
}

TEST_F(RunErrorsTest, RequireLoadsSourceModulesAndRefusesBinaryOnes) {
    writeScript("return {answer = 42}\n", "mymod.lua");
    { std::ofstream(folder + "/binmod.lua", std::ios::binary) << "\x1bLua\x51"; }
    // Replaces the search path, with "?" standing for the module name, so 'mymod' resolves to
    // mymod.lua in the test folder.
    run("package.path = '" + folder +
        "/?.lua'\n"
        "out(require('mymod').answer)\n"
        "out(pcall(require, 'binmod'))\n");
    // pcall turns the refusal of binmod into a returned value, so the run itself must end without
    // an error.
    ASSERT_TRUE(errors().empty()) << errors()[0];
    ASSERT_EQ(outputs().size(), 2u);
    EXPECT_EQ(outputs()[0], numbers({42}));
    // Searched for inside the text because require wraps the loader's message in its own.
    EXPECT_NE(outputs()[1].find("binary (precompiled) chunks are not accepted"), std::string::npos) << outputs()[1];
}

}  // namespace
