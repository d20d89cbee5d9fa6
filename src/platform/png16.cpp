// libpng behind the 16-bit layer pictures.
#include "platform/png16.h"

#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {
// Replaces libpng's default warning handler, which would print to stderr; decoding or encoding
// simply goes on.
void quietWarning(png_structp, png_const_charp) {}
// libpng requires that an error handler never return. The jump lands at the setjmp in encodeInto
// or decodeInto, which then returns false, so one of those must be active before any call that can
// fail this way.
void errorJump(png_structp png, png_const_charp) { png_longjmp(png, 1); }

struct VectorOut {
    std::vector<uint8_t> *out;
    bool failed = false;
};
// Appends each piece libpng hands over, in order, to the caller's vector, found through the
// pointer given to png_set_write_fn.
void writeToVector(png_structp png, png_bytep data, png_size_t length) {
    auto *v = static_cast<VectorOut *>(png_get_io_ptr(png));
    try {
        v->out->insert(v->out->end(), data, data + length);
    } catch (...) {
        // Called from inside libpng: no exception may cross its C frames, so the failed growth
        // becomes libpng's own error jump.
        v->failed = true;
        // Jumping from the handler is possible because data and length are plain values and no
        // object with a destructor is alive here.
        png_longjmp(png, 1);
    }
}
void flushNothing(png_structp) {}

struct MemoryIn {
    const uint8_t *data;
    size_t size, at;
};
// Copies the next length bytes and advances the cursor that png_get_io_ptr leads to.
void readFromMemory(png_structp png, png_bytep out, png_size_t length) {
    auto *in = static_cast<MemoryIn *>(png_get_io_ptr(png));
    // at never passes size, so the subtraction cannot wrap. png_error does not return, so a short
    // input never reaches the memcpy.
    if (in->size - in->at < length) png_error(png, "cut short");
    std::memcpy(out, in->data + in->at, length);
    in->at += length;
}

// No objects with destructors live in these frames: libpng leaves by longjmp on errors.
bool encodeInto(png_structp png, png_infop info, const uint16_t *pixels, int32_t width, int32_t height, size_t stride,
                int level) {
    // setjmp returns 0 on the first pass. A libpng error in any later call returns here with 1,
    // and the caller still destroys both structs.
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 16, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, level);
    png_set_filter(png, 0, PNG_FILTER_UP);
    png_write_info(png, info);
    png_set_swap(png);  // PNG samples are big-endian
    // stride counts 16-bit values, not bytes: packed rows 100 pixels wide have a stride of 400,
    // which is 800 bytes.
    for (int32_t y = 0; y < height; ++y)
        png_write_row(png, reinterpret_cast<png_const_bytep>(pixels + size_t(y) * stride));
    png_write_end(png, info);
    return true;
}

// row8 and out belong to the caller because an error jump skips the rest of this function; the
// caller can then still free whatever had been allocated.
bool decodeInto(png_structp png, png_infop info, MemoryIn &in, int64_t maxPixels, Picture16 &out, uint8_t *&row8) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, &in, readFromMemory);
    png_set_user_limits(png, 65535, 65535);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    // The product is taken in 64 bits: two sides of 65535 give 4294836225, too large for int32_t.
    if (!width || !height || int64_t(width) * int64_t(height) > maxPixels) return false;
    const int depth = png_get_bit_depth(png, info), type = png_get_color_type(png, info);
    png_set_expand(png);  // palettes, low grey depths and tRNS become full samples with alpha
    // Expansion leaves grey as one colour sample, so it is spread to three here to reach the
    // four-sample layout.
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    const bool sixteen = depth == 16;
    // Pictures without transparency get an opaque fourth sample. With a tRNS chunk the expansion
    // already makes alpha, and adding a filler too would be wrong.
    if (!(type & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_add_alpha(png, sixteen ? 0xFFFF : 0xFF, PNG_FILLER_AFTER);
    if (sixteen) png_set_swap(png);
    // Must come before png_read_update_info. It gives 7 for an interlaced picture and 1 otherwise,
    // and every pass has to go over all rows of the same buffer.
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // The buffers below are sized for exactly four samples a pixel, so any other row size after
    // the transforms is refused before libpng writes into them.
    if (png_get_rowbytes(png, info) != size_t(width) * (sixteen ? 8 : 4)) return false;
    out.pixels = HeapArray<uint16_t>(static_cast<uint16_t *>(heapAllocate(size_t(width) * height * 8)));
    if (!out.pixels) return false;
    out.width = int32_t(width), out.height = int32_t(height);
    if (!sixteen) {
        // 8-bit samples: read the whole picture (interlaced passes need it), then widen.
        row8 = static_cast<uint8_t *>(heapAllocate(size_t(width) * height * 4));
        if (!row8) return false;
        for (int pass = 0; pass < passes; ++pass)
            for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, row8 + size_t(y) * width * 4, nullptr);
        const size_t n = size_t(width) * height * 4;
        // The low byte stays zero, so 255 becomes 65280, not 65535.
        for (size_t i = 0; i < n; ++i) out.pixels[i] = uint16_t(row8[i] << 8);
    } else {
        for (int pass = 0; pass < passes; ++pass)
            for (png_uint_32 y = 0; y < height; ++y)
                png_read_row(png, reinterpret_cast<png_bytep>(out.pixels.get() + size_t(y) * width * 4), nullptr);
    }
    // Reads on to the end chunk, so data cut off after the last row still fails.
    png_read_end(png, nullptr);
    return true;
}
}  // namespace

bool encodePng16(const uint16_t *pixels, int32_t width, int32_t height, size_t stride, int level,
                 std::vector<uint8_t> &out) {
    out.clear();
    if (!pixels || width <= 0 || height <= 0 || stride < size_t(width) * 4 || level < 0 || level > 9) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, errorJump, quietWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    // The sink lives in this frame, outside the one the error jump returns to, so failed is still
    // readable afterwards.
    VectorOut sink{&out};
    bool ok = false;
    if (info) {
        png_set_write_fn(png, &sink, writeToVector, flushNothing);
        ok = encodeInto(png, info, pixels, width, height, stride, level) && !sink.failed;
    }
    png_destroy_write_struct(&png, info ? &info : nullptr);
    // Drops the partial file that was written before a failure.
    if (!ok) out.clear();
    return ok;
}

bool decodePng16(const uint8_t *data, size_t size, int64_t maxPixels, Picture16 &out) {
    out = Picture16{};
    if (!data || size < 8 || png_sig_cmp(data, 0, 8) != 0) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, errorJump, quietWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    // Starts at 0 again because libpng reads the signature itself; the check above did not consume
    // it.
    MemoryIn in{data, size, 0};
    uint8_t *row8 = nullptr;
    const bool ok = info && decodeInto(png, info, in, maxPixels, out, row8);
    // Still null for 16-bit pictures and early failures, which free accepts.
    std::free(row8);
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    if (!ok) out = Picture16{};
    return ok;
}

bool pngHeader(const uint8_t *data, size_t size, int32_t &width, int32_t &height, int32_t &bitDepth) {
    // 33 bytes are the 8-byte signature plus the whole IHDR chunk: 4 length, 4 type, 13 data and 4
    // checksum. Width thus starts at 16, height at 20, and the depth is byte 24.
    if (!data || size < 33 || png_sig_cmp(data, 0, 8) != 0 || std::memcmp(data + 12, "IHDR", 4) != 0) return false;
    auto be32 = [&](size_t at) {
        return (uint32_t(data[at]) << 24) | (uint32_t(data[at + 1]) << 16) | (uint32_t(data[at + 2]) << 8) |
               data[at + 3];
    };
    const uint32_t w = be32(16), h = be32(20);
    // The outputs are set only after this test, so a refused header leaves them unchanged.
    if (!w || !h || w > 65535 || h > 65535) return false;
    width = int32_t(w), height = int32_t(h), bitDepth = data[24];
    return true;
}

}  // namespace platform
