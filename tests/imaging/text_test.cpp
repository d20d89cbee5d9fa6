// Text through fontconfig, HarfBuzz and FreeType: coverage against direct renderings of the same
// face, shaping against HarfBuzz itself (ligatures, right-to-left, marks), the text tool on the
// canvas, the font records and choosers, and the text-brush clips with the folders that refuse them.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/codecs/codec.h"
#include "platform/text.h"
#include "support/last_error.h"
#include "tools_fixture.h"

namespace {

// Produces the same text twice, through the platform functions and through FreeType and HarfBuzz
// called directly, and compares coverage bytes or glyph records. Direct is the reference side and
// engineCoverage() the side under test; both use this one font file, so a difference comes from
// layout or drawing and not from the choice of face. The later tests go through the PLX_ calls
// instead: a 60-byte font record is set first, then the tool, chooser or clip builder runs, and
// layer pixels, results, files and the last-error text are checked. That text persists between
// calls, so the clip tests clear it before the calls they judge.
const char *kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Naming the file outright keeps the coverage and shaping tests independent of findFontFile().
platform::FontFile dejaVu() { return {kDejaVu, 0, "DejaVu Sans"}; }
// The negative height asks for an em size in pixels. emPixels(24) therefore matches Direct(24),
// which hands 24 to FT_Set_Pixel_Sizes.
platform::FontSpec emPixels(int32_t px) {
    platform::FontSpec spec;
    spec.height = -px;
    return spec;
}

// The same face driven directly: FreeType alone (pen advances, no shaping), or HarfBuzz shaping
// and FreeType rasterising. Coverage of a width x height picture; overlapping glyphs keep the
// larger value. The first line's top is at `top`, its baseline one rounded-up ascender lower.
struct Direct {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    Direct(int32_t px) {
        FT_Init_FreeType(&library);
        FT_New_Face(library, kDejaVu, 0, &face);
        // A width of 0 tells FreeType to use the height for both directions.
        FT_Set_Pixel_Sizes(face, 0, FT_UInt(px));
    }
    ~Direct() {
        // The face goes first, because closing the library also destroys the faces still open in
        // it.
        FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
    // Copies the glyph that was rendered last, so FT_Render_Glyph must come right before it. x and
    // y are the pen position on the baseline in whole pixels. bitmap_top counts upwards from the
    // baseline: with y = 27 and bitmap_top = 18 the first bitmap row lands on picture row 9.
    void stamp(std::vector<uint8_t> &cov, int32_t w, int32_t h, int64_t x, int64_t y) const {
        const FT_Bitmap &b = face->glyph->bitmap;
        for (int32_t j = 0; j < int32_t(b.rows); ++j)
            for (int32_t i = 0; i < int32_t(b.width); ++i) {
                const int64_t px = x + face->glyph->bitmap_left + i, py = y - face->glyph->bitmap_top + j;
                // Glyphs may reach over the edge. The test runs on signed values, before the
                // conversion to size_t would turn a negative position into a huge index.
                if (px < 0 || py < 0 || px >= w || py >= h) continue;
                uint8_t &c = cov[size_t(py) * w + size_t(px)];
                // Bitmap rows lie pitch bytes apart, which can be more than the width.
                c = std::max(c, b.buffer[j * b.pitch + i]);
            }
    }
    // FreeType gives the ascender in 64ths of a pixel, and adding 63 before the shift rounds it
    // up. An ascender of 1425 (22.27 pixels) gives 1488 >> 6 = 23, so a line with its top at 4 has
    // its baseline at 27.
    int64_t baseline(int32_t top) const { return top + ((face->size->metrics.ascender + 63) >> 6); }
    // Adds plain advances without kerning or ligatures, so it is a fair reference only for words
    // that shaping leaves alone. It reads single bytes as characters, hence ASCII only.
    std::vector<uint8_t> freetypeOnly(const char *ascii, int32_t w, int32_t h, int32_t left, int32_t top) const {
        std::vector<uint8_t> cov(size_t(w) * h, 0);
        int64_t pen = int64_t(left) * 64;
        for (const char *p = ascii; *p; ++p) {
            FT_Load_Char(face, FT_ULong(uint8_t(*p)), FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL);
            FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
            // The bitmap goes to the nearest whole pixel while the pen keeps its fraction, so
            // rounding errors do not add up along the line. A pen at 212 gives 244 >> 6 = 3, one
            // at 232 gives 264 >> 6 = 4.
            stamp(cov, w, h, (pen + 32) >> 6, baseline(top));
            pen += face->glyph->advance.x;
        }
        return cov;
    }
    std::vector<uint8_t> harfbuzz(const char *utf8, int32_t w, int32_t h, int32_t left, int32_t top) const {
        std::vector<uint8_t> cov(size_t(w) * h, 0);
        // The font takes its own reference to the face, so destroying the font later leaves the
        // face usable for the next call.
        hb_font_t *font = hb_ft_font_create_referenced(face);
        // These flags match the ones used to load the bitmaps below. With different hinting, the
        // advances would not fit the drawn glyphs.
        hb_ft_font_set_load_flags(font, FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL);
        hb_buffer_t *buffer = hb_buffer_create();
        hb_buffer_add_utf8(buffer, utf8, -1, 0, -1);
        // Takes script and direction from the text itself; this is what makes Hebrew and Arabic
        // run right to left.
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(font, buffer, nullptr, 0);
        unsigned n = 0;
        const hb_glyph_info_t *info = hb_buffer_get_glyph_infos(buffer, &n);
        const hb_glyph_position_t *pos = hb_buffer_get_glyph_positions(buffer, &n);
        int64_t pen = int64_t(left) * 64;
        for (unsigned i = 0; i < n; ++i) {
            // After shaping, codepoint holds a glyph index and no longer a character, hence
            // FT_Load_Glyph and not FT_Load_Char.
            FT_Load_Glyph(face, info[i].codepoint, FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL);
            FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
            // HarfBuzz offsets point upwards and picture rows count downwards, so the vertical
            // offset is subtracted.
            stamp(cov, w, h, (pen + pos[i].x_offset + 32) >> 6, baseline(top) - ((pos[i].y_offset + 32) >> 6));
            pen += pos[i].x_advance;
        }
        // info and pos point into the buffer, so it may go only after the loop has read them.
        hb_buffer_destroy(buffer);
        hb_font_destroy(font);
        return cov;
    }
    // HarfBuzz's own glyphs for a text.
    std::vector<platform::ShapedGlyph> shape(const char *utf8) const {
        // Set up as in harfbuzz(), so that these records describe the glyphs drawn there.
        hb_font_t *font = hb_ft_font_create_referenced(face);
        hb_ft_font_set_load_flags(font, FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL);
        hb_buffer_t *buffer = hb_buffer_create();
        hb_buffer_add_utf8(buffer, utf8, -1, 0, -1);
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(font, buffer, nullptr, 0);
        unsigned n = 0;
        const hb_glyph_info_t *info = hb_buffer_get_glyph_infos(buffer, &n);
        const hb_glyph_position_t *pos = hb_buffer_get_glyph_positions(buffer, &n);
        std::vector<platform::ShapedGlyph> out;
        for (unsigned i = 0; i < n; ++i)
            out.push_back({info[i].codepoint, info[i].cluster, pos[i].x_advance, pos[i].y_advance, pos[i].x_offset,
                           pos[i].y_offset});
        hb_buffer_destroy(buffer);
        hb_font_destroy(font);
        return out;
    }
};

// White text drawn straight onto a transparent picture: its alpha is the coverage.
std::vector<uint8_t> engineCoverage(const char *text, int32_t px, int32_t w, int32_t h, int32_t left, int32_t top) {
    std::vector<uint8_t> rgba(size_t(w) * h * 4, 0);
    // EXPECT and not ASSERT, because ASSERT can only be used in functions that return void.
    EXPECT_TRUE(platform::drawText(rgba.data(), w, h, size_t(w) * 4, left, top, w, h, text, dejaVu(), emPixels(px),
                                   {255, 255, 255, 255}, platform::TextBlend::Straight));
    std::vector<uint8_t> cov(size_t(w) * h);
    for (size_t i = 0; i < cov.size(); ++i) cov[i] = rgba[4 * i + 3];
    return cov;
}

// Walks the length of a, so b must be at least as long. The values are widened first, because the
// difference can be negative.
int32_t largestDifference(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b) {
    int32_t worst = 0;
    for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(int32_t(a[i]) - int32_t(b[i])));
    return worst;
}
int64_t inked(const std::vector<uint8_t> &cov) {
    int64_t n = 0;
    for (uint8_t c : cov) n += c != 0;
    return n;
}

TEST(FontLookup, FontconfigFindsTheDejaVuFaces) {
    platform::FontFile file;
    platform::FontSpec spec;
    spec.family = "DejaVu Sans";
    ASSERT_EQ(platform::findFontFile(spec, file), platform::FontLookup::Found);
    EXPECT_EQ(file.path, kDejaVu);
    spec.family = "dejavu sans";  // families compare without regard to case
    EXPECT_EQ(platform::findFontFile(spec, file), platform::FontLookup::Found);
    // The family set above stays in the spec and only the weight changes, so the same family must
    // now lead to its bold file.
    spec.weight = 700;
    ASSERT_EQ(platform::findFontFile(spec, file), platform::FontLookup::Found);
    EXPECT_NE(file.path.find("Bold"), std::string::npos) << file.path;
    EXPECT_EQ(platform::findFontFile(platform::FontSpec{}, file), platform::FontLookup::Found);  // default sans
    EXPECT_FALSE(file.path.empty());
    // Clears the weight of 700 as well, so that only the unknown family decides the next result.
    spec = {};
    spec.family = "No Such Face 4711";
    EXPECT_EQ(platform::findFontFile(spec, file), platform::FontLookup::Substitute);
    EXPECT_FALSE(file.path.empty());  // the nearest face is still there to draw with
}

TEST(TextCoverage, MatchesADirectFreeTypeRendering) {
    for (int32_t px : {12, 32}) {
        const Direct direct(px);
        // 20 em of width and 2 em of height leave ample room for six letters, so clipping at the
        // edge cannot hide a difference.
        const int32_t w = 20 * px, h = 2 * px;
        const auto ours = engineCoverage("Hambur", px, w, h, 3, 2);
        const auto theirs = direct.freetypeOnly("Hambur", w, h, 3, 2);
        // Two blank pictures would also agree, so the reference must first show some ink.
        EXPECT_GT(inked(theirs), 20);
        // A glyph one pixel out of place would differ by far more than the single level allowed.
        EXPECT_LE(largestDifference(ours, theirs), 1) << px << " px";
    }
}

TEST(TextCoverage, MatchesADirectHarfBuzzRenderingForShapedScripts) {
    const Direct direct(24);
    // A ligature, kerning, Hebrew and Arabic (right to left, joined forms), a combining accent.
    for (const char *text : {"office fi AV To", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85",
                             "e\xCC\x81 a\xCC\x88"}) {
        const auto ours = engineCoverage(text, 24, 400, 48, 5, 4);
        const auto theirs = direct.harfbuzz(text, 400, 48, 5, 4);
        EXPECT_GT(inked(theirs), 20) << text;
        EXPECT_LE(largestDifference(ours, theirs), 1) << text;
    }
}

TEST(TextShaping, LigaturesRightToLeftAndMarksComeOutAsHarfBuzzShapesThem) {
    const Direct direct(24);
    struct Case {
        const char *text;
        // 0 leaves the count open; it is then compared only with HarfBuzz's own.
        size_t glyphs;
        bool rightToLeft;
    };
    // The six letters of "office" come out as four glyphs: o, one ligature for ffi, c and e.
    for (const Case &c :
         {Case{"fi", 1, false}, Case{"office", 4, false}, Case{"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", 4, true},
          Case{"\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85", 0, true}, Case{"q\xCC\x81", 2, false}}) {
        std::vector<platform::ShapedGlyph> ours;
        bool rtl = false;
        ASSERT_TRUE(platform::shapeTextLine(dejaVu(), emPixels(24), c.text, ours, &rtl));
        const auto theirs = direct.shape(c.text);
        // Must stop the test on a mismatch, because the loop below indexes both lists by one
        // counter.
        ASSERT_EQ(ours.size(), theirs.size()) << c.text;
        if (c.glyphs) {
            EXPECT_EQ(ours.size(), c.glyphs) << c.text;
        }
        EXPECT_EQ(rtl, c.rightToLeft) << c.text;
        for (size_t i = 0; i < ours.size(); ++i) {
            EXPECT_EQ(ours[i].glyph, theirs[i].glyph) << c.text << " " << i;
            EXPECT_EQ(ours[i].cluster, theirs[i].cluster) << c.text << " " << i;
            EXPECT_EQ(ours[i].xAdvance, theirs[i].xAdvance) << c.text << " " << i;
            EXPECT_EQ(ours[i].xOffset, theirs[i].xOffset) << c.text << " " << i;
            EXPECT_EQ(ours[i].yOffset, theirs[i].yOffset) << c.text << " " << i;
        }
        if (c.rightToLeft) {
            // Glyphs are listed from left to right, and a cluster is the byte offset of its
            // character. Four Hebrew letters of two bytes each start at 0, 2, 4 and 6, so the
            // leftmost glyph carries 6 and the rightmost 0.
            EXPECT_GT(ours.front().cluster, ours.back().cluster) << "visual order";
        }
    }
    // A combining accent with no precomposed form is a mark: it takes no room of its own.
    std::vector<platform::ShapedGlyph> accent;
    ASSERT_TRUE(platform::shapeTextLine(dejaVu(), emPixels(24), "q\xCC\x81", accent));
    // In left-to-right text the mark follows its base, so index 1 is the accent.
    EXPECT_EQ(accent[1].xAdvance, 0);
}

TEST(TextMeasure, LinesWidthsAndLatin1) {
    int32_t w1 = 0, h1 = 0, w2 = 0, h2 = 0, wl = 0, hl = 0;
    ASSERT_TRUE(platform::measureText(dejaVu(), emPixels(20), "Wide", w1, h1));
    ASSERT_TRUE(platform::measureText(dejaVu(), emPixels(20), "Wide\r\nWide and more", w2, h2));
    EXPECT_GT(w1, 20);
    // Two lines and not three: "\r\n" counts as a single break.
    EXPECT_EQ(h2, 2 * h1);
    // The width is that of the widest line, here the second.
    EXPECT_GT(w2, w1);
    // "\xE9" alone is not UTF-8: it is read as Latin-1 e-acute, the same as its UTF-8 form.
    ASSERT_TRUE(platform::measureText(dejaVu(), emPixels(20), "caf\xE9", wl, hl));
    int32_t wu = 0, hu = 0;
    ASSERT_TRUE(platform::measureText(dejaVu(), emPixels(20), "caf\xC3\xA9", wu, hu));
    EXPECT_EQ(wl, wu);
    // Missing text and a font file that cannot be opened are both reported through the result.
    EXPECT_FALSE(platform::measureText(dejaVu(), emPixels(20), nullptr, wl, hl));
    EXPECT_FALSE(platform::measureText({"/nonexistent.ttf", 0, ""}, emPixels(20), "x", wl, hl));
}

TEST(TextBlend, StraightAndPremultipliedCompositing) {
    // One fully covered pixel each: an opaque underline bar of a big face covers whole pixels.
    platform::FontSpec spec = emPixels(40);
    spec.underline = true;
    for (auto blend : {platform::TextBlend::Straight, platform::TextBlend::Premultiplied}) {
        std::vector<uint8_t> rgba(200 * 60 * 4);
        for (size_t i = 0; i < rgba.size(); i += 4)
            rgba[i] = 40, rgba[i + 1] = 80, rgba[i + 2] = 120, rgba[i + 3] = 128;
        ASSERT_TRUE(platform::drawText(rgba.data(), 200, 60, 200 * 4, 0, 0, 200, 60, "__", dejaVu(), spec,
                                       {250, 0, 0, 255}, blend));
        int32_t full = 0;
        // The picture starts at alpha 128, so 255 marks pixels the text covers fully. There opaque
        // text replaces what was below in both blend modes, and the old 40, 80, 120 must not show
        // through.
        for (size_t i = 0; i < rgba.size(); i += 4)
            if (rgba[i + 3] == 255) {
                ++full;
                EXPECT_EQ(rgba[i], 250);
                EXPECT_EQ(rgba[i + 1], 0);
            }
        // Without this the loop would also pass when no pixel was fully covered.
        EXPECT_GT(full, 10);
    }
    // Partial coverage over a transparent pixel keeps the text colour in the straight picture.
    std::vector<uint8_t> clear(64 * 32 * 4, 0);
    ASSERT_TRUE(platform::drawText(clear.data(), 64, 32, 64 * 4, 2, 2, 64, 32, "o", dejaVu(), emPixels(20),
                                   {10, 200, 30, 255}, platform::TextBlend::Straight));
    // Coverage 128 over an empty pixel must give green 200 with alpha 128. A premultiplied value
    // would be about 100.
    for (size_t i = 0; i < clear.size(); i += 4)
        if (clear[i + 3]) {
            ASSERT_EQ(clear[i + 1], 200);
        }
}

// ---- The text tool, font records and choosers -----------------------------------------------------

class TextToolTest : public ToolsTest {
protected:
    // Builds a font record with the height at byte 0, the weight at byte 16 and the face name in
    // the last 32 bytes, from 28 to 59. strncpy fills the rest of a short name with zeros, but a
    // name of 32 characters or more gets no terminator.
    static std::vector<uint8_t> record(const char *face, int32_t height, int32_t weight = 400) {
        std::vector<uint8_t> r(60, 0);
        std::memcpy(&r[0], &height, 4);
        std::memcpy(&r[16], &weight, 4);
        std::strncpy(reinterpret_cast<char *>(&r[28]), face, 32);
        return r;
    }
    // Counts text only on a layer that was fully transparent before, which is why the layer is
    // cleared between two drawings.
    static int64_t paintedPixels(int32_t n) {
        int64_t count = 0;
        for (int32_t y = 0; y < slot(n).height; ++y)
            for (int32_t x = 0; x < slot(n).width; ++x) count += get(n, x, y).a != 0;
        return count;
    }
};

TEST_F(TextToolTest, DrawsIntoTheCurrentLayerOnlyWithTheSourceBuffer) {
    canvas(200, 50);
    const auto r = record("DejaVu Sans", -24);
    PLX_SetFontRecord(0, r.data());
    PLX_IPLText(200, 0, 0, 5, 5, 0, 0, 0, 0, "Pollux", 0);  // no source buffer: only the undo mark
    EXPECT_EQ(paintedPixels(2), 0);
    EXPECT_TRUE(wholeCanvasDirty());
    PLX_IPLAllocSrcBuffer32();
    PLX_IPLText(200, 0, 0, 5, 5, 0, 0, 0, 0, "Pollux", 0);
    const int64_t straight = paintedPixels(2);
    EXPECT_GT(straight, 100);
    // The same text through the premultiplied route covers the same pixels in the same colour.
    const auto first = snapshot(2);
    // Without clearing, the second drawing would blend over the first, and the counts would say
    // nothing about its route.
    fill8(2, {0, 0, 0, 0});
    PLX_IPLText(200, 0, 0, 5, 5, 0, 0, 0, 0, "Pollux", 1);
    EXPECT_EQ(paintedPixels(2), straight);
    int32_t worst = 0;
    const auto second = snapshot(2);
    // The shift compares alpha at 8 bits, where the two routes may round one level apart.
    for (size_t i = 0; i < first.size(); ++i)
        worst = std::max(worst, std::abs(int32_t(first[i].a >> 8) - (second[i].a >> 8)));
    EXPECT_LE(worst, 1);
    // Nothing to draw and nothing drawn.
    const auto before = snapshot(2);
    PLX_IPLText(200, 0, 0, 5, 5, 0, 0, 0, 0, nullptr, 0);
    // x = 500 lies beyond the 200-pixel canvas, and the next call starts far above and to the left
    // of it. Between them they take both blend routes.
    PLX_IPLText(200, 0, 0, 500, 5, 0, 0, 0, 0, "far right", 0);
    PLX_IPLText(200, 0, 0, -5000, -9000, 0, 0, 0, 0, "far away", 1);
    EXPECT_TRUE(same(snapshot(2), before));
    PLX_IPLFreeSrcBuffer32();
}

TEST_F(TextToolTest, ChoosersAndTheRecordSetter) {
    canvas(8, 8);
    EXPECT_NE(PLX_ChooseFont(), 0);  // empty record: the default sans face
    EXPECT_NE(PLX_ChooseTextBrushFont(), 0);
    const auto known = record("DejaVu Serif", -12, 700);
    PLX_SetFontRecord(0, known.data());
    EXPECT_NE(PLX_ChooseFont(), 0);
    // Choosing a font must leave all 60 bytes as they were set.
    EXPECT_EQ(std::memcmp(fontRecords().textTool, known.data(), 60), 0);
    const auto unknown = record("No Such Face 4711", -12);
    PLX_SetFontRecord(1, unknown.data());
    EXPECT_EQ(PLX_ChooseTextBrushFont(), 0);  // the cancel result; the record stays as it was
    EXPECT_EQ(std::memcmp(fontRecords().textBrush, unknown.data(), 60), 0);
    PLX_SetFontRecord(1, nullptr);
    // A null record clears the slot. Byte 28 is the first of the face name, so the name is now
    // empty and the chooser finds the default face again.
    EXPECT_EQ(fontRecords().textBrush[28], 0);
    EXPECT_NE(PLX_ChooseTextBrushFont(), 0);
    PLX_SetFontRecord(2, known.data());  // no such record
    PLX_SetFontRecord(-1, known.data());
    // A face name that fills all 32 bytes without a terminator is read up to its end only.
    std::vector<uint8_t> full = record("", -12);
    // Fills bytes 28 to 59, the very end of the record, so a search for a terminator would run
    // past it. The chooser then gives 0, as for any unknown face.
    std::memset(&full[28], 'A', 32);
    PLX_SetFontRecord(0, full.data());
    EXPECT_EQ(PLX_ChooseFont(), 0);
}

// ---- Text-brush clips ------------------------------------------------------------------------------

class ClipsTest : public TextToolTest {
protected:
    void SetUp() override {
        TextToolTest::SetUp();
        // The process id keeps test programs running side by side out of each other's folder.
        folder_ = "/tmp/pollux_clips_" + std::to_string(getpid());
        mkdir(folder_.c_str(), 0755);
    }
    void TearDown() override {
        // rmdir removes only an empty folder, so a test that writes more than clips 0 to 7 and the
        // target must have its files removed here too. Where a clip is a link, remove takes the
        // link and not its target.
        for (int i = 0; i < 8; ++i) std::remove(clip(i).c_str());
        std::remove((folder_ + "/target").c_str());
        rmdir(folder_.c_str());
        TextToolTest::TearDown();
    }
    // Clips are numbered by the character's position in the text, starting at 0, whatever the
    // character is.
    std::string clip(int i) const { return folder_ + "/clip" + std::to_string(i) + ".png"; }
    static bool exists(const std::string &path) { return access(path.c_str(), F_OK) == 0; }
    std::string folder_;
};

TEST_F(ClipsTest, OnePictureACharacterReadableWithItsResolution) {
    canvas(8, 8);
    const auto r = record("DejaVu Sans", -30);
    PLX_SetFontRecord(1, r.data());
    setLastError("");
    PLX_BuildTextBrushClips(20, 40, 60, "AbC", folder_.c_str());
    EXPECT_STREQ(PLX_GetLastError(), "");
    int32_t height = -1;
    for (int i = 0; i < 3; ++i) {
        const codec::FileBytes file = codec::readWholeFile(clip(i).c_str());
        ASSERT_TRUE(file.opened) << clip(i);
        codec::Picture picture;
        ASSERT_TRUE(codec::decodePNG(file.data, file.size, picture)) << i;
        codec::HeaderInfo info;
        ASSERT_TRUE(codec::readHeaderPNG(file.data, file.size, info));
        // In PNG, unit 1 is the metre. 3937 pixels per metre is 100 dots per inch, as 3937 x
        // 0.0254 = 99.9998.
        EXPECT_EQ(info.resolution, 3937u);
        EXPECT_EQ(info.unit, 1);
        // The first clip sets the height the others must share, although "b" and "C" have
        // different shapes.
        if (height < 0) height = picture.height;
        EXPECT_EQ(picture.height, height);  // every clip is one line high
        EXPECT_GT(picture.width, 5);
        int32_t opaque = 0;
        for (int32_t y = 0; y < picture.height; ++y)
            for (int32_t x = 0; x < picture.width; ++x) {
                const uint8_t *p = picture.row(y) + x * 4;
                // Only fully covered pixels are held to the exact colour. The count after the loop
                // makes sure there were some.
                if (p[3] == 255) {
                    ++opaque;
                    EXPECT_EQ(p[0], 20);
                    EXPECT_EQ(p[1], 40);
                    EXPECT_EQ(p[2], 60);
                }
            }
        EXPECT_GT(opaque, 10) << i;
    }
    // Three characters give clips 0 to 2 and no fourth.
    EXPECT_FALSE(exists(clip(3)));
}

TEST_F(ClipsTest, FoldersThatCannotTakeTheClips) {
    canvas(8, 8);
    const std::string notAFolder = folder_ + "/clip0.png";  // written first, then used as a folder
    struct Case {
        std::string folder;
    };
    // In turn: a folder that does not exist, an empty name, a path that leads through a regular
    // file, and a name longer than the 255 bytes Linux file systems commonly allow.
    for (const std::string &f : {folder_ + "/missing", std::string(""), notAFolder + "/sub", std::string(300, 'x')}) {
        // Writes one good clip just before the third case, so that clip0.png exists as a file when
        // it is used as a folder.
        if (f == notAFolder + "/sub") PLX_BuildTextBrushClips(1, 2, 3, "Z", folder_.c_str());
        setLastError("");
        PLX_BuildTextBrushClips(1, 2, 3, "AbC", f.c_str());
        EXPECT_STREQ(PLX_GetLastError(), "BuildTextBrushClips Excpt") << f.substr(0, 40);
    }
    setLastError("");
    // A missing folder name is an error, while missing or empty text, tested next, returns
    // quietly.
    PLX_BuildTextBrushClips(1, 2, 3, "AbC", nullptr);
    EXPECT_STREQ(PLX_GetLastError(), "BuildTextBrushClips Excpt");
    setLastError("");
    PLX_BuildTextBrushClips(1, 2, 3, nullptr, folder_.c_str());  // no text: nothing at all
    PLX_BuildTextBrushClips(1, 2, 3, "", folder_.c_str());
    EXPECT_STREQ(PLX_GetLastError(), "");
}

TEST_F(ClipsTest, ALinkInTheFolderStopsTheClipsAndKeepsTheOnesWritten) {
    canvas(8, 8);
    const std::string target = folder_ + "/target";
    FILE *t = std::fopen(target.c_str(), "wb");
    ASSERT_NE(t, nullptr);
    std::fputs("keep", t);
    std::fclose(t);
    // The link sits where the second clip would go, so the first can still be written.
    ASSERT_EQ(symlink(target.c_str(), clip(1).c_str()), 0);
    setLastError("");
    PLX_BuildTextBrushClips(1, 2, 3, "AbC", folder_.c_str());
    EXPECT_STREQ(PLX_GetLastError(), "BuildTextBrushClips Excpt");
    EXPECT_TRUE(exists(clip(0)));
    // Clips are written in order and the first failure ends the run, so the third is not
    // attempted.
    EXPECT_FALSE(exists(clip(2)));
    const codec::FileBytes kept = codec::readWholeFile(target.c_str());
    // Writing through the link would have replaced these four bytes with a picture.
    ASSERT_EQ(kept.size, 4u);
    EXPECT_EQ(std::memcmp(kept.data, "keep", 4), 0);
    // A text character never becomes part of a path.
    const std::string escape = "/tmp/pollux_escape_" + std::to_string(getpid());
    PLX_BuildTextBrushClips(1, 2, 3, ("../" + escape.substr(5)).c_str(), (folder_ + "/missing").c_str());
    EXPECT_FALSE(exists(escape));
}

}  // namespace
