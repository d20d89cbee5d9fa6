// The contact sheet: the sample picture, the sections' tiles on a checkerboard, numbers in the
// corners and an index file beside it.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "effects.h"
#include "platform/text.h"
#include "pollux.h"

namespace gallery {
namespace {

// Renders many effects from one generated picture and lays the results out as numbered, labelled
// tiles. runEffects collects the entries from the section functions, sizes a ContactSheet for them
// plus the untouched sample, then renders, places and indexes one tile at a time. The sheet must
// know its tile count up front, because that fixes its columns, rows and pixel buffer. Each effect
// reads the same sample and writes to its own buffer, so no entry sees another's output. An effect
// that refuses does not stop the run; it leaves a mark in the index and changes the exit status.
constexpr int32_t kGap = 6, kColumns = 8;
constexpr int32_t kLabelH = 18;  // the strip under each tile that carries its name

// Every section of the sheet, in order. A new family of effects appends its list here.
std::vector<Entry> (*const kSections[])() = {filterEntries, magickEntries, transformEntries, scriptEffectEntries};

// A small landscape with hard and soft edges, strong and dull colours, fine stripes, a disc of
// light and a transparent corner, so every kind of routine shows what it does.
std::vector<uint8_t> samplePicture() {
    std::vector<uint8_t> p(size_t(kTileW) * kTileH * 4);
    for (int32_t y = 0; y < kTileH; ++y)
        for (int32_t x = 0; x < kTileW; ++x) {
            uint8_t *q = &p[(size_t(y) * kTileW + x) * 4];
            const float fy = float(y) / kTileH, fx = float(x) / kTileW;
            float r = 70 + 120 * fy, g = 130 + 90 * fy, b = 230 - 40 * fy;  // sky
            // The disc has radius 22 and its glow fades linearly out to 40. At distance 31 half
            // the fade is left, so red moves 0.3 of the way to 255 and green 0.25 of the way to
            // 230.
            const float sun = std::hypot(float(x - 170), float(y - 45));
            if (sun < 22)
                r = 255, g = 225, b = 90;  // sun
            else if (sun < 40)
                r += (255 - r) * (1 - (sun - 22) / 18) * 0.6f, g += (230 - g) * (1 - (sun - 22) / 18) * 0.5f;
            const float hill = 120 + 18 * std::sin(fx * 7.0f) + 8 * std::sin(fx * 23.0f);
            // Rows count downwards, so a y above the hill value lies below the ridge. From here on
            // later tests paint over earlier ones: the door must follow the house, and the house
            // the hills.
            if (y > hill) r = 60 + 40 * fx, g = 140 - 30 * fy, b = 50;                                      // hills
            if (x > 40 && x < 100 && y > 95 && y < 150) r = 190, g = 60, b = 50;                            // a house
            if (x > 55 && x < 70 && y > 120 && y < 150) r = 80, g = 50, b = 30;                             // its door
            // The roof narrows by one row for each column away from x = 70: there it covers rows
            // 66 to 95, at x = 41 only row 95.
            if (x > 40 && x < 100 && y <= 95 && y > 95 - (30 - std::abs(x - 70))) r = 120, g = 40, b = 40;  // its roof
            if (y > 160 && (x / 3) % 2 == 0) r *= 0.55f, g *= 0.55f, b *= 0.55f;  // grass stripes
            // The low four bits give 0 to 15, shifted to -7.5 to 7.5. The value depends on
            // position alone, so every run draws the same picture, and all three channels get the
            // same offset, which changes brightness rather than hue.
            const float noise = float(((uint32_t(x) * 73856093u) ^ (uint32_t(y) * 19349663u)) & 15u) - 7.5f;
            q[0] = uint8_t(std::clamp(r + noise, 0.0f, 255.0f));
            q[1] = uint8_t(std::clamp(g + noise, 0.0f, 255.0f));
            q[2] = uint8_t(std::clamp(b + noise, 0.0f, 255.0f));
            const float corner = std::hypot(float(x), float(y));
            // The ramp covers 20 pixels, and 20 * 12.75 is 255, so it meets the opaque part
            // without a step; at distance 40 alpha is 127. The colours stay unmultiplied.
            q[3] = corner < 30 ? 0 : corner < 50 ? uint8_t((corner - 30) * 12.75f) : 255;  // transparent corner
        }
    return p;
}

// 3 x 5 digits for the tile numbers.
const uint16_t kDigits[10] = {0x7B6F, 0x2C97, 0x73E7, 0x73CF, 0x5BC9, 0x79CF, 0x79EF, 0x7249, 0x7BEF, 0x7BCF};

// Nothing is clipped here, so the caller must keep the whole box on the sheet. n must not be
// negative, as a minus sign has no entry in kDigits.
void drawNumber(std::vector<uint8_t> &sheet, int32_t sheetW, int32_t x0, int32_t y0, int32_t n) {
    const std::string text = std::to_string(n);
    // Each digit takes three columns and a blank one, and one more blank column leads: two digits
    // make a box of 18 by 14 pixels.
    const int32_t scale = 2, w = int32_t(text.size()) * 4 * scale + scale, h = 5 * scale + 2 * scale;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint8_t *q = &sheet[(size_t(y0 + y) * sheetW + x0 + x) * 4];
            q[0] = q[1] = q[2] = 0, q[3] = 255;
        }
    for (size_t i = 0; i < text.size(); ++i) {
        // Bit 14 is the top left cell and bit 0 the bottom right, read row by row.
        const uint16_t bits = kDigits[text[i] - '0'];
        for (int32_t r = 0; r < 5; ++r)
            for (int32_t c = 0; c < 3; ++c)
                if (bits & (1u << (14 - (r * 3 + c))))
                    for (int32_t dy = 0; dy < scale; ++dy)
                        for (int32_t dx = 0; dx < scale; ++dx) {
                            uint8_t *q = &sheet[(size_t(y0 + scale + r * scale + dy) * sheetW + x0 + scale +
                                                 int32_t(i) * 4 * scale + c * scale + dx) *
                                                4];
                            q[0] = q[1] = q[2] = 255;
                        }
    }
}

// Puts a tile on the sheet over a checkerboard, so transparency shows.
void placeTile(std::vector<uint8_t> &sheet, int32_t sheetW, int32_t x0, int32_t y0, const std::vector<uint8_t> &tile) {
    for (int32_t y = 0; y < kTileH; ++y)
        for (int32_t x = 0; x < kTileW; ++x) {
            const uint8_t *t = &tile[(size_t(y) * kTileW + x) * 4];
            uint8_t *q = &sheet[(size_t(y0 + y) * sheetW + x0 + x) * 4];
            const int32_t check = ((x / 8 + y / 8) & 1) ? 200 : 255;
            // Adding 127 rounds to nearest: a value of 100 at alpha 128 over 200 gives 38327 / 255
            // = 150, where plain truncation would give 149.
            for (int32_t c = 0; c < 3; ++c) q[c] = uint8_t((t[c] * t[3] + check * (255 - t[3]) + 127) / 255);
            q[3] = 255;
        }
}

}  // namespace

// A count below one is raised to one, which keeps columns_ above zero for the divisions here and
// in place.
ContactSheet::ContactSheet(int32_t count) : count_(std::max(1, count)) {
    columns_ = std::min(kColumns, count_);
    // Rounds up, so 9 tiles in 8 columns need 2 rows.
    const int32_t rows = (count_ + columns_ - 1) / columns_;
    width_ = columns_ * (kTileW + kGap) + kGap;
    height_ = rows * (kTileH + kLabelH + kGap) + kGap;
    pixels_.assign(size_t(width_) * height_ * 4, 0);
    for (size_t i = 3; i < pixels_.size(); i += 4)
        pixels_[i - 3] = pixels_[i - 2] = pixels_[i - 1] = 60, pixels_[i] = 255;
    // Names are set in the default sans face; without one the tiles keep their numbers only.
    font_.height = -12;
    labels_ = platform::findFontFile(font_, face_) == platform::FontLookup::Found;
}

void ContactSheet::place(int32_t n, const std::vector<uint8_t> &tile, const char *label) {
    // A bad number or a short tile is ignored without any report; this check is what keeps
    // placeTile inside both buffers.
    if (n < 0 || n >= count_ || tile.size() < size_t(kTileW) * kTileH * 4) return;
    const int32_t x0 = kGap + (n % columns_) * (kTileW + kGap);
    const int32_t y0 = kGap + (n / columns_) * (kTileH + kLabelH + kGap);
    placeTile(pixels_, width_, x0, y0, tile);
    drawNumber(pixels_, width_, x0 + 2, y0 + 2, n);
    if (labels_ && label)
        platform::drawText(pixels_.data(), width_, height_, size_t(width_) * 4, x0 + 2, y0 + kTileH + 2, x0 + kTileW,
                           y0 + kTileH + kLabelH, label, face_, font_, platform::TextColour{230, 230, 230, 255},
                           platform::TextBlend::Straight);
}

bool ContactSheet::write(const std::string &path) const {
    return PLX_WriteToFileRGBA32(pixels_.data(), width_, height_, path.c_str(), ".png", 96) != 0;
}

std::vector<uint8_t> fitToTile(const uint8_t *rgba, int32_t width, int32_t height) {
    std::vector<uint8_t> tile(size_t(kTileW) * kTileH * 4, 0);
    if (!rgba || width <= 0 || height <= 0) return tile;
    // The smaller ratio keeps the proportions and fits both sides; small pictures are enlarged
    // too. The lower limit of 1 below stops a very thin picture from vanishing.
    const double scale = std::min(double(kTileW) / width, double(kTileH) / height);
    const int32_t w = std::max(1, int32_t(width * scale)), h = std::max(1, int32_t(height * scale));
    const int32_t left = (kTileW - w) / 2, top = (kTileH - h) / 2;
    // Each tile pixel averages the picture's pixels under it (premultiplied, so transparent
    // pixels do not darken the edges).
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // When shrinking, neighbouring spans meet without overlap. When enlarging, a span
            // could be empty, so it is widened to one pixel: from width 10 to 30, x = 1 gives 0 to
            // 0 and becomes 0 to 1. The 64-bit product avoids overflow.
            const int32_t sx0 = int32_t(int64_t(x) * width / w),
                          sx1 = std::max(sx0 + 1, int32_t(int64_t(x + 1) * width / w));
            const int32_t sy0 = int32_t(int64_t(y) * height / h),
                          sy1 = std::max(sy0 + 1, int32_t(int64_t(y + 1) * height / h));
            double sum[4] = {};
            for (int32_t sy = sy0; sy < sy1 && sy < height; ++sy)
                for (int32_t sx = sx0; sx < sx1 && sx < width; ++sx) {
                    const uint8_t *p = rgba + (size_t(sy) * width + sx) * 4;
                    for (int32_t c = 0; c < 3; ++c) sum[c] += p[c] * double(p[3]);
                    sum[3] += p[3];
                }
            const double n = double(sx1 - sx0) * double(sy1 - sy0);
            uint8_t *q = &tile[(size_t(top + y) * kTileW + left + x) * 4];
            // Colour is divided by the summed alpha, but alpha by the pixel count. An opaque 200
            // beside a fully transparent pixel stays 200, with alpha 127.
            for (int32_t c = 0; c < 3; ++c) q[c] = sum[3] > 0 ? uint8_t(std::clamp(sum[c] / sum[3], 0.0, 255.0)) : 0;
            q[3] = uint8_t(std::clamp(sum[3] / n, 0.0, 255.0));
        }
    return tile;
}

int runEffects(const char *outputDirectory, const char *only) {
    // An existing path is accepted, but missing parent directories are not created. If the path is
    // a plain file, opening the index below fails instead.
    if (mkdir(outputDirectory, 0777) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "pollux: cannot make %s: %s\n", outputDirectory, std::strerror(errno));
        return 1;
    }
    std::vector<Entry> entries;
    // The filter is a case-sensitive substring match, and null keeps everything. Tile numbers are
    // positions in the filtered list, so the same effect can have another number under another
    // filter.
    for (auto section : kSections)
        for (const Entry &e : section())
            if (!only || e.name.find(only) != std::string::npos) entries.push_back(e);
    const int32_t count = int32_t(entries.size()) + 1;  // tile 0 is the sample itself
    ContactSheet sheet(count);

    const std::vector<uint8_t> sample = samplePicture();
    const ConstPicture samplePic(sample.data(), kTileW, kTileH, size_t(kTileW) * 4, 4);
    const std::string indexPath = std::string(outputDirectory) + "/effects.txt";
    FILE *index = std::fopen(indexPath.c_str(), "w");
    if (!index) {
        std::fprintf(stderr, "pollux: cannot write %s: %s\n", indexPath.c_str(), std::strerror(errno));
        return 1;
    }
    std::fprintf(index,
                 "# pollux effects: tile number, name, routine and controls (tiles run left to right, %d a row)\n",
                 sheet.columns());
    int32_t refused = 0;
    for (int32_t n = 0; n < count; ++n) {
        std::vector<uint8_t> tile = sample;
        bool ok = true;
        const char *name = "sample", *what = "the picture every tile starts from";
        if (n > 0) {
            const Entry &e = entries[size_t(n - 1)];
            // These pointers borrow from the entry's strings, so entries must not change inside
            // the loop.
            name = e.name.c_str();
            what = e.what.c_str();
            // Rendering into a separate buffer keeps the half-finished output of a refused effect
            // off the sheet; tile then still holds the sample.
            std::vector<uint8_t> out(sample.size(), 0);
            ok = e.render(samplePic, Picture{out.data(), kTileW, kTileH, size_t(kTileW) * 4, 4});
            if (ok)
                tile = out;
            else
                refused++;
        }
        sheet.place(n, tile, name);
        std::fprintf(index, "%3d  %-28s %s%s\n", n, name, what, ok ? "" : "  [REFUSED: shows the sample]");
    }
    // Closed before the sheet is saved, so the index remains even when saving the image fails.
    std::fclose(index);
    const std::string sheetPath = std::string(outputDirectory) + "/effects.png";
    if (!sheet.write(sheetPath)) {
        std::fprintf(stderr, "pollux: could not write %s: %s\n", sheetPath.c_str(), PLX_GetLastError());
        return 1;
    }
    std::printf("%s: %d tiles (%d x %d), index in %s%s\n", sheetPath.c_str(), count, sheet.width(), sheet.height(),
                indexPath.c_str(), refused ? " -- some routines refused, see the index" : "");
    // Refusals also return 1, although both files have been written by then.
    return refused ? 1 : 0;
}

}  // namespace gallery
