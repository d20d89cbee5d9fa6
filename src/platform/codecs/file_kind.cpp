// Recognising picture files from their first bytes, reading whole files, picture allocation and
// the raster decoder chosen by kind.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/codecs/codec.h"
#include "platform/codecs/codec_bytes.h"
#include "platform/file_open.h"

namespace codec {

// Recognises picture data by its first bytes and routes it to a decoder. readPictureFile maps the
// file with readWholeFile, asks guessFileKind for the format, then calls a metafile renderer with
// the wanted size or decodeRaster, which guesses again in decodeByKind. The mapped bytes belong to
// a FileBytes and last as long as that object. allocatePicture empties the picture first and sets
// its dimensions only once the buffer exists, so a failed call leaves it empty.
bool allocatePicture(Picture &picture, int32_t width, int32_t height, int32_t channels) {
    picture = Picture{};
    if (!plausibleSize(width, height) || channels < 1 || channels > 4) return false;
    picture.pixels = x_NewCharUndoReduce(size_t(width) * size_t(height) * size_t(channels));
    if (!picture.pixels) return false;
    picture.width = width;
    picture.height = height;
    picture.channels = channels;
    return true;
}

// Gives up the mapping held here, then takes over the other's. The self check matters because the
// destructor call would otherwise unmap the very bytes being kept.
FileBytes &FileBytes::operator=(FileBytes &&other) noexcept {
    if (this != &other) {
        this->~FileBytes();
        data = other.data, size = other.size, opened = other.opened;
        // Clearing the source leaves one owner; otherwise both destructors would unmap the same
        // range.
        other.data = nullptr, other.size = 0, other.opened = false;
    }
    return *this;
}

FileBytes::~FileBytes() {
    if (data && size) munmap(const_cast<uint8_t *>(data), size);
    data = nullptr;
    size = 0;
}

// `opened` tells an unreadable path from a file without usable bytes: an empty file, or one that
// cannot be mapped, comes back opened with null data and size 0.
FileBytes readWholeFile(const char *path) {
    FileBytes file;
    // Opened without blocking and checked on the descriptor: FIFOs, devices and directories are
    // refused at once.
    const int fd = platform::openRegularFileForReading(path);
    if (fd < 0) return file;
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        close(fd);
        return file;
    }
    file.opened = true;
    // mmap refuses a length of zero, so empty files skip it.
    if (info.st_size > 0) {
        void *map = mmap(nullptr, size_t(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (map != MAP_FAILED) {
            file.data = static_cast<const uint8_t *>(map);
            file.size = size_t(info.st_size);
        }
    }
    // A mapping stays valid after its descriptor is closed.
    close(fd);
    return file;
}

namespace {
// The length is passed explicitly because some signatures contain zero bytes, such as "II*\0".
bool startsWith(const uint8_t *data, size_t size, const char *magic, size_t length) {
    return size >= length && std::memcmp(data, magic, length) == 0;
}

// One leading byte is weak evidence, so the version, depth, picture box and plane count must fit
// as well. The box is inclusive: equal edges mean one pixel.
bool looksLikePCX(const uint8_t *d, size_t size) {
    if (size < 128 || d[0] != 0x0A || d[2] != 1) return false;
    if (d[1] != 0 && d[1] != 2 && d[1] != 3 && d[1] != 4 && d[1] != 5) return false;
    const uint8_t bits = d[3];
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8) return false;
    const int xmin = le16(d + 4), ymin = le16(d + 6), xmax = le16(d + 8), ymax = le16(d + 10);
    return xmax >= xmin && ymax >= ymin && d[65] >= 1 && d[65] <= 4;
}

// TGA has no signature at its start, so the header is accepted only if its fields agree with each
// other.
bool looksLikeTGA(const uint8_t *d, size_t size) {
    if (size < 18) return false;
    const uint8_t mapType = d[1], type = d[2], bits = d[16];
    if (mapType > 1) return false;
    if (type != 1 && type != 2 && type != 3 && type != 9 && type != 10 && type != 11) return false;
    // Types 1 and 9 are the colour-mapped ones and must come with a map; the others must come
    // without. Type 2 with mapType 1 is refused.
    if ((type == 1 || type == 9) != (mapType == 1)) return false;
    if (bits != 8 && bits != 15 && bits != 16 && bits != 24 && bits != 32) return false;
    if (mapType == 1) {
        const uint8_t entryBits = d[7];
        if (entryBits != 15 && entryBits != 16 && entryBits != 24 && entryBits != 32) return false;
    }
    return le16(d + 12) > 0 && le16(d + 14) > 0 && (d[17] & 0xC0) == 0;
}
}  // namespace

// The formats with distinct signatures are tried first; PCX and TGA, judged by plausible fields,
// come last so that a real signature wins. The minimum of four bytes covers the reads that have no
// size test of their own.
FileKind guessFileKind(const uint8_t *d, size_t size) {
    if (!d || size < 4) return FileKind::Unknown;
    if (startsWith(d, size, "\x89PNG\r\n\x1a\n", 8)) return FileKind::PNG;
    if (size >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) return FileKind::JPEG;
    if (startsWith(d, size, "GIF87a", 6) || startsWith(d, size, "GIF89a", 6)) return FileKind::GIF;
    if (startsWith(d, size, "8BPS", 4)) return FileKind::PSD;
    if (startsWith(d, size, "BM", 2) && size >= 26) return FileKind::BMP;
    if (startsWith(d, size, "IIRO", 4) || startsWith(d, size, "IIU\0", 4) || startsWith(d, size, "FUJIFILM", 8) ||
        startsWith(d, size, "FOVb", 4) || (size >= 14 && std::memcmp(d + 6, "HEAPCCDR", 8) == 0))
        return FileKind::CameraRaw;
    if (startsWith(d, size, "II*\0", 4) || startsWith(d, size, "MM\0*", 4)) return FileKind::TIFF;
    // Only enough bytes to reach the signature are asked for here. renderEMF needs 88, so a
    // shorter file can be named EMF and still fail to draw.
    if (size >= 44 && le32(d) == 1 && le32(d + 40) == 0x464D4520) return FileKind::EMF;
    if (le32(d) == 0x9AC6CDD7) return FileKind::WMF;
    if (size >= 18 && (le16(d) == 1 || le16(d) == 2) && le16(d + 2) == 9 &&
        (le16(d + 4) == 0x0100 || le16(d + 4) == 0x0300))
        return FileKind::WMF;
    if (looksLikePCX(d, size)) return FileKind::PCX;
    if (looksLikeTGA(d, size)) return FileKind::TGA;
    return FileKind::Unknown;
}

namespace {
bool decodeByKind(const uint8_t *data, size_t size, Picture &out) {
    switch (guessFileKind(data, size)) {
        case FileKind::PNG: return decodePNG(data, size, out);
        case FileKind::JPEG: return decodeJPEG(data, size, out);
        case FileKind::TIFF: return decodeTIFF(data, size, out);
        case FileKind::GIF: return decodeGIF(data, size, out);
        case FileKind::BMP: return decodeBMP(data, size, out);
        case FileKind::TGA: return decodeTGA(data, size, out);
        case FileKind::PCX: return decodePCX(data, size, out);
        case FileKind::PSD: return decodePSD(data, size, out);
        // Metafiles end here too, since drawing them needs a target size and background that this
        // path does not carry.
        default: return false;
    }
}
}  // namespace

bool decodeRaster(const uint8_t *data, size_t size, Picture &out) {
    try {
        if (decodeByKind(data, size, out)) return true;
    } catch (...) {
        // A decoder that runs out of memory or meets a library failure counts as undecodable.
        out = Picture{};
        return false;
    }
    // Drops whatever a failed decoder left behind, so false goes with an empty picture.
    out = Picture{};
    return false;
}

bool readRasterFile(const char *path, Picture &out) {
    out = Picture{};
    const FileBytes file = readWholeFile(path);
    return file.opened && file.data && file.size > 0 && decodeRaster(file.data, file.size, out);
}

// The metafile size and background have no effect on raster files. An empty file opens but matches
// no format, so it gives Undecodable, not NotOpened.
ReadResult readPictureFile(const char *path, int32_t metafileWidth, int32_t metafileHeight, RGB metafileBackground,
                           Picture &out) {
    out = Picture{};
    FileBytes file = readWholeFile(path);
    if (!file.opened) return ReadResult::NotOpened;
    const FileKind kind = guessFileKind(file.data, file.size);
    bool ok = false;
    if (kind == FileKind::EMF)
        ok = renderEMF(file.data, file.size, metafileWidth, metafileHeight, metafileBackground, out);
    else if (kind == FileKind::WMF)
        ok = renderWMF(file.data, file.size, metafileWidth, metafileHeight, metafileBackground, out);
    else
        ok = decodeRaster(file.data, file.size, out);
    return ok ? ReadResult::Read : ReadResult::Undecodable;
}

}  // namespace codec
