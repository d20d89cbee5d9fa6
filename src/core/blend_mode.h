// Layer blend modes: the numbers hosts and files store, the names hosts select them by, and the
// families the blend rule treats alike. kBlendModes is the one list: the name lookup, the count and
// the compositor's kernel tables all come from it.
#pragma once
#include <cstdint>
#include <iterator>

// The fixed int32_t underlying type makes a cast from any stored number well defined, even one
// without an enumerator. Values run from 0 to 75 without gaps because they index kBlendModes, so a
// new mode goes at the end; renumbering one would change how stored layers blend.
enum class BlendMode : int32_t {
    // Also the fallback of lookupBlendMode. The display may skip the layers under a strip that a
    // Normal layer at full opacity covers with opaque pixels.
    Normal = 0,
    Multiply = 1,
    Screen = 2,
    Darken = 3,
    Lighten = 4,
    Difference = 5,
    Negation = 6,
    Exclusion = 7,
    And = 8,
    Or = 9,
    Xor = 10,
    Overlay = 11,
    HardLight = 12,
    SoftLight = 13,
    Dodge = 14,
    Burn = 15,
    Reflect = 16,
    Glow = 17,
    Add = 18,
    Subtract = 19,
    Color = 20,
    HardColor = 21,
    Colorize = 22,
    HslHue = 23,
    HslSat = 24,
    HslLum = 25,
    HslColor = 26,
    Texturize = 27,
    Texturize2 = 28,
    // The display leaves layers of this mode out of its render list, so they are neither
    // composited nor seen as a neighbour when it looks for a mask.
    Texturize3 = 29,
    Silhouette = 30,
    // Keeps 31 occupied so that the later modes stay on their table rows. It lies just below
    // AlphaNormal, so isAlphaMode is false for it.
    Unnamed31 = 31,
    // Lower bound of isAlphaMode, which has no upper bound: a mode appended after 75 would count
    // as an alpha mode too.
    AlphaNormal = 32,
    AlphaFilter = 33,
    AlphaBlackOutline = 34,
    AlphaOutlineTint1 = 35,
    AlphaOutlineTint2 = 36,
    AlphaInvert = 37,
    AlphaShader = 38,
    AlphaShaderColor = 39,
    AlphaLumHighlight = 40,
    AlphaShaderTexture2 = 41,
    AlphaHighlightTexture2 = 42,
    AlphaSmooth = 43,
    AlphaSmooth2 = 44,
    AlphaSmoothLum = 45,
    AlphaSmoothLum2 = 46,
    AlphaSmoothLum3 = 47,
    // Start of an unbroken run, 48 to 69, that isLum4Mode tests by its two ends; a mode's distance
    // from here is its set index.
    AlphaSmoothLum4 = 48,
    AlphaSmoothLum4Default = 49,
    AlphaSmoothLum4Soft = 50,
    AlphaSmoothLum4Clay = 51,
    AlphaSmoothLum4Skin = 52,
    AlphaSmoothLum4Muted = 53,
    AlphaSmoothLum4Rubber = 54,
    AlphaSmoothLum4Puddle = 55,
    AlphaSmoothLum4Flat = 56,
    AlphaSmoothLum4FullRange = 57,
    AlphaSmoothLum4Plastic1 = 58,
    AlphaSmoothLum4Plastic2 = 59,
    AlphaSmoothLum4Aluminum = 60,
    AlphaSmoothLum4Steel = 61,
    AlphaSmoothLum4DarkMetal1 = 62,
    AlphaSmoothLum4DarkMetal2 = 63,
    AlphaSmoothLum4DarkMetal3 = 64,
    AlphaSmoothLum4Chrome = 65,
    AlphaSmoothLum4Gold = 66,
    AlphaSmoothLum4Brass = 67,
    AlphaSmoothLum4SoftLight = 68,
    AlphaSmoothLum4BrightLight = 69,
    AlphaSmoothLum5 = 70,
    AlphaOverlayOutline = 71,
    AlphaHighlight = 72,
    // In the display, a layer of this mode scales the alpha of the entry directly below it in the
    // render list by the mean of its red, green and blue, wherever its own alpha is above 0. The
    // background entry stays opaque regardless.
    LayerMask = 73,
    LuminanceAlpha = 74,
    LuminanceAlphaInvert = 75,
};

// One table row. The mode repeats the row's own index so that the order can be checked at compile
// time.
struct BlendModeInfo {
    BlendMode mode;
    const char *name;  // null: the number has no name and no host can select it
};

// Row i must describe mode i, since blendModeName indexes by number. The strings are what
// lookupBlendMode matches exactly, so after a change of spelling a host that still sends the old
// name gets Normal.
inline constexpr BlendModeInfo kBlendModes[] = {
    {BlendMode::Normal, "Normal"},
    {BlendMode::Multiply, "Multiply"},
    {BlendMode::Screen, "Screen"},
    {BlendMode::Darken, "Darken"},
    {BlendMode::Lighten, "Lighten"},
    {BlendMode::Difference, "Difference"},
    {BlendMode::Negation, "Negation"},
    {BlendMode::Exclusion, "Exclusion"},
    {BlendMode::And, "AND"},
    {BlendMode::Or, "OR"},
    {BlendMode::Xor, "XOR"},
    {BlendMode::Overlay, "Overlay"},
    {BlendMode::HardLight, "Hard Light"},
    {BlendMode::SoftLight, "Soft Light"},
    {BlendMode::Dodge, "Dodge"},
    {BlendMode::Burn, "Burn"},
    {BlendMode::Reflect, "Reflect"},
    {BlendMode::Glow, "Glow"},
    {BlendMode::Add, "Add"},
    {BlendMode::Subtract, "Subtract"},
    {BlendMode::Color, "Color"},
    {BlendMode::HardColor, "Hard Color"},
    {BlendMode::Colorize, "Colorize"},
    {BlendMode::HslHue, "HSL Hue"},
    {BlendMode::HslSat, "HSL Sat"},
    {BlendMode::HslLum, "HSL Lum"},
    {BlendMode::HslColor, "HSL Color"},
    {BlendMode::Texturize, "Texturize"},
    {BlendMode::Texturize2, "Texturize2"},
    {BlendMode::Texturize3, "Texturize3"},
    {BlendMode::Silhouette, "Silhoulette"},
    {BlendMode::Unnamed31, nullptr},
    {BlendMode::AlphaNormal, "Alpha Normal"},
    {BlendMode::AlphaFilter, "Alpha Filter"},
    {BlendMode::AlphaBlackOutline, "Alpha Black Outline"},
    {BlendMode::AlphaOutlineTint1, "Alpha Outline Tint 1"},
    {BlendMode::AlphaOutlineTint2, "Alpha Outline Tint 2"},
    {BlendMode::AlphaInvert, "Alpha Invert"},
    {BlendMode::AlphaShader, "Alpha Shader"},
    {BlendMode::AlphaShaderColor, "Alpha Shader Color"},
    {BlendMode::AlphaLumHighlight, "Alpha Lum Highlight"},
    {BlendMode::AlphaShaderTexture2, "Alpha Shader Texture2"},
    {BlendMode::AlphaHighlightTexture2, "Alpha Highlight Texture2"},
    {BlendMode::AlphaSmooth, "Alpha Smooth"},
    {BlendMode::AlphaSmooth2, "Alpha Smooth2"},
    {BlendMode::AlphaSmoothLum, "Alpha Smooth Lum"},
    {BlendMode::AlphaSmoothLum2, "Alpha Smooth Lum2"},
    {BlendMode::AlphaSmoothLum3, "Alpha Smooth Lum3"},
    {BlendMode::AlphaSmoothLum4, "Alpha Smooth Lum4"},
    {BlendMode::AlphaSmoothLum4Default, "Alpha Smooth Lum4 Default"},
    {BlendMode::AlphaSmoothLum4Soft, "Alpha Smooth Lum4 Soft"},
    {BlendMode::AlphaSmoothLum4Clay, "Alpha Smooth Lum4 Clay"},
    {BlendMode::AlphaSmoothLum4Skin, "Alpha Smooth Lum4 Skin"},
    {BlendMode::AlphaSmoothLum4Muted, "Alpha Smooth Lum4 Muted"},
    {BlendMode::AlphaSmoothLum4Rubber, "Alpha Smooth Lum4 Rubber"},
    {BlendMode::AlphaSmoothLum4Puddle, "Alpha Smooth Lum4 Puddle"},
    {BlendMode::AlphaSmoothLum4Flat, "Alpha Smooth Lum4 Flat"},
    {BlendMode::AlphaSmoothLum4FullRange, "Alpha Smooth Lum4 Full Range"},
    {BlendMode::AlphaSmoothLum4Plastic1, "Alpha Smooth Lum4 Plastic 1"},
    {BlendMode::AlphaSmoothLum4Plastic2, "Alpha Smooth Lum4 Plastic 2"},
    {BlendMode::AlphaSmoothLum4Aluminum, "Alpha Smooth Lum4 Aluminum"},
    {BlendMode::AlphaSmoothLum4Steel, "Alpha Smooth Lum4 Steel"},
    {BlendMode::AlphaSmoothLum4DarkMetal1, "Alpha Smooth Lum4 Dark Metal 1"},
    {BlendMode::AlphaSmoothLum4DarkMetal2, "Alpha Smooth Lum4 Dark Metal 2"},
    {BlendMode::AlphaSmoothLum4DarkMetal3, "Alpha Smooth Lum4 Dark Metal 3"},
    {BlendMode::AlphaSmoothLum4Chrome, "Alpha Smooth Lum4 Chrome"},
    {BlendMode::AlphaSmoothLum4Gold, "Alpha Smooth Lum4 Gold"},
    {BlendMode::AlphaSmoothLum4Brass, "Alpha Smooth Lum4 Brass"},
    {BlendMode::AlphaSmoothLum4SoftLight, "Alpha Smooth Lum4 Soft Light"},
    {BlendMode::AlphaSmoothLum4BrightLight, "Alpha Smooth Lum4 Bright Light"},
    {BlendMode::AlphaSmoothLum5, "Alpha Smooth Lum5"},
    {BlendMode::AlphaOverlayOutline, "Alpha Overlay Outline"},
    {BlendMode::AlphaHighlight, "Alpha Highlight"},
    {BlendMode::LayerMask, "Layer Mask"},
    {BlendMode::LuminanceAlpha, "Luminance Alpha"},
    {BlendMode::LuminanceAlphaInvert, "Luminance Alpha Invert"},
};

// 76 for the rows 0 to 75. A new enumerator needs its row as well: without one its number is not
// below this count, and blendModeFromNumber turns it into AlphaNormal.
constexpr int32_t kBlendModeCount = int32_t(std::size(kBlendModes));

// The lambda runs during compilation and yields one constant for the assertion. Swapping the
// Darken and Lighten rows, for example, puts mode 4 at index 3 and makes it false.
constexpr bool kBlendModeTableInOrder = [] {
    for (int32_t i = 0; i < kBlendModeCount; ++i)
        if (int32_t(kBlendModes[i].mode) != i) return false;
    return true;
}();
static_assert(kBlendModeTableInOrder, "kBlendModes is indexed by mode number");

// 32 and above reshape the source from its own alpha before compositing.
constexpr bool isAlphaMode(BlendMode mode) { return mode >= BlendMode::AlphaNormal; }
// "Alpha Smooth Lum4" and its 21 named parameter sets share one rule.
constexpr BlendMode kFirstLum4Mode = BlendMode::AlphaSmoothLum4;
// Inclusive end of the run; a set added beyond it must move this bound, or it is not treated as
// Lum4.
constexpr BlendMode kLastLum4Mode = BlendMode::AlphaSmoothLum4BrightLight;
constexpr bool isLum4Mode(BlendMode mode) { return mode >= kFirstLum4Mode && mode <= kLastLum4Mode; }
// Both ends count: 69 - 48 + 1 = 22 sets, the plain mode included.
constexpr int32_t kLum4SetCount = int32_t(kLastLum4Mode) - int32_t(kFirstLum4Mode) + 1;
// Meaningful for modes that pass isLum4Mode, giving 0 to 21: AlphaSmoothLum4Gold is 66 - 48 = 18,
// whereas Normal would give -48.
constexpr int32_t lum4SetIndex(BlendMode mode) { return int32_t(mode) - int32_t(kFirstLum4Mode); }

// The mode a stored number blends as: below 0 as the unnamed 31 (the Normal formula), above the
// table as "Alpha Normal".
constexpr BlendMode blendModeFromNumber(int32_t number) {
    if (number < 0) return BlendMode::Unnamed31;
    if (number >= kBlendModeCount) return BlendMode::AlphaNormal;
    // Both range tests come first, so the cast sees 0 to 75 and its result has a table row.
    return BlendMode(number);
}

// The mode of a name, compared byte for byte; "Normal" for an unknown or null name.
BlendMode lookupBlendMode(const char *name);
// The name of a mode number; null for 31 and numbers outside the table.
const char *blendModeName(int32_t mode);
