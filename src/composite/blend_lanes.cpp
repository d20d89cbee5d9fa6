// Which lane kernels run: chosen once at load from the processor's features.
#include "composite/blend_lanes.h"

#include "composite/blend_lanes_isa.h"

namespace {
BlendIsa detect() {
    // Runs during static initialisation, so the feature data is set up here before the first
    // query.
    __builtin_cpu_init();
    // Widest set first. A processor that reports AVX2 without FMA drops to the SSE4.1 test,
    // because the AVX2 kernels also use fused operations.
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) return BlendIsa::Avx2;
    if (__builtin_cpu_supports("sse4.1")) return BlendIsa::Sse41;
    return BlendIsa::Scalar;
}

// Must stay above active, which copies it: these statics are initialised in order of declaration.
const BlendIsa kDetected = detect();
BlendIsa active = kDetected;
}  // namespace

BlendIsa detectedBlendIsa() { return kDetected; }
BlendIsa activeBlendIsa() { return active; }

BlendIsa forceBlendIsa(BlendIsa isa) {
    // The enum values rise with capability, so a plain comparison limits the request: Avx2 (2) on
    // an Sse41 (1) processor gives Sse41.
    active = int32_t(isa) <= int32_t(kDetected) ? isa : kDetected;
    return active;
}

BlendRowKernel laneRowKernel(BlendIsa isa, BlendMode mode) {
    switch (isa) {
        case BlendIsa::Avx2: return avx2RowKernel(mode);
        case BlendIsa::Sse41: return sse41RowKernel(mode);
        default: return nullptr;
    }
}

DisplayRowKernel laneDisplayRowKernel(BlendIsa isa, BlendMode mode) {
    switch (isa) {
        case BlendIsa::Avx2: return avx2DisplayRowKernel(mode);
        case BlendIsa::Sse41: return sse41DisplayRowKernel(mode);
        default: return nullptr;
    }
}

StripBytesKernel laneStripBytesKernel(BlendIsa isa) {
    switch (isa) {
        case BlendIsa::Avx2: return &avx2StripToBgr;
        case BlendIsa::Sse41: return &sse41StripToBgr;
        default: return nullptr;
    }
}

void laneConstantQuotients(BlendIsa isa, const float *x, float *by65535, float *by65280, int32_t count) {
    // Scalar matches neither test, so both output arrays are left unwritten.
    if (isa == BlendIsa::Avx2) avx2ConstantQuotients(x, by65535, by65280, count);
    if (isa == BlendIsa::Sse41) sse41ConstantQuotients(x, by65535, by65280, count);
}
