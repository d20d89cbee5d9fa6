// Writes the seed corpus: small pictures made by the engine's own writers and by hand in the
// forms the readers take (palette, bit-field, top-down and run-length variants, grey with alpha),
// compressed layer streams and run-length lines. Run by hand when the readers learn a new form:
//   build/fuzz/fuzz_make_seeds fuzz/corpus
#include <tiffio.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/codecs/codec.h"
#include "platform/codecs/codec_bytes.h"

namespace {
using Bytes = std::vector<uint8_t>;
// The hand-made forms below lean on W being 8: a 1-bit plane row fills one byte, an 8-bit BMP row
// needs no padding, and three run pixels plus five literals make a row.
constexpr int32_t W = 8, H = 6;
// The folder save and saveWith put before each name; main sets it anew before each group of seeds.
std::string root;

Bytes pattern(int channels) {
    Bytes p(size_t(W) * H * channels);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            uint8_t *q = &p[(size_t(y) * W + x) * channels];
            q[0] = uint8_t(x * 32), q[1] = uint8_t(y * 40);
            // The ramps stay within a byte for this size: blue ends at 255 - 7 * 16 - 5 * 8 = 103
            // and alpha at 7 * 36 = 252. With two channels the alpha replaces the y ramp stored
            // just above.
            if (channels > 2) q[2] = uint8_t(255 - x * 16 - y * 8);
            if (channels == 4) q[3] = uint8_t(x * 36);
            if (channels == 2) q[1] = uint8_t(x * 36);
        }
    return p;
}

void save(const std::string &name, const Bytes &data) {
    FILE *f = std::fopen((root + "/" + name).c_str(), "wb");
    if (!f) return;
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
}

// Hands the open stream to a codec writer that reports success. After a failure the seed is named
// on stderr, its file stays as far as it got, and the run goes on.
template <class Write>
void saveWith(const std::string &name, Write write) {
    FILE *f = std::fopen((root + "/" + name).c_str(), "wb");
    if (!f) return;
    if (!write(f)) std::fprintf(stderr, "seed %s not written\n", name.c_str());
    std::fclose(f);
}

// Fields not set here stay zero, among them the image origin and the first colour-map index. In
// the descriptor, 0x20 means the top row comes first and the low four bits give the alpha depth.
Bytes tgaHeader(uint8_t type, uint8_t bits, uint8_t descriptor, uint8_t mapType = 0, uint16_t mapLength = 0,
                uint8_t mapBits = 0) {
    Bytes h(18, 0);
    h[1] = mapType, h[2] = type;
    codec::putLE16(&h[5], mapLength), h[7] = mapBits;
    codec::putLE16(&h[12], W), codec::putLE16(&h[14], H);
    h[16] = bits, h[17] = descriptor;
    return h;
}

// Grey plus alpha, 16 bits a pixel, raw (type 3) or run-length (type 11).
Bytes tgaGreyAlpha(bool rle, bool topFirst) {
    Bytes f = tgaHeader(rle ? 11 : 3, 16, uint8_t(8 | (topFirst ? 0x20 : 0)));
    const Bytes ga = pattern(2);
    for (int32_t y = 0; y < H; ++y) {
        // Bottom-first files store the last picture row first: for y = 0 this picks row 5.
        const uint8_t *row = &ga[size_t(topFirst ? y : H - 1 - y) * W * 2];
        if (!rle) {
            f.insert(f.end(), row, row + W * 2);
            continue;
        }
        // A packet's low seven bits hold its count minus one, so 0x82 repeats pixel 0 three times
        // and W - 4 = 4 announces five literals. These start at byte 6, which is pixel 3.
        f.push_back(0x80 | 2), f.push_back(row[0]), f.push_back(row[1]);  // a run of three
        f.push_back(W - 4);                                               // then five literals
        f.insert(f.end(), row + 6, row + W * 2);
    }
    return f;
}

Bytes pcxHeader(uint8_t bits, uint8_t planes, uint16_t lineBytes) {
    Bytes h(128, 0);
    h[0] = 0x0A, h[1] = 5, h[2] = 1, h[3] = bits;
    // PCX stores the last column and row, not the size: 7 and 5 here, with the first ones left at
    // zero.
    codec::putLE16(&h[8], W - 1), codec::putLE16(&h[10], H - 1);
    // Sixteen RGB triples fill bytes 16 to 63; entry 1 becomes 17, 238, 5.
    for (int i = 0; i < 16; ++i)
        h[16 + 3 * i] = uint8_t(i * 17), h[17 + 3 * i] = uint8_t(255 - i * 17), h[18 + 3 * i] = uint8_t(i * 5);
    h[65] = planes;
    codec::putLE16(&h[66], lineBytes);
    return h;
}

void writeTiffGrey(const std::string &name, int bits) {
    TIFF *tif = TIFFOpen((root + "/" + name).c_str(), "w");
    if (!tif) return;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(W));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(H));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_UINT);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // Two rows a strip splits the six rows into three strips, so a reader has to cross strip
    // borders.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 2);
    std::vector<uint32_t> row32(W);
    std::vector<uint16_t> row16(W);
    for (int32_t y = 0; y < H; ++y) {
        // Both buffers are filled and the depth picks one below. The largest values still fit: 7 *
        // 500000000 + 5000 in 32 bits, 56005 in 16.
        for (int32_t x = 0; x < W; ++x)
            row32[x] = uint32_t(x * 500000000u + y * 1000u), row16[x] = uint16_t(x * 8000 + y);
        TIFFWriteScanline(tif, bits == 32 ? static_cast<void *>(row32.data()) : row16.data(), uint32_t(y), 0);
    }
    TIFFClose(tif);
}

// A small DNG for the camera-raw reader (32 x 24: raw decoders refuse sides below 22): a 16-bit
// Bayer mosaic (RGGB) with the DNG tags LibRaw
// looks for first.
void writeDng(const std::string &name) {
    TIFF *tif = TIFFOpen((root + "/" + name).c_str(), "w");
    if (!tif) return;
    const uint8_t version[4] = {1, 4, 0, 0};
    const uint16_t repeat[2] = {2, 2};
    // Read row by row over the 2 x 2 cell: red, green, then green, blue.
    const uint8_t cfa[4] = {0, 1, 1, 2};
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, 0);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(32));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(24));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_CFA);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 24);
    TIFFSetField(tif, TIFFTAG_MAKE, "pollux");
    TIFFSetField(tif, TIFFTAG_MODEL, "seed");
    TIFFSetField(tif, TIFFTAG_DNGVERSION, version);
    TIFFSetField(tif, TIFFTAG_UNIQUECAMERAMODEL, "pollux seed");
    TIFFSetField(tif, TIFFTAG_CFAREPEATPATTERNDIM, repeat);
    TIFFSetField(tif, TIFFTAG_CFAPATTERN, 4, cfa);
    std::vector<uint16_t> row(32);
    for (uint32_t y = 0; y < 24; ++y) {
        // The mask makes the wrap explicit: the last sample, 31 * 2000 + 23 * 1000 = 85000, is
        // stored as 19464.
        for (uint32_t x = 0; x < 32; ++x) row[x] = uint16_t((x * 2000 + y * 1000) & 0xFFFF);
        TIFFWriteScanline(tif, row.data(), y, 0);
    }
    TIFFClose(tif);
}

void pictures() {
    const Bytes rgb = pattern(3), rgba = pattern(4);
    const codec::Resolution perMetre{3780, 3780, 1}, perInch{300, 300, 1}, tiffInch{150, 150, 2};
    codec::PngOptions png;
    // The options keep only a pointer, so perMetre has to outlive the write; it is reset to null
    // before the RGBA seed.
    png.channels = 3, png.resolution = &perMetre;
    saveWith("rgb.png", [&](FILE *f) { return codec::writePNG(f, rgb.data(), W, H, png); });
    png.channels = 4, png.resolution = nullptr;
    saveWith("rgba.png", [&](FILE *f) { return codec::writePNG(f, rgba.data(), W, H, png); });
    codec::JpegOptions jpeg;
    jpeg.resolution = &perInch;
    saveWith("rgb.jpg", [&](FILE *f) { return codec::writeJPEG(f, rgb.data(), W, H, jpeg); });
    saveWith("rgba.tif", [&](FILE *f) { return codec::writeTIFF(f, rgba.data(), W, H, &tiffInch); });
    codec::IndexedPicture indexed;
    codec::quantizeTo8Bit(rgb.data(), W, H, indexed);
    saveWith("rgb.gif", [&](FILE *f) { return codec::writeGIF(f, indexed, W, H); });
    saveWith("rgb.bmp", [&](FILE *f) { return codec::writeBMP(f, rgb.data(), W, H, 11811, 11811); });
    saveWith("rgba.tga", [&](FILE *f) { return codec::writeTGA(f, rgba.data(), W, H); });
    saveWith("rgb.pcx", [&](FILE *f) { return codec::writePCX(f, rgb.data(), W, H); });
    const codec::Resolution psdInch{96, 96, 1};
    saveWith("rgb.psd", [&](FILE *f) { return codec::writePSD(f, rgb.data(), W, H, &psdInch); });
    saveWith("placed.emf", [&](FILE *f) { return codec::writeEMFPlaced(f, rgb.data(), W, H, 32, 24, 4, 3, 20, 15); });
    writeTiffGrey("grey16.tif", 16);
    writeTiffGrey("grey32.tif", 32);
    writeDng("mosaic.dng");

    // BMP: 8-bit palette bottom-up, 16-bit bit fields top-down.
    {
        // The headers take 14 + 40 bytes and the palette 256 entries of four, so the pixels start
        // at 1078, the offset written at byte 10.
        Bytes f(54 + 1024 + size_t(W) * H, 0);
        f[0] = 'B', f[1] = 'M';
        codec::putLE32(&f[10], 54 + 1024), codec::putLE32(&f[14], 40);
        codec::putLE32(&f[18], W), codec::putLE32(&f[22], H);
        codec::putLE16(&f[26], 1), codec::putLE16(&f[28], 8);
        codec::putLE32(&f[38], 3780);
        // Palette entries are blue, green, red and a zero byte; entry 10 is 10, 245, 5.
        for (int i = 0; i < 256; ++i)
            f[54 + 4 * i] = uint8_t(i), f[55 + 4 * i] = uint8_t(255 - i), f[56 + 4 * i] = uint8_t(i / 2);
        for (size_t i = 0; i < size_t(W) * H; ++i) f[54 + 1024 + i] = uint8_t(i * 5);
        save("palette8.bmp", f);
    }
    {
        Bytes f(54 + 12 + size_t(W) * H * 2, 0);
        f[0] = 'B', f[1] = 'M';
        codec::putLE32(&f[10], 54 + 12), codec::putLE32(&f[14], 40);
        // A negative height marks the rows as stored top-down.
        codec::putLE32(&f[18], W), codec::putLE32(&f[22], uint32_t(-H));
        // Compression 3 means bit fields: three 32-bit masks follow the 40-byte header, here five
        // bits of red, six of green and five of blue. They are the 12 extra bytes before the
        // pixels at 66.
        codec::putLE16(&f[26], 1), codec::putLE16(&f[28], 16), codec::putLE32(&f[30], 3);
        codec::putLE32(&f[54], 0xF800), codec::putLE32(&f[58], 0x07E0), codec::putLE32(&f[62], 0x001F);
        for (size_t i = 0; i < size_t(W) * H; ++i) codec::putLE16(&f[66 + 2 * i], uint32_t(i * 1361));
        save("bitfields16.bmp", f);
    }
    // TGA: run-length 24-bit bottom-left, colour-mapped, 8-bit grey, grey plus alpha in four forms.
    {
        Bytes f = tgaHeader(10, 24, 0);
        for (int32_t y = 0; y < H; ++y) {
            // One packet covers the whole row: 0x87 is a run of eight, followed by one pixel in
            // blue, green, red order.
            f.push_back(0x80 | (W - 1));
            f.push_back(uint8_t(y * 30)), f.push_back(90), f.push_back(uint8_t(200 - y * 10));
        }
        save("rle24.tga", f);
    }
    {
        Bytes f = tgaHeader(1, 8, 0x20, 1, 4, 24);
        // Four entries in blue, green, red order: red, green, blue and a dark grey. The pixels
        // cycle through indices 0 to 3, so none points outside the map.
        const uint8_t map[12] = {0, 0, 255, 0, 255, 0, 255, 0, 0, 40, 40, 40};
        f.insert(f.end(), map, map + 12);
        for (size_t i = 0; i < size_t(W) * H; ++i) f.push_back(uint8_t(i % 4));
        save("mapped.tga", f);
    }
    {
        Bytes f = tgaHeader(3, 8, 0x20);
        const Bytes g = pattern(1);
        f.insert(f.end(), g.begin(), g.end());
        save("grey8.tga", f);
    }
    save("greyalpha-raw-bottom.tga", tgaGreyAlpha(false, false));
    save("greyalpha-raw-top.tga", tgaGreyAlpha(false, true));
    save("greyalpha-rle-bottom.tga", tgaGreyAlpha(true, false));
    save("greyalpha-rle-top.tga", tgaGreyAlpha(true, true));
    // PCX: 8-bit palette (one plane), 16 colours in four 1-bit planes.
    {
        Bytes f = pcxHeader(8, 1, W);
        // Every pixel is written as a run of one: 0xC1, then the value.
        for (size_t i = 0; i < size_t(W) * H; ++i) f.push_back(uint8_t(0xC1)), f.push_back(uint8_t(i * 3));
        // This marker byte must stand directly before the 768 palette bytes that end the file,
        // since readers look for it there.
        f.push_back(0x0C);
        for (int i = 0; i < 256; ++i)
            f.push_back(uint8_t(i)), f.push_back(uint8_t(i / 3)), f.push_back(uint8_t(255 - i));
        save("palette8.pcx", f);
    }
    {
        // One byte holds the eight pixels of a plane row, but PCX line lengths are even, hence two
        // bytes and the zero pad written after each plane byte.
        Bytes f = pcxHeader(1, 4, 2);
        for (int32_t y = 0; y < H; ++y)
            for (int plane = 0; plane < 4; ++plane) {
                uint8_t bits = 0;
                // The colour index is x + y, at most 12, with one bit in each plane and the
                // leftmost pixel in bit 7. At x = 3, y = 2 the index 5 sets bit 4 in planes 0 and
                // 2.
                for (int32_t x = 0; x < W; ++x) bits |= uint8_t((((x + y) >> plane) & 1) << (7 - x));
                // The run of one is needed here: a plane byte such as 0xF0 (y = 4, plane 2) has
                // both top bits set and would otherwise be read as a count.
                f.push_back(0xC1), f.push_back(bits), f.push_back(0);
            }
        save("planes16.pcx", f);
    }
    // PSD: grey with PackBits rows.
    {
        Bytes f = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, 1};
        f.resize(26, 0);
        // PSD numbers are big-endian and the height comes before the width; depth 8 and mode 1
        // (greyscale) follow.
        codec::putBE32(&f[14], H), codec::putBE32(&f[18], W);
        codec::putBE16(&f[22], 8), codec::putBE16(&f[24], 1);
        // Three zero lengths stand for empty colour-mode, resource and layer sections.
        for (int i = 0; i < 3; ++i) f.insert(f.end(), {0, 0, 0, 0});
        f.push_back(0), f.push_back(1);
        // With compression 1 the byte counts of all rows come before any row data. Each row is two
        // packets of two bytes, hence 4.
        for (int32_t y = 0; y < H; ++y) f.push_back(0), f.push_back(4);
        for (int32_t y = 0; y < H; ++y) {
            // A PackBits header n above 128 repeats the next byte 257 - n times, so 253 gives
            // four.
            f.push_back(uint8_t(256 - 3)), f.push_back(uint8_t(y * 40));       // four equal bytes
            f.push_back(uint8_t(256 - 3)), f.push_back(uint8_t(y * 40 + 20));  // and four more
        }
        save("packbits-grey.psd", f);
    }
}

void compressedStreams() {
    const std::string dir = root;
    auto stream = [&](const std::string &name, uint8_t mode, const Bytes &image) {
        Bytes out;
        // Bit 1 tells the compressed_layer target to deflate the rest itself, so these images are
        // stored raw. Bit 0 picks the smaller layer.
        if (mode & 2) {
            out = image;
        } else {
            // compress2 takes the room available in packed and leaves the real length there, which
            // the second resize trims to.
            uLongf packed = compressBound(uLong(image.size()));
            out.resize(packed);
            compress2(out.data(), &packed, image.data(), uLong(image.size()), 6);
            out.resize(packed);
        }
        out.insert(out.begin(), mode);
        save(name, out);
    };
    // These sizes repeat the canvas and the 17 x 9 layer set up in startEngine and have to change
    // with them.
    Bytes canvas(64 * 48 * 4), small(17 * 9 * 4);
    for (size_t i = 0; i < canvas.size(); ++i) canvas[i] = uint8_t(i * 7 / 5);
    for (size_t i = 0; i < small.size(); ++i) small[i] = uint8_t(i * 3);
    stream("canvas-deflated", 0, canvas);
    stream("small-deflated", 1, small);
    stream("canvas-raw", 2, canvas);
    stream("small-raw", 3, small);
    // A hundred bytes are fewer than either image needs, so the target gets a well-formed stream
    // that ends early.
    stream("short-raw", 2, Bytes(100, 9));
}

void runLengthLines() {
    // The line_rle target takes the row as this byte modulo 50, minus one, so 1 means row 0. Mode
    // bit 0 picks the mask decoder and bit 1 the smaller layer.
    auto line = [&](const std::string &name, uint8_t mode, uint8_t row, const Bytes &records) {
        Bytes out = {mode, row};
        out.insert(out.end(), records.begin(), records.end());
        save(name, out);
    };
    // Colour records are a count and four pixel bytes; 40 + 24 fills the 64-pixel row exactly.
    line("colour-full", 0, 1, {40, 255, 0, 0, 255, 24, 0, 0, 255, 128});
    // A run of 255 is far longer than the row, so the decoder has to stop at the row's end.
    line("colour-long-run", 0, 47, {255, 1, 2, 3, 4});
    line("colour-small-layer", 2, 8, {3, 9, 9, 9, 9, 20, 1, 1, 1, 1});
    // The second record has count zero, the mark of a damaged line, after only ten pixels.
    line("colour-damaged", 0, 5, {10, 1, 2, 3, 4, 0, 5, 5, 5, 5});
    line("mask-full", 1, 2, {32, 255, 32, 0});
    line("mask-short", 1, 47, {7, 128});
    // Row byte 49 becomes row 48, the first one below the 48-row mask.
    line("mask-outside", 1, 49, {64, 200});
}
}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const std::string base = argv[1];
    // These names must match the roots set below, because fopen does not create folders. A folder
    // that cannot be created throws and ends the program.
    for (const char *sub : {"pictures", "compressed_layer", "line_rle"})
        std::filesystem::create_directories(base + "/" + sub);
    root = base + "/pictures";
    pictures();
    root = base + "/compressed_layer";
    compressedStreams();
    root = base + "/line_rle";
    runLengthLines();
    return 0;
}
