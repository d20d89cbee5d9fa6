// `pollux effects OUTDIR`: every platform routine and transform rendered on a sample picture into
// one contact sheet (effects.png) with an index (effects.txt) naming each numbered tile.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/filters/picture.h"

namespace gallery {

using platform::filters::ConstPicture;
using platform::filters::Picture;

// One tile: `render` draws the routine's result on the sample (straight RGBA, tile-sized) into
// the RGBA tile `out`, false when the routine refused.
struct Entry {
    std::string name;
    std::string what;  // the routine and its controls, for the index
    std::function<bool(const ConstPicture &sample, const Picture &out)> render;
};

// The sections of the sheet, each a list of entries.
std::vector<Entry> filterEntries();
std::vector<Entry> magickEntries();
std::vector<Entry> transformEntries();
std::vector<Entry> scriptEffectEntries();

// With `only` (not null) just the entries whose name contains it are drawn.
int runEffects(const char *outputDirectory, const char *only = nullptr);

}  // namespace gallery
