// The Lua pixel API's cost against the interpreter's own call cost, in the same run: a script that
// reads and writes every pixel of a 2048 x 2048 canvas with get_rgb / set_rgb, beside the same loop
// calling empty registered C functions of the same arities (2 and 5 arguments, no results). Both
// run in a state set up alike (standard libraries and the engine's functions). The goal is a ratio
// of at most 1.5. A third case times the whole PLX_LuaFilterRun of the same script (fresh state,
// buffer copies and the final write into the layer included), single-threaded: the goal is under
// 3 s. Counters: calls/s (two calls a pixel); the ratio case runs both loops alternately.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <unistd.h>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <lua.hpp>
#include <string>

#include "engine/engine_state.h"
#include "pollux.h"
#include "script/pixel_api.h"

namespace {
constexpr int32_t kSide = 2048;

const char *kPixelLoop =
    "for y = 0, height - 1 do\n"
    "  for x = 0, width - 1 do\n"
    "    local r, g, b = get_rgb(x, y)\n"
    "    set_rgb(x, y, r, g, b)\n"
    "  end\n"
    "end\n";
const char *kEmptyLoop =
    "for y = 0, height - 1 do\n"
    "  for x = 0, width - 1 do\n"
    "    local r, g, b = empty2(x, y)\n"
    "    empty5(x, y, r, g, b)\n"
    "  end\n"
    "end\n";

int empty(lua_State *) { return 0; }

struct Canvas {
    Canvas() {
        PLX_CreateImage(nullptr, kSide, kSide, 16, 0);
        PLX_CreateLayer(1, kSide, kSide);
        PLX_CreateLayer(2, kSide, kSide);
        PLX_SetLayerOptions(2, 1, 0, 100, "Normal");
        PLX_SetLayer(2);
        LayerSlot &layer = layerTable().slots[2];
        for (int32_t y = 0; y < kSide; ++y)
            for (int32_t x = 0; x < kSide; ++x)
                layer.row(y)[x] = {uint16_t(x << 5), uint16_t(y << 5), uint16_t((x ^ y) << 5), 65280};
        PLX_IPLAllocSrcBuffer32();
        PLX_IPLAllocDstBuffer32();
    }
    ~Canvas() { PLX_DeleteImage(); }
};

void runInState(benchmark::State &state, const char *loop) {
    Canvas canvas;
    script::refreshPixelBuffers();
    lua_State *L = luaL_newstate();
    luaL_openlibs(L);
    script::registerPixelApi(L);
    lua_register(L, "empty2", empty);
    lua_register(L, "empty5", empty);
    lua_pushnumber(L, kSide);
    lua_setglobal(L, "width");
    lua_pushnumber(L, kSide);
    lua_setglobal(L, "height");
    if (luaL_loadstring(L, loop) != 0) {
        state.SkipWithError(lua_tostring(L, -1));
        return;
    }
    const int chunk = lua_gettop(L);
    for (auto _ : state) {
        lua_pushvalue(L, chunk);
        if (lua_pcall(L, 0, 0, 0) != 0) {
            state.SkipWithError(lua_tostring(L, -1));
            break;
        }
    }
    lua_close(L);
    script::clearPixelBuffers();
    const double calls = double(state.iterations()) * kSide * kSide * 2;
    state.counters["calls/s"] = benchmark::Counter(calls, benchmark::Counter::kIsRate);
}

// Both loops alternately in one state, so that a busy machine slows them alike; counter "ratio" is
// the pixel loop's time over the empty loop's.
void BM_PixelOverEmptyRatio(benchmark::State &state) {
    Canvas canvas;
    script::refreshPixelBuffers();
    lua_State *L = luaL_newstate();
    luaL_openlibs(L);
    script::registerPixelApi(L);
    lua_register(L, "empty2", empty);
    lua_register(L, "empty5", empty);
    lua_pushnumber(L, kSide);
    lua_setglobal(L, "width");
    lua_pushnumber(L, kSide);
    lua_setglobal(L, "height");
    luaL_loadstring(L, kEmptyLoop);
    luaL_loadstring(L, kPixelLoop);
    double emptySeconds = 0, pixelSeconds = 0;
    for (auto _ : state) {
        for (int which = 1; which <= 2; ++which) {
            lua_pushvalue(L, which);
            const auto start = std::chrono::steady_clock::now();
            lua_pcall(L, 0, 0, 0);
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            (which == 1 ? emptySeconds : pixelSeconds) += seconds;
        }
    }
    lua_close(L);
    script::clearPixelBuffers();
    state.counters["ratio"] = pixelSeconds / emptySeconds;
}

void BM_EmptyCallLoop(benchmark::State &state) { runInState(state, kEmptyLoop); }
void BM_PixelApiLoop(benchmark::State &state) { runInState(state, kPixelLoop); }

void BM_LuaFilterRunWhole(benchmark::State &state) {
    Canvas canvas;
    const std::string path = "/tmp/pollux_bench_lua_" + std::to_string(::getpid()) + ".lua";
    if (std::FILE *f = std::fopen(path.c_str(), "w")) {
        std::fputs(kPixelLoop, f);
        std::fclose(f);
    }
    const int threads = omp_get_max_threads();
    omp_set_num_threads(1);
    for (auto _ : state) PLX_LuaFilterRun(path.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    omp_set_num_threads(threads);
    std::remove(path.c_str());
}

BENCHMARK(BM_EmptyCallLoop)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PixelApiLoop)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PixelOverEmptyRatio)->Unit(benchmark::kMillisecond)->MinTime(4.0);
BENCHMARK(BM_LuaFilterRunWhole)->Unit(benchmark::kMillisecond)->Iterations(3);
}  // namespace

BENCHMARK_MAIN();
