// What the picture codecs offer the engine: recognising a file from its contents, decoding a whole
// file into packed 8-bit pixels, reading the size and resolution fields of a header, and writing a
// picture either in one call or one row at a time to an already opened file.
//
// Every decoder checks the header it is given before it allocates: sides above kMaxPictureSide or
// areas above kMaxPicturePixels are refused, and formats that store pixels uncompressed must have
// the bytes in the file. Decoders never throw; they return false and leave the output empty.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "support/heap.h"

namespace codec {

// File kinds as the engine numbers them (the codes callers store and compare).
enum class FileKind : int32_t {
    Unknown = 0,
    BMP = 1,
    GIF = 2,
    JPEG = 3,
    PNG = 4,
    PCX = 5,
    TIFF = 6,
    EMF = 7,
    WMF = 8,
    TGA = 9,
    PSD = 10,
    CameraRaw = 11,  // a TIFF-based raw (DNG and the like); decoded only by the raw reader
};

constexpr int32_t kMaxPictureSide = 65535;
constexpr int64_t kMaxPicturePixels = int64_t(1) << 28;  // 1 GiB as RGBA32

// The largest area a decoder accepts. Test programs may lower it: the fuzz targets cap pictures at
// a few megapixels so that hostile headers find faults rather than slow paths.
inline int64_t pictureAreaLimit = kMaxPicturePixels;
inline void setPictureAreaLimitForTesting(int64_t pixels) {
    pictureAreaLimit = pixels > 0 && pixels < kMaxPicturePixels ? pixels : kMaxPicturePixels;
}

// True when a width x height picture may be allocated at all.
inline bool plausibleSize(int64_t width, int64_t height) {
    return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
           width * height <= pictureAreaLimit;
}

// True when a compressed stream of `fileBytes` can plausibly expand to `pixels` pixels: no codec
// here packs more than a few thousand pixels into one byte, so headers claiming more than 8192
// pixels a byte (plus a megapixel of slack) are refused before anything is allocated.
inline bool plausibleExpansion(int64_t pixels, size_t fileBytes) {
    return pixels <= int64_t(fileBytes) * 8192 + (int64_t(1) << 20);
}

// A decoded picture: height rows of width x channels bytes, no padding (channels 3 = RGB, 4 = RGBA).
struct Picture {
    HeapArray<uint8_t> pixels;
    int32_t width = 0;
    int32_t height = 0;
    int32_t channels = 0;

    size_t rowBytes() const { return size_t(width) * size_t(channels); }
    uint8_t *row(int32_t y) { return pixels.get() + size_t(y) * rowBytes(); }
    const uint8_t *row(int32_t y) const { return pixels.get() + size_t(y) * rowBytes(); }
};

// Allocates the pixels of a picture (through the allocator that gives up undo history); false when
// the size is implausible or memory cannot be had.
bool allocatePicture(Picture &picture, int32_t width, int32_t height, int32_t channels);

// A whole file mapped read-only into memory (nothing is copied; pages load as they are read).
struct FileBytes {
    const uint8_t *data = nullptr;
    size_t size = 0;
    bool opened = false;  // false: the file could not be opened at all

    FileBytes() = default;
    FileBytes(const FileBytes &) = delete;
    FileBytes &operator=(const FileBytes &) = delete;
    FileBytes(FileBytes &&other) noexcept { *this = static_cast<FileBytes &&>(other); }
    FileBytes &operator=(FileBytes &&other) noexcept;
    ~FileBytes();
};
FileBytes readWholeFile(const char *path);

// Recognises a file from its first bytes (at least the first 64 should be given when there are).
FileKind guessFileKind(const uint8_t *data, size_t size);

// A resolution record: horizontal and vertical values and the format's own unit code.
//   PNG  pHYs:            unit 0 unknown, 1 pixels per metre
//   JPEG JFIF density:    unit 0 aspect only, 1 dots per inch, 2 dots per centimetre
//   TIFF ResolutionUnit:  unit 1 none, 2 inch, 3 centimetre
//   BMP  pels per metre:  written with unit 0; the header reader reports unit 2 (metre)
//   PSD  ResolutionInfo:  the header reader reports unit 2 (inch) or 3 (centimetre)
struct Resolution {
    double x = 0;
    double y = 0;
    int32_t unit = 0;
};

// What a dimension reader reports: the size and the horizontal resolution with its unit code.
struct HeaderInfo {
    int32_t width = 0;
    int32_t height = 0;
    uint32_t resolution = 0;
    int32_t unit = 0;
};

// ---- Decoders: whole files from memory into RGBA (channels 4). -------------------------------------
bool decodePNG(const uint8_t *data, size_t size, Picture &out);
bool decodeJPEG(const uint8_t *data, size_t size, Picture &out);
bool decodeTIFF(const uint8_t *data, size_t size, Picture &out);
bool decodeGIF(const uint8_t *data, size_t size, Picture &out);
bool decodeBMP(const uint8_t *data, size_t size, Picture &out);
bool decodeTGA(const uint8_t *data, size_t size, Picture &out);
bool decodePCX(const uint8_t *data, size_t size, Picture &out);
bool decodePSD(const uint8_t *data, size_t size, Picture &out);
// Any of the above, chosen by guessFileKind.
bool decodeRaster(const uint8_t *data, size_t size, Picture &out);

// Metafiles are drawn at the given size over an opaque background colour and come back as RGB
// (channels 3).
struct RGB {
    uint8_t r, g, b;
};
bool renderEMF(const uint8_t *data, size_t size, int32_t width, int32_t height, RGB background, Picture &out);
bool renderWMF(const uint8_t *data, size_t size, int32_t width, int32_t height, RGB background, Picture &out);

// A raster picture file by path (any of the decoders above); false when it cannot be opened or
// does not decode. Metafiles have no size of their own and are not read here.
bool readRasterFile(const char *path, Picture &out);

// A picture file by its contents: metafiles drawn at `metafileSize` over `metafileBackground` (RGB),
// everything else decoded to RGBA. NotOpened when the file cannot be opened at all.
enum class ReadResult { Read, NotOpened, Undecodable };
ReadResult readPictureFile(const char *path, int32_t metafileWidth, int32_t metafileHeight, RGB metafileBackground,
                           Picture &out);

// Camera raw through LibRaw: RGB (channels 3).
bool decodeCameraRaw(const uint8_t *data, size_t size, Picture &out);

// ImageMagick's reader: the first picture of any format it knows, as RGBA. `detail` receives the
// reason on failure.
bool decodeWithMagick(const uint8_t *data, size_t size, FileKind kind, Picture &out, std::string &detail);

// ---- Header readers (size and resolution). ----------------------------------------------------------
bool readHeaderPNG(const uint8_t *data, size_t size, HeaderInfo &info);
bool readHeaderJPEG(const uint8_t *data, size_t size, HeaderInfo &info);
bool readHeaderTIFF(const uint8_t *data, size_t size, HeaderInfo &info);
bool readHeaderBMP(const uint8_t *data, size_t size, HeaderInfo &info);
bool readHeaderPSD(const uint8_t *data, size_t size, HeaderInfo &info);

// ---- Line writers: open on a FILE the caller opened (and later closes); rows handed over in file
// order (top first, except BMP which stores the bottom row first). End returns false when any
// write failed; it always releases the writer. ------------------------------------------------------
struct PngLineWriter;
struct PngOptions {
    int32_t channels = 4;                    // 3: colour type 2 (RGB), 4: colour type 6 (RGBA)
    const Resolution *resolution = nullptr;  // pHYs when given
};
PngLineWriter *pngBegin(FILE *file, int32_t width, int32_t height, const PngOptions &options);
bool pngWriteLine(PngLineWriter *writer, const uint8_t *row);
bool pngEnd(PngLineWriter *writer);

struct JpegLineWriter;
struct JpegOptions {
    int32_t quality = 75;
    bool fullChroma = false;                 // sampling 1x1 for every component (no chroma subsampling)
    bool exactDct = true;                    // the accurate integer DCT; false picks the fast one
    const Resolution *resolution = nullptr;  // JFIF density when given
};
JpegLineWriter *jpegBegin(FILE *file, int32_t width, int32_t height, const JpegOptions &options);
bool jpegWriteLine(JpegLineWriter *writer, const uint8_t *rgbRow);
bool jpegEnd(JpegLineWriter *writer);

struct TiffLineWriter;
TiffLineWriter *tiffBegin(FILE *file, int32_t width, int32_t height, const Resolution *resolution);
bool tiffWriteLine(TiffLineWriter *writer, const uint8_t *rgbaRow);
bool tiffEnd(TiffLineWriter *writer);

struct BmpLineWriter;
// 24-bit BMP; rows handed over bottom row first. Pixels per metre when given (0 = none).
BmpLineWriter *bmpBegin(FILE *file, int32_t width, int32_t height, uint32_t pixelsPerMetreX, uint32_t pixelsPerMetreY);
bool bmpWriteLine(BmpLineWriter *writer, const uint8_t *rgbRow);
bool bmpEnd(BmpLineWriter *writer);

struct TgaLineWriter;
// 32-bit uncompressed TGA, top row first.
TgaLineWriter *tgaBegin(FILE *file, int32_t width, int32_t height);
bool tgaWriteLine(TgaLineWriter *writer, const uint8_t *rgbaRow);
bool tgaEnd(TgaLineWriter *writer);

// ---- Whole-picture writers (rows width x channels, packed). -----------------------------------------
bool writePNG(FILE *file, const uint8_t *pixels, int32_t width, int32_t height, const PngOptions &options);
bool writeJPEG(FILE *file, const uint8_t *rgb, int32_t width, int32_t height, const JpegOptions &options);
bool writeTIFF(FILE *file, const uint8_t *rgba, int32_t width, int32_t height, const Resolution *resolution);
bool writeBMP(FILE *file, const uint8_t *rgb, int32_t width, int32_t height, uint32_t ppmX, uint32_t ppmY);
bool writeTGA(FILE *file, const uint8_t *rgba, int32_t width, int32_t height);
bool writePCX(FILE *file, const uint8_t *rgb, int32_t width, int32_t height);
// 24-bit PSD; a ResolutionInfo resource is written when resolution is given (unit 1 inch, 2 cm).
bool writePSD(FILE *file, const uint8_t *rgb, int32_t width, int32_t height, const Resolution *resolution = nullptr);
// An enhanced metafile holding the picture as one device-independent bitmap record.
bool writeEMF(FILE *file, const uint8_t *rgb, int32_t width, int32_t height);
// The same with the bitmap placed at (x, y, w, h) inside a frame of frameWidth x frameHeight device
// units (lets tests make metafiles with empty areas).
bool writeEMFPlaced(FILE *file, const uint8_t *rgb, int32_t width, int32_t height, int32_t frameWidth,
                    int32_t frameHeight, int32_t x, int32_t y, int32_t w, int32_t h);

// A palette of at most 256 colours and one index a pixel.
struct IndexedPicture {
    std::vector<uint8_t> indices;  // width x height
    std::vector<RGB> palette;      // 1..256 entries
};
// Median-cut quantiser: pictures with at most 256 distinct colours keep them exactly.
bool quantizeTo8Bit(const uint8_t *rgb, int32_t width, int32_t height, IndexedPicture &out);
bool writeGIF(FILE *file, const IndexedPicture &picture, int32_t width, int32_t height);

}  // namespace codec
