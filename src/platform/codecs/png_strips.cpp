#include "platform/codecs/png_strips.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "support/checked_numbers.h"
#include "support/parallel_rows.h"

namespace codec::pngstrips {
namespace {

constexpr size_t kWindow = 32768;  // deflate's window: what a strip is primed with
constexpr int kLevel = 4;
// The zlib header of a 32 KiB window at levels 2 to 5 ("fast" in its level field).
constexpr uint8_t kZlibHeader[2] = {0x78, 0x5E};

void put32(uint8_t *to, uint32_t v) {
    to[0] = uint8_t(v >> 24), to[1] = uint8_t(v >> 16), to[2] = uint8_t(v >> 8), to[3] = uint8_t(v);
}

bool writeAll(FILE *file, const void *data, size_t bytes) {
    return bytes == 0 || std::fwrite(data, 1, bytes, file) == bytes;
}

bool writeChunk(FILE *file, const char *type, const uint8_t *data, uint32_t length) {
    uint8_t head[8];
    put32(head, length);
    std::memcpy(head + 4, type, 4);
    uLong crc = crc32(0L, head + 4, 4);
    if (length) crc = crc32(crc, data, length);
    uint8_t tail[4];
    put32(tail, uint32_t(crc));
    return writeAll(file, head, 8) && writeAll(file, data, length) && writeAll(file, tail, 4);
}

// The filtered line of one row: its type byte, then the row less the filter's prediction from the
// pixel to the left (a), the one above (b) and the one above left (c). Of the five filters the one
// whose bytes, read as signed, have the smallest sum of magnitudes is kept (the first on a tie).
inline uint32_t magnitude(uint8_t v) { return v < 128 ? v : 256u - v; }

inline uint8_t paethPredictor(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = p > a ? p - a : a - p, pb = p > b ? p - b : b - p, pc = p > c ? p - c : c - p;
    return uint8_t(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

void filterRow(const uint8_t *row, const uint8_t *above, size_t rowBytes, size_t pixelBytes, uint8_t *line,
               uint8_t *candidates) noexcept {
    uint8_t *sub = candidates, *up = sub + rowBytes, *average = up + rowBytes, *paeth = average + rowBytes;
    uint32_t sumNone = 0, sumSub = 0, sumUp = 0, sumAverage = 0, sumPaeth = 0;
    for (size_t i = 0; i < pixelBytes; ++i) {
        sub[i] = row[i];
        up[i] = uint8_t(row[i] - above[i]);
        average[i] = uint8_t(row[i] - (above[i] >> 1));
        paeth[i] = uint8_t(row[i] - above[i]);  // with a and c zero the predictor is b
    }
    for (size_t i = pixelBytes; i < rowBytes; ++i) {
        sub[i] = uint8_t(row[i] - row[i - pixelBytes]);
        up[i] = uint8_t(row[i] - above[i]);
        average[i] = uint8_t(row[i] - ((row[i - pixelBytes] + above[i]) >> 1));
    }
    for (size_t i = pixelBytes; i < rowBytes; ++i)
        paeth[i] = uint8_t(row[i] - paethPredictor(row[i - pixelBytes], above[i], above[i - pixelBytes]));
    for (size_t i = 0; i < rowBytes; ++i) {
        sumNone += magnitude(row[i]), sumSub += magnitude(sub[i]), sumUp += magnitude(up[i]);
        sumAverage += magnitude(average[i]), sumPaeth += magnitude(paeth[i]);
    }
    const uint8_t *chosen = row;
    uint8_t type = 0;
    uint32_t best = sumNone;
    const uint8_t *options[4] = {sub, up, average, paeth};
    const uint32_t sums[4] = {sumSub, sumUp, sumAverage, sumPaeth};
    for (int f = 0; f < 4; ++f)
        if (sums[f] < best) best = sums[f], chosen = options[f], type = uint8_t(f + 1);
    line[0] = type;
    std::memcpy(line + 1, chosen, rowBytes);
}

struct Strip {
    std::vector<uint8_t> out;
    size_t outBytes = 0;
    uLong adler = 1;
    uLong crc = 0;  // of "IDAT", the zlib header for the first strip, and out
    bool ok = false;
};

}  // namespace

struct Encoder {
    FILE *file = nullptr;
    int32_t width = 0, height = 0, channels = 0;
    size_t rowBytes = 0, lineBytes = 0;
    int32_t stripRows = 0, batchStrips = 0;
    std::vector<uint8_t> raw;  // the row above the batch, then the batch's rows
    // kWindow bytes whose last `primed` are the filtered bytes just before the batch, then the
    // batch's lines: the bytes before any strip are one run, whatever batch the strip is in.
    std::vector<uint8_t> filtered;
    size_t primed = 0;
    size_t stripBytes = 0;
    std::vector<Strip> strips;
    std::vector<z_stream> streams;  // one per worker
    size_t streamsMade = 0;
    std::vector<std::vector<uint8_t>> candidates;
    int32_t rowsInBatch = 0, rowsWritten = 0, stripsWritten = 0;
    uLong adler = 1;
    bool failed = false;

    ~Encoder() {
        for (size_t i = 0; i < streamsMade; ++i) deflateEnd(&streams[i]);
    }
    bool flushBatch() noexcept;
};

namespace {

bool writeHeader(Encoder &e, const Resolution *resolution) {
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    uint8_t ihdr[13];
    put32(ihdr, uint32_t(e.width));
    put32(ihdr + 4, uint32_t(e.height));
    ihdr[8] = 8, ihdr[9] = e.channels == 3 ? 2 : 6, ihdr[10] = 0, ihdr[11] = 0, ihdr[12] = 0;
    if (!writeAll(e.file, signature, 8) || !writeChunk(e.file, "IHDR", ihdr, 13)) return false;
    if (resolution) {
        uint8_t phys[9];
        put32(phys, checked::toUint32Saturating(resolution->x));
        put32(phys + 4, checked::toUint32Saturating(resolution->y));
        phys[8] = uint8_t(resolution->unit);
        if (!writeChunk(e.file, "pHYs", phys, 9)) return false;
    }
    return true;
}

// Compresses strip s of the batch (rows [first, end) of it, already filtered) on the calling worker.
void encodeStrip(Encoder &e, int32_t s, int32_t first, int32_t end, bool firstOfPicture, bool lastOfPicture,
                 z_stream &z) noexcept {
    Strip &strip = e.strips[size_t(s)];
    strip.ok = false;
    const uint8_t *data = e.filtered.data() + kWindow + size_t(first) * e.lineBytes;
    const size_t bytes = size_t(end - first) * e.lineBytes;
    strip.adler = adler32(1L, data, uInt(bytes));
    if (deflateReset(&z) != Z_OK) return;
    // Primed with the (up to) 32 KiB of the picture's filtered bytes just before the strip.
    const size_t take = std::min(kWindow, e.primed + size_t(first) * e.lineBytes);
    if (take && deflateSetDictionary(&z, data - take, uInt(take)) != Z_OK) return;
    z.next_in = const_cast<Bytef *>(data);
    z.avail_in = uInt(bytes);
    z.next_out = strip.out.data();
    z.avail_out = uInt(strip.out.size());
    const int result = deflate(&z, lastOfPicture ? Z_FINISH : Z_SYNC_FLUSH);
    if (lastOfPicture ? result != Z_STREAM_END : (result != Z_OK || z.avail_out == 0)) return;
    if (z.avail_in != 0) return;
    strip.outBytes = strip.out.size() - z.avail_out;
    uLong crc = crc32(0L, reinterpret_cast<const Bytef *>("IDAT"), 4);
    if (firstOfPicture) crc = crc32(crc, kZlibHeader, 2);
    strip.crc = crc32(crc, strip.out.data(), uInt(strip.outBytes));
    strip.ok = true;
}

}  // namespace

bool Encoder::flushBatch() noexcept {
    if (rowsInBatch == 0) return !failed;
    const int32_t count = (rowsInBatch + stripRows - 1) / stripRows;
    const bool pictureEnds = rowsWritten + rowsInBatch == height;
    // Every row filtered first (a strip is primed with the lines before it), then the strips
    // compressed in parallel, one a worker at a time; each writes only its own strip.
    forEachRow(rowsInBatch, true, [&](int32_t r) noexcept {
        filterRow(raw.data() + size_t(r + 1) * rowBytes, raw.data() + size_t(r) * rowBytes, rowBytes, size_t(channels),
                  filtered.data() + kWindow + size_t(r) * lineBytes, candidates[size_t(rowWorkerIndex())].data());
    });
    const int32_t threads = std::max(1, std::min(count, int32_t(streams.size())));
#pragma omp parallel for schedule(static) num_threads(threads) if (threads > 1)
    for (int32_t s = 0; s < count; ++s) {
        const int32_t worker = threads > 1 ? rowWorkerIndex() : 0;
        const int32_t first = s * stripRows, end = std::min(rowsInBatch, first + stripRows);
        encodeStrip(*this, s, first, end, stripsWritten == 0 && s == 0, pictureEnds && s == count - 1,
                    streams[size_t(worker)]);
    }
    for (int32_t s = 0; s < count && !failed; ++s) {
        Strip &strip = strips[size_t(s)];
        if (!strip.ok) {
            failed = true;
            break;
        }
        const bool firstOfPicture = stripsWritten == 0, last = pictureEnds && s == count - 1;
        const size_t stripBytes = size_t(std::min(rowsInBatch, (s + 1) * stripRows) - s * stripRows) * lineBytes;
        adler = adler32_combine(adler, strip.adler, z_off_t(stripBytes));
        uint8_t tail[4];
        put32(tail, uint32_t(adler));
        const size_t length = strip.outBytes + (firstOfPicture ? 2 : 0) + (last ? 4 : 0);
        uint8_t head[8];
        put32(head, uint32_t(length));
        std::memcpy(head + 4, "IDAT", 4);
        uLong crc = strip.crc;
        if (last) crc = crc32(crc, tail, 4);
        uint8_t crcBytes[4];
        put32(crcBytes, uint32_t(crc));
        failed = !writeAll(file, head, 8) || (firstOfPicture && !writeAll(file, kZlibHeader, 2)) ||
                 !writeAll(file, strip.out.data(), strip.outBytes) || (last && !writeAll(file, tail, 4)) ||
                 !writeAll(file, crcBytes, 4);
        ++stripsWritten;
    }
    if (failed) return false;
    // What the next batch needs: the row above it and the window before it.
    const size_t batchBytes = size_t(rowsInBatch) * lineBytes;
    const size_t keep = std::min(kWindow, primed + batchBytes);
    std::memmove(filtered.data() + kWindow - keep, filtered.data() + kWindow + batchBytes - keep, keep);
    primed = keep;
    std::memcpy(raw.data(), raw.data() + size_t(rowsInBatch) * rowBytes, rowBytes);
    rowsWritten += rowsInBatch;
    rowsInBatch = 0;
    return true;
}

Encoder *begin(FILE *file, int32_t width, int32_t height, int32_t channels, const Resolution *resolution,
               size_t stripBytes) noexcept {
    if (!file || width <= 0 || height <= 0 || (channels != 3 && channels != 4) || stripBytes == 0) return nullptr;
    if (int64_t(width) * channels > int64_t(1) << 30) return nullptr;
    Encoder *e = new (std::nothrow) Encoder;
    if (!e) return nullptr;
    try {
        e->file = file, e->width = width, e->height = height, e->channels = channels;
        e->rowBytes = size_t(width) * size_t(channels);
        e->lineBytes = e->rowBytes + 1;
        e->stripRows = int32_t(std::clamp<size_t>(stripBytes / e->lineBytes, 1, size_t(height)));
        // At most 16 strips are held at a time, however many workers there are.
        const int32_t workers = std::clamp(rowWorkerCount(), 1, 16);
        const int32_t stripsInPicture = (height + e->stripRows - 1) / e->stripRows;
        e->batchStrips = std::min(workers, stripsInPicture);
        const size_t batchRows = size_t(e->batchStrips) * size_t(e->stripRows);
        e->raw.assign((batchRows + 1) * e->rowBytes, 0);  // the row above the first is zeros
        e->filtered.resize(kWindow + batchRows * e->lineBytes);
        e->strips.resize(size_t(e->batchStrips));
        // zlib's state points back at its stream: the streams are made in place and never move.
        e->streams.resize(size_t(workers));
        for (int32_t w = 0; w < workers; ++w) {
            if (deflateInit2(&e->streams[size_t(w)], kLevel, Z_DEFLATED, -15, 8, Z_FILTERED) != Z_OK) {
                delete e;
                return nullptr;
            }
            ++e->streamsMade;
        }
        // The filter's scratch, one for each worker a row loop may run on.
        e->candidates.resize(size_t(std::max(1, rowWorkerCount())), std::vector<uint8_t>(4 * e->rowBytes));
        // Room for a strip's stream: the bound of a whole stream plus the sync flush's empty block.
        const uLong bound = deflateBound(&e->streams[0], uLong(size_t(e->stripRows) * e->lineBytes)) + 64;
        for (Strip &s : e->strips) s.out.resize(bound);
        if (!writeHeader(*e, resolution)) {
            delete e;
            return nullptr;
        }
    } catch (...) {
        // The strips, streams and scratch are vectors: without their memory there is no encoder,
        // which the maker reports by null; the destructor ends the streams made so far.
        delete e;
        return nullptr;
    }
    return e;
}

bool addRow(Encoder *e, const uint8_t *row) noexcept {
    if (!e || !row || e->failed) return false;
    if (e->rowsWritten + e->rowsInBatch >= e->height) return e->failed = true, false;
    std::memcpy(e->raw.data() + size_t(e->rowsInBatch + 1) * e->rowBytes, row, e->rowBytes);
    ++e->rowsInBatch;
    const bool full = e->rowsInBatch == e->batchStrips * e->stripRows;
    if (full || e->rowsWritten + e->rowsInBatch == e->height) return e->flushBatch();
    return true;
}

bool end(Encoder *e) noexcept {
    if (!e) return false;
    bool ok = !e->failed && e->rowsWritten == e->height && e->rowsInBatch == 0;
    if (ok) ok = writeChunk(e->file, "IEND", nullptr, 0);
    delete e;
    return ok;
}

}  // namespace codec::pngstrips
