// Values cross as Lua numbers: channels, alpha and mask samples are 0..1 (a byte / 255, a mask
// level / 65535); coordinates are truncated toward zero. Arguments are read with lua_tonumber, so
// a missing or non-numeric argument reads as 0 and no pixel function ever raises an error of its
// own for a bad argument. Reads outside the canvas give zeros (the colour-space getters: the
// conversion of black); writes outside are ignored.
#include "script/pixel_api.h"

#include <algorithm>
#include <cstring>
#include <lua.hpp>

#include "brush/tool_state.h"
#include "composite/merge.h"
#include "core/canvas.h"
#include "core/colour_space.h"
#include "core/paint_colour.h"
#include "core/pixel_transfer.h"
#include "imaging/work_buffers.h"
#include "mask/mask_access.h"
#include "platform/host_messages.h"
#include "script/script_state.h"
#include "script/script_values.h"
#include "support/error_texts.h"
#include "support/fixed_point.h"

namespace script {
namespace {

struct PixelBuffers {
    uint8_t *source = nullptr;
    uint8_t *destination = nullptr;
    int32_t width = 0, height = 0;
    size_t bytes = 0;
    double widthReal = 0, heightReal = 0;
};
PixelBuffers gBuffers;

inline double number(lua_State *L, int i) { return double(lua_tonumber(L, i)); }

// A coordinate's column or row when it lies on a side of `size` pixels: trunc(v) in 0..size - 1,
// that is -1 < v < size; NaN reads as 0. The same as saturatingInt followed by a range check,
// with two comparisons on the double.
inline bool onSide(double v, double size, size_t &index) {
    if (v > -1.0 && v < size) {
        index = size_t(int32_t(v));
        return true;
    }
    index = 0;
    return v != v && size > 0.0;
}

// Byte offset of the pixel at arguments (1, 2), or false outside the canvas.
inline bool pixelOffset(lua_State *L, size_t &offset) {
    size_t x, y;
    if (!onSide(number(L, 1), gBuffers.widthReal, x) || !onSide(number(L, 2), gBuffers.heightReal, y)) return false;
    offset = (y * size_t(gBuffers.width) + x) * 4;
    return true;
}

// The pixel a read sees (destination under the single-buffer switch), or null outside.
inline const uint8_t *readPixel(lua_State *L) {
    size_t offset;
    if (!pixelOffset(L, offset)) return nullptr;
    return (scriptState().singleBuffer ? gBuffers.destination : gBuffers.source) + offset;
}
inline uint8_t *writePixel(lua_State *L) {
    size_t offset;
    return pixelOffset(L, offset) ? gBuffers.destination + offset : nullptr;
}

// Every byte divided by 255, computed once: the same doubles as the division, without its latency
// in the innermost calls.
struct ByteUnits {
    double value[256];
    constexpr ByteUnits() : value() {
        for (int v = 0; v < 256; ++v) value[v] = v / 255.0;
    }
};
constexpr ByteUnits kByteUnits;

inline void pushChannel(lua_State *L, uint8_t v) { lua_pushnumber(L, kByteUnits.value[v]); }
inline void pushNumbers(lua_State *L, double a, double b, double c) {
    lua_pushnumber(L, a);
    lua_pushnumber(L, b);
    lua_pushnumber(L, c);
}
inline void storeRgb(uint8_t *p, const colour::Rgb8 &c) {
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
}

constexpr uint8_t kBlack[4] = {0, 0, 0, 0};

// ---- Channels ----------------------------------------------------------------------------------

int getValue(lua_State *L) {
    const uint8_t *p = readPixel(L);
    if (!p) p = kBlack;
    const double *unit = kByteUnits.value;
    lua_pushnumber(L, (unit[p[0]] + unit[p[1]] + unit[p[2]]) * 0.3333333333333333);
    return 1;
}

int setValue(lua_State *L) {
    if (uint8_t *p = writePixel(L)) p[0] = p[1] = p[2] = colour::unitToByte(number(L, 3));
    return 0;
}

int getRgb(lua_State *L) {
    const uint8_t *p = readPixel(L);
    if (!p) p = kBlack;
    pushChannel(L, p[0]);
    pushChannel(L, p[1]);
    pushChannel(L, p[2]);
    return 3;
}

int setRgb(lua_State *L) {
    if (uint8_t *p = writePixel(L)) {
        p[0] = colour::unitToByte(number(L, 3));
        p[1] = colour::unitToByte(number(L, 4));
        p[2] = colour::unitToByte(number(L, 5));
    }
    return 0;
}

int getAlpha(lua_State *L) {
    const uint8_t *p = readPixel(L);
    pushChannel(L, p ? p[3] : 0);
    return 1;
}

int setAlpha(lua_State *L) {
    if (uint8_t *p = writePixel(L)) p[3] = colour::unitToByte(number(L, 3));
    return 0;
}

int getRgba(lua_State *L) {
    const uint8_t *p = readPixel(L);
    if (!p) p = kBlack;
    for (int c = 0; c < 4; ++c) pushChannel(L, p[c]);
    return 4;
}

int setRgba(lua_State *L) {
    if (uint8_t *p = writePixel(L))
        for (int c = 0; c < 4; ++c) p[c] = colour::unitToByte(number(L, 3 + c));
    return 0;
}

// ---- Colour spaces -----------------------------------------------------------------------------

// get_hsv, get_hsl, get_lab: the read pixel (black outside) through a conversion to three values.
template <auto RgbToSpace>
int getSpace(lua_State *L) {
    const uint8_t *p = readPixel(L);
    if (!p) p = kBlack;
    const auto [first, second, third] = RgbToSpace(p[0], p[1], p[2]);
    pushNumbers(L, first, second, third);
    return 3;
}

// set_hsv, set_hsl: hue clamped to 0..359, the other two to 0..1.
template <auto HueSpaceToRgb>
int setHueSpace(lua_State *L) {
    if (uint8_t *p = writePixel(L))
        storeRgb(p, HueSpaceToRgb(clampReal(number(L, 3), 0.0, 359.0), clampReal(number(L, 4), 0.0, 1.0),
                                  clampReal(number(L, 5), 0.0, 1.0)));
    return 0;
}

int setLab(lua_State *L) {
    // Unclamped; the conversion's byte step limits the result (NaN, infinities included).
    if (uint8_t *p = writePixel(L))
        storeRgb(p, colour::labToRgb({nanAsZero(number(L, 3)), nanAsZero(number(L, 4)), nanAsZero(number(L, 5))}));
    return 0;
}

int getCmyk(lua_State *L) {
    const uint8_t *p = readPixel(L);
    if (!p) p = kBlack;
    const colour::Cmyk c = colour::rgbToCmyk(p[0], p[1], p[2]);
    pushNumbers(L, c.c, c.m, c.y);
    lua_pushnumber(L, c.k);
    return 4;
}

int setCmyk(lua_State *L) {
    if (uint8_t *p = writePixel(L))
        storeRgb(p, colour::cmykToRgb({nanAsZero(number(L, 3)), nanAsZero(number(L, 4)), nanAsZero(number(L, 5)),
                                       nanAsZero(number(L, 6))}));
    return 0;
}

// ---- Mask and paint colours --------------------------------------------------------------------

int getMask(lua_State *L) {
    const MaskView mask = currentMask();
    const int32_t x = saturatingInt(number(L, 1)), y = saturatingInt(number(L, 2));
    lua_pushnumber(L, mask && mask.contains(x, y) ? mask.row(y)[x] / 65535.0 : 0.0);
    return 1;
}

int setMask(lua_State *L) {
    const MaskView mask = currentMask();
    const int32_t x = saturatingInt(number(L, 1)), y = saturatingInt(number(L, 2));
    if (mask && mask.contains(x, y)) mask.row(y)[x] = uint16_t(uint32_t(wrappingInt(number(L, 3) * 65535.0)) & 0xFFFFu);
    return 0;
}

int pushToolColour(lua_State *L, const ToolColor &c) {
    pushNumbers(L, narrow16(c.r) / 255.0, narrow16(c.g) / 255.0, narrow16(c.b) / 255.0);
    return 3;
}
int getColor(lua_State *L) { return pushToolColour(L, currentColour()); }
template <int Bank>
int getColorBank(lua_State *L) {
    return pushToolColour(L, toolState().mix.colorBanks[Bank]);
}

// ---- Layer writes ------------------------------------------------------------------------------

// The destination into the current layer through the selection, over the part of the layer the
// canvas covers.
void loadDestinationIntoLayer() {
    LayerSlot *layer = currentLayerWithPixels();
    if (!layer) return;
    loadRGBA32IntoLayer(*layer, gBuffers.destination, int64_t(gBuffers.width) * 4, 0, 0, canvasColumnsOf(*layer),
                        canvasRowsOf(*layer), true);
}

int flush(lua_State *L) {
    if (!gBuffers.destination) return 0;
    bool failed = false;
    try {  // engine work only: no Lua call inside, so no Lua error is caught here
        loadDestinationIntoLayer();
        std::memcpy(gBuffers.source, gBuffers.destination, gBuffers.bytes);
    } catch (...) {
        // luaL_error jumps over C++ frames: the failure is carried out of the try first and raised
        // as the script's error below.
        failed = true;
    }
    if (failed) return luaL_error(L, error_text::flush);
    return 0;
}

int merge(lua_State *L) {
    if (!gBuffers.destination) return 0;
    const int32_t mode = saturatingInt(number(L, 1));
    // The opacity is truncated to an integer first: 1 gives 255 (full), 0.99 gives 0.
    const int64_t opacity = std::clamp<int64_t>(int64_t(saturatingInt(number(L, 2))) * 255, INT32_MIN, INT32_MAX);
    bool failed = false;
    try {
        weightRGBA32ByMaskAndTexture(gBuffers.destination, gBuffers.width, gBuffers.height);
        if (LayerSlot *layer = currentLayerWithPixels()) {
            // The merge addresses canvas-sized layers; a layer of another size is left as it is.
            if (layer->width == gBuffers.width && layer->height == gBuffers.height &&
                !mergeRGBA32IntoLayerBuffer(gBuffers.destination, layer->pixels.get(), blendModeFromNumber(mode),
                                            int32_t(opacity), layer->transparencyLocked != 0))
                failed = true;
            fillFromCurrentLayer32(gBuffers.source);
        }
    } catch (...) {
        // luaL_error jumps over C++ frames: the failure is carried out of the try first and raised
        // as the script's error below.
        failed = true;
    }
    if (failed) return luaL_error(L, error_text::merge);
    return 0;
}

// ---- Switches, messages, Escape ----------------------------------------------------------------

int singleBuffer(lua_State *L) {
    scriptState().singleBuffer = lua_toboolean(L, 1) ? 1 : 0;
    return 0;
}

int progress(lua_State *) { return 0; }

inline const char *textArgument(lua_State *L, int i) {
    const char *text = lua_isstring(L, i) ? lua_tostring(L, i) : nullptr;
    return text ? text : "";
}

int messageBox(lua_State *L) {
    host_messages::showMessageBox(textArgument(L, 1), textArgument(L, 2));
    refreshPixelBuffers();  // the host ran: it may have changed the canvas or its buffers
    return 0;
}

int outputDebugString(lua_State *L) {
    host_messages::outputDebugText(textArgument(L, 1));
    refreshPixelBuffers();
    return 0;
}

int isEscape(lua_State *L) {
    lua_pushnumber(L, host_messages::escapePressedSinceLastQuery() ? 1 : 0);
    return 1;
}

// ---- Bit functions on 32-bit two's complement ---------------------------------------------------

inline int32_t intArgument(lua_State *L, int i) { return wrappingInt(number(L, i)); }
inline int pushInt(lua_State *L, int32_t v) {
    lua_pushnumber(L, lua_Number(v));
    return 1;
}
int bitNot(lua_State *L) { return pushInt(L, ~intArgument(L, 1)); }
int bitAnd(lua_State *L) { return pushInt(L, intArgument(L, 1) & intArgument(L, 2)); }
int bitOr(lua_State *L) { return pushInt(L, intArgument(L, 1) | intArgument(L, 2)); }
int bitXor(lua_State *L) { return pushInt(L, intArgument(L, 1) ^ intArgument(L, 2)); }
int bitShiftRight(lua_State *L) { return pushInt(L, intArgument(L, 1) >> (intArgument(L, 2) & 31)); }
int bitShiftLeft(lua_State *L) { return pushInt(L, int32_t(uint32_t(intArgument(L, 1)) << (intArgument(L, 2) & 31))); }

constexpr luaL_Reg kFunctions[] = {
    {"get_value", getValue},
    {"set_value", setValue},
    {"get_rgb", getRgb},
    {"set_rgb", setRgb},
    {"get_alpha", getAlpha},
    {"set_alpha", setAlpha},
    {"get_rgba", getRgba},
    {"set_rgba", setRgba},
    {"get_hsv", getSpace<colour::rgbToHsv>},
    {"set_hsv", setHueSpace<colour::hsvToRgb>},
    {"get_hsl", getSpace<colour::rgbToHsl>},
    {"set_hsl", setHueSpace<colour::hslToRgb>},
    {"get_lab", getSpace<colour::rgbToLab>},
    {"set_lab", setLab},
    {"get_cmyk", getCmyk},
    {"set_cmyk", setCmyk},
    {"get_mask", getMask},
    {"set_mask", setMask},
    {"get_color", getColor},
    {"get_color1", getColorBank<0>},
    {"get_color2", getColorBank<1>},
    {"get_color3", getColorBank<2>},
    {"get_color4", getColorBank<3>},
    {"flush", flush},
    {"merge", merge},
    {"single_buffer", singleBuffer},
    {"progress", progress},
    {"message_box", messageBox},
    {"is_escape", isEscape},
    {"bit_not", bitNot},
    {"bit_and", bitAnd},
    {"bit_or", bitOr},
    {"bit_xor", bitXor},
    {"bit_shfr", bitShiftRight},
    {"bit_shfl", bitShiftLeft},
    {"output_debug_string", outputDebugString},
};

}  // namespace

bool refreshPixelBuffers() {
    const size_t bytes = canvasBytes32();
    WorkBuffers &work = workBuffers();
    if (canvas().width <= 0 || canvas().height <= 0 || bytes == 0 || !work.source32 || !work.destination32 ||
        work.source32.bytes < bytes || work.destination32.bytes < bytes) {
        gBuffers = PixelBuffers{};
        return false;
    }
    gBuffers = {work.source32.get(),    work.destination32.get(), canvas().width, canvas().height, bytes,
                double(canvas().width), double(canvas().height)};
    return true;
}

void clearPixelBuffers() { gBuffers = PixelBuffers{}; }

void registerPixelApi(lua_State *L) {
    for (const luaL_Reg &f : kFunctions) lua_register(L, f.name, f.func);
}

}  // namespace script
