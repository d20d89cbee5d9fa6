// The one-shot converters: a thumbnail (24-bit BMP, transparent areas white) and a web picture
// (JPEG of quality 75 within a maximum size).
#include <cstdio>

#include "core/pixel_transfer.h"
#include "exchange/image_files.h"
#include "platform/file_open.h"
#include "platform/resample.h"
#include "pollux.h"
#include "support/error_texts.h"
#include "support/last_error.h"

namespace {
// Drops alpha, then shrinks by area averaging when both sides get smaller, otherwise resamples
// (bicubic). False when memory or the resampler fails.
bool toRGBAtSize(const codec::Picture &rgba, files::Size size, HeapArray<uint8_t> &out) {
    const size_t count = size_t(rgba.width) * size_t(rgba.height);
    HeapArray<uint8_t> rgb = x_NewCharUndoReduce(count * 3);
    out = x_NewCharUndoReduce(size_t(size.width) * size_t(size.height) * 3);
    if (!rgb || !out) return false;
    const uint8_t *s = rgba.pixels.get();
    uint8_t *d = rgb.get();
    for (size_t i = 0; i < count; ++i, s += 4, d += 3) d[0] = s[0], d[1] = s[1], d[2] = s[2];
    const bool smaller = size.width < rgba.width && size.height < rgba.height;
    const int32_t mode = smaller ? platform::kResampleAreaAverage : platform::kResampleBicubic;
    return platform::resizeImage(rgb.get(), rgba.width, rgba.height, size_t(rgba.width) * 3, out.get(), size.width,
                                 size.height, size_t(size.width) * 3, 3, mode);
}

bool writeFile(const char *path, auto write) {
    FILE *file = platform::openRegularFileForWriting(path);
    if (!file) return false;
    bool ok = write(file);
    if (std::fclose(file) != 0) ok = false;
    return ok;
}

// The converters return 0 whatever happens; a failure (a source that cannot be read, a size no
// picture may have, a destination that cannot be written) leaves the converter's text.
}  // namespace

extern "C" PLX_API int32_t PLX_MakeThumbnail(const char *sourcePath, const char *destinationPath, int32_t size) {
    guarded(error_text::MakeThumbnails, [&] {
        codec::Picture picture;
        if (!(codec::readRasterFile(sourcePath, picture))) return setLastError(error_text::MakeThumbnails);
        colourTransparentPixels(picture.pixels.get(), picture.width, picture.height, 255, 255, 255);
        const files::Size target = files::thumbnailSize(picture.width, picture.height, size);
        if (!(target.width > 0 && codec::plausibleSize(target.width, target.height)))
            return setLastError(error_text::MakeThumbnails);
        HeapArray<uint8_t> rgb;
        if (!(toRGBAtSize(picture, target, rgb))) return setLastError(error_text::MakeThumbnails);
        if (!writeFile(destinationPath,
                       [&](FILE *file) { return codec::writeBMP(file, rgb.get(), target.width, target.height, 0, 0); }))
            return setLastError(error_text::MakeThumbnails);
    });
    return 0;
}

extern "C" PLX_API int32_t PLX_MakeWebPic(const char *sourcePath, const char *destinationPath, int32_t maximumWidth,
                                          int32_t maximumHeight) {
    guarded(error_text::MakeWebPic, [&] {
        codec::Picture picture;
        if (!(codec::readRasterFile(sourcePath, picture))) return setLastError(error_text::MakeWebPic);
        const files::Size target = files::webPictureSize(picture.width, picture.height, maximumWidth, maximumHeight);
        if (!(target.width > 0 && codec::plausibleSize(target.width, target.height)))
            return setLastError(error_text::MakeWebPic);
        HeapArray<uint8_t> rgb;
        if (!(toRGBAtSize(picture, target, rgb))) return setLastError(error_text::MakeWebPic);
        codec::JpegOptions options;
        options.quality = 75;
        if (!writeFile(destinationPath, [&](FILE *file) {
                return codec::writeJPEG(file, rgb.get(), target.width, target.height, options);
            }))
            return setLastError(error_text::MakeWebPic);
    });
    return 0;
}
