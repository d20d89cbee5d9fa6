// Enhanced metafiles: the writer makes a minimal file (header, one StretchDIBits record holding a
// 24-bit device-independent bitmap, end of file); the reader draws the bitmap records of a file
// (StretchDIBits, SetDIBitsToDevice; 24- and 32-bit and palette bitmaps) at any size over a
// background colour. Other drawing records are not drawn.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/codecs/codec.h"
#include "platform/codecs/codec_bytes.h"

namespace codec {
namespace {
// Turns metafile bytes into an RGB picture and an RGB bitmap into metafile bytes. renderEMF checks
// the header, fills the picture with the background, derives a Mapping from the header's bounds
// and walks the records in file order, handing bitmap records to drawBitmap; the picture is kept
// only if the end record is reached. writeEMFPlaced works front to back on a stream without
// seeking, so the sizes stored in the header are worked out before the first byte goes out. Both
// directions treat right and bottom edges as inclusive.
constexpr uint32_t kHeaderRecord = 1, kEndRecord = 14, kSetDIBitsToDevice = 80, kStretchDIBits = 81;
constexpr uint32_t kSignature = 0x464D4520;  // " EMF"
constexpr uint32_t kHeaderBytes = 108, kStretchFixedBytes = 80, kInfoBytes = 40, kEndBytes = 20;

// 0.01 mm for a device distance at 96 pixels an inch.
int32_t hundredthsOfMm(int64_t pixels) { return int32_t(pixels * 2540 / 96); }

// The right and bottom edges belong to the rectangle, so its width is right - left + 1: edges 0
// and 99 span 100 units.
struct Rect {
    int32_t left, top, right, bottom;
};

// Draws a device-independent bitmap (info header at `info`, bits at `bits`) into the picture.
// (dx, dy, dw, dh) is the destination in device units; (sx, sy, sw, sh) the source rectangle.
struct Mapping {
    // Picture pixels for one device unit; a device position maps to (position - origin) * scale.
    // With bounds 0..99 drawn 200 pixels wide the scale is 2, and device x 10 lands on pixel 20.
    double scaleX, scaleY;
    int32_t originX, originY;
};

// A destination edge in picture pixels, limited to 0..limit (truncated toward zero inside).
int32_t clampedEdge(double v, int32_t limit) {
    // The limits are tested on the double because converting an out-of-range or NaN double to
    // int32_t is undefined behaviour.
    if (!(v > 0)) return 0;  // also NaN
    if (v >= double(limit)) return limit;
    return int32_t(v);
}

// Offsets count from the start of the record, and `out` must already hold three channels. False
// means malformed or unsupported data, true means drawn or nothing to draw; renderEMF ignores the
// result, so a refused bitmap leaves the picture as it was and the walk goes on.
bool drawBitmap(const uint8_t *rec, size_t recSize, uint32_t offInfo, uint32_t infoBytes, uint32_t offBits,
                uint32_t bitsBytes, int32_t dx, int32_t dy, int32_t dw, int32_t dh, int32_t sx, int32_t sy, int32_t sw,
                int32_t sh, const Mapping &map, Picture &out) {
    // The offset is compared first so that recSize - offInfo cannot wrap below zero. At least 40
    // bytes are required because the fixed header fields are read without further checks.
    if (offInfo > recSize || infoBytes < 40 || infoBytes > recSize - offInfo) return false;
    if (offBits > recSize || bitsBytes > recSize - offBits) return false;
    const uint8_t *info = rec + offInfo;
    const int64_t width = int32_t(le32(info + 4));
    // Held in 64 bits so that negating the lowest 32-bit value, -2147483648, does not overflow.
    int64_t height = int32_t(le32(info + 8));
    const int bits = le16(info + 14);
    const uint32_t compression = le32(info + 16);
    const bool topDown = height < 0;
    if (topDown) height = -height;
    if (!plausibleSize(width, height) || compression != 0) return false;
    if (bits != 8 && bits != 24 && bits != 32) return false;
    // Rows are padded to a multiple of four bytes: 5 pixels of 24 bits give (120 + 31) / 32 * 4 =
    // 16 bytes, one of them padding.
    const size_t stride = size_t(((width * bits + 31) / 32) * 4);
    if (stride * size_t(height) > bitsBytes) return false;
    // The palette starts after the info header, whose own length is its first field and may exceed
    // 40.
    const uint8_t *palette = info + le32(info);
    // A stored count of zero stands for the full 256 entries, and larger counts are cut to 256.
    const uint32_t paletteEntries = bits == 8 ? (le32(info + 32) ? std::min<uint32_t>(le32(info + 32), 256) : 256) : 0;
    if (bits == 8 && size_t(le32(info)) + paletteEntries * 4 > infoBytes) return false;
    const uint8_t *pixels = rec + offBits;
    // A zero destination extent would make the divisors y1 - y0 or x1 - x0 below zero.
    if (dw == 0 || dh == 0 || sw == 0 || sh == 0) return true;

    // Destination rectangle in picture pixels. A record may place its bitmap anywhere in the 32-bit
    // device space, far outside the picture: the edges are worked out in double and clamped to the
    // picture before they become pixel indices.
    const double x0 = (double(dx) - map.originX) * map.scaleX, y0 = (double(dy) - map.originY) * map.scaleY;
    const double x1 = (double(dx) + dw - map.originX) * map.scaleX, y1 = (double(dy) + dh - map.originY) * map.scaleY;
    // A negative width or height swaps the edges, which min and max put back in order. The
    // sampling still runs from x0 to x1, so the bitmap comes out mirrored: dx 10, dw -4 at scale 1
    // covers pixels 6..9, and with four source columns pixel 6 takes column 3 and pixel 9 column
    // 0.
    const int32_t left = clampedEdge(std::min(x0, x1), out.width), right = clampedEdge(std::max(x0, x1), out.width);
    const int32_t top = clampedEdge(std::min(y0, y1), out.height), bottom = clampedEdge(std::max(y0, y1), out.height);
    for (int32_t y = top; y < bottom; ++y) {
        // Samples the nearest source row at the pixel's centre. Shrinking four rows to two gives v
        // = 0.25 and 0.75, hence rows 1 and 3.
        const double v = ((y + 0.5) - y0) / (y1 - y0);
        const int64_t srcY = int64_t(sy) + int64_t(v * sh);
        // A source rectangle may reach past the bitmap; pixels that would come from there keep
        // what was already drawn.
        if (srcY < 0 || srcY >= height) continue;
        // srcY counts from the top of the image, while a bottom-up bitmap stores its last row
        // first: with height 10, row 0 is stored row 9.
        const uint8_t *srcRow = pixels + stride * size_t(topDown ? srcY : height - 1 - srcY);
        uint8_t *dst = out.row(y);
        for (int32_t x = left; x < right; ++x) {
            const double u = ((x + 0.5) - x0) / (x1 - x0);
            const int64_t srcX = int64_t(sx) + int64_t(u * sw);
            if (srcX < 0 || srcX >= width) continue;
            // An index past the palette uses the last entry, which keeps the read inside the
            // record. In 32-bit pixels the fourth byte is ignored.
            const uint8_t *p = bits == 8 ? palette + 4 * std::min<uint32_t>(srcRow[srcX], paletteEntries - 1)
                                         : srcRow + srcX * (bits / 8);
            dst[3 * x] = p[2], dst[3 * x + 1] = p[1], dst[3 * x + 2] = p[0];
        }
    }
    return true;
}
}  // namespace

// Stretches the metafile's bounds over the whole width by height without keeping proportions:
// bounds of 100 by 50 drawn at 200 by 200 scale by 2 and 4. `out` is empty whenever the result is
// false.
bool renderEMF(const uint8_t *d, size_t size, int32_t width, int32_t height, RGB background, Picture &out) {
    out = Picture{};
    if (!d || size < 88 || le32(d) != kHeaderRecord || le32(d + 40) != kSignature) return false;
    const uint32_t headerSize = le32(d + 4);
    if (headerSize < 88 || headerSize > size) return false;
    const Rect bounds{int32_t(le32(d + 8)), int32_t(le32(d + 12)), int32_t(le32(d + 16)), int32_t(le32(d + 20))};
    // Worked out in 64 bits because the difference of two 32-bit edges can exceed 32 bits.
    // Reversed edges give zero or less and are refused, so the scales below never divide by zero.
    const int64_t boundsW = int64_t(bounds.right) - bounds.left + 1, boundsH = int64_t(bounds.bottom) - bounds.top + 1;
    if (boundsW <= 0 || boundsH <= 0) return false;
    if (!allocatePicture(out, width, height, 3)) return false;
    // The background goes in before the records, which paint over it in file order.
    for (size_t i = 0; i < size_t(width) * size_t(height); ++i)
        out.pixels[3 * i] = background.r, out.pixels[3 * i + 1] = background.g, out.pixels[3 * i + 2] = background.b;
    const Mapping map{double(width) / double(boundsW), double(height) / double(boundsH), bounds.left, bounds.top};

    size_t at = headerSize;
    bool ended = false;
    while (at + 8 <= size) {
        const uint32_t type = le32(d + at), bytes = le32(d + at + 4);
        // A size of zero would keep the loop on the same record for ever, and one beyond the
        // remaining bytes would let the drawing read past the data. Leaving here keeps `ended`
        // false, so the file fails.
        if (bytes < 8 || bytes % 4 || bytes > size - at) break;
        const uint8_t *rec = d + at;
        if (type == kEndRecord) {
            ended = true;
            break;
        }
        if (type == kStretchDIBits && bytes >= kStretchFixedBytes) {
            const int32_t xDest = int32_t(le32(rec + 24)), yDest = int32_t(le32(rec + 28));
            const int32_t xSrc = int32_t(le32(rec + 32)), ySrc = int32_t(le32(rec + 36));
            const int32_t cxSrc = int32_t(le32(rec + 40)), cySrc = int32_t(le32(rec + 44));
            const int32_t cxDest = int32_t(le32(rec + 72)), cyDest = int32_t(le32(rec + 76));
            drawBitmap(rec, bytes, le32(rec + 48), le32(rec + 52), le32(rec + 56), le32(rec + 60), xDest, yDest, cxDest,
                       cyDest, xSrc, ySrc, cxSrc, cySrc, map, out);
        } else if (type == kSetDIBitsToDevice && bytes >= 76) {
            // This record has a single size for source and destination, so one bitmap pixel covers
            // one device unit before the mapping scales it.
            const int32_t xDest = int32_t(le32(rec + 24)), yDest = int32_t(le32(rec + 28));
            const int32_t xSrc = int32_t(le32(rec + 32)), ySrc = int32_t(le32(rec + 36));
            const int32_t cx = int32_t(le32(rec + 40)), cy = int32_t(le32(rec + 44));
            drawBitmap(rec, bytes, le32(rec + 48), le32(rec + 52), le32(rec + 56), le32(rec + 60), xDest, yDest, cx, cy,
                       xSrc, ySrc, cx, cy, map, out);
        }
        at += bytes;
    }
    // Without an end record the file counts as cut short, and bitmaps already drawn are thrown
    // away.
    if (!ended) {
        out = Picture{};
        return false;
    }
    return true;
}

// `rgb` holds the rows top first, three bytes a pixel without padding. A false result may leave
// part of the file written, since the pieces go out as they are made.
bool writeEMFPlaced(FILE *file, const uint8_t *rgb, int32_t width, int32_t height, int32_t frameWidth,
                    int32_t frameHeight, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (!file || !rgb || width <= 0 || height <= 0 || frameWidth <= 0 || frameHeight <= 0) return false;
    const uint64_t stride = uint64_t(((int64_t(width) * 24 + 31) / 32) * 4);
    const uint64_t bitsBytes = stride * uint64_t(height);
    const uint64_t recordBytes = kStretchFixedBytes + kInfoBytes + bitsBytes;
    const uint64_t fileBytes = kHeaderBytes + recordBytes + kEndBytes;
    // Checked before any size is narrowed to the 32-bit fields below.
    if (fileBytes > 0x7FFFFFFFull) return false;

    uint8_t header[kHeaderBytes] = {};
    putLE32(header, kHeaderRecord);
    putLE32(header + 4, kHeaderBytes);
    putLE32(header + 8, 0), putLE32(header + 12, 0);
    putLE32(header + 16, uint32_t(frameWidth - 1)), putLE32(header + 20, uint32_t(frameHeight - 1));
    putLE32(header + 24, 0), putLE32(header + 28, 0);
    // 96 pixels make 2540 hundredths of a millimetre; one is taken off because the edge is
    // inclusive, giving 2539.
    putLE32(header + 32, uint32_t(hundredthsOfMm(frameWidth) - 1));
    putLE32(header + 36, uint32_t(hundredthsOfMm(frameHeight) - 1));
    putLE32(header + 40, kSignature);
    putLE32(header + 44, 0x10000);
    putLE32(header + 48, uint32_t(fileBytes));
    putLE32(header + 52, 3);  // records
    putLE16(header + 56, 1);  // handles: the reserved one
    // Reference device: the frame itself at 96 pixels an inch.
    putLE32(header + 72, uint32_t(frameWidth)), putLE32(header + 76, uint32_t(frameHeight));
    // Whole millimetres, at least 1: 96 pixels give 25, while 3 pixels would round down to 0 and
    // leave a device of no size.
    putLE32(header + 80, uint32_t(std::max<int64_t>(1, int64_t(frameWidth) * 254 / 960)));
    putLE32(header + 84, uint32_t(std::max<int64_t>(1, int64_t(frameHeight) * 254 / 960)));
    // The same size in micrometres, 25400 for 96 pixels, which keeps the precision lost by whole
    // millimetres.
    putLE32(header + 100, uint32_t(int64_t(frameWidth) * 25400 / 96));
    putLE32(header + 104, uint32_t(int64_t(frameHeight) * 25400 / 96));
    if (!writeAll(file, header, sizeof header)) return false;

    uint8_t record[kStretchFixedBytes + kInfoBytes] = {};
    putLE32(record, kStretchDIBits);
    putLE32(record + 4, uint32_t(recordBytes));
    putLE32(record + 8, uint32_t(x)), putLE32(record + 12, uint32_t(y));
    putLE32(record + 16, uint32_t(x + w - 1)), putLE32(record + 20, uint32_t(y + h - 1));
    putLE32(record + 24, uint32_t(x)), putLE32(record + 28, uint32_t(y));
    putLE32(record + 32, 0), putLE32(record + 36, 0);
    putLE32(record + 40, uint32_t(width)), putLE32(record + 44, uint32_t(height));
    putLE32(record + 48, kStretchFixedBytes);
    putLE32(record + 52, kInfoBytes);
    // The pixel rows follow the two headers directly, at offset 120 from the record's start,
    // though they are written separately below.
    putLE32(record + 56, kStretchFixedBytes + kInfoBytes);
    putLE32(record + 60, uint32_t(bitsBytes));
    putLE32(record + 64, 0);           // DIB_RGB_COLORS
    putLE32(record + 68, 0x00CC0020);  // SRCCOPY
    putLE32(record + 72, uint32_t(w)), putLE32(record + 76, uint32_t(h));
    uint8_t *info = record + kStretchFixedBytes;
    putLE32(info, kInfoBytes);
    putLE32(info + 4, uint32_t(width));
    putLE32(info + 8, uint32_t(height));  // bottom-up
    putLE16(info + 12, 1);
    putLE16(info + 14, 24);
    putLE32(info + 20, uint32_t(bitsBytes));
    if (!writeAll(file, record, sizeof record)) return false;
    // One buffer serves each row; the padding bytes at its end stay zero because the loop fills
    // only width * 3 bytes.
    std::vector<uint8_t> row(size_t(stride), 0);
    // Starts from the last row because the positive height in the info header declares bottom-up
    // storage.
    for (int32_t r = height - 1; r >= 0; --r) {
        const uint8_t *src = rgb + size_t(r) * size_t(width) * 3;
        for (int32_t c = 0; c < width; ++c)
            row[3 * size_t(c)] = src[3 * c + 2], row[3 * size_t(c) + 1] = src[3 * c + 1],
                    row[3 * size_t(c) + 2] = src[3 * c];
        if (!writeAll(file, row.data(), row.size())) return false;
    }
    uint8_t end[kEndBytes] = {};
    putLE32(end, kEndRecord);
    putLE32(end + 4, kEndBytes);
    putLE32(end + 12, 16);
    putLE32(end + 16, kEndBytes);
    return writeAll(file, end, sizeof end);
}

bool writeEMF(FILE *file, const uint8_t *rgb, int32_t width, int32_t height) {
    return writeEMFPlaced(file, rgb, width, height, width, height, 0, 0, width, height);
}

}  // namespace codec
