// The entries driven by the file the request's script path names: effect scripts as backgrounds,
// textures, displacement maps and patterns, Lua filter scripts and filter plug-ins.
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "catalogue/catalogue_steps.h"
#include "catalogue/entry_handlers.h"
#include "catalogue/pattern_cache.h"
#include "core/canvas.h"
#include "core/pixel_transfer.h"
#include "imaging/displacement_bump.h"
#include "imaging/plugins.h"
#include "imaging/script_tiles.h"
#include "imaging/work_buffers.h"
#include "platform/filters/edges.h"
#include "platform/filters/tone.h"
#include "platform/resample.h"
#include "platform/script_effects.h"
#include "script/lua_filter.h"
#include "support/fixed_point.h"
#include "support/heap.h"
#include "support/parallel_rows.h"

namespace catalogue {
namespace {

using platform::filters::ConstPicture;
using platform::filters::packedPicture;

// An RGBA picture of its own size.
struct Tile {
    HeapArray<uint8_t> rgba;
    int32_t width = 0, height = 0;
};

// A tile side: max(4, int(k x side)), at most the larger of the side and the canvas's side, so
// that sliders far outside the host's range cannot ask for more than a tile can show.
int32_t tileSide(double k, int32_t side, int32_t canvasSide) {
    const double wanted = k * side;
    if (!(wanted >= 4.0)) return 4;  // NaN as well
    return int32_t(std::min<double>(wanted, std::max({side, canvasSide, 4})));
}

// The picture resampled into `tile` at width x height: Lanczos3 when it grows across, area average
// when it shrinks. Nothing (an empty tile) when the resampler refuses, NoMemory when the tile's
// pixels cannot be had.
Outcome resized(const uint8_t *rgba, int32_t w0, int32_t h0, int32_t width, int32_t height, Tile &tile) {
    tile = Tile{};
    HeapArray<uint8_t> pixels = x_NewCharUndoReduce(size_t(width) * size_t(height) * 4);
    if (!pixels) return Outcome::NoMemory;
    const int32_t mode = width >= w0 ? platform::kResampleLanczos3 : platform::kResampleAreaAverage;
    if (!platform::resizeImage(rgba, w0, h0, size_t(w0) * 4, pixels.get(), width, height, size_t(width) * 4, 4, mode))
        return Outcome::Nothing;
    tile.rgba = std::move(pixels);
    tile.width = width, tile.height = height;
    return Outcome::Done;
}

// The effect script at path rendered at its own size, inverted when asked, scaled by k and tiled
// over a canvas-sized RGBA buffer from (0, 0) or a random start. Nothing (the buffer untouched)
// when the path names no script or a step declines; NoMemory (the buffer untouched) when the
// script's picture or the tile cannot be had.
Outcome tileScriptInto(uint8_t *buffer, const char *path, double k, bool inverted, bool randomStart) {
    if (!buffer) return Outcome::Nothing;
    imaging::ScriptPicture script;
    if (const Outcome rendered = imaging::renderScriptPicture(path, script); rendered != Outcome::Done) return rendered;
    if (inverted && !platform::filters::invert(packedPicture(script.rgba.get(), script.width, script.height, 4)))
        return Outcome::Nothing;
    const int32_t width = canvas().width, height = canvas().height;
    Tile tile;
    if (const Outcome made = resized(script.rgba.get(), script.width, script.height, tileSide(k, script.width, width),
                                     tileSide(k, script.height, height), tile);
        made != Outcome::Done)
        return made;
    int32_t ox = 0, oy = 0;
    if (randomStart) imaging::randomTileOffset(tile.width, tile.height, ox, oy);
    imaging::tileOver(buffer, width, height, tile.rgba.get(), tile.width, tile.height, ox, oy);
    return Outcome::Done;
}

// A host percentage x 2.559 as an opacity 0..255.
int32_t opacityOf(float s) { return std::clamp(int32_t(std::clamp(double(s), -1.0, 200.0) * 2.559), 0, 255); }

// "Backgrounds ...": the script tiled at s1 percent over the canvas (flag2: from a random start),
// opaque, blended onto the layer through the selection with mode style1 and opacity s2; flag1
// locks the layer's transparency for the blend.
Outcome backgrounds(const FilterRequest &r) {
    uint8_t *source = sourceBuffer();
    if (const Outcome tiled = tileScriptInto(source, r.scriptPath, r.s1 / 100.0, false, r.flag2 == 1);
        tiled != Outcome::Done)
        return tiled;
    setAlphaBytes(source, canvas().width, canvas().height, 255);
    restrictToSelection(source);
    const imaging::ForcedTransparencyLock lock(r.flag1 == 1);
    blendOntoLayer(source, r.style1, opacityOf(r.s2));
    return Outcome::Done;
}

// "Texturize Emboss ...": the script tiled at s1 percent, inverted (flag6: left as it is, so the
// texture stands out instead of sinking in), made grey and used to emboss the layer's colour, lit
// from azimuth s2 x 3.6 degrees at elevation s3 x 0.9 degrees with depth s4; s6 percent of the
// embossed colour replaces the layer's. Written back through the selection; flag1 locks the
// layer's transparency for the write.
Outcome texturizeEmboss(const FilterRequest &r) {
    uint8_t *source = sourceBuffer(), *destination = destinationBuffer();
    if (!source || !destination) return Outcome::Nothing;
    if (const Outcome tiled = tileScriptInto(destination, r.scriptPath, r.s1 / 100.0, r.flag6 != 1, false);
        tiled != Outcome::Done)
        return tiled;
    const int32_t width = canvas().width, height = canvas().height;
    HeapArray<uint8_t> grey = x_NewCharUndoReduce(size_t(width) * size_t(height));
    if (!grey) return Outcome::NoMemory;
    const platform::filters::Picture greyPicture = packedPicture(grey.get(), width, height, 1);
    if (!platform::filters::toGrey(picture32(destination), greyPicture)) return Outcome::Nothing;
    refresh();
    std::memcpy(destination, source, canvasBytes32());
    if (!platform::filters::embossByTexture(picture32(destination), greyPicture, r.s2 * 3.6, r.s3 * 0.9, r.s4))
        return Outcome::Nothing;
    const int32_t share = std::clamp(int32_t(std::clamp(double(r.s6), 0.0, 100.0) * 2.56), 0, 256);
    forEachRow(height, aboveParallelPixelThreshold(width, height), [&](int32_t y) noexcept {
        const uint8_t *from = source + size_t(y) * size_t(width) * 4;
        uint8_t *to = destination + size_t(y) * size_t(width) * 4;
        for (int32_t x = 0; x < width * 4; x += 4)
            for (int32_t c = 0; c < 3; ++c)
                to[x + c] = uint8_t(from[x + c] + mulShift8Floor(to[x + c] - from[x + c], share));
    });
    const imaging::ForcedTransparencyLock lock(r.flag1 == 1);
    load(destination);
    return Outcome::Done;
}

// "Texturize Bump ...": the script tiled at s1 percent (flag2: from a random start) and shaded as
// a relief by the bump effect (depth s2, light direction s3, elevation s4), its contrast about mid
// grey scaled by s6 / 50, its alpha 255 or, with flag6, the strength of the relief (flat parts
// transparent), restricted to the selection and blended onto the layer with overlay at opacity
// s5; flag1 locks the layer's transparency for the blend.
Outcome texturizeBump(const FilterRequest &r) {
    uint8_t *source = sourceBuffer();
    if (const Outcome tiled = tileScriptInto(source, r.scriptPath, r.s1 / 100.0, false, r.flag2 == 1);
        tiled != Outcome::Done)
        return tiled;
    const int32_t width = canvas().width, height = canvas().height;
    setAlphaBytes(source, width, height, 255);
    if (!runScriptEffect(source, 27, {{3, r.s2}, {4, r.s3}, {5, r.s4}})) return Outcome::Nothing;
    // s6 / 50 in 1/128 steps.
    const int32_t contrast = std::clamp(int32_t(std::clamp(double(r.s6), 0.0, 400.0) * 2.56), 0, 1024);
    const bool reliefAlpha = r.flag6 == 1;
    forEachRow(height, aboveParallelPixelThreshold(width, height), [&](int32_t y) noexcept {
        uint8_t *p = source + size_t(y) * size_t(width) * 4;
        for (int32_t x = 0; x < width; ++x, p += 4) {
            int32_t strongest = 0;
            for (int32_t c = 0; c < 3; ++c) {
                const int32_t v = std::clamp(128 + (((p[c] - 128) * contrast) >> 7), 0, 255);
                p[c] = uint8_t(v);
                strongest = std::max(strongest, std::abs(v - 128));
            }
            p[3] = reliefAlpha ? uint8_t(std::min(255, strongest * 2)) : 255;
        }
    });
    restrictToSelection(source);
    const imaging::ForcedTransparencyLock lock(r.flag1 == 1);
    blendOntoLayer(source, 11, opacityOf(r.s5));
    return Outcome::Done;
}

// "Displacement Bump ...": the layer displaced by the script's bump map, amount s1, flag1 a
// random tile start, colorRef where nothing lands.
Outcome displacementBump(const FilterRequest &r) {
    refresh();
    premultiply(sourceBuffer());
    return displacementBumpScriptFile(r.scriptPath, r.s1, r.flag1 == 1, r.colorRef);
}

// Straight RGBA tile pixels laid over a canvas-sized RGBA buffer (repeating from the origin) by
// their alpha; the buffer's alpha becomes 255.
void overlayTiled(uint8_t *buffer, const Tile &tile) {
    const int32_t width = canvas().width, height = canvas().height;
    forEachRow(height, aboveParallelPixelThreshold(width, height), [&](int32_t y) noexcept {
        uint8_t *p = buffer + size_t(y) * size_t(width) * 4;
        const uint8_t *row = tile.rgba.get() + size_t(y % tile.height) * size_t(tile.width) * 4;
        for (int32_t x = 0; x < width; ++x, p += 4) {
            const uint8_t *t = row + size_t(x % tile.width) * 4;
            const int32_t a = t[3];
            for (int32_t c = 0; c < 3; ++c) p[c] = uint8_t((t[c] * a + p[c] * (255 - a) + 127) / 255);
            p[3] = 255;
        }
    });
}

// The pattern chain: the picture scaled to s1 x s2 percent, then turned (s4 x 7.2 - 360
// degrees), waved (wavelength s1 x 10, amplitude s2), sine-distorted (amplitude int(s3 x 0.2)),
// twirled, tilted by s5 unless it is 50, shifted by an offset from the variant; the result laid
// over the source buffer as a repeating pattern, opaque, and written back through the selection.
Outcome patternChain(const FilterRequest &r, const uint8_t *picture, int32_t pw, int32_t ph) {
    uint8_t *source = sourceBuffer();
    if (!source || !picture || pw < 1 || ph < 1) return Outcome::Nothing;
    const double fx = std::clamp(double(r.s1) / 100.0, 0.0, 1.0), fy = std::clamp(double(r.s2) / 100.0, 0.0, 1.0);
    const int32_t tw = std::max(4, int32_t(fx * pw)), th = std::max(4, int32_t(fy * ph));
    Tile tile;
    if (const Outcome made = resized(picture, pw, ph, tw, th, tile); made != Outcome::Done) return made;
    struct Session {
        Session() { platform::beginScriptEffects(); }
        ~Session() { platform::endScriptEffects(); }
    } session;
    int32_t added = 0;
    auto add = [&](int32_t effect, std::initializer_list<EffectValue> values) {
        if (!platform::addEffect(effect, 1)) return false;
        for (const EffectValue &v : values) platform::setEffectValue(added, v.index, v.value);
        ++added;
        return true;
    };
    const int32_t offset = int32_t(uint32_t(r.variant) % uint32_t(std::max(tw, th)));
    if (!add(51, {{3, r.s4 * 7.2 - 360.0}, {4, 100.0}}) || !add(16, {{3, r.s1 * 10.0}, {4, r.s2}}) ||
        !add(13, {{3, double(int32_t(std::clamp(double(r.s3), -1e6, 1e6) * 0.2))}}) || !add(6, {}))
        return Outcome::Nothing;
    if (r.s5 != 50.0f && !add(54, {{3, r.s5}})) return Outcome::Nothing;
    if (!add(49, {{7, double(offset)}})) return Outcome::Nothing;
    const size_t count = size_t(tw) * size_t(th);
    auto swap = [&] {
        uint8_t *p = tile.rgba.get();
        for (size_t i = 0; i < count; ++i, p += 4) std::swap(p[0], p[2]);
    };
    swap();
    const bool ok = platform::runEffectsOnPicture(tile.rgba.get(), tw, th);
    swap();
    if (!ok) return Outcome::Nothing;
    overlayTiled(source, tile);
    load(source);
    return Outcome::Done;
}

// "Patternizer": the pattern chain over a copy of the layer.
Outcome patternizer(const FilterRequest &r) {
    uint8_t *source = sourceBuffer();
    if (!source) return Outcome::Nothing;
    refresh();
    HeapArray<uint8_t> copy = x_NewCharUndoReduce(canvasBytes32());
    if (!copy) return Outcome::NoMemory;
    std::memcpy(copy.get(), source, canvasBytes32());
    return patternChain(r, copy.get(), canvas().width, canvas().height);
}

// The pattern of the script at path, rendered once and kept until a call names another path.
// Nothing when the path names no script, NoMemory when its picture cannot be had; the cache is
// then empty. Done with the cache holding the pattern.
Outcome cachePattern(const char *path) {
    if (!path || !*path) return Outcome::Nothing;
    PatternExplorerCache &cache = patternExplorerCache();
    if (cache.pattern && cache.scriptPath == path) return Outcome::Done;
    cache.pattern.reset();
    cache.width = cache.height = 0;
    cache.scriptPath.clear();
    imaging::ScriptPicture picture;
    if (const Outcome rendered = imaging::renderScriptPicture(path, picture); rendered != Outcome::Done)
        return rendered;
    cache.scriptPath = path;
    cache.pattern = std::move(picture.rgba);
    cache.width = picture.width, cache.height = picture.height;
    return Outcome::Done;
}

// "Pattern Explorer": the pattern chain over the cached pattern of the script, laid over the
// source buffer as the host left it.
Outcome patternExplorer(const FilterRequest &r) {
    if (const Outcome cached = cachePattern(r.scriptPath); cached != Outcome::Done) return cached;
    const PatternExplorerCache &cache = patternExplorerCache();
    return patternChain(r, cache.pattern.get(), cache.width, cache.height);
}

// "Lua Filter": the script at scriptPath with the raw controls. A path that names no regular file
// does nothing (no script, no message).
void luaFilter(const FilterRequest &r) {
    struct stat info {};
    if (!r.scriptPath || stat(r.scriptPath, &info) != 0 || !S_ISREG(info.st_mode)) return;
    refresh();
    script::LuaFilterControls controls;
    controls.variant = r.variant;
    const auto sliders = slidersOf(r), flags = flagsOf(r);
    std::copy(sliders.begin(), sliders.end(), controls.sliders);
    std::copy(flags.begin(), flags.end(), controls.flags);
    controls.styles[0] = r.style1, controls.styles[1] = r.style2;
    script::runLuaFilter(r.scriptPath, controls);
}

// "Adobe Compatible Plug-ins": the plug-in at scriptPath on the layer; flag1 1 keeps the layer's
// transparency (plug-in mode 0), otherwise mode 2.
void plugin(const FilterRequest &r) {
    PolluxPluginParams params{};
    params.variant = r.variant;
    const auto sliders = slidersOf(r), flags = flagsOf(r);
    std::copy(sliders.begin(), sliders.end(), params.slider);
    std::copy(flags.begin(), flags.end(), params.flag);
    params.style[0] = r.style1, params.style[1] = r.style2;
    params.red = r.red, params.green = r.green, params.blue = r.blue;
    imaging::runPluginOnCurrentLayer(r.scriptPath, params, r.flag1 == 1);
}

constexpr NamedHandler kHandlers[] = {
    refusableEntry("Pattern Explorer", patternExplorer),
    refusableEntry("Backgrounds Material", backgrounds),
    refusableEntry("Backgrounds Nature", backgrounds),
    refusableEntry("Backgrounds Surface", backgrounds),
    refusableEntry("Backgrounds Other", backgrounds),
    refusableEntry("Backgrounds Utility", backgrounds),
    refusableEntry("Texturize Emboss Material", texturizeEmboss),
    refusableEntry("Texturize Emboss Nature", texturizeEmboss),
    refusableEntry("Texturize Emboss Surface", texturizeEmboss),
    refusableEntry("Texturize Emboss Other", texturizeEmboss),
    refusableEntry("Texturize Emboss Utility", texturizeEmboss),
    refusableEntry("Texturize Bump Material", texturizeBump),
    refusableEntry("Texturize Bump Nature", texturizeBump),
    refusableEntry("Texturize Bump Surface", texturizeBump),
    refusableEntry("Texturize Bump Other", texturizeBump),
    refusableEntry("Texturize Bump Utility", texturizeBump),
    refusableEntry("Displacement Bump Material", displacementBump),
    refusableEntry("Displacement Bump Nature", displacementBump),
    refusableEntry("Displacement Bump Surface", displacementBump),
    refusableEntry("Displacement Bump Other", displacementBump),
    refusableEntry("Displacement Bump Utility", displacementBump),
    refusableEntry("Patternizer", patternizer),
    {"Lua Filter", luaFilter},
    {"Adobe Compatible Plug-ins", plugin},
};

}  // namespace

std::span<const NamedHandler> fileDrivenHandlers() { return kHandlers; }

}  // namespace catalogue
