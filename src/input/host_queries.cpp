// The host's small services: the three-point curve, window colours and frame metrics, the host
// window's position and repainting, memory figures, the engine directory, whether a compositing
// manager runs, a stronger blur of a host buffer and the point-to-point warp.
#include <dlfcn.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/canvas.h"
#include "core/pixel_transfer.h"
#include "history/undo_store.h"
#include "imaging/work_buffers.h"
#include "input/host_state.h"
#include "platform/gaussian_blur.h"
#include "platform/host_desktop.h"
#include "platform/memory_status.h"
#include "platform/push_warp.h"
#include "pollux.h"
#include "support/error_texts.h"
#include "support/heap.h"
#include "support/last_error.h"

// Answers the host's small requests, with the exported calls running their work inside guarded
// under an error text of their own. What must last between calls sits in the single HostState made
// here on first use: PLX_CalcSpline3 stores a curve that the count and coordinate getters then
// read, so it has to run before them, and PLX_GetDirInfo returns a pointer into the same object.
// Window and memory requests mostly go to the platform layer, while colours and frame sizes are
// constants. The two picture calls work on a host buffer and on the shared work buffers, the warp
// ending in the current layer.
HostState &hostState() {
    static HostState state;
    return state;
}

void computeSpline3(SplineState &spline, const double (&points)[3][3]) {
    std::memcpy(spline.control, points, sizeof spline.control);
    // Middle control of the quadratic that passes through points[1] at t = 1/2.
    double middle[3];
    // At t = 1/2 the curve is a quarter of each end plus half the middle control; solving that for
    // the control gives this line. For x values 0, 10 and 40 the control is 20 - 20 = 0, and the
    // curve's midpoint is 0.25 x 40 = 10, as asked.
    for (int k = 0; k < 3; ++k) middle[k] = 2.0 * points[1][k] - 0.5 * (points[0][k] + points[2][k]);
    for (int32_t i = 0; i < kSplinePoints; ++i) {
        // Dividing by one less than the number of points makes t run from 0 to 1 with both ends
        // included.
        const double t = double(i) / (kSplinePoints - 1), u = 1.0 - t;
        double v[3];
        for (int k = 0; k < 3; ++k) v[k] = u * u * points[0][k] + 2.0 * u * t * middle[k] + t * t * points[2][k];
        spline.x[i] = v[0], spline.y[i] = v[1], spline.z[i] = v[2];
    }
    // The ends are the control points exactly, whatever the rounding of the sums.
    spline.x[0] = points[0][0], spline.y[0] = points[0][1];
    // The getters cut off fractions, so an end of 100 that came out as 99.9999 would be read as
    // 99.
    spline.x[kSplinePoints - 1] = points[2][0], spline.y[kSplinePoints - 1] = points[2][1];
    // A count of 0 tells the getters that no curve has been computed yet.
    spline.count = kSplinePoints;
}

namespace {
SplineState &spline() { return hostState().spline; }

// A Linux desktop has no system metrics; these are the values of a classic 96 dpi desktop, with the
// padded border that newer desktops add to each.
constexpr int32_t kCaption = 23, kSmallCaption = 17, kDialogFrame = 3, kSizingFrame = 4, kPaddedBorder = 4;
// The three colour bytes are equal in each value, so it makes no difference whether the host reads
// red or blue first.
constexpr int32_t kButtonFace = 0x00F0F0F0, kButtonText = 0x00000000;

// Whole units of 1048576 bytes, rounded down: 8589934592 bytes give 8192. The cap is the largest
// int32_t, so a very large figure cannot come out negative.
int32_t megabytes(uint64_t bytes) { return int32_t(std::min<uint64_t>(bytes >> 20, 0x7FFFFFFF)); }

// When the query has no answer, a default-made record stands in, so the callers need no failure
// path of their own.
platform::MemoryStatus memory() { return platform::queryMemoryStatus().value_or(platform::MemoryStatus{}); }

// The process's address space: the address-space limit when one is set, else the 47-bit user space
// of x86-64; in use is what /proc/self/status calls VmSize.
uint64_t totalAddressSpace() {
    rlimit limit{};
    const uint64_t user = uint64_t(1) << 47;
    // An unlimited setting is passed over, and a limit above the 47-bit space is cut down to it,
    // so the total is never larger than a process can address.
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        return std::min<uint64_t>(limit.rlim_cur, user);
    return user;
}

// The figure in the file is in kB, hence the factor 1024; strtoull skips the blanks after the
// label. If the file cannot be read or has no such line the result is 0, and the whole address
// space then counts as available.
uint64_t usedAddressSpace() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmSize:", 0) == 0) return uint64_t(std::strtoull(line.c_str() + 7, nullptr, 10)) * 1024;
    return 0;
}
}  // namespace

// ---- The curve ------------------------------------------------------------------------------------

extern "C" PLX_API void PLX_CalcSpline3(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3,
                                        int32_t ignored) {
    guarded(error_text::CalcSpline3, [&] {
        (void)ignored;
        // Coordinates are taken as unsigned, so -1 enters as 4294967295. The third component stays
        // 0 because this call describes a flat curve.
        const double points[3][3] = {{double(uint32_t(x1)), double(uint32_t(y1)), 0},
                                     {double(uint32_t(x2)), double(uint32_t(y2)), 0},
                                     {double(uint32_t(x3)), double(uint32_t(y3)), 0}};
        computeSpline3(spline(), points);
    });
}

extern "C" PLX_API int32_t PLX_GetSplinePointCount(void) {
    return guarded(error_text::GetSplinePointCount, int32_t(0), [&]() -> int32_t { return spline().count; });
}

extern "C" PLX_API int32_t PLX_GetSplinePointX(int32_t index) {
    return guarded(error_text::GetSplinePointX, int32_t(0), [&]() -> int32_t {
        const SplineState &s = spline();
        // This test must come before the clamp, because with no points the count minus one would
        // wrap to the largest unsigned value and limit nothing.
        if (s.count == 0) return 0;
        // Taken as unsigned, a negative index becomes very large, so it yields the last point just
        // as an index past the end does.
        const uint32_t i = std::min(uint32_t(index), uint32_t(s.count - 1));
        // The step through int64_t holds values above the int32_t range, which a direct conversion
        // from double could not. An end point given as -1 and stored as 4294967295 comes back as
        // -1.
        return int32_t(int64_t(s.x[i]));
    });
}

extern "C" PLX_API int32_t PLX_GetSplinePointY(int32_t index) {
    return guarded(error_text::GetSplinePointY, int32_t(0), [&]() -> int32_t {
        const SplineState &s = spline();
        if (s.count == 0) return 0;
        // The same clamp as for x, so one index always reads both coordinates of the same point.
        const uint32_t i = std::min(uint32_t(index), uint32_t(s.count - 1));
        return int32_t(int64_t(s.y[i]));
    });
}

// ---- Window colours and metrics ---------------------------------------------------------------------

extern "C" PLX_API int32_t PLX_GetWindowBackgroundColor(void) {
    return guarded(error_text::GetWindowBackgroundColor, int32_t(0), [&]() -> int32_t { return kButtonFace; });
}
extern "C" PLX_API int32_t PLX_GetWindowTextColor(void) {
    return guarded(error_text::GetWindowTextColor, int32_t(0), [&]() -> int32_t { return kButtonText; });
}
extern "C" PLX_API int32_t PLX_GetWindowCaptionSize(void) {
    // 23 + 4 = 27 pixels; the small caption gives 21, the fixed frame 7 and the sizing frame 8.
    return guarded(error_text::GetWindowCaptionSize, int32_t(0), [&]() -> int32_t { return kCaption + kPaddedBorder; });
}
extern "C" PLX_API int32_t PLX_GetWindowSmallCaptionSize(void) {
    return guarded(error_text::GetWindowSmallCaptionSize, int32_t(0),
                   [&]() -> int32_t { return kSmallCaption + kPaddedBorder; });
}
extern "C" PLX_API int32_t PLX_GetWindowFixedFrameSize(void) {
    return guarded(error_text::GetWindowFixedFrameSize, int32_t(0),
                   [&]() -> int32_t { return kDialogFrame + kPaddedBorder; });
}
extern "C" PLX_API int32_t PLX_GetWindowSizedFrameSize(void) {
    return guarded(error_text::GetWindowSizedFrameSize, int32_t(0),
                   [&]() -> int32_t { return kSizingFrame + kPaddedBorder; });
}

// ---- The host window ------------------------------------------------------------------------------

extern "C" PLX_API int32_t PLX_SetWindowBasePos(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return guarded(error_text::SetWindowBasePos, 0, [&] {
        // The normal rectangle (left, top, right - 1, bottom - 1).
        const int64_t width = int64_t(right) - 1 - left, height = int64_t(bottom) - 1 - top;
        // The sizes are worked out in 64 bits so that extreme edges cannot overflow the
        // subtraction. Left 100 and right 901 give a width of 800; a side above 65535 is refused
        // with 0 and the window is not moved.
        if (width > 65535 || height > 65535) return 0;
        return platform::moveWindowNormalPosition(canvas().hostWindow, left, top, int32_t(width), int32_t(height)) ? 1
                                                                                                                   : 0;
    });
}

extern "C" PLX_API int32_t PLX_SetWindowRedraw(void *window, int32_t on) {
    // X has no redraw switch: while it is off, the engine holds back its own repaints of the window
    // and does the last one when it is switched on. The message's own answer is 0.
    return guarded(error_text::SetWindowRedraw, 0, [&] {
        // Only the low byte of the flag counts, so 256 means off.
        platform::setWindowRedraw(window, uint8_t(on) != 0);
        return 0;
    });
}

extern "C" PLX_API int32_t PLX_RedrawWindow(void *window) {
    return guarded(error_text::RedrawWindow, 0, [&] { return platform::redrawWindow(window) ? 1 : 0; });
}

// ---- Memory and the system --------------------------------------------------------------------------

extern "C" PLX_API int32_t PLX_GetTotalPhyMemory(void) {
    return guarded(error_text::GetTotalPhyMemory, int32_t(0),
                   [&]() -> int32_t { return megabytes(memory().totalPhysicalBytes); });
}
extern "C" PLX_API int32_t PLX_GetAvailPhyMemory(void) {
    return guarded(error_text::GetAvailPhyMemory, int32_t(0),
                   [&]() -> int32_t { return megabytes(memory().availablePhysicalBytes); });
}
extern "C" PLX_API int32_t PLX_GetTotalPgMemory(void) {
    return guarded(error_text::GetTotalPgMemory, int32_t(0),
                   [&]() -> int32_t { return megabytes(memory().totalPageFileBytes); });
}
extern "C" PLX_API int32_t PLX_GetAvailPgMemory(void) {
    return guarded(error_text::GetAvailPgMemory, int32_t(0),
                   [&]() -> int32_t { return megabytes(memory().availablePageFileBytes); });
}
extern "C" PLX_API int32_t PLX_GetTotalVirMemory(void) {
    return guarded(error_text::GetTotalVirMemory, int32_t(0),
                   [&]() -> int32_t { return megabytes(totalAddressSpace()); });
}
extern "C" PLX_API int32_t PLX_GetAvailVirMemory(void) {
    return guarded(error_text::GetAvailVirMemory, int32_t(0), [&]() -> int32_t {
        // The limit and the usage are read separately, and a limit can lie below what is already
        // in use. The comparison returns 0 then, where the unsigned subtraction would wrap to a
        // huge figure.
        const uint64_t total = totalAddressSpace(), used = usedAddressSpace();
        return megabytes(used < total ? total - used : 0);
    });
}

// The returned text belongs to the engine and must not be freed by the host; the next call clears
// and rewrites it.
extern "C" PLX_API const char *PLX_GetDirInfo(void) {
    return guarded(error_text::GetDirInfo, static_cast<const char *>(nullptr), [&]() -> const char * {
        // The directory that holds the engine's own module: a real directory on every system.
        char *buffer = hostState().directory;
        // Clearing first makes every early exit return an empty string, and it supplies the end of
        // the string, since the copy below brings no terminator.
        std::memset(buffer, 0, sizeof hostState().directory);
        Dl_info info{};
        // dladdr finds the loaded module that contains this function's own address, so the answer
        // follows the engine's library and not the host program.
        if (!dladdr(reinterpret_cast<void *>(&PLX_GetDirInfo), &info) || !info.dli_fname) return buffer;
        std::string path = info.dli_fname;
        const size_t slash = path.rfind('/');
        // A path of /opt/app/lib.so gives /opt/app, /lib.so gives the root, and a bare lib.so
        // gives the current directory.
        path = slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
        char resolved[4096];
        // Makes a relative path absolute and resolves links; if that fails, the unresolved
        // directory is kept.
        if (realpath(path.c_str(), resolved)) path = resolved;
        // A path that does not fit the 260 characters is not cut into a wrong one.
        if (path.size() < sizeof hostState().directory) std::memcpy(buffer, path.c_str(), path.size());
        return buffer;
    });
}

extern "C" PLX_API int32_t PLX_IsCompositionEnabled(void) {
    return guarded(error_text::IsCompositionEnabled, 0, [] { return platform::compositionManagerRunning() ? 1 : 0; });
}

// ---- Pictures -------------------------------------------------------------------------------------

extern "C" PLX_API void PLX_BlurMoreBufferRGB24(uint8_t *data, int32_t width, int32_t height, int32_t radiusTimes5,
                                                int32_t strengthPercent) {
    guarded(error_text::BlurMoreBuffer, [&] {
        // The product is formed in 64 bits, and pictures above 268435456 pixels are left unchanged
        // without an error text.
        if (!data || width <= 0 || height <= 0 || int64_t(width) * height > (int64_t(1) << 28)) return;
        const size_t bytes = size_t(width) * size_t(height) * 3;
        HeapArray<uint8_t> copy = x_NewCharUndoReduce(bytes);
        if (!copy) return;
        // Whole division, so 12 gives radius 2 and anything below 5 gives 0, where the copy equals
        // the picture and the mix changes nothing.
        const int32_t radius = radiusTimes5 / 5;
        // Strengths outside 0 to 100 are pulled to the nearer end. At 25, a byte of 100 whose
        // blurred value is 200 becomes 125.
        const float amount = std::clamp(float(strengthPercent) * 0.01f, 0.0f, 1.0f);
        if (radius <= 0) {
            std::memcpy(copy.get(), data, bytes);  // radius 0: nothing to blur
        } else if (!platform::gaussianBlur8(data, size_t(width) * 3, copy.get(), size_t(width) * 3, width, height, 3,
                                            double(radius))) {
            // The host's bytes are written only in the mixing loop, so leaving here keeps the
            // picture as it was.
            return;
        }
        // The blurred picture mixed in by the strength.
        for (size_t i = 0; i < bytes; ++i)
            data[i] = uint8_t(std::lround(data[i] + (int32_t(copy[i]) - int32_t(data[i])) * amount));
    });
}

extern "C" PLX_API void PLX_WarpPointToPoint(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t useMaskFlag) {
    guarded(error_text::WarpPointToPoint, [&] {
        WorkBuffer &source = workBuffers().source32, &destination = workBuffers().destination32;
        // The warp is told only the canvas width and height, so both buffers must hold at least
        // that many pixels; the host has to allocate them beforehand.
        if (!source || !destination || source.bytes < canvasBytes32() || destination.bytes < canvasBytes32()) return;
        const int32_t w = canvas().width, h = canvas().height;
        // With colours weighted by alpha, transparent pixels add no colour of their own when the
        // warp blends neighbours. This changes the source buffer in place.
        premultiplyRGBA32(source.get(), w, h);
        if (platform::pushWarpRGBA32(source.get(), destination.get(), w, h, x1, y1, x2, y2)) {
            // The weighting is taken out of the result before it is loaded into the layer. When
            // the warp reports failure, the layer is not touched.
            unpremultiplyRGBA32(destination.get(), w, h);
            if (LayerSlot *layer = currentLayerWithPixels())
                loadRGBA32IntoLayer(*layer, destination.get(), int64_t(w) * 4, 0, 0, layer->width, layer->height,
                                    uint8_t(useMaskFlag) != 0);
        }
        // This runs whether or not the warp succeeded, but after the layer has taken its new
        // pixels.
        invalidateDirtyUndoCanvas();
    });
}
