// Reading picture files: into the new-RGBA buffer (by content, through ImageMagick, or as camera
// raw), into host buffers of a known size, and the resolution and PNG size queries.
#include <cstring>
#include <string>

#include "core/canvas.h"
#include "core/picture_files.h"
#include "exchange/image_files.h"
#include "exchange/new_rgba.h"
#include "pollux.h"
#include "support/error_texts.h"
#include "support/last_error.h"

namespace {
// Every reader that returns 0 leaves its text: a file that opens but does not decode, a path that is
// missing, null, a directory, a FIFO or a device, a null destination and (for the fixed-size
// readers) a size other than expected. Each reader names its text once and hands it down.
int32_t refused(const char *text) {
    setLastError(text);
    return 0;
}

// Reads a picture into a host buffer of channels (3 or 4) bytes a pixel when its size is the
// expected one; the destination is untouched otherwise.
int32_t readFixedSize(uint8_t *destination, int32_t width, int32_t height, const char *path, int32_t channels,
                      const char *refusal) {
    if (!destination) return refused(refusal);
    codec::Picture picture;
    if (readCanvasPictureFile(path, picture) != codec::ReadResult::Read) return refused(refusal);
    if (picture.width != width || picture.height != height) return refused(refusal);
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

int32_t readThroughMagick(const char *path, const char *refusal) {
    const codec::FileBytes file = codec::readWholeFile(path);
    if (!file.opened) return refused(refusal);
    codec::Picture picture;
    std::string detail;
    if (!codec::decodeWithMagick(file.data, file.size, codec::guessFileKind(file.data, file.size), picture, detail))
        return refused(refusal);
    return installNewRGBA(std::move(picture)) ? 1 : 0;
}

// The header of a file; false (with the text) when the path cannot be opened as a regular file.
bool headerOf(const char *path, codec::FileKind &kind, codec::HeaderInfo &info, const char *refusal) {
    info = codec::HeaderInfo{};
    kind = codec::FileKind::Unknown;
    const codec::FileBytes file = codec::readWholeFile(path);
    if (!file.opened) return refused(refusal) != 0;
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
    return true;
}

// The width or height of a PNG file's header; 0 with the text for anything else.
int32_t pngSide(const char *path, bool width, const char *refusal) {
    codec::FileKind kind;
    codec::HeaderInfo info;
    if (!headerOf(path, kind, info, refusal)) return 0;
    if (kind != codec::FileKind::PNG) return refused(refusal);
    return width ? info.width : info.height;
}
}  // namespace

extern "C" PLX_API int32_t PLX_ReadFromFile(const char *path) {
    return guarded(error_text::ReadFromFile, 0, [&] {
        codec::Picture picture;
        if (readCanvasPictureFile(path, picture) != codec::ReadResult::Read) return refused(error_text::ReadFromFile);
        return installNewRGBA(std::move(picture)) ? 1 : 0;
    });
}

extern "C" PLX_API int32_t PLX_ReadFromFileRGB24(uint8_t *destination, int32_t expectedWidth, int32_t expectedHeight,
                                                 const char *path) {
    return guarded(error_text::ReadFromFile, 0, [&] {
        return readFixedSize(destination, expectedWidth, expectedHeight, path, 3, error_text::ReadFromFile);
    });
}

extern "C" PLX_API int32_t PLX_ReadFromFileRGBA32(uint8_t *destination, int32_t expectedWidth, int32_t expectedHeight,
                                                  const char *path) {
    return guarded(error_text::ReadFromFile, 0, [&] {
        return readFixedSize(destination, expectedWidth, expectedHeight, path, 4, error_text::ReadFromFile);
    });
}

extern "C" PLX_API int32_t PLX_ReadFromFileRAW(const char *path) {
    return guarded(error_text::ReadFromFileRAW, 0,
                   [&] { return readThroughMagick(path, error_text::ReadFromFileRAW); });
}

extern "C" PLX_API int32_t PLX_ImportFromFile(const char *path) {
    return guarded(error_text::ReadFromFileRAW, 0,
                   [&] { return readThroughMagick(path, error_text::ReadFromFileRAW); });
}

extern "C" PLX_API int32_t PLX_ReadFromFileRAW_OLD(const char *path) {
    return guarded(error_text::ReadFromFileRAW, 0, [&] {
        const codec::FileBytes file = codec::readWholeFile(path);
        if (!file.opened) return refused(error_text::ReadFromFileRAW);
        codec::Picture picture;
        if (!codec::decodeCameraRaw(file.data, file.size, picture)) return refused(error_text::ReadFromFileRAW);
        return installNewRGBA(std::move(picture)) ? 1 : 0;
    });
}

extern "C" PLX_API int32_t PLX_GetDPIFromFile(const char *path) {
    return guarded(error_text::GetDPIFromFile, 72, [&] {
        codec::FileKind kind;
        codec::HeaderInfo info;
        if (!headerOf(path, kind, info, error_text::GetDPIFromFile)) return 72;
        return files::dpiFromRecord(kind, info.resolution, info.unit);
    });
}

extern "C" PLX_API int32_t PLX_GetWidthFromPNG(const char *path) {
    return guarded(error_text::GetWidthFromPNG, 0, [&] { return pngSide(path, true, error_text::GetWidthFromPNG); });
}

extern "C" PLX_API int32_t PLX_GetHeightFromPNG(const char *path) {
    return guarded(error_text::GetHeightFromPNG, 0, [&] { return pngSide(path, false, error_text::GetHeightFromPNG); });
}
