// AVI recordings: at most one open at a time, fed frame by frame from BMP files or RGB24 canvas
// pictures and written by the RIFF writer of the platform layer.
//
// The stream is set up at the first frame that arrives, from that frame's size: the compression
// setting is read then, once (uncompressed bitmaps, Motion-JPEG, or "cancelled", after which the
// recording writes nothing until it is closed). Any failing step sets the recording's error flag;
// later frames are then dropped silently. Nothing is reported to the host.
#include <cstring>
#include <memory>
#include <vector>

#include "core/canvas.h"
#include "platform/avi_writer.h"
#include "platform/codecs/codec.h"
#include "platform/mjpeg_encoder.h"
#include "pollux.h"
#include "support/error_texts.h"
#include "support/last_error.h"

namespace {
constexpr int32_t kCompressionNone = 0, kCompressionMJPEG = 1, kCompressionCancelled = -1;
constexpr int32_t kDefaultJpegQuality = 90;

// What the host chose in place of the compression dialog.
struct CompressionSetting {
    int32_t choice = kCompressionNone;
    int32_t quality = kDefaultJpegQuality;
};
CompressionSetting gCompression;

struct AviRecording {
    platform::AviWriter *writer = nullptr;
    int32_t durationMs = 0;
    bool streamCreated = false;    // the video stream (size of the first frame)
    bool compressedReady = false;  // the compressed stream (format set)
    bool error = false;
    int64_t nextFrame = 0;
    int32_t canvasWidth = 0, canvasHeight = 0;  // RGB24 frames must have this size
    int32_t frameWidth = 0, frameHeight = 0;    // the stream's frame size
    int32_t compression = kCompressionNone;
    platform::MjpegEncoder *mjpeg = nullptr;
    std::vector<uint8_t> encoded;

    AviRecording() = default;
    AviRecording(const AviRecording &) = delete;
    AviRecording &operator=(const AviRecording &) = delete;
    // Finishes the file (also for a recording still open when the library unloads).
    ~AviRecording() {
        platform::aviClose(writer);
        platform::mjpegDestroy(mjpeg);
    }
};
std::unique_ptr<AviRecording> gRecording;

// A device-independent bitmap: bottom-up BGR rows padded to four bytes.
struct Bitmap {
    std::vector<uint8_t> bits;
    int32_t width = 0, height = 0;
    size_t rowBytes = 0;
};

bool makeBitmap(Bitmap &bitmap, int32_t width, int32_t height) {
    if (!codec::plausibleSize(width, height)) return false;
    bitmap.width = width, bitmap.height = height;
    bitmap.rowBytes = (size_t(width) * 3 + 3) & ~size_t(3);
    bitmap.bits.assign(bitmap.rowBytes * size_t(height), 0);
    return true;
}

// Top-down packed pixels of `channels` bytes (red first) into the bitmap.
void fillBitmap(Bitmap &bitmap, const uint8_t *pixels, int32_t channels) {
    for (int32_t y = 0; y < bitmap.height; ++y) {
        const uint8_t *in = pixels + size_t(y) * size_t(bitmap.width) * size_t(channels);
        uint8_t *out = bitmap.bits.data() + size_t(bitmap.height - 1 - y) * bitmap.rowBytes;
        for (int32_t x = 0; x < bitmap.width; ++x, in += channels, out += 3)
            out[0] = in[2], out[1] = in[1], out[2] = in[0];
    }
}

void closeRecording() { gRecording.reset(); }

// Creates the stream from the first frame and applies the compression setting.
void setUpStream(AviRecording &r, const Bitmap &bitmap) {
    if (!r.streamCreated) {
        if (r.durationMs <= 0) {
            r.error = true;
            return;
        }
        r.frameWidth = bitmap.width, r.frameHeight = bitmap.height;
        r.streamCreated = true;
    }
    const CompressionSetting setting = gCompression;
    platform::AviVideoFormat format;
    format.width = bitmap.width;
    format.height = bitmap.height;
    format.bitCount = 24;
    format.imageSize = uint32_t(bitmap.bits.size());
    format.scale = uint32_t(r.durationMs);
    format.rate = 1000;
    if (setting.choice == kCompressionCancelled) {
        // The stream stays declared as plain bitmaps, so the file is a valid video of no frames.
        platform::aviSetFormat(r.writer, format);
        r.error = true;
        return;
    }
    r.compression = setting.choice;
    if (r.compression == kCompressionMJPEG) {
        format.compression = platform::kAviCompressionMJPG;
        r.mjpeg = platform::mjpegCreate(bitmap.width, bitmap.height, setting.quality);
        if (!r.mjpeg) {
            r.error = true;
            return;
        }
    }
    if (!platform::aviSetFormat(r.writer, format)) {
        r.error = true;
        return;
    }
    r.compressedReady = true;
}

void writeFrame(const Bitmap &bitmap) {
    AviRecording &r = *gRecording;
    if (r.error) return;
    if (!r.compressedReady) setUpStream(r, bitmap);
    if (r.error) return;
    // The stream has one frame size; a picture of another size is not a frame of it.
    if (bitmap.width != r.frameWidth || bitmap.height != r.frameHeight) return;
    bool ok;
    if (r.compression == kCompressionMJPEG) {
        ok = platform::mjpegEncodeBottomUpBGR(r.mjpeg, bitmap.bits.data(), bitmap.rowBytes, r.encoded) &&
             platform::aviWriteFrame(r.writer, r.encoded.data(), r.encoded.size());
    } else {
        ok = platform::aviWriteFrame(r.writer, bitmap.bits.data(), bitmap.bits.size());
    }
    if (ok)
        ++r.nextFrame;
    else
        r.error = true;
}

// Runs a frame step; a failure inside only sets the recording's error flag.
template <class F>
void frameStep(F &&step) noexcept {
    try {
        if (gRecording) step();
    } catch (...) {
        // A frame is called for from every paint call: one that cannot be encoded or written
        // (memory, the disk) marks the recording spoiled and the painting goes on.
        if (gRecording) gRecording->error = true;
    }
}
}  // namespace

extern "C" PLX_API void PLX_CreateAVI(const char *path, int32_t frameDurationMs) {
    guarded(error_text::CreateAVI, [&] {
        try {
            closeRecording();
            auto recording = std::make_unique<AviRecording>();
            recording->writer = platform::aviCreate(path);
            if (!recording->writer) return;
            recording->durationMs = frameDurationMs;
            recording->canvasWidth = canvas().width;
            recording->canvasHeight = canvas().height;
            gRecording = std::move(recording);
        } catch (...) {
            // A recording that cannot be set up is no recording: later frames find none. The
            // call leaves the last error as it was.
            gRecording.reset();
        }
    });
}

extern "C" PLX_API void PLX_WriteAVI(const char *path) {
    guarded(error_text::WriteAVI, [&] {
        frameStep([&] {
            if (!path) return;
            codec::FileBytes file = codec::readWholeFile(path);
            if (!file.data || codec::guessFileKind(file.data, file.size) != codec::FileKind::BMP) return;
            codec::Picture picture;
            if (!codec::decodeBMP(file.data, file.size, picture) || picture.channels != 4) return;
            Bitmap bitmap;
            if (!makeBitmap(bitmap, picture.width, picture.height)) return;
            fillBitmap(bitmap, picture.pixels.get(), 4);
            writeFrame(bitmap);
        });
    });
}

extern "C" PLX_API void PLX_WriteAVI_RGB24(const uint8_t *data, int32_t width, int32_t height) {
    guarded(error_text::WriteAVI_RGB24, [&] {
        frameStep([&] {
            const AviRecording &r = *gRecording;
            if (!data || width != r.canvasWidth || height != r.canvasHeight) return;
            Bitmap bitmap;
            if (!makeBitmap(bitmap, width, height)) return;
            fillBitmap(bitmap, data, 3);
            writeFrame(bitmap);
        });
    });
}

extern "C" PLX_API void PLX_CloseAVI(void) {
    guarded(error_text::CloseAVI, [&] {
        try {
            closeRecording();
        } catch (...) {
            // Closing writes the index and header; when that fails the recording is dropped all
            // the same, so that the next one starts clean. The last error is left as it was.
            gRecording.reset();
        }
    });
}

extern "C" PLX_API int32_t PLX_SetAVICompression(int32_t choice, int32_t quality) {
    return guarded(error_text::SetAVICompression, int32_t(0), [&]() -> int32_t {
        if (choice != kCompressionNone && choice != kCompressionMJPEG && choice != kCompressionCancelled) return 0;
        gCompression.choice = choice;
        gCompression.quality = quality >= 1 && quality <= 100 ? quality : kDefaultJpegQuality;
        return 1;
    });
}
