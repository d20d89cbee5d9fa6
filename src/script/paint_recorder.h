// The paint-script recorder: paint_ functions that append painting commands, one item a line,
// to "scripts/luapaint.srp" under the host's start directory, for the host to replay.
#pragma once

struct lua_State;

namespace script {

// File name under the start directory.
constexpr const char *kPaintScriptName = "scripts/luapaint.srp";

// Registers paint_open, paint_close and every command function in L.
void registerPaintRecorder(lua_State *L);

// Closes a file that is still open without writing its end line (the end of a run).
void closePaintScriptWithoutEnd();

}  // namespace script
