// Photoshop documents: decoding the flattened composite (8-bit RGB, grey or indexed, raw or
// PackBits) to RGBA, the header reader (ResolutionInfo resource), and a 24-bit writer.
#include <cstring>
#include <vector>

#include "platform/codecs/codec.h"
#include "platform/codecs/codec_bytes.h"
#include "support/checked_numbers.h"

namespace codec {
namespace {
// Reads a Photoshop document held in memory and writes one to a stdio stream. parseLayout walks
// the fixed header and the three length-prefixed sections behind it, and leaves borrowed pointers
// and an offset in a PsdLayout. readHeaderPSD goes on from there through the resource blocks,
// while decodePSD goes to the image data. That data is planar, one whole channel after another, so
// the decoder makes one pass over the picture per channel and the writer gathers each channel out
// of interleaved pixels.
constexpr uint16_t kResolutionInfo = 0x03ED;

// The pointers borrow from the buffer given to parseLayout, so that buffer must outlive this
// struct. The fields are meaningful only after parseLayout has returned true.
struct PsdLayout {
    uint16_t channels = 0, depth = 0, mode = 0;
    uint32_t width = 0, height = 0;
    const uint8_t *colourData = nullptr;
    uint32_t colourBytes = 0;
    const uint8_t *resources = nullptr;
    uint32_t resourceBytes = 0;
    size_t imageDataAt = 0;
};

bool parseLayout(const uint8_t *d, size_t size, PsdLayout &l) {
    // The fixed header takes 26 bytes, which makes the field reads below stay inside the buffer. A
    // version other than 1 is refused, which includes the large-document variant.
    if (!d || size < 26 || std::memcmp(d, "8BPS", 4) != 0 || be16(d + 4) != 1) return false;
    l.channels = be16(d + 12);
    l.height = be32(d + 14);
    l.width = be32(d + 18);
    l.depth = be16(d + 22);
    l.mode = be16(d + 24);
    ByteReader in{d, size, 26};
    uint32_t length = 0;
    if (!in.be32v(length) || !(l.colourData = in.take(length))) return false;
    l.colourBytes = length;
    if (!in.be32v(length) || !(l.resources = in.take(length))) return false;
    l.resourceBytes = length;
    // The layer and mask section is stepped over unread, because the flattened composite follows
    // it.
    if (!in.be32v(length) || !in.skip(length)) return false;
    l.imageDataAt = in.at;
    return true;
}
}  // namespace

bool readHeaderPSD(const uint8_t *d, size_t size, HeaderInfo &info) {
    info = HeaderInfo{};
    PsdLayout l;
    if (!parseLayout(d, size, l)) return false;
    if (l.width > uint32_t(INT32_MAX) || l.height > uint32_t(INT32_MAX)) return false;
    info.width = int32_t(l.width);
    info.height = int32_t(l.height);
    ByteReader in{l.resources, l.resourceBytes};
    // Twelve bytes is the smallest block: 4 of signature, 2 of id, 2 of empty name and 4 of size.
    // A malformed block ends the walk, yet the function still returns true, with the size known
    // and the resolution left at its default.
    while (in.left() >= 12) {
        const uint8_t *signature = in.take(4);
        uint16_t id = 0;
        uint8_t nameLength = 0;
        if (!signature || std::memcmp(signature, "8BIM", 4) != 0 || !in.be16v(id) || !in.u8(nameLength)) break;
        // The name is a length byte plus its characters, padded to an even total. Length 0 skips
        // one pad byte (2 in all); length 3 skips just the three characters (4 in all).
        if (!in.skip(nameLength + ((nameLength + 1) & 1 ? 1 : 0))) break;
        uint32_t bytes = 0;
        if (!in.be32v(bytes) || !in.has(bytes)) break;
        if (id == kResolutionInfo && bytes >= 16) {
            const uint8_t *r = in.data + in.at;
            // The value is 16.16 fixed point and the shift keeps the whole part: 0x00488000, which
            // is 72.5, gives 72.
            info.resolution = be32(r) >> 16;
            info.unit = be16(r + 4) + 1;  // 2 inch, 3 centimetre
            break;
        }
        // Block data is padded to an even size, so 7 bytes of data occupy 8.
        in.skip(bytes + (bytes & 1));
    }
    return true;
}

bool decodePSD(const uint8_t *d, size_t size, Picture &out) {
    out = Picture{};
    PsdLayout l;
    if (!parseLayout(d, size, l)) return false;
    if (l.depth != 8 || !plausibleSize(l.width, l.height)) return false;
    // Mode 8 is read like grey, from its first channel. An indexed file needs its full table of
    // 768 bytes, since any pixel value from 0 to 255 may look into it.
    const bool rgb = l.mode == 3 && l.channels >= 3, grey = (l.mode == 1 || l.mode == 8) && l.channels >= 1,
               indexed = l.mode == 2 && l.channels >= 1 && l.colourBytes >= 768;
    if (!rgb && !grey && !indexed) return false;
    // Channels that reach the output: colour plus one alpha at most. An RGB file with 5 channels
    // uses 4, and a grey one with 3 uses 2.
    const int used = rgb ? std::min<int>(l.channels, 4) : std::min<int>(l.channels, 2);
    ByteReader in{d, size, l.imageDataAt};
    uint16_t compression = 0;
    if (!in.be16v(compression) || compression > 1) return false;
    const size_t planeBytes = size_t(l.width) * l.height;
    // Counts the rows of every stored channel, used or not, because the PackBits length table
    // covers them all. A picture 50 rows high with 3 channels has 150 entries, 300 bytes.
    const size_t rows = size_t(l.height) * l.channels;
    std::vector<uint16_t> rowLengths;
    if (compression == 0) {
        // Checked once for all the planes used, so the raw branch of the loop can copy rows
        // without testing each take.
        if (!in.has(planeBytes * used)) return false;
    } else {
        if (!in.has(rows * 2)) return false;
        rowLengths.resize(rows);
        size_t total = 0;
        for (size_t i = 0; i < rows; ++i) total += rowLengths[i] = be16(in.take(2));
        // PackBits expands at most 128 bytes from 2.
        if (!in.has(total) || total * 64 + rows < planeBytes * used / 2) return false;
    }
    if (!allocatePicture(out, int32_t(l.width), int32_t(l.height), 4)) return false;
    std::vector<uint8_t> line(l.width);
    // Each pass fills one byte of every RGBA pixel, so the picture is complete only after the last
    // channel.
    for (int c = 0; c < used; ++c) {
        for (uint32_t y = 0; y < l.height; ++y) {
            if (compression == 0) {
                std::memcpy(line.data(), in.take(l.width), l.width);
            } else {
                // Each packed row gets its own reader, limited to its stated length, so a damaged
                // row cannot eat into the next one. The table is ordered by channel and then row:
                // in a picture 100 rows high, channel 1, row 2 is entry 102.
                ByteReader packed{in.take(rowLengths[size_t(c) * l.height + y]), rowLengths[size_t(c) * l.height + y]};
                size_t x = 0;
                while (x < l.width) {
                    uint8_t header = 0;
                    if (!packed.u8(header)) return false;
                    // A header below 128 announces header + 1 literal bytes, and one above 128
                    // repeats the next byte 257 - header times: 2 copies three bytes, 254 repeats
                    // one three times. 128 itself does nothing and the loop reads on.
                    if (header < 128) {
                        // A run that overshoots the row is cut to what is left, so line is not
                        // overrun. The source still has to hold the whole literal.
                        const size_t n = std::min<size_t>(header + 1u, l.width - x);
                        const uint8_t *literal = packed.take(header + 1u);
                        if (!literal) return false;
                        std::memcpy(&line[x], literal, n);
                        x += n;
                    } else if (header > 128) {
                        uint8_t value = 0;
                        if (!packed.u8(value)) return false;
                        const size_t n = std::min<size_t>(257u - header, l.width - x);
                        std::memset(&line[x], value, n);
                        x += n;
                    }
                }
            }
            uint8_t *dst = out.row(int32_t(y));
            for (uint32_t x = 0; x < l.width; ++x, dst += 4) {
                const uint8_t v = line[x];
                if (rgb) {
                    dst[c] = v;
                    if (used == 3) dst[3] = 255;
                } else if (c == 0) {
                    // The colour table is planar too: 256 reds, then the greens, then the blues.
                    // Value 5 takes bytes 5, 261 and 517.
                    if (indexed)
                        dst[0] = l.colourData[v], dst[1] = l.colourData[256 + v], dst[2] = l.colourData[512 + v];
                    else
                        dst[0] = dst[1] = dst[2] = v;
                    if (used == 1) dst[3] = 255;
                } else {
                    // The second channel of a grey or indexed file becomes alpha.
                    dst[3] = v;
                }
            }
        }
    }
    return true;
}

bool writePSD(FILE *file, const uint8_t *rgb, int32_t width, int32_t height, const Resolution *resolution) {
    if (!file || !rgb || width <= 0 || height <= 0 || width > 30000 || height > 30000) return false;
    uint8_t header[26] = {'8', 'B', 'P', 'S'};
    putBE16(header + 4, 1);
    putBE16(header + 12, 3);
    putBE32(header + 14, uint32_t(height));
    putBE32(header + 18, uint32_t(width));
    putBE16(header + 22, 8);
    putBE16(header + 24, 3);
    if (!writeAll(file, header, sizeof header)) return false;
    // Room for the colour mode length, the resource length, one 28-byte resource block and the
    // layer length. Zero filling makes each section that is not written below an empty one.
    uint8_t sections[4 + 4 + 28 + 4] = {};
    size_t n = 4;  // colour mode data: none
    if (resolution) {
        putBE32(sections + n, 28);
        uint8_t *r = sections + n + 4;
        std::memcpy(r, "8BIM", 4);
        putBE16(r + 4, kResolutionInfo);
        putBE32(r + 8, 16);  // empty name (2 bytes) then the size
        const uint32_t unit = resolution->unit == 2 ? 2 : 1;
        // 16.16 fixed point, the reverse of the shift in readHeaderPSD: 300 is stored as
        // 0x012C0000.
        putBE32(r + 12, checked::toUint32Saturating(resolution->x * 65536.0));
        putBE16(r + 16, unit);
        putBE16(r + 18, unit);
        putBE32(r + 20, checked::toUint32Saturating(resolution->y * 65536.0));
        putBE16(r + 24, unit);
        putBE16(r + 26, unit);
        n += 4 + 28;
    } else {
        n += 4;
    }
    n += 4;  // layer and mask information: none
    // Writes 12 bytes without a resolution and 40 with one.
    if (!writeAll(file, sections, n)) return false;
    const uint8_t raw[2] = {0, 0};
    if (!writeAll(file, raw, 2)) return false;
    std::vector<uint8_t> line(static_cast<size_t>(width));
    for (int c = 0; c < 3; ++c)
        for (int32_t y = 0; y < height; ++y) {
            // Starts at channel c of the row's first pixel; the inner loop then steps three bytes
            // at a time to collect a single plane row.
            const uint8_t *src = rgb + size_t(y) * size_t(width) * 3 + c;
            for (int32_t x = 0; x < width; ++x) line[size_t(x)] = src[3 * size_t(x)];
            if (!writeAll(file, line.data(), line.size())) return false;
        }
    return true;
}

}  // namespace codec
