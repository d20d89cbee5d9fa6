// Running a Lua filter script over the work buffers, for callers inside the engine (the filter
// catalogue's "Lua Filter" entry) and for PLX_LuaFilterRun.
#pragma once
#include <cstdint>

namespace script {

struct LuaFilterControls {
    int32_t variant = 0;
    int32_t sliders[6] = {};  // host range 0..1000
    int32_t styles[2] = {};   // counted from 0
    int32_t flags[6] = {};    // only the low byte is looked at
};

// Runs the script at path once in a fresh Lua state (see docs/lua.md). Does nothing without the
// canvas-sized source and destination buffers; failures show one "Lua Script Error" message.
void runLuaFilter(const char *path, const LuaFilterControls &controls);

}  // namespace script
