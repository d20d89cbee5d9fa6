// The current tool: every brush parameter the host sets between dabs, the grit position and the
// cached tip picture. One record for the process; every field is zero when the library loads.
#pragma once
#include <cstdint>
#include "core/paint_colour.h"

constexpr int32_t kScaleTableSize = 1000;
constexpr int32_t kToolPathCapacity = 1024;
constexpr int32_t kGritTileCount = 20;
constexpr int32_t kGritPictureSide = 600;

struct ToolState {
    int32_t brushSize = 0;
    int32_t scaledSize = 0;
    int32_t scaleTable[kScaleTableSize] = {};
    int32_t density = 0;
    int32_t alphaPercent = 0;
    int32_t alpha128 = 0;
    float tipStrength = 0.0f;
    int32_t gritCellSize = 0;
    int32_t gritCellChance = 0;
    int32_t gritPixelChance = 0;
    uint8_t edgeSoftness = 0;
    uint8_t invertTip = 0;
    int32_t colorVary = 0;
    int32_t drawingLength = 0;
    int32_t drawingLengthLeft = 0;
    int32_t blendStrength = 0;
    int32_t blendKeep = 0;
    int32_t primaryColorStrength = 0;
    int32_t primaryKeep = 0;
    uint8_t blendRemix = 0;
    int32_t tipAngle = 0;
    int32_t mixMode = 0;
    int32_t mixAmount = 0;
    int32_t mixKeep = 0;
    int32_t mixShift = 0;
    ToolColor colorBanks[4];
    uint8_t tempBlendOff = 0;
    uint8_t eraseOn = 0;
    int32_t rotateMode = 0;
    int32_t rotateDegrees = 0;
    float rotateAngle = 0.0f, rotateSin = 0.0f, rotateCos = 0.0f;
    int32_t solidBrush = 0;
    int32_t imageBrushMode = 0;
    int32_t alphaLevel = 0;
    int32_t colorLocked = 0;
    int32_t blobLocked = 0;
    int32_t pixColorVary = 0;
    int32_t pixLumVary = 0;
    int32_t shapeBlur = 0;
    char startDirectory[kToolPathCapacity] = {};

    // The current grit position: a tile and an offset (row offset x maxBrushSize + column offset).
    int32_t gritTile = 0;
    int32_t gritOffset = 0;

    // The last picture tip loaded, already rotated; its pixels are brushShapeSource (RGBA bytes).
    char tipSourceName[kToolPathCapacity] = {};
    int32_t tipSourceWidth = 0;
    int32_t tipSourceHeight = 0;
    int32_t tipSourceAngle = 0;
};

[[gnu::const]] ToolState &toolState();

// ---- Shared with the dab renderer and the blend buffers -------------------------------------

// Moves the grit position to another tile at a random offset when its countdown has run out
// (only while grit is on); draws from the engine's generator.
void advanceGritPosition();

// The brush size the buffers can hold: brushSize limited to maxBrushSize; 0 when there is no
// brush buffer at all. Tip, tiles and blend buffers are never addressed beyond it.
int32_t usableBrushSize();
