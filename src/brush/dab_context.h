// What the row loops of a dab share: the context gathered once per dab, the per-pixel helpers
// (variation, tip position and coverage, pick-up, write-back) and the row loops themselves.
// dab.cpp sets a dab up and chooses its loop; each loop lives in a file of its own.
#pragma once
#include <algorithm>
#include <cstdint>

#include "brush/mix_modes.h"
#include "brush/tool_state.h"
#include "core/pixel.h"

// How a painted pixel is written back.
struct DabWriteRules {
    bool colorLocked = false;  // the colour is never written
    bool alphaWritable =
        false;                // the layer's alpha may change (paint layer, or an unlocked layer above the background)
    bool blobLocked = false;  // alpha changes only where both the old and the new alpha exceed 8191
    bool capByMask = false;   // the mask level caps the alpha (a dab into the paint layer)
    int32_t alphaLevel = 0;   // above 0: the alpha written, whatever the composition gave
};

// Rows the plain loop looks ahead: a row of a small dab takes about as long as memory takes to
// answer.
constexpr int32_t kDabPrefetchRows = 1;

// Everything a row of a dab reads, gathered once per dab on the caller's thread.
struct DabContext {
    int32_t left = 0, top = 0, right = 0, bottom = 0;  // the dab square, right and bottom exclusive
    bool clipped = false;                              // the square reaches past the writable area
    int32_t width = 0, height = 0;                     // the area the dab may write
    int32_t canvasWidth = 0;                           // row length of mask and texture
    int32_t tipRowLength = 0;                          // values a tip row (the largest brush size)
    int32_t brushSize = 0;                             // the tip's side
    int32_t tipCentre = 0;                             // brushSize / 2, the centre rotation turns about
    const int32_t *scale = nullptr;  // tip row or column of each dab row or column (scaledSize entries)
    bool straightColumns = false;    // scale[i] = i: tip rows are read as they lie
    const uint16_t *shape = nullptr;
    const uint8_t *grit = nullptr;  // current tile at the grit offset; null: grit off
    int32_t density = 0;            // grit values above it skip the pixel
    bool reduceAlpha = false;       // tool opacity below 100 %: coverage x alpha128 >> 7
    int32_t alpha128 = 0;
    bool rotate = false;
    float sine = 0, cosine = 0;
    const uint8_t *texture = nullptr;
    const uint16_t *mask = nullptr;  // enabled mask, or null
    bool direct = false;             // the mask weighs coverage (else it caps the alpha)
    bool solid = false;              // every covered pixel at full coverage

    bool blending = false;
    uint16_t *blend = nullptr;  // selected blend buffer
    bool imageBrush = false;    // the blend buffer's alpha weighs coverage
    bool remix = false;         // paint is picked up into the blend buffer again
    int64_t blendStrength = 0, blendKeep = 0;
    int64_t primaryStrength = 0, primaryKeep = 0;
    int64_t primary[4] = {};  // primaryColorStrength x dab colour

    int32_t pixColorVary = 0, pixLumVary = 0;
    const uint8_t *colourBytes = nullptr;  // per-pixel colour variation, or null
    int64_t colourLength = 0;
    const uint8_t *lumBytes = nullptr;  // per-pixel lightness variation, or null
    int64_t lumLength = 0;
    uint32_t rowSeed = 0;

    MixPixel colour;  // the dab colour
    MixSettings mix;
    bool erasing = false;

    Pixel64 *dest = nullptr;
    int32_t destStride = 0;  // pixels a row
    DabWriteRules write;
    // The plain loop asks for the pixels this many rows further on while it works on a row. 0
    // where those rows belong to other threads (batches): they would be fetched for writing twice.
    int32_t prefetchRows = kDabPrefetchRows;
};

// The tip rows and columns a dab's rows and columns sample, limited to the tip.
struct DabScale {
    int32_t values[kScaleTableSize];
};

// ---- Per-pixel helpers ----------------------------------------------------------------------

// The variation cursors of a row start at a pseudo-random place below `limit`: a function of the
// dab's seed and the row only (hashed by the golden-ratio multiplier, then two steps of the
// engine's generator), so any number of threads gives the same rows. The colour and lightness
// cursors use different salts so that they do not walk in step.
constexpr uint32_t kColourCursorSalt = 0x1234567u;
constexpr uint32_t kLightnessCursorSalt = 0x7654321u;
inline int64_t rowCursor(uint32_t seed, int32_t row, uint32_t salt, int64_t limit) {
    if (limit <= 0) return 0;
    uint32_t s = seed ^ (uint32_t(row) * 2654435761u) ^ salt;
    s = s * 214013u + 2531011u;
    const uint32_t high = (s >> 16) & 0x7FFF;
    s = s * 214013u + 2531011u;
    const uint32_t low = (s >> 16) & 0x7FFF;
    return int64_t((high << 15) | low) % limit;
}

inline uint32_t addOffset(uint32_t value, int64_t offset) { return clamp16(int64_t(value) + offset); }

// The colour shift of a variation byte: (range rounded down to even - 2 (byte mod range)) x 128.
inline int64_t colourOffset(uint8_t byte, int32_t range) {
    return (int64_t(range & -2) - 2 * int64_t(byte % range)) * 128;
}

// The lightness change of one channel for a variation byte.
inline uint32_t lightened(uint32_t value, uint8_t byte, int32_t range) {
    const float f = float((128 - (range >> 1)) + (byte % range)) * (1.0f / 256.0f);
    float result;
    if (f > 0.5f) {
        const float towardWhite = (f - 0.5f) * 2;
        result = float(value) + towardWhite * float(65535 - value);
    } else {
        const float towardBlack = (0.5f - f) * 2;
        result = float(value) - towardBlack * float(value);
    }
    return clamp16(int64_t(std::clamp(result, -1.0f, 70000.0f)));
}

// Tip row and column of dab pixel (i, j), turned when the brush rotates.
inline void tipPosition(const DabContext &dab, int32_t i, int32_t j, int32_t &row, int32_t &column) {
    column = dab.scale[i];
    row = dab.scale[j];
    if (!dab.rotate) return;
    const int32_t dx = column - dab.tipCentre, dy = row - dab.tipCentre;
    const int32_t turnedColumn = int32_t(float(dx) * dab.cosine - float(dy) * dab.sine) + dab.tipCentre;
    const int32_t turnedRow = int32_t(float(dx) * dab.sine + float(dy) * dab.cosine) + dab.tipCentre;
    if (turnedColumn >= 0 && turnedColumn < dab.brushSize && turnedRow >= 0 && turnedRow < dab.brushSize)
        row = turnedRow, column = turnedColumn;
}

// The coverage of a tip position before texture and mask, or -1 when grit skips it.
inline int64_t tipCoverage(const DabContext &dab, int32_t row, int32_t column) {
    const int64_t index = int64_t(row) * dab.tipRowLength + column;
    if (dab.grit && dab.grit[index] > dab.density) return -1;
    const int64_t tip = dab.shape[index];
    return dab.reduceAlpha ? clamp16Signed((tip * dab.alpha128) >> 7) : tip;
}

// The primary colour pulls blended paint toward the dab colour: (c x keep + primary) >> 8.
inline void pullTowardPrimary(MixPixel &p, const DabContext &dab) {
    p.r = clamp16(shift8Floor(p.r * dab.primaryKeep + dab.primary[0]));
    p.g = clamp16(shift8Floor(p.g * dab.primaryKeep + dab.primary[1]));
    p.b = clamp16(shift8Floor(p.b * dab.primaryKeep + dab.primary[2]));
    p.a = clamp16(shift8Floor(p.a * dab.primaryKeep + dab.primary[3]));
}

// Pick-up: the blend-buffer pixel takes up what lay under the paint (the destination as the
// composition prepared it), by blendStrength / 256 of the paint and blendKeep / 256 of the
// canvas. The +1 after the shift is part of the given arithmetic: it leans against the downward
// truncation of the shifts that carried paint and canvas here (a mix of equal values comes out
// one higher, up to 65535). docs/fixed_point.md has the family of these biases.
inline void pickUp(Pixel64 &pick, const MixPixel &paint, const MixPixel &destination, const MixPixel &prepared,
                   int64_t strength, int64_t keep) {
    if (paint.a == 0) {
        pick = {uint16_t(prepared.r), uint16_t(prepared.g), uint16_t(prepared.b),
                uint16_t(clamp16(mulShift8Floor(destination.a, keep)))};
    } else if (destination.a == 0) {
        pick = {uint16_t(paint.r), uint16_t(paint.g), uint16_t(paint.b),
                uint16_t(clamp16(mulShift8Floor(paint.a, strength)))};
    } else {
        auto mixed = [&](uint32_t canvasValue, uint32_t paintValue) {
            return uint16_t(clamp16(sumShift8Floor(canvasValue, keep, paintValue, strength) + 1));
        };
        pick = {mixed(prepared.r, paint.r), mixed(prepared.g, paint.g), mixed(prepared.b, paint.b),
                uint16_t(clamp16(sumShift8Floor(paint.a, strength, destination.a, keep)))};
    }
}

// Write-back of a painted (not erased) pixel whose alpha was destinationAlpha; cap is the mask
// level where the rules cap by it.
inline void writePainted(Pixel64 &target, const MixOutput &o, uint32_t destinationAlpha, const DabWriteRules &rules,
                         int64_t cap) {
    if (!rules.colorLocked) target.r = uint16_t(o.r), target.g = uint16_t(o.g), target.b = uint16_t(o.b);
    if (rules.alphaWritable && (!rules.blobLocked || (destinationAlpha > 8191 && o.a > 8191))) {
        int64_t a = rules.alphaLevel > 0 ? rules.alphaLevel : o.a;
        if (rules.capByMask) a = std::min(a, cap);
        target.a = uint16_t(clamp16(a));
    }
}

// ---- The row loops ----------------------------------------------------------------------------

using RowRenderer = void (*)(const DabContext &, int32_t);

// Every dab: any mix mode, blending, erasing, rotation, texture and variation.
void renderGeneralRow(const DabContext &dab, int32_t y);
// Plain paint: the dab colour in mode 32, neither blended nor erased, unrotated, without texture
// or pixel variation.
RowRenderer plainRowRenderer(bool grit, bool mask);
// Plain smudge: blend-buffer paint in mode 32, unrotated, without texture, variation or
// image-brush alpha.
RowRenderer smudgeRowRenderer(bool mask, bool remix);

// The rows' shared view of the tool, the tip and the grit (the scale table into `scale`, which
// must outlive the rows), or false when there is no brush to stamp (no canvas, no tip, a size the
// buffers cannot hold).
bool prepareTip(DabContext &dab, DabScale &scale);
// The current grit tile at the current offset, or null while grit is off.
const uint8_t *currentGrit(int32_t tipRowLength);
// The per-pixel variation arrays (attachVariationBytes), the dab's seed for their row cursors
// (drawVariationSeed, one pair of draws from the engine generator when either array is there),
// and both in that order (prepareVariation).
void attachVariationBytes(DabContext &dab);
void drawVariationSeed(DabContext &dab);
void prepareVariation(DabContext &dab);

// Stamps one dab into the mask plane.
void drawMaskDab(int32_t x, int32_t y);
