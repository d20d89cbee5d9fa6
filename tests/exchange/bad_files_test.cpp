// Damaged and hostile files: every reader returns 0, sets its text, never
// crashes, and never allocates the size a header claims before the data can back it.
#include <zlib.h>

#include <algorithm>
#include <functional>

#include "file_fixture.h"
#include "platform/codecs/codec_bytes.h"
#include "support/heap.h"

namespace {
using codec::putBE32;
using codec::putLE16;
using codec::putLE32;

// Largest request the engine's allocator saw while the hook was installed.
struct AllocationWatch {
    size_t largest = 0;
    AllocationWatch() {
        // The lambda holds this, so the watch must stay where it was built until its destructor
        // removes the hook. Returning false requests no failure: sizes are recorded and the reader
        // runs as usual.
        setAllocationFailureHookForTesting([this](size_t bytes) {
            largest = std::max(largest, bytes);
            return false;
        });
    }
    ~AllocationWatch() { setAllocationFailureHookForTesting(nullptr); }
};

// Builds length, type, data and CRC in that order. The length field counts the data alone, so the
// 13-byte IHDR becomes a chunk of 8 + 13 + 4 = 25 bytes.
Bytes pngChunk(const char *type, const Bytes &data) {
    Bytes chunk(8);
    putBE32(chunk.data(), uint32_t(data.size()));
    std::memcpy(chunk.data() + 4, type, 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    uint32_t crc = crc32(0, reinterpret_cast<const Bytef *>(type), 4);
    crc = crc32(crc, data.data(), uInt(data.size()));
    chunk.resize(chunk.size() + 4);
    putBE32(chunk.data() + chunk.size() - 4, crc);
    return chunk;
}

// A PNG whose header claims width x height, with one tiny (valid) compressed block of data.
Bytes claimingPNG(uint32_t width, uint32_t height) {
    Bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Bytes ihdr(13);
    putBE32(ihdr.data(), width);
    putBE32(ihdr.data() + 4, height);
    // 8 bits per channel, colour type 6 (RGBA). The remaining IHDR bytes stay 0, so 100000 x
    // 100000 claims 40 GB of pixels.
    ihdr[8] = 8, ihdr[9] = 6;
    const Bytes raw(64, 0);
    Bytes packed(128);
    // Goes in as the room available and comes back as the compressed length, which the resize
    // below needs to drop the unused tail.
    uLongf packedSize = packed.size();
    compress(packed.data(), &packedSize, raw.data(), raw.size());
    packed.resize(packedSize);
    for (const Bytes &chunk : {pngChunk("IHDR", ihdr), pngChunk("IDAT", packed), pngChunk("IEND", {})})
        file.insert(file.end(), chunk.begin(), chunk.end());
    return file;
}

// Lays out a 14-byte file header, a 40-byte info header and 64 zero bytes of pixels. A negative
// height, meaning rows stored top-down, keeps its bit pattern through the unsigned cast.
Bytes claimingBMP(int32_t width, int32_t height) {
    Bytes file(54 + 64, 0);
    file[0] = 'B', file[1] = 'M';
    putLE32(&file[2], uint32_t(file.size()));
    putLE32(&file[10], 54);
    putLE32(&file[14], 40);
    putLE32(&file[18], uint32_t(width));
    putLE32(&file[22], uint32_t(height));
    putLE16(&file[26], 1);
    putLE16(&file[28], 24);
    return file;
}

// Type 2 is plain true colour and type 10 its run-length form. In the latter the filler 0x11
// announces 18 literal pixels, 72 bytes at 32 bpp, so the 64-byte body ends inside its first
// packet.
Bytes claimingTGA(uint16_t width, uint16_t height, uint8_t type) {
    Bytes file(18 + 64, 0x11);
    std::fill(file.begin(), file.begin() + 18, 0);
    file[2] = type;
    putLE16(&file[12], width);
    putLE16(&file[14], height);
    file[16] = 32;
    // 8 alpha bits plus the flag for a top-left origin.
    file[17] = 0x28;
    return file;
}

// The first 19 bytes are the signature, the screen descriptor and a two-entry colour table, which
// 0x80 announces.
Bytes claimingGIF(uint16_t width, uint16_t height) {
    Bytes file = {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255};
    putLE16(&file[6], width);
    putLE16(&file[8], height);
    for (const uint8_t b : {0x2C, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 0x4C, 0x01, 0, 0x3B}) file.push_back(b);
    // The frame repeats the claimed size, so screen and frame agree. Its width sits 5 bytes into
    // the image descriptor, after the separator and the left and top positions.
    putLE16(&file[19 + 5], width);
    putLE16(&file[19 + 7], height);
    return file;
}

Bytes claimingPSD(uint32_t width, uint32_t height, uint16_t compression) {
    // 26 header bytes, three empty sections of 4 length bytes each, the 2-byte compression code,
    // then 64 bytes of data.
    Bytes file(26 + 12 + 2 + 64, 0);
    std::memcpy(file.data(), "8BPS", 4);
    file[5] = 1;
    file[13] = 3;
    // PSD stores height before width.
    putBE32(&file[14], height);
    putBE32(&file[18], width);
    file[23] = 8;
    file[25] = 3;
    file[26 + 12 + 1] = uint8_t(compression);
    return file;
}

Bytes claimingPCX(uint16_t width, uint16_t height) {
    // In PCX run-length coding 0xC1 is a run of one, with the next byte as its value, so the 64
    // body bytes unpack to only 32.
    Bytes file(128 + 64, 0xC1);
    std::fill(file.begin(), file.begin() + 128, 0);
    file[0] = 0x0A, file[1] = 5, file[2] = 1, file[3] = 8;
    // PCX stores inclusive corner coordinates: with the minimum at 0, a width of 65535 is written
    // as 65534.
    putLE16(&file[8], uint16_t(width - 1));
    putLE16(&file[10], uint16_t(height - 1));
    file[65] = 3;
    putLE16(&file[66], width);
    return file;
}

// A little-endian TIFF with one IFD claiming width x height, 8-bit RGB, one strip of 64 bytes.
Bytes claimingTIFF(uint32_t width, uint32_t height) {
    Bytes file(8, 0);
    file[0] = 'I', file[1] = 'I', file[2] = 42;
    putLE32(&file[4], 8);
    // Tags must stay in ascending order, as TIFF requires. Tag 273 puts the strip at offset 200
    // and tag 279 gives it 64 bytes, which the final file size has to match.
    const struct {
        uint16_t tag, type;
        uint32_t count, value;
    } entries[] = {{256, 4, 1, width}, {257, 4, 1, height}, {258, 3, 1, 8},      {259, 3, 1, 1}, {262, 3, 1, 2},
                   {273, 4, 1, 200},   {277, 3, 1, 3},      {278, 4, 1, height}, {279, 4, 1, 64}};
    // An entry count, nine entries of 12 bytes and a next-directory offset left at 0: 114 bytes,
    // so the directory ends at 122, well before the strip.
    Bytes ifd(2 + sizeof entries / sizeof entries[0] * 12 + 4, 0);
    putLE16(&ifd[0], sizeof entries / sizeof entries[0]);
    size_t at = 2;
    for (const auto &e : entries) {
        putLE16(&ifd[at], e.tag), putLE16(&ifd[at + 2], e.type), putLE32(&ifd[at + 4], e.count);
        // A 16-bit value fills the first two bytes of the four-byte value field; the other two
        // stay 0.
        if (e.type == 3)
            putLE16(&ifd[at + 8], e.value);
        else
            putLE32(&ifd[at + 8], e.value);
        at += 12;
    }
    file.insert(file.end(), ifd.begin(), ifd.end());
    // 200 + 64: the file ends exactly where the strip does.
    file.resize(264, 0x40);
    return file;
}

// Call expectRejected only while no picture has been read in the test, since it expects the
// new-picture width to be 0.
class BadFileTest : public FileTest {
protected:
    // Every reader on one file: 0, and the text set when the file could be opened.
    void expectRejected(const std::string &name, const Bytes &content) {
        SCOPED_TRACE(name);
        const std::string p = path(name);
        writeFileBytes(p, content);
        // Big enough for the 64 x 64 RGBA reader and so for the RGB24 one too. The 0xAB fill makes
        // a partial write show up in the comparison after the loop.
        Bytes destination(64 * 64 * 4, 0xAB);
        const Bytes untouched = destination;
        using Reader = std::function<int32_t()>;
        const std::pair<const char *, Reader> readers[] = {
            {"ReadFromFile Excpt", [&] { return PLX_ReadFromFile(p.c_str()); }},
            {"ReadFromFile Excpt", [&] { return PLX_ReadFromFileRGBA32(destination.data(), 64, 64, p.c_str()); }},
            {"ReadFromFile Excpt", [&] { return PLX_ReadFromFileRGB24(destination.data(), 64, 64, p.c_str()); }},
            {"ReadFromFileRAW Excpt", [&] { return PLX_ReadFromFileRAW(p.c_str()); }},
            {"ReadFromFileRAW Excpt", [&] { return PLX_ReadFromFileRAW_OLD(p.c_str()); }},
        };
        for (const auto &[text, read] : readers) {
            // Several readers share one text, so without this reset a reader that set nothing
            // would pass on the text of the one before.
            PLX_SetLastError("");
            // Built anew for each reader, so the maximum belongs to that reader alone and the hook
            // is gone before the next one.
            AllocationWatch watch;
            EXPECT_EQ(read(), 0);
            EXPECT_STREQ(PLX_GetLastError(), text);
            // Nothing near a claimed size: the largest block stays below 64 MiB.
            EXPECT_LT(watch.largest, size_t(64) << 20);
        }
        EXPECT_EQ(destination, untouched);
        EXPECT_EQ(PLX_GetNewRGBAWidth(), 0) << "no reader may install a picture";
        // The resolution query falls back to 72 for a rejected file, even an empty one.
        EXPECT_EQ(PLX_GetDPIFromFile(p.c_str()), 72);
    }
};

TEST_F(BadFileTest, ZeroLengthAndWrongMagic) {
    // A metafile needs a canvas with a size; with one here, the EMF case below must fail because
    // of its content.
    makeCanvas(16, 16);
    expectRejected("empty.png", {});
    Bytes noise(4096);
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = uint8_t((i * 2654435761u) >> 13);
    // The formula yields 0 for the first byte, which a TGA header, having no magic number, may
    // also start with.
    noise[0] = 'Q';
    expectRejected("noise.jpg", noise);
    expectRejected("text.bmp", Bytes{'h', 'e', 'l', 'l', 'o', '\n'});
    // Right magic, nothing after it.
    expectRejected("magic-only.png", Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'});
    expectRejected("magic-only.jpg", Bytes{0xFF, 0xD8, 0xFF, 0xE0});
    expectRejected("magic-only.gif", Bytes{'G', 'I', 'F', '8', '9', 'a'});
    expectRejected("magic-only.psd", Bytes{'8', 'B', 'P', 'S', 0, 1});
    // The directory offset 8 points exactly at the end of this 8-byte file.
    expectRejected("magic-only.tif", Bytes{'I', 'I', 42, 0, 8, 0, 0, 0});
    expectRejected("magic-only.emf", [] {
        Bytes b(88, 0);
        // Record type 1 with size 88 makes the header record the whole file; no drawing records
        // follow.
        b[0] = 1, b[4] = 88;
        putLE32(&b[40], 0x464D4520);
        return b;
    }());
}

TEST_F(BadFileTest, TruncatedFilesOfEveryFormat) {
    makeCanvas(40, 30);
    const int32_t w = 40, h = 30;
    const Bytes rgb = patternRGB(w, h), rgba = patternRGBA(w, h);
    for (const char *extension : {".bmp", ".png", ".jpg", ".gif", ".pcx", ".psd", ".emf"}) {
        const std::string whole = path(std::string("whole") + extension);
        // Asserted, so that the half tested below was cut from a file the writer really produced.
        ASSERT_NE(PLX_WriteToFileRGB24(rgb.data(), w, h, whole.c_str(), extension, 72), 0);
        Bytes data = readFileBytes(whole);
        data.resize(data.size() / 2);
        expectRejected(std::string("half") + extension, data);
    }
    for (const char *extension : {".tga", ".tif"}) {
        const std::string whole = path(std::string("whole") + extension);
        ASSERT_NE(PLX_WriteToFileRGBA32(rgba.data(), w, h, whole.c_str(), extension, 72), 0);
        Bytes data = readFileBytes(whole);
        data.resize(data.size() / 2);
        expectRejected(std::string("half") + extension, data);
    }
}

TEST_F(BadFileTest, AbsurdDimensionsAreRefusedBeforeAllocating) {
    makeCanvas(16, 16);
    expectRejected("huge.png", claimingPNG(100000, 100000));
    // 60000 x 60000 x 4 is 14,400,000,000, which wraps to 1,515,098,112 in 32 bits, so a size
    // check in 32-bit arithmetic would see a far smaller picture.
    expectRejected("wide.png", claimingPNG(60000, 60000));
    expectRejected("huge.bmp", claimingBMP(100000, 100000));
    expectRejected("huge-topdown.bmp", claimingBMP(30000, -30000));
    expectRejected("huge.tga", claimingTGA(65535, 65535, 2));
    expectRejected("huge-rle.tga", claimingTGA(65535, 65535, 10));
    expectRejected("huge.gif", claimingGIF(65535, 65535));
    expectRejected("huge.psd", claimingPSD(100000, 100000, 0));
    expectRejected("big-rle.psd", claimingPSD(30000, 30000, 1));
    expectRejected("huge.pcx", claimingPCX(65535, 65535));
    expectRejected("huge.tif", claimingTIFF(100000, 100000));
    expectRejected("big.tif", claimingTIFF(30000, 30000));
    // Sizes that fit the limits but that the few bytes of data cannot fill (16000 x 16000 would
    // take 1 GB as RGBA).
    expectRejected("large.tif", claimingTIFF(16000, 16000));
    expectRejected("large.gif", claimingGIF(16000, 16000));
    // JPEGs whose frame header claims more than their data holds.
    const Bytes small = patternRGB(16, 16);
    const std::string jpeg = path("small.jpg");
    ASSERT_NE(PLX_WriteToFileRGB24(small.data(), 16, 16, jpeg.c_str(), ".jpg", 72), 0);
    for (const uint16_t side : {65000, 16000}) {
        Bytes data = readFileBytes(jpeg);
        // Starts after the two-byte start marker and looks for the baseline frame header. Height
        // lies 5 bytes and width 7 bytes from the marker, and the bound keeps both writes inside
        // the file. If nothing matched, the intact JPEG would be read and the test would fail.
        for (size_t i = 2; i + 9 < data.size(); ++i)
            if (data[i] == 0xFF && data[i + 1] == 0xC0) {
                codec::putBE16(&data[i + 5], side);
                codec::putBE16(&data[i + 7], side);
                break;
            }
        expectRejected("claims" + std::to_string(side) + ".jpg", data);
    }
}

// A path that cannot be read returns 0 and leaves the reader's text, so the host can tell why.
TEST_F(BadFileTest, MissingFilesReturnZeroWithTheReadersText) {
    const std::string missing = path("nothing-here.png");
    Bytes destination(16, 0);
    struct Case {
        const char *text;
        std::function<int32_t(const char *)> read;
    };
    const Case readers[] = {
        {"ReadFromFile Excpt", [](const char *p) { return PLX_ReadFromFile(p); }},
        {"ReadFromFileRAW Excpt", [](const char *p) { return PLX_ReadFromFileRAW(p); }},
        {"ReadFromFileRAW Excpt", [](const char *p) { return PLX_ReadFromFileRAW_OLD(p); }},
        {"ReadFromFile Excpt", [&](const char *p) { return PLX_ReadFromFileRGBA32(destination.data(), 2, 2, p); }},
    };
    // Each reader gets a missing file, a null path and a directory, which exists but holds no file
    // content.
    for (const Case &reader : readers)
        for (const char *where : {missing.c_str(), static_cast<const char *>(nullptr), dir_.c_str()}) {
            PLX_SetLastError("");
            EXPECT_EQ(reader.read(where), 0) << reader.text << " " << (where ? where : "null");
            EXPECT_STREQ(PLX_GetLastError(), reader.text) << (where ? where : "null");
        }
    EXPECT_EQ(destination, Bytes(16, 0));
}

// A metafile is drawn at the canvas size: on a 0 x 0 canvas it cannot be read.
TEST_F(BadFileTest, MetafileOnAnEmptyCanvas) {
    PLX_CreateImage(nullptr, 0, 0, 16, 0);
    const Bytes rgb = patternRGB(4, 4);
    // The metafile itself is written in full, so the empty canvas is what makes the read fail.
    const std::string emf = writeWith("plain.emf", [&](FILE *f) { return codec::writeEMF(f, rgb.data(), 4, 4); });
    EXPECT_EQ(PLX_ReadFromFile(emf.c_str()), 0);
    EXPECT_EQ(PLX_GetNewRGBAWidth(), 0);
}

}  // namespace
