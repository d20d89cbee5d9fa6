// The per-pixel mix of a dab (composeMix) and of the blend buffer (blendBufferModeResult) over
// 64 K pseudo-random paint and destination pixels, one thread, for plain paint, multiply and a
// spread of table modes: the integer rules (screen, exclusion, overlay, hard light, add), the bank
// and duotone interpolations, and a float one (soft light) as a yardstick. Coverage runs over
// the whole range (a quarter of the pixels full), destination alphas are mostly opaque with a
// quarter partial. Baseline in the same run: a copy of the same pixels (BM_MixCopy). Counter:
// megapixels per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "brush/mix_modes.h"

namespace {
constexpr int32_t kPixels = 1 << 16;

struct Inputs {
    Inputs() {
        uint32_t s = 2463534242u;
        auto next = [&] {
            s ^= s << 13, s ^= s >> 17, s ^= s << 5;
            return s;
        };
        for (int32_t i = 0; i < kPixels; ++i) {
            const uint32_t r = next();
            paint.push_back({next() & 0xFFFF, next() & 0xFFFF, next() & 0xFFFF, (r & 3) ? 65535u : next() & 0xFFFF});
            dest.push_back(
                {next() & 0xFFFF, next() & 0xFFFF, next() & 0xFFFF, ((r >> 2) & 3) ? 65535u : next() & 0xFFFF});
            cov.push_back(((r >> 4) & 3) ? next() & 0xFFFF : 65535u);
        }
        settings.amount = 160, settings.keep = 96;
        const uint32_t banks[4][3] = {{1000, 2000, 3000}, {30000, 20000, 10000}, {65000, 60000, 50000}, {0, 0, 0}};
        for (int b = 0; b < 4; ++b)
            for (int c = 0; c < 3; ++c) settings.banks[b][c] = banks[b][c];
        settings.current[0] = 50000, settings.current[1] = 20000, settings.current[2] = 9000;
    }
    std::vector<MixPixel> paint, dest;
    std::vector<uint32_t> cov;
    MixSettings settings;
};

const Inputs &inputs() {
    static const Inputs in;
    return in;
}

void report(benchmark::State &state) {
    state.counters["MP/s"] =
        benchmark::Counter(double(state.iterations()) * kPixels / 1e6, benchmark::Counter::kIsRate);
}

void BM_ComposeMix(benchmark::State &state) {
    const Inputs &in = inputs();
    MixSettings s = in.settings;
    s.mode = int32_t(state.range(0));
    std::vector<MixOutput> out(kPixels);
    for (auto _ : state) {
        for (int32_t i = 0; i < kPixels; ++i) out[i] = composeMix(in.paint[i], in.dest[i], in.cov[i], false, false, s);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    report(state);
}

void BM_BlendBufferMix(benchmark::State &state) {
    const Inputs &in = inputs();
    MixSettings s = in.settings;
    s.mode = int32_t(state.range(0));
    std::vector<MixPixel> out(kPixels);
    for (auto _ : state) {
        for (int32_t i = 0; i < kPixels; ++i) out[i] = blendBufferModeResult(in.paint[i], in.dest[i], s);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    report(state);
}

void BM_MixCopy(benchmark::State &state) {
    const Inputs &in = inputs();
    std::vector<MixPixel> out(kPixels);
    for (auto _ : state) {
        for (int32_t i = 0; i < kPixels; ++i) out[i] = in.paint[i];
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    report(state);
}

void modes(benchmark::internal::Benchmark *b) {
    for (MixMode m : {MixMode::Plain, MixMode::Multiply, MixMode::Screen, MixMode::Exclusion, MixMode::Overlay,
                      MixMode::HardLight, MixMode::Add, MixMode::SoftLight, MixMode::BankGradient, MixMode::Duotone})
        b->Arg(int64_t(m));
}

BENCHMARK(BM_ComposeMix)->Apply(modes);
BENCHMARK(BM_BlendBufferMix)->Arg(int64_t(MixMode::Multiply))->Arg(int64_t(MixMode::Overlay));
BENCHMARK(BM_MixCopy);
}  // namespace

BENCHMARK_MAIN();
