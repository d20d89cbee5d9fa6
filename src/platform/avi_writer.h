// AVI files written by our own RIFF writer: one video stream, one key-frame chunk a frame, the
// classic idx1 index, and OpenDML continuation (AVIX segments with ix00 chunk indexes under an indx
// super index) once a file grows past the first gigabyte, so long recordings stay readable.
//
// The header region is reserved when the file is created and filled in on close; frames go
// straight to disk. Every routine reports failure by false and never throws; after a failed write
// the writer refuses further frames but still closes the file as far as it got.
#pragma once
#include <cstddef>
#include <cstdint>

namespace platform {

constexpr uint32_t fourcc(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) | (uint32_t(uint8_t(b)) << 8) | (uint32_t(uint8_t(c)) << 16) |
           (uint32_t(uint8_t(d)) << 24);
}
constexpr uint32_t kAviCompressionNone = 0;  // BI_RGB: bottom-up rows padded to 4 bytes
constexpr uint32_t kAviCompressionMJPG = fourcc('M', 'J', 'P', 'G');

// A RIFF segment (the first RIFF 'AVI ' or an 'AVIX') is closed before it would pass this size.
constexpr uint64_t kAviSegmentLimit = uint64_t(1) << 30;
// The super index has room for this many segments (256 GiB of frames).
constexpr int32_t kAviMaxSegments = 256;

struct AviVideoFormat {
    int32_t width = 0;
    int32_t height = 0;
    uint16_t bitCount = 24;
    uint32_t compression = kAviCompressionNone;
    uint32_t imageSize = 0;  // bytes of one uncompressed frame (the suggested buffer size)
    uint32_t scale = 1;      // time scale and rate: a frame lasts scale / rate seconds
    uint32_t rate = 25;
};

struct AviWriter;

// Creates (or truncates) the file and reserves its header region; null when it cannot be opened.
// segmentLimit may be lowered (tests) but not raised above kAviSegmentLimit.
AviWriter *aviCreate(const char *path, uint64_t segmentLimit = kAviSegmentLimit);
// Declares the one video stream; once, before the first frame. False for an implausible format.
bool aviSetFormat(AviWriter *writer, const AviVideoFormat &format);
// Appends one frame (the chunk's bytes as they are) as a key frame; false when the format is not
// set, the writer has failed before, the frame is empty or larger than a segment, or a write fails.
bool aviWriteFrame(AviWriter *writer, const uint8_t *data, size_t bytes);
// Frames written so far.
int64_t aviFrameCount(const AviWriter *writer);
// Finishes indexes and headers, closes the file and frees the writer; false when anything failed.
bool aviClose(AviWriter *writer);

}  // namespace platform
