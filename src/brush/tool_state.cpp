// The tool setters, the tool set-up with its grit tiles, and the scale table.
#include "brush/tool_state.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "brush/brush_buffers.h"
#include "brush/tip_pictures.h"
#include "core/canvas.h"
#include "core/mask_plane.h"
#include "core/random.h"
#include "platform/overlay.h"
#include "platform/script_effects.h"
#include "pollux.h"
#include "support/checked_numbers.h"
#include "support/error_texts.h"
#include "support/last_error.h"

namespace {

// The setters and the set-up write through the one reference toolState() hands back, so a value
// stored by one exported call is what later calls read.
ToolState &tool() { return toolState(); }

// Keeps the low 16 bits without clamping: 65535 stays, 65536 becomes 0 and -1 becomes 65535.
uint16_t keep16(int32_t v) { return static_cast<uint16_t>(v); }
// An 8-bit channel x 256, kept to 16 bits (the low byte of any value, shifted up).
uint16_t channelTimes256(int32_t v) { return checked::keptTo16Bits(v, 256); }

// Byte i of a noise array, wrapping at its end (a large cell size can run a cursor past it).
inline uint8_t noiseAt(const RandomByteArray &array, int64_t i) {
    // The caller must make sure that length is above 0 and i is not negative; buildProceduralGrit
    // returns early on empty arrays for this reason.
    return array.data[static_cast<size_t>(i % array.length)];
}

// Twenty tiles of n x n cells at random levels, thinned pixel by pixel; the current grit position
// follows each tile as it is built and ends on tile 19, offset 0.
void buildProceduralGrit() {
    // A tile starts out all 255 and is covered cell by cell. One noise byte decides whether a cell
    // is drawn, a byte from the second array gives its level, and further bytes of the first
    // decide which of its pixels take that level. Only usableBrushSize() plus the margin is filled
    // on each side, although the whole tile is cleared.
    ToolState &t = toolState();
    const RandomByteArray &cells = randomState().noiseBytes255;
    const RandomByteArray &levels = randomState().noiseBytes254;
    const int32_t mbs = canvas().maxBrushSize;
    const int32_t bs = usableBrushSize();
    const int32_t n = t.grit.gritCellSize;
    if (mbs <= 0 || n < 1 || !cells.data || !levels.data || cells.length <= 0 || levels.length <= 0) return;
    const int32_t L = bs + kGritMargin;
    const int64_t N = cells.length;
    const size_t tileBytes = size_t(mbs + kGritMargin) * size_t(mbs + kGritMargin);
    // Scales a random number to a starting cursor in the noise. With N = 100000 and n = 4 the step
    // is 99992 / 32767 = 3, so r1 = 10000 starts at byte 30000. Arrays shorter than about 32767
    // bytes give step 0, and each row of cells then starts at byte 0.
    const int64_t cellStep = std::max<int64_t>(0, (N - 2 * int64_t(n)) / 32767);
    const int64_t levelStep = std::max<int64_t>(0, (N - int64_t(n)) / 32767);
    for (int32_t tile = 0; tile < kGritTileCount; ++tile) {
        t.grit.gritTile = tile;
        t.grit.gritOffset = 0;
        uint8_t *bytes = brushBuffers().scratchTiles[tile].get();
        // A missing tile is skipped before any random number is drawn, so the tiles after it get
        // the numbers it would have used.
        if (!bytes) continue;
        std::memset(bytes, 255, tileBytes);
        for (int32_t q = 0; q < L; q += n) {
            // Both numbers are drawn once per row of cells, whether or not any cell in it is
            // drawn, so the count of draws depends only on L and n.
            const int32_t r1 = nextRandom();
            const int32_t r2 = nextRandom();
            int64_t P = r1 * cellStep;
            int64_t V = r2 * levelStep;
            for (int32_t c = 0; c < L; c += n) {
                const uint8_t b = noiseAt(cells, P++);
                // A chance of 0 draws no cell and 256 or more draws every one. A skipped cell
                // stays 255 and uses one byte of cells and none of levels.
                if (b >= t.grit.gritCellChance) continue;
                const uint8_t v = noiseAt(levels, V++);
                for (int32_t i = 0; i < n; ++i) {
                    // The last row and column of cells are cut at L when n does not divide it.
                    if (q + i >= L) break;
                    for (int32_t j = 0; j < n; ++j) {
                        if (c + j >= L) break;
                        // P moves on for each pixel tested as well as for each cell, so the next
                        // cell's decision comes from beyond the bytes used here. Rows are mbs
                        // bytes apart, not mbs plus the margin; advanceGritPosition and the
                        // picture route count on the same stride.
                        if (noiseAt(cells, P++) < t.grit.gritPixelChance)
                            bytes[size_t(q + i) * size_t(mbs) + size_t(c + j)] = v;
                    }
                }
            }
        }
    }
    // Starts a full count, so advanceGritPosition stays on the last tile until the count has run
    // down.
    t.grit.drawingLengthLeft = t.grit.drawingLength;
}

// The grey grit picture of an effect script: its picture tiled over 600 x 600, then made grey.
// False when the file is not a script (the picture route is then tried).
bool gritPictureFromScript(const char *path, GreyPicture &grey) {
    platform::beginScriptEffects();
    // Ends the script session on every return below. It is declared before the picture buffers, so
    // they are released first and the session ends last.
    struct Finish {
        ~Finish() { platform::endScriptEffects(); }
    } finish;
    if (!platform::loadEffectScript(path)) return false;
    int32_t w = 0, h = 0;
    // From here on the file counts as a script, so failures return true with grey still empty. The
    // caller then stops instead of trying the same file as a picture.
    if (!platform::readEffectScriptSize(path, w, h) || w <= 0 || h <= 0) return true;
    HeapArray<uint8_t> rendered = x_NewCharUndoReduce(size_t(w) * size_t(h) * 4);
    if (!rendered) return true;
    if (!platform::renderEffectScript(rendered.get())) return true;
    const size_t side = kGritPictureSide;
    HeapArray<uint8_t> tiled = x_NewCharUndoReduce(side * side * 4);
    if (!tiled) return true;
    // Gives the overlay a defined, fully transparent black ground to draw on.
    std::memset(tiled.get(), 0, side * side * 4);
    // Copies start at multiples of the script's size: a width of 250 gives x = 0, 250 and 500, the
    // last one reaching past the right edge.
    for (int32_t x = 0; x < kGritPictureSide; x += w)
        for (int32_t y = 0; y < kGritPictureSide; y += h)
            platform::overlayImage(tiled.get(), kGritPictureSide, kGritPictureSide, side * 4, rendered.get(), w, h,
                                   size_t(w) * 4, x, y, 4);
    greyFromRgba(tiled.get(), kGritPictureSide, kGritPictureSide, grey);
    return true;
}

// The grit-picture route of the tool set-up: the tiles become crops of a grey picture. Every failure leaves the
// tiles as they were.
void buildGritFromPicture(const char *path) {
    // The grey picture is finished before the first tile is cleared, which is what lets a failed
    // load keep the procedural tiles.
    try {
        GreyPicture grey;
        if (!gritPictureFromScript(path, grey)) {
            RgbaPicture picture;
            if (!readRgbaPictureFile(path, picture)) return;
            greyFromRgba(picture.pixels.get(), picture.width, picture.height, grey);
        }
        // Catches both a script that could not be rendered and a grey conversion that ran short of
        // memory.
        if (!grey.pixels) return;
        ToolState &t = toolState();
        const int32_t mbs = canvas().maxBrushSize;
        const int32_t bs = usableBrushSize();
        if (mbs <= 0) return;
        const int32_t window = bs + kGritMargin;
        const size_t tileBytes = size_t(mbs + kGritMargin) * size_t(mbs + kGritMargin);
        for (int32_t tile = 0; tile < kGritTileCount; ++tile) {
            t.grit.gritTile = tile;
            t.grit.gritOffset = 0;
            uint8_t *bytes = brushBuffers().scratchTiles[tile].get();
            // Where the picture is smaller than the window, the uncovered part of the tile stays
            // 255.
            if (bytes) std::memset(bytes, 255, tileBytes);
            const int32_t spanX = grey.width - bs - kGritMargin;
            // The span is the picture width less the window, so any start below it keeps the
            // window inside the picture: a span of 300 gives starts 0 to 299. A span of 0 or less
            // starts at 0 and draws no number, which also avoids a modulo by zero.
            const int32_t sx = spanX > 0 ? nextRandom() % spanX : 0;
            const int32_t spanY = grey.height - bs - kGritMargin;
            const int32_t sy = spanY > 0 ? nextRandom() % spanY : 0;
            // Tested only after the random draws, so a missing tile does not change the crops
            // chosen for the others.
            if (!bytes) continue;
            // The window, clipped to the picture and to the tile seen as mbs x mbs bytes.
            const int32_t w = std::min({window, grey.width - sx, mbs});
            const int32_t h = std::min({window, grey.height - sy, mbs});
            for (int32_t row = 0; row < h; ++row)
                if (w > 0)
                    std::memcpy(bytes + size_t(row) * size_t(mbs),
                                grey.pixels.get() + size_t(sy + row) * size_t(grey.width) + size_t(sx), size_t(w));
        }
        t.grit.drawingLengthLeft = t.grit.drawingLength;
    } catch (...) {
        // A grit picture that fails (memory, a broken file) leaves the procedural tiles as they
        // are; the set-up goes on with the tip.
        return;
    }
}

}  // namespace

// Brush size limited to what both the tiles and the scale table can hold. If the limit is 400, a
// size of 500 gives 400 and -5 gives 0. The inner max keeps the upper bound from falling below 0,
// which std::clamp does not allow.
int32_t usableBrushSize() {
    return std::clamp(toolState().tip.brushSize, 0, std::max(0, std::min(canvas().maxBrushSize, kScaleTableSize)));
}

// Moves to a random tile and offset once drawingLengthLeft has fallen below 1; until then, or with
// a cell size of 0, it changes nothing. PLX_DecDrawingLength does the counting down.
void advanceGritPosition() {
    ToolState &t = toolState();
    if (t.grit.gritCellSize == 0 || t.grit.drawingLengthLeft >= 1) return;
    int32_t tile = 0;
    // A tile other than the current position's start; the current tile again when its offset is not 0.
    do {
        tile = nextRandom() % kGritTileCount;
    } while (tile == t.grit.gritTile && t.grit.gritOffset == 0);
    const int32_t rowOffset = nextRandom() % kGritMargin;
    const int32_t columnOffset = nextRandom() % kGritMargin;
    t.grit.gritTile = tile;
    // A row and column shift folded into one byte offset, using the tiles' stride of maxBrushSize:
    // with 400, row 3 and column 7 give 1207. Both shifts are below kGritMargin, so a brush-sized
    // window still fits the extra rows the tiles have.
    t.grit.gritOffset = rowOffset * std::max(0, canvas().maxBrushSize) + columnOffset;
    t.grit.drawingLengthLeft = t.grit.drawingLength;
}

// Sets up a whole tool. The size is not among the arguments, so PLX_SetSize has to come first: the
// grit tiles are filled to the stored brushSize. The grit fields are stored before the builders
// run because those read them from the state.
extern "C" PLX_API void PLX_SetTool(float tipStrength, int32_t gritCellSize, int32_t gritCellChance,
                                    int32_t gritPixelChance, int32_t edgeSoftness, int32_t colorVary,
                                    int32_t drawingLength, int32_t blendStrength, int32_t primaryColorStrength,
                                    int32_t blendRemix, int32_t ignored1, int32_t invertTip, int32_t ignored2,
                                    const char *gritFile, const char *tipFile, int32_t tipAngle) {
    (void)ignored1;
    (void)ignored2;
    guarded(error_text::SetTool, [&] {
        ToolState &t = toolState();
        // Restarts the sequence from the stored seed, so repeating the set-up with the same
        // settings and noise arrays gives the same procedural grit.
        seedRandom(static_cast<uint32_t>(randomState().randomSeed));
        t.tip.tipStrength = tipStrength;
        t.grit.gritCellSize = gritCellSize;
        t.grit.gritCellChance = gritCellChance;
        t.grit.gritPixelChance = gritPixelChance;
        // Only the low byte is kept, so 256 becomes 0.
        t.tip.edgeSoftness = static_cast<uint8_t>(edgeSoftness);
        t.variation.colorVary = colorVary;
        t.grit.drawingLength = drawingLength;
        t.blending.blendStrength = blendStrength;
        t.blending.primaryColorStrength = primaryColorStrength;
        t.blending.blendRemix = static_cast<uint8_t>(blendRemix);
        t.tip.invertTip = static_cast<uint8_t>(invertTip);
        t.tip.tipAngle = tipAngle;
        // Replaces the mode from an earlier PLX_SetMixMode but leaves its amount, keep and shift,
        // so a wanted mix mode is set after the tool.
        t.mix.mixMode = 32;
        if (gritCellSize != 0) buildProceduralGrit();
        // Runs after the procedural build because it overwrites the same tiles and falls back on
        // them when it fails. Null and one-character paths are passed over, as is a brush too
        // large for the grit picture's side.
        if (gritFile && std::strlen(gritFile) > 1 && t.tip.brushSize + kGritMargin < kGritPictureSide)
            buildGritFromPicture(gritFile);
        buildBrushShape(tipFile, tipAngle, false);
        // A strength of 64 keeps 192. At 0 or below the previous blendKeep stays in place.
        if (blendStrength > 0) t.blending.blendKeep = 256 - blendStrength;
        if (primaryColorStrength > 0) t.blending.primaryKeep = 256 - primaryColorStrength;
        // Clears what PLX_TempDisableBlend and PLX_SetEraseModeOn raise, so those calls take
        // effect only when made after the set-up.
        t.flags.tempBlendOff = 0;
        maskPlane().making = 0;
        t.flags.eraseOn = 0;
    });
}

// Seeds at once for the next draws and also stores the seed, because PLX_SetTool reseeds from the
// stored value.
extern "C" PLX_API void PLX_SetRandomSeed(int32_t seed) {
    guarded(error_text::SetRandomSeed, [&] {
        randomState().randomSeed = seed;
        seedRandom(static_cast<uint32_t>(seed));
    });
}

// Channels are 0 to 255: 255 becomes 65280, not 65535, and 256 wraps to 0. The fourth value is
// fixed at 65535.
extern "C" PLX_API void PLX_SetColor(int32_t red, int32_t green, int32_t blue) {
    guarded(error_text::SetColor, [&] {
        currentColour() = {channelTimes256(red), channelTimes256(green), channelTimes256(blue), 65535};
    });
}

extern "C" PLX_API void PLX_SetColor16(int32_t red, int32_t green, int32_t blue) {
    guarded(error_text::SetColor16, [&] { currentColour() = {keep16(red), keep16(green), keep16(blue), 65535}; });
}

extern "C" PLX_API void PLX_SetColorBanks(int32_t red0, int32_t green0, int32_t blue0, int32_t red1, int32_t green1,
                                          int32_t blue1, int32_t red2, int32_t green2, int32_t blue2, int32_t red3,
                                          int32_t green3, int32_t blue3) {
    guarded(error_text::SetColorBanks, [&] {
        const int32_t values[4][3] = {
            {red0, green0, blue0}, {red1, green1, blue1}, {red2, green2, blue2}, {red3, green3, blue3}};
        for (int32_t k = 0; k < 4; ++k)
            tool().mix.colorBanks[k] = {channelTimes256(values[k][0]), channelTimes256(values[k][1]),
                                        channelTimes256(values[k][2]), 65535};
    });
}

extern "C" PLX_API void PLX_SetBlendStrength(int32_t s) {
    guarded(error_text::SetBlendStrength, [&] {
        tool().blending.blendStrength = s;
        if (s > 0) tool().blending.blendKeep = 256 - s;
    });
}

extern "C" PLX_API void PLX_SetBlendPrimaryColorStrength(int32_t s) {
    guarded(error_text::SetBlendPrimaryColorStrength, [&] {
        tool().blending.primaryColorStrength = s;
        if (s > 0) tool().blending.primaryKeep = 256 - s;
    });
}

extern "C" PLX_API void PLX_SetBlendRemix(int32_t flag) {
    guarded(error_text::SetBlendRemix, [&] { tool().blending.blendRemix = static_cast<uint8_t>(flag); });
}

// Stores n unchecked and makes the table one to one, undoing an earlier PLX_SetScaleSize. Table
// writes stop at kScaleTableSize, and a negative n writes none; usableBrushSize limits the stored
// size when it is read.
extern "C" PLX_API void PLX_SetSize(int32_t n) {
    guarded(error_text::SetSize, [&] {
        ToolState &t = tool();
        t.tip.brushSize = n;
        t.tip.scaledSize = n;
        for (int32_t i = 0; i < std::min(n, kScaleTableSize); ++i) t.tip.scaleTable[i] = i;
    });
}

extern "C" PLX_API void PLX_SetScaleSize(int32_t n) {
    guarded(error_text::SetScaleSize, [&] {
        ToolState &t = tool();
        if (n < 1) n = 1;
        // The scale can only shrink the brush. With a brushSize of 0 this undoes the minimum of 1
        // above, and the later test returns before the division by n.
        if (n > t.tip.brushSize) n = t.tip.brushSize;
        if (n > 999) n = 999;
        t.tip.scaledSize = n;
        if (n < 1) return;
        const double step = double(t.tip.brushSize) / double(n);
        // Starting half a step in samples the middle of each stretch: brushSize 10 scaled to 4 has
        // step 2.5 and sums 1.25, 3.75, 6.25 and 8.75, giving entries 1, 3, 6 and 8. Entries from
        // n upward keep their old values.
        double sum = step / 2;
        for (int32_t i = 0; i < n; ++i, sum += step) t.tip.scaleTable[i] = static_cast<int32_t>(sum);
    });
}

// Stored one lower than given, so 1 becomes 0; the lowest int32 stays as it is instead of
// overflowing.
extern "C" PLX_API void PLX_SetDensity(int32_t d) {
    guarded(error_text::SetDensity, [&] { tool().opacity.density = checked::saturatingSub(d, 1); });
}

extern "C" PLX_API void PLX_SetAlpha(int32_t percent) {
    guarded(error_text::SetAlpha, [&] {
        tool().opacity.alphaPercent = percent;
        // Maps percent to a scale where 100 is 128 and 50 is 64. The percentage is not limited, so
        // 200 gives 256.
        tool().opacity.alpha128 = checked::toInt32Saturating(percent * 1.28);
    });
}

extern "C" PLX_API void PLX_SetColorVary(int32_t v) {
    guarded(error_text::SetColorVary, [&] { tool().variation.colorVary = v; });
}
extern "C" PLX_API void PLX_SetColorLocked(int32_t value) {
    guarded(error_text::SetColorLocked, [&] { tool().flags.colorLocked = value; });
}
extern "C" PLX_API void PLX_SetBlobLocked(int32_t value) {
    guarded(error_text::SetBlobLocked, [&] { tool().flags.blobLocked = value; });
}
extern "C" PLX_API void PLX_SetAlphaLevel(int32_t value) {
    guarded(error_text::SetAlphaLevel, [&] { tool().opacity.alphaLevel = value; });
}
extern "C" PLX_API void PLX_SetImageBrushMode(int32_t value) {
    guarded(error_text::SetImageBrushMode, [&] { tool().blending.imageBrushMode = value; });
}
extern "C" PLX_API void PLX_SetSolidBrushMode(int32_t value) {
    guarded(error_text::SetSolidBrushMode, [&] { tool().tip.solidBrush = value; });
}

extern "C" PLX_API void PLX_SetRotateBrushMode(int32_t mode, int32_t degrees) {
    guarded(error_text::SetRotateBrushMode, [&] {
        ToolState &t = tool();
        t.rotation.rotateMode = mode;
        t.rotation.rotateDegrees = degrees;
        // Degrees to radians, with 90 giving about 1.570795. Sine and cosine are taken from this
        // rounded float, so the three stored values agree, though the cosine at 90 degrees is
        // slightly above zero.
        t.rotation.rotateAngle = static_cast<float>(degrees * (1.0 / 180.0) * 3.14159);
        t.rotation.rotateSin = static_cast<float>(std::sin(double(t.rotation.rotateAngle)));
        t.rotation.rotateCos = static_cast<float>(std::cos(double(t.rotation.rotateAngle)));
    });
}

extern "C" PLX_API void PLX_SetMixMode(int32_t mode, int32_t amount) {
    guarded(error_text::SetMixMode, [&] {
        ToolState &t = tool();
        t.mix.mixMode = mode;
        t.mix.mixAmount = amount;
        t.mix.mixKeep = checked::saturatingSub(256, amount);
        // Centres the amount on 127, so mixShift runs from about -16 at amount 0 through 0 at 127
        // to about 16 at 254.
        const double x = (double(amount) - 127) * (1.0 / 127.0);
        t.mix.mixShift = checked::toInt32Saturating(x * 16);
    });
}

extern "C" PLX_API void PLX_DecDrawingLength(void) {
    guarded(error_text::DecDrawingLength,
            [&] { tool().grit.drawingLengthLeft = checked::saturatingSub(tool().grit.drawingLengthLeft, 1); });
}
extern "C" PLX_API void PLX_TempDisableBlend(void) {
    guarded(error_text::TempDisableBlend, [&] { tool().flags.tempBlendOff = 1; });
}
extern "C" PLX_API void PLX_SetEraseModeOn(void) {
    guarded(error_text::SetEraseModeOn, [&] { tool().flags.eraseOn = 1; });
}
extern "C" PLX_API void PLX_SetShapeBlur(int32_t blur) {
    guarded(error_text::SetShapeBlur, [&] { tool().tip.shapeBlur = blur; });
}

extern "C" PLX_API void PLX_SetPixColorVary(int32_t v) {
    guarded(error_text::SetPixColorVary, [&] {
        tool().variation.pixColorVary = v;
        // The length follows maxBrushSize, so the canvas limit must be set before this call. A
        // value of 0 or less leaves the existing array alone.
        if (v > 0) MakeRandArrayByte(randomState().colorVaryBytes, 1000, 3 * canvas().maxBrushSize);
    });
}

extern "C" PLX_API void PLX_SetPixLumVary(int32_t v) {
    guarded(error_text::SetPixLumVary, [&] {
        tool().variation.pixLumVary = v;
        if (v > 0) MakeRandArrayByte(randomState().lumVaryBytes, 256, 3 * canvas().maxBrushSize);
    });
}

extern "C" PLX_API void PLX_SetStartDir(const char *path) {
    guarded(error_text::SetStartDir, [&] {
        if (!path) return;
        const size_t length = std::strlen(path);
        // The test is strict because the terminating zero needs a byte too. A path that does not
        // fit is ignored and the earlier directory stays.
        if (length < size_t(kToolPathCapacity)) std::memcpy(tool().files.startDirectory, path, length + 1);
    });
}
