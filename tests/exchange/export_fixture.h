// Helpers of the export tests: running the Debian test tools (ffprobe, ffmpeg, pdfinfo, pdfimages,
// pdftoppm, gifsicle, python3) on what the engine wrote, and a RIFF reader of our own that walks
// every chunk of an AVI file and checks its indexes.
#pragma once
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <cstdint>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "exchange/file_fixture.h"

struct CommandResult {
    int status = -1;
    std::string output;  // stdout and stderr together
};

inline CommandResult runCommand(const std::string &command) {
    CommandResult result;
    FILE *pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return result;
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) result.output.append(chunk, n);
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

inline bool haveTool(const std::string &name) { return runCommand("command -v " + name + " >/dev/null").status == 0; }

#define REQUIRE_TOOL(name)                                                \
    do {                                                                  \
        if (!haveTool(name)) GTEST_SKIP() << name << " is not installed"; \
    } while (0)

// True in the AddressSanitizer build.
constexpr bool kSanitizerBuild =
#if defined(__SANITIZE_ADDRESS__)
    true;
#else
    false;
#endif

// What our RIFF walk found in an AVI file.
struct AviFacts {
    std::string error;  // empty when every chunk and index was consistent
    uint32_t microSecPerFrame = 0, avihFrames = 0, streams = 0, width = 0, height = 0;
    uint32_t scale = 0, rate = 0, length = 0, handler = 0, compression = 0, bitCount = 0, dmlhFrames = 0;
    int32_t bmpWidth = 0, bmpHeight = 0;
    uint32_t segments = 0;     // RIFF lists (AVI and AVIX)
    uint32_t frameChunks = 0;  // 00db / 00dc chunks inside movi lists
    uint32_t idx1Entries = 0;
    uint32_t superEntries = 0;  // indx entries in use
    uint32_t ixEntries = 0;     // ix00 entries over all segments
    std::vector<uint32_t> frameSizes;
};

// A read-only view of a file's bytes (a vector or a mapped file).
struct ByteView {
    const uint8_t *p = nullptr;
    size_t n = 0;
    size_t size() const { return n; }
    const uint8_t &operator[](size_t i) const { return p[i]; }
};

namespace riff {
inline uint32_t u32(const ByteView &b, uint64_t at) {
    return at + 4 <= b.size() ? uint32_t(b[at]) | (uint32_t(b[at + 1]) << 8) | (uint32_t(b[at + 2]) << 16) |
                                    (uint32_t(b[at + 3]) << 24)
                              : 0;
}
inline uint16_t u16(const ByteView &b, uint64_t at) {
    return at + 2 <= b.size() ? uint16_t(b[at] | (b[at + 1] << 8)) : 0;
}
inline uint64_t u64(const ByteView &b, uint64_t at) { return u32(b, at) | (uint64_t(u32(b, at + 4)) << 32); }
inline std::string tag(const ByteView &b, uint64_t at) {
    return at + 4 <= b.size() ? std::string(reinterpret_cast<const char *>(&b[at]), 4) : std::string("????");
}
}  // namespace riff

// Walks the file: every chunk must lie inside its parent, lists must be of known types, and every
// index entry must point at a frame chunk of the size it records.
inline AviFacts walkAvi(const ByteView &b) {
    using namespace riff;
    AviFacts f;
    std::map<uint64_t, uint32_t> frames;  // data offset -> size
    uint64_t firstMoviTag = 0;
    std::vector<uint64_t> idx1Offsets, superOffsets;
    std::vector<std::pair<uint64_t, uint32_t>> idx1;   // (relative offset, size)
    std::vector<std::pair<uint64_t, uint32_t>> ix;     // (absolute data offset, size)
    std::vector<std::pair<uint64_t, uint32_t>> super;  // (offset, size)

    std::function<bool(uint64_t, uint64_t, const std::string &)> walk = [&](uint64_t at, uint64_t end,
                                                                            const std::string &parent) {
        while (at < end) {
            if (at + 8 > end) return f.error = "chunk header past the end of " + parent, false;
            const std::string id = tag(b, at);
            const uint64_t size = u32(b, at + 4);
            const uint64_t data = at + 8;
            if (data + size > end) return f.error = id + " chunk larger than its " + parent, false;
            if (id == "LIST") {
                const std::string type = tag(b, data);
                if (type != "hdrl" && type != "strl" && type != "movi" && type != "odml")
                    return f.error = "unknown list " + type, false;
                if (type == "movi" && !firstMoviTag) firstMoviTag = data;
                if (!walk(data + 4, data + size, type)) return false;
            } else if (id == "avih") {
                f.microSecPerFrame = u32(b, data), f.avihFrames = u32(b, data + 16), f.streams = u32(b, data + 24);
                f.width = u32(b, data + 32), f.height = u32(b, data + 36);
            } else if (id == "strh") {
                if (tag(b, data) != "vids") return f.error = "stream is not video", false;
                f.handler = u32(b, data + 4), f.scale = u32(b, data + 20), f.rate = u32(b, data + 24);
                f.length = u32(b, data + 32);
            } else if (id == "strf") {
                f.bmpWidth = int32_t(u32(b, data + 4)), f.bmpHeight = int32_t(u32(b, data + 8));
                f.bitCount = u16(b, data + 14), f.compression = u32(b, data + 16);
            } else if (id == "dmlh") {
                f.dmlhFrames = u32(b, data);
            } else if (id == "indx") {
                f.superEntries = u32(b, data + 4);
                if (u16(b, data) != 4 || b[data + 3] != 0) return f.error = "indx is not a super index", false;
                for (uint32_t i = 0; i < f.superEntries; ++i)
                    super.push_back({u64(b, data + 24 + 16 * i), u32(b, data + 24 + 16 * i + 8)});
            } else if (id == "00db" || id == "00dc") {
                if (parent != "movi") return f.error = "frame chunk outside movi", false;
                ++f.frameChunks;
                frames[data] = uint32_t(size);
                f.frameSizes.push_back(uint32_t(size));
            } else if (id == "ix00") {
                const uint32_t n = u32(b, data + 4);
                const uint64_t base = u64(b, data + 12);
                if (u16(b, data) != 2 || b[data + 3] != 1 || 24 + 8ull * n > size) return f.error = "bad ix00", false;
                for (uint32_t i = 0; i < n; ++i)
                    ix.push_back({base + u32(b, data + 24 + 8 * i), u32(b, data + 24 + 8 * i + 4) & 0x7FFFFFFF});
                f.ixEntries += n;
            } else if (id == "idx1") {
                f.idx1Entries = uint32_t(size / 16);
                for (uint32_t i = 0; i < f.idx1Entries; ++i) {
                    if (u32(b, data + 16 * i + 4) != 0x10) return f.error = "idx1 entry not a key frame", false;
                    idx1.push_back({u32(b, data + 16 * i + 8), u32(b, data + 16 * i + 12)});
                }
            } else if (id != "JUNK") {
                return f.error = "unknown chunk " + id, false;
            }
            at = data + size + (size & 1);
        }
        return true;
    };
    uint64_t at = 0;
    while (at < b.size()) {
        if (tag(b, at) != "RIFF") return f.error = "no RIFF at " + std::to_string(at), f;
        const uint64_t size = u32(b, at + 4);
        const std::string type = tag(b, at + 8);
        if (type != (f.segments == 0 ? "AVI " : "AVIX")) return f.error = "segment of type " + type, f;
        if (at + 8 + size > b.size()) return f.error = "RIFF larger than the file", f;
        if (!walk(at + 12, at + 8 + size, type)) return f;
        ++f.segments;
        at += 8 + size + (size & 1);
    }
    for (const auto &e : idx1) {
        const auto it = frames.find(firstMoviTag + e.first + 8);
        if (it == frames.end() || it->second != e.second) return f.error = "idx1 entry points at no frame", f;
    }
    for (const auto &e : ix) {
        const auto it = frames.find(e.first);
        if (it == frames.end() || it->second != e.second) return f.error = "ix00 entry points at no frame", f;
    }
    for (const auto &s : super)
        if (tag(b, s.first) != "ix00" || u32(b, s.first + 4) + 8 != s.second)
            return f.error = "indx entry points at no ix00", f;
    return f;
}

inline AviFacts walkAviFile(const std::string &path) {
    codec::FileBytes file = codec::readWholeFile(path.c_str());
    if (!file.data) {
        AviFacts f;
        f.error = "cannot read " + path;
        return f;
    }
    return walkAvi(ByteView{file.data, file.size});
}

// ffprobe's view of the first video stream: codec, width, height, frame count from the headers and
// frames actually read, and the frame rate.
struct ProbeFacts {
    std::map<std::string, std::string> values;
    std::string raw;
    std::string operator[](const std::string &key) const {
        const auto it = values.find(key);
        return it == values.end() ? std::string() : it->second;
    }
};
inline ProbeFacts probeVideo(const std::string &path) {
    ProbeFacts facts;
    const CommandResult r = runCommand(
        "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
        "stream=codec_name,width,height,nb_frames,nb_read_frames,r_frame_rate "
        "-of default=noprint_wrappers=1 '" +
        path + "'");
    facts.raw = r.output;
    size_t at = 0;
    while (at < r.output.size()) {
        size_t end = r.output.find('\n', at);
        if (end == std::string::npos) end = r.output.size();
        const std::string line = r.output.substr(at, end - at);
        const size_t eq = line.find('=');
        if (eq != std::string::npos) facts.values[line.substr(0, eq)] = line.substr(eq + 1);
        at = end + 1;
    }
    return facts;
}

// What ffmpeg says while decoding every frame (nothing for a sound file).
inline std::string decodeComplaints(const std::string &path) {
    return runCommand("ffmpeg -nostdin -v error -i '" + path + "' -f null -").output;
}

class ExportTest : public FileTest {};
