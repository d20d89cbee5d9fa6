#include "platform/magick_bridge.h"

#include <wand/MagickWand.h>

namespace platform::magick {
namespace {

bool ready() {
    if (IsMagickWandInstantiated() == MagickFalse) MagickWandGenesis();
    return IsMagickWandInstantiated() != MagickFalse;
}

bool usable(Wand *wand, int32_t width, int32_t height) { return wand && width > 0 && height > 0 && ready(); }

}  // namespace

void start() { ready(); }

void stop() {
    if (IsMagickWandInstantiated() != MagickFalse) MagickWandTerminus();
}

bool running() { return IsMagickWandInstantiated() != MagickFalse; }

Wand *newWand() { return ready() ? NewMagickWand() : nullptr; }

void destroyWand(Wand *wand) {
    if (wand) DestroyMagickWand(wand);
}

bool constituteRGBA32(Wand *wand, const uint8_t *pixels, int32_t width, int32_t height) {
    if (!pixels || !usable(wand, width, height)) return false;
    return MagickConstituteImage(wand, size_t(width), size_t(height), "RGBA", CharPixel, pixels) != MagickFalse;
}

bool constituteRGBA64(Wand *wand, const uint16_t *pixels, int32_t width, int32_t height) {
    if (!pixels || !usable(wand, width, height)) return false;
    return MagickConstituteImage(wand, size_t(width), size_t(height), "RGBA", ShortPixel, pixels) != MagickFalse;
}

bool exportRGBA32(Wand *wand, uint8_t *pixels, int32_t width, int32_t height) {
    if (!pixels || !usable(wand, width, height)) return false;
    return MagickExportImagePixels(wand, 0, 0, size_t(width), size_t(height), "RGBA", CharPixel, pixels) != MagickFalse;
}

bool exportRGBA64(Wand *wand, uint16_t *pixels, int32_t width, int32_t height) {
    if (!pixels || !usable(wand, width, height)) return false;
    return MagickExportImagePixels(wand, 0, 0, size_t(width), size_t(height), "RGBA", ShortPixel, pixels) != MagickFalse;
}

bool adaptiveResize(Wand *wand, int32_t width, int32_t height) {
    if (!usable(wand, width, height)) return false;
    return MagickAdaptiveResizeImage(wand, size_t(width), size_t(height)) != MagickFalse;
}

bool resize(Wand *wand, int32_t width, int32_t height, int32_t filter, double blur) {
    if (!usable(wand, width, height) || filter <= UndefinedFilter || filter >= SentinelFilter) return false;
    return MagickResizeImage(wand, size_t(width), size_t(height), FilterTypes(filter), blur) != MagickFalse;
}

bool gaussianBlur(Wand *wand, double radius, double sigma) {
    if (!wand || !ready()) return false;
    return MagickGaussianBlurImage(wand, radius, sigma) != MagickFalse;
}

void setThreadLimit(int32_t threads) {
    if (threads > 0 && ready()) MagickSetResourceLimit(ThreadResource, MagickSizeType(threads));
}

}  // namespace platform::magick
