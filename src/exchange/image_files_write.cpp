// Writing picture files by extension: host RGB24 and RGBA32 buffers in one call, and the flattened
// page composited a block of canvas rows at a time and written row by row.

#include <algorithm>
#include <cstdio>
#include <memory>

#include "composite/merge.h"
#include "core/canvas.h"
#include "core/pixel_transfer.h"
#include "exchange/image_files.h"
#include "platform/file_open.h"
#include "pollux.h"
#include "support/error_texts.h"
#include "support/last_error.h"
#include "support/parallel_rows.h"

namespace {
struct FileCloser {
    void operator()(FILE *file) const noexcept { std::fclose(file); }
};
using OpenFile = std::unique_ptr<FILE, FileCloser>;

// The destination is opened (and so created empty) before the extension is looked at. Only a
// regular file is ever written: a FIFO, device or directory destination is refused at once.
OpenFile openDestination(const char *path) { return OpenFile(platform::openRegularFileForWriting(path)); }

codec::Resolution perMetre(int32_t dpi) {
    const double ppm = dpi > 0 ? double(files::pixelsPerMetre(dpi)) : 0;
    return codec::Resolution{ppm, ppm, 1};
}
codec::Resolution perInch(int32_t dpi, int32_t unit) {
    const double value = dpi > 0 ? double(dpi) : 0;
    return codec::Resolution{value, value, unit};
}

int32_t writeRGB24(FILE *file, const uint8_t *data, int32_t width, int32_t height, const char *extension, int32_t dpi,
                   int32_t &gifResult) {
    using files::sameExtension;
    const uint32_t ppm = files::pixelsPerMetre(dpi);
    if (sameExtension(extension, ".bmp")) return codec::writeBMP(file, data, width, height, ppm, ppm);
    if (sameExtension(extension, ".png")) {
        const codec::Resolution resolution{double(ppm), double(ppm), 1};
        return codec::writePNG(file, data, width, height, codec::PngOptions{3, &resolution});
    }
    if (sameExtension(extension, ".emf") || sameExtension(extension, ".wmf"))
        return codec::writeEMF(file, data, width, height);
    if (sameExtension(extension, ".gif")) {
        codec::IndexedPicture indexed;
        if (!codec::quantizeTo8Bit(data, width, height, indexed)) return 0;
        gifResult = codec::writeGIF(file, indexed, width, height);
        return gifResult;
    }
    if (sameExtension(extension, ".jpg")) {
        const codec::Resolution resolution = perInch(dpi, 1);
        codec::JpegOptions options;
        options.quality = 97;
        options.resolution = &resolution;
        return codec::writeJPEG(file, data, width, height, options);
    }
    if (sameExtension(extension, ".pcx")) return codec::writePCX(file, data, width, height);
    if (sameExtension(extension, ".psd")) return codec::writePSD(file, data, width, height);
    return 0;
}

int32_t writeRGBA32(FILE *file, const uint8_t *data, int32_t width, int32_t height, const char *extension,
                    int32_t dpi) {
    using files::sameExtension;
    if (sameExtension(extension, ".png")) {
        const codec::Resolution resolution = perMetre(dpi);
        return codec::writePNG(file, data, width, height, codec::PngOptions{4, &resolution});
    }
    if (sameExtension(extension, ".tga")) return codec::writeTGA(file, data, width, height);
    if (sameExtension(extension, ".tif")) {
        const codec::Resolution resolution = perInch(dpi, 2);
        return codec::writeTIFF(file, data, width, height, &resolution);
    }
    return 0;
}

bool usableBuffer(const uint8_t *data, int32_t width, int32_t height) {
    return data && width > 0 && height > 0 && codec::plausibleSize(width, height);
}
}  // namespace

extern "C" PLX_API int32_t PLX_WriteToFileRGB24(const uint8_t *data, int32_t width, int32_t height, const char *path,
                                                const char *extension, int32_t dpi) {
    int32_t gifResult = 0;
    constexpr int32_t kFailedInside = -1;
    const int32_t result = guarded(error_text::WriteToFileRGB24, kFailedInside, [&]() -> int32_t {
        if (!usableBuffer(data, width, height)) return kFailedInside;
        OpenFile file = openDestination(path);
        if (!file) return kFailedInside;
        int32_t result = writeRGB24(file.get(), data, width, height, extension, dpi, gifResult);
        if (std::fclose(file.release()) != 0) result = 0;
        return result != 0 ? result : kFailedInside;
    });
    // Every 0 leaves the text: refused data or destination, an unknown extension, a failed write.
    if (result == kFailedInside) setLastError(error_text::WriteToFileRGB24);
    // A failure after the GIF writer ran still reports what it returned.
    return result == kFailedInside ? gifResult : result;
}

extern "C" PLX_API int32_t PLX_WriteToFileRGBA32(const uint8_t *data, int32_t width, int32_t height, const char *path,
                                                 const char *extension, int32_t dpi) {
    return guarded(error_text::WriteToFileRGBA32, int32_t(0),
                   [&]() -> int32_t { return files::writeRGBA32File(data, width, height, path, extension, dpi); });
}

int32_t files::writeRGBA32File(const uint8_t *data, int32_t width, int32_t height, const char *path,
                               const char *extension, int32_t dpi) {
    const int32_t result = guarded(error_text::WriteToFileRGBA32, 0, [&]() -> int32_t {
        if (!usableBuffer(data, width, height)) return 0;
        OpenFile file = openDestination(path);
        if (!file) return 0;
        int32_t result = writeRGBA32(file.get(), data, width, height, extension, dpi);
        if (std::fclose(file.release()) != 0) result = 0;
        return result;
    });
    if (result == 0) setLastError(error_text::WriteToFileRGBA32);
    return result;
}

// ---- The page writers. ------------------------------------------------------------------------------
namespace {
// A block of canvas rows, composited together and reduced to 8 bits; nothing else of the page is
// ever held. A block spans up to about 8 MiB of Pixel64 (one row when even that cannot be had):
// the layers are merged over many rows at once, which fans out over threads, and each pixel comes
// out as it would from a merge of its row alone.
struct PageRows {
    HeapArray<uint16_t> wide;   // blockRows canvas rows of Pixel64
    HeapArray<uint8_t> narrow;  // the same rows in the output format
    int32_t width = 0, height = 0;
    int32_t channels = 0;
    int32_t blockRows = 1;
    int32_t blockFirst = 0, blockEnd = 0;  // the rows the block holds

    bool allocate(int32_t canvasWidth, int32_t canvasHeight, int32_t outputChannels) {
        width = canvasWidth;
        height = canvasHeight;
        channels = outputChannels;
        const size_t pixels = size_t(canvasWidth > 0 ? canvasWidth : 1);
        constexpr size_t kBlockBytes = size_t(8) << 20;
        blockRows = int32_t(std::clamp<size_t>(kBlockBytes / (pixels * 8), 1, size_t(std::max(1, canvasHeight))));
        for (;;) {
            wide = x_NewShortUndoReduce(pixels * 4 * size_t(blockRows));
            narrow = x_NewCharUndoReduce(pixels * 4 * size_t(blockRows));
            if ((wide && narrow) || blockRows == 1) break;
            blockRows = 1;
        }
        return wide && narrow;
    }

    // Row y, for rows asked in increasing order (or, bottomFirst, decreasing).
    const uint8_t *row(int32_t y, bool bottomFirst) {
        if (y < blockFirst || y >= blockEnd) {
            blockFirst = bottomFirst ? std::max(0, y - blockRows + 1) : y;
            blockEnd = std::min(height, blockFirst + blockRows);
            const int32_t rows = blockEnd - blockFirst;
            mergeVisibleLayersInto(wide.get(), 0, blockFirst, width, rows);
            const size_t narrowRow = size_t(width) * size_t(channels);
            forEachRow(rows, aboveParallelPixelThreshold(width, rows), [&](int32_t r) noexcept {
                const uint16_t *s = wide.get() + size_t(r) * size_t(width) * 4;
                uint8_t *d = narrow.get() + size_t(r) * narrowRow;
                if (channels == 4) {
                    reducePixel64To32(s, d, width, 1);
                } else {
                    for (int32_t x = 0; x < width; ++x, s += 4, d += 3)
                        d[0] = narrow16(s[0]), d[1] = narrow16(s[1]), d[2] = narrow16(s[2]);
                }
            });
        }
        return narrow.get() + size_t(y - blockFirst) * size_t(width) * size_t(channels);
    }
};

// Hands every row to a line writer: top row first, or bottom row first.
template <class Writer, class WriteLine, class End>
bool writeRows(Writer *writer, PageRows &rows, int32_t height, bool bottomFirst, WriteLine writeLine, End end) {
    if (!writer) return false;
    bool ok = true;
    for (int32_t i = 0; i < height && ok; ++i)
        ok = writeLine(writer, rows.row(bottomFirst ? height - 1 - i : i, bottomFirst));
    return end(writer) && ok;
}

void savePage(const char *path, const char *extension, int32_t dpi, int32_t channels) {
    using files::sameExtension;
    const int32_t width = canvas().width, height = canvas().height;
    PageRows rows;
    if (!path || !rows.allocate(width, height, channels)) return;
    OpenFile file = openDestination(path);
    if (!file) return;
    FILE *f = file.get();
    const uint32_t ppm = files::pixelsPerMetre(dpi);
    const codec::Resolution metre{double(ppm), double(ppm), 1};
    if (channels == 3) {
        if (sameExtension(extension, ".bmp")) {
            writeRows(codec::bmpBegin(f, width, height, ppm, ppm), rows, height, true, codec::bmpWriteLine,
                      codec::bmpEnd);
        } else if (sameExtension(extension, ".png")) {
            writeRows(codec::pngBegin(f, width, height, codec::PngOptions{3, &metre}), rows, height, false,
                      codec::pngWriteLine, codec::pngEnd);
        } else if (sameExtension(extension, ".jpg")) {
            const codec::Resolution inch = perInch(dpi, 1);
            codec::JpegOptions options;
            options.quality = 97;
            options.fullChroma = true;
            options.exactDct = true;
            options.resolution = &inch;
            writeRows(codec::jpegBegin(f, width, height, options), rows, height, false, codec::jpegWriteLine,
                      codec::jpegEnd);
        }
    } else {
        if (sameExtension(extension, ".png")) {
            writeRows(codec::pngBegin(f, width, height, codec::PngOptions{4, &metre}), rows, height, false,
                      codec::pngWriteLine, codec::pngEnd);
        } else if (sameExtension(extension, ".tga")) {
            writeRows(codec::tgaBegin(f, width, height), rows, height, false, codec::tgaWriteLine, codec::tgaEnd);
        } else if (sameExtension(extension, ".tif")) {
            const codec::Resolution inch = perInch(dpi, 2);
            writeRows(codec::tiffBegin(f, width, height, &inch), rows, height, false, codec::tiffWriteLine,
                      codec::tiffEnd);
        }
    }
}
}  // namespace

extern "C" PLX_API void PLX_SavePageToFileRGB24(const char *path, const char *extension, int32_t dpi) {
    guarded(error_text::PLX_SavePageToFileRGB24, [&] { savePage(path, extension, dpi, 3); });
}

extern "C" PLX_API void PLX_SavePageToFileRGB32(const char *path, const char *extension, int32_t dpi) {
    guarded(error_text::PLX_SavePageToFileRGB32, [&] { savePage(path, extension, dpi, 4); });
}
