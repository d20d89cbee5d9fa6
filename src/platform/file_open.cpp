#include "platform/file_open.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {
void tell(OpenRefusal *why, OpenRefusal reason) {
    if (why) *why = reason;
}

// The descriptor when it names a regular file, made blocking again for the reads and writes that
// follow; otherwise closed, and -1.
int keepIfRegular(int fd, OpenRefusal *why) {
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        tell(why, OpenRefusal::NotRegular);
        return -1;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags != -1) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    tell(why, OpenRefusal::None);
    return fd;
}
}  // namespace

int openRegularFileForReading(const char *path, OpenRefusal *why) {
    if (!path || !*path) {
        tell(why, OpenRefusal::NoPath);
        return -1;
    }
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        tell(why, OpenRefusal::NotOpened);
        return -1;
    }
    return keepIfRegular(fd, why);
}

FILE *openRegularFileForWriting(const char *path, OpenRefusal *why) {
    if (!path || !*path) {
        tell(why, OpenRefusal::NoPath);
        return nullptr;
    }
    // Not truncated on open: only a file that proves regular is emptied.
    int fd = open(path, O_RDWR | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        tell(why, OpenRefusal::NotOpened);
        return nullptr;
    }
    fd = keepIfRegular(fd, why);
    if (fd < 0) return nullptr;
    FILE *file = nullptr;
    if (ftruncate(fd, 0) != 0 || !(file = fdopen(fd, "w+b"))) {
        close(fd);
        tell(why, OpenRefusal::NotOpened);
        return nullptr;
    }
    return file;
}

bool destinationReplaceable(const char *path) {
    if (!path || !*path) return false;
    struct stat info {};
    if (stat(path, &info) == 0) return S_ISREG(info.st_mode);
    return errno == ENOENT;
}

}  // namespace platform
