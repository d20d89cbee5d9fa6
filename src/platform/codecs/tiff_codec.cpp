// TIFF through libtiff: decoding to RGBA (8-bit RGB and RGBA strips directly, so unassociated
// alpha comes back unchanged; 32-bit integer grey strips scaled to 16 bits; anything else through
// libtiff's RGBA conversion), the header reader
// (size and XResolution with ResolutionUnit) and the 32-bit RGBA line writer.
#include <sys/stat.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <vector>

#include "platform/codecs/codec.h"
#include "platform/codecs/codec_bytes.h"
#include "support/fixed_point.h"

namespace codec {
namespace {
// Connects libtiff to a memory buffer for reading and to a stdio stream for writing, through two
// sets of callbacks. decodeTIFF and readHeaderTIFF wrap the caller's bytes in a MemoryFile, which
// must stay alive until the handle is closed, and decodeOpened then picks the row reader that
// suits the samples. Writing runs from tiffBegin through one tiffWriteLine per row, top first, to
// tiffEnd, and writeTIFF does all of that for a whole picture. libtiff's messages are swallowed,
// so failure shows only in return values.
struct MemoryFile {
    const uint8_t *data;
    size_t size;
    // May lie beyond size after a seek; memRead then reports 0 bytes.
    size_t at = 0;
};

tsize_t memRead(thandle_t h, tdata_t out, tsize_t n) {
    auto *m = static_cast<MemoryFile *>(h);
    if (n <= 0 || m->at >= m->size) return 0;
    // A read near the end is shortened: at 90 of 100 bytes, a request for 20 returns 10.
    const size_t count = std::min(size_t(n), m->size - m->at);
    std::memcpy(out, m->data + m->at, count);
    m->at += count;
    return tsize_t(count);
}
tsize_t memWrite(thandle_t, tdata_t, tsize_t) { return 0; }
toff_t memSeek(thandle_t h, toff_t offset, int whence) {
    auto *m = static_cast<MemoryFile *>(h);
    uint64_t base = whence == SEEK_CUR ? m->at : whence == SEEK_END ? m->size : 0;
    // The offset is unsigned, so a step back arrives as a huge number and the addition wraps to
    // the right place: 100 with an offset of -20 gives 80.
    const uint64_t target = base + offset;
    // A target before the start of the data wraps to a value near the top of the range, so this
    // one test refuses it together with absurdly far seeks.
    if (target > (uint64_t(1) << 62)) return toff_t(-1);
    m->at = size_t(target);
    return target;
}
int memClose(thandle_t) { return 0; }
toff_t memSize(thandle_t h) { return static_cast<MemoryFile *>(h)->size; }
// Returning 0 says that no mapping is available, so libtiff goes through memRead and memSeek.
int noMap(thandle_t, tdata_t *, toff_t *) { return 0; }
void noUnmap(thandle_t, tdata_t, toff_t) {}

// A nonzero result tells libtiff that the message has been dealt with, which keeps its global
// handlers from printing it.
int quietHandler(TIFF *, void *, const char *, const char *, va_list) { return 1; }

TIFF *openMemory(MemoryFile &file) {
    TIFFOpenOptions *options = TIFFOpenOptionsAlloc();
    if (!options) return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR(options, quietHandler, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, quietHandler, nullptr);
    // Limits any single allocation inside libtiff to 256 MiB, so a damaged tag cannot ask for
    // more. The picture itself is allocated outside this limit.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(256) << 20);
    TIFF *tif = TIFFClientOpenExt("memory", "rm", &file, memRead, memWrite, memSeek, memClose, memSize, noMap, noUnmap,
                                  options);
    // The options are needed only during the open call, so they are released whether or not it
    // succeeded.
    TIFFOpenOptionsFree(options);
    return tif;
}

bool decodeStrips(TIFF *tif, uint32_t width, uint32_t height, uint16_t samples, uint16_t alphaKind, Picture &out) {
    std::vector<uint8_t> line(size_t(TIFFScanlineSize(tif)));
    // TIFFScanlineSize gives 0 on failure, which ends here as well. Otherwise this makes sure that
    // the pixel loop stays inside the line.
    if (line.size() < size_t(width) * samples) return false;
    if (!allocatePicture(out, int32_t(width), int32_t(height), 4)) return false;
    for (uint32_t y = 0; y < height; ++y) {
        if (TIFFReadScanline(tif, line.data(), y, 0) < 0) return false;
        uint8_t *row = out.row(int32_t(y));
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t *s = line.data() + size_t(x) * samples;
            uint8_t *d = row + 4 * size_t(x);
            d[0] = s[0], d[1] = s[1], d[2] = s[2];
            d[3] = samples >= 4 ? s[3] : 255;
            // Associated alpha means that colour was stored multiplied by alpha, and this divides
            // it out: 64 at alpha 128 becomes 127. Alpha 0 is left alone to avoid dividing by
            // zero, and 255 needs no change. The limit of 255 covers files whose colour exceeds
            // their alpha.
            if (samples >= 4 && alphaKind == EXTRASAMPLE_ASSOCALPHA && d[3] && d[3] < 255)
                for (int c = 0; c < 3; ++c) d[c] = uint8_t(std::min<uint32_t>(255, d[c] * 255u / d[3]));
        }
    }
    return true;
}

// 32-bit unsigned grey (with an optional alpha sample), in strips: each sample is scaled to 16 bits
// (its high half) and then read like every 16-bit grey, by its high byte; white-is-zero files are
// inverted.
bool decodeGrey32(TIFF *tif, uint32_t width, uint32_t height, uint16_t samples, uint16_t photometric,
                  uint16_t alphaKind, Picture &out) {
    const tmsize_t scanline = TIFFScanlineSize(tif);
    // The size is signed, so it is tested before the cast; a zero or negative one means libtiff
    // could not work it out.
    if (scanline <= 0 || uint64_t(scanline) < uint64_t(width) * samples * 4) return false;
    // Held as 32-bit words so that samples are aligned for direct reading. The byte count is
    // rounded up to whole words: 10 bytes take 3.
    std::vector<uint32_t> line(size_t(scanline + 3) / 4);
    if (!allocatePicture(out, int32_t(width), int32_t(height), 4)) return false;
    const bool inverted = photometric == PHOTOMETRIC_MINISWHITE;
    for (uint32_t y = 0; y < height; ++y) {
        if (TIFFReadScanline(tif, line.data(), y, 0) < 0) return false;
        uint8_t *row = out.row(int32_t(y));
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t *s = line.data() + size_t(x) * samples;
            // Keeps the high half: 0x80FF1234 becomes 0x80FF.
            const uint16_t level = uint16_t(s[0] >> 16);
            uint8_t grey = narrow16(inverted ? 65535 - level : level);
            const uint8_t alpha = samples >= 2 ? uint8_t(s[1] >> 24) : 255;
            // The same division as in decodeStrips, on grey already narrowed to 8 bits: 50 at
            // alpha 100 becomes 127.
            if (samples >= 2 && alphaKind == EXTRASAMPLE_ASSOCALPHA && alpha && alpha < 255)
                grey = uint8_t(std::min<uint32_t>(255, grey * 255u / alpha));
            uint8_t *d = row + 4 * size_t(x);
            d[0] = d[1] = d[2] = grey, d[3] = alpha;
        }
    }
    return true;
}

// May throw when a line buffer cannot be allocated; decodeTIFF catches that and closes the handle.
bool decodeOpened(TIFF *tif, size_t fileBytes, Picture &out) {
    uint32_t width = 0, height = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    // The claimed size is weighed against the length of the file before any pixel memory is
    // requested.
    if (!plausibleSize(width, height) || !plausibleExpansion(int64_t(width) * height, fileBytes)) return false;
    uint16_t bits = 0, samples = 0, photometric = 0, planar = 0, extraCount = 0;
    uint16_t *extra = nullptr;
    // The defaulted form fills in the TIFF default when a tag is absent, for example one sample
    // per pixel.
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
    // The array belongs to libtiff and is not freed here. Only the kind of the first extra sample
    // is looked at.
    const uint16_t alphaKind = extraCount && extra ? extra[0] : EXTRASAMPLE_UNSPECIFIED;
    uint16_t sampleFormat = SAMPLEFORMAT_UINT;
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &sampleFormat);
    // Handled apart because libtiff's RGBA conversion does not take 32-bit samples. Tiled files
    // are kept out of this branch and the next, as both readers fetch scanlines, which libtiff
    // does not offer for tiles.
    if (!TIFFIsTiled(tif) && bits == 32 && sampleFormat == SAMPLEFORMAT_UINT && planar == PLANARCONFIG_CONTIG &&
        (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE) &&
        (samples == 1 || (samples == 2 && extraCount == 1)))
        return decodeGrey32(tif, width, height, samples, photometric, alphaKind, out);
    if (!TIFFIsTiled(tif) && bits == 8 && photometric == PHOTOMETRIC_RGB && planar == PLANARCONFIG_CONTIG &&
        (samples == 3 || samples == 4))
        return decodeStrips(tif, width, height, samples, alphaKind, out);

    char message[1024] = {};
    // Asked before the allocation, so an unsupported layout costs no pixel memory. The reason put
    // in message is dropped.
    if (!TIFFRGBAImageOK(tif, message)) return false;
    if (!allocatePicture(out, int32_t(width), int32_t(height), 4)) return false;
    // The raster's 32-bit values hold R in the low byte: on this little-endian machine the bytes
    // are already R, G, B, A.
    if (!TIFFReadRGBAImageOriented(tif, width, height, reinterpret_cast<uint32_t *>(out.pixels.get()),
                                   ORIENTATION_TOPLEFT, 0))
        return false;
    return true;
}
}  // namespace

bool decodeTIFF(const uint8_t *data, size_t size, Picture &out) {
    out = Picture{};
    if (!data || size < 8) return false;
    MemoryFile file{data, size};
    TIFF *tif = openMemory(file);
    if (!tif) return false;
    bool ok = false;
    try {
        ok = decodeOpened(tif, size, out);
    } catch (...) {
        // Decoders never throw (codec.h); caught here so that the file is closed below.
        ok = false;
    }
    TIFFClose(tif);
    // Discards rows decoded before a failure, so the caller gets either a whole picture or an
    // empty one.
    if (!ok) out = Picture{};
    return ok;
}

bool readHeaderTIFF(const uint8_t *data, size_t size, HeaderInfo &info) {
    info = HeaderInfo{};
    if (!data || size < 8) return false;
    MemoryFile file{data, size};
    TIFF *tif = openMemory(file);
    if (!tif) return false;
    uint32_t width = 0, height = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    // Sizes are unsigned in the file, and larger ones would turn negative in HeaderInfo. The
    // handle has to be closed on this early way out too.
    if (width > uint32_t(INT32_MAX) || height > uint32_t(INT32_MAX)) {
        TIFFClose(tif);
        return false;
    }
    info.width = int32_t(width);
    info.height = int32_t(height);
    float resolution = 0;
    uint16_t unit = 0;
    // The upper bound keeps the conversion to 32 bits in range, and a NaN fails both comparisons.
    // The fraction is dropped, so 72.5 reads as 72.
    if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &resolution) && resolution > 0 && resolution < 4.0e9f)
        info.resolution = uint32_t(resolution);
    // An absent unit tag yields the TIFF default, 2 for inches.
    TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    info.unit = unit;
    TIFFClose(tif);
    return true;
}

// ---- Writing to a stdio stream the caller owns. ---------------------------------------------------
namespace {
tsize_t fileRead(thandle_t h, tdata_t out, tsize_t n) {
    return tsize_t(std::fread(out, 1, size_t(n), static_cast<FILE *>(h)));
}
// The item size is 1, so the result is a byte count and a short write reaches libtiff as a smaller
// number than it asked for.
tsize_t fileWrite(thandle_t h, tdata_t in, tsize_t n) {
    return tsize_t(std::fwrite(in, 1, size_t(n), static_cast<FILE *>(h)));
}
toff_t fileSeek(thandle_t h, toff_t offset, int whence) {
    FILE *f = static_cast<FILE *>(h);
    if (fseeko(f, off_t(offset), whence) != 0) return toff_t(-1);
    // fseeko reports only success or failure, while libtiff expects the new position, hence the
    // second call.
    return toff_t(ftello(f));
}
int fileClose(thandle_t) { return 0; }  // the caller closes the stream
toff_t fileSize(thandle_t h) {
    FILE *f = static_cast<FILE *>(h);
    // Bytes still in the stdio buffer are not part of the size that fstat reports, so they are
    // pushed out first.
    std::fflush(f);
    struct stat s {};
    return fstat(fileno(f), &s) == 0 ? toff_t(s.st_size) : 0;
}
}  // namespace

// Owns the libtiff handle but not the stream beneath it. next is both the row number for the
// coming line and the count of rows tried.
struct TiffLineWriter {
    TIFF *tif = nullptr;
    int32_t width = 0, height = 0;
    uint32_t next = 0;
    bool failed = false;
    std::vector<uint8_t> scratch;  // libtiff may change the row it is handed
};

TiffLineWriter *tiffBegin(FILE *file, int32_t width, int32_t height, const Resolution *resolution) {
    if (!file || width <= 0 || height <= 0) return nullptr;
    TIFFOpenOptions *options = TIFFOpenOptionsAlloc();
    if (!options) return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR(options, quietHandler, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, quietHandler, nullptr);
    TIFF *tif = TIFFClientOpenExt("output", "w", file, fileRead, fileWrite, fileSeek, fileClose, fileSize, noMap,
                                  noUnmap, options);
    TIFFOpenOptionsFree(options);
    if (!tif) return nullptr;
    // Declares the fourth sample as plain alpha, not multiplied into the colour, so decodeStrips
    // gives the same bytes back.
    const uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    // Must follow the compression tag: the predictor belongs to the codec, and libtiff does not
    // know the tag until that codec is chosen.
    TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    // The default is worked out from the length of a row, so width, bits and samples have to be
    // set before this.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    if (resolution) {
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, float(resolution->x));
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, float(resolution->y));
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, uint16_t(resolution->unit));
    }
    TiffLineWriter *writer = makeLineWriter<TiffLineWriter>(
        [&](TiffLineWriter &w) {
            w.tif = tif, w.width = width, w.height = height;
            w.scratch.resize(size_t(width) * 4);
            return true;
        },
        releaseNothing);
    if (!writer) TIFFClose(tif);  // the writer owns the handle only once it exists
    return writer;
}

bool tiffWriteLine(TiffLineWriter *w, const uint8_t *rgbaRow) {
    if (!w || !rgbaRow || w->failed || w->next >= uint32_t(w->height)) return false;
    // Copies width * 4 bytes, so the caller's row must hold at least that many.
    std::memcpy(w->scratch.data(), rgbaRow, w->scratch.size());
    // A failure is remembered: later rows are refused, and tiffEnd returns false even if the row
    // count matches.
    if (TIFFWriteScanline(w->tif, w->scratch.data(), w->next, 0) < 0) w->failed = true;
    ++w->next;
    return !w->failed;
}

bool tiffEnd(TiffLineWriter *w) {
    if (!w) return false;
    // The directory is written only when every row came and none failed. A false result means the
    // stream does not hold a finished picture.
    bool ok = !w->failed && w->next == uint32_t(w->height);
    if (ok) ok = TIFFWriteDirectory(w->tif) != 0;
    if (ok) ok = TIFFFlush(w->tif) != 0;
    // Closes and frees on success and failure alike, so the writer must not be used afterwards.
    // The stream stays open, since fileClose does nothing.
    TIFFClose(w->tif);
    delete w;
    return ok;
}

bool writeTIFF(FILE *file, const uint8_t *rgba, int32_t width, int32_t height, const Resolution *resolution) {
    if (!rgba) return false;
    TiffLineWriter *w = tiffBegin(file, width, height, resolution);
    if (!w) return false;
    bool ok = true;
    // The offset is computed in size_t because a large picture passes the 32-bit range: 40000 by
    // 40000 pixels take 6.4 billion bytes.
    for (int32_t y = 0; y < height && ok; ++y) ok = tiffWriteLine(w, rgba + size_t(y) * size_t(width) * 4);
    // tiffEnd is called first so that the handle and the writer are released even after a failed
    // row.
    return tiffEnd(w) && ok;
}

}  // namespace codec
