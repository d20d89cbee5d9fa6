// The set-up a colour dab shares with the dabs before it. Along a stroke only the dab's place and
// colour change, so the rows' view of the tool, the tip, the layer and the mask (and the row loop
// chosen for them) is kept from one dab to the next. It is made again whenever anything it was made
// from differs: the key holds every input of that set-up, and the scale table is compared entry by
// entry.
#pragma once
#include <cstdint>
#include <vector>

#include "brush/dab_context.h"

// Everything the shared set-up reads, apart from the scale table.
struct DabSetUpKey {
    int32_t canvasWidth = 0, canvasHeight = 0, maxBrushSize = 0;
    const void *layer = nullptr, *layerPixels = nullptr;
    int32_t layerWidth = 0, layerHeight = 0;
    bool paintLayer = false;
    const void *currentSlot = nullptr;
    int32_t transparencyLocked = 0, alphaLocked = 0, currentLayer = 0;

    int32_t brushSize = 0, scaledSize = 0, density = 0, alphaPercent = 0, alpha128 = 0;
    int32_t rotateMode = 0;
    float rotateSin = 0, rotateCos = 0;
    int32_t solidBrush = 0, gritCellSize = 0;
    bool grit = false;  // the current grit position has a tile
    int32_t pixColorVary = 0, pixLumVary = 0;
    const void *colourBytes = nullptr, *lumBytes = nullptr;
    int64_t colourLength = 0, lumLength = 0;
    int32_t blendRemix = 0, imageBrushMode = 0, blendStrength = 0, blendKeep = 0;
    int32_t primaryColorStrength = 0, primaryKeep = 0;
    MixSettings mix;  // without the paint colour
    int32_t colorLocked = 0, blobLocked = 0, alphaLevel = 0;
    bool blending = false, erasing = false, direct = false;
    const void *shape = nullptr, *texture = nullptr, *mask = nullptr, *blend = nullptr;
    bool specialisedRows = true;

    bool operator==(const DabSetUpKey &) const = default;
};

// A colour dab ready to render: its context and row loop.
struct PreparedDab {
    DabContext dab;
    RowRenderer render = nullptr;
};

struct DabSetUpCache {
    bool enabled = true;  // off: every dab makes its set-up afresh (tests compare the two)
    bool valid = false;
    DabSetUpKey key;
    int32_t scaleTable[kScaleTableSize] = {};  // the tool's table the set-up was made from
    DabScale scale;                            // what the rows read (clamped to the tip)
    PreparedDab shared;                        // the context without the dab's place and colour
    bool ready = false;                        // false: there is no brush to stamp
    std::vector<PreparedDab> pending;          // a batch's dabs waiting to be rendered together
};

[[gnu::const]] DabSetUpCache &dabSetUpCache();
