// Windows bitmaps: decoding uncompressed 1/4/8/16/24/32-bit files (bottom-up or top-down, with or
// without bit-field masks) to RGBA, the header reader, and the 24-bit line writer.
#include <cstring>
#include <vector>

#include "platform/codecs/codec.h"
#include "platform/codecs/codec_bytes.h"

namespace codec {
namespace {
// Turns BMP bytes into RGBA rows, and RGB rows into a 24-bit BMP. The decoder settles header
// fields, channel masks, size and data range first, so that its pixel loop can read rows without
// further bounds checks; mask handling and row stride come from small helpers shared by the paths
// here. Writing goes through a heap-allocated writer state: begin emits the whole header, each
// line call emits one padded row, and end frees the state and reports whether the picture is
// complete. The whole-picture writer is a loop over those three calls.
constexpr uint32_t kRGB = 0, kBitFields = 3, kAlphaBitFields = 6;

// A channel's bit field: `shift` is the position of its lowest set bit and `bits` the length of
// the run of ones from there. A zero mask means the channel is absent.
struct Mask {
    uint32_t mask = 0;
    int shift = 0;
    int bits = 0;
};
// Measures the mask by scanning up from bit 0: 0x03E0 gives shift 5 and bits 5. Zero has to return
// early, because the first loop stops only at a set bit.
Mask maskOf(uint32_t m) {
    Mask r;
    r.mask = m;
    if (!m) return r;
    while (!((m >> r.shift) & 1)) ++r.shift;
    while (r.shift + r.bits < 32 && ((m >> (r.shift + r.bits)) & 1)) ++r.bits;
    return r;
}
// Scales a field to 0..255. Wider fields keep their top 8 bits; narrower ones are stretched so
// that full scale stays full: with 5 bits, 31 becomes 255 and 16 becomes 16 * 255 / 31 = 131.
uint8_t extract(uint32_t v, const Mask &m) {
    if (!m.mask) return 0;
    const uint32_t raw = (v & m.mask) >> m.shift;
    if (m.bits >= 8) return uint8_t(raw >> (m.bits - 8));
    const uint32_t top = (1u << m.bits) - 1;
    return uint8_t(raw * 255 / top);
}

// Rows are padded to whole 32-bit words: 3 pixels of 24 bits are 72 bits, which round up to 96, or
// 12 bytes.
size_t strideOf(int64_t width, int bits) { return size_t(((width * bits + 31) / 32) * 4); }
}  // namespace

bool readHeaderBMP(const uint8_t *d, size_t size, HeaderInfo &info) {
    info = HeaderInfo{};
    if (!d || size < 26 || d[0] != 'B' || d[1] != 'M') return false;
    const uint32_t headerSize = le32(d + 14);
    // The 12-byte header has 16-bit sizes and no resolution fields, so resolution and unit stay 0.
    // The 26 bytes checked above are the 14-byte file header plus these 12.
    if (headerSize == 12) {
        info.width = le16(d + 18);
        info.height = le16(d + 20);
        return true;
    }
    if (headerSize < 40 || size < 14 + 40) return false;
    // A negative height marks a top-down bitmap; the size is its magnitude, which must be a
    // positive int32 (0x80000000 has none).
    const int64_t width = int32_t(le32(d + 18));
    const int64_t height = int32_t(le32(d + 22));
    const int64_t rows = height < 0 ? -height : height;
    if (width <= 0 || rows <= 0 || rows > INT32_MAX) return false;
    info.width = int32_t(width);
    info.height = int32_t(rows);
    info.resolution = le32(d + 38);
    info.unit = 2;  // pixels per metre
    return true;
}

bool decodeBMP(const uint8_t *d, size_t size, Picture &out) {
    // Cleared first, so that every early return below leaves the output empty.
    out = Picture{};
    if (!d || size < 26 || d[0] != 'B' || d[1] != 'M') return false;
    const uint32_t dataOffset = le32(d + 10);
    const uint32_t headerSize = le32(d + 14);
    int64_t width = 0, height = 0;
    uint32_t bits = 0, compression = kRGB, coloursUsed = 0;
    size_t paletteAt = 14 + headerSize, paletteEntryBytes = 4;
    uint32_t masks[4] = {};
    if (headerSize == 12) {
        width = le16(d + 18);
        height = le16(d + 20);
        bits = le16(d + 24);
        // Palette entries after the 12-byte header are three bytes, without the fourth filler byte
        // of later headers.
        paletteEntryBytes = 3;
    } else if (headerSize >= 40 && headerSize <= 1024 && size >= 14 + headerSize) {
        width = int32_t(le32(d + 18));
        height = int32_t(le32(d + 22));
        bits = le16(d + 28);
        compression = le32(d + 30);
        coloursUsed = le32(d + 46);
        if (compression == kBitFields || compression == kAlphaBitFields) {
            // The masks start at byte 54 either way: inside a longer header, or straight after a
            // 40-byte one. Only headers of 56 bytes or more have room for the fourth, alpha, mask.
            if (headerSize >= 52) {
                for (int i = 0; i < (headerSize >= 56 ? 4 : 3); ++i) masks[i] = le32(d + 54 + 4 * i);
            } else if (size >= 14 + 40 + 12) {
                for (int i = 0; i < 3; ++i) masks[i] = le32(d + 54 + 4 * i);
                if (compression == kAlphaBitFields && size >= 14 + 40 + 16) masks[3] = le32(d + 66);
                paletteAt += compression == kAlphaBitFields ? 16 : 12;
            } else {
                return false;
            }
        }
    } else {
        return false;
    }
    const bool topDown = height < 0;
    if (topDown) height = -height;
    if (!plausibleSize(width, height)) return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    if (compression != kRGB &&
        !((compression == kBitFields || compression == kAlphaBitFields) && (bits == 16 || bits == 32)))
        return false;
    const size_t stride = strideOf(width, int(bits));
    // Testing the offset first keeps `size - dataOffset` from wrapping. Passing this means every
    // row lies inside the file, which the pixel loop relies on.
    if (dataOffset > size || stride * size_t(height) > size - dataOffset) return false;

    std::vector<RGB> palette;
    if (bits <= 8) {
        // A colour count of 0, or one too large for the depth, means a full palette, such as 16
        // entries at 4 bits.
        const size_t entries = coloursUsed && coloursUsed <= (1u << bits) ? coloursUsed : (1u << bits);
        if (paletteAt + entries * paletteEntryBytes > size) return false;
        // Sized for every index the depth can express, not just the stored entries, so that a
        // pixel pointing past a short palette reads black instead of leaving the vector.
        palette.resize(1u << bits, RGB{0, 0, 0});
        for (size_t i = 0; i < entries; ++i) {
            const uint8_t *e = d + paletteAt + i * paletteEntryBytes;
            palette[i] = RGB{e[2], e[1], e[0]};
        }
    }
    // Without masks, 16-bit pixels are 5-5-5 with the top bit ignored. The alpha mask stays 0,
    // which makes them opaque.
    if (compression == kRGB && bits == 16) masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
    const Mask mr = maskOf(masks[0]), mg = maskOf(masks[1]), mb = maskOf(masks[2]), ma = maskOf(masks[3]);

    if (!allocatePicture(out, int32_t(width), int32_t(height), 4)) return false;
    bool anyAlpha = false;
    for (int64_t y = 0; y < height; ++y) {
        // Output is top row first, so bottom-up files are read backwards: with height 3, output
        // row 0 comes from stored row 2.
        const uint8_t *src = d + dataOffset + stride * size_t(topDown ? y : height - 1 - y);
        uint8_t *dst = out.row(int32_t(y));
        for (int64_t x = 0; x < width; ++x, dst += 4) {
            switch (bits) {
                case 1:
                case 4:
                case 8: {
                    const size_t bit = size_t(x) * bits;
                    // The leftmost pixel sits in the highest bits. At 4 bits, x = 2 starts at bit
                    // 8 and takes byte 1 shifted by 4; x = 3 starts at bit 12 and takes the same
                    // byte shifted by 0.
                    const uint32_t index = (src[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                    const RGB c = palette[index];
                    dst[0] = c.r, dst[1] = c.g, dst[2] = c.b, dst[3] = 255;
                    break;
                }
                case 16: {
                    const uint32_t v = le16(src + 2 * x);
                    dst[0] = extract(v, mr), dst[1] = extract(v, mg), dst[2] = extract(v, mb);
                    dst[3] = ma.mask ? extract(v, ma) : 255;
                    break;
                }
                case 24: dst[0] = src[3 * x + 2], dst[1] = src[3 * x + 1], dst[2] = src[3 * x], dst[3] = 255; break;
                case 32: {
                    const uint8_t *p = src + 4 * x;
                    if (compression == kRGB) {
                        dst[0] = p[2], dst[1] = p[1], dst[2] = p[0], dst[3] = p[3];
                        // One non-zero alpha byte anywhere keeps all alpha values as stored.
                        anyAlpha |= p[3] != 0;
                    } else {
                        const uint32_t v = le32(p);
                        dst[0] = extract(v, mr), dst[1] = extract(v, mg), dst[2] = extract(v, mb);
                        dst[3] = ma.mask ? extract(v, ma) : 255;
                    }
                    break;
                }
            }
        }
    }
    // A plain 32-bit bitmap whose fourth bytes are all zero carries no alpha: it is opaque.
    if (bits == 32 && compression == kRGB && !anyAlpha)
        for (int64_t i = 0; i < width * height; ++i) out.pixels[size_t(i) * 4 + 3] = 255;
    return true;
}

// State between begin and end. The FILE is borrowed and stays open; `row` holds one padded output
// row, reused for each line; `failed` stays set once a write falls short.
struct BmpLineWriter {
    FILE *file = nullptr;
    int32_t width = 0, height = 0, written = 0;
    std::vector<uint8_t> row;
    bool failed = false;
};

BmpLineWriter *bmpBegin(FILE *file, int32_t width, int32_t height, uint32_t ppmX, uint32_t ppmY) {
    if (!file || width <= 0 || height <= 0) return nullptr;
    const size_t stride = strideOf(width, 24);
    const uint64_t imageBytes = uint64_t(stride) * uint64_t(height);
    // The file size goes into a 32-bit header field, so pixels plus the 54 header bytes must fit
    // in it.
    if (imageBytes + 54 > 0xFFFFFFFFull) return nullptr;
    uint8_t header[54] = {'B', 'M'};
    putLE32(header + 2, uint32_t(54 + imageBytes));
    putLE32(header + 10, 54);
    putLE32(header + 14, 40);
    putLE32(header + 18, uint32_t(width));
    // A positive height marks the file as bottom-up, which is why callers must hand over the
    // bottom row first.
    putLE32(header + 22, uint32_t(height));
    putLE16(header + 26, 1);
    putLE16(header + 28, 24);
    putLE32(header + 34, uint32_t(imageBytes));
    putLE32(header + 38, ppmX);
    putLE32(header + 42, ppmY);
    if (!writeAll(file, header, sizeof header)) return nullptr;
    return makeLineWriter<BmpLineWriter>(
        [&](BmpLineWriter &w) {
            w.file = file, w.width = width, w.height = height;
            // The padding bytes are zeroed once here; line writes overwrite only the first width *
            // 3 bytes. If this allocation throws, makeLineWriter returns null, by which time the
            // header has already been written.
            w.row.assign(stride, 0);
            return true;
        },
        releaseNothing);
}

// Swaps one RGB row to blue-green-red and writes it with its padding. Rows beyond the declared
// height, and any row after a failed write, are refused.
bool bmpWriteLine(BmpLineWriter *w, const uint8_t *rgbRow) {
    if (!w || !rgbRow || w->failed || w->written >= w->height) return false;
    uint8_t *p = w->row.data();
    for (int32_t x = 0; x < w->width; ++x, rgbRow += 3, p += 3) p[0] = rgbRow[2], p[1] = rgbRow[1], p[2] = rgbRow[0];
    if (!writeAll(w->file, w->row.data(), w->row.size())) w->failed = true;
    ++w->written;
    return !w->failed;
}

// Succeeds only if exactly `height` rows went out without failure. The writer is freed in either
// case and must not be used afterwards.
bool bmpEnd(BmpLineWriter *w) {
    if (!w) return false;
    const bool ok = !w->failed && w->written == w->height;
    delete w;
    return ok;
}

bool writeBMP(FILE *file, const uint8_t *rgb, int32_t width, int32_t height, uint32_t ppmX, uint32_t ppmY) {
    if (!rgb) return false;
    BmpLineWriter *w = bmpBegin(file, width, height, ppmX, ppmY);
    if (!w) return false;
    bool ok = true;
    // `rgb` is top row first, so the loop runs from the last row up and stops at the first
    // failure; bmpEnd still runs to free the writer.
    for (int32_t y = height - 1; y >= 0 && ok; --y) ok = bmpWriteLine(w, rgb + size_t(y) * size_t(width) * 3);
    return bmpEnd(w) && ok;
}

}  // namespace codec
