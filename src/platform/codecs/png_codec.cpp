// PNG through libpng: decoding to RGBA, the header reader (size and pHYs), and the line writer
// with colour type 2 or 6, 8 bits a channel, no gAMA chunk and an optional pHYs chunk.
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <new>
#include <vector>

#include "platform/codecs/codec.h"
#include "platform/codecs/codec_bytes.h"
#include "platform/codecs/png_strips.h"
#include "support/checked_numbers.h"

namespace codec {
namespace {
void pngErrorToJump(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void pngQuietWarning(png_structp, png_const_charp) {}

struct ReadContext {
    png_structp png = nullptr;
    png_infop info = nullptr;
    const uint8_t *data = nullptr;
    size_t size = 0;
    size_t at = 0;
    std::vector<png_bytep> rows;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t length) {
    auto *context = static_cast<ReadContext *>(png_get_io_ptr(png));
    if (length > context->size - context->at) png_error(png, "truncated");
    std::memcpy(out, context->data + context->at, length);
    context->at += length;
}

// Holds no objects with destructors: a longjmp out of libpng may land here at any call.
bool readInto(ReadContext &c, Picture &out) {
    if (setjmp(png_jmpbuf(c.png))) return false;
    png_set_user_limits(c.png, kMaxPictureSide, kMaxPictureSide);
    png_set_chunk_malloc_max(c.png, 16u << 20);
    png_set_read_fn(c.png, &c, readFromMemory);
    png_read_info(c.png, c.info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colourType = 0, interlace = 0;
    png_get_IHDR(c.png, c.info, &width, &height, &depth, &colourType, &interlace, nullptr, nullptr);
    if (!plausibleSize(width, height)) return false;
    // Deflate expands at most about 1032 times: a header claiming far more data than the file can
    // hold is refused before anything is allocated.
    const uint64_t rawBytes = (uint64_t(width) * png_get_channels(c.png, c.info) * depth / 8 + 1) * height;
    if (rawBytes > uint64_t(c.size) * 1100 + (1u << 16)) return false;

    png_set_expand(c.png);
    png_set_strip_16(c.png);
    png_set_gray_to_rgb(c.png);
    if (!(colourType & PNG_COLOR_MASK_ALPHA) && !png_get_valid(c.png, c.info, PNG_INFO_tRNS))
        png_set_add_alpha(c.png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(c.png);
    png_read_update_info(c.png, c.info);
    if (png_get_rowbytes(c.png, c.info) != size_t(width) * 4) return false;
    if (!allocatePicture(out, int32_t(width), int32_t(height), 4)) return false;
    c.rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) c.rows[y] = out.row(int32_t(y));
    png_read_image(c.png, c.rows.data());
    return true;
}
}  // namespace

namespace {
// Every chunk up to IEND must fit in the rest of the file. libpng allocates (and clears) the claimed
// length of a chunk other than IDAT before it reads it, so a few bytes claiming gigabytes are
// refused here, before libpng sees them; the whole file is in memory. Image data is streamed, so a
// file cut short inside its image data or its end chunk is left to libpng, as is one that ends
// between chunks.
bool chunksFitTheFile(const uint8_t *data, size_t size) {
    size_t at = 8;
    while (size - at >= 8) {
        const uint32_t length = be32(data + at);
        const uint8_t *type = data + at + 4;
        if (length > 0x7FFFFFFFu) return false;
        if (size - at < 12 || length > size - at - 12)
            return std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0;
        if (std::memcmp(type, "IEND", 4) == 0) break;
        at += size_t(length) + 12;
    }
    return true;
}
}  // namespace

bool decodePNG(const uint8_t *data, size_t size, Picture &out) {
    out = Picture{};
    if (!data || size < 8 || png_sig_cmp(data, 0, 8) != 0) return false;
    if (!chunksFitTheFile(data, size)) return false;
    ReadContext context;
    context.data = data;
    context.size = size;
    context.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngErrorToJump, pngQuietWarning);
    if (!context.png) return false;
    context.info = png_create_info_struct(context.png);
    bool ok = false;
    try {
        ok = context.info && readInto(context, out);
    } catch (...) {
        // Decoders never throw (codec.h); caught here so that the library's structs are destroyed below.
        ok = false;
    }
    png_destroy_read_struct(&context.png, context.info ? &context.info : nullptr, nullptr);
    if (!ok) out = Picture{};
    return ok;
}

bool readHeaderPNG(const uint8_t *data, size_t size, HeaderInfo &info) {
    info = HeaderInfo{};
    if (!data || size < 33 || png_sig_cmp(data, 0, 8) != 0 || std::memcmp(data + 12, "IHDR", 4) != 0) return false;
    // PNG sides are at most 2^31 - 1; a header beyond that is not a PNG header.
    const uint32_t width = be32(data + 16), height = be32(data + 20);
    if (width > uint32_t(INT32_MAX) || height > uint32_t(INT32_MAX)) return false;
    info.width = int32_t(width);
    info.height = int32_t(height);
    size_t at = 8;
    while (at + 8 <= size) {
        const uint32_t length = be32(data + at);
        const uint8_t *type = data + at + 4;
        if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0) break;
        if (length > size - at - 8) break;
        if (std::memcmp(type, "pHYs", 4) == 0 && length >= 9) {
            info.resolution = be32(data + at + 8);
            info.unit = data[at + 16];
            break;
        }
        at += size_t(length) + 12;
    }
    return true;
}

// Large pictures go through the strip encoder (png_strips.h), smaller ones through libpng.
struct PngLineWriter {
    png_structp png = nullptr;
    png_infop info = nullptr;
    pngstrips::Encoder *strips = nullptr;
};

namespace {
bool beginInto(PngLineWriter *w, FILE *file, int32_t width, int32_t height, const PngOptions &options) {
    if (setjmp(png_jmpbuf(w->png))) return false;
    png_init_io(w->png, file);
    png_set_IHDR(w->png, w->info, png_uint_32(width), png_uint_32(height), 8,
                 options.channels == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (options.resolution)
        png_set_pHYs(w->png, w->info, checked::toUint32Saturating(options.resolution->x),
                     checked::toUint32Saturating(options.resolution->y), options.resolution->unit);
    png_write_info(w->png, w->info);
    return true;
}
}  // namespace

PngLineWriter *pngBegin(FILE *file, int32_t width, int32_t height, const PngOptions &options) {
    if (!file || width <= 0 || height <= 0 || (options.channels != 3 && options.channels != 4)) return nullptr;
    if (pngstrips::suits(width, height)) {
        pngstrips::Encoder *strips = pngstrips::begin(file, width, height, options.channels, options.resolution);
        if (!strips) return nullptr;
        PngLineWriter *w = new (std::nothrow) PngLineWriter;
        if (!w) {
            pngstrips::end(strips);
            return nullptr;
        }
        w->strips = strips;
        return w;
    }
    return makeLineWriter<PngLineWriter>(
        [&](PngLineWriter &w) {
            w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngErrorToJump, pngQuietWarning);
            if (w.png) w.info = png_create_info_struct(w.png);
            return w.png && w.info && beginInto(&w, file, width, height, options);
        },
        [](PngLineWriter &w) { png_destroy_write_struct(&w.png, w.info ? &w.info : nullptr); });
}

bool pngWriteLine(PngLineWriter *w, const uint8_t *row) {
    if (!w || !row) return false;
    if (w->strips) return pngstrips::addRow(w->strips, row);
    if (setjmp(png_jmpbuf(w->png))) return false;
    png_write_row(w->png, const_cast<png_bytep>(row));
    return true;
}

namespace {
bool endInto(PngLineWriter *w) {
    if (setjmp(png_jmpbuf(w->png))) return false;
    png_write_end(w->png, nullptr);
    return true;
}
}  // namespace

bool pngEnd(PngLineWriter *w) {
    if (!w) return false;
    if (w->strips) {
        const bool ok = pngstrips::end(w->strips);
        delete w;
        return ok;
    }
    const bool ok = endInto(w);
    png_destroy_write_struct(&w->png, &w->info);
    delete w;
    return ok;
}

bool writePNG(FILE *file, const uint8_t *pixels, int32_t width, int32_t height, const PngOptions &options) {
    if (!pixels) return false;
    PngLineWriter *w = pngBegin(file, width, height, options);
    if (!w) return false;
    bool ok = true;
    const size_t rowBytes = size_t(width) * options.channels;
    for (int32_t y = 0; y < height && ok; ++y) ok = pngWriteLine(w, pixels + size_t(y) * rowBytes);
    return pngEnd(w) && ok;
}

}  // namespace codec
