// ZSoft PCX: decoding 8-bit files with one (palette or grey), three (RGB) or four (RGBA) planes,
// 16-colour files (1-bit pixels in two to four planes, or 4-bit pixels) with the header palette,
// and 1-bit monochrome files to RGBA, and the 24-bit (three plane) run-length writer.
#include <cstring>
#include <vector>

#include "platform/codecs/codec.h"
#include "platform/codecs/codec_bytes.h"

namespace codec {

// Checks the header against the file size before allocating, then expands one scan line (all its
// planes) at a time and converts it to RGBA. Input that runs out in the middle of a line returns
// false.
bool decodePCX(const uint8_t *d, size_t size, Picture &out) {
    out = Picture{};
    if (!d || size < 128 || d[0] != 0x0A || d[2] != 1) return false;
    const int bits = d[3], planes = d[65];
    // The corners are inclusive, hence the + 1: 0 and 639 give 640. In signed 64 bits, a right
    // edge left of the left one comes out as zero or negative instead of wrapping to a huge width.
    const int64_t width = int64_t(le16(d + 8)) - le16(d + 4) + 1;
    const int64_t height = int64_t(le16(d + 10)) - le16(d + 6) + 1;
    const size_t lineBytes = le16(d + 66);
    if (!plausibleSize(width, height)) return false;
    const bool mono = bits == 1 && planes == 1;
    // 16 colours or fewer from the header palette: 1-bit pixels in two to four planes (the bit of
    // plane p is bit p of the index), or 4-bit pixels in one plane.
    const bool headerPalette = (bits == 1 && planes >= 2 && planes <= 4) || (bits == 4 && planes == 1);
    if (!mono && !headerPalette && !(bits == 8 && (planes == 1 || planes == 3 || planes == 4))) return false;
    // lineBytes counts one plane's line. The pixel loops index by x without checking again, so it
    // must cover the width: 10 one-bit pixels need 2 bytes.
    if (lineBytes * 8 < size_t(width) * bits) return false;
    // Every encoded byte expands to at most 63 bytes.
    if ((size - 128) * 63 < lineBytes * planes * size_t(height)) return false;

    std::vector<RGB> palette(256, RGB{0, 0, 0});
    if (headerPalette) {
        for (int i = 0; i < 16; ++i) palette[i] = RGB{d[16 + 3 * i], d[17 + 3 * i], d[18 + 3 * i]};
    } else if (bits == 8 && planes == 1) {
        // The 256-colour palette is the file's last 769 bytes, a 0x0C marker and 256 triples, and
        // must lie wholly behind the header. Without it the pixel values serve as grey levels.
        if (size >= 128 + 769 && d[size - 769] == 0x0C) {
            for (int i = 0; i < 256; ++i)
                palette[i] = RGB{d[size - 768 + 3 * i], d[size - 767 + 3 * i], d[size - 766 + 3 * i]};
        } else {
            for (int i = 0; i < 256; ++i) palette[i] = RGB{uint8_t(i), uint8_t(i), uint8_t(i)};
        }
    }
    if (!allocatePicture(out, int32_t(width), int32_t(height), 4)) return false;
    // Planes lie one after another here: plane p starts at p * lineBytes.
    std::vector<uint8_t> scan(lineBytes * planes);
    ByteReader in{d, size, 128};
    uint8_t runValue = 0;
    size_t runLeft = 0;
    for (int64_t y = 0; y < height; ++y) {
        // Runs may carry over from one scan line to the next.
        for (size_t i = 0; i < scan.size(); ++i) {
            if (!runLeft) {
                uint8_t b = 0;
                if (!in.u8(b)) return false;
                // Two high bits set mark a run with its length in the low six: 0xC5 0x20 gives
                // five bytes of 0x20. Any other byte stands for itself.
                if ((b & 0xC0) == 0xC0) {
                    runLeft = b & 0x3F;
                    if (!in.u8(runValue)) return false;
                    // A run of length zero produces nothing, so the same position is tried again.
                    // At i == 0 the unsigned index wraps and the loop's ++i brings it back to 0.
                    if (!runLeft) {
                        --i;
                        continue;
                    }
                } else {
                    runValue = b;
                    runLeft = 1;
                }
            }
            scan[i] = runValue;
            --runLeft;
        }
        uint8_t *dst = out.row(int32_t(y));
        for (int64_t x = 0; x < width; ++x, dst += 4) {
            if (mono) {
                // The leftmost pixel is the highest bit; a set bit is white.
                const uint8_t v = (scan[size_t(x) / 8] >> (7 - x % 8)) & 1 ? 255 : 0;
                dst[0] = dst[1] = dst[2] = v, dst[3] = 255;
            } else if (headerPalette) {
                uint32_t index = 0;
                if (bits == 4) {
                    // Even x takes the high half: 0x3A gives index 3, then 10.
                    index = (scan[size_t(x) / 2] >> (x % 2 ? 0 : 4)) & 15;
                } else {
                    // Bits set in planes 0 and 2 alone give index 1 + 4 = 5.
                    for (int p = 0; p < planes; ++p)
                        index |= uint32_t((scan[size_t(p) * lineBytes + size_t(x) / 8] >> (7 - x % 8)) & 1) << p;
                }
                const RGB c = palette[index];
                dst[0] = c.r, dst[1] = c.g, dst[2] = c.b, dst[3] = 255;
            } else if (planes == 1) {
                const RGB c = palette[scan[size_t(x)]];
                dst[0] = c.r, dst[1] = c.g, dst[2] = c.b, dst[3] = 255;
            } else {
                dst[0] = scan[size_t(x)], dst[1] = scan[lineBytes + size_t(x)],
                dst[2] = scan[2 * lineBytes + size_t(x)];
                dst[3] = planes == 4 ? scan[3 * lineBytes + size_t(x)] : 255;
            }
        }
    }
    return true;
}

// Splits each row into three planes and encodes each separately, so no run crosses a plane or a
// row.
bool writePCX(FILE *file, const uint8_t *rgb, int32_t width, int32_t height) {
    if (!file || !rgb || width <= 0 || height <= 0 || width > 65535 || height > 65535) return false;
    const size_t lineBytes = size_t(width + (width & 1));
    // Bytes not set below stay zero, including the top left corner, so the other corner is the
    // size less one.
    uint8_t header[128] = {0x0A, 5, 1, 8};
    putLE16(header + 8, uint32_t(width - 1));
    putLE16(header + 10, uint32_t(height - 1));
    putLE16(header + 12, 72);
    putLE16(header + 14, 72);
    header[65] = 3;
    putLE16(header + 66, uint32_t(lineBytes));
    putLE16(header + 68, 1);
    if (!writeAll(file, header, sizeof header)) return false;
    // Worst case: every byte needs a count byte before it, in all three planes.
    std::vector<uint8_t> plane(lineBytes), encoded(lineBytes * 2 * 3);
    for (int32_t y = 0; y < height; ++y) {
        size_t n = 0;
        const uint8_t *src = rgb + size_t(y) * size_t(width) * 3;
        for (int c = 0; c < 3; ++c) {
            for (int32_t x = 0; x < width; ++x) plane[size_t(x)] = src[3 * size_t(x) + c];
            if (width & 1) plane[lineBytes - 1] = 0;
            // Runs stop at 63, the most six bits hold: 70 equal bytes become 63 and 7.
            for (size_t i = 0; i < lineBytes;) {
                size_t run = 1;
                while (i + run < lineBytes && run < 63 && plane[i + run] == plane[i]) ++run;
                // A lone byte with both high bits set would read as a count, so it gets a run of
                // one: 0xC8 becomes 0xC1 0xC8, while a lone 0x20 stays one byte.
                if (run > 1 || (plane[i] & 0xC0) == 0xC0) encoded[n++] = uint8_t(0xC0 | run);
                encoded[n++] = plane[i];
                i += run;
            }
        }
        if (!writeAll(file, encoded.data(), n)) return false;
    }
    return true;
}

}  // namespace codec
