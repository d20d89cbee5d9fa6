// Animated GIF recordings: opened at the canvas size with a global palette, fed with RGB24 frames
// that are each quantised to their own palette of at most 256 colours.
#include <cstring>
#include <memory>
#include <stdexcept>

#include "core/canvas.h"
#include "platform/codecs/codec.h"
#include "platform/gif_animation.h"
#include "pollux.h"
#include "support/error_texts.h"
#include "support/last_error.h"

namespace {
struct GifRecording {
    platform::GifAnimation *animation = nullptr;
    int32_t width = 0, height = 0;
    int32_t delayHundredths = 0;
    uint8_t palette[1024] = {};  // 256 entries of blue, green, red, reserved

    GifRecording() = default;
    GifRecording(const GifRecording &) = delete;
    GifRecording &operator=(const GifRecording &) = delete;
    ~GifRecording() { platform::gifAnimationClose(animation); }
};
std::unique_ptr<GifRecording> gGif;

void closeGif() { gGif.reset(); }
}  // namespace

extern "C" PLX_API void PLX_CreateGIF(const char *path, int32_t frameDelayMs, const uint8_t *palette) {
    guarded(error_text::CreateGIF, [&] {
        closeGif();
        auto recording = std::make_unique<GifRecording>();
        if (palette) std::memcpy(recording->palette, palette, sizeof recording->palette);
        recording->width = canvas().width;
        recording->height = canvas().height;
        // GIF delays count hundredths of a second (100 ms gives 10); the field holds 16 bits.
        const int32_t hundredths = frameDelayMs / 10;
        recording->delayHundredths = hundredths < 0 ? 0 : hundredths > 65535 ? 65535 : hundredths;
        codec::RGB global[256];
        for (int i = 0; i < 256; ++i)
            global[i] =
                codec::RGB{recording->palette[4 * i + 2], recording->palette[4 * i + 1], recording->palette[4 * i]};
        recording->animation = platform::gifAnimationCreate(path, recording->width, recording->height, global);
        if (recording->animation) gGif = std::move(recording);
    });
}

extern "C" PLX_API void PLX_WriteGIF_RGB24(const uint8_t *data, int32_t width, int32_t height) {
    guarded(error_text::WriteGIF_RGB24, [&] {
        if (!gGif || !data || width != gGif->width || height != gGif->height) return;
        codec::IndexedPicture frame;
        if (!codec::quantizeTo8Bit(data, width, height, frame) ||
            !platform::gifAnimationAddFrame(gGif->animation, frame, gGif->delayHundredths))
            setLastError(error_text::WriteGIF_RGB24);
    });
}

extern "C" PLX_API void PLX_CloseGIF(void) {
    guarded(error_text::CloseGIF, [] { closeGif(); });
}
