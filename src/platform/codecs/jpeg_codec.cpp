// JPEG through libjpeg-turbo: decoding to RGBA (a file cut short is a failure, not a grey tail), the
// header reader (size and JFIF density) and the line writer with quality, DCT method, chroma
// sampling and density.
#include <cstdio>
// jpeglib.h needs FILE and size_t declared first.
#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstring>

#include "platform/codecs/codec.h"
#include "platform/codecs/codec_bytes.h"
#include "support/checked_numbers.h"

namespace codec {
namespace {
// Decodes and writes JPEG with libjpeg's fatal errors turned into false results. The library
// reports through `manager`, which must stay the first member because the callbacks cast its
// address back to ErrorJump; jpegErrorExit then jumps to the setjmp point in `jump`. Functions
// that call into the library set that point first, and their callers destroy the library's object
// afterwards. Writing runs from jpegBegin through one jpegWriteLine a row to jpegEnd.
// readHeaderJPEG parses the markers itself and needs none of this.
struct ErrorJump {
    jpeg_error_mgr manager;
    jmp_buf jump;
    bool truncated = false;
};

// libjpeg requires that error_exit does not return, so control leaves through the jump.
void jpegErrorExit(j_common_ptr info) { longjmp(reinterpret_cast<ErrorJump *>(info->err)->jump, 1); }
// Negative levels are warnings. On running out of data libjpeg only warns and fills in the rest,
// so the flag is what lets decodeInto fail.
void jpegMessage(j_common_ptr info, int level) {
    auto *error = reinterpret_cast<ErrorJump *>(info->err);
    if (level < 0 && error->manager.msg_code == JWRN_JPEG_EOF) error->truncated = true;
}
void jpegQuiet(j_common_ptr) {}

// jpeg_std_error fills the whole table, so the replacements have to come after it.
void installErrors(ErrorJump &error) {
    jpeg_std_error(&error.manager);
    error.manager.error_exit = jpegErrorExit;
    error.manager.emit_message = jpegMessage;
    error.manager.output_message = jpegQuiet;
}

struct DecodeContext {
    jpeg_decompress_struct info;
    ErrorJump error;
};

// No objects with destructors live here: libjpeg leaves by longjmp on any error.
bool decodeInto(DecodeContext &c, const uint8_t *data, size_t size, Picture &out) {
    // Lands here a second time, with a nonzero value, after a library error. Cleaning up is left
    // to decodeJPEG.
    if (setjmp(c.error.jump)) return false;
    jpeg_create_decompress(&c.info);
    jpeg_mem_src(&c.info, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&c.info, TRUE) != JPEG_HEADER_OK) return false;
    // Checked before jpeg_start_decompress and the picture's allocation, so an absurd size in the
    // header costs little memory.
    if (!plausibleSize(c.info.image_width, c.info.image_height) ||
        !plausibleExpansion(int64_t(c.info.image_width) * c.info.image_height, size))
        return false;
    // libjpeg turns YCCK into CMYK but neither into RGB, so those files are taken as CMYK and
    // converted row by row below.
    const bool cmyk = c.info.jpeg_color_space == JCS_CMYK || c.info.jpeg_color_space == JCS_YCCK;
    c.info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    jpeg_start_decompress(&c.info);
    if (c.info.output_components != 4) return false;
    if (!allocatePicture(out, int32_t(c.info.output_width), int32_t(c.info.output_height), 4)) return false;
    while (c.info.output_scanline < c.info.output_height) {
        // The library writes straight into the picture's row, which works because both output
        // formats have four bytes a pixel.
        JSAMPROW row = out.row(int32_t(c.info.output_scanline));
        if (jpeg_read_scanlines(&c.info, &row, 1) != 1 || c.error.truncated) return false;
        if (cmyk) {
            // Adobe writes CMYK inverted: the stored values are already 255 - ink.
            for (uint32_t x = 0; x < c.info.output_width; ++x) {
                uint8_t *p = row + 4 * x;
                const uint32_t k = p[3];
                // Since stored values are 255 - ink, a plain product gives the colour: 200 with k
                // 128 becomes 200 * 128 / 255 = 100.
                p[0] = uint8_t(p[0] * k / 255);
                p[1] = uint8_t(p[1] * k / 255);
                p[2] = uint8_t(p[2] * k / 255);
                p[3] = 255;
            }
        }
    }
    jpeg_finish_decompress(&c.info);
    // The warning may also come while finishing, after the last row was read.
    return !c.error.truncated;
}
}  // namespace

bool decodeJPEG(const uint8_t *data, size_t size, Picture &out) {
    out = Picture{};
    if (!data || size < 4) return false;
    DecodeContext context;
    // With the struct zeroed, jpeg_destroy_decompress does nothing harmful even if creation
    // failed. The error manager has to be in place before creation, which can already report
    // errors.
    std::memset(&context.info, 0, sizeof context.info);
    installErrors(context.error);
    context.info.err = &context.error.manager;
    bool ok = false;
    try {
        ok = decodeInto(context, data, size, out);
    } catch (...) {
        // Decoders never throw (codec.h); caught here so that the library's state is destroyed below.
        ok = false;
    }
    jpeg_destroy_decompress(&context.info);
    if (!ok) out = Picture{};
    return ok;
}

// Walks the marker segments up to the image data. False means no frame header was found, though
// `info` may by then hold a density.
bool readHeaderJPEG(const uint8_t *data, size_t size, HeaderInfo &info) {
    info = HeaderInfo{};
    if (!data || size < 4 || data[0] != 0xFF || data[1] != 0xD8) return false;
    size_t at = 2;
    bool sized = false;
    while (at + 4 <= size) {
        if (data[at] != 0xFF) return sized;
        const uint8_t marker = data[at + 1];
        // Extra 0xFF bytes may pad the space before a marker; stepping one byte tries the next as
        // the marker.
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        // These markers stand alone, with no length field after them.
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            at += 2;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) break;
        const size_t length = be16(data + at + 2);
        // The length counts its own two bytes but not the marker: 16 means 14 bytes of content and
        // a step of 18.
        if (length < 2 || at + 2 + length > size) break;
        const uint8_t *segment = data + at + 4;
        // Once a unit or resolution is known, later JFIF segments are ignored. Only the horizontal
        // density is taken.
        if (marker == 0xE0 && length >= 16 && std::memcmp(segment, "JFIF\0", 5) == 0 && info.unit == 0 &&
            info.resolution == 0) {
            info.unit = segment[7];
            info.resolution = be16(segment + 8);
        }
        // The range 0xC0 to 0xCF holds the frame headers, except 0xC4 (Huffman tables), 0xC8
        // (reserved) and 0xCC (arithmetic coding conditioning).
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame && length >= 7) {
            info.height = be16(segment + 1);
            info.width = be16(segment + 3);
            sized = true;
        }
        at += 2 + length;
    }
    return sized;
}

// State kept between calls for one file; jpegEnd frees it.
struct JpegLineWriter {
    jpeg_compress_struct info;
    ErrorJump error;
    bool started = false;
};

namespace {
bool beginInto(JpegLineWriter *w, FILE *file, int32_t width, int32_t height, const JpegOptions &o) {
    if (setjmp(w->error.jump)) return false;
    jpeg_create_compress(&w->info);
    jpeg_stdio_dest(&w->info, file);
    w->info.image_width = JDIMENSION(width);
    w->info.image_height = JDIMENSION(height);
    w->info.input_components = 3;
    w->info.in_color_space = JCS_RGB;
    // Needs the input colour space set above, and resets the other parameters, so the choices
    // below must follow it.
    jpeg_set_defaults(&w->info);
    jpeg_set_quality(&w->info, o.quality, TRUE);
    w->info.dct_method = o.exactDct ? JDCT_ISLOW : JDCT_IFAST;
    w->info.smoothing_factor = 0;
    // The defaults halve the chroma resolution; factors of 1 for each component keep it full.
    if (o.fullChroma)
        for (int i = 0; i < w->info.num_components; ++i) {
            w->info.comp_info[i].h_samp_factor = 1;
            w->info.comp_info[i].v_samp_factor = 1;
        }
    w->info.write_JFIF_header = TRUE;
    if (o.resolution) {
        w->info.density_unit = UINT8(o.resolution->unit);
        // JFIF densities are 16-bit fields: larger resolutions are stored as the largest one.
        w->info.X_density = checked::truncateSaturating<UINT16>(o.resolution->x);
        w->info.Y_density = checked::truncateSaturating<UINT16>(o.resolution->y);
    }
    jpeg_start_compress(&w->info, TRUE);
    // Set only once the header stage has succeeded; jpegEnd finishes the file only if it is set.
    w->started = true;
    return true;
}
}  // namespace

// 65500 is the largest side libjpeg accepts. The first callback sets the writer up and the second
// releases what the library holds.
JpegLineWriter *jpegBegin(FILE *file, int32_t width, int32_t height, const JpegOptions &options) {
    if (!file || width <= 0 || height <= 0 || width > 65500 || height > 65500) return nullptr;
    return makeLineWriter<JpegLineWriter>(
        [&](JpegLineWriter &w) {
            std::memset(&w.info, 0, sizeof w.info);
            installErrors(w.error);
            w.info.err = &w.error.manager;
            return beginInto(&w, file, width, height, options);
        },
        [](JpegLineWriter &w) { jpeg_destroy_compress(&w.info); });
}

bool jpegWriteLine(JpegLineWriter *w, const uint8_t *rgbRow) {
    if (!w || !rgbRow) return false;
    // The jump point is set anew in each call, because jumping into a function that has already
    // returned is undefined.
    if (setjmp(w->error.jump)) return false;
    JSAMPROW row = const_cast<JSAMPROW>(rgbRow);
    return jpeg_write_scanlines(&w->info, &row, 1) == 1;
}

namespace {
bool endInto(JpegLineWriter *w) {
    if (setjmp(w->error.jump)) return false;
    // A picture with rows missing is a failure, and finishing it would raise a library error
    // anyway.
    if (w->info.next_scanline < w->info.image_height) return false;
    jpeg_finish_compress(&w->info);
    return true;
}
}  // namespace

// Frees the writer whatever the result, so the pointer must not be used afterwards.
bool jpegEnd(JpegLineWriter *w) {
    if (!w) return false;
    const bool ok = w->started && endInto(w);
    jpeg_destroy_compress(&w->info);
    delete w;
    return ok;
}

bool writeJPEG(FILE *file, const uint8_t *rgb, int32_t width, int32_t height, const JpegOptions &options) {
    if (!rgb) return false;
    JpegLineWriter *w = jpegBegin(file, width, height, options);
    if (!w) return false;
    bool ok = true;
    for (int32_t y = 0; y < height && ok; ++y) ok = jpegWriteLine(w, rgb + size_t(y) * size_t(width) * 3);
    // jpegEnd stands first so that it runs, and frees the writer, even after a failed line.
    return jpegEnd(w) && ok;
}

}  // namespace codec
