/*
 * Copies the root window of the default screen into an RGBA picture. captureScreen takes the
 * channel masks from the default visual, tries captureShared if the caller allows it, and falls
 * back on capturePlain. Both get an XImage, add its pixel size and byte order to the masks, and
 * let convertByMasks write the picture. X reports many failures only later, so the shared path
 * clears the pending error, sends its request, synchronises and then looks at the error again.
 */
#include "platform/screen_capture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include "platform/x11_connection.h"
#include "support/parallel_rows.h"

namespace platform {
namespace {
// One colour channel inside a pixel: its mask, the position of the lowest set bit and the length
// of the run of ones from there. A zero mask leaves bits at 0, which extract turns into a channel
// value of 0.
struct ChannelMask {
    uint32_t mask = 0;
    int shift = 0;
    int bits = 0;
};

// Counts zeros up to the first set bit, then the ones that follow: the mask 0x07E0 gives shift 5
// and bits 6.
ChannelMask channelOf(uint32_t mask) {
    ChannelMask c{mask, 0, 0};
    // Without a set bit the first loop below would never stop at a valid shift.
    if (!mask) return c;
    while (!((mask >> c.shift) & 1)) ++c.shift;
    while (c.shift + c.bits < 32 && ((mask >> (c.shift + c.bits)) & 1)) ++c.bits;
    return c;
}

// Channels wider than 8 bits keep their top eight, so 1023 of 10 bits becomes 1023 >> 2 = 255. A
// 5-bit 16 becomes 16 * 255 / 31 = 131.
inline uint8_t extract(uint32_t value, const ChannelMask &c) {
    if (!c.bits) return 0;
    const uint32_t v = (value & c.mask) >> c.shift;
    if (c.bits >= 8) return uint8_t(v >> (c.bits - 8));
    // Fewer than 8 bits: spread over the byte so that the largest value becomes 255.
    return uint8_t(v * 255 / ((1u << c.bits) - 1));
}

// Builds the value byte by byte, so neither the alignment of p nor the byte order of this machine
// matters. The bytes 34 12 (hexadecimal) read as 0x3412 with msb set and as 0x1234 without.
inline uint32_t readPixel(const uint8_t *p, int bytes, bool msb) {
    uint32_t v = 0;
    if (msb)
        for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
    else
        for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

// Owns the image header, the local mapping and the server's attachment. The destructor undoes just
// the steps that captureShared had reached, which is why that function can return at any point.
struct SharedImage {
    Display *display = nullptr;
    XImage *image = nullptr;
    XShmSegmentInfo info{};
    bool attached = false;

    ~SharedImage() {
        if (attached && !desktopDisplayBroken(display)) {
            XShmDetach(display, &info);
            // Waits until the server has handled the detach before the mapping is removed below.
            XSync(display, False);
        }
        if (image) {
            image->data = nullptr;  // the segment is not the image's own memory
            XDestroyImage(image);
        }
        // shmat reports failure as -1 rather than null, and neither value is a mapping to detach.
        if (info.shmaddr && info.shmaddr != reinterpret_cast<char *>(-1)) shmdt(info.shmaddr);
    }
};

// Lets the server write the screen straight into memory shared with this process. Any failure
// returns false, and captureScreen then tries the plain request.
bool captureShared(Display *d, Window root, Visual *visual, int depth, int width, int height, codec::Picture &out,
                   const PixelLayout &base) {
    int major = 0, minor = 0;
    Bool pixmaps = False;
    if (!XShmQueryVersion(d, &major, &minor, &pixmaps)) return false;
    SharedImage shared;
    shared.display = d;
    shared.image =
        XShmCreateImage(d, visual, unsigned(depth), ZPixmap, nullptr, &shared.info, unsigned(width), unsigned(height));
    if (!shared.image) return false;
    // The row length comes from the image, since rows may be padded beyond width times pixel size.
    const size_t bytes = size_t(shared.image->bytes_per_line) * size_t(height);
    shared.info.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (shared.info.shmid < 0) return false;
    shared.info.shmaddr = static_cast<char *>(shmat(shared.info.shmid, nullptr, 0));
    // Marked for removal at once: it goes away with the last detach, even if this process dies.
    shmctl(shared.info.shmid, IPC_RMID, nullptr);
    if (shared.info.shmaddr == reinterpret_cast<char *>(-1)) return false;
    shared.image->data = shared.info.shmaddr;
    shared.info.readOnly = False;
    // Discards an error left by earlier requests, so that the check after XSync speaks for the
    // attach.
    takeDesktopDisplayError(d);
    if (!XShmAttach(d, &shared.info)) return false;
    // XShmAttach only queues the request; a refusal, as from a server on another machine, shows up
    // after this round trip.
    XSync(d, False);
    if (takeDesktopDisplayError(d) != 0 || desktopDisplayBroken(d)) return false;
    // Set only once the server has accepted the segment, so the destructor never detaches one it
    // refused.
    shared.attached = true;
    if (!XShmGetImage(d, root, shared.image, 0, 0, AllPlanes)) return false;
    XSync(d, False);
    if (takeDesktopDisplayError(d) != 0) return false;
    PixelLayout layout = base;
    layout.bitsPerPixel = shared.image->bits_per_pixel;
    layout.mostSignificantFirst = shared.image->byte_order == MSBFirst;
    if (!codec::allocatePicture(out, width, height, 4)) return false;
    return convertByMasks(reinterpret_cast<const uint8_t *>(shared.image->data), size_t(shared.image->bytes_per_line),
                          width, height, layout, out.pixels.get());
}

// The image and its data are allocated by Xlib here, and XDestroyImage frees both.
bool capturePlain(Display *d, Window root, int width, int height, codec::Picture &out, const PixelLayout &base) {
    takeDesktopDisplayError(d);
    XImage *image = XGetImage(d, root, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!image) return false;
    PixelLayout layout = base;
    layout.bitsPerPixel = image->bits_per_pixel;
    layout.mostSignificantFirst = image->byte_order == MSBFirst;
    // Conversion runs only if the allocation succeeded. The result is kept rather than returned so
    // that the image is destroyed either way.
    bool ok = codec::allocatePicture(out, width, height, 4) &&
              convertByMasks(reinterpret_cast<const uint8_t *>(image->data), size_t(image->bytes_per_line), width,
                             height, layout, out.pixels.get());
    XDestroyImage(image);
    return ok;
}
}  // namespace

bool convertByMasks(const uint8_t *image, size_t rowBytes, int32_t width, int32_t height, const PixelLayout &layout,
                    uint8_t *rgba) {
    const int bits = layout.bitsPerPixel;
    if (!image || !rgba || width <= 0 || height <= 0) return false;
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    const int bytes = bits / 8;
    // Rows may be longer than their pixels but not shorter: 1920 pixels of 32 bits need at least
    // 7680 bytes.
    if (rowBytes < size_t(width) * size_t(bytes)) return false;
    const ChannelMask r = channelOf(layout.redMask), g = channelOf(layout.greenMask), b = channelOf(layout.blueMask);
    const bool msb = layout.mostSignificantFirst;
    // Each row reads and writes at offsets computed from y alone, so rows can be converted in any
    // order or in parallel.
    forEachRow(height, aboveParallelPixelThreshold(width, height), [&](int32_t y) noexcept {
        const uint8_t *p = image + size_t(y) * rowBytes;
        uint8_t *o = rgba + size_t(y) * size_t(width) * 4;
        for (int32_t x = 0; x < width; ++x, p += bytes, o += 4) {
            const uint32_t v = readPixel(p, bytes, msb);
            o[0] = extract(v, r), o[1] = extract(v, g), o[2] = extract(v, b), o[3] = 255;
        }
    });
    return true;
}

bool captureScreen(codec::Picture &out, CaptureMethod &method, bool allowSharedMemory) {
    // Both outputs are reset first, so a return without a display already leaves Failed and an
    // empty picture.
    method = CaptureMethod::Failed;
    out = codec::Picture{};
    Display *d = openDesktopDisplay();
    if (!d) return false;
    const int screen = DefaultScreen(d);
    const Window root = RootWindow(d, screen);
    Visual *visual = DefaultVisual(d, screen);
    const int depth = DefaultDepth(d, screen);
    const int width = DisplayWidth(d, screen), height = DisplayHeight(d, screen);
    bool ok = false;
    // Only true-colour visuals carry their colours in masks; others are refused.
    if (visual && (visual->c_class == TrueColor || visual->c_class == DirectColor) &&
        codec::plausibleSize(width, height)) {
        PixelLayout layout;
        layout.redMask = uint32_t(visual->red_mask);
        layout.greenMask = uint32_t(visual->green_mask);
        layout.blueMask = uint32_t(visual->blue_mask);
        if (allowSharedMemory && captureShared(d, root, visual, depth, width, height, out, layout)) {
            method = CaptureMethod::SharedMemory;
            ok = true;
        } else if (!desktopDisplayBroken(d) && capturePlain(d, root, width, height, out, layout)) {
            method = CaptureMethod::PlainRequest;
            ok = true;
        }
    }
    closeDesktopDisplay(d);
    // An attempt can fail after it has allocated the picture, so whatever it left is dropped here.
    if (!ok) out = codec::Picture{};
    return ok;
}

}  // namespace platform
