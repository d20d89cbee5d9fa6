// Screen capture into the new-RGBA buffer or the current layer.
#include <utility>

#include "exchange/new_rgba.h"
#include "exchange/paste_pictures.h"
#include "platform/screen_capture.h"
#include "pollux.h"
#include "support/error_texts.h"
#include "support/last_error.h"

namespace {
// False when either the capture or the install fails. The picture is moved, not copied, so the
// local one must not be used after the install.
bool captureIntoNewRGBA() {
    codec::Picture picture;
    platform::CaptureMethod method;
    if (!platform::captureScreen(picture, method)) return false;
    return installNewRGBA(std::move(picture));
}
}  // namespace

extern "C" PLX_API int32_t PLX_ScreenCapture(void) {
    return guarded(error_text::ScreenCapture, 0, [] { return captureIntoNewRGBA() ? 1 : 0; });
}

extern "C" PLX_API int32_t PLX_ScreenCaptureInto(void) {
    return guarded(error_text::ScreenCaptureInto, 0, [] {
        if (!captureIntoNewRGBA()) return 0;
        // The shared new-RGBA buffer is only a stopover here: its pixels are dropped below even
        // when compositing fails, so the result is kept first.
        const bool done = paste::compositeIntoCurrentLayer(exchangeState().newRGBA, 0, 0);
        exchangeState().newRGBA.pixels.reset();
        return done ? 1 : 0;
    });
}
