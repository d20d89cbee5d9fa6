// The pixel API of Lua filter scripts: reads and writes of the work buffers, colour-space getters
// and setters, the selection mask, the paint colours, flush and merge into the current layer,
// the single-buffer switch, messages, Escape and 32-bit bit functions.
#pragma once
#include <cstdint>

struct lua_State;

namespace script {

// Takes the canvas size and the source and destination buffers from the engine state again
// (after anything that may have called the host). Without both canvas-sized buffers the pixel
// functions act on nothing. False when they are missing.
bool refreshPixelBuffers();
// Forgets the buffers (the end of a run).
void clearPixelBuffers();

// Registers every pixel function of the API in L under its name.
void registerPixelApi(lua_State *L);

}  // namespace script
