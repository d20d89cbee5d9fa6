/*
 * Owns the single EngineState and hands out references to its parts. Each accessor goes through
 * engine(), so all callers share the same objects and see each other's writes; the accessors
 * themselves take no lock.
 */
#include "engine/engine_state.h"

EngineState &engine() {
    // Built on the first call, which lets the library's load-time constructor use it without
    // depending on the initialization order of globals in different files.
    static EngineState state;
    return state;
}

Canvas &canvas() { return engine().canvas; }
ViewState &viewState() { return engine().view; }
LayerTable &layerTable() { return engine().layers; }
MaskPlane &maskPlane() { return engine().mask; }
UndoStore &undoStore() { return engine().undo; }
BrushBuffers &brushBuffers() { return engine().brush; }
DabSetUpCache &dabSetUpCache() { return engine().dabSetUp; }
ToolState &toolState() { return engine().tool; }
ToolColor &currentColour() { return engine().paintColour; }
BlendBuffers &blendBuffers() { return engine().blend; }
WorkBuffers &workBuffers() { return engine().work; }
FilterParams &filterParams() { return engine().filterParams; }
PluginList &pluginList() { return engine().plugins; }
PatternExplorerCache &patternExplorerCache() { return engine().patternExplorer; }
ExchangeState &exchangeState() { return engine().exchange; }
BlendSettings &blendSettings() { return engine().blendSettings; }
RandomState &randomState() { return engine().random; }
ImageBrushState &imageBrushState() { return engine().imageBrush; }
FontRecords &fontRecords() { return engine().fonts; }
