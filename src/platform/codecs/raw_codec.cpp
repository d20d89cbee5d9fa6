// Camera raw through LibRaw: demosaiced, camera white balance, sRGB, 8 bits, as RGB.
//
// LibRaw parses a great many maker formats and has known memory faults on crafted files (a fuzz
// campaign here met a fortified strcat overflow in its Hasselblad model parser, which aborts the
// process). So the decoder runs in a forked child process with one OpenMP thread: the child hands
// the size and the RGB pixels back through a pipe and ends with _exit; a child that crashes, fails
// or exceeds the time limit reads as an undecodable file, and the engine's process never runs
// LibRaw itself.
#include <fcntl.h>
#include <libraw/libraw.h>
#include <omp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/codecs/codec.h"

namespace codec {
namespace {
// Longer than any legitimate decode of the largest picture the decoders accept on one core.
constexpr int kDecodeSeconds = 120;

bool writeFully(int fd, const void *data, size_t bytes) {
    const uint8_t *p = static_cast<const uint8_t *>(data);
    while (bytes) {
        const ssize_t n = write(fd, p, bytes);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n, bytes -= size_t(n);
    }
    return true;
}

// Reads exactly `bytes` unless the deadline passes or the writer goes away.
bool readFully(int fd, void *data, size_t bytes, std::chrono::steady_clock::time_point deadline) {
    uint8_t *p = static_cast<uint8_t *>(data);
    while (bytes) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd waiting{fd, POLLIN, 0};
        const int ready = poll(&waiting, 1, int(std::min<int64_t>(left.count(), 1000)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return false;
        if (ready == 0) continue;
        const ssize_t n = read(fd, p, bytes);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n, bytes -= size_t(n);
    }
    return true;
}

// The child's whole work: decode, then the size (two int32) and the pixels into the pipe.
[[noreturn]] void decodeInChild(const uint8_t *data, size_t size, int fd) {
    // A fault in the decoder ends the child quietly: not through the host's crash handlers (which
    // would report the host as crashed) and without a core file.
    for (int fatal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGPIPE}) signal(fatal, SIG_DFL);
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    omp_set_num_threads(1);
    int32_t header[2] = {-1, -1};
    libraw_data_t *raw = libraw_init(0);
    libraw_processed_image_t *image = nullptr;
    if (raw) {
        raw->params.output_bps = 8;
        raw->params.output_color = 1;       // sRGB
        raw->params.use_camera_wb = 1;      // the white balance the camera recorded
        raw->params.use_camera_matrix = 1;  // the embedded colour matrix
        raw->params.half_size = 0;
        if (libraw_open_buffer(raw, const_cast<uint8_t *>(data), size) == LIBRAW_SUCCESS &&
            plausibleSize(raw->sizes.width, raw->sizes.height) && libraw_unpack(raw) == LIBRAW_SUCCESS &&
            libraw_dcraw_process(raw) == LIBRAW_SUCCESS) {
            int error = 0;
            image = libraw_dcraw_make_mem_image(raw, &error);
            if (image && image->type == LIBRAW_IMAGE_BITMAP && image->colors == 3 && image->bits == 8 &&
                plausibleSize(image->width, image->height) &&
                image->data_size >= size_t(image->width) * image->height * 3)
                header[0] = image->width, header[1] = image->height;
        }
    }
    bool ok = writeFully(fd, header, sizeof header);
    if (ok && header[0] > 0) ok = writeFully(fd, image->data, size_t(header[0]) * size_t(header[1]) * 3);
    _exit(ok ? 0 : 1);
}
}  // namespace

bool decodeCameraRaw(const uint8_t *data, size_t size, Picture &out) {
    out = Picture{};
    if (!data || size < 16) return false;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    const pid_t child = fork();
    if (child < 0) {
        close(fds[0]), close(fds[1]);
        return false;
    }
    if (child == 0) {
        close(fds[0]);
        decodeInChild(data, size, fds[1]);
    }
    close(fds[1]);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kDecodeSeconds);
    int32_t header[2] = {0, 0};
    bool ok = readFully(fds[0], header, sizeof header, deadline) && plausibleSize(header[0], header[1]) &&
              allocatePicture(out, header[0], header[1], 3) &&
              readFully(fds[0], out.pixels.get(), size_t(header[0]) * size_t(header[1]) * 3, deadline);
    close(fds[0]);
    int status = 0;
    if (!ok) kill(child, SIGKILL);  // gone already, or stuck: it cannot write any more either way
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!ok) out = Picture{};
    return ok;
}

}  // namespace codec
