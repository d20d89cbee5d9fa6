// pollux: the engine's command-line program.
#include <cstdio>
#include <cstring>

#include "pollux.h"

namespace {
struct LayerPlan {
    int32_t slot;
    const char *mode;
    int32_t opacity;
    int32_t visible;
};

int runDemo() {
    const int32_t width = 800, height = 600;
    PLX_CreateImage(nullptr, width, height, 128, 0);
    std::printf("canvas %d x %d, largest brush 128\n", width, height);

    const LayerPlan plan[] = {
        {1, "Normal", 100, 1}, {2, "Multiply", 80, 1}, {3, "Screen", 50, 1}, {4, "Layer Mask", 100, 0}};
    for (const LayerPlan &layer : plan) {
        if (!PLX_CreateLayer(layer.slot, width, height)) {
            std::fprintf(stderr, "could not create layer %d: %s\n", layer.slot, PLX_GetLastError());
            return 1;
        }
        PLX_SetLayerOptions(layer.slot, layer.visible, 0, layer.opacity, layer.mode);
        std::printf("layer %d: \"%s\" at %d%%%s, %s\n", layer.slot, layer.mode, layer.opacity,
                    layer.visible ? "" : " (hidden)", PLX_IsLayerTransparent(layer.slot) ? "transparent" : "opaque");
    }
    PLX_SetLayer(2);
    std::printf("current layer %d of %d\n", PLX_GetLayerNum(), PLX_GetLayerCount());

    PLX_CreatePaintLayer(100, 100, "Normal");
    PLX_SetPaintLayerExtents(10, 10, 20, 20);
    PLX_ClearPaintLayer_old();
    int32_t left, top, right, bottom;
    PLX_FindDataExtentsLayer(2, &left, &top, &right, &bottom);
    std::printf("paint layer ready; layer 2 holds no paint yet (extent %d,%d..%d,%d)\n", left, top, right, bottom);

    PLX_SwapLayers(2, 3);
    std::printf("swapped layers 2 and 3; texture map %s\n", PLX_CreateTexture(1) ? "built from the background" : "not built");
    PLX_DeleteTexture();
    PLX_DeleteImage();
    std::printf("canvas released, %d layers left\n", PLX_GetLayerCount());
    return 0;
}

void usage(FILE *to) {
    std::fprintf(to,
                 "usage: pollux COMMAND\n"
                 "commands:\n"
                 "  demo    build a small layer stack and report what the engine did\n");
}
}  // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        usage(stderr);
        return 2;
    }
    if (std::strcmp(argv[1], "demo") == 0) return runDemo();
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "help") == 0) {
        usage(stdout);
        return 0;
    }
    std::fprintf(stderr, "pollux: unknown command \"%s\"\n", argv[1]);
    usage(stderr);
    return 2;
}
