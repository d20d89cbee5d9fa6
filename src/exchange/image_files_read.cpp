// Reading picture files: into the new-RGBA buffer (by content, through ImageMagick, or as camera
// raw), into host buffers of a known size, and the resolution and PNG size queries.
#include <cstring>
#include <stdexcept>

#include "core/canvas.h"
#include "support/last_error.h"
#include "exchange/image_files.h"
#include "exchange/new_rgba.h"
#include "pollux.h"

namespace files {

codec::ReadResult readPictureFile(const char *path, codec::Picture &out) {
    return codec::readPictureFile(path, canvas().width, canvas().height, metafileBackground(), out);
}

}  // namespace files

namespace {
// Every reader that returns 0 leaves its text: a failure is thrown and caught by the reader's guard.
// That covers a file that opens but does not decode, a path that is missing, null, a directory, a
// FIFO or a device, a null destination and (for the fixed-size readers) a size other than expected.
[[noreturn]] void refuse() { throw std::runtime_error("picture not read"); }

void readOrFail(const char *path, codec::Picture &picture) {
    if (files::readPictureFile(path, picture) != codec::ReadResult::Read) refuse();
}

codec::FileBytes openOrFail(const char *path) {
    codec::FileBytes file = codec::readWholeFile(path);
    if (!file.opened) refuse();
    return file;
}

// Reads a picture into a host buffer of channels (3 or 4) bytes a pixel when its size is the
// expected one; the destination is untouched otherwise.
int32_t readFixedSize(uint8_t *destination, int32_t width, int32_t height, const char *path, int32_t channels) {
    if (!destination) refuse();
    codec::Picture picture;
    readOrFail(path, picture);
    if (picture.width != width || picture.height != height) refuse();
    const size_t count = size_t(width) * size_t(height);
    const uint8_t *s = picture.pixels.get();
    if (picture.channels == channels) {
        std::memcpy(destination, s, count * size_t(channels));
    } else if (channels == 4) {  // a metafile's RGB, opaque
        for (size_t i = 0; i < count; ++i, s += 3, destination += 4)
            destination[0] = s[0], destination[1] = s[1], destination[2] = s[2], destination[3] = 255;
    } else {  // RGBA without its alpha
        for (size_t i = 0; i < count; ++i, s += 4, destination += 3)
            destination[0] = s[0], destination[1] = s[1], destination[2] = s[2];
    }
    return 1;
}

int32_t readThroughMagick(const char *path) {
    const codec::FileBytes file = openOrFail(path);
    codec::Picture picture;
    std::string detail;
    if (!codec::decodeWithMagick(file.data, file.size, codec::guessFileKind(file.data, file.size), picture, detail))
        refuse();
    return installNewRGBA(std::move(picture)) ? 1 : 0;
}

// The header of a file; a path that cannot be opened as a regular file is refused (thrown).
codec::HeaderInfo headerOf(const char *path, codec::FileKind &kind) {
    codec::HeaderInfo info;
    kind = codec::FileKind::Unknown;
    const codec::FileBytes file = openOrFail(path);
    kind = codec::guessFileKind(file.data, file.size);
    bool ok = false;
    switch (kind) {
        case codec::FileKind::BMP: ok = codec::readHeaderBMP(file.data, file.size, info); break;
        case codec::FileKind::JPEG: ok = codec::readHeaderJPEG(file.data, file.size, info); break;
        case codec::FileKind::PNG: ok = codec::readHeaderPNG(file.data, file.size, info); break;
        case codec::FileKind::TIFF: ok = codec::readHeaderTIFF(file.data, file.size, info); break;
        case codec::FileKind::PSD: ok = codec::readHeaderPSD(file.data, file.size, info); break;
        default: break;
    }
    if (!ok) info = codec::HeaderInfo{};
    return info;
}
}  // namespace

extern "C" PLX_API int32_t PLX_ReadFromFile(const char *path) {
    return guarded("ReadFromFile Excpt", 0, [&] {
        codec::Picture picture;
        readOrFail(path, picture);
        return installNewRGBA(std::move(picture)) ? 1 : 0;
    });
}

extern "C" PLX_API int32_t PLX_ReadFromFileRGB24(uint8_t *destination, int32_t expectedWidth, int32_t expectedHeight,
                                                 const char *path) {
    return guarded("ReadFromFile Excpt", 0,
                   [&] { return readFixedSize(destination, expectedWidth, expectedHeight, path, 3); });
}

extern "C" PLX_API int32_t PLX_ReadFromFileRGBA32(uint8_t *destination, int32_t expectedWidth, int32_t expectedHeight,
                                                  const char *path) {
    return guarded("ReadFromFile Excpt", 0,
                   [&] { return readFixedSize(destination, expectedWidth, expectedHeight, path, 4); });
}

extern "C" PLX_API int32_t PLX_ReadFromFileRAW(const char *path) {
    return guarded("ReadFromFileRAW Excpt", 0, [&] { return readThroughMagick(path); });
}

extern "C" PLX_API int32_t PLX_ImportFromFile(const char *path) {
    return guarded("ReadFromFileRAW Excpt", 0, [&] { return readThroughMagick(path); });
}

extern "C" PLX_API int32_t PLX_ReadFromFileRAW_OLD(const char *path) {
    return guarded("ReadFromFileRAW Excpt", 0, [&] {
        const codec::FileBytes file = openOrFail(path);
        codec::Picture picture;
        if (!codec::decodeCameraRaw(file.data, file.size, picture)) refuse();
        return installNewRGBA(std::move(picture)) ? 1 : 0;
    });
}

extern "C" PLX_API int32_t PLX_GetDPIFromFile(const char *path) {
    return guarded("GetDPIFromFile Excpt", 72, [&] {
        codec::FileKind kind;
        const codec::HeaderInfo info = headerOf(path, kind);
        return files::dpiFromRecord(kind, info.resolution, info.unit);
    });
}

extern "C" PLX_API int32_t PLX_GetWidthFromPNG(const char *path) {
    return guarded("GetWidthFromPNG Excpt", 0, [&] {
        codec::FileKind kind;
        const codec::HeaderInfo info = headerOf(path, kind);
        if (kind != codec::FileKind::PNG) refuse();
        return info.width;
    });
}

extern "C" PLX_API int32_t PLX_GetHeightFromPNG(const char *path) {
    return guarded("GetHeightFromPNG Excpt", 0, [&] {
        codec::FileKind kind;
        const codec::HeaderInfo info = headerOf(path, kind);
        if (kind != codec::FileKind::PNG) refuse();
        return info.height;
    });
}
