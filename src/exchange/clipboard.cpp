// Copying pictures to and pasting them from the desktop clipboard: the layer, a rectangle of it, a
// host buffer or a file go out as PNG and as a 32-bit bitmap; pastes land in the new-RGBA buffer,
// the current layer or the paint layer, resized and turned on the way when asked.
#include <cstring>
#include <memory>
#include <utility>

#include "brush/image_brush.h"
#include "core/canvas.h"
#include "core/mask_plane.h"
#include "core/picture_files.h"
#include "core/pixel_transfer.h"
#include "exchange/clipboard_read.h"
#include "exchange/image_files.h"
#include "exchange/new_rgba.h"
#include "exchange/paste_geometry.h"
#include "exchange/paste_pictures.h"
#include "imaging/layer_io.h"
#include "imaging/work_buffers.h"
#include "mask/mask_access.h"
#include "platform/clipboard.h"
#include "platform/clipboard_formats.h"
#include "platform/codecs/codec.h"
#include "platform/geometry.h"
#include "platform/overlay.h"
#include "pollux.h"
#include "support/error_texts.h"
#include "support/heap.h"
#include "support/last_error.h"

namespace {
// Moves pictures between the desktop clipboard and the engine, with the shared new-RGBA buffer as
// the staging place for pastes. Copies start from a snapshot of the layer, a host buffer or a
// decoded file, get the mask where asked, and are published as PNG and bitmap together. Pastes go
// through readClipboard, which fills the buffer; later steps resize, turn, merge or write that
// same buffer, and most exports release it at the end. The EX2 paste also keeps its finished
// picture in a cache that outlives the buffer.
NewRGBABuffer &newRGBA() { return exchangeState().newRGBA; }
void freeNewRGBA() { newRGBA().pixels.reset(); }
// Only the low 8 bits of a host flag count: 1 gives true, while 256 (0x100) gives false.
bool lowByte(int32_t flag) { return uint8_t(flag) != 0; }
// The mask counts only when it is switched on and its levels exist, so the mask functions are not
// called without levels.
bool maskEnabled() { return maskPlane().enabled && maskPlane().levels; }

// Puts the picture on the clipboard: the PNG keeps its alpha as it is, the bitmap carries
// `bitmapPixels` (the same picture after the alpha convention, or itself).
bool offer(const uint8_t *pngPixels, const uint8_t *bitmapPixels, int32_t width, int32_t height) {
    auto payload = std::make_shared<platform::ClipboardPayload>();
    payload->png = platform::encodeFastPNG(pngPixels, width, height);
    payload->bmp = platform::encodeDIB32(bitmapPixels, width, height);
    // Both encodings must succeed before anything is published, so a failed encode puts no
    // half-filled payload on the clipboard.
    if (payload->png.empty() || payload->bmp.empty()) return false;
    return platform::publishClipboard(std::move(payload));
}

// A picture that follows the alpha convention on the clipboard: the PNG from the picture as it
// was, the bitmap after the convention changed it in place.
bool offerWithConvention(uint8_t *pixels, int32_t width, int32_t height) {
    // The PNG has to be encoded first, because the convention below rewrites the same pixels in
    // place and the PNG must keep the original alpha. The caller's pixels are left in their
    // converted state.
    std::vector<uint8_t> png = platform::encodeFastPNG(pixels, width, height);
    if (png.empty()) return false;
    platform::applyOutgoingAlphaConvention(pixels, size_t(width) * size_t(height));
    auto payload = std::make_shared<platform::ClipboardPayload>();
    payload->png = std::move(png);
    payload->bmp = platform::encodeDIB32(pixels, width, height);
    if (payload->bmp.empty()) return false;
    return platform::publishClipboard(std::move(payload));
}

// The clipboard's picture into the new-RGBA buffer; false (buffer untouched) without one.
bool readClipboard() {
    platform::ClipboardPicture clip = platform::readClipboardPicture();
    if (clip.format == platform::ClipboardFormat::Nothing) return false;
    codec::Picture picture;
    // Our own banded PNGs inflate on several threads; any other picture goes to the file readers.
    const bool png = clip.format == platform::ClipboardFormat::PNG;
    // The fast decoder is tried first and the general PNG decoder only when it refuses the bytes.
    // Anything that is neither Nothing nor PNG is decoded as a bitmap.
    const bool decoded = png ? platform::decodeFastPNG(clip.bytes.data(), clip.bytes.size(), picture) ||
                                   codec::decodePNG(clip.bytes.data(), clip.bytes.size(), picture)
                             : codec::decodeBMP(clip.bytes.data(), clip.bytes.size(), picture);
    // The buffer's users count four bytes a pixel, so a picture with any other channel count is
    // refused here, before the buffer is replaced.
    if (!decoded || picture.channels != 4) return false;
    // Only the encoded bytes are dropped; clip.format is still needed for the test below.
    clip.bytes = {};
    // Only bitmaps go through the incoming convention; a PNG's alpha is taken as decoded.
    if (clip.format == platform::ClipboardFormat::BMP)
        platform::applyIncomingAlphaConvention(picture.pixels.get(), size_t(picture.width) * size_t(picture.height));
    return installNewRGBA(std::move(picture));
}

bool usableHostPicture(const uint8_t *data, int32_t width, int32_t height) {
    return data && codec::plausibleSize(width, height);
}

// The current layer as a canvas-sized RGBA32 snapshot in the tool source buffer, or null.
uint8_t *layerSnapshot() {
    // Null without a current layer that has pixels, with an empty canvas or when the work buffer
    // cannot grow. The result belongs to the shared work buffers: callers must not free it, and
    // the next use of toolSource32 overwrites it. Callers apply the mask to this copy rather than
    // to the layer.
    if (!currentLayerWithPixels() || canvas().width <= 0 || canvas().height <= 0) return nullptr;
    WorkBuffer &snapshot = workBuffers().toolSource32;
    if (!ensureWorkBuffer(snapshot, canvasBytes32())) return nullptr;
    fillFromCurrentLayer32(snapshot.get());
    return snapshot.get();
}

// Works in place on `data`: both the mask and the outgoing convention write to the caller's
// pixels. A null pointer or an implausible size ends the copy without a message.
void copyHostRect(uint8_t *data, int32_t x, int32_t y, int32_t width, int32_t height, bool applyMask) {
    if (!usableHostPicture(data, width, height)) return;
    // The mask rectangle has inclusive corners: x = 10 with width 5 covers columns 10 to 14. The
    // sum is made in 64 bits so that a large x cannot overflow before the 1 is taken off.
    if (applyMask && maskEnabled())
        applyMaskToAlphaRectRGBA32(data, width * 4, x, y, int32_t(int64_t(x) + width - 1),
                                   int32_t(int64_t(y) + height - 1));
    offerWithConvention(data, width, height);
}

// Steps 2 and 3 of the scaled pastes: the clipboard picture, fitted or resized.
bool readAndScale(int32_t width, int32_t height, bool smooth) {
    if (!readClipboard()) return false;
    NewRGBABuffer &picture = newRGBA();
    // A clipboard picture that already has the wanted size skips the resampler and keeps its exact
    // pixels.
    if (picture.width == width && picture.height == height) return true;
    return paste::resizePicture(picture, width, height, smooth);
}

// Stores a copy, since the caller goes on to merge and then free the buffer. The old entry is
// dropped before the new block is requested, so a failure leaves an empty cache instead of a
// picture under the wrong key. The paste ignores the result and carries on without a cache.
bool putPasteCache(const NewRGBABuffer &picture, int32_t size, int32_t angle, int32_t smooth) {
    return guarded(error_text::x_PutClipEX2Cache, false, [&] {
        PasteCache &cache = exchangeState().pasteCache;
        cache.pixels.reset();
        cache.width = cache.height = 0;
        const size_t bytes = size_t(picture.width) * size_t(picture.height) * 4;
        HeapArray<uint8_t> block = x_NewCharUndoReduce(bytes);
        if (!block || !picture.pixels) return false;
        std::memcpy(block.get(), picture.pixels.get(), bytes);
        cache.pixels = std::move(block);
        cache.width = picture.width;
        cache.height = picture.height;
        cache.size = size, cache.angle = angle, cache.smooth = smooth;
        return true;
    });
}

// A hit needs the same size, angle and smooth value; the flags are compared as given, so 1 and 2
// miss each other although both mean smooth. The clipboard itself is not part of the key. The
// pixels are copied out, so freeing the new-RGBA buffer after a paste leaves the cache intact.
bool getPasteCache(int32_t size, int32_t angle, int32_t smooth) {
    return guarded(error_text::x_GetClipEX2Cache, false, [&] {
        const PasteCache &cache = exchangeState().pasteCache;
        if (!cache.pixels || cache.size != size || cache.angle != angle || cache.smooth != smooth) return false;
        const size_t bytes = size_t(cache.width) * size_t(cache.height) * 4;
        HeapArray<uint8_t> block = x_NewCharUndoReduce(bytes);
        // The buffer is replaced only once the copy exists, so a failed allocation leaves its
        // earlier picture in place.
        if (!block) return false;
        std::memcpy(block.get(), cache.pixels.get(), bytes);
        NewRGBABuffer &picture = newRGBA();
        picture.pixels = std::move(block);
        picture.width = cache.width;
        picture.height = cache.height;
        return true;
    });
}

// The brush pastes' square: the clipboard picture fitted to size and centred in a
// transparent size x size picture, left in the new-RGBA buffer.
bool clipboardSquare(int32_t size, int32_t angle, bool turn) {
    // The size is checked before the clipboard is read, so a bad size leaves the buffer untouched.
    // A failure in a later step can leave a partly processed picture there, which is why the
    // callers free the buffer on both outcomes.
    if (size <= 0 || size > codec::kMaxPictureSide || !readClipboard()) return false;
    NewRGBABuffer &picture = newRGBA();
    // The resampler weighs colour by alpha, which is what premultiplying around it would give.
    if (!paste::fitPictureForBrush(picture, size)) return false;
    if (turn && paste::turnsPicture(angle) && !paste::rotatePicture(picture, angle, true)) return false;
    if (turn) {
        // An opaque drawing: its shape comes from brightness, dark areas solid.
        const size_t n = size_t(picture.width) * size_t(picture.height);
        uint8_t *p = picture.pixels.get();
        bool opaque = true;
        // The scan stops at the first pixel whose alpha is not 255; a single such pixel means the
        // picture keeps its own alpha as its shape.
        for (size_t i = 0; i < n && opaque; ++i) opaque = p[4 * i + 3] == 255;
        // Alpha becomes 255 minus the mean of the three colours: (30, 60, 90) has mean 60 and
        // gives 195, black gives 255 and white gives 0.
        if (opaque)
            for (size_t i = 0; i < n; ++i, p += 4) p[3] = uint8_t(255 - (uint32_t(p[0]) + p[1] + p[2]) / 3);
    }
    return paste::centreInSquare(picture, size);
}
}  // namespace

// Gives other units access to the file-local reader. On success the picture stays in the new-RGBA
// buffer, and releasing it is left to the caller.
bool readClipboardIntoNewRGBA() { return readClipboard(); }

// ---- Copying --------------------------------------------------------------------------------------

extern "C" PLX_API void PLX_ToClipboard(int32_t applyMaskFlag) {
    guarded(error_text::ToClipboard, [&] {
        uint8_t *snapshot = layerSnapshot();
        if (!snapshot) return;
        if (lowByte(applyMaskFlag) && maskEnabled()) applyMaskToAlphaRGBA32(snapshot);
        // The same pixels serve both formats, so the outgoing alpha convention is not applied
        // here, unlike in the rectangle copies.
        offer(snapshot, snapshot, canvas().width, canvas().height);
    });
}

extern "C" PLX_API void PLX_ToClipboardRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    guarded(error_text::ToClipBoardRect, [&] {
        // The picture is |x1 - x2| x |y1 - y2|, read from the rectangle whichever way round it was given.
        const int64_t left = std::min(x1, x2), top = std::min(y1, y2);
        // The far edge is exclusive: x1 = 10 and x2 = 4 give left 4 and width 6, columns 4 to 9.
        // Equal coordinates give an empty rectangle and no copy. The 64-bit difference holds even
        // for corners at opposite ends of the int32 range.
        const int64_t width = int64_t(std::max(x1, x2)) - left, height = int64_t(std::max(y1, y2)) - top;
        if (width <= 0 || height <= 0 || !codec::plausibleSize(width, height)) return;
        const int64_t visibleLeft = std::max<int64_t>(left, 0), visibleTop = std::max<int64_t>(top, 0);
        const int64_t visibleRight = std::min<int64_t>(left + width, canvas().width);
        const int64_t visibleBottom = std::min<int64_t>(top + height, canvas().height);
        // A rectangle wholly off the canvas stops here, before a snapshot is made. Passing the
        // test also means left + width is above 0, so -left is less than width and fits the int32
        // offsets below. With left = -5, width 20 and a canvas 100 wide, columns 0 to 14 are
        // visible.
        if (visibleLeft >= visibleRight || visibleTop >= visibleBottom) return;
        uint8_t *snapshot = layerSnapshot();
        if (!snapshot) return;
        // There is no flag for the mask in this export: an enabled mask is applied whenever the
        // rectangle is copied.
        if (maskEnabled()) applyMaskToAlphaRGBA32(snapshot);
        const size_t bytes = size_t(width) * size_t(height) * 4;
        HeapArray<uint8_t> picture = x_NewCharUndoReduce(bytes);
        if (!picture) return;
        // The block must be cleared because the overlay covers only the part shared with the
        // canvas. The canvas is placed at (-left, -top), so with left = 30 its column 30 lands in
        // column 0 of the picture.
        std::memset(picture.get(), 0, bytes);
        // Parts of the rectangle beyond the canvas stay transparent.
        platform::overlayImage(picture.get(), int32_t(width), int32_t(height), size_t(width) * 4, snapshot,
                               canvas().width, canvas().height, size_t(canvas().width) * 4, int32_t(-left),
                               int32_t(-top), 4);
        offerWithConvention(picture.get(), int32_t(width), int32_t(height));
    });
}

extern "C" PLX_API void PLX_RGBA32ToClipboardRect(uint8_t *data, int32_t x, int32_t y, int32_t width, int32_t height,
                                                  int32_t applyMaskFlag) {
    guarded(error_text::RGBA32ToClipboardRect,
            [&] { copyHostRect(data, x, y, width, height, lowByte(applyMaskFlag)); });
}

extern "C" PLX_API void PLX_ToClipboardFromFile(const char *path) {
    guarded(error_text::ToClipboardFromFile, [&] {
        codec::Picture picture;
        if (!path || readCanvasPictureFile(path, picture) != codec::ReadResult::Read) return;
        // The file's picture takes the place of whatever the new-RGBA buffer held, and the buffer
        // is emptied again after the copy.
        if (!installNewRGBA(std::move(picture))) return;
        NewRGBABuffer &b = newRGBA();
        // With the mask turned off the position is not used, hence the zeros.
        copyHostRect(b.pixels.get(), 0, 0, b.width, b.height, false);
        freeNewRGBA();
    });
}

extern "C" PLX_API void PLX_ClipboardFlip(int32_t direction) {
    guarded(error_text::ClipBoardHFlip, [&] {
        if (!readClipboard()) return;
        NewRGBABuffer &b = newRGBA();
        const size_t rowBytes = size_t(b.width) * 4;
        // Only 1 flips horizontally; any other value flips vertically.
        if (direction == 1)
            platform::flipImageHorizontal(b.pixels.get(), b.width, b.height, rowBytes, 4);
        else
            platform::flipImageVertical(b.pixels.get(), b.width, b.height, rowBytes);
        // The flipped picture goes out as it is in both formats, without the outgoing convention.
        offer(b.pixels.get(), b.pixels.get(), b.width, b.height);
        freeNewRGBA();
    });
}

// ---- Pasting --------------------------------------------------------------------------------------

extern "C" PLX_API int32_t PLX_FromClipboard(void) {
    // On success the picture stays in the new-RGBA buffer for the host to fetch; this call does
    // not free it.
    return guarded(error_text::FromClipBoard, 0, [] { return readClipboard() ? 1 : 0; });
}

extern "C" PLX_API int32_t PLX_FromClipboardInto(int32_t x, int32_t y, int32_t centerFlag) {
    return guarded(error_text::FromClipBoardInto, 0, [&] {
        if (!readClipboard()) return 0;
        NewRGBABuffer &b = newRGBA();
        // Centring needs exactly 1, unlike the flags read through lowByte; other values paste at x
        // and y as given.
        if (centerFlag == 1) paste::centreOn(x, y, b.width, b.height);
        const bool done = paste::compositeIntoCurrentLayer(b, x, y);
        freeNewRGBA();
        return done ? 1 : 0;
    });
}

// Scales the clipboard picture so that its longer side follows targetSize, turns it, then merges
// it. The scaled and turned picture is cached, so repeated pastes with the same size, angle and
// smoothing skip reading and resampling. A hit does not look at the clipboard: after its content
// changes, PLX_ClearClipEX2Cache has to be called before the same settings show the new picture.
extern "C" PLX_API int32_t PLX_FromClipboardIntoEX2(int32_t x, int32_t y, int32_t targetSize, int32_t angle,
                                                    int32_t centerFlag, int32_t smoothFlag, int32_t opacity,
                                                    int32_t toPaintLayerFlag, int32_t applyMaskFlag) {
    guarded(error_text::FromClipBoardIntoEX, [&] {
        NewRGBABuffer &b = newRGBA();
        if (!getPasteCache(targetSize, angle, smoothFlag)) {
            if (!readClipboard()) return;
            const bool smooth = smoothFlag != 0;
            const paste::Size size = paste::fitLongerSide(b.width, b.height, targetSize);
            if ((size.width != b.width || size.height != b.height) &&
                !paste::resizePicture(b, size.width, size.height, smooth)) {
                // The buffer already holds the clipboard picture at this point, so it is released
                // on failure rather than left for the host to find.
                freeNewRGBA();
                return;
            }
            if (paste::turnsPicture(angle) && !paste::rotatePicture(b, angle, smooth)) {
                freeNewRGBA();
                return;
            }
            // Stored after scaling and turning but before placing and merging, so position,
            // opacity, target layer and mask can differ between pastes that share one cached
            // picture.
            putPasteCache(b, targetSize, angle, smoothFlag);
        }
        // Centring has to wait until here because turning can change the width and height it works
        // from.
        if (centerFlag == 1) paste::centreOn(x, y, b.width, b.height);
        paste::mergeOntoCanvas(b, x, y, opacity, lowByte(toPaintLayerFlag), lowByte(applyMaskFlag));
        freeNewRGBA();
    });
    // The result is 0 whether or not anything was pasted, so it tells the host nothing about
    // success.
    return 0;
}

extern "C" PLX_API int32_t PLX_FromClipboardWarpSize(int32_t x, int32_t y, int32_t width, int32_t height,
                                                     int32_t smoothFlag, int32_t opacity, int32_t toPaintLayerFlag,
                                                     int32_t applyMaskFlag) {
    guarded(error_text::FromClipBoardWarpSize, [&] {
        // Zero and negative sides become 1, so a size of 0 x 50 pastes as 1 x 50. Sizes that are
        // too large are refused by the check below, before the clipboard is read.
        width = std::max(width, 1);
        height = std::max(height, 1);
        if (!codec::plausibleSize(width, height)) return;
        // The picture is stretched to exactly width x height without keeping its proportions, and
        // the EX2 cache is neither read nor filled.
        if (readAndScale(width, height, smoothFlag != 0))
            paste::mergeOntoCanvas(newRGBA(), x, y, opacity, lowByte(toPaintLayerFlag), lowByte(applyMaskFlag));
        freeNewRGBA();
    });
    return 0;
}

extern "C" PLX_API void PLX_ClearClipEX2Cache(void) {
    guarded(error_text::ClearClipEX2Cache, [] {
        PasteCache &cache = exchangeState().pasteCache;
        // Missing pixels are what make the next lookup miss; the zeroed settings alone could still
        // match a request made with zeros.
        cache.pixels.reset();
        cache.width = cache.height = 0;
        cache.size = cache.angle = cache.smooth = 0;
    });
}

extern "C" PLX_API void PLX_FromClipboardToFile(const char *path, const char *extension, int32_t dpi) {
    guarded(error_text::FromClipboardToFile, [&] {
        if (!readClipboard()) return;
        const NewRGBABuffer &b = newRGBA();
        files::writeRGBA32File(b.pixels.get(), b.width, b.height, path, extension, dpi);
        freeNewRGBA();
    });
}

extern "C" PLX_API void PLX_FromClipboardToImageBrush(int32_t size) {
    // The square is made as for the brush file, then loaded as the image brush.
    guarded(error_text::FromClipBoardToImageBrush, [&] {
        // No turning is asked for, so the angle is unused and an opaque picture keeps its alpha
        // instead of taking its shape from brightness.
        if (clipboardSquare(size, 0, false)) {
            const NewRGBABuffer &b = newRGBA();
            // Only running out of memory sets the error text here; other outcomes of loading the
            // brush pass without one.
            if (loadImageBrushRGBA32(b.pixels.get(), b.width, b.height) == Outcome::NoMemory)
                setLastError(error_text::FromClipBoardToImageBrush);
        }
        // Runs after failures too, since clipboardSquare can fail when the buffer is already
        // filled.
        freeNewRGBA();
    });
}

extern "C" PLX_API void PLX_FromClipboardToImageBrushFile(const char *path, int32_t size) {
    guarded(error_text::PLX_FromClipboardToImageBrushFile, [&] {
        if (clipboardSquare(size, 0, false)) {
            const NewRGBABuffer &b = newRGBA();
            // The extension and the 300 dpi are fixed, whatever the name in `path` ends with.
            files::writeRGBA32File(b.pixels.get(), b.width, b.height, path, ".png", 300);
        }
        freeNewRGBA();
    });
}

extern "C" PLX_API void PLX_FromClipboardToShapeFile(const char *path, int32_t size, int32_t angle) {
    guarded(error_text::PLX_FromClipboardToShapeFile, [&] {
        // Turning is on here, so the angle applies and an opaque drawing gets its coverage from
        // brightness before the square is made.
        if (clipboardSquare(size, angle, true)) {
            NewRGBABuffer &b = newRGBA();
            // Coverage becomes an opaque grey picture.
            uint8_t *p = b.pixels.get();
            // Alpha is copied into the three colours before it is set to 255, and that order
            // matters: coverage 195 becomes (195, 195, 195, 255), while the transparent surround
            // becomes opaque black.
            for (size_t i = 0, n = size_t(b.width) * size_t(b.height); i < n; ++i, p += 4)
                p[0] = p[1] = p[2] = p[3], p[3] = 255;
            files::writeRGBA32File(b.pixels.get(), b.width, b.height, path, ".png", 300);
        }
        freeNewRGBA();
    });
}
