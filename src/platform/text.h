// Text on RGBA pictures through the Linux font stack: fontconfig finds the face, HarfBuzz shapes
// each line (ligatures, kerning, marks, right-to-left scripts), FreeType rasterises the glyphs with
// grey antialiasing, and the coverage is composited into the picture.
//
// Texts are UTF-8; a text that is not valid UTF-8 is read as Latin-1, one character a byte. A line
// break ("\n", an "\r" before it is dropped) starts a new line one line height lower. Each line is
// shaped as one run whose direction and script HarfBuzz guesses from its characters (a line mixing
// left-to-right and right-to-left words is laid out in the direction of its first strong
// character, without bidirectional reordering).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// What a font record asks for.
struct FontSpec {
    std::string family;    // empty: the default sans face
    int32_t weight = 400;  // 1..1000, 400 regular, 700 bold; 0 means 400
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    // Below 0: the em size in pixels (-height); above 0: the cell height (ascender + descender) in
    // pixels; 0: the default em size of 16 pixels. Sizes are kept to 1..kMaxFontPixels.
    int32_t height = 0;
};
constexpr int32_t kDefaultFontPixels = 16;
constexpr int32_t kMaxFontPixels = 2000;

// A face file chosen for a request.
struct FontFile {
    std::string path;
    int32_t index = 0;
    std::string family;  // the face's family as fontconfig names it
};

enum class FontLookup {
    Found,       // a face of the requested family (or the default sans face for an empty family)
    Substitute,  // the family is unknown; `out` holds fontconfig's nearest face
    NoFonts,     // fontconfig knows no fonts at all
    InitFailed,  // fontconfig could not be initialised
};

// Finds the face file for a request with fontconfig (results are remembered per request).
FontLookup findFontFile(const FontSpec &spec, FontFile &out);

// One shaped glyph; advances and offsets in 1/64 pixel, x to the right, y upward.
struct ShapedGlyph {
    uint32_t glyph = 0;
    uint32_t cluster = 0;  // byte offset of the character it came from
    int32_t xAdvance = 0, yAdvance = 0, xOffset = 0, yOffset = 0;
};

// The glyphs of one line as HarfBuzz shapes it with the face at the request's size, in visual
// order (left to right). False when the face cannot be opened.
bool shapeTextLine(const FontFile &file, const FontSpec &spec, const char *text, std::vector<ShapedGlyph> &glyphs,
                   bool *rightToLeft = nullptr);

// The em size in pixels the request gives with this face.
int32_t fontPixelSize(const FontFile &file, const FontSpec &spec);

// Width (the larger of the advances and the inked extent, rounded up) and height (lines x line
// height) of a text. False when the face cannot be opened or the text is null.
bool measureText(const FontFile &file, const FontSpec &spec, const char *text, int32_t &width, int32_t &height);

enum class TextBlend {
    Straight = 1,       // the picture holds straight colour: source-over with straight alpha
    Premultiplied = 4,  // the picture holds colour premultiplied by alpha
};

struct TextColour {
    uint8_t r = 0, g = 0, b = 0, a = 255;
};

// Draws the text with the top of its first line at `top` and its pen starting at `left`, clipped
// to the rectangle left..right - 1, top..bottom - 1 and to the picture. Overlapping glyphs share
// coverage (the larger value counts), so marks and tight kerning do not darken. False for bad
// arguments or a face that cannot be opened; true otherwise, also when nothing lands on the picture.
bool drawText(uint8_t *rgba, int32_t width, int32_t height, size_t rowBytes, int32_t left, int32_t top, int32_t right,
              int32_t bottom, const char *text, const FontFile &file, const FontSpec &spec, TextColour colour,
              TextBlend blend);

}  // namespace platform
