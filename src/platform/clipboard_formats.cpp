/*
 * Turns RGBA pictures into PNG and BMP for the clipboard and reads its own PNG form back.
 * encodeFastPNG filters and deflates bands of rows on several threads, joins the raw streams into
 * one zlib stream and records the band lengths in a private chunk; decodeFastPNG needs that chunk
 * to inflate the bands side by side and turns down a PNG without it. Bands write to separate
 * memory while they run, so their checksums are combined afterwards in row order. The two alpha
 * functions edit pixels in place, and neither encoder calls them.
 */
#include "platform/clipboard_formats.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "support/parallel_rows.h"

namespace platform {

// Writes an opaque picture with alpha 0 throughout, which applyIncomingAlphaConvention turns back
// into 255. A picture that really is fully clear therefore needs one nonzero alpha, or it would
// come back opaque; mixed alpha is left as it is.
void applyOutgoingAlphaConvention(uint8_t *rgba, size_t pixelCount) {
    if (!rgba) return;
    bool allOpaque = pixelCount > 0, allClear = true;
    for (size_t i = 0; i < pixelCount && (allOpaque || allClear); ++i) {
        const uint8_t a = rgba[4 * i + 3];
        allOpaque &= a == 255;
        allClear &= a == 0;
    }
    if (allOpaque) {
        for (size_t i = 0; i < pixelCount; ++i) rgba[4 * i + 3] = 0;
    } else if (allClear && pixelCount > 0) {
        rgba[3] = 1;
    }
}

void applyIncomingAlphaConvention(uint8_t *rgba, size_t pixelCount) {
    if (!rgba) return;
    for (size_t i = 0; i < pixelCount; ++i)
        if (rgba[4 * i + 3] != 0) return;
    for (size_t i = 0; i < pixelCount; ++i) rgba[4 * i + 3] = 255;
}

namespace {
void putLE16(uint8_t *p, uint32_t v) { p[0] = uint8_t(v), p[1] = uint8_t(v >> 8); }
void putLE32(uint8_t *p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
void putBE32(uint8_t *p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (24 - 8 * i));
}
// At most 2^28 pixels, such as 16384 x 16384, which is 1 GiB of RGBA; the product is taken in 64
// bits because two large sides would overflow 32.
bool usableSize(int32_t width, int32_t height) {
    return width > 0 && height > 0 && int64_t(width) * height <= (int64_t(1) << 28);
}
}  // namespace

// Builds a BMP: 14 bytes of file header, 40 of picture header, then BGRA rows from the bottom up.
// Header fields not written here stay 0 from the vector. The result is empty for unusable
// arguments.
std::vector<uint8_t> encodeDIB32(const uint8_t *rgba, int32_t width, int32_t height) {
    if (!rgba || !usableSize(width, height)) return {};
    constexpr size_t kHeader = 14 + 40;
    // Rows of 4-byte pixels are already a multiple of 4 bytes long, so the format's row padding
    // never arises.
    const size_t rowBytes = size_t(width) * 4;
    const uint64_t imageBytes = uint64_t(rowBytes) * uint64_t(height);
    if (imageBytes + kHeader > 0xFFFFFFFFull) return {};
    std::vector<uint8_t> out(kHeader + size_t(imageBytes));
    uint8_t *h = out.data();
    h[0] = 'B', h[1] = 'M';
    putLE32(h + 2, uint32_t(out.size()));
    putLE32(h + 10, uint32_t(kHeader));
    putLE32(h + 14, 40);
    putLE32(h + 18, uint32_t(width));
    putLE32(h + 22, uint32_t(height));
    putLE16(h + 26, 1);
    putLE16(h + 28, 32);
    putLE32(h + 30, 0);  // no compression
    putLE32(h + 34, uint32_t(imageBytes));
    putLE32(h + 38, 2835);  // 72 dpi
    putLE32(h + 42, 2835);
    // Each call writes one output row of its own, so rows may run in any order; with height 3,
    // output row 0 takes source row 2.
    forEachRow(height, aboveParallelPixelThreshold(width, height), [&](int32_t y) noexcept {
        const uint8_t *s = rgba + size_t(height - 1 - y) * rowBytes;
        uint8_t *d = out.data() + kHeader + size_t(y) * rowBytes;
        for (int32_t x = 0; x < width; ++x, s += 4, d += 4) d[0] = s[2], d[1] = s[1], d[2] = s[0], d[3] = s[3];
    });
    return out;
}

namespace {
// One band of rows compressed on its own: a raw deflate stream ended by a sync flush (the last band
// by the final block), so that the bands join into one zlib stream.
struct Band {
    int32_t firstRow = 0, endRow = 0;
    // Stays false unless the band runs to its end, so an early return counts as failure.
    bool ok = false;
    std::vector<uint8_t> output;
    uLong adler = 1;
    size_t used = 0;
};

// One compressor a worker thread: a band starts it afresh (deflateReset allocates nothing).
struct Worker {
    z_stream stream{};
    bool ready = false;
    std::vector<uint8_t> filtered;  // one filtered row: filter byte, then width x 4 bytes
};

constexpr int kFastLevel = 1;
constexpr char kBandChunk[5] = "poLB";

// Filters and deflates one band row by row into its own buffer. The reset drops earlier input, so
// no band refers back to bytes of another and each can be inflated alone.
void compressBand(Band &band, Worker &worker, const uint8_t *rgba, int32_t width, bool last) {
    const size_t rowBytes = size_t(width) * 4;
    z_stream &z = worker.stream;
    if (deflateReset(&z) != Z_OK) return;
    z.next_out = band.output.data();
    z.avail_out = uInt(band.output.size());
    uLong adler = adler32(0L, Z_NULL, 0);
    bool ok = true;
    for (int32_t y = band.firstRow; y < band.endRow && ok; ++y) {
        // The "Sub" filter: each byte less the same channel of the pixel to its left.
        const uint8_t *row = rgba + size_t(y) * rowBytes;
        uint8_t *f = worker.filtered.data();
        f[0] = 1;
        // The first pixel has no left neighbour and is stored unchanged.
        std::memcpy(f + 1, row, std::min<size_t>(4, rowBytes));
        // Differences wrap at 256: a 10 after a 250 gives 16, and the decoder's 250 + 16 wraps
        // back to 10.
        for (size_t i = 4; i < rowBytes; ++i) f[1 + i] = uint8_t(row[i] - row[i - 4]);
        adler = adler32(adler, f, uInt(rowBytes + 1));
        z.next_in = f;
        z.avail_in = uInt(rowBytes + 1);
        const bool lastRow = y + 1 == band.endRow;
        // A sync flush ends the band on a byte boundary without a final block, so the next can
        // follow directly; Z_FINISH closes the whole stream and belongs to the last row of the
        // last band only.
        const int flush = lastRow ? (last ? Z_FINISH : Z_SYNC_FLUSH) : Z_NO_FLUSH;
        const int result = deflate(&z, flush);
        // Input left over means that the output buffer ran out, which fails the band.
        ok = z.avail_in == 0 && (result == Z_OK || result == Z_STREAM_END || result == Z_BUF_ERROR);
        if (lastRow && last) ok = ok && result == Z_STREAM_END;
    }
    band.adler = adler;
    band.used = band.output.size() - z.avail_out;
    band.ok = ok;
}

void appendChunk(std::vector<uint8_t> &png, const char *type, const uint8_t *data, size_t size) {
    uint8_t head[8];
    putBE32(head, uint32_t(size));
    std::memcpy(head + 4, type, 4);
    png.insert(png.end(), head, head + 8);
    if (size) png.insert(png.end(), data, data + size);
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, reinterpret_cast<const Bytef *>(type), 4);
    if (size) crc = crc32_z(crc, data, size);  // a null buffer would restart the sum at 0
    uint8_t tail[4];
    putBE32(tail, uint32_t(crc));
    png.insert(png.end(), tail, tail + 4);
}
}  // namespace

std::vector<uint8_t> encodeFastPNG(const uint8_t *rgba, int32_t width, int32_t height) {
    if (!rgba || !usableSize(width, height)) return {};
    try {
        const size_t rowBytes = size_t(width) * 4;
        // Bands of about 256 KiB (at least 16 rows), so that every worker has several; a small
        // picture stays one stream.
        const int64_t rowsPerBand = std::max<int64_t>(16, (int64_t(1) << 18) / int64_t(rowBytes + 1));
        // Rounded up. At width 1000 a filtered row is 4001 bytes, so a band has 65 rows; height
        // 1000 gives 16 bands, the last with 25 rows.
        const int32_t bandCount = int32_t((height + rowsPerBand - 1) / rowsPerBand);
        std::vector<Band> bands(static_cast<size_t>(bandCount));
        std::vector<Worker> workers(static_cast<size_t>(std::max(1, rowWorkerCount())));
        bool ready = true;
        for (Worker &worker : workers) {
            worker.filtered.resize(rowBytes + 1);
            // Negative window bits ask for raw deflate without zlib header or checksum, as these
            // are written once for the joined stream.
            worker.ready = deflateInit2(&worker.stream, kFastLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
            ready = ready && worker.ready;
        }
        for (int32_t b = 0; b < bandCount && ready; ++b) {
            Band &band = bands[size_t(b)];
            band.firstRow = int32_t(b * rowsPerBand);
            band.endRow = int32_t(std::min<int64_t>(height, (b + 1) * rowsPerBand));
            const uLong raw = uLong(band.endRow - band.firstRow) * uLong(rowBytes + 1);
            band.output.resize(deflateBound(&workers[0].stream, raw) + 64);
        }
        if (ready) {
            // Bands are the rows of this loop: each one compresses only into its own output.
            forEachRow(bandCount, true, [&](int32_t b) noexcept {
                Worker &worker = workers[size_t(rowWorkerIndex()) % workers.size()];
                compressBand(bands[size_t(b)], worker, rgba, width, b + 1 == bandCount);
            });
        }
        for (Worker &worker : workers)
            if (worker.ready) deflateEnd(&worker.stream);
        if (!ready) return {};

        uint8_t ihdr[13];
        putBE32(ihdr, uint32_t(width));
        putBE32(ihdr + 4, uint32_t(height));
        ihdr[8] = 8, ihdr[9] = 6, ihdr[10] = 0, ihdr[11] = 0, ihdr[12] = 0;
        size_t compressed = 6;
        for (const Band &band : bands) {
            if (!band.ok) return {};
            compressed += band.used;
        }
        std::vector<uint8_t> idat;
        idat.reserve(compressed);
        // The zlib header: deflate with a 32 KiB window; the pair read as 0x7801 is a multiple of
        // 31, as the format demands.
        idat.push_back(0x78), idat.push_back(0x01);
        uLong adler = adler32(0L, Z_NULL, 0);
        for (const Band &band : bands) {
            idat.insert(idat.end(), band.output.data(), band.output.data() + band.used);
            // adler32_combine needs the uncompressed length of the later part, filter bytes
            // included; the bands must be taken in row order.
            const z_off_t length = z_off_t(band.endRow - band.firstRow) * z_off_t(rowBytes + 1);
            adler = adler32_combine(adler, band.adler, length);
        }
        uint8_t check[4];
        putBE32(check, uint32_t(adler));
        idat.insert(idat.end(), check, check + 4);

        static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        std::vector<uint8_t> png;
        png.reserve(idat.size() + 64 + bands.size() * 8 + idat.size() / (1 << 23) * 12);
        png.insert(png.end(), kSignature, kSignature + 8);
        appendChunk(png, "IHDR", ihdr, sizeof ihdr);
        // Where each band's stream starts, so that our own reader can inflate them side by side.
        // Other readers skip this private chunk; it is marked unsafe to copy, so an editor that
        // changes the pixels drops it.
        std::vector<uint8_t> table(4 + bands.size() * 8);
        // A count, then rows and compressed bytes for each band: 16 bands make 132 bytes.
        putBE32(table.data(), uint32_t(bands.size()));
        for (size_t b = 0; b < bands.size(); ++b) {
            putBE32(table.data() + 4 + 8 * b, uint32_t(bands[b].endRow - bands[b].firstRow));
            putBE32(table.data() + 8 + 8 * b, uint32_t(bands[b].used));
        }
        appendChunk(png, kBandChunk, table.data(), table.size());
        // IDAT boundaries carry no meaning, so the 8 MiB cuts need not fall between bands.
        constexpr size_t kChunk = size_t(1) << 23;
        for (size_t at = 0; at < idat.size(); at += kChunk)
            appendChunk(png, "IDAT", idat.data() + at, std::min(kChunk, idat.size() - at));
        appendChunk(png, "IEND", nullptr, 0);
        return png;
    } catch (const std::bad_alloc &) {
        // The PNG is built in vectors; without their memory there is no PNG to offer (empty).
        return {};
    }
}

namespace {
uint32_t getBE32(const uint8_t *p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

struct InflateBand {
    const uint8_t *data = nullptr;
    size_t size = 0;
    int32_t firstRow = 0, endRow = 0;
    bool ok = false;
    uLong adler = 1;
};

struct InflateWorker {
    z_stream stream{};
    bool ready = false;
    std::vector<uint8_t> filtered;
};

// Inflates one band a row at a time and undoes the filter straight into the picture. An early
// return leaves ok false.
void inflateBand(InflateBand &band, InflateWorker &worker, uint8_t *rgba, int32_t width) {
    const size_t rowBytes = size_t(width) * 4;
    z_stream &z = worker.stream;
    if (inflateReset(&z) != Z_OK) return;
    z.next_in = const_cast<Bytef *>(band.data);
    z.avail_in = uInt(band.size);
    uLong adler = adler32(0L, Z_NULL, 0);
    for (int32_t y = band.firstRow; y < band.endRow; ++y) {
        z.next_out = worker.filtered.data();
        z.avail_out = uInt(rowBytes + 1);
        const int result = inflate(&z, Z_SYNC_FLUSH);
        // The row must be filled completely. Only the last band ends in Z_STREAM_END; the others
        // stop at a sync flush and report Z_OK.
        if (z.avail_out != 0 || (result != Z_OK && result != Z_STREAM_END)) return;
        const uint8_t *f = worker.filtered.data();
        adler = adler32(adler, f, uInt(rowBytes + 1));
        uint8_t *row = rgba + size_t(y) * rowBytes;
        if (f[0] == 0) {
            std::memcpy(row, f + 1, rowBytes);
        } else if (f[0] == 1) {
            for (size_t i = 0; i < rowBytes; ++i) row[i] = uint8_t(f[1 + i] + (i >= 4 ? row[i - 4] : 0));
        } else {
            return;  // filters that need the row above are left to the general reader
        }
    }
    band.adler = adler;
    band.ok = true;
}
}  // namespace

// Parses and checks the chunk list before any inflating, then decodes the bands in parallel. out
// is emptied first and again when a band or the checksum fails, so a half-decoded picture is not
// handed back.
bool decodeFastPNG(const uint8_t *png, size_t size, codec::Picture &out) {
    out = codec::Picture{};
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (!png || size < 8 + 25 || std::memcmp(png, kSignature, 8) != 0) return false;
    try {
        int32_t width = 0, height = 0;
        std::vector<std::pair<uint32_t, uint32_t>> table;  // rows, bytes
        std::vector<uint8_t> idat;
        bool sawHeader = false, sawEnd = false;
        for (size_t at = 8; at + 12 <= size && !sawEnd;) {
            const uint32_t length = getBE32(png + at);
            if (length > size - at - 12) return false;
            const uint8_t *type = png + at + 4, *data = png + at + 8;
            // Type and data lie side by side, so one CRC call covers both before the content is
            // used.
            if (crc32(crc32(0L, Z_NULL, 0), type, 4 + length) != getBE32(data + length)) return false;
            if (std::memcmp(type, "IHDR", 4) == 0) {
                if (length != 13) return false;
                // A value of 2^31 or more becomes negative here and is rejected by the size test
                // after the loop.
                width = int32_t(getBE32(data));
                height = int32_t(getBE32(data + 4));
                // Only the plain 8-bit RGBA form this module writes.
                if (data[8] != 8 || data[9] != 6 || data[10] || data[11] || data[12]) return false;
                sawHeader = true;
            } else if (std::memcmp(type, kBandChunk, 4) == 0) {
                if (length < 4) return false;
                const uint32_t count = getBE32(data);
                // The product is taken in 64 bits, since a huge count would wrap in 32 and could
                // pass.
                if (count == 0 || length != 4 + uint64_t(count) * 8) return false;
                for (uint32_t b = 0; b < count; ++b)
                    table.push_back({getBE32(data + 4 + 8 * b), getBE32(data + 8 + 8 * b)});
            } else if (std::memcmp(type, "IDAT", 4) == 0) {
                idat.insert(idat.end(), data, data + length);
            } else if (std::memcmp(type, "IEND", 4) == 0) {
                sawEnd = true;
            } else if (!(type[0] & 0x20)) {
                return false;  // a critical chunk this reader does not know
            }
            at += 12 + size_t(length);
        }
        // An empty table means that no band chunk was found, as is usual for PNGs from other
        // programs; 6 bytes are the zlib header and check alone.
        if (!sawHeader || !sawEnd || table.empty() || width <= 0 || height <= 0 || idat.size() < 6) return false;
        if (int64_t(width) * height > (int64_t(1) << 28)) return false;
        // The bands must account for every row and every byte between the zlib header and check.
        uint64_t rows = 0, bytes = 2;
        // With both sums matching, the ranges handed out below stay inside idat and the picture.
        // 64 bits keep many large entries from wrapping to a matching total.
        for (const auto &[r, b] : table) rows += r, bytes += b;
        if (rows != uint64_t(height) || bytes + 4 != idat.size() || (idat[0] & 0x0F) != 8) return false;
        if (!codec::allocatePicture(out, width, height, 4)) return false;
        std::vector<InflateBand> bands(table.size());
        std::vector<InflateWorker> workers(static_cast<size_t>(std::max(1, rowWorkerCount())));
        bool ready = true;
        for (InflateWorker &worker : workers) {
            worker.filtered.resize(size_t(width) * 4 + 1);
            worker.ready = inflateInit2(&worker.stream, -15) == Z_OK;
            ready = ready && worker.ready;
        }
        int32_t row = 0;
        size_t offset = 2;
        // Each band starts where the one before ended: with 65 rows a band, band 2 covers rows 130
        // to 194.
        for (size_t b = 0; b < bands.size(); ++b) {
            InflateBand &band = bands[b];
            band.data = idat.data() + offset;
            band.size = table[b].second;
            band.firstRow = row;
            band.endRow = row + int32_t(table[b].first);
            row = band.endRow;
            offset += band.size;
        }
        if (ready)
            forEachRow(int32_t(bands.size()), true, [&](int32_t b) noexcept {
                InflateWorker &worker = workers[size_t(rowWorkerIndex()) % workers.size()];
                inflateBand(bands[size_t(b)], worker, out.pixels.get(), width);
            });
        for (InflateWorker &worker : workers)
            if (worker.ready) inflateEnd(&worker.stream);
        bool ok = ready;
        uLong adler = adler32(0L, Z_NULL, 0);
        for (InflateBand &band : bands) {
            ok = ok && band.ok;
            if (ok)
                adler = adler32_combine(adler, band.adler,
                                        z_off_t(band.endRow - band.firstRow) * z_off_t(size_t(width) * 4 + 1));
        }
        // Compares the joined output with the stream's own check, which no single band can do.
        if (!ok || adler != getBE32(idat.data() + idat.size() - 4)) {
            out = codec::Picture{};
            return false;
        }
        return true;
    } catch (const std::bad_alloc &) {
        // The decoded picture and its rows are vectors: without them the clipboard data is
        // unreadable, with an empty picture, as for a damaged one.
        out = codec::Picture{};
        return false;
    }
}

}  // namespace platform
