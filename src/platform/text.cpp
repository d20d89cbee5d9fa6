#include "platform/text.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <cstring>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <unordered_map>

namespace platform {
namespace {

constexpr FT_Int32 kLoadFlags = FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL;

std::mutex &textMutex() {
    static std::mutex m;
    return m;
}

// ---- fontconfig ------------------------------------------------------------------------------

struct SpecKey {
    std::string family;
    int32_t weight;
    bool italic;
    bool operator<(const SpecKey &o) const {
        return std::tie(family, weight, italic) < std::tie(o.family, o.weight, o.italic);
    }
};

int32_t normalWeight(int32_t weight) { return weight <= 0 ? 400 : std::min(weight, 1000); }

FontLookup lookUp(const FontSpec &spec, FontFile &out) {
    static bool initialised = false;
    if (!initialised) {
        if (!FcInit()) return FontLookup::InitFailed;
        initialised = true;
    }
    FcFontSet *system = FcConfigGetFonts(nullptr, FcSetSystem);
    if (!system || system->nfont == 0) return FontLookup::NoFonts;
    FcPattern *pattern = FcPatternCreate();
    if (!pattern) return FontLookup::InitFailed;
    const char *family = spec.family.empty() ? "sans-serif" : spec.family.c_str();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family));
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(normalWeight(spec.weight)));
    FcPatternAddInteger(pattern, FC_SLANT, spec.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern *match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return FontLookup::NoFonts;
    FcChar8 *file = nullptr;
    int index = 0;
    FontLookup found = FontLookup::NoFonts;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        out.path = reinterpret_cast<const char *>(file);
        out.index = index;
        out.family.clear();
        found = spec.family.empty() ? FontLookup::Found : FontLookup::Substitute;
        FcChar8 *name = nullptr;
        for (int n = 0; FcPatternGetString(match, FC_FAMILY, n, &name) == FcResultMatch; ++n) {
            if (n == 0) out.family = reinterpret_cast<const char *>(name);
            if (!spec.family.empty() &&
                FcStrCmpIgnoreCase(name, reinterpret_cast<const FcChar8 *>(spec.family.c_str())) == 0)
                found = FontLookup::Found;
        }
    }
    FcPatternDestroy(match);
    return found;
}

// ---- Faces at a size, with their rendered glyphs ----------------------------------------------

FT_Library freetype() {
    static FT_Library library = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) l = nullptr;
        return l;
    }();
    return library;
}

struct GlyphBitmap {
    int32_t left = 0, top = 0, width = 0, rows = 0;
    std::vector<uint8_t> coverage;
};

struct SizedFace {
    std::string path;
    int32_t index = 0;
    int32_t pixels = 0;   // em size
    int32_t request = 0;  // the FontSpec height it was opened for
    FT_Face face = nullptr;
    hb_font_t *font = nullptr;
    std::unordered_map<uint32_t, GlyphBitmap> glyphs;

    ~SizedFace() {
        if (font)
            hb_font_destroy(font);  // releases the face it references
        else if (face)
            FT_Done_Face(face);
    }
};

int32_t emPixelsFor(FT_Face face, int32_t height) {
    int64_t pixels = kDefaultFontPixels;
    if (height < 0) {
        pixels = -int64_t(height);
    } else if (height > 0) {
        const int64_t cell = int64_t(face->ascender) - face->descender;
        pixels = cell > 0 ? int64_t(height) * face->units_per_EM / cell : height;
    }
    return int32_t(std::clamp<int64_t>(pixels, 1, kMaxFontPixels));
}

constexpr size_t kFaceCacheSize = 4;
constexpr size_t kGlyphCacheSize = 4096;

// The face for a file at the request's size; the cache keeps the last few (newest first).
SizedFace *sizedFace(const FontFile &file, const FontSpec &spec) {
    static std::list<std::unique_ptr<SizedFace>> cache;
    for (auto it = cache.begin(); it != cache.end(); ++it) {
        SizedFace &f = **it;
        if (f.path == file.path && f.index == file.index && f.request == spec.height) {
            cache.splice(cache.begin(), cache, it);
            return cache.front().get();
        }
    }
    FT_Library library = freetype();
    if (!library || file.path.empty()) return nullptr;
    auto entry = std::make_unique<SizedFace>();
    if (FT_New_Face(library, file.path.c_str(), file.index, &entry->face) != 0) return nullptr;
    if (!FT_IS_SCALABLE(entry->face)) return nullptr;
    entry->path = file.path;
    entry->index = file.index;
    entry->request = spec.height;
    entry->pixels = emPixelsFor(entry->face, spec.height);
    if (FT_Set_Pixel_Sizes(entry->face, 0, FT_UInt(entry->pixels)) != 0) return nullptr;
    entry->font = hb_ft_font_create_referenced(entry->face);
    FT_Done_Face(entry->face);  // the HarfBuzz font holds its own reference now
    if (!entry->font) {
        entry->face = nullptr;
        return nullptr;
    }
    hb_ft_font_set_load_flags(entry->font, kLoadFlags);
    cache.push_front(std::move(entry));
    if (cache.size() > kFaceCacheSize) cache.pop_back();
    return cache.front().get();
}

const GlyphBitmap &renderGlyph(SizedFace &f, uint32_t glyph) {
    auto found = f.glyphs.find(glyph);
    if (found != f.glyphs.end()) return found->second;
    GlyphBitmap &out = f.glyphs[glyph];
    if (FT_Load_Glyph(f.face, glyph, kLoadFlags) != 0) return out;
    FT_GlyphSlot slot = f.face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return out;
    const FT_Bitmap &bitmap = slot->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.pixel_mode != FT_PIXEL_MODE_MONO) return out;
    out.left = slot->bitmap_left;
    out.top = slot->bitmap_top;
    out.width = int32_t(bitmap.width);
    out.rows = int32_t(bitmap.rows);
    out.coverage.assign(size_t(out.width) * size_t(out.rows), 0);
    for (int32_t y = 0; y < out.rows; ++y) {
        const uint8_t *row = bitmap.buffer + int64_t(y) * bitmap.pitch;
        uint8_t *to = out.coverage.data() + size_t(y) * size_t(out.width);
        if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
            const uint32_t levels = bitmap.num_grays > 1 ? bitmap.num_grays - 1 : 255;
            for (int32_t x = 0; x < out.width; ++x) to[x] = uint8_t(levels == 255 ? row[x] : row[x] * 255u / levels);
        } else {
            for (int32_t x = 0; x < out.width; ++x) to[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
        }
    }
    return out;
}

// ---- Text and lines ----------------------------------------------------------------------------

bool validUtf8(const char *s, size_t n) {
    const auto *p = reinterpret_cast<const uint8_t *>(s);
    for (size_t i = 0; i < n;) {
        const uint8_t c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        const size_t extra = (c >= 0xC2 && c <= 0xDF)   ? 1
                             : (c >= 0xE0 && c <= 0xEF) ? 2
                             : (c >= 0xF0 && c <= 0xF4) ? 3
                                                        : 0;
        if (extra == 0 || n - i <= extra) return false;
        uint32_t cp = c & (0x3Fu >> extra);
        for (size_t k = 1; k <= extra; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            cp = cp << 6 | (p[i + k] & 0x3Fu);
        }
        if (extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) return false;
        if (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) return false;
        i += extra + 1;
    }
    return true;
}

struct Line {
    const char *begin;
    size_t bytes;
};

std::vector<Line> splitLines(const char *text) {
    std::vector<Line> lines;
    const char *start = text;
    for (const char *p = text;; ++p) {
        if (*p == '\n' || *p == '\0') {
            size_t n = size_t(p - start);
            if (n > 0 && start[n - 1] == '\r') --n;
            lines.push_back({start, n});
            if (*p == '\0') break;
            start = p + 1;
        }
    }
    return lines;
}

void shapeLine(SizedFace &f, const Line &line, bool utf8, std::vector<ShapedGlyph> &out, bool *rightToLeft) {
    out.clear();
    hb_buffer_t *buffer = hb_buffer_create();
    if (utf8)
        hb_buffer_add_utf8(buffer, line.begin, int(line.bytes), 0, int(line.bytes));
    else
        hb_buffer_add_latin1(buffer, reinterpret_cast<const uint8_t *>(line.begin), int(line.bytes), 0,
                             int(line.bytes));
    hb_buffer_guess_segment_properties(buffer);
    if (rightToLeft) *rightToLeft = hb_buffer_get_direction(buffer) == HB_DIRECTION_RTL;
    hb_shape(f.font, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t *info = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t *pos = hb_buffer_get_glyph_positions(buffer, &count);
    out.resize(count);
    for (unsigned i = 0; i < count; ++i)
        out[i] = {info[i].codepoint, info[i].cluster, pos[i].x_advance,
                  pos[i].y_advance,  pos[i].x_offset, pos[i].y_offset};
    hb_buffer_destroy(buffer);
}

// Line metrics in whole pixels.
struct Metrics {
    int32_t ascender = 0, descender = 0;  // descender below the baseline, positive
    int32_t lineHeight() const { return ascender + descender; }
};
Metrics metricsOf(const SizedFace &f) {
    const FT_Size_Metrics &m = f.face->size->metrics;
    return {int32_t((m.ascender + 63) >> 6), int32_t((-m.descender + 63) >> 6)};
}

int64_t roundPixels(int64_t v26) { return (v26 + 32) >> 6; }

// A glyph bitmap placed with its top-left at (x, y).
struct PlacedGlyph {
    int64_t x, y;
    const GlyphBitmap *bitmap;
};

// Shapes and places every line; `ends` receives the pen end of each line (whole pixels, absolute).
// Bitmaps stay valid until the next call starts (the glyph cache is trimmed only then).
void layOut(SizedFace &f, const char *text, int64_t left, int64_t top, std::vector<PlacedGlyph> &placed,
            std::vector<int64_t> &ends) {
    if (f.glyphs.size() >= kGlyphCacheSize) f.glyphs.clear();
    const bool utf8 = validUtf8(text, std::strlen(text));
    const Metrics metrics = metricsOf(f);
    std::vector<ShapedGlyph> glyphs;
    int64_t baseline = top + metrics.ascender;
    for (const Line &line : splitLines(text)) {
        shapeLine(f, line, utf8, glyphs, nullptr);
        int64_t penX = left * 64, penY = 0;
        for (const ShapedGlyph &g : glyphs) {
            const GlyphBitmap &bitmap = renderGlyph(f, g.glyph);
            if (bitmap.width > 0 && bitmap.rows > 0)
                placed.push_back({roundPixels(penX + g.xOffset) + bitmap.left,
                                  baseline - roundPixels(penY + g.yOffset) - bitmap.top, &bitmap});
            penX += g.xAdvance;
            penY += g.yAdvance;
        }
        ends.push_back((penX + 63) >> 6);
        baseline += metrics.lineHeight();
    }
}

// Coverage of a rectangle of the picture, the larger value counting where glyphs overlap.
struct CoveragePlane {
    int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // right and bottom exclusive
    std::vector<uint8_t> levels;
    int64_t width() const { return x1 - x0; }
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    void add(int64_t x, int64_t y, int64_t w, int64_t h, const uint8_t *cov, int64_t stride, uint8_t constant) {
        const int64_t ax = std::max(x, x0), bx = std::min(x + w, x1);
        const int64_t ay = std::max(y, y0), by = std::min(y + h, y1);
        for (int64_t j = ay; j < by; ++j) {
            uint8_t *to = levels.data() + (j - y0) * width();
            for (int64_t i = ax; i < bx; ++i) {
                const uint8_t c = cov ? cov[(j - y) * stride + (i - x)] : constant;
                if (c > to[i - x0]) to[i - x0] = c;
            }
        }
    }
};

// Underline and strike-out bars of a line: their top offset from the baseline (downward) and thickness.
void decorations(const SizedFace &f, int32_t &underlineOffset, int32_t &underlineThickness, int32_t &strikeOffset,
                 int32_t &strikeThickness) {
    const FT_Fixed scale = f.face->size->metrics.y_scale;
    auto pixels = [&](FT_Long units) { return int32_t((FT_MulFix(units, scale) + 32) >> 6); };
    underlineThickness = std::max(1, pixels(f.face->underline_thickness));
    underlineOffset = -pixels(f.face->underline_position) - underlineThickness / 2;
    strikeThickness = underlineThickness;
    strikeOffset = -int32_t(metricsOf(f).ascender) / 3 - strikeThickness / 2;
    if (const auto *os2 = static_cast<const TT_OS2 *>(FT_Get_Sfnt_Table(f.face, FT_SFNT_OS2))) {
        if (os2->version != 0xFFFF && os2->yStrikeoutSize > 0) {
            strikeThickness = std::max(1, pixels(os2->yStrikeoutSize));
            strikeOffset = -pixels(os2->yStrikeoutPosition) - strikeThickness / 2;
        }
    }
}

inline uint8_t div255(uint32_t v) { return uint8_t((v + 127) / 255); }

void composite(uint8_t *p, const TextColour &c, uint32_t coverage, TextBlend blend) {
    const uint32_t sa = (uint32_t(c.a) * coverage + 127) / 255;
    if (sa == 0) return;
    const uint32_t da = p[3];
    if (blend == TextBlend::Premultiplied) {
        p[0] = div255(c.r * sa + p[0] * (255 - sa));
        p[1] = div255(c.g * sa + p[1] * (255 - sa));
        p[2] = div255(c.b * sa + p[2] * (255 - sa));
        p[3] = div255(sa * 255 + da * (255 - sa));
        return;
    }
    const uint32_t outA255 = sa * 255 + da * (255 - sa);  // alpha x 255
    const uint32_t outA = (outA255 + 127) / 255;
    if (outA == 0) return;
    auto channel = [&](uint32_t s, uint32_t d) {
        const uint64_t numerator = uint64_t(s) * sa * 255 + uint64_t(d) * da * (255 - sa);
        return uint8_t(std::min<uint64_t>(255, (numerator + outA255 / 2) / outA255));
    };
    p[0] = channel(c.r, p[0]);
    p[1] = channel(c.g, p[1]);
    p[2] = channel(c.b, p[2]);
    p[3] = uint8_t(outA);
}

}  // namespace

FontLookup findFontFile(const FontSpec &spec, FontFile &out) {
    std::lock_guard<std::mutex> lock(textMutex());
    static std::map<SpecKey, std::pair<FontLookup, FontFile>> remembered;
    const SpecKey key{spec.family, normalWeight(spec.weight), spec.italic};
    auto it = remembered.find(key);
    if (it == remembered.end()) {
        FontFile file;
        const FontLookup result = lookUp(spec, file);
        if (result == FontLookup::InitFailed) return result;  // may succeed later
        if (remembered.size() > 64) remembered.clear();
        it = remembered.emplace(key, std::make_pair(result, file)).first;
    }
    out = it->second.second;
    return it->second.first;
}

bool shapeTextLine(const FontFile &file, const FontSpec &spec, const char *text, std::vector<ShapedGlyph> &glyphs,
                   bool *rightToLeft) {
    std::lock_guard<std::mutex> lock(textMutex());
    SizedFace *f = text ? sizedFace(file, spec) : nullptr;
    if (!f) return false;
    const size_t n = std::strlen(text);
    shapeLine(*f, {text, n}, validUtf8(text, n), glyphs, rightToLeft);
    return true;
}

int32_t fontPixelSize(const FontFile &file, const FontSpec &spec) {
    std::lock_guard<std::mutex> lock(textMutex());
    SizedFace *f = sizedFace(file, spec);
    return f ? f->pixels : 0;
}

bool measureText(const FontFile &file, const FontSpec &spec, const char *text, int32_t &width, int32_t &height) {
    std::lock_guard<std::mutex> lock(textMutex());
    SizedFace *f = text ? sizedFace(file, spec) : nullptr;
    if (!f) return false;
    int64_t inkRight = 0;
    std::vector<int64_t> ends;
    std::vector<PlacedGlyph> placed;
    layOut(*f, text, 0, 0, placed, ends);
    for (const PlacedGlyph &g : placed) inkRight = std::max(inkRight, g.x + g.bitmap->width);
    int64_t w = inkRight;
    for (int64_t e : ends) w = std::max(w, e);
    width = int32_t(std::min<int64_t>(w, INT32_MAX));
    height = int32_t(std::min<int64_t>(int64_t(metricsOf(*f).lineHeight()) * int64_t(ends.size()), INT32_MAX));
    return true;
}

bool drawText(uint8_t *rgba, int32_t width, int32_t height, size_t rowBytes, int32_t left, int32_t top, int32_t right,
              int32_t bottom, const char *text, const FontFile &file, const FontSpec &spec, TextColour colour,
              TextBlend blend) {
    if (!rgba || !text || width <= 0 || height <= 0 || rowBytes < size_t(width) * 4) return false;
    if (blend != TextBlend::Straight && blend != TextBlend::Premultiplied) return false;
    std::lock_guard<std::mutex> lock(textMutex());
    SizedFace *f = sizedFace(file, spec);
    if (!f) return false;
    CoveragePlane plane;
    plane.x0 = std::max<int64_t>(0, left);
    plane.y0 = std::max<int64_t>(0, top);
    plane.x1 = std::min<int64_t>(width, right);
    plane.y1 = std::min<int64_t>(height, bottom);
    if (plane.empty() || !*text) return true;
    // First pass: the inked extent, so the coverage plane covers only what the text touches.
    int64_t ix0 = INT64_MAX, iy0 = INT64_MAX, ix1 = INT64_MIN, iy1 = INT64_MIN;
    std::vector<int64_t> ends;
    std::vector<PlacedGlyph> placed;
    layOut(*f, text, left, top, placed, ends);
    for (const PlacedGlyph &g : placed) {
        ix0 = std::min(ix0, g.x), iy0 = std::min(iy0, g.y);
        ix1 = std::max(ix1, g.x + g.bitmap->width), iy1 = std::max(iy1, g.y + g.bitmap->rows);
    }
    // Underline and strike-out bars run along each line from the left to its pen end.
    const Metrics metrics = metricsOf(*f);
    struct Bar {
        int64_t x, y, w, h;
    };
    std::vector<Bar> bars;
    if (spec.underline || spec.strikeOut) {
        int32_t uo = 0, ut = 0, so = 0, st = 0;
        decorations(*f, uo, ut, so, st);
        int64_t baseline = int64_t(top) + metrics.ascender;
        for (int64_t e : ends) {
            if (spec.underline) bars.push_back({left, baseline + uo, e - left, ut});
            if (spec.strikeOut) bars.push_back({left, baseline + so, e - left, st});
            baseline += metrics.lineHeight();
        }
        for (const Bar &b : bars) {
            if (b.w <= 0) continue;
            ix0 = std::min(ix0, b.x), iy0 = std::min(iy0, b.y);
            ix1 = std::max(ix1, b.x + b.w), iy1 = std::max(iy1, b.y + b.h);
        }
    }
    plane.x0 = std::max(plane.x0, ix0), plane.y0 = std::max(plane.y0, iy0);
    plane.x1 = std::min(plane.x1, ix1), plane.y1 = std::min(plane.y1, iy1);
    if (plane.empty()) return true;
    plane.levels.assign(size_t(plane.width()) * size_t(plane.y1 - plane.y0), 0);
    for (const PlacedGlyph &g : placed)
        plane.add(g.x, g.y, g.bitmap->width, g.bitmap->rows, g.bitmap->coverage.data(), g.bitmap->width, 0);
    for (const Bar &b : bars) plane.add(b.x, b.y, b.w, b.h, nullptr, 0, 255);
    for (int64_t y = plane.y0; y < plane.y1; ++y) {
        const uint8_t *cov = plane.levels.data() + (y - plane.y0) * plane.width();
        uint8_t *p = rgba + size_t(y) * rowBytes + size_t(plane.x0) * 4;
        for (int64_t x = 0; x < plane.width(); ++x, p += 4)
            if (cov[x]) composite(p, colour, cov[x], blend);
    }
    return true;
}

}  // namespace platform
