// The RIFF writer behind AVI recordings.
//
// Layout of a finished file:
//   RIFF 'AVI '  LIST 'hdrl' (avih, LIST 'strl' (strh, strf, indx), LIST 'odml' (dmlh)), JUNK up to
//                kHeaderBytes, LIST 'movi' (frame chunks, ix00), idx1
//   RIFF 'AVIX'  LIST 'movi' (frame chunks, ix00)          ... one more for every further segment
// avih counts the frames of the first segment (what players without OpenDML can reach); strh and
// dmlh count them all. idx1 offsets are relative to the first 'movi' tag, ix00 offsets to their
// segment's movi list, indx entries are absolute.
#include "platform/avi_writer.h"
#include "platform/file_open.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace platform {
namespace {
constexpr uint32_t kIndexEntryBytes = 16;                                 // super index entry
constexpr uint32_t kIndxBytes = 24 + kIndexEntryBytes * kAviMaxSegments;  // indx payload
constexpr uint32_t kDmlhBytes = 248;
constexpr uint32_t kHeaderBytes = 8192;  // where the first movi list starts
constexpr uint32_t kAvihBytes = 56, kStrhBytes = 56, kStrfBytes = 40;
constexpr uint32_t kKeyFrame = 0x10;  // AVIIF_KEYFRAME
constexpr uint32_t kHasIndex = 0x10;  // AVIF_HASINDEX
constexpr uint32_t kTrustChunkType = 0x800;

struct ChunkEntry {
    uint64_t offset;  // file offset of the chunk header
    uint32_t size;    // payload bytes
};
struct SegmentEntry {
    uint64_t indexOffset;  // file offset of the segment's ix00 chunk
    uint32_t indexBytes;   // its size including the chunk header
    uint32_t frames;
};

void put16(std::vector<uint8_t> &b, uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t> &b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void put64(std::vector<uint8_t> &b, uint64_t v) {
    put32(b, uint32_t(v));
    put32(b, uint32_t(v >> 32));
}
void patch32(std::vector<uint8_t> &b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}
}  // namespace

struct AviWriter {
    FILE *file = nullptr;
    std::vector<char> buffer;
    bool failed = false;
    bool formatted = false;
    AviVideoFormat format;
    uint32_t chunkId = 0;
    uint64_t segmentLimit = kAviSegmentLimit;
    uint64_t position = 0;                 // where the next byte goes
    uint64_t segmentStart = 0;             // file offset of the current RIFF header
    uint64_t moviStart = 0;                // file offset of the current LIST 'movi' header
    std::vector<ChunkEntry> firstSegment;  // for idx1
    std::vector<ChunkEntry> segment;       // for the current ix00
    std::vector<SegmentEntry> segments;    // closed segments, for indx
    int64_t frames = 0;
    int64_t firstSegmentFrames = -1;  // -1 while the first segment is open
    uint32_t largestFrame = 0;
    uint32_t firstRiffBytes = 0;  // the first RIFF's size field, known once its segment is closed

    bool write(const void *data, size_t bytes) {
        if (failed) return false;
        if (bytes && std::fwrite(data, 1, bytes, file) != bytes) failed = true;
        position += bytes;
        return !failed;
    }
    bool write(const std::vector<uint8_t> &b) { return write(b.data(), b.size()); }
    bool seekTo(uint64_t at) {
        if (failed) return false;
        if (fseeko(file, off_t(at), SEEK_SET) != 0) failed = true;
        position = at;
        return !failed;
    }
    bool patchAt(uint64_t at, uint32_t value) {
        const uint64_t back = position;
        uint8_t bytes[4];
        for (int i = 0; i < 4; ++i) bytes[i] = uint8_t(value >> (8 * i));
        return seekTo(at) && write(bytes, 4) && seekTo(back);
    }

    // Bytes the open segment would have with `extra` more payload bytes in one more chunk.
    uint64_t projectedSegmentBytes(size_t extra) const {
        const uint64_t entries = segment.size() + 1;
        uint64_t bytes = position - segmentStart + 8 + extra + (extra & 1);
        bytes += 32 + 8 * entries;                                            // ix00
        if (firstSegmentFrames < 0) bytes += 8 + kIndexEntryBytes * entries;  // idx1
        return bytes;
    }

    bool beginMovi(bool extension) {
        segmentStart = extension ? position : 0;  // the first RIFF header opens the file
        std::vector<uint8_t> b;
        if (extension) {
            put32(b, fourcc('R', 'I', 'F', 'F'));
            put32(b, 0);
            put32(b, fourcc('A', 'V', 'I', 'X'));
        }
        moviStart = position + b.size();
        put32(b, fourcc('L', 'I', 'S', 'T'));
        put32(b, 0);
        put32(b, fourcc('m', 'o', 'v', 'i'));
        return write(b);
    }

    // Writes ix00, closes the movi list (and idx1 for the first segment) and the RIFF size.
    bool endSegment() {
        if (failed) return false;
        if (formatted && !segment.empty()) {
            if (segments.size() >= size_t(kAviMaxSegments)) return failed = true, false;
            std::vector<uint8_t> b;
            const uint32_t n = uint32_t(segment.size());
            put32(b, fourcc('i', 'x', '0', '0'));
            put32(b, 24 + 8 * n);
            put16(b, 2);     // longs per entry
            b.push_back(0);  // sub type
            b.push_back(1);  // AVI_INDEX_OF_CHUNKS
            put32(b, n);
            put32(b, chunkId);
            put64(b, moviStart);
            put32(b, 0);
            for (const ChunkEntry &e : segment) {
                put32(b, uint32_t(e.offset + 8 - moviStart));  // to the chunk's data
                put32(b, e.size);                              // bit 31 clear: key frame
            }
            segments.push_back({position, uint32_t(b.size()), n});
            if (!write(b)) return false;
        }
        if (!patchAt(moviStart + 4, uint32_t(position - moviStart - 8))) return false;
        if (firstSegmentFrames < 0) {
            firstSegmentFrames = int64_t(firstSegment.size());
            std::vector<uint8_t> b;
            put32(b, fourcc('i', 'd', 'x', '1'));
            put32(b, uint32_t(kIndexEntryBytes * firstSegment.size()));
            const uint64_t base = moviStart + 8;  // the 'movi' tag
            for (const ChunkEntry &e : firstSegment) {
                put32(b, chunkId);
                put32(b, kKeyFrame);
                put32(b, uint32_t(e.offset - base));
                put32(b, e.size);
            }
            if (!write(b)) return false;
        }
        segment.clear();
        const uint32_t riffBytes = uint32_t(position - segmentStart - 8);
        if (segmentStart == 0) firstRiffBytes = riffBytes;
        return patchAt(segmentStart + 4, riffBytes);
    }

    std::vector<uint8_t> header() const {
        const bool stream = formatted;
        const uint32_t frameDuration = format.rate ? uint32_t(uint64_t(format.scale) * 1000000u / format.rate) : 0;
        const uint32_t suggested = largestFrame + 8;
        std::vector<uint8_t> b;
        put32(b, fourcc('R', 'I', 'F', 'F'));
        put32(b, firstRiffBytes);
        put32(b, fourcc('A', 'V', 'I', ' '));
        put32(b, fourcc('L', 'I', 'S', 'T'));
        const size_t hdrlSize = b.size();
        put32(b, 0);
        put32(b, fourcc('h', 'd', 'r', 'l'));
        put32(b, fourcc('a', 'v', 'i', 'h'));
        put32(b, kAvihBytes);
        put32(b, frameDuration);
        put32(b, frameDuration ? uint32_t(uint64_t(largestFrame) * 1000000u / frameDuration) : 0);
        put32(b, 0);  // padding granularity
        put32(b, kHasIndex | kTrustChunkType);
        put32(b, uint32_t(firstSegmentFrames < 0 ? frames : firstSegmentFrames));
        put32(b, 0);  // initial frames
        put32(b, stream ? 1 : 0);
        put32(b, suggested);
        put32(b, uint32_t(format.width));
        put32(b, uint32_t(format.height));
        for (int i = 0; i < 4; ++i) put32(b, 0);
        if (stream) {
            put32(b, fourcc('L', 'I', 'S', 'T'));
            const size_t strlSize = b.size();
            put32(b, 0);
            put32(b, fourcc('s', 't', 'r', 'l'));
            put32(b, fourcc('s', 't', 'r', 'h'));
            put32(b, kStrhBytes);
            put32(b, fourcc('v', 'i', 'd', 's'));
            put32(b, format.compression);  // handler: none for plain bitmaps
            put32(b, 0);                   // flags
            put16(b, 0);                   // priority
            put16(b, 0);                   // language
            put32(b, 0);                   // initial frames
            put32(b, format.scale);
            put32(b, format.rate);
            put32(b, 0);  // start
            put32(b, uint32_t(frames));
            put32(b, suggested);
            put32(b, 0xFFFFFFFFu);  // quality: default
            put32(b, 0);            // sample size: varies
            put16(b, 0);
            put16(b, 0);
            put16(b, uint16_t(format.width));
            put16(b, uint16_t(format.height));
            put32(b, fourcc('s', 't', 'r', 'f'));
            put32(b, kStrfBytes);
            put32(b, kStrfBytes);
            put32(b, uint32_t(format.width));
            put32(b, uint32_t(format.height));  // positive: bottom-up rows
            put16(b, 1);
            put16(b, format.bitCount);
            put32(b, format.compression);
            put32(b, format.imageSize);
            for (int i = 0; i < 4; ++i) put32(b, 0);  // resolution, colours used and important
            put32(b, fourcc('i', 'n', 'd', 'x'));
            put32(b, kIndxBytes);
            put16(b, 4);  // longs per entry
            b.push_back(0);
            b.push_back(0);  // AVI_INDEX_OF_INDEXES
            put32(b, uint32_t(segments.size()));
            put32(b, chunkId);
            for (int i = 0; i < 3; ++i) put32(b, 0);
            for (int32_t i = 0; i < kAviMaxSegments; ++i) {
                const SegmentEntry e = size_t(i) < segments.size() ? segments[size_t(i)] : SegmentEntry{0, 0, 0};
                put64(b, e.indexOffset);
                put32(b, e.indexBytes);
                put32(b, e.frames);
            }
            patch32(b, strlSize, uint32_t(b.size() - strlSize - 4));
            put32(b, fourcc('L', 'I', 'S', 'T'));
            put32(b, 4 + 8 + kDmlhBytes);
            put32(b, fourcc('o', 'd', 'm', 'l'));
            put32(b, fourcc('d', 'm', 'l', 'h'));
            put32(b, kDmlhBytes);
            put32(b, uint32_t(frames));
            b.resize(b.size() + kDmlhBytes - 4, 0);
        }
        patch32(b, hdrlSize, uint32_t(b.size() - hdrlSize - 4));
        // The rest of the reserved region is a JUNK chunk.
        put32(b, fourcc('J', 'U', 'N', 'K'));
        put32(b, uint32_t(kHeaderBytes - b.size() - 4));
        b.resize(kHeaderBytes, 0);
        return b;
    }
};

AviWriter *aviCreate(const char *path, uint64_t segmentLimit) {
    if (!path || !*path) return nullptr;
    auto *w = new (std::nothrow) AviWriter;
    if (!w) return nullptr;
    // A segment must have room for the header region, one frame and its index entries.
    constexpr uint64_t kSmallestSegment = kHeaderBytes + 8192;
    w->segmentLimit =
        segmentLimit && segmentLimit < kAviSegmentLimit ? std::max(segmentLimit, kSmallestSegment) : kAviSegmentLimit;
    w->file = openRegularFileForWriting(path);
    if (!w->file) {
        delete w;
        return nullptr;
    }
    try {
        w->buffer.resize(size_t(1) << 20);
        std::setvbuf(w->file, w->buffer.data(), _IOFBF, w->buffer.size());
        const std::vector<uint8_t> reserved(kHeaderBytes, 0);
        w->write(reserved);
    } catch (...) {
        // The buffer and the reserved header are vectors: without their memory the writer still
        // exists but is marked failed, so every later write refuses and the close reports it.
        w->failed = true;
    }
    w->beginMovi(false);
    return w;
}

bool aviSetFormat(AviWriter *w, const AviVideoFormat &format) {
    if (!w || w->formatted || w->failed) return false;
    if (format.width <= 0 || format.height <= 0 || format.width > 32767 || format.height > 32767 || !format.scale ||
        !format.rate || (format.bitCount != 24 && format.bitCount != 32))
        return false;
    w->format = format;
    w->chunkId = format.compression == kAviCompressionNone ? fourcc('0', '0', 'd', 'b') : fourcc('0', '0', 'd', 'c');
    w->formatted = true;
    return true;
}

bool aviWriteFrame(AviWriter *w, const uint8_t *data, size_t bytes) {
    if (!w || !w->formatted || w->failed || !data || !bytes) return false;
    // A frame must fit in an empty segment with its two index entries.
    if (bytes > w->segmentLimit - kHeaderBytes - 1024 || bytes > 0x7FFFFFF0u) return false;
    try {
        if (!w->segment.empty() && w->projectedSegmentBytes(bytes) > w->segmentLimit) {
            if (w->segments.size() + 1 >= size_t(kAviMaxSegments)) return false;  // super index full
            if (!w->endSegment() || !w->beginMovi(true)) return false;
        }
        const ChunkEntry entry{w->position, uint32_t(bytes)};
        std::vector<uint8_t> head;
        put32(head, w->chunkId);
        put32(head, uint32_t(bytes));
        static const uint8_t pad = 0;
        if (!w->write(head) || !w->write(data, bytes) || ((bytes & 1) && !w->write(&pad, 1))) return false;
        if (w->firstSegmentFrames < 0) w->firstSegment.push_back(entry);
        w->segment.push_back(entry);
        ++w->frames;
        if (bytes > w->largestFrame) w->largestFrame = uint32_t(bytes);
        return true;
    } catch (...) {
        // The chunk head and the index grow vectors; a frame that cannot be recorded whole leaves
        // the file unusable from here on, so the writer is marked failed.
        w->failed = true;
        return false;
    }
}

int64_t aviFrameCount(const AviWriter *w) { return w ? w->frames : 0; }

bool aviClose(AviWriter *w) {
    if (!w) return false;
    bool ok = false;
    try {
        ok = w->endSegment();
        if (ok) {
            const std::vector<uint8_t> head = w->header();
            const uint64_t end = w->position;
            ok = w->seekTo(0) && w->write(head) && w->seekTo(end);
        }
    } catch (...) {
        // The header and the last index are built in vectors; without them the file is closed
        // all the same and the close reports failure.
        ok = false;
    }
    if (std::fclose(w->file) != 0) ok = false;
    ok = ok && !w->failed;
    delete w;
    return ok;
}

}  // namespace platform
