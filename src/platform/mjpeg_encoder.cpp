// Motion-JPEG frames through libjpeg-turbo. One compressor is kept for the whole recording; its
// output goes into a growing vector through a destination manager of our own.
#include "platform/mjpeg_encoder.h"

#include <cstdio>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include <csetjmp>
#include <cstring>
#include <new>

namespace platform {
namespace {
struct ErrorJump {
    jpeg_error_mgr manager;
    jmp_buf jump;
};
void errorExit(j_common_ptr info) { longjmp(reinterpret_cast<ErrorJump *>(info->err)->jump, 1); }
void quiet(j_common_ptr) {}
void quietLevel(j_common_ptr, int) {}

struct VectorDestination {
    jpeg_destination_mgr manager;
    std::vector<uint8_t> *out = nullptr;
    bool grown = true;  // false when the vector could not grow
};

void initDestination(j_compress_ptr info) {
    auto *d = reinterpret_cast<VectorDestination *>(info->dest);
    d->manager.next_output_byte = d->out->data();
    d->manager.free_in_buffer = d->out->size();
}
boolean emptyOutput(j_compress_ptr info) {
    auto *d = reinterpret_cast<VectorDestination *>(info->dest);
    const size_t used = d->out->size();
    try {
        d->out->resize(used * 2);
    } catch (...) {
        // Called from inside the JPEG library: nothing may unwind through its C frames, so the
        // failed growth is reported back as the library's own "cannot write" answer.
        d->grown = false;
        return FALSE;  // the compressor stops with a suspension error
    }
    d->manager.next_output_byte = d->out->data() + used;
    d->manager.free_in_buffer = d->out->size() - used;
    return TRUE;
}
void termDestination(j_compress_ptr info) {
    auto *d = reinterpret_cast<VectorDestination *>(info->dest);
    d->out->resize(d->out->size() - d->manager.free_in_buffer);
}
}  // namespace

struct MjpegEncoder {
    jpeg_compress_struct info;
    ErrorJump error;
    VectorDestination destination;
    std::vector<JSAMPROW> rows;
    int32_t width = 0, height = 0, quality = 90;
    bool created = false;
};

namespace {
// No objects with destructors live in these frames: libjpeg leaves by longjmp on any error.
bool setUp(MjpegEncoder *e) {
    if (setjmp(e->error.jump)) return false;
    jpeg_create_compress(&e->info);
    e->created = true;
    e->info.dest = &e->destination.manager;
    e->info.image_width = JDIMENSION(e->width);
    e->info.image_height = JDIMENSION(e->height);
    e->info.input_components = 3;
    e->info.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&e->info);
    jpeg_set_quality(&e->info, e->quality, TRUE);
    e->info.dct_method = JDCT_IFAST;
    e->info.optimize_coding = FALSE;
    return true;
}

bool encode(MjpegEncoder *e) {
    if (setjmp(e->error.jump)) return false;
    jpeg_start_compress(&e->info, TRUE);
    while (e->info.next_scanline < e->info.image_height) {
        const JDIMENSION done = jpeg_write_scanlines(&e->info, e->rows.data() + e->info.next_scanline,
                                                     e->info.image_height - e->info.next_scanline);
        if (done == 0) return false;
    }
    jpeg_finish_compress(&e->info);
    return true;
}
}  // namespace

MjpegEncoder *mjpegCreate(int32_t width, int32_t height, int32_t quality) {
    if (width <= 0 || height <= 0 || width > 65500 || height > 65500 || quality < 1 || quality > 100) return nullptr;
    auto *e = new (std::nothrow) MjpegEncoder;
    if (!e) return nullptr;
    std::memset(&e->info, 0, sizeof e->info);
    jpeg_std_error(&e->error.manager);
    e->error.manager.error_exit = errorExit;
    e->error.manager.output_message = quiet;
    e->error.manager.emit_message = quietLevel;
    e->info.err = &e->error.manager;
    e->destination.manager.init_destination = initDestination;
    e->destination.manager.empty_output_buffer = emptyOutput;
    e->destination.manager.term_destination = termDestination;
    e->width = width, e->height = height, e->quality = quality;
    try {
        e->rows.resize(size_t(height));
    } catch (...) {
        // No row table, no encoder: the maker reports it by null, as it does every failure.
        delete e;
        return nullptr;
    }
    if (!setUp(e)) {
        mjpegDestroy(e);
        return nullptr;
    }
    return e;
}

bool mjpegEncodeBottomUpBGR(MjpegEncoder *e, const uint8_t *bits, size_t rowBytes, std::vector<uint8_t> &out) {
    out.clear();
    if (!e || !bits || rowBytes < size_t(e->width) * 3) return false;
    for (int32_t y = 0; y < e->height; ++y)
        e->rows[size_t(y)] = const_cast<JSAMPROW>(bits + size_t(e->height - 1 - y) * rowBytes);
    try {
        // A generous first guess: most frames need no regrowth.
        out.resize(size_t(e->width) * size_t(e->height) / 2 + 65536);
    } catch (...) {
        // The frame's output vector could not be had: the frame is refused, the encoder stays usable.
        return false;
    }
    e->destination.out = &out;
    e->destination.grown = true;
    const bool ok = encode(e) && e->destination.grown;
    if (!ok) {
        jpeg_abort_compress(&e->info);
        out.clear();
    }
    e->destination.out = nullptr;
    return ok;
}

void mjpegDestroy(MjpegEncoder *e) {
    if (!e) return;
    if (e->created) jpeg_destroy_compress(&e->info);
    delete e;
}

}  // namespace platform
