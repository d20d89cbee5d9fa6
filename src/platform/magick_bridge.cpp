#include "platform/magick_bridge.h"

#include <wand/MagickWand.h>

namespace platform::magick {
namespace {

// What a picture handed to ImageMagick may make it do. Files come from outside, and ImageMagick
// picks its reader from their contents: the drawing and scripting coders (MVG, MSL, SVG, text and
// label) can read or write other files named inside them, the page coders run Ghostscript, and the
// delegates run external programs. None is a raster picture, so all are refused, as are indirect
// file names ("@list"). The picture coders, WMF included, stay.
constexpr const char *kSecurityPolicy = R"(<policymap>
  <policy domain="delegate" rights="none" pattern="*"/>
  <policy domain="coder" rights="none" pattern="{MVG,MSL,SVG,MSVG,RSVG,TEXT,TXT,LABEL,CAPTION,PANGO,EPHEMERAL,URL,HTTP,HTTPS,FTP,FILE,SHOW,WIN,X,PLT,PS,PS2,PS3,EPS,EPI,EPSF,EPSI,EPT,PDF,PDFA,AI,XPS,PCL,HTML,HTM,SHTML,INFO,VID,MPEG,MP4,M2V,AVI,MAGICK,SCREENSHOT}"/>
  <policy domain="path" rights="none" pattern="@*"/>
</policymap>)";

bool ready() {
    if (IsMagickWandInstantiated() == MagickFalse) {
        MagickWandGenesis();
        ExceptionInfo *exception = AcquireExceptionInfo();
        SetMagickSecurityPolicy(kSecurityPolicy, exception);
        DestroyExceptionInfo(exception);
    }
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
    return MagickExportImagePixels(wand, 0, 0, size_t(width), size_t(height), "RGBA", ShortPixel, pixels) !=
           MagickFalse;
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
