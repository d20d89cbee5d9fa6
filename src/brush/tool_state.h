// The current tool: every brush parameter the host sets between dabs, the grit position and the
// cached tip picture. One record for the process; every field is zero when the library loads.
#pragma once
#include <cstdint>
#include "core/paint_colour.h"

constexpr int32_t kScaleTableSize = 1000;
constexpr int32_t kToolPathCapacity = 1024;
constexpr int32_t kGritTileCount = 20;
constexpr int32_t kGritPictureSide = 600;

// The fields fall into groups by what sets and reads them; all are zero when the library loads.
// Every on/off flag is a ToolFlag: non-zero for on. A setter that keeps only the low byte of its
// argument (PLX_SetTool's remix and invert arguments, PLX_SetBlendRemix) narrows it itself, so a
// flag holds exactly the value the setter stores (256 is off there, on everywhere else) and a
// stored value reads back as given.
using ToolFlag = int32_t;

// Size and tip: PLX_SetSize, PLX_SetScaleSize, PLX_SetTool, PLX_SetBrushShape.
struct TipSettings {
    int32_t brushSize = 0;                     // tip diameter; the tip is brushSize x brushSize entries
    int32_t scaledSize = 0;                    // side of the square a dab covers, 1..brushSize
    int32_t scaleTable[kScaleTableSize] = {};  // tip row / column sampled by dab row / column i
    float tipStrength = 0.0f;                  // 0..1, applied to every tip value when the tip is built
    uint8_t edgeSoftness = 0;                  // round tip's soft rim as a share of the radius, 0..255
    ToolFlag invertTip = 0;                    // the round tip's values are inverted inside the disc
    int32_t tipAngle = 0;                      // degrees a picture tip is turned by
    int32_t shapeBlur = 0;                     // 0: picture tips scaled sharp; 1..100: softened first
    ToolFlag solidBrush = 0;                   // every covered pixel gets full coverage
};

// Opacity and grit threshold: PLX_SetAlpha, PLX_SetDensity, PLX_SetAlphaLevel.
struct OpacitySettings {
    int32_t alphaPercent = 0;  // brush opacity in percent; 100 or more: no reduction
    int32_t alpha128 = 0;      // trunc(alphaPercent x 1.28)
    int32_t density = 0;       // a pixel is painted where the grit byte is at most this
    int32_t alphaLevel = 0;    // above 0: painted pixels get exactly this alpha
};

// Grit: built by PLX_SetTool, walked by the dabs.
struct GritWalk {
    int32_t gritCellSize = 0;       // side of the grit cells; 0 switches grit off
    int32_t gritCellChance = 0;     // a cell is placed where a noise byte is below this
    int32_t gritPixelChance = 0;    // a pixel of a placed cell is set where a noise byte is below this
    int32_t drawingLength = 0;      // countdown steps a grit position lasts
    int32_t drawingLengthLeft = 0;  // countdown to the next grit position
    int32_t gritTile = 0;           // the current position: a tile and an offset
    int32_t gritOffset = 0;         // (row offset x maxBrushSize + column offset)
};

// Colour variation: per dab and per pixel.
struct ColourVariation {
    int32_t colorVary = 0;     // range of the per-dab colour offset, in 8-bit steps
    int32_t pixColorVary = 0;  // range of the per-pixel colour offset; 0 off
    int32_t pixLumVary = 0;    // range of the per-pixel lightness change; 0 off
};

// Blending: PLX_SetBlendStrength, the primary colour, image brushes.
struct PaintBlending {
    int32_t blendStrength = 0;         // 0: no blending; else the blend buffer keeps its paint by this / 256
    int32_t blendKeep = 0;             // 256 - blendStrength (updated only when blendStrength > 0)
    int32_t primaryColorStrength = 0;  // weight / 256 of the current colour mixed into blended paint
    int32_t primaryKeep = 0;           // 256 - primaryColorStrength (updated only when that is > 0)
    ToolFlag blendRemix = 0;           // dabs write the picked-up mixture back into the buffer
    ToolFlag imageBrushMode = 0;       // blended paint uses the buffer's alpha as coverage
};

// Mix mode: PLX_SetMixMode (PLX_SetTool resets it to 32), PLX_SetColorBanks.
struct MixModeSettings {
    int32_t mixMode = 0;    // a MixMode number
    int32_t mixAmount = 0;  // 0..256: how far the mode's result replaces the plain paint
    int32_t mixKeep = 0;    // 256 - mixAmount
    int32_t mixShift = 0;   // the bit count of the bit-reduce mode
    ToolColor colorBanks[4];
};

// One-shot and lock flags.
struct ToolFlags {
    ToolFlag tempBlendOff = 0;  // one-shot: the next dab ignores blending
    ToolFlag eraseOn = 0;       // one-shot: the next dab erases
    ToolFlag colorLocked = 0;   // dabs never change red, green, blue
    ToolFlag blobLocked = 0;    // alpha changes only inside existing shapes
};

// Rotation: PLX_SetRotateBrushMode.
struct TipRotation {
    int32_t rotateMode = 0;                                        // 1: dabs sample the tip rotated by rotateAngle
    int32_t rotateDegrees = 0;                                     // the angle as given
    float rotateAngle = 0.0f, rotateSin = 0.0f, rotateCos = 0.0f;  // radians, its sine and cosine
};

// Files: the host's start directory and the picture tip last loaded.
struct ToolFiles {
    char startDirectory[kToolPathCapacity] = {};  // the host's start directory (paint scripts)

    // The last picture tip loaded, already rotated; its pixels are brushShapeSource (RGBA bytes).
    char tipSourceName[kToolPathCapacity] = {};
    int32_t tipSourceWidth = 0;
    int32_t tipSourceHeight = 0;
    int32_t tipSourceAngle = 0;
};

struct ToolState {
    TipSettings tip;            // size, scale table and shape of the tip
    OpacitySettings opacity;    // opacity and the grit threshold
    GritWalk grit;              // the grit cells and the position the dabs walk through them
    ColourVariation variation;  // random colour and lightness offsets
    PaintBlending blending;     // how dabs pick up and mix paint from the blend buffer
    MixModeSettings mix;        // the mix mode, its amount and the colour banks
    ToolFlags flags;            // one-shot and lock flags
    TipRotation rotation;       // the angle dabs sample the tip at
    ToolFiles files;            // start directory and the loaded picture tip
};

[[gnu::const]] ToolState &toolState();

// ---- Shared with the dab renderer and the blend buffers -------------------------------------

// Moves the grit position to another tile at a random offset when its countdown has run out
// (only while grit is on); draws from the engine's generator.
void advanceGritPosition();

// The brush size the buffers can hold: brushSize limited to maxBrushSize; 0 when there is no
// brush buffer at all. Tip, tiles and blend buffers are never addressed beyond it.
int32_t usableBrushSize();
