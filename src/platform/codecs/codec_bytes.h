// Little- and big-endian field access for the hand-written codecs, and a bounds-checked reader.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <new>

namespace codec {

// Makes a line writer without letting a failure out: setup fills the new writer in and returns
// false when it cannot be used; release then undoes what setup made (library handles) before the
// writer is freed. Null when memory is short or setup failed.
template <class Writer, class Setup, class Release>
Writer *makeLineWriter(Setup &&setup, Release &&release) noexcept {
    Writer *writer = new (std::nothrow) Writer;
    if (!writer) return nullptr;
    bool ready = false;
    try {
        ready = setup(*writer);
    } catch (...) {
        // The set-up fills vectors: a failure there is a writer that cannot be used, undone below.
        ready = false;
    }
    if (ready) return writer;
    release(*writer);
    delete writer;
    return nullptr;
}
// For writers whose setup makes nothing that needs undoing.
struct ReleaseNothing {
    template <class Writer>
    void operator()(Writer &) const noexcept {}
};
inline constexpr ReleaseNothing releaseNothing{};
inline uint16_t le16(const uint8_t *p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t le32(const uint8_t *p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint16_t be16(const uint8_t *p) { return uint16_t((p[0] << 8) | p[1]); }
inline uint32_t be32(const uint8_t *p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

inline void putLE16(uint8_t *p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void putLE32(uint8_t *p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
inline void putBE16(uint8_t *p, uint32_t v) {
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}
inline void putBE32(uint8_t *p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (24 - 8 * i));
}

// Reads forward through a byte range; every read past the end fails instead of reading outside.
struct ByteReader {
    const uint8_t *data;
    size_t size;
    size_t at = 0;

    size_t left() const { return at <= size ? size - at : 0; }
    bool has(size_t n) const { return n <= left(); }
    bool skip(size_t n) {
        if (!has(n)) return false;
        at += n;
        return true;
    }
    bool u8(uint8_t &v) {
        if (!has(1)) return false;
        v = data[at++];
        return true;
    }
    bool be16v(uint16_t &v) {
        if (!has(2)) return false;
        v = be16(data + at);
        at += 2;
        return true;
    }
    bool be32v(uint32_t &v) {
        if (!has(4)) return false;
        v = be32(data + at);
        at += 4;
        return true;
    }
    const uint8_t *take(size_t n) {
        if (!has(n)) return nullptr;
        const uint8_t *p = data + at;
        at += n;
        return p;
    }
};

inline bool writeAll(FILE *file, const void *data, size_t bytes) {
    return bytes == 0 || std::fwrite(data, 1, bytes, file) == bytes;
}
}  // namespace codec
