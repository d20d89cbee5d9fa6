// Truevision TGA: decoding colour-mapped, true-colour and grey (8-bit, or 16-bit grey plus alpha)
// files, raw or run-length, either origin, to RGBA,
// and the 32-bit uncompressed line writer (top row first, with the version 2 footer).
#include <cstring>
#include <vector>

#include "platform/codecs/codec.h"
#include "platform/codecs/codec_bytes.h"

namespace codec {
namespace {
// One stored pixel (or colour-map entry) of `bits` bits to RGBA. Grey pixels of 16 bits are a grey
// byte followed by an alpha byte.
void unpack(const uint8_t *p, int bits, bool grey, uint8_t *out) {
    // Must come before the switch, where 16 bits would be taken as packed five-bit colour.
    if (grey && bits == 16) {
        out[0] = out[1] = out[2] = p[0], out[3] = p[1];
        return;
    }
    // Other depths would leave out untouched; decodeTGA checks both the pixel and the map depth
    // before it calls this.
    switch (bits) {
        case 8: out[0] = out[1] = out[2] = p[0], out[3] = 255; break;
        case 15:
        case 16: {
            const uint32_t v = le16(p);
            // Stretches 0 to 31 over 0 to 255: 31 gives 255 and 16 gives 131. The top bit of the
            // word is ignored and the pixel is made opaque.
            out[0] = uint8_t(((v >> 10) & 31) * 255 / 31);
            out[1] = uint8_t(((v >> 5) & 31) * 255 / 31);
            out[2] = uint8_t((v & 31) * 255 / 31);
            out[3] = 255;
            break;
        }
        // Colour is stored blue first, hence the swapped ends.
        case 24: out[0] = p[2], out[1] = p[1], out[2] = p[0], out[3] = 255; break;
        case 32: out[0] = p[2], out[1] = p[1], out[2] = p[0], out[3] = p[3]; break;
    }
}
}  // namespace

// Works in two stages: pixels are decoded into a linear buffer in file order, then copied to their
// places in out. That lets run-length packets cross row ends and keeps the origin bits out of the
// decoding loop.
bool decodeTGA(const uint8_t *d, size_t size, Picture &out) {
    out = Picture{};
    if (!d || size < 18) return false;
    const uint8_t idLength = d[0], mapType = d[1], type = d[2];
    const uint32_t mapFirst = le16(d + 3), mapLength = le16(d + 5), mapBits = d[7];
    const int64_t width = le16(d + 12), height = le16(d + 14);
    const int bits = d[16];
    const uint8_t descriptor = d[17];
    const int alphaBits = descriptor & 15;
    // Types 9 to 11 are the run-length forms of 1 to 3, so type 10 becomes base 2. Type 0, and
    // types whose base exceeds 3, are refused just below.
    const bool rle = type >= 9;
    const int base = rle ? type - 8 : type;
    if (base < 1 || base > 3 || mapType > 1) return false;
    if (!plausibleSize(width, height)) return false;
    if (base == 1 && (mapType != 1 || bits != 8)) return false;
    if (base == 2 && bits != 15 && bits != 16 && bits != 24 && bits != 32) return false;
    if (base == 3 && bits != 8 && bits != 16) return false;

    ByteReader in{d, size, size_t(18) + idLength};
    std::vector<uint8_t> map;
    // A map is read past even when the pixels are true-colour or grey, because the pixel data
    // starts after it.
    if (mapType == 1) {
        if (mapBits != 15 && mapBits != 16 && mapBits != 24 && mapBits != 32) return false;
        // Rounds up to whole bytes, so a 15-bit entry takes 2.
        const size_t entryBytes = (mapBits + 7) / 8;
        const uint8_t *entries = in.take(entryBytes * mapLength);
        if (!entries) return false;
        // Entries are expanded to RGBA once, so that a mapped pixel later costs a four-byte copy.
        map.assign(size_t(mapLength) * 4, 0);
        for (uint32_t i = 0; i < mapLength; ++i) unpack(entries + i * entryBytes, int(mapBits), false, &map[i * 4]);
    }
    const size_t pixelBytes = size_t(bits + 7) / 8;
    const size_t count = size_t(width) * size_t(height);
    // This check is why the raw branch of the loop can hand the result of take to store without
    // testing it.
    if (!rle && !in.has(count * pixelBytes)) return false;
    // Run-length data takes at least one byte per 128 pixels.
    if (rle && in.left() < count / 128) return false;
    if (!allocatePicture(out, int32_t(width), int32_t(height), 4)) return false;

    auto store = [&](const uint8_t *p, uint8_t *dst) -> bool {
        if (base == 1) {
            const uint32_t index = p[0];
            // Map indices start at mapFirst: with a first index of 16, pixel value 20 is entry 4.
            // The lower bound is tested first because the unsigned subtraction would wrap. An
            // index outside the map fails the whole decode.
            if (index < mapFirst || index - mapFirst >= mapLength) return false;
            std::memcpy(dst, &map[(index - mapFirst) * 4], 4);
        } else {
            unpack(p, bits, base == 3, dst);
        }
        return true;
    };
    // Pixels arrive in file order; they are placed by the origin bits afterwards.
    std::vector<uint8_t> linear;
    linear.resize(count * 4);
    size_t done = 0;
    while (done < count) {
        if (!rle) {
            if (!store(in.take(pixelBytes), &linear[done * 4])) return false;
            ++done;
            continue;
        }
        uint8_t packet = 0;
        if (!in.u8(packet)) return false;
        // The low seven bits hold the run length less one, so 0x82 covers 3 pixels. A last packet
        // that runs past the picture is cut to the pixels still missing.
        const size_t run = std::min<size_t>((packet & 0x7F) + 1, count - done);
        // With the high bit set, one stored pixel is decoded once and repeated; otherwise each
        // pixel of the run is stored separately.
        if (packet & 0x80) {
            const uint8_t *p = in.take(pixelBytes);
            if (!p) return false;
            uint8_t value[4];
            if (!store(p, value)) return false;
            for (size_t i = 0; i < run; ++i) std::memcpy(&linear[(done + i) * 4], value, 4);
        } else {
            for (size_t i = 0; i < run; ++i) {
                const uint8_t *p = in.take(pixelBytes);
                if (!p || !store(p, &linear[(done + i) * 4])) return false;
            }
        }
        done += run;
    }
    const bool topFirst = descriptor & 0x20, rightToLeft = descriptor & 0x10;
    bool anyAlpha = false;
    for (int64_t y = 0; y < height; ++y) {
        const uint8_t *src = &linear[size_t(y) * size_t(width) * 4];
        // Without the top-first bit the file starts with the bottom row: in a picture 10 rows
        // high, file row 0 goes to row 9.
        uint8_t *dst = out.row(int32_t(topFirst ? y : height - 1 - y));
        for (int64_t x = 0; x < width; ++x) {
            std::memcpy(dst + 4 * (rightToLeft ? width - 1 - x : x), src + 4 * x, 4);
            // Collected over the whole picture, since one nonzero alpha byte anywhere is enough to
            // keep the stored alpha.
            anyAlpha |= src[4 * x + 3] != 0;
        }
    }
    // Pixels with an alpha byte (32-bit colour, 16-bit grey) that declare no alpha bits and hold
    // only zeros there are opaque.
    const bool alphaByte = bits == 32 || (base == 3 && bits == 16);
    if (alphaByte && alphaBits == 0 && !anyAlpha)
        for (size_t i = 0; i < count; ++i) out.pixels[i * 4 + 3] = 255;
    return true;
}

// The stream is borrowed: tgaEnd frees this struct but leaves the stream open. written counts the
// rows tried, a failed one included.
struct TgaLineWriter {
    FILE *file = nullptr;
    int32_t width = 0, height = 0, written = 0;
    std::vector<uint8_t> row;
    bool failed = false;
};

TgaLineWriter *tgaBegin(FILE *file, int32_t width, int32_t height) {
    // The header stores each side in 16 bits, hence the limit of 65535.
    if (!file || width <= 0 || height <= 0 || width > 65535 || height > 65535) return nullptr;
    // Zero filling also states that there is no image id and no colour map, so pixels follow the
    // header directly.
    uint8_t header[18] = {};
    header[2] = 2;
    putLE16(header + 12, uint32_t(width));
    putLE16(header + 14, uint32_t(height));
    header[16] = 32;
    header[17] = 0x28;  // 8 alpha bits, top row first
    if (!writeAll(file, header, sizeof header)) return nullptr;
    return makeLineWriter<TgaLineWriter>(
        [&](TgaLineWriter &w) {
            w.file = file, w.width = width, w.height = height;
            // The row buffer is sized once here and reused by every tgaWriteLine call.
            w.row.resize(size_t(width) * 4);
            return true;
        },
        releaseNothing);
}

bool tgaWriteLine(TgaLineWriter *w, const uint8_t *rgbaRow) {
    // Once a write has failed, or all rows are in, further rows are refused.
    if (!w || !rgbaRow || w->failed || w->written >= w->height) return false;
    uint8_t *p = w->row.data();
    // Swaps red and blue into the writer's own buffer, leaving the caller's row as it was.
    for (int32_t x = 0; x < w->width; ++x, rgbaRow += 4, p += 4)
        p[0] = rgbaRow[2], p[1] = rgbaRow[1], p[2] = rgbaRow[0], p[3] = rgbaRow[3];
    if (!writeAll(w->file, w->row.data(), w->row.size())) w->failed = true;
    ++w->written;
    return !w->failed;
}

bool tgaEnd(TgaLineWriter *w) {
    if (!w) return false;
    // Eight zero bytes are two offsets that say there is no extension or developer area; the
    // signature, its dot and a closing zero follow.
    static const uint8_t footer[26] = {0,   0,   0,   0,   0,   0,   0,   0,   'T', 'R', 'U', 'E', 'V',
                                       'I', 'S', 'I', 'O', 'N', '-', 'X', 'F', 'I', 'L', 'E', '.', 0};
    // The footer is written only after a full set of rows. The writer is freed in either case, so
    // it must not be used after this call.
    bool ok = !w->failed && w->written == w->height;
    if (ok) ok = writeAll(w->file, footer, sizeof footer);
    delete w;
    return ok;
}

bool writeTGA(FILE *file, const uint8_t *rgba, int32_t width, int32_t height) {
    if (!rgba) return false;
    TgaLineWriter *w = tgaBegin(file, width, height);
    if (!w) return false;
    bool ok = true;
    for (int32_t y = 0; y < height && ok; ++y) ok = tgaWriteLine(w, rgba + size_t(y) * size_t(width) * 4);
    // tgaEnd stands first so that it runs, and frees the writer, even when a row has failed.
    return tgaEnd(w) && ok;
}

}  // namespace codec
