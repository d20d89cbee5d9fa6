// Layer blend-mode numbers and the names hosts select them by.
#include <cstring>

#include "core/layer_slot.h"

namespace {
constexpr int32_t kBlendModeCount = 76;

// Index = mode number; 31 has no name.
constexpr const char *kBlendModeNames[kBlendModeCount] = {
    "Normal", "Multiply", "Screen", "Darken", "Lighten", "Difference", "Negation", "Exclusion",
    "AND", "OR", "XOR", "Overlay", "Hard Light", "Soft Light", "Dodge", "Burn",
    "Reflect", "Glow", "Add", "Subtract", "Color", "Hard Color", "Colorize", "HSL Hue",
    "HSL Sat", "HSL Lum", "HSL Color", "Texturize", "Texturize2", "Texturize3", "Silhoulette", nullptr,
    "Alpha Normal", "Alpha Filter", "Alpha Black Outline", "Alpha Outline Tint 1",
    "Alpha Outline Tint 2", "Alpha Invert", "Alpha Shader", "Alpha Shader Color",
    "Alpha Lum Highlight", "Alpha Shader Texture2", "Alpha Highlight Texture2", "Alpha Smooth",
    "Alpha Smooth2", "Alpha Smooth Lum", "Alpha Smooth Lum2", "Alpha Smooth Lum3",
    "Alpha Smooth Lum4", "Alpha Smooth Lum4 Default", "Alpha Smooth Lum4 Soft",
    "Alpha Smooth Lum4 Clay", "Alpha Smooth Lum4 Skin", "Alpha Smooth Lum4 Muted",
    "Alpha Smooth Lum4 Rubber", "Alpha Smooth Lum4 Puddle", "Alpha Smooth Lum4 Flat",
    "Alpha Smooth Lum4 Full Range", "Alpha Smooth Lum4 Plastic 1", "Alpha Smooth Lum4 Plastic 2",
    "Alpha Smooth Lum4 Aluminum", "Alpha Smooth Lum4 Steel", "Alpha Smooth Lum4 Dark Metal 1",
    "Alpha Smooth Lum4 Dark Metal 2", "Alpha Smooth Lum4 Dark Metal 3", "Alpha Smooth Lum4 Chrome",
    "Alpha Smooth Lum4 Gold", "Alpha Smooth Lum4 Brass", "Alpha Smooth Lum4 Soft Light",
    "Alpha Smooth Lum4 Bright Light", "Alpha Smooth Lum5", "Alpha Overlay Outline",
    "Alpha Highlight", "Layer Mask", "Luminance Alpha", "Luminance Alpha Invert",
};
}  // namespace

int32_t lookupBlendMode(const char *name) {
    if (!name) return 0;
    for (int32_t mode = 0; mode < kBlendModeCount; ++mode)
        if (kBlendModeNames[mode] && std::strcmp(name, kBlendModeNames[mode]) == 0) return mode;
    return 0;
}

const char *blendModeName(int32_t mode) {
    return mode >= 0 && mode < kBlendModeCount ? kBlendModeNames[mode] : nullptr;
}
