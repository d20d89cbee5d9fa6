// Animated GIF writer over giflib's encoder.
#include "platform/gif_animation.h"

#include "platform/file_open.h"

#include <gif_lib.h>
#include <unistd.h>

#include <cstdio>

#include <new>

namespace platform {

// The open animation between create and close, owning the giflib encoder. `failed` is set when
// writing a frame goes wrong and is not cleared again.
struct GifAnimation {
    GifFileType *gif = nullptr;
    int32_t width = 0, height = 0;
    bool failed = false;
};

namespace {
// The smallest power of two from 2 to 256 that holds n colours (giflib needs one).
int tableSize(size_t n) {
    // One colour gives 2, three give 4 and 200 give 256.
    int size = 2;
    while (size_t(size) < n) size *= 2;
    return size;
}
}  // namespace

GifAnimation *gifAnimationCreate(const char *path, int32_t width, int32_t height, const codec::RGB (&global)[256]) {
    // GIF stores the screen's width and height in 16 bits each.
    if (!path || width <= 0 || height <= 0 || width > 65535 || height > 65535) return nullptr;
    GifColorType colours[256];
    for (int i = 0; i < 256; ++i) colours[i] = GifColorType{global[i].r, global[i].g, global[i].b};
    ColorMapObject *map = GifMakeMapObject(256, colours);
    if (!map) return nullptr;
    int error = 0;
    // Opened without blocking and kept only as a regular file; giflib owns the descriptor from here.
    FILE *file = openRegularFileForWriting(path);
    // The duplicate descriptor stays open when fclose releases the stream, so giflib can take it
    // over.
    const int fd = file ? dup(fileno(file)) : -1;
    if (file) std::fclose(file);
    GifFileType *gif = fd >= 0 ? EGifOpenFileHandle(fd, &error) : nullptr;
    if (!gif && fd >= 0) close(fd);
    if (!gif) {
        GifFreeMapObject(map);
        return nullptr;
    }
    // Extension blocks, used below for looping and frame delays, belong to GIF89a. The version is
    // chosen first because the screen descriptor call writes the file header.
    EGifSetGifVersion(gif, true);
    bool ok = EGifPutScreenDesc(gif, width, height, 8, 0, map) != GIF_ERROR;
    GifFreeMapObject(map);
    // Loop forever: NETSCAPE2.0 sub-block 1 with a loop count of 0.
    static const GifByteType kApplication[11] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    static const GifByteType kLoop[3] = {1, 0, 0};
    ok = ok && EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) != GIF_ERROR &&
         EGifPutExtensionBlock(gif, sizeof kApplication, kApplication) != GIF_ERROR &&
         EGifPutExtensionBlock(gif, sizeof kLoop, kLoop) != GIF_ERROR && EGifPutExtensionTrailer(gif) != GIF_ERROR;
    // The first failed write skips the remaining ones through the && chain, so a write error and a
    // failed allocation share one cleanup path.
    auto *animation = ok ? new (std::nothrow) GifAnimation : nullptr;
    if (!animation) {
        EGifCloseFile(gif, &error);
        return nullptr;
    }
    animation->gif = gif;
    animation->width = width, animation->height = height;
    return animation;
}

bool gifAnimationAddFrame(GifAnimation *a, const codec::IndexedPicture &frame, int32_t delayHundredths) {
    if (!a || a->failed) return false;
    // These checks come before any output, so a refused frame leaves the animation usable.
    if (frame.palette.empty() || frame.palette.size() > 256 ||
        frame.indices.size() != size_t(a->width) * size_t(a->height) || delayHundredths < 0 || delayHundredths > 65535)
        return false;
    // Checked against the real palette size, not the padded table: with three colours index 3 is
    // refused although the table has four entries.
    for (uint8_t index : frame.indices)
        if (index >= frame.palette.size()) return false;
    // Zeroed because the table size is rounded up: five colours make giflib read eight entries,
    // the last three black.
    GifColorType colours[256] = {};
    for (size_t i = 0; i < frame.palette.size(); ++i)
        colours[i] = GifColorType{frame.palette[i].r, frame.palette[i].g, frame.palette[i].b};
    ColorMapObject *map = GifMakeMapObject(tableSize(frame.palette.size()), colours);
    if (!map) return false;
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = delayHundredths;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const size_t length = EGifGCBToExtension(&control, extension);
    // The graphics control extension applies to the image that follows it, so it has to be written
    // first.
    bool ok = EGifPutExtension(a->gif, GRAPHICS_EXT_FUNC_CODE, int(length), extension) != GIF_ERROR &&
              EGifPutImageDesc(a->gif, 0, 0, a->width, a->height, false, map) != GIF_ERROR;
    for (int32_t y = 0; y < a->height && ok; ++y)
        ok = EGifPutLine(a->gif, const_cast<GifPixelType *>(frame.indices.data() + size_t(y) * size_t(a->width)),
                         a->width) != GIF_ERROR;
    GifFreeMapObject(map);
    // The file may now end in the middle of a frame, so later frames are refused and closing
    // reports false.
    if (!ok) a->failed = true;
    return ok;
}

bool gifAnimationClose(GifAnimation *a) {
    if (!a) return false;
    int error = 0;
    bool ok = !a->failed;
    // Closing writes the GIF trailer and closes the descriptor. The handle is freed whatever the
    // outcome, so it must not be used after this call.
    if (EGifCloseFile(a->gif, &error) == GIF_ERROR) ok = false;
    delete a;
    return ok;
}

}  // namespace platform
