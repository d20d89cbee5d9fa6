// The paint-script file: every item is one line ended by CR LF (written explicitly, the file is
// opened in binary mode). A Lua string argument is written unchanged, a number in Lua's own
// "%.14g" form; a missing, nil, boolean, table or function argument writes no line.
#include "script/paint_recorder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <lua.hpp>

#include "brush/tool_state.h"
#include "script/script_state.h"
#include "script/script_values.h"

namespace script {
namespace {

// One command: its keyword line, then `arguments` argument lines (those from the 1-based index
// `convertFrom` on written as int(value x 255)), then the constant trailer lines.
struct PaintCommand {
    const char *function;
    const char *keyword;
    int arguments;
    int convertFrom;  // 0: none converted
    const char *trailer[8];
};

constexpr PaintCommand kCommands[] = {
    {"paint_stroke_start", "DrawStart", 2, 0, {"-1", "SmoothPlot2", "0", "0", "0", "1", "0"}},
    {"paint_stroke_stop", "SmoothPlot2", 0, 0, {"0", "0", "0", "0", "1", "DrawStop", "1"}},
    {"paint_stroke_pos", "SmoothPlot2", 3, 0, {"0", "0"}},
    {"paint_select_brush", "SelectBrush", 3, 0, {}},
    {"paint_brush_size", "SetBrushSize", 1, 0, {}},
    {"paint_brush_density", "SetBrushDensity", 1, 0, {}},
    {"paint_brush_opacity", "SetBrushOpacity", 1, 0, {}},
    {"paint_brush_color", "SetColor", 3, 1, {}},
    {"paint_set_color_banks", "SetColorBanks", 13, 2, {}},
    {"paint_line", "Line2", 4, 0, {}},
    {"paint_spline", "Spline", 8, 0, {}},
    {"paint_dab", "Dab", 3, 0, {}},
    {"paint_filter", "Filter", 20, 0, {}},
    {"paint_buffer_from_layer", "BufferFromLayer", 1, 0, {}},
    {"paint_buffer_to_layer", "BufferToLayer", 1, 0, {}},
    {"paint_buffer_copy", "BufferCopy", 2, 0, {}},
    {"paint_buffer_clear", "BufferClear", 1, 0, {}},
    {"paint_buffer_merge_layer", "BufferMergeLayer", 3, 0, {}},
    {"paint_buffer_from_mask", "BufferFromMask", 1, 0, {}},
    {"paint_buffer_to_mask", "BufferToMask", 1, 0, {}},
    {"paint_flip_horizontal", "ImageFlipHorizontal", 0, 0, {}},
    {"paint_flip_vertical", "ImageFlipVertical", 0, 0, {}},
    {"paint_clear_page", "ClearPage", 0, 0, {}},
    {"paint_fill_page", "FillPage", 0, 0, {}},
    {"paint_set_page", "SetPage", 4, 0, {}},
    {"paint_mask_on", "MaskOn", 1, 0, {}},
    {"paint_mask_clear", "MaskClear", 0, 0, {}},
    {"paint_mask_invert", "MaskInvert", 0, 0, {}},
    {"paint_create_from_mask", "ImageCreateFromMask", 0, 0, {}},
    {"paint_alpha_create_from_mask", "AlphaCreateFromMask", 0, 0, {}},
    {"paint_mask_create_from_image", "MaskCreateFromImage", 0, 0, {}},
    {"paint_mask_create_from_image_luma", "MaskCreateFromImageLuma", 0, 0, {}},
    {"paint_mask_create_from_alpha", "MaskCreateFromAlpha", 0, 0, {}},
    {"paint_flood_fill", "Flood Fill", 7, 0, {}},
    {"paint_rectangle", "Rectangle", 8, 0, {}},
    {"paint_ellipse", "Ellipse", 8, 0, {}},
    {"paint_text", "Text", 10, 0, {}},
    {"paint_gradient", "Gradient", 18, 0, {}},
    {"paint_mask_ellipse", "MaskEllipse", 5, 0, {}},
    {"paint_mask_rectangle", "MaskRectangle", 5, 0, {}},
    {"paint_mask_wand", "MaskWand", 5, 0, {}},
    {"paint_copy", "CopyTool", 4, 0, {}},
    {"paint_paste", "PasteTool2", 5, 0, {}},
    {"paint_warp", "Warp", 6, 0, {}},
    {"paint_rotate_brush", "RotateBrush", 4, 0, {}},
};

void writeLine(std::FILE *f, const char *text, size_t length) {
    if (length) std::fwrite(text, 1, length, f);
    std::fwrite("\r\n", 1, 2, f);
}
void writeLine(std::FILE *f, const char *text) { writeLine(f, text, std::strlen(text)); }

// Argument i under the file's rule: strings unchanged, numbers as "%.14g", anything else no line.
void writeArgument(lua_State *L, std::FILE *f, int i) {
    const int type = lua_type(L, i);
    if (type == LUA_TSTRING) {
        size_t length = 0;
        const char *text = lua_tolstring(L, i, &length);
        writeLine(f, text, length);
    } else if (type == LUA_TNUMBER) {
        char text[LUAI_MAXNUMBER2STR];
        const int n = std::snprintf(text, sizeof text, LUA_NUMBER_FMT, double(lua_tonumber(L, i)));
        writeLine(f, text, n > 0 ? std::min(size_t(n), sizeof text - 1) : 0);
    }
}

// A colour component as the decimal integer int(value x 255); no line unless it is a number.
void writeComponent(lua_State *L, std::FILE *f, int i) {
    if (!lua_isnumber(L, i)) return;
    char text[16];
    const int n = std::snprintf(text, sizeof text, "%d", saturatingInt(double(lua_tonumber(L, i)) * 255.0));
    writeLine(f, text, size_t(n));
}

int paintCommand(lua_State *L) {
    std::FILE *f = scriptState().paintFile;
    if (!f) return 0;
    const PaintCommand &command = *static_cast<const PaintCommand *>(lua_touserdata(L, lua_upvalueindex(1)));
    writeLine(f, command.keyword);
    for (int i = 1; i <= command.arguments; ++i) {
        if (command.convertFrom && i >= command.convertFrom)
            writeComponent(L, f, i);
        else
            writeArgument(L, f, i);
    }
    for (const char *line : command.trailer)
        if (line) writeLine(f, line);
    return 0;
}

void closeFile(bool writeEnd) {
    ScriptState &state = scriptState();
    if (!state.paintFile) return;
    if (writeEnd) writeLine(state.paintFile, "ScriptEnd");
    std::fclose(state.paintFile);
    state.paintFile = nullptr;
}

int paintOpen(lua_State *L) {
    // A file still open is closed first (without its end line); the new one replaces it.
    closeFile(false);
    const char *directory = toolState().files.startDirectory;
    const size_t length = strnlen(directory, kToolPathCapacity);
    if (length == 0 || length >= size_t(kToolPathCapacity)) return 0;
    char path[kToolPathCapacity + 32];
    std::memcpy(path, directory, length);
    std::memcpy(path + length, kPaintScriptName, std::strlen(kPaintScriptName) + 1);
    std::FILE *f = std::fopen(path, "wb");
    if (!f) return 0;
    for (const char *line : {"1554", "Description", "1", " ", "RandomSeed"}) writeLine(f, line);
    writeArgument(L, f, 1);
    scriptState().paintFile = f;
    return 0;
}

int paintClose(lua_State *) {
    closeFile(true);
    return 0;
}

}  // namespace

void registerPaintRecorder(lua_State *L) {
    lua_register(L, "paint_open", paintOpen);
    lua_register(L, "paint_close", paintClose);
    for (const PaintCommand &command : kCommands) {
        lua_pushlightuserdata(L, const_cast<PaintCommand *>(&command));
        lua_pushcclosure(L, paintCommand, 1);
        lua_setglobal(L, command.function);
    }
}

void closePaintScriptWithoutEnd() { closeFile(false); }

}  // namespace script
