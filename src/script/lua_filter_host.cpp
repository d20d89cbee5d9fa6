// The Lua filter host: one fresh Lua 5.1 state per run (the C++ build of the library, so a Lua
// error unwinds C++ frames), the standard libraries, the pixel API, the controls as globals, the
// blend-mode constants and the paint-script recorder. Every Lua call runs under lua_cpcall or
// lua_pcall: an error anywhere (a syntax error, a runtime error, a stack overflow, running out of
// the state's memory budget) ends the run with one "Lua Script Error" message and leaves the
// engine working.
//
// Two things keep a script from crashing the host process: precompiled (binary) chunks are
// refused by every loader (Lua 5.1 does not verify bytecode, and a crafted chunk can corrupt
// memory), and os.exit raises an error instead of ending the host.
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <lua.hpp>

#include "core/canvas.h"
#include "core/pixel_transfer.h"
#include "imaging/work_buffers.h"
#include "platform/file_open.h"
#include "platform/host_messages.h"
#include "pollux.h"
#include "script/lua_filter.h"
#include "script/paint_recorder.h"
#include "script/pixel_api.h"
#include "script/script_state.h"
#include "support/error_texts.h"
#include "support/last_error.h"

namespace script {
namespace {

constexpr const char *kErrorCaption = "Lua Script Error";
constexpr const char *kBinaryRefused = "binary (precompiled) chunks are not accepted";

// ---- Memory budget ------------------------------------------------------------------------------

struct MemoryBudget {
    size_t used = 0;
    size_t limit = 0;
};

void *budgetedAlloc(void *userData, void *block, size_t oldSize, size_t newSize) {
    MemoryBudget &budget = *static_cast<MemoryBudget *>(userData);
    if (newSize == 0) {
        std::free(block);
        budget.used -= oldSize;
        return nullptr;
    }
    if (newSize > oldSize && newSize - oldSize > budget.limit - budget.used) return nullptr;
    void *grown = std::realloc(block, newSize);
    if (!grown) return newSize <= oldSize ? block : nullptr;  // a shrink that fails keeps the block
    budget.used = budget.used - oldSize + newSize;
    return grown;
}

// ---- Loading source text only -------------------------------------------------------------------

struct FileCloser {
    std::FILE *file = nullptr;
    ~FileCloser() {
        if (file) std::fclose(file);
    }
};

struct FileReader {
    std::FILE *file = nullptr;
    bool first = true;  // the first piece may start with a "#" line to skip
    char buffer[LUAL_BUFFERSIZE];
    char pending = 0;  // a character read ahead while checking the start
};

const char *readFilePiece(lua_State *, void *data, size_t *size) {
    FileReader &reader = *static_cast<FileReader *>(data);
    size_t n = 0;
    if (reader.pending) {
        reader.buffer[n++] = reader.pending;
        reader.pending = 0;
    }
    if (std::feof(reader.file)) {
        *size = n;
        return n ? reader.buffer : nullptr;
    }
    n += std::fread(reader.buffer + n, 1, sizeof reader.buffer - n, reader.file);
    *size = n;
    return n ? reader.buffer : nullptr;
}

// luaL_loadfile for source files only; chunk name "@path", a first line starting with "#" is
// skipped (its line end kept, so line numbers stay right). Errors as luaL_loadfile words them.
int loadSourceFile(lua_State *L, const char *path) {
    const int nameIndex = lua_gettop(L) + 1;
    lua_pushfstring(L, "@%s", path);
    platform::OpenRefusal why = platform::OpenRefusal::None;
    const int fd = platform::openRegularFileForReading(path, &why);
    FileCloser closer{fd >= 0 ? fdopen(fd, "r") : nullptr};
    if (!closer.file) {
        const int error = errno;
        if (fd >= 0) close(fd);
        struct stat info {};
        if (why == platform::OpenRefusal::NotRegular && stat(path, &info) == 0 && S_ISDIR(info.st_mode)) {
            // As luaL_loadfile words it: a directory opens, and its first read fails.
            lua_pushfstring(L, "cannot read %s: %s", path, std::strerror(EISDIR));
            lua_remove(L, nameIndex);
            return LUA_ERRFILE;
        }
        const char *reason = why == platform::OpenRefusal::NotRegular ? "not a regular file" : std::strerror(error);
        lua_pushfstring(L, "cannot open %s: %s", path, reason);
        lua_remove(L, nameIndex);
        return LUA_ERRFILE;
    }
    FileReader reader;
    reader.file = closer.file;
    int c = std::getc(closer.file);
    if (c == '#') {
        while ((c = std::getc(closer.file)) != EOF && c != '\n') {}
        if (c == '\n') c = std::getc(closer.file);
    }
    if (c == LUA_SIGNATURE[0]) {
        lua_pushfstring(L, "%s: %s", path, kBinaryRefused);
        lua_remove(L, nameIndex);
        return LUA_ERRSYNTAX;
    }
    if (c != EOF) reader.pending = char(c);
    const int status = std::ferror(closer.file) ? -1 : lua_load(L, readFilePiece, &reader, lua_tostring(L, nameIndex));
    if (status == -1 || std::ferror(closer.file)) {
        const char *reason = std::strerror(errno);
        lua_settop(L, nameIndex);
        lua_pushfstring(L, "cannot read %s: %s", path, reason);
        lua_remove(L, nameIndex);
        return LUA_ERRFILE;
    }
    lua_remove(L, nameIndex);
    return status;
}

// loadfile (path): the chunk, or nil and the message.
int luaLoadfile(lua_State *L) {
    const char *path = luaL_optstring(L, 1, nullptr);
    if (!path) return luaL_error(L, "loadfile: reading standard input is not available to filter scripts");
    if (loadSourceFile(L, path) == 0) return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

// dofile (path): runs it and returns its results; errors propagate.
int luaDofile(lua_State *L) {
    const char *path = luaL_optstring(L, 1, nullptr);
    if (!path) return luaL_error(L, "dofile: reading standard input is not available to filter scripts");
    const int base = lua_gettop(L);
    if (loadSourceFile(L, path) != 0) return lua_error(L);
    lua_call(L, 0, LUA_MULTRET);
    return lua_gettop(L) - base;
}

// loadstring (text [, name]).
int luaLoadstring(lua_State *L) {
    size_t length = 0;
    const char *text = luaL_checklstring(L, 1, &length);
    const char *name = luaL_optstring(L, 2, text);
    if (length > 0 && text[0] == LUA_SIGNATURE[0]) {
        lua_pushnil(L);
        lua_pushstring(L, kBinaryRefused);
        return 2;
    }
    if (luaL_loadbuffer(L, text, length, name) == 0) return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

// load (function [, name]): pieces from the function; a binary first piece is refused.
struct FunctionReader {
    bool started = false;
};

const char *readFunctionPiece(lua_State *L, void *data, size_t *size) {
    FunctionReader &reader = *static_cast<FunctionReader *>(data);
    luaL_checkstack(L, 2, "too many nested functions");
    lua_pushvalue(L, 1);
    lua_call(L, 0, 1);
    if (lua_isnil(L, -1)) {
        *size = 0;
        return nullptr;
    }
    if (!lua_isstring(L, -1)) luaL_error(L, "reader function must return a string");
    lua_replace(L, 3);  // kept in slot 3 while the parser reads it
    const char *piece = lua_tolstring(L, 3, size);
    if (!reader.started && *size > 0) {
        reader.started = true;
        if (piece[0] == LUA_SIGNATURE[0]) {
            lua_pushstring(L, kBinaryRefused);
            lua_error(L);
        }
    }
    return piece;
}

int luaLoad(lua_State *L) {
    const char *name = luaL_optstring(L, 2, "=(load)");
    luaL_checktype(L, 1, LUA_TFUNCTION);
    lua_settop(L, 3);
    FunctionReader reader;
    if (lua_load(L, readFunctionPiece, &reader, name) == 0) return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

// The Lua-file searcher of require, over package.path, loading source files only. Returns the
// loaded chunk, or the list of files tried.
int searchLuaFile(lua_State *L) {
    const char *name = luaL_checkstring(L, 1);
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "path");
    const char *path = lua_tostring(L, -1);
    if (!path) return luaL_error(L, "'package.path' must be a string");
    const char *fileName = luaL_gsub(L, name, ".", LUA_DIRSEP);
    lua_pushliteral(L, "");
    const int tried = lua_gettop(L);
    for (const char *p = path; *p;) {
        while (*p == *LUA_PATHSEP) ++p;
        if (!*p) break;
        const char *end = std::strchr(p, *LUA_PATHSEP);
        if (!end) end = p + std::strlen(p);
        lua_pushlstring(L, p, size_t(end - p));
        const char *candidate = luaL_gsub(L, lua_tostring(L, -1), LUA_PATH_MARK, fileName);
        p = end;
        if (const int probe = platform::openRegularFileForReading(candidate); probe >= 0) {
            close(probe);
            if (loadSourceFile(L, candidate) != 0)
                return luaL_error(L, "error loading module '%s' from file '%s':\n\t%s", name, candidate,
                                  lua_tostring(L, -1));
            return 1;
        }
        lua_pushvalue(L, tried);
        lua_pushfstring(L, "\n\tno file '%s'", candidate);
        lua_concat(L, 2);
        lua_replace(L, tried);
        lua_pop(L, 2);
    }
    lua_pushvalue(L, tried);
    return 1;
}

int refuseExit(lua_State *L) { return luaL_error(L, "os.exit is not available to filter scripts"); }

// ---- Setting up a state -------------------------------------------------------------------------

struct RunArguments {
    const char *path;
    int32_t variant;
    int32_t sliders[6];
    int32_t styles[2];
    int32_t flags[6];
    int32_t width, height;
    // Filled by the run.
    bool loaded = false, succeeded = false;
    char message[host_messages::kMessageLimit + 1] = {};
};

void setNumber(lua_State *L, const char *name, double value) {
    lua_pushnumber(L, value);
    lua_setglobal(L, name);
}

constexpr const char *kMergeConstants[] = {
    "MERGE_NORMAL",     "MERGE_MULTIPLY",   "MERGE_SCREEN",     "MERGE_DARKEN",     "MERGE_LIGHTEN",
    "MERGE_DIFFERENCE", "MERGE_NEGATION",   "MERGE_EXCLUSION",  "MERGE_AND",        "MERGE_OR",
    "MERGE_XOR",        "MERGE_OVERLAY",    "MERGE_HARD_LIGHT", "MERGE_SOFT_LIGHT", "MERGE_DODGE",
    "MERGE_BURN",       "MERGE_REFLECT",    "MERGE_GLOW",       "MERGE_ADD",        "MERGE_SUBTRACT",
    "MERGE_COLOR",      "MERGE_HARD_COLOR", "MERGE_COLORIZE",   "MERGE_HSL_HUE",    "MERGE_HSL_SAT",
    "MERGE_HSL_LUM",    "MERGE_HSL_COLOR",  "MERGE_TEXTURIZE",  "MERGE_TEXTURIZE2", "MERGE_TEXTURIZE3",
    "MERGE_SILHOUETTE",
};

void defineGlobals(lua_State *L, const RunArguments &run) {
    setNumber(L, "width", run.width);
    setNumber(L, "height", run.height);
    setNumber(L, "bound_x0", 0);
    setNumber(L, "bound_y0", 0);
    setNumber(L, "bound_x1", double(run.width) - 1);
    setNumber(L, "bound_y1", double(run.height) - 1);
    setNumber(L, "variantVal", run.variant);
    char name[16];
    for (int i = 0; i < 6; ++i) {
        std::snprintf(name, sizeof name, "sliderVal%d", i + 1);
        setNumber(L, name, run.sliders[i] * 0.001);
    }
    for (int i = 0; i < 6; ++i) {
        std::snprintf(name, sizeof name, "flagVal%d", i + 1);
        lua_pushboolean(L, (run.flags[i] & 0xFF) != 0);
        lua_setglobal(L, name);
    }
    setNumber(L, "styleVal1", double(run.styles[0]) + 1);
    setNumber(L, "styleVal2", double(run.styles[1]) + 1);
    for (int i = 0; i < int(sizeof kMergeConstants / sizeof *kMergeConstants); ++i) setNumber(L, kMergeConstants[i], i);
}

// Replaces the loaders that would accept binary chunks, and os.exit.
void installSafeLoaders(lua_State *L) {
    lua_register(L, "loadfile", luaLoadfile);
    lua_register(L, "dofile", luaDofile);
    lua_register(L, "loadstring", luaLoadstring);
    lua_register(L, "load", luaLoad);
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "loaders");
    if (lua_istable(L, -1)) {
        lua_pushcfunction(L, searchLuaFile);
        lua_rawseti(L, -2, 2);
    }
    lua_pop(L, 2);
    lua_getglobal(L, "os");
    lua_pushcfunction(L, refuseExit);
    lua_setfield(L, -2, "exit");
    lua_pop(L, 1);
}

void copyMessage(lua_State *L, RunArguments &run) {
    const char *text = lua_tostring(L, -1);
    if (!text) text = "(error object is not a string)";
    std::snprintf(run.message, sizeof run.message, "%s", text);
}

// Everything between the new state and its close, in protected mode.
int runInState(lua_State *L) {
    RunArguments &run = *static_cast<RunArguments *>(lua_touserdata(L, 1));
    lua_pop(L, 1);
    luaL_openlibs(L);  // base, package, table, io, os, string, math, debug
    installSafeLoaders(L);
    registerPixelApi(L);
    registerPaintRecorder(L);
    defineGlobals(L, run);
    if (loadSourceFile(L, run.path) != 0) {
        copyMessage(L, run);
        return 0;
    }
    run.loaded = true;
    if (lua_pcall(L, 0, 1, 0) != 0) {
        copyMessage(L, run);
        return 0;
    }
    run.succeeded = true;
    return 0;
}

void showScriptError(const char *text) { host_messages::showMessageBox(text, kErrorCaption); }

void runWith(RunArguments &run) {
    if (!refreshPixelBuffers()) return;
    const size_t bytes = canvasBytes32();
    ScriptState &script = scriptState();
    script.singleBuffer = 0;
    std::memcpy(workBuffers().destination32.get(), workBuffers().source32.get(), bytes);
    run.width = canvas().width;
    run.height = canvas().height;
    if (!run.path) run.path = "";

    MemoryBudget budget;
    budget.limit = script.memoryLimit;
    lua_State *L = lua_newstate(budgetedAlloc, &budget);
    if (!L) {
        showScriptError("not enough memory");
    } else if (lua_cpcall(L, runInState, &run) != 0) {
        copyMessage(L, run);  // the set-up itself failed (its memory)
        showScriptError(run.message);
    } else if (!run.succeeded) {
        showScriptError(run.message);
    }
    // The message may have run host code: take the buffers from the engine again.
    const bool buffers = refreshPixelBuffers();
    if (run.succeeded && buffers) {
        if (LayerSlot *layer = currentLayerWithPixels())
            loadRGBA32IntoLayer(*layer, workBuffers().destination32.get(), int64_t(canvas().width) * 4, 0, 0,
                                canvasColumnsOf(*layer), canvasRowsOf(*layer), true);
    }
    if (script.singleBuffer && buffers)
        std::memcpy(workBuffers().source32.get(), workBuffers().destination32.get(), canvasBytes32());
    closePaintScriptWithoutEnd();
    if (L) lua_close(L);
    closePaintScriptWithoutEnd();  // a finaliser run by the close may have opened it again
    clearPixelBuffers();
}

}  // namespace

void runLuaFilter(const char *path, const LuaFilterControls &controls) {
    RunArguments run{path, controls.variant, {}, {}, {}, 0, 0};
    std::memcpy(run.sliders, controls.sliders, sizeof run.sliders);
    std::memcpy(run.styles, controls.styles, sizeof run.styles);
    std::memcpy(run.flags, controls.flags, sizeof run.flags);
    runWith(run);
}

}  // namespace script

extern "C" PLX_API void PLX_LuaFilterRun(const char *scriptPath, int32_t variant, int32_t slider1, int32_t slider2,
                                         int32_t slider3, int32_t slider4, int32_t slider5, int32_t slider6,
                                         int32_t style1, int32_t style2, int32_t flag1, int32_t flag2, int32_t flag3,
                                         int32_t flag4, int32_t flag5, int32_t flag6) {
    guarded(error_text::LuaFilterRun, [&] {
        const script::LuaFilterControls controls{variant,
                                                 {slider1, slider2, slider3, slider4, slider5, slider6},
                                                 {style1, style2},
                                                 {flag1, flag2, flag3, flag4, flag5, flag6}};
        script::runLuaFilter(scriptPath, controls);
    });
}

extern "C" PLX_API void PLX_SetScriptMessageCallback(PLX_ScriptMessageCallback callback, void *userData) {
    guarded(error_text::SetScriptMessageCallback, [&] { host_messages::setCallback(callback, userData); });
}

extern "C" PLX_API void PLX_RaiseEscape(void) {
    guarded(error_text::RaiseEscape, [] { host_messages::raiseEscape(); });
}
