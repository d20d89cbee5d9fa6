// The new-RGBA buffer and its exports: size, transparency, loading into the current layer and
// fetching in RGBA32, RGB24, BGR24 and resized RGB24 form.
#include "exchange/new_rgba.h"

#include <cstring>
#include <stdexcept>
#include <utility>

#include "core/pixel_transfer.h"
#include "exchange/image_files.h"
#include "platform/codecs/codec.h"
#include "platform/resample.h"
#include "pollux.h"
#include "support/error_texts.h"
#include "support/last_error.h"
#include "support/row_step.h"

namespace {
// The buffer lives in the shared exchange state, so the picture installNewRGBA stores is the one
// the exports below read, measure or free.
NewRGBABuffer &buffer() { return exchangeState().newRGBA; }
// The count is meaningful only while pixels is set, because installNewRGBA can record a zero or
// negative size and then leave no pixels. Both sides are widened before multiplying: 50000 x 50000
// is 2,500,000,000, which does not fit in an int32_t.
size_t pixelCount(const NewRGBABuffer &b) { return size_t(b.width) * size_t(b.height); }
}  // namespace

bool installNewRGBA(codec::Picture &&picture) {
    return guarded(error_text::CreateNewRGBA, false, [&] {
        NewRGBABuffer &b = buffer();
        // The old pixels are dropped before the size changes, so a block is not paired with a size
        // it was not made for. If a later step fails, the new size stays without pixels, which is
        // why the exports test pixels and not the size.
        b.pixels.reset();
        b.width = picture.width;
        b.height = picture.height;
        if (!picture.pixels || picture.width <= 0 || picture.height <= 0) return false;
        if (picture.channels == 4) {
            b.pixels = std::move(picture.pixels);
            // The caller's picture is emptied so that its size no longer describes pixels it has
            // given away. On a false return it is left as it was.
            picture = codec::Picture{};
            return true;
        }
        if (picture.channels != 3) return false;
        // The widened copy is filled completely in a local block and becomes the buffer only
        // afterwards.
        HeapArray<uint8_t> block = x_NewCharUndoReduce(pixelCount(b) * 4);
        if (!block) return false;
        const uint8_t *rgb = picture.pixels.get();
        uint8_t *rgba = block.get();
        for (size_t i = 0, n = pixelCount(b); i < n; ++i, rgb += 3, rgba += 4)
            rgba[0] = rgb[0], rgba[1] = rgb[1], rgba[2] = rgb[2], rgba[3] = 255;
        b.pixels = std::move(block);
        picture = codec::Picture{};
        return true;
    });
}

extern "C" PLX_API int32_t PLX_GetNewRGBAWidth(void) {
    return guarded(error_text::GetNewRGBAWidth, int32_t(0), [&]() -> int32_t { return buffer().width; });
}

extern "C" PLX_API int32_t PLX_GetNewRGBAHeight(void) {
    return guarded(error_text::GetNewRGBAHeight, int32_t(0), [&]() -> int32_t { return buffer().height; });
}

// Scans the alpha bytes (offset 3 of each pixel) and stops at the first one that is not 255. With
// no picture loaded the answer is 0, the same as for an opaque one.
extern "C" PLX_API int32_t PLX_IsNewRGBA32Transparent(void) {
    return guarded(error_text::IsNewRGBA32Transparent, int32_t(0), [&]() -> int32_t {
        const NewRGBABuffer &b = buffer();
        if (!b.pixels) return 0;
        const uint8_t *p = b.pixels.get();
        for (size_t i = 0, n = pixelCount(b); i < n; ++i)
            if (p[4 * i + 3] != 255) return 1;
        return 0;
    });
}

extern "C" PLX_API void PLX_SetInNewRGBA(void) {
    guarded(error_text::SetInNewRGBA, [&] {
        const NewRGBABuffer &b = buffer();
        LayerSlot *layer = currentLayerWithPixels();
        if (!b.pixels || !layer) return;
        loadRGBA32IntoLayer(*layer, b.pixels.get(), int64_t(b.width) * 4, 0, 0, b.width, b.height, true);
    });
}

// The host must supply width x height x 4 bytes, worked out from the two size getters. Without a
// picture the destination is left untouched.
extern "C" PLX_API void PLX_GetNewRGBA32(uint8_t *destination) {
    guarded(error_text::GetNewRGBA32, [&] {
        const NewRGBABuffer &b = buffer();
        if (!b.pixels || !destination) return;
        std::memcpy(destination, b.pixels.get(), pixelCount(b) * 4);
    });
}

// Alpha is dropped, not blended, so a transparent pixel yields its stored colour. The destination
// takes width x height x 3 bytes.
extern "C" PLX_API void PLX_GetNewRGBA24(uint8_t *destination) {
    guarded(error_text::GetNewRGBA24, [&] {
        const NewRGBABuffer &b = buffer();
        if (!b.pixels || !destination) return;
        const uint8_t *p = b.pixels.get();
        for (size_t i = 0, n = pixelCount(b); i < n; ++i, p += 4, destination += 3)
            destination[0] = p[0], destination[1] = p[1], destination[2] = p[2];
    });
}

// rowStep is the distance in bytes between the starts of two output rows, so the host can ask for
// padded rows. At width 5 a row has 15 bytes of colour; with a step of 16 the last byte of each
// row is left as it was.
extern "C" PLX_API void PLX_GetNewBGR24(uint8_t *destination, int32_t rowStep) {
    guarded(error_text::GetNewBGR24, [&] {
        const NewRGBABuffer &b = buffer();
        if (!b.pixels || !destination || b.width <= 0 || b.height <= 0) return;
        if (!rowStepAccepted(rowStep, int64_t(b.width) * 3, error_text::GetNewBGR24)) return;
        for (int32_t y = 0; y < b.height; ++y) {
            const uint8_t *p = b.pixels.get() + size_t(y) * size_t(b.width) * 4;
            uint8_t *d = destination + size_t(y) * size_t(rowStep);
            for (int32_t x = 0; x < b.width; ++x, p += 4, d += 3) d[0] = p[2], d[1] = p[1], d[2] = p[0];
        }
    });
}

// The resize runs on all four channels into a temporary block, and alpha is dropped in the copy
// afterwards, so a failed resize leaves the destination untouched. The filter depends on both
// sizes: 400 x 300 down to 4 x 3 has a side under 5 and uses bicubic, while 400 x 300 to 200 x 150
// uses Lanczos3.
extern "C" PLX_API void PLX_GetResizedNewRGBA24(uint8_t *destination, int32_t width, int32_t height) {
    guarded(error_text::GetResizedNewRGB24, [&] {
        const NewRGBABuffer &b = buffer();
        if (!b.pixels || !destination || width <= 0 || height <= 0) return;
        // A size no picture may have is refused before anything is allocated.
        if (!codec::plausibleSize(width, height)) return setLastError(error_text::GetResizedNewRGB24);
        HeapArray<uint8_t> resized = x_NewCharUndoReduce(size_t(width) * size_t(height) * 4);
        if (!resized) return;
        const int32_t mode = files::resizedFetchMode(b.width, b.height, width, height);
        if (!platform::resizeImage(b.pixels.get(), b.width, b.height, size_t(b.width) * 4, resized.get(), width, height,
                                   size_t(width) * 4, 4, mode))
            return;
        const uint8_t *p = resized.get();
        for (size_t i = 0, n = size_t(width) * size_t(height); i < n; ++i, p += 4, destination += 3)
            destination[0] = p[0], destination[1] = p[1], destination[2] = p[2];
    });
}

// Only the pixels go; the size getters keep answering with the old size, while the fetching
// exports do nothing until another picture is installed.
extern "C" PLX_API void PLX_DeleteNewRGBA(void) {
    guarded(error_text::DeleteNewRGBA, [] { buffer().pixels.reset(); });
}
