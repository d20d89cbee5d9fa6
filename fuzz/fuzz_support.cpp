/*
 * Builds the engine state on first use and rewrites one in-memory file for every input. Both live
 * in function statics, so a target calls startEngine first and finishes with one input's path
 * before asking for the next.
 */
#include "fuzz_support.h"

#include <omp.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "platform/codecs/codec.h"
#include "pollux.h"

namespace fuzzing {

void startEngine() {
    static const bool started = [] {
        omp_set_num_threads(1);
        codec::setPictureAreaLimitForTesting(kPictureAreaCap);
        PLX_CreateImage(nullptr, kCanvasWidth, kCanvasHeight, kMaxBrushSize, 0);
        PLX_CreateLayer(1, kCanvasWidth, kCanvasHeight);
        PLX_CreateLayer(2, kCanvasWidth, kCanvasHeight);
        PLX_CreateLayer(3, 17, 9);
        for (int32_t slot = 1; slot <= 3; ++slot) PLX_SetLayerOptions(slot, 1, 0, 100, "Normal");
        PLX_SetLayer(2);
        PLX_SetColor(40, 90, 200);
        return true;
    }();
    (void)started;
}

const char *inputAsFile(const uint8_t *data, size_t size) {
    static int fd = -1;
    static std::string path;
    if (fd < 0) {
        fd = memfd_create("fuzz-input", MFD_CLOEXEC);
        if (fd < 0) fail("memfd_create");
        path = "/proc/self/fd/" + std::to_string(fd);
    }
    // Emptying the file first drops the tail of a longer earlier input. pwrite takes explicit
    // offsets, so the descriptor's own position plays no part.
    if (ftruncate(fd, 0) != 0) fail("ftruncate");
    size_t done = 0;
    while (done < size) {
        const ssize_t n = pwrite(fd, data + done, size - done, off_t(done));
        if (n <= 0) fail("pwrite");
        done += size_t(n);
    }
    return path.c_str();
}

}  // namespace fuzzing
