// Camera raw through LibRaw: demosaiced, camera white balance, sRGB, 8 bits, as RGB.
#include <libraw/libraw.h>

#include <cstring>

#include "platform/codecs/codec.h"

namespace codec {

bool decodeCameraRaw(const uint8_t *data, size_t size, Picture &out) {
    out = Picture{};
    if (!data || size < 16) return false;
    libraw_data_t *raw = libraw_init(0);
    if (!raw) return false;
    bool ok = false;
    libraw_processed_image_t *image = nullptr;
    try {
        raw->params.output_bps = 8;
        raw->params.output_color = 1;    // sRGB
        raw->params.use_camera_wb = 1;   // the white balance the camera recorded
        raw->params.use_camera_matrix = 1;  // the embedded colour matrix
        raw->params.half_size = 0;
        if (libraw_open_buffer(raw, const_cast<uint8_t *>(data), size) == LIBRAW_SUCCESS &&
            plausibleSize(raw->sizes.width, raw->sizes.height) && libraw_unpack(raw) == LIBRAW_SUCCESS &&
            libraw_dcraw_process(raw) == LIBRAW_SUCCESS) {
            int error = 0;
            image = libraw_dcraw_make_mem_image(raw, &error);
            if (image && image->type == LIBRAW_IMAGE_BITMAP && image->colors == 3 && image->bits == 8 &&
                image->data_size >= size_t(image->width) * image->height * 3 &&
                allocatePicture(out, image->width, image->height, 3)) {
                std::memcpy(out.pixels.get(), image->data, size_t(image->width) * image->height * 3);
                ok = true;
            }
        }
    } catch (...) {
        ok = false;
    }
    if (image) libraw_dcraw_clear_mem(image);
    libraw_close(raw);
    if (!ok) out = Picture{};
    return ok;
}

}  // namespace codec
