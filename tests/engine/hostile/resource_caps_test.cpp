// Resource caps: host arguments and file fields that would ask for gigabytes are refused or kept
// to a bound before anything is allocated.
#include <sys/resource.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "platform/codecs/codec.h"
#include "platform/codecs/codec_bytes.h"
#include "scratch_dir.h"
#include "support/heap.h"
#include "sweep.h"

namespace hostile {
namespace {

// Largest request the engine's allocator saw; requests above `failAbove` fail as if memory were
// short, so a missing cap shows as a huge request rather than as gigabytes really taken.
struct AllocationWatch {
    size_t largest = 0;
    explicit AllocationWatch(size_t failAbove = size_t(1) << 30) {
        setAllocationFailureHookForTesting([this, failAbove](size_t bytes) {
            largest = std::max(largest, bytes);
            return bytes > failAbove;
        });
    }
    ~AllocationWatch() { setAllocationFailureHookForTesting(nullptr); }
};

using Bytes = std::vector<uint8_t>;

void appendChunk(Bytes &file, const char *type, const Bytes &data, uint32_t claimedLength) {
    Bytes head(8);
    codec::putBE32(head.data(), claimedLength);
    std::memcpy(head.data() + 4, type, 4);
    file.insert(file.end(), head.begin(), head.end());
    file.insert(file.end(), data.begin(), data.end());
    uint32_t crc = crc32(0, reinterpret_cast<const Bytef *>(type), 4);
    crc = crc32(crc, data.data(), uInt(data.size()));
    Bytes tail(4);
    codec::putBE32(tail.data(), crc);
    file.insert(file.end(), tail.begin(), tail.end());
}

// 41 bytes: the signature, a valid 1 x 1 header and a text chunk claiming 1.5 GB of data.
Bytes pngClaimingAHugeTextChunk() {
    Bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Bytes ihdr(13);
    codec::putBE32(ihdr.data(), 1);
    codec::putBE32(ihdr.data() + 4, 1);
    ihdr[8] = 8, ihdr[9] = 6;
    appendChunk(file, "IHDR", ihdr, 13);
    Bytes text(8);
    codec::putBE32(text.data(), 1500000000u);
    std::memcpy(text.data() + 4, "tEXt", 4);
    file.insert(file.end(), text.begin(), text.end());
    return file;
}

long peakResidentKB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

class ResourceCaps : public CanvasTest {
protected:
    ScratchDir scratch{"pollux-caps"};
    const std::string dir = scratch.path();
    void SetUp() override {
        CanvasTest::SetUp();
        ASSERT_FALSE(dir.empty());
    }
    std::string write(const char *name, const Bytes &bytes) {
        const std::string path = dir + "/" + name;
        FILE *file = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        return path;
    }
};

TEST_F(ResourceCaps, MaxBrushSizeIsKeptToTheLargestBrush) {
    for (int32_t brush : {1001, 100000, kMax}) {
        AllocationWatch watch;
        PLX_CreateImage(nullptr, 8, 8, brush, 0);
        EXPECT_EQ(canvas().maxBrushSize, 1000);
        // The largest block is one 1000 x 1000 blend buffer of Pixel64.
        EXPECT_LE(watch.largest, size_t(1000) * 1000 * 8) << brush;
        EXPECT_STREQ(PLX_GetLastError(), "");
        PLX_NewSize(nullptr, 8, 8, brush, 0);
        EXPECT_LE(watch.largest, size_t(1000) * 1000 * 8) << brush;
    }
    // A brush of the largest size still paints.
    PLX_CreateLayer(2, 8, 8);
    PLX_SetLayer(2);
    PLX_SetSize(1000);
    PLX_SetAlpha(100);
    PLX_SetTool(1.0f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "", "", 0);
    PLX_DrawDabGrit(4, 4, 0xFF00, 0, 0);
    EXPECT_EQ(layerTable().slots[2].row(4)[4].r, 0xFF00);
}

TEST_F(ResourceCaps, APngChunkLongerThanTheFileIsRefusedBeforeLibpngSeesIt) {
    const Bytes file = pngClaimingAHugeTextChunk();
    ASSERT_EQ(file.size(), 41u);
    const std::string path = write("huge-text.png", file);
    const long before = peakResidentKB();
    EXPECT_EQ(PLX_ReadFromFile(path.c_str()), 0);
    EXPECT_STREQ(PLX_GetLastError(), "ReadFromFile Excpt");
    codec::Picture picture;
    EXPECT_FALSE(codec::decodePNG(file.data(), file.size(), picture));
    // Nothing near the claimed 1.5 GB was taken (allocating and clearing it would be).
    EXPECT_LT(peakResidentKB() - before, 256 * 1024);
}

TEST_F(ResourceCaps, APngWithoutItsEndChunkStillReads) {
    // The check asks only that chunks fit the file: a picture whose IEND is missing reads as before.
    std::vector<uint8_t> rgba(4 * 4 * 4, 77);
    const std::string full = dir + "/full.png";
    FILE *f = std::fopen(full.c_str(), "wb");
    ASSERT_TRUE(codec::writePNG(f, rgba.data(), 4, 4, codec::PngOptions{4, nullptr}));
    std::fclose(f);
    std::filesystem::resize_file(full, std::filesystem::file_size(full) - 12);
    EXPECT_EQ(PLX_ReadFromFile(full.c_str()), 1);
    EXPECT_EQ(PLX_GetNewRGBAWidth(), 4);
}

TEST_F(ResourceCaps, LayerSidesBeyondTheLargestCanvasAreRefused) {
    PLX_CreateImage(nullptr, 8, 8, 8, 0);
    AllocationWatch watch;
    EXPECT_EQ(PLX_CreateLayer(2, 100000, 100000), 0);
    EXPECT_STREQ(PLX_GetLastError(), "CreateLayer Excpt");
    EXPECT_EQ(PLX_CreateLayer(2, kMax, 1), 0);
    EXPECT_EQ(watch.largest, 0u);
    // The largest canvas side still makes a layer.
    EXPECT_EQ(PLX_CreateLayer(3, 10000, 1), 1);
}

TEST_F(ResourceCaps, ToolFilesThatAreFifosReturnAtOnce) {
    PLX_CreateImage(nullptr, 16, 16, 16, 0);
    PLX_SetLastError("");
    PLX_SetSize(8);
    const std::string fifo = dir + "/grit.png";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    returnsWithoutBlocking(
        fifo, [&] { PLX_SetTool(1.0f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, fifo.c_str(), "", 0); }, "grit file");
    returnsWithoutBlocking(
        fifo, [&] { PLX_SetTool(1.0f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "", fifo.c_str(), 0); }, "tip file");
    EXPECT_STREQ(PLX_GetLastError(), "");
    // The round tip stands in for the missing picture.
    EXPECT_EQ(brushBuffers().brushShapeBuffer[4 * 16 + 4], 65535);
}

}  // namespace
}  // namespace hostile
