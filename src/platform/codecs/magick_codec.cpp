// ImageMagick (MagickWand) as a codec: the reader of any format it knows, and the WMF renderer.
// Pixels are exported straight into our pictures; the wand never holds more than the one file.
// Colour-mapped pictures without an alpha channel are exported as RGB and made opaque here, because
// an "RGBA" export of them returns undefined alpha. ImageMagick's resource policy (on Debian 16K
// pixels a side, 128 megapixels) limits what it reads; its message is handed back.
#include <wand/MagickWand.h>

#include <cmath>
#include <cstring>

#include "platform/codecs/codec.h"
#include "platform/magick_bridge.h"

namespace codec {
namespace {
void ensureGenesis() { platform::magick::start(); }

const char *formatName(FileKind kind) {
    switch (kind) {
        case FileKind::BMP: return "BMP";
        case FileKind::GIF: return "GIF";
        case FileKind::JPEG: return "JPEG";
        case FileKind::PNG: return "PNG";
        case FileKind::PCX: return "PCX";
        case FileKind::TIFF: return "TIFF";
        case FileKind::WMF: return "WMF";
        case FileKind::TGA: return "TGA";
        case FileKind::PSD: return "PSD";
        default: return nullptr;  // let ImageMagick recognise the contents itself
    }
}

std::string takeException(MagickWand *wand, const char *fallback) {
    ExceptionType severity;
    char *text = MagickGetException(wand, &severity);
    std::string message = text && *text ? text : fallback;
    if (text) MagickRelinquishMemory(text);
    return message;
}

struct WandHolder {
    MagickWand *wand = nullptr;
    ~WandHolder() {
        if (wand) DestroyMagickWand(wand);
    }
};

bool exportFirst(MagickWand *wand, Picture &out, std::string &detail) {
    MagickSetFirstIterator(wand);
    const size_t width = MagickGetImageWidth(wand), height = MagickGetImageHeight(wand);
    if (!plausibleSize(int64_t(width), int64_t(height))) {
        detail = "picture size out of range";
        return false;
    }
    if (!allocatePicture(out, int32_t(width), int32_t(height), 4)) {
        detail = "out of memory";
        return false;
    }
    const bool alpha = MagickGetImageAlphaChannel(wand) == MagickTrue;
    if (alpha) {
        if (MagickExportImagePixels(wand, 0, 0, width, height, "RGBA", CharPixel, out.pixels.get()) == MagickFalse) {
            detail = takeException(wand, "pixel export failed");
            return false;
        }
        return true;
    }
    // Export RGB into the tail of the buffer, then spread it to RGBA from the front.
    const size_t count = width * height;
    uint8_t *base = out.pixels.get();
    uint8_t *rgb = base + count;  // count * 3 bytes fit behind the first count bytes
    if (MagickExportImagePixels(wand, 0, 0, width, height, "RGB", CharPixel, rgb) == MagickFalse) {
        detail = takeException(wand, "pixel export failed");
        return false;
    }
    for (size_t i = 0; i < count; ++i) {
        const uint8_t r = rgb[3 * i], g = rgb[3 * i + 1], b = rgb[3 * i + 2];
        base[4 * i] = r, base[4 * i + 1] = g, base[4 * i + 2] = b, base[4 * i + 3] = 255;
    }
    return true;
}
}  // namespace

bool decodeWithMagick(const uint8_t *data, size_t size, FileKind kind, Picture &out, std::string &detail) {
    out = Picture{};
    detail.clear();
    if (!data || size == 0) {
        detail = "empty file";
        return false;
    }
    try {
        ensureGenesis();
        WandHolder holder;
        holder.wand = NewMagickWand();
        if (!holder.wand) {
            detail = "no wand";
            return false;
        }
        if (const char *format = formatName(kind)) MagickSetFormat(holder.wand, format);
        if (MagickReadImageBlob(holder.wand, data, size) == MagickFalse) {
            detail = takeException(holder.wand, "unreadable picture");
            return false;
        }
        if (!exportFirst(holder.wand, out, detail)) {
            out = Picture{};
            return false;
        }
        return true;
    } catch (...) {
        // Decoders never throw (codec.h): memory or a library failure while reading is an
        // unreadable file, with an empty picture.
        out = Picture{};
        detail = "failure while reading";
        return false;
    }
}

bool renderWMF(const uint8_t *data, size_t size, int32_t width, int32_t height, RGB background, Picture &out) {
    out = Picture{};
    if (!data || size < 18 || !plausibleSize(width, height)) return false;
    try {
        ensureGenesis();
        WandHolder holder;
        holder.wand = NewMagickWand();
        if (!holder.wand) return false;
        // First the metafile's own size at 72 dpi, then a density that draws it at the asked size.
        MagickSetFormat(holder.wand, "WMF");
        if (MagickPingImageBlob(holder.wand, data, size) == MagickFalse) return false;
        const double naturalW = double(MagickGetImageWidth(holder.wand)),
                     naturalH = double(MagickGetImageHeight(holder.wand));
        if (naturalW < 1 || naturalH < 1) return false;
        double xRes = 0, yRes = 0;
        MagickGetImageResolution(holder.wand, &xRes, &yRes);
        if (xRes <= 0) xRes = 72;
        if (yRes <= 0) yRes = 72;
        ClearMagickWand(holder.wand);
        MagickSetFormat(holder.wand, "WMF");
        MagickSetResolution(holder.wand, xRes * width / naturalW, yRes * height / naturalH);
        PixelWand *none = NewPixelWand();
        PixelSetColor(none, "none");
        MagickSetBackgroundColor(holder.wand, none);
        DestroyPixelWand(none);
        if (MagickReadImageBlob(holder.wand, data, size) == MagickFalse) return false;
        MagickSetFirstIterator(holder.wand);
        if (MagickGetImageWidth(holder.wand) != size_t(width) || MagickGetImageHeight(holder.wand) != size_t(height))
            if (MagickResizeImage(holder.wand, size_t(width), size_t(height), LanczosFilter, 1.0) == MagickFalse)
                return false;
        Picture rgba;
        if (!allocatePicture(rgba, width, height, 4)) return false;
        MagickSetImageAlphaChannel(holder.wand, ActivateAlphaChannel);
        if (MagickExportImagePixels(holder.wand, 0, 0, size_t(width), size_t(height), "RGBA", CharPixel,
                                    rgba.pixels.get()) == MagickFalse)
            return false;
        if (!allocatePicture(out, width, height, 3)) return false;
        // Laid over the background colour: whatever the metafile leaves empty shows it.
        const size_t count = size_t(width) * size_t(height);
        const uint8_t bg[3] = {background.r, background.g, background.b};
        for (size_t i = 0; i < count; ++i) {
            const uint32_t a = rgba.pixels[4 * i + 3];
            for (int c = 0; c < 3; ++c)
                out.pixels[3 * i + c] = uint8_t((rgba.pixels[4 * i + c] * a + bg[c] * (255 - a) + 127) / 255);
        }
        return true;
    } catch (...) {
        // Decoders never throw (codec.h): a failure while rendering is an unreadable file.
        out = Picture{};
        return false;
    }
}

}  // namespace codec
