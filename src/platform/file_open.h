// Opening the host's paths without ever blocking: every reader and writer of picture files goes
// through here. The path is opened non-blocking (a FIFO without a writer, or without a reader,
// cannot stall the call) and its kind is checked on the open descriptor, so nothing can change
// between the check and the use: anything but a regular file is refused.
#pragma once
#include <cstdio>

namespace platform {

// Why a path could not be opened as a regular file.
enum class OpenRefusal { None, NoPath, NotOpened, NotRegular };

// A regular file opened for reading; -1 (with the reason) otherwise. The caller closes it.
int openRegularFileForReading(const char *path, OpenRefusal *why = nullptr);

// A regular file opened for reading and writing, created when missing and emptied; null (with the
// reason) for a directory, FIFO, device or socket, which are left untouched. The caller fcloses it.
FILE *openRegularFileForWriting(const char *path, OpenRefusal *why = nullptr);

// For writers that write beside the destination and rename over it: true when path is missing
// or a regular file (a FIFO, device or directory there is refused and so never replaced).
bool destinationReplaceable(const char *path);

}  // namespace platform
