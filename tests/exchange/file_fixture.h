// Shared helpers of the file tests: a scratch directory, test pictures whose values follow from
// their coordinates, file reading and writing, and pixel comparison.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "canvas_fixture.h"
#include "engine/engine_state.h"
#include "platform/codecs/codec.h"
#include "pollux.h"

using Bytes = std::vector<uint8_t>;

// RGB pattern: smooth enough for JPEG, every pixel distinct enough to catch row or channel swaps.
inline Bytes patternRGB(int32_t w, int32_t h) {
    Bytes p(size_t(w) * h * 3);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // Widening to size_t before multiplying keeps the offset from overflowing int32_t on
            // large pictures.
            uint8_t *q = &p[(size_t(y) * w + x) * 3];
            // Dividing by the last column's index makes red end at exactly 255; max keeps a
            // picture one pixel wide from dividing by zero.
            q[0] = uint8_t(x * 255 / std::max(1, w - 1));
            q[1] = uint8_t(y * 255 / std::max(1, h - 1));
            // Blue climbs along the diagonal from 64 to 127 + 64 = 191.
            q[2] = uint8_t((x + y) * 127 / std::max(1, w + h - 2) + 64);
        }
    return p;
}

// RGBA pattern with every alpha level from 0 to 255 along x.
inline Bytes patternRGBA(int32_t w, int32_t h) {
    const Bytes rgb = patternRGB(w, h);
    Bytes p(size_t(w) * h * 4);
    for (size_t i = 0; i < size_t(w) * h; ++i) {
        p[4 * i] = rgb[3 * i], p[4 * i + 1] = rgb[3 * i + 1], p[4 * i + 2] = rgb[3 * i + 2];
        p[4 * i + 3] = uint8_t((i % size_t(w)) * 255 / std::max(1, w - 1));
    }
    return p;
}

// At most `colours` distinct colours: blocks of a palette.
inline Bytes blocksRGB(int32_t w, int32_t h, int32_t colours) {
    Bytes p(size_t(w) * h * 3);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // Blocks are 4 x 4 pixels and each block row starts 7 colours further on. With 40
            // colours, x = 9, y = 5 gives 1 * 7 + 2 = 9, stored as 77, 58, 138 after wrapping to a
            // byte. As 37 is odd, red alone tells apart indexes below 256.
            const int32_t c = ((y / 4) * 7 + (x / 4)) % colours;
            uint8_t *q = &p[(size_t(y) * w + x) * 3];
            q[0] = uint8_t(c * 37), q[1] = uint8_t(c * 91 + 7), q[2] = uint8_t(255 - c * 13);
        }
    return p;
}

// Drops alpha without blending, so transparent pixels keep their stored colour.
inline Bytes rgbOf(const Bytes &rgba) {
    Bytes out(rgba.size() / 4 * 3);
    for (size_t i = 0; i < rgba.size() / 4; ++i)
        out[3 * i] = rgba[4 * i], out[3 * i + 1] = rgba[4 * i + 1], out[3 * i + 2] = rgba[4 * i + 2];
    return out;
}

inline int maxDifference(const Bytes &a, const Bytes &b) {
    // Bytes differ by 255 at most, so this value fails any sensible tolerance when the sizes
    // differ. Two empty buffers compare as 0.
    if (a.size() != b.size()) return 1 << 20;
    int worst = 0;
    for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    return worst;
}

inline double meanDifference(const Bytes &a, const Bytes &b) {
    // Unlike maxDifference, empty input also counts as a mismatch, which avoids dividing zero by
    // zero.
    if (a.size() != b.size() || a.empty()) return 1e9;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
    return sum / double(a.size());
}

// A file that cannot be opened gives the same empty result as an empty file; use fileExists to
// tell them apart.
inline Bytes readFileBytes(const std::string &path) {
    Bytes data;
    if (FILE *f = std::fopen(path.c_str(), "rb")) {
        uint8_t chunk[65536];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) data.insert(data.end(), chunk, chunk + n);
        std::fclose(f);
    }
    return data;
}

// The ASSERT macros need a void function and leave only this helper, so the calling test runs on
// after a failure here.
inline void writeFileBytes(const std::string &path, const Bytes &data) {
    FILE *f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    if (!data.empty()) {
        ASSERT_EQ(std::fwrite(data.data(), 1, data.size(), f), data.size());
    }
    std::fclose(f);
}

// True for directories too; *size is written only on success.
inline bool fileExists(const std::string &path, long *size = nullptr) {
    struct stat s {};
    if (stat(path.c_str(), &s) != 0) return false;
    if (size) *size = long(s.st_size);
    return true;
}

// The new-RGBA buffer as RGBA bytes.
inline Bytes newRGBA() {
    Bytes out(size_t(PLX_GetNewRGBAWidth()) * PLX_GetNewRGBAHeight() * 4);
    PLX_GetNewRGBA32(out.data());
    return out;
}

class FileTest : public CanvasTest {
protected:
    void SetUp() override {
        CanvasTest::SetUp();
        char pattern[] = "/tmp/pollux-files-XXXXXX";
        // mkdtemp replaces the X's in place, so the pattern must be a writable array and is copied
        // to dir_ only afterwards.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        PLX_DeleteNewRGBA();
        exchangeState().newRGBA = NewRGBABuffer{};
        PLX_SetLastError("");
    }
    void TearDown() override {
        PLX_DeleteNewRGBA();
        exchangeState().newRGBA = NewRGBABuffer{};
        currentColour() = ToolColor{};
        const std::string command = "rm -rf '" + dir_ + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        CanvasTest::TearDown();
    }
    std::string path(const std::string &name) const { return dir_ + "/" + name; }

    // The page as PLX_MergeRect flattens it, reduced to high bytes, `channels` a pixel.
    static Bytes flattened(int channels) {
        const int32_t w = canvas().width, h = canvas().height;
        std::vector<uint16_t> wide(size_t(w) * h * 4);
        PLX_MergeRect(wide.data(), 0, 0, w, h);
        Bytes out;
        out.reserve(size_t(w) * h * size_t(channels));
        for (size_t i = 0; i < size_t(w) * h; ++i)
            for (int c = 0; c < channels; ++c) out.push_back(uint8_t(wide[4 * i + c] >> 8));
        return out;
    }

    // Writes with one of the codec writers into a file and returns its path.
    template <class Write>
    std::string writeWith(const std::string &name, Write write) {
        const std::string p = path(name);
        FILE *f = std::fopen(p.c_str(), "w+b");
        EXPECT_NE(f, nullptr);
        EXPECT_TRUE(write(f)) << name;
        // Closing flushes the buffered bytes, so the caller can open the returned path at once.
        std::fclose(f);
        return p;
    }

    std::string dir_;
};
