// Plain round dabs (PLX_DrawDabGrit, mix mode 32, edge softness 128) at pseudo-random positions on
// a 2048 x 2048 canvas with a paint layer and the mask on, beside libmypaint's
// mypaint_surface_draw_dab of the same soft round dabs (hardness 0.5, radius = size / 2, batches of
// 32 between begin_atomic and end_atomic, which renders them inside the timed part) on a fixed
// tiled surface of the same size. Both are measured as covered pixels a second (dabs x size^2),
// after two rounds of untimed dabs over the same positions so the canvas under them is painted.
#if defined(POLLUX_COMPARE_MYPAINT)
#include <mypaint-fixed-tiled-surface.h>
#include <mypaint-surface.h>
#endif

#include <algorithm>
#include <cstdio>

#include "compare.h"
#include "pollux.h"

namespace compare {
namespace {
constexpr int32_t kCanvasSide = 2048;
constexpr int32_t kMaxBrush = 128;
constexpr int32_t kPositions = 4096;
constexpr int32_t kBatch = 32;

struct Positions {
    Positions() {
        uint32_t s = 12345;
        for (int32_t i = 0; i < kPositions; ++i) {
            s = s * 1664525u + 1013904223u;
            xs.push_back(int32_t((s >> 8) % kCanvasSide));
            s = s * 1664525u + 1013904223u;
            ys.push_back(int32_t((s >> 8) % kCanvasSide));
        }
    }
    std::vector<int32_t> xs, ys;
};

// Dabs a timed run: about 8 M covered pixels, whole batches, at least two.
int32_t dabsPerRun(int32_t size) {
    const int32_t dabs = std::clamp(int32_t((8 << 20) / (size * size)), 2 * kBatch, 16384);
    return dabs / kBatch * kBatch;
}

// pollux's canvas with the paint layer, warmed up; each run draws dabsPerRun(size) dabs.
struct PolluxDabs {
    PolluxDabs(int32_t size, const Positions &at, bool batched) : size(size), at(at), batched(batched) {
        PLX_CreateImage(nullptr, kCanvasSide, kCanvasSide, kMaxBrush, 0);
        PLX_CreateLayer(1, kCanvasSide, kCanvasSide);
        PLX_CreateLayer(2, kCanvasSide, kCanvasSide);
        PLX_SetLayerOptions(2, 1, 0, 100, "Normal");
        PLX_SetLayer(2);
        PLX_SetSize(size);
        PLX_SetAlpha(100);
        PLX_SetDensity(256);
        PLX_SetTool(1.0f, 0, 0, 0, 128, 0, 0, 0, 0, 0, 0, 0, 0, "", "", 0);
        PLX_CreatePaintLayer(100, 100, "Normal");
        draw(2 * kPositions);
    }
    ~PolluxDabs() { PLX_DeleteImage(); }
    // One call a dab, or (batched) kBatch dabs a PLX_DrawDabGritBatch call, as libmypaint gets
    // them between its atomic brackets.
    void draw(int32_t dabs) {
        if (!batched) {
            for (int32_t n = 0; n < dabs; ++n, i = (i + 1) % kPositions)
                PLX_DrawDabGrit(at.xs[size_t(i)], at.ys[size_t(i)], 0xC000, 0x4000, 0x2000);
            return;
        }
        std::vector<int32_t> batch;
        batch.reserve(size_t(kBatch) * 5);
        for (int32_t n = 0; n < dabs; ++n, i = (i + 1) % kPositions) {
            batch.insert(batch.end(), {at.xs[size_t(i)], at.ys[size_t(i)], 0xC000, 0x4000, 0x2000});
            if (batch.size() == size_t(kBatch) * 5 || n + 1 == dabs) {
                PLX_DrawDabGritBatch(batch.data(), int32_t(batch.size() / 5));
                batch.clear();
            }
        }
    }
    Contender contender() {
        return {nullptr, [this] { draw(dabsPerRun(size)); }};
    }
    int32_t size;
    const Positions &at;
    bool batched;
    int32_t i = 0;
};

#if defined(POLLUX_COMPARE_MYPAINT)
// The same colour (0.75, 0.25, 0.125), full opacity, hardness 0.5, normal paint (alpha_eraser 1),
// round, not rotated, no alpha lock, no colourize, on a fixed tiled surface, warmed up.
struct MyPaintDabs {
    MyPaintDabs(int32_t size, const Positions &at)
        : size(size),
          at(at),
          fixed(mypaint_fixed_tiled_surface_new(kCanvasSide, kCanvasSide)),
          surface(mypaint_fixed_tiled_surface_interface(fixed)) {
        for (int32_t n = 0; n < 2 * kPositions; n += kBatch) batch();
    }
    ~MyPaintDabs() { mypaint_surface_unref(surface); }
    void batch() {
        const float radius = float(size / 2);
        mypaint_surface_begin_atomic(surface);
        for (int32_t n = 0; n < kBatch; ++n, i = (i + 1) % kPositions)
            mypaint_surface_draw_dab(surface, float(at.xs[size_t(i)]), float(at.ys[size_t(i)]), radius, 0.75f, 0.25f,
                                     0.125f, 1.0f, 0.5f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
        MyPaintRectangle roi;
        mypaint_surface_end_atomic(surface, &roi);
    }
    Contender contender() {
        return {nullptr, [this] {
                    for (int32_t n = 0; n < dabsPerRun(size); n += kBatch) batch();
                }};
    }
    int32_t size;
    const Positions &at;
    MyPaintFixedTiledSurface *fixed;
    MyPaintSurface *surface;
    int32_t i = 0;
};
#endif

void dabRow(int32_t size, int threads, bool batched, int repeats, const Positions &at) {
    const ThreadCount count(threads);
    const std::string work = "plain round dab " + std::to_string(size) + " px, " +
                             (threads == 1 ? std::string("1 thread") : std::to_string(threads) + " threads") +
                             (batched ? ", batches" : "");
    const double covered = double(dabsPerRun(size)) * size * size;
    PolluxDabs pollux(size, at, batched);
#if defined(POLLUX_COMPARE_MYPAINT)
    MyPaintDabs mypaint(size, at);
    const std::vector<double> t = medianSeconds(repeats, {pollux.contender(), mypaint.contender()});
    addRow(work, rate(covered / t[0]), "libmypaint " + rate(covered / t[1]), t[1] / t[0], "x", Goal::AtLeast, 2);
#else
    const double t = medianSeconds(repeats, {pollux.contender()})[0];
    addMissingRow(work, rate(covered / t), "libmypaint", goalText(Goal::AtLeast, 2, "x"));
#endif
}
}  // namespace

void runDabs(const Options &options) {
    std::fprintf(stderr, "dab: plain round dabs, covered pixels a second\n");
    const Positions at;
    dabRow(32, 1, false, options.repeats, at);
    // One call a dab (PLX_DrawDabGrit) and batches of dabs (PLX_DrawDabGritBatch) on every core.
    for (bool batched : {false, true})
        for (int32_t size : {16, 32, 64, 128}) dabRow(size, allCores(), batched, options.repeats, at);
}

}  // namespace compare
