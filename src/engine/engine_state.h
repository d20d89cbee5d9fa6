// The one process-wide state record: one part per subsystem, each declared in its subsystem's
// header and reached there through its own accessor, so a subsystem sees only what it owns and
// what lies below it. Only the engine's top (lifecycle, load) and the tests see the whole.
#pragma once
#include <cstdint>
#include "brush/blend_buffer.h"
#include "brush/brush_buffers.h"
#include "brush/dab_setup.h"
#include "brush/image_brush.h"
#include "brush/tool_state.h"
#include "catalogue/pattern_cache.h"
#include "composite/blend_settings.h"
#include "composite/view_state.h"
#include "core/canvas.h"
#include "core/layer_slot.h"
#include "core/mask_plane.h"
#include "core/paint_colour.h"
#include "core/random.h"
#include "exchange/new_rgba.h"
#include "history/undo_store.h"
#include "imaging/filter_params.h"
#include "imaging/font_records.h"
#include "imaging/plugins.h"
#include "imaging/work_buffers.h"

struct EngineState {
    Canvas canvas;
    ViewState view;
    LayerTable layers;
    MaskPlane mask;
    UndoStore undo;
    BrushBuffers brush;
    DabSetUpCache dabSetUp;
    ToolState tool;
    ToolColor paintColour;
    BlendBuffers blend;
    WorkBuffers work;
    FilterParams filterParams;
    ExchangeState exchange;
    BlendSettings blendSettings;
    RandomState random;
    ImageBrushState imageBrush;
    FontRecords fonts;
    PluginList plugins;
    PatternExplorerCache patternExplorer;

    // The hidden notification window and what it noticed.
    bool displayChanged = false;
    void *hiddenWindow = nullptr;
    void *moduleInstance = nullptr;
};

[[gnu::const]] EngineState &engine();
