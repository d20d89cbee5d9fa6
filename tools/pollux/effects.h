// `pollux effects OUTDIR`: every platform routine and transform rendered on a sample picture into
// one contact sheet (effects.png) with an index (effects.txt) naming each numbered tile.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/filters/picture.h"
#include "platform/text.h"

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

// The tiles of the contact sheets.
constexpr int32_t kTileW = 240, kTileH = 180;

// A contact sheet of `count` numbered tiles (8 a row) on a dark ground, each over a checkerboard
// with its label under it (set in the default sans face when there is one).
class ContactSheet {
public:
    explicit ContactSheet(int32_t count);
    // Tile n from a kTileW x kTileH straight RGBA picture.
    void place(int32_t n, const std::vector<uint8_t> &tile, const char *label);
    bool write(const std::string &pngPath) const;
    int32_t columns() const { return columns_; }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }

private:
    int32_t count_ = 0, columns_ = 0, width_ = 0, height_ = 0;
    std::vector<uint8_t> pixels_;
    platform::FontSpec font_;
    platform::FontFile face_;
    bool labels_ = false;
};

// A straight RGBA picture of any size fitted into one tile (scaled, centred, transparent around).
std::vector<uint8_t> fitToTile(const uint8_t *rgba, int32_t width, int32_t height);

// With `only` (not null) just the entries whose name contains it are drawn.
int runEffects(const char *outputDirectory, const char *only = nullptr);

// `pollux filters IN OUTDIR`: every filter-menu entry at its default controls on the picture IN,
// one PNG each and a contact sheet (filters.png) with its index (filters.txt).
int runFilters(const char *input, const char *outputDirectory, const char *only = nullptr);

}  // namespace gallery
