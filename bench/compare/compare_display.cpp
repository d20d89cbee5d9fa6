// The display: PLX_Render of a 4096 x 3072 canvas of six partly transparent layers in mixed modes
// at scale 1, on every core, beside a memcpy on every core of the six layers' bytes (each byte the
// render must read, copied once).
#include <omp.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "compare.h"
#include "pollux.h"

namespace compare {
namespace {
constexpr int32_t kWidth = 4096, kHeight = 3072, kLayers = 6;
constexpr size_t kLayerBytes = size_t(kWidth) * kHeight * 8;

// Copies `bytes` on every core in 1 MiB pieces.
void copyOnAllCores(uint8_t *to, const uint8_t *from, size_t bytes) {
    constexpr size_t kPiece = size_t(1) << 20;
    const int64_t pieces = int64_t((bytes + kPiece - 1) / kPiece);
#pragma omp parallel for schedule(static)
    for (int64_t i = 0; i < pieces; ++i) {
        const size_t at = size_t(i) * kPiece;
        std::memcpy(to + at, from + at, std::min(kPiece, bytes - at));
    }
}
}  // namespace

void runDisplay(const Options &options) {
    std::fprintf(stderr, "display: 6 layers, 4096 x 3072, all cores\n");
    const ThreadCount all(allCores());
    struct Layer {
        const char *mode;
        int32_t opacity;
    };
    const Layer layers[kLayers] = {{"Normal", 100},  {"Multiply", 100},  {"Screen", 80},
                                   {"Overlay", 100}, {"Soft Light", 70}, {"Normal", 90}};
    PLX_CreateImage(nullptr, kWidth, kHeight, 16, 0);
    for (int32_t n = 0; n < kLayers; ++n) {
        const int32_t slot = n + 1;
        PLX_CreateLayer(slot, kWidth, kHeight);
        PLX_SetLayerOptions(slot, 1, 0, layers[n].opacity, layers[n].mode);
        const std::vector<uint16_t> picture =
            widenRGBA32(paintingRGBA32(kWidth, kHeight, uint32_t(10 + n), uint8_t(40 + 10 * n), uint8_t(200 + 5 * n)));
        PLX_SetRGBA64Layer(picture.data(), kWidth * 8, slot);
    }
    PLX_SetLayer(kLayers);
    PLX_SetViewSize(kWidth, kHeight);
    PLX_SetScale(1, 1.0f);
    std::vector<uint8_t> output(size_t(kWidth) * kHeight * 3);
    std::vector<uint8_t> from(kLayerBytes * kLayers, 1), to(kLayerBytes * kLayers, 2);
    const std::vector<double> t = medianSeconds(
        options.repeats, {{nullptr, [&] { PLX_Render(output.data(), kWidth * 3, 0, 0, kWidth, kHeight); }},
                          {nullptr, [&] { copyOnAllCores(to.data(), from.data(), from.size()); }},
                          {nullptr, [&] { copyOnAllCores(to.data(), from.data(), kLayerBytes); }}});
    PLX_DeleteImage();
    const double render = t[0], copy = t[1], copyOne = t[2];
    // The render wrote the picture: many different bytes in the output, not one fill.
    std::vector<bool> seen(256);
    for (size_t i = 0; i < output.size(); i += 997) seen[output[i]] = true;
    if (std::count(seen.begin(), seen.end(), true) < 64) {
        addRow(Row{"display render", "the output is nearly uniform", "-", "-", "<= 3.00x", "short"});
        return;
    }
    addRow("display render, 6 layers mixed modes, 4096x3072, all cores", duration(render),
           "memcpy of the 6 layers' bytes " + duration(copy), render / copy, "x", Goal::AtMost, 3);
    addNote("");
    addNote(
        "Display: layers in Normal, Multiply, Screen 80 %, Overlay, Soft Light 70 %, Normal 90 %, each partly "
        "transparent; an all-core memcpy of one layer's bytes takes " +
        duration(copyOne) + " (render / that: " + fixed(render / copyOne, 1) + "x).");
}

}  // namespace compare
