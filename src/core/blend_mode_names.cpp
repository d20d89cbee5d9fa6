/*
 * Translates between mode names and numbers through kBlendModes, by linear search for a name and
 * direct indexing for a number.
 */
#include <cstring>

#include "core/blend_mode.h"

BlendMode lookupBlendMode(const char *name) {
    if (!name) return BlendMode::Normal;
    for (const BlendModeInfo &info : kBlendModes)
        if (info.name && std::strcmp(name, info.name) == 0) return info.mode;
    return BlendMode::Normal;
}

const char *blendModeName(int32_t mode) { return mode >= 0 && mode < kBlendModeCount ? kBlendModes[mode].name : nullptr; }
