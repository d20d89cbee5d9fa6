// What a Lua filter run leaves behind for the engine: the script's single-buffer switch and the
// paint-script recorder's open file. One record for the process.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

struct ScriptState {
    uint8_t singleBuffer = 0;        // reads come from the destination while non-zero
    std::FILE *paintFile = nullptr;  // the open paint-script file, at most one
    // Bytes a Lua state may hold; past it allocation fails and the run ends with Lua's memory error.
    size_t memoryLimit = size_t(1) << 30;
};

inline ScriptState gScriptState;
inline ScriptState &scriptState() { return gScriptState; }
