// Image brushes: the picture is loaded (file, RGBA buffer, a frame of a strip, the blend buffer),
// scaled to the brush with the resampler, optionally rotated with the rotation effect (colour and
// alpha turned separately), and copied into the selected blend buffer for the dabs.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "brush/blend_buffer.h"
#include "brush/image_brush.h"
#include "brush/tool_state.h"
#include "core/canvas.h"
#include "core/pixel_transfer.h"
#include "platform/codecs/codec.h"
#include "platform/file_open.h"
#include "platform/resample.h"
#include "platform/script_effects.h"
#include "pollux.h"
#include "support/error_texts.h"
#include "support/fixed_point.h"
#include "support/heap.h"
#include "support/last_error.h"

namespace {

ImageBrushState &brush() { return imageBrushState(); }

size_t pixelCount(int32_t width, int32_t height) noexcept { return size_t(width) * size_t(height); }

bool fitsBrush(int64_t width, int64_t height) {
    const int64_t limit = canvas().maxBrushSize;
    return width > 0 && height > 0 && width <= limit && height <= limit;
}

// A new Pixel64 picture from the allocator that gives up history; null when none can be had.
HeapArray<uint16_t> newPicture64(int32_t width, int32_t height) noexcept {
    return x_NewShortUndoReduce(pixelCount(width, height) * 4);
}

void dropBrushImage() {
    ImageBrushState &s = brush();
    s.brushImage.reset();
    s.brushImageWidth = s.brushImageHeight = 0;
}

// Replaces brushImage by an RGBA32 picture (rows rowBytes apart), each byte widened to 16 bits.
// False, with no brush image left, when the picture's memory cannot be had.
bool setBrushImage(const uint8_t *rgba, int32_t width, int32_t height, size_t rowBytes) {
    dropBrushImage();
    HeapArray<uint16_t> picture = newPicture64(width, height);
    if (!picture) return false;
    for (int32_t y = 0; y < height; ++y)
        expandPixel32To64(rgba + size_t(y) * rowBytes, picture.get() + pixelCount(width, y) * 4, width, 1);
    ImageBrushState &s = brush();
    s.brushImage = std::move(picture);
    s.brushImageWidth = width;
    s.brushImageHeight = height;
    return true;
}

// Replaces brushImage by a size x size picture of one Pixel64; false, with no brush image left,
// when its memory cannot be had.
bool setBrushImageColour(int32_t size, Pixel64 colour) {
    dropBrushImage();
    HeapArray<uint16_t> picture = newPicture64(size, size);
    if (!picture) return false;
    Pixel64 *p = reinterpret_cast<Pixel64 *>(picture.get());
    std::fill(p, p + pixelCount(size, size), colour);
    ImageBrushState &s = brush();
    s.brushImage = std::move(picture);
    s.brushImageWidth = s.brushImageHeight = size;
    return true;
}

bool readPicture(const char *path, codec::Picture &picture) {
    return path && codec::readRasterFile(path, picture) && picture.channels == 4;
}

// The brush image scaled into sizedImage at the usable brush size; false when sizedImage's memory
// cannot be had (there is then none).
bool sizeImageBrush() {
    ImageBrushState &s = brush();
    if (!s.brushImage) return true;
    const int32_t size = usableBrushSize();
    if (size <= 0) return true;
    if (s.sizedImage && s.sizedSize != size) {
        s.sizedImage.reset();
        s.sizedSize = 0;
    }
    if (!s.sizedImage) {
        s.sizedImage = x_NewShortUndoReduce(pixelCount(size, size) * 4);
        if (!s.sizedImage) return false;
        s.sizedSize = size;
    }
    uint16_t *sized = s.sizedImage.get();
    const int32_t bw = s.brushImageWidth, bh = s.brushImageHeight;
    if (bw == size) {
        // Same width: copied as it is; rows beyond the picture are left clear.
        const int32_t rows = std::min(bh, size);
        std::memcpy(sized, s.brushImage.get(), pixelCount(size, rows) * sizeof(Pixel64));
        std::memset(sized + pixelCount(size, rows) * 4, 0, pixelCount(size, size - rows) * sizeof(Pixel64));
    } else {
        // The resampler works on 8-bit channels: the picture is scaled by its high bytes.
        std::vector<uint8_t> from(pixelCount(bw, bh) * 4), to(pixelCount(size, size) * 4);
        reducePixel64To32(s.brushImage.get(), from.data(), bw, bh);
        const int32_t mode = size < bw ? platform::kResampleAreaAverage : platform::kResampleLanczos3;
        if (platform::resizeImage(from.data(), bw, bh, size_t(bw) * 4, to.data(), size, size, size_t(size) * 4, 4,
                                  mode))
            expandPixel32To64(to.data(), sized, size, size);
        else
            std::memset(sized, 0, pixelCount(size, size) * sizeof(Pixel64));
    }
    s.rotatePrepared = false;
    return true;
}

// Turns an RGBA32 picture in place with the rotation effect; false when the effect did not run.
bool rotateWithEffect(uint8_t *rgba, int32_t size, double degrees) {
    platform::beginScriptEffects();
    bool ran = false;
    if (platform::addEffect(51, 1)) {
        platform::setEffectValue(0, 3, degrees);
        platform::setEffectValue(0, 4, 100);
        ran = platform::runEffectsOnPicture(rgba, size, size);
    }
    platform::endScriptEffects();
    return ran;
}

// False (the buffer null) when a new buffer is needed and cannot be had.
bool ensureRotateBuffer(HeapArray<uint8_t> &buffer, bool rightSize, int32_t size) noexcept {
    if (buffer && rightSize) return true;
    buffer.reset();
    buffer = x_NewCharUndoReduce(pixelCount(size, size) * 4);
    return buffer != nullptr;
}

// The sized image turned by angle degrees into rotatedImage; false when a rotation buffer cannot
// be had (nothing is then prepared).
bool rotateImageBrush(int32_t angle) {
    ImageBrushState &s = brush();
    if (!s.sizedImage) return true;
    const int32_t size = s.sizedSize;
    const size_t pixels = pixelCount(size, size);
    if (!(s.rotatePrepared && s.rotateSource && s.rotatedImage && s.rotateWidth == size)) {
        const bool rightSize = s.rotateWidth == size && s.rotateHeight == size;
        s.rotatePrepared = false;
        if (!ensureRotateBuffer(s.rotateSource, rightSize, size) ||
            !ensureRotateBuffer(s.rotatedImage, rightSize, size))
            return false;
        s.rotateWidth = s.rotateHeight = size;
        reducePixel64To32(s.sizedImage.get(), s.rotateSource.get(), size, size);
        s.rotatePrepared = true;
    }
    const double degrees = 360.0 - double(angle);
    uint8_t *source = s.rotateSource.get(), *rotated = s.rotatedImage.get();
    // The effect turns colour channels; the alpha plane travels as a grey picture of its own.
    std::vector<uint8_t> alpha(pixels);
    for (size_t i = 0; i < pixels; ++i) alpha[i] = source[4 * i + 3];
    for (size_t i = 0; i < pixels; ++i) {
        rotated[4 * i] = rotated[4 * i + 1] = rotated[4 * i + 2] = alpha[i];
        rotated[4 * i + 3] = 255;
    }
    if (rotateWithEffect(rotated, size, degrees))
        for (size_t i = 0; i < pixels; ++i) alpha[i] = rotated[4 * i];
    std::memcpy(rotated, source, pixels * 4);
    if (rotateWithEffect(rotated, size, degrees))
        for (size_t i = 0; i < pixels; ++i) rotated[4 * i + 3] = alpha[i];
    return true;
}

// The selected blend buffer's pixels when a square of `size` fits it, else null.
uint16_t *blendSquare(int32_t size) {
    if (size <= 0 || size > canvas().maxBrushSize) return nullptr;
    return selectedBlendPixels();
}

size_t blendRowValues() { return size_t(canvas().maxBrushSize) * 4; }

int32_t blendStrength(int32_t percent) {
    const int32_t p = std::clamp(percent, 0, 100);
    return int32_t(p * 2.559);
}

}  // namespace

extern "C" PLX_API void PLX_LoadImageBrush(const char *path) {
    guarded(error_text::LoadImageBrush, [&] {
        codec::Picture picture;
        if (!readPicture(path, picture) || !fitsBrush(picture.width, picture.height)) return;
        if (!setBrushImage(picture.pixels.get(), picture.width, picture.height, picture.rowBytes()))
            setLastError(error_text::LoadImageBrush);
    });
}

Outcome loadImageBrushRGBA32(const uint8_t *buffer, int32_t width, int32_t height) {
    if (!buffer || !fitsBrush(width, height)) return Outcome::Nothing;
    return setBrushImage(buffer, width, height, size_t(width) * 4) ? Outcome::Done : Outcome::NoMemory;
}

extern "C" PLX_API void PLX_LoadImageBrushFromRGBA32(const uint8_t *buffer, int32_t width, int32_t height) {
    guarded(error_text::LoadImageBrushFromRGBA32, [&] {
        if (loadImageBrushRGBA32(buffer, width, height) == Outcome::NoMemory)
            setLastError(error_text::LoadImageBrushFromRGBA32);
    });
}

extern "C" PLX_API void PLX_LoadImageBrushArray(const char *path) {
    guarded(error_text::LoadImageBrushArray, [&] {
        codec::Picture picture;
        if (!readPicture(path, picture) || !fitsBrush(picture.height, picture.height)) return;
        ImageBrushState &s = brush();
        s.brushStrip.reset();
        s.stripWidth = s.stripHeight = s.stripFrames = 0;
        HeapArray<uint16_t> strip = newPicture64(picture.width, picture.height);
        if (!strip) return setLastError(error_text::LoadImageBrushArray);
        expandPixel32To64(picture.pixels.get(), strip.get(), picture.width, picture.height);
        s.brushStrip = std::move(strip);
        s.stripWidth = picture.width;
        s.stripHeight = picture.height;
        s.stripFrames = picture.width / picture.height;
        // The frame picture: its pixels come from PLX_CopyFromImageBrushArray.
        if (!setBrushImageColour(picture.height, Pixel64{0, 0, 0, 0})) setLastError(error_text::LoadImageBrushArray);
    });
}

extern "C" PLX_API void PLX_CopyFromImageBrushArray(float position) {
    guarded(error_text::CopyFromImageBrushArray, [&] {
        ImageBrushState &s = brush();
        if (!s.brushStrip || !s.brushImage || s.stripFrames <= 0 || !(position >= 0.0f)) return;
        // Positions from 1 on would name a frame past the strip: the last frame is taken.
        const int64_t frame =
            std::min<int64_t>(int64_t(double(s.stripFrames) * std::min(position, 1.0f)), s.stripFrames - 1);
        const int64_t column = frame * s.brushImageWidth;
        if (column + s.brushImageWidth > s.stripWidth || s.brushImageHeight > s.stripHeight) return;
        for (int32_t y = 0; y < s.brushImageHeight; ++y)
            std::memcpy(s.brushImage.get() + pixelCount(s.brushImageWidth, y) * 4,
                        s.brushStrip.get() + (pixelCount(s.stripWidth, y) + size_t(column)) * 4,
                        size_t(s.brushImageWidth) * sizeof(Pixel64));
    });
}

extern "C" PLX_API void PLX_SizeImageBrush(void) {
    guarded(error_text::SizeImageBrush, [] {
        if (!sizeImageBrush()) setLastError(error_text::SizeImageBrush);
    });
}

extern "C" PLX_API void PLX_RotateImageBrush(int32_t angle) {
    guarded(error_text::RotateImageBrush, [&] {
        if (!rotateImageBrush(angle)) setLastError(error_text::RotateImageBrush);
    });
}

extern "C" PLX_API void PLX_CopyFromImageBrush(int32_t strength) {
    // The sizing has its own text, as PLX_SizeImageBrush; the copy runs after it either way.
    guarded(error_text::SizeImageBrush, [] {
        if (!sizeImageBrush()) setLastError(error_text::SizeImageBrush);
    });
    guarded(error_text::CopyFromImageBrush, [&] {
        const ImageBrushState &s = brush();
        const int32_t size = s.sizedSize;
        uint16_t *square = s.sizedImage ? blendSquare(size) : nullptr;
        if (!square) return;
        const uint32_t b = uint32_t(blendStrength(strength));
        const size_t stride = blendRowValues();
        for (int32_t y = 0; y < size; ++y) {
            uint16_t *x = square + size_t(y) * stride;
            const uint16_t *image = s.sizedImage.get() + pixelCount(size, y) * 4;
            if (b == 0) {
                std::memcpy(x, image, size_t(size) * sizeof(Pixel64));
                continue;
            }
            for (int32_t i = 0; i < size * 4; ++i) x[i] = uint16_t(sumShift8(x[i], b, image[i], 255 - b));
        }
    });
}

extern "C" PLX_API void PLX_CopyFromImageBrushRotate(int32_t strength) {
    guarded(error_text::CopyFromImageBrushRotate, [&] {
        const ImageBrushState &s = brush();
        if (!s.rotatedImage || !s.rotatePrepared || s.rotateWidth != s.rotateHeight) return;
        const int32_t size = s.rotateWidth;
        uint16_t *square = blendSquare(size);
        if (!square) return;
        const uint32_t b = uint32_t(blendStrength(strength));
        const size_t stride = blendRowValues();
        for (int32_t y = 0; y < size; ++y) {
            uint16_t *x = square + size_t(y) * stride;
            const uint8_t *r = s.rotatedImage.get() + pixelCount(size, y) * 4;
            for (int32_t i = 0; i < size * 4; ++i)
                x[i] = b == 0 ? widen8(r[i]) : uint16_t(r[i] * (255 - b) + mulShift8(x[i], b));
        }
    });
}

extern "C" PLX_API void PLX_CopyToImageBrush(void) {
    guarded(error_text::CopyToImageBrush, [] {
        const int32_t size = usableBrushSize();
        const uint16_t *square = blendSquare(size);
        if (!square) return;
        dropBrushImage();
        HeapArray<uint16_t> picture = newPicture64(size, size);
        if (!picture) return setLastError(error_text::CopyToImageBrush);
        for (int32_t y = 0; y < size; ++y)
            std::memcpy(picture.get() + pixelCount(size, y) * 4, square + size_t(y) * blendRowValues(),
                        size_t(size) * sizeof(Pixel64));
        ImageBrushState &s = brush();
        s.brushImage = std::move(picture);
        s.brushImageWidth = s.brushImageHeight = size;
    });
}

extern "C" PLX_API void PLX_FillImageBrush(int32_t red, int32_t green, int32_t blue) {
    guarded(error_text::FillImageBrush, [&] {
        const int32_t size = usableBrushSize();
        if (size <= 0) return;
        if (!setBrushImageColour(size, Pixel64{uint16_t(uint8_t(red) * 257), uint16_t(uint8_t(green) * 257),
                                               uint16_t(uint8_t(blue) * 257), 65535}))
            setLastError(error_text::FillImageBrush);
    });
}

extern "C" PLX_API void PLX_ColorImageBrush(int32_t red, int32_t green, int32_t blue) {
    guarded(error_text::ColorImageBrush, [&] {
        ImageBrushState &s = brush();
        if (!s.brushImage) {
            const int32_t size = usableBrushSize();
            if (size <= 0) return;
            if (!setBrushImageColour(size, Pixel64{65535, 65535, 65535, 65535}))
                return setLastError(error_text::ColorImageBrush);
        }
        Pixel64 *p = reinterpret_cast<Pixel64 *>(s.brushImage.get());
        const uint16_t r = uint16_t(uint8_t(red) * 257), g = uint16_t(uint8_t(green) * 257),
                       b = uint16_t(uint8_t(blue) * 257);
        for (size_t i = 0, n = pixelCount(s.brushImageWidth, s.brushImageHeight); i < n; ++i)
            p[i].r = r, p[i].g = g, p[i].b = b;
    });
}

extern "C" PLX_API void PLX_SaveImageBrush(const char *path) {
    guarded(error_text::SaveImageBrush, [&] {
        const ImageBrushState &s = brush();
        if (!s.brushImage || !path) return;
        std::vector<uint8_t> rgba(pixelCount(s.brushImageWidth, s.brushImageHeight) * 4);
        reducePixel64To32(s.brushImage.get(), rgba.data(), s.brushImageWidth, s.brushImageHeight);
        FILE *file = platform::openRegularFileForWriting(path);
        if (!file) return setLastError(error_text::SaveImageBrush);
        const codec::Resolution resolution{2834, 2834, 1};
        codec::PngOptions options;
        options.channels = 4;
        options.resolution = &resolution;
        const bool written = codec::writePNG(file, rgba.data(), s.brushImageWidth, s.brushImageHeight, options);
        const bool closed = std::fclose(file) == 0;
        if (!written || !closed) setLastError(error_text::SaveImageBrush);
    });
}
