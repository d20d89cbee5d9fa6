// Effect-script files: the shipped starter set renders; malformed and foreign files are "not a
// script" without crashing or allocating by what they claim.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/effects/script_file.h"
#include "platform/script_effects.h"

namespace {
namespace fs = std::filesystem;

// Each parent_path call strips one level from this source file's path: the file name, then
// platform, then tests, which leaves the root that holds data/effects. Moving the file to another
// depth means changing the number of calls.
fs::path shippedScripts() { return fs::path(__FILE__).parent_path().parent_path().parent_path() / "data" / "effects"; }

// The tests share one script session inside the platform code, so each test opens and closes it in
// pairs. The fixture owns the temporary files and closes whatever session a test left open.
class ScriptFiles : public ::testing::Test {
protected:
    void TearDown() override {
        for (const std::string &path : files_) std::remove(path.c_str());
        // A failed ASSERT leaves a test early, and render returns without closing its session when
        // the load or the size read fails. Ending the session here keeps a loaded script from
        // leaking into the next test.
        platform::endScriptEffects();
    }
    // The process id keeps parallel runs apart and the count of files so far makes each name in a
    // test new, so one test can hold several scripts at once.
    std::string write(const std::string &text) {
        const std::string path =
            "/tmp/pollux_script_" + std::to_string(getpid()) + "_" + std::to_string(files_.size()) + ".effect";
        // Binary mode keeps carriage returns and zero bytes exactly as given. The unnamed stream
        // is destroyed at the end of this statement, so the text is flushed and closed before
        // anyone opens the path.
        std::ofstream(path, std::ios::binary) << text;
        files_.push_back(path);
        return path;
    }
    // Loads, reads the size and renders; the picture on success.
    static bool render(const std::string &path, std::vector<uint8_t> &picture, int32_t &w, int32_t &h) {
        platform::beginScriptEffects();
        if (!platform::loadEffectScript(path.c_str())) return false;
        // The size read has to come between load and render: it tells the caller how large a
        // buffer to supply, and the render is refused without it.
        if (!platform::readEffectScriptSize(path.c_str(), w, h)) return false;
        // Widening w first makes the whole product size_t, so a large picture cannot overflow
        // int32_t. Each pixel takes four bytes.
        picture.assign(size_t(w) * h * 4, 0);
        const bool ok = platform::renderEffectScript(picture.data());
        platform::endScriptEffects();
        return ok;
    }
    std::vector<std::string> files_;
};

TEST_F(ScriptFiles, EveryShippedScriptLoadsAndRendersAPictureWithContent) {
    std::map<std::string, int32_t> perFolder;
    // A missing data folder makes the iterator throw, which fails the test instead of passing over
    // an empty list.
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(shippedScripts())) {
        if (!entry.is_regular_file()) continue;
        SCOPED_TRACE(entry.path().string());
        std::vector<uint8_t> picture;
        int32_t w = 0, h = 0;
        ASSERT_TRUE(render(entry.path().string(), picture, w, h));
        EXPECT_GT(w, 0);
        EXPECT_GT(h, 0);
        // Not one flat colour.
        bool varies = false;
        // Compares each byte with the same channel of the first pixel, so byte 9 is checked
        // against byte 1. Starting at 4 skips the first pixel itself, and the loop stops at the
        // first difference.
        for (size_t i = 4; i < picture.size() && !varies; ++i) varies = picture[i] != picture[i % 4];
        EXPECT_TRUE(varies);
        ++perFolder[entry.path().parent_path().filename().string()];
    }
    // Indexing a folder that was never counted yields 0, so a renamed or emptied folder fails
    // these minimums.
    EXPECT_GE(perFolder["backgrounds"], 4);
    EXPECT_GE(perFolder["patterns"], 4);
    EXPECT_GE(perFolder["grit"], 4);
    EXPECT_GE(perFolder["tips"], 1);
}

TEST_F(ScriptFiles, AScriptRendersItsSizeBackgroundAndStepsTheSameEveryTime) {
    // One script mixes what the parser has to accept: a CRLF line end, whole-line and trailing
    // comments, a blank line, numbered and named keys in one step, a signed decimal and a
    // background with alpha.
    const std::string path = write(
        "pollux effect script 1\r\n"
        "# comment line\n"
        "\n"
        "size 40 30   # trailing comment\n"
        "background 10 20 30 200\n"
        "effect 21 3=5 density=100 5=+100.0 colour=255,0,0 mode=normal\n"
        "rotate angle=0 strength=100\n");
    std::vector<uint8_t> a, b;
    int32_t w = 0, h = 0;
    ASSERT_TRUE(render(path, a, w, h));
    EXPECT_EQ(w, 40);
    EXPECT_EQ(h, 30);
    ASSERT_TRUE(render(path, b, w, h));
    EXPECT_EQ(a, b);
    // Full-density red noise in normal mode over the background: blue and green stay 0.
    for (size_t i = 0; i < a.size(); i += 4) {
        // Bytes run blue, green, red, alpha. The background alone would give blue 30 and green 20,
        // so a 0 in both shows that the noise replaced the background at this pixel.
        ASSERT_EQ(a[i + 0], 0);
        ASSERT_EQ(a[i + 1], 0);
    }

    // With no fourth number the background is opaque. Red 10, green 20, blue 30 is therefore
    // expected as the bytes 30, 20, 10, 255 in all six pixels.
    const std::string plain = write("pollux effect script 1\nsize 3 2\nbackground 10 20 30\n");
    ASSERT_TRUE(render(plain, a, w, h));
    for (size_t i = 0; i < a.size(); i += 4)
        EXPECT_EQ((std::vector<uint8_t>(a.begin() + i, a.begin() + i + 4)), (std::vector<uint8_t>{30, 20, 10, 255}));
}

TEST_F(ScriptFiles, MalformedAndForeignFilesAreNotScripts) {
    const std::string header = "pollux effect script 1\n";
    // The excess length sits behind a comment mark, so the limit has to count the raw line and not
    // just the part that carries meaning.
    std::string longLine = header + "size 8 8\nlines count=1 # " + std::string(2000, 'x') + "\n";
    std::string tooManySteps = header + "size 8 8\n";
    // Each step is short and well formed by itself; it is the count of 65 that has to be refused.
    for (int i = 0; i < 65; ++i) tooManySteps += "rotate angle=1\n";
    // Grows by harmless comment lines until the text passes 70000 bytes, so that only the total
    // size can be the objection.
    std::string tooLong = header + "size 8 8\n";
    while (tooLong.size() <= 70000) tooLong += "# padding padding padding padding padding\n";
    // Most entries follow a good header and differ from a valid script in one respect, so a
    // failing index points at one rule. The entry with a zero byte passes its length of 33
    // explicitly, because a plain literal would be cut at that byte.
    const std::vector<std::string> texts = {
        "",
        "pollux effect script 2\nsize 8 8\n",
        "\xEF\xBB\xBFpollux effect script 1\nsize 8 8\n",  // a byte-order mark before the magic
        " pollux effect script 1\nsize 8 8\n",
        "\x89PNG\r\n\x1a\n\0\0\0\rIHDR",
        header,  // no size
        header + "size 0 8\n",
        header + "size 8 -1\n",
        header + "size 5000 10\n",  // larger than any script picture
        header + "size 4096 4097\n",
        header + "size 12.5 8\n",
        header + "size 8\n",
        header + "size 8 8 8\n",
        header + "size 8 8\nsize 8 8\n",
        header + "size 99999999999999999999 8\n",
        header + "lines count=3\nsize 8 8\n",     // a step before the size
        header + "size 8 8\nsparkles count=3\n",  // unknown effect
        header + "size 8 8\neffect 7\n",          // unknown number
        header + "size 8 8\neffect\n",
        header + "size 8 8\nlines colour\n",  // no value
        header + "size 8 8\nlines =3\n",
        header + "size 8 8\nlines bogus=3\n",  // unknown key
        header + "size 8 8\nlines 16=3\n",     // no value 16
        header + "size 8 8\nlines count=1e400\n",
        header + "size 8 8\nlines count=nan\n",
        header + "size 8 8\nlines count=inf\n",
        header + "size 8 8\nlines count=3x\n",
        header + "size 8 8\nlines count=0,5\n",  // decimal commas are not numbers
        header + "size 8 8\nlines count= 3\n",
        header + "size 8 8\nlines colour=1,2\n",
        header + "size 8 8\nlines colour=1,2,300\n",
        header + "size 8 8\nlines mode=sideways\n",
        header + "size 8 8\nrotate colour=1,2,3\n",  // only generators take a colour
        header + "size 8 8\nbackground 1 2\n",
        header + "size 8 8\nbackground 1 2 3 256\n",
        header + "size 8 8\nrotate angle=3\nbackground 1 2 3\n",
        header + "size 8 8\nbackground 1 2 3\nbackground 1 2 3\n",
        std::string("pollux effect script 1\nsize 8 8\0\n", 33),
        longLine,
        tooManySteps,
        tooLong,
    };
    for (size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(i);
        const std::string path = write(texts[i]);
        platform::beginScriptEffects();
        EXPECT_FALSE(platform::loadEffectScript(path.c_str()));
        // Neither value could come from a valid script, so finding both unchanged shows that a
        // failed size read leaves the caller's variables alone.
        int32_t w = -7, h = -7;
        EXPECT_FALSE(platform::readEffectScriptSize(path.c_str(), w, h));
        EXPECT_EQ(w, -7);
        EXPECT_EQ(h, -7);
        // There is room for just one pixel, so the render has to refuse before it writes anything.
        uint8_t pixel[4] = {};
        EXPECT_FALSE(platform::renderEffectScript(pixel));
        platform::endScriptEffects();
    }
}

TEST_F(ScriptFiles, PathsThatAreNotRegularFilesAreNotScripts) {
    // Covers a null and an empty path, directories, devices and a missing file. Reading /dev/zero
    // never reaches an end, so a loader that read until end of file would hang here.
    const std::vector<const char *> paths = {
        nullptr, "", "/", "/tmp", "/dev/zero", "/dev/null", "/no/such/file.effect"};
    for (const char *path : paths) {
        SCOPED_TRACE(path ? path : "(null)");
        platform::beginScriptEffects();
        EXPECT_FALSE(platform::loadEffectScript(path));
        int32_t w = 0, h = 0;
        EXPECT_FALSE(platform::readEffectScriptSize(path, w, h));
        platform::endScriptEffects();
    }
}

TEST_F(ScriptFiles, AFailedLoadForgetsTheScriptBeforeIt) {
    const std::string good = write("pollux effect script 1\nsize 4 4\n");
    const std::string bad = write("not a script\n");
    platform::beginScriptEffects();
    ASSERT_TRUE(platform::loadEffectScript(good.c_str()));
    // The failed load comes while a good script is held, and must drop it instead of leaving the
    // old one ready to render.
    EXPECT_FALSE(platform::loadEffectScript(bad.c_str()));
    std::vector<uint8_t> picture(4 * 4 * 4);
    EXPECT_FALSE(platform::renderEffectScript(picture.data()));
    // A new session starts with nothing loaded.
    ASSERT_TRUE(platform::loadEffectScript(good.c_str()));
    int32_t w = 0, h = 0;
    ASSERT_TRUE(platform::readEffectScriptSize(good.c_str(), w, h));
    EXPECT_TRUE(platform::renderEffectScript(picture.data()));
    platform::endScriptEffects();
    platform::beginScriptEffects();
    // Load, size read and render all succeeded in the session just closed, so a refusal here shows
    // that ending and beginning again discards both the script and the size.
    EXPECT_FALSE(platform::renderEffectScript(picture.data()));
    platform::endScriptEffects();
}

// The render writes only the size the caller was told: reading another file's size in between,
// or none at all, refuses the render.
TEST_F(ScriptFiles, TheRenderWritesOnlyTheSizeTheCallerWasTold) {
    const std::string small = write("pollux effect script 1\nsize 2 2\n");
    const std::string large = write("pollux effect script 1\nsize 64 64\n");
    std::vector<uint8_t> picture(2 * 2 * 4);
    int32_t w = 0, h = 0;
    platform::beginScriptEffects();
    ASSERT_TRUE(platform::loadEffectScript(large.c_str()));
    EXPECT_FALSE(platform::renderEffectScript(picture.data()));  // no size read yet
    // Reading the size of a file other than the loaded one succeeds and reports that file's own 2
    // x 2, but it does not make the loaded script renderable.
    ASSERT_TRUE(platform::readEffectScriptSize(small.c_str(), w, h));
    EXPECT_EQ(w, 2);
    EXPECT_FALSE(platform::renderEffectScript(picture.data()));  // a 64 x 64 render into 2 x 2: refused
    platform::endScriptEffects();

    // The file changes between loading and reading its size: the size is the loaded script's.
    platform::beginScriptEffects();
    ASSERT_TRUE(platform::loadEffectScript(large.c_str()));
    // Overwrites the file on disk while its 64 x 64 script stays loaded. The temporary stream
    // closes at the semicolon, so the new text is in place before the size is read.
    std::ofstream(large, std::ios::binary) << "pollux effect script 1\nsize 2 2\n";
    ASSERT_TRUE(platform::readEffectScriptSize(large.c_str(), w, h));
    EXPECT_EQ(w, 64);
    // The loaded script needs 64 * 64 * 4 = 16384 bytes, where the earlier buffer held 16.
    picture.assign(64 * 64 * 4, 0);
    EXPECT_TRUE(platform::renderEffectScript(picture.data()));
    platform::endScriptEffects();
}

// Every value a script can name is the one the numbered interface takes, so scripts and callers
// of the same effect agree.
TEST_F(ScriptFiles, NamedAndNumberedValuesAgree) {
    platform::effects::EffectScript named, numbered;
    // Parses text directly, with no file or session. In this pair twirl is effect 6, and angle,
    // radius, falloff and wrap are values 3, 4, 5 and 7.
    ASSERT_TRUE(platform::effects::parseEffectScript(
        "pollux effect script 1\nsize 8 8\ntwirl angle=90 radius=50 falloff=10 wrap=1\n", named));
    ASSERT_TRUE(platform::effects::parseEffectScript("pollux effect script 1\nsize 8 8\neffect 6 3=90 4=50 5=10 7=1\n",
                                                     numbered));
    ASSERT_EQ(named.steps.size(), 1u);
    EXPECT_EQ(named.steps[0].effect, numbered.steps[0].effect);
    EXPECT_EQ(named.steps[0].values, numbered.steps[0].values);
}
}  // namespace

namespace {
// Bytes of a good script changed, dropped and repeated at random: each result either parses and
// renders or is refused; none crashes (the sanitizer build watches the reads and writes).
TEST(ScriptFileMutations, DamagedScriptsAreRefusedOrRenderSafely) {
    const std::string good =
        "pollux effect script 1\nsize 24 16\nbackground 1 2 3 4\n"
        "lines count=5 width=20 angle=30 colour=200,100,50 mode=multiply\n"
        "twirl angle=90 radius=50\nemboss depth=20 azimuth=45 elevation=30 colour=50\n"
        "effect 43 3=9 5=40 6=15\n";
    // Mostly characters the script grammar uses, so that many edits give near-valid text, plus one
    // byte outside ASCII.
    const std::string alphabet = "0123456789 =,.-+#\n\r\tabcdefghijklmnopqrstuvwxyz\xff";
    uint32_t state = 12345;
    // A linear congruential generator that wraps at 32 bits. The shift drops the low bits, which
    // repeat after very few steps, and the fixed start makes every run produce the same damage.
    auto next = [&] { return (state = state * 1664525u + 1013904223u) >> 8; };
    int32_t parsed = 0;
    for (int32_t round = 0; round < 3000; ++round) {
        std::string text = good;
        for (uint32_t edits = 1 + next() % 4; edits > 0; --edits) {
            const size_t at = next() % text.size();
            switch (next() % 3) {
                case 0: text[at] = alphabet[next() % alphabet.size()]; break;
                case 1: text.erase(at, 1 + next() % 3); break;
                // Inserts a copy of the next one to eight bytes in front of themselves, which
                // doubles digits, keys or line ends. Near the end of the text substr simply
                // returns fewer.
                default: text.insert(at, text.substr(at, 1 + next() % 8)); break;
            }
            // The next edit takes a remainder by the text's size, which must not be zero.
            if (text.empty()) text = "x";
        }
        platform::effects::EffectScript script;
        if (!platform::effects::parseEffectScript(text, script)) continue;
        ++parsed;
        ASSERT_GE(script.width, 1);
        ASSERT_LE(script.width, platform::effects::kMaxScriptSide);
        // Damage to the size line can give a valid but huge picture. 2424 x 16 is 38784 pixels and
        // still renders; 2424 x 166 is 402384, over the 65536 allowed, and is skipped to bound
        // time and memory.
        if (int64_t(script.width) * script.height > 256 * 256) continue;
        std::vector<uint8_t> picture(size_t(script.width) * script.height * 4);
        EXPECT_TRUE(platform::effects::renderEffectScriptInto(script, picture.data()));
    }
    EXPECT_GT(parsed, 0);  // some damage (a changed value, a comment) still leaves a script
}
}  // namespace
