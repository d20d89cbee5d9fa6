// The one process-wide state record. Each subsystem keeps its own part in its own header.
#pragma once
#include <cstdint>
#include "brush/blend_buffer.h"
#include "brush/brush_buffers.h"
#include "composite/blend_settings.h"
#include "core/layer_slot.h"
#include "core/random.h"
#include "history/undo_store.h"
#include "imaging/filter_params.h"
#include "imaging/work_buffers.h"
#include "mask/mask_plane.h"
#include "exchange/new_rgba.h"

constexpr int32_t kMaxCanvasSide = 10000;
// maxBrushSize is kept to 0..1000, the largest brush a dab paints.
constexpr int32_t kMaxBrushBufferSide = 1000;

struct EngineState {
    // Canvas
    void *hostWindow = nullptr;
    int32_t canvasWidth = 0;
    int32_t canvasHeight = 0;
    int32_t rowStride = 0;  // 16-bit values in a canvas-wide Pixel64 row (= bytes of a Pixel32 row)
    int32_t maxBrushSize = 0;
    int32_t brushRowBytes = 0;
    int32_t reserved = 0;

    // View
    int32_t viewZoom = 1;
    float viewScale = 1.0f;
    int32_t viewOffsetX = 0, viewOffsetY = 0;
    int32_t viewWidth = 0, viewHeight = 0;  // upper bound of output columns and rows
    int32_t areaOfInterest[4] = {};         // left, top, right, bottom; stored only
    uint16_t checkerDark = 40959, checkerLight = 65535;

    LayerTable layers;
    MaskPlane mask;
    UndoStore undo;
    BrushBuffers brush;
    ToolState tool;
    BlendBuffers blend;
    WorkBuffers work;
    FilterParams filterParams;
    ExchangeState exchange;
    BlendSettings blendSettings;

    RandomByteArray noiseBytes255, noiseBytes254, colorVaryBytes, lumVaryBytes;
    int32_t randomSeed = 0;
    int32_t alphaLocked = 0;

    // Platform
    bool displayChanged = false;
    void *hiddenWindow = nullptr;
    void *moduleInstance = nullptr;


    int64_t canvasPixels() const { return int64_t(canvasWidth) * canvasHeight; }
};

EngineState &engine();
