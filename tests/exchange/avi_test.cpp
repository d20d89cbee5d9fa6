// AVI recordings: our own RIFF walk over every chunk and index, then ffprobe and ffmpeg (test-only
// tools) for frame count, size, rate and clean decoding.
#include "export_fixture.h"
#include "platform/avi_writer.h"

namespace {
constexpr int32_t kW = 161, kH = 120;  // odd width: bitmap rows are padded

// A frame that differs from its neighbours, so dropped or repeated frames show.
Bytes frameRGB(int32_t w, int32_t h, int32_t index) {
    // Only the third byte of each pixel moves, by 20 a frame and modulo 256. Frame 11 adds 220, so
    // the twelve frames of the longest recording made with it all differ; frame 13 would wrap to
    // an offset of 4.
    Bytes p = patternRGB(w, h);
    for (size_t i = 0; i < p.size(); i += 3) p[i + 2] = uint8_t(p[i + 2] + 20 * index);
    return p;
}

// Frame n of an AVI decoded by ffmpeg as RGB24.
Bytes decodedFrame(const std::string &path, int32_t n, int32_t w, int32_t h) {
    const std::string raw = path + ".frame.rgb";
    const CommandResult r = runCommand("ffmpeg -nostdin -v error -y -i '" + path + "' -vf 'select=eq(n\\," +
                                       std::to_string(n) + ")' -frames:v 1 -f rawvideo -pix_fmt rgb24 '" + raw + "'");
    Bytes out = readFileBytes(raw);
    std::remove(raw.c_str());
    // A failed run or a short file gives an empty result, so comparing it with a recorded frame
    // fails instead of passing on part of a picture.
    if (r.status != 0 || out.size() != size_t(w) * h * 3) return {};
    return out;
}

// The compression choice belongs to the engine and outlives a recording, so it is reset to 0
// before and after each test; otherwise one test's choice would shape the next one's files.
// Closing in TearDown also ends a recording that a failed ASSERT left open.
class AviTest : public ExportTest {
protected:
    void SetUp() override {
        ExportTest::SetUp();
        PLX_SetAVICompression(0, 0);
    }
    void TearDown() override {
        PLX_CloseAVI();
        PLX_SetAVICompression(0, 0);
        ExportTest::TearDown();
    }
    // Records frames 0 to frames - 1 of frameRGB and returns the path of the closed file. The
    // canvas must already be kW x kH, since frames of another size are not written.
    std::string record(const std::string &name, int32_t durationMs, int32_t frames) {
        const std::string p = path(name);
        PLX_CreateAVI(p.c_str(), durationMs);
        for (int32_t i = 0; i < frames; ++i) {
            const Bytes f = frameRGB(kW, kH, i);
            PLX_WriteAVI_RGB24(f.data(), kW, kH);
        }
        PLX_CloseAVI();
        return p;
    }
};

TEST_F(AviTest, UncompressedRecordingHasEveryChunkAndFrame) {
    makeCanvas(kW, kH);
    const std::string p = record("plain.avi", 40, 12);
    const AviFacts f = walkAviFile(p);
    ASSERT_EQ(f.error, "");
    EXPECT_EQ(f.segments, 1u);
    EXPECT_EQ(f.microSecPerFrame, 40000u);
    EXPECT_EQ(f.avihFrames, 12u);
    EXPECT_EQ(f.streams, 1u);
    EXPECT_EQ(f.width, uint32_t(kW));
    EXPECT_EQ(f.height, uint32_t(kH));
    // The rate is a fraction, rate / scale: 1000 / 40 is 25 frames a second for a duration of 40
    // ms.
    EXPECT_EQ(f.scale, 40u);
    EXPECT_EQ(f.rate, 1000u);
    EXPECT_EQ(f.length, 12u);
    EXPECT_EQ(f.dmlhFrames, 12u);
    EXPECT_EQ(f.bmpWidth, kW);
    EXPECT_EQ(f.bmpHeight, kH);  // positive: bottom-up rows
    EXPECT_EQ(f.bitCount, 24u);
    EXPECT_EQ(f.compression, 0u);
    EXPECT_EQ(f.frameChunks, 12u);
    EXPECT_EQ(f.idx1Entries, 12u);
    EXPECT_EQ(f.ixEntries, 12u);
    EXPECT_EQ(f.superEntries, 1u);
    // A row of 161 * 3 = 483 bytes is padded to a multiple of four, 484, so a frame holds 484 *
    // 120 = 58080 bytes.
    for (uint32_t size : f.frameSizes) EXPECT_EQ(size, uint32_t((kW * 3 + 3) / 4 * 4 * kH));

    REQUIRE_TOOL("ffprobe");
    const ProbeFacts probe = probeVideo(p);
    EXPECT_EQ(probe["codec_name"], "rawvideo") << probe.raw;
    EXPECT_EQ(probe["width"], std::to_string(kW));
    EXPECT_EQ(probe["height"], std::to_string(kH));
    EXPECT_EQ(probe["nb_read_frames"], "12");
    EXPECT_EQ(probe["r_frame_rate"], "25/1");
    EXPECT_EQ(decodeComplaints(p), "");
    // Orientation and channel order: frames decode to exactly what was recorded.
    EXPECT_EQ(decodedFrame(p, 0, kW, kH), frameRGB(kW, kH, 0));
    EXPECT_EQ(decodedFrame(p, 11, kW, kH), frameRGB(kW, kH, 11));
}

TEST_F(AviTest, FrameDurationGivesTheRate) {
    REQUIRE_TOOL("ffprobe");
    makeCanvas(kW, kH);
    // The expected text is 1000 / ms in lowest terms. 33 ms shares no factor with 1000, so it
    // shows that the exact fraction is stored and not a rounded 30.
    const struct {
        int32_t ms;
        const char *rate;
    } cases[] = {{40, "25/1"}, {100, "10/1"}, {33, "1000/33"}, {1000, "1/1"}};
    for (const auto &c : cases) {
        const std::string p = record("rate" + std::to_string(c.ms) + ".avi", c.ms, 3);
        const ProbeFacts probe = probeVideo(p);
        EXPECT_EQ(probe["r_frame_rate"], c.rate) << c.ms << " ms: " << probe.raw;
        EXPECT_EQ(probe["nb_read_frames"], "3") << c.ms;
    }
}

TEST_F(AviTest, MotionJpegRecordingDecodesCleanly) {
    makeCanvas(kW, kH);
    ASSERT_EQ(PLX_SetAVICompression(1, 92), 1);
    const std::string p = record("mjpeg.avi", 40, 10);
    const AviFacts f = walkAviFile(p);
    ASSERT_EQ(f.error, "");
    EXPECT_EQ(f.frameChunks, 10u);
    EXPECT_EQ(f.handler, platform::kAviCompressionMJPG);
    EXPECT_EQ(f.compression, platform::kAviCompressionMJPG);
    EXPECT_EQ(f.idx1Entries, 10u);

    REQUIRE_TOOL("ffprobe");
    const ProbeFacts probe = probeVideo(p);
    EXPECT_EQ(probe["codec_name"], "mjpeg") << probe.raw;
    EXPECT_EQ(probe["width"], std::to_string(kW));
    EXPECT_EQ(probe["height"], std::to_string(kH));
    EXPECT_EQ(probe["nb_read_frames"], "10");
    EXPECT_EQ(probe["r_frame_rate"], "25/1");
    EXPECT_EQ(decodeComplaints(p), "");
    // JPEG loses detail, so the last frame is compared by its mean difference. The neighbouring
    // frame differs by 20 in one byte of three, which averages well above the bound of 3 unless
    // values wrap.
    const Bytes decoded = decodedFrame(p, 9, kW, kH);
    ASSERT_FALSE(decoded.empty());
    EXPECT_LT(meanDifference(decoded, frameRGB(kW, kH, 9)), 3.0);
}

TEST_F(AviTest, CancelledCompressionGivesAFileWithoutFrames) {
    makeCanvas(kW, kH);
    // The choice -1 is accepted, hence the 1, but every frame of the recording is then dropped.
    // The file is still closed as a valid AVI whose one stream states the size.
    ASSERT_EQ(PLX_SetAVICompression(-1, 0), 1);
    const std::string p = record("cancelled.avi", 40, 5);
    const AviFacts f = walkAviFile(p);
    ASSERT_EQ(f.error, "");
    EXPECT_EQ(f.streams, 1u);
    EXPECT_EQ(f.frameChunks, 0u);
    EXPECT_EQ(f.length, 0u);
    EXPECT_EQ(f.idx1Entries, 0u);
    REQUIRE_TOOL("ffprobe");
    const ProbeFacts probe = probeVideo(p);
    // ffprobe reports "N/A" when it read no frame at all.
    EXPECT_TRUE(probe["nb_read_frames"] == "0" || probe["nb_read_frames"] == "N/A") << probe.raw;
    EXPECT_EQ(probe["width"], std::to_string(kW));
}

// Both later settings would show if they were read again: -1 would drop the second frame, leaving
// fewer than three chunks, and 0 asks for uncompressed frames in a file whose header says MJPG.
TEST_F(AviTest, CompressionChoiceIsReadOnceAtTheFirstFrame) {
    makeCanvas(kW, kH);
    const std::string p = path("once.avi");
    PLX_SetAVICompression(1, 90);
    PLX_CreateAVI(p.c_str(), 40);
    const Bytes f0 = frameRGB(kW, kH, 0);
    PLX_WriteAVI_RGB24(f0.data(), kW, kH);
    // Changing the setting in the middle of a recording changes nothing for it.
    PLX_SetAVICompression(-1, 0);
    PLX_WriteAVI_RGB24(f0.data(), kW, kH);
    PLX_SetAVICompression(0, 0);
    PLX_WriteAVI_RGB24(f0.data(), kW, kH);
    PLX_CloseAVI();
    const AviFacts f = walkAviFile(p);
    ASSERT_EQ(f.error, "");
    EXPECT_EQ(f.frameChunks, 3u);
    EXPECT_EQ(f.compression, platform::kAviCompressionMJPG);
    EXPECT_EQ(PLX_SetAVICompression(7, 0), 0);  // unknown choices are refused
}

TEST_F(AviTest, BadFramesWriteNothingAndLeaveTheRecordingUsable) {
    makeCanvas(kW, kH);
    const std::string bmp = path("frame.bmp");
    const Bytes f1 = frameRGB(kW, kH, 1);
    ASSERT_NE(PLX_WriteToFileRGB24(f1.data(), kW, kH, bmp.c_str(), ".bmp", 96), 0);
    const std::string png = path("frame.png");
    ASSERT_NE(PLX_WriteToFileRGB24(f1.data(), kW, kH, png.c_str(), ".png", 96), 0);
    const std::string notPicture = path("text.bmp");
    // Starts with the BMP signature but ends after five bytes, so a reader that trusts the first
    // two bytes alone would run past the end.
    writeFileBytes(notPicture, Bytes{'B', 'M', 'n', 'o', 't'});

    const std::string p = path("bad.avi");
    PLX_CreateAVI(p.c_str(), 40);
    const Bytes f0 = frameRGB(kW, kH, 0);
    PLX_WriteAVI_RGB24(f0.data(), kW, kH);
    // The buffer really has the size that is passed with it, so only the mismatch with the canvas
    // can cause the refusal.
    const Bytes wide = frameRGB(kW + 1, kH, 5);
    PLX_WriteAVI_RGB24(wide.data(), kW + 1, kH);  // one pixel too wide
    PLX_WriteAVI_RGB24(f0.data(), kW, kH - 1);    // one row short
    PLX_WriteAVI_RGB24(nullptr, kW, kH);
    PLX_WriteAVI(png.c_str());         // not a BMP
    PLX_WriteAVI(notPicture.c_str());  // not a picture at all
    PLX_WriteAVI(path("missing.bmp").c_str());
    PLX_WriteAVI(nullptr);
    PLX_WriteAVI(bmp.c_str());  // a BMP frame of the canvas size
    const Bytes f2 = frameRGB(kW, kH, 2);
    PLX_WriteAVI_RGB24(f2.data(), kW, kH);
    PLX_CloseAVI();

    const AviFacts f = walkAviFile(p);
    ASSERT_EQ(f.error, "");
    // The three frames are f0, the BMP file holding f1, and f2; the seven calls between f0 and the
    // BMP add nothing. Decoding each one below also proves the order, and that a frame read from a
    // file comes out the same as one passed in memory.
    EXPECT_EQ(f.frameChunks, 3u);
    REQUIRE_TOOL("ffprobe");
    EXPECT_EQ(probeVideo(p)["nb_read_frames"], "3");
    EXPECT_EQ(decodeComplaints(p), "");
    EXPECT_EQ(decodedFrame(p, 0, kW, kH), f0);
    EXPECT_EQ(decodedFrame(p, 1, kW, kH), f1);
    EXPECT_EQ(decodedFrame(p, 2, kW, kH), f2);
}

TEST_F(AviTest, FramesWithoutARecordingAndUnopenablePathsDoNothing) {
    makeCanvas(kW, kH);
    const Bytes f0 = frameRGB(kW, kH, 0);
    // No recording is open here, so neither the write nor the close has anything to act on. The
    // create that follows fails because its folder is missing, which leaves the next two calls in
    // the same state.
    PLX_WriteAVI_RGB24(f0.data(), kW, kH);
    PLX_CloseAVI();
    PLX_CreateAVI(path("no/such/dir/x.avi").c_str(), 40);
    PLX_WriteAVI_RGB24(f0.data(), kW, kH);
    PLX_CloseAVI();
    EXPECT_FALSE(fileExists(path("no/such/dir/x.avi")));
    // A duration of 0 cannot time frames: the recording writes none.
    const std::string p = record("zero.avi", 0, 3);
    const AviFacts f = walkAviFile(p);
    ASSERT_EQ(f.error, "");
    EXPECT_EQ(f.frameChunks, 0u);
}

TEST_F(AviTest, OpeningASecondRecordingFinishesTheFirst) {
    makeCanvas(kW, kH);
    const std::string first = path("first.avi"), second = path("second.avi");
    const Bytes f0 = frameRGB(kW, kH, 0);
    PLX_CreateAVI(first.c_str(), 40);
    PLX_WriteAVI_RGB24(f0.data(), kW, kH);
    // Opening the second file must write the first one's indexes and sizes before switching. The
    // counts differ, one frame against two, so a frame that lands in the wrong file shows.
    PLX_CreateAVI(second.c_str(), 40);
    PLX_WriteAVI_RGB24(f0.data(), kW, kH);
    PLX_WriteAVI_RGB24(f0.data(), kW, kH);
    PLX_CloseAVI();
    EXPECT_EQ(walkAviFile(first).frameChunks, 1u);
    EXPECT_EQ(walkAviFile(first).error, "");
    EXPECT_EQ(walkAviFile(second).frameChunks, 2u);
}

// OpenDML continuation with small segments (fast enough for every build).
TEST_F(AviTest, SmallSegmentsContinueAsOpenDmlLists) {
    const std::string p = path("segments.avi");
    // Calls the writer directly, to choose a segment limit of 65536 bytes. A frame takes 64 * 3 *
    // 48 = 9216 bytes, so at most seven fit in a segment and 40 frames need at least six.
    platform::AviWriter *w = platform::aviCreate(p.c_str(), 64 * 1024);
    ASSERT_NE(w, nullptr);
    platform::AviVideoFormat format;
    format.width = 64, format.height = 48, format.imageSize = 64 * 3 * 48, format.scale = 40, format.rate = 1000;
    ASSERT_TRUE(platform::aviSetFormat(w, format));
    Bytes bits(format.imageSize);
    for (int i = 0; i < 40; ++i) {
        std::fill(bits.begin(), bits.end(), uint8_t(i * 6));
        ASSERT_TRUE(platform::aviWriteFrame(w, bits.data(), bits.size())) << i;
    }
    ASSERT_TRUE(platform::aviClose(w));
    const AviFacts f = walkAviFile(p);
    ASSERT_EQ(f.error, "");
    EXPECT_GT(f.segments, 3u);
    // The super index holds one entry for each segment, and each entry leads to that segment's own
    // ix index; together those cover all 40 frames.
    EXPECT_EQ(f.superEntries, f.segments);
    EXPECT_EQ(f.frameChunks, 40u);
    EXPECT_EQ(f.ixEntries, 40u);
    EXPECT_EQ(f.length, 40u);
    EXPECT_EQ(f.dmlhFrames, 40u);
    EXPECT_EQ(f.idx1Entries, f.avihFrames);  // idx1 covers the first segment only
    EXPECT_LT(f.avihFrames, 40u);
    REQUIRE_TOOL("ffprobe");
    EXPECT_EQ(probeVideo(p)["nb_read_frames"], "40");
    EXPECT_EQ(decodeComplaints(p), "");
    // A frame too large for any segment is refused without breaking the file.
    platform::AviWriter *small = platform::aviCreate(path("tiny.avi").c_str(), 1);
    // With a limit of one byte no frame can fit. The refusal must leave the writer able to close,
    // and the file must still walk without an error.
    ASSERT_TRUE(platform::aviSetFormat(small, format));
    EXPECT_FALSE(platform::aviWriteFrame(small, bits.data(), bits.size()));
    EXPECT_TRUE(platform::aviClose(small));
    EXPECT_EQ(walkAviFile(path("tiny.avi")).error, "");
}

// A real recording just above the 1 GiB boundary reads back whole: the first RIFF holds what
// fits below a gigabyte, an AVIX list the rest.
TEST_F(AviTest, RecordingAboveOneGigabyteReadsBackWhole) {
    if (kSanitizerBuild) GTEST_SKIP() << "a gigabyte of frames is too slow under the sanitizer";
    constexpr int32_t w = 2048, h = 1536;
    constexpr size_t frameBytes = size_t(w) * 3 * h;
    // Enough frames to fill the first segment and run about 64 frames into the second, but not
    // into a third. One frame is 2048 * 3 * 1536 = 9,437,184 bytes, so a limit of 1 GiB gives 177
    // frames.
    const int32_t frames = int32_t((platform::kAviSegmentLimit + 64 * frameBytes) / frameBytes);
    makeCanvas(w, h, 0);
    const std::string p = path("long.avi");
    PLX_CreateAVI(p.c_str(), 40);
    Bytes frame = patternRGB(w, h);
    for (int32_t i = 0; i < frames; ++i) {
        // Changing one byte makes neighbouring frames differ without building a new pattern for
        // each.
        frame[0] = uint8_t(i);
        PLX_WriteAVI_RGB24(frame.data(), w, h);
    }
    PLX_CloseAVI();
    long size = 0;
    ASSERT_TRUE(fileExists(p, &size));
    EXPECT_GT(uint64_t(size), platform::kAviSegmentLimit);
    {
        const AviFacts f = walkAviFile(p);
        ASSERT_EQ(f.error, "");
        EXPECT_EQ(f.segments, 2u);
        EXPECT_EQ(f.superEntries, 2u);
        EXPECT_EQ(f.frameChunks, uint32_t(frames));
        EXPECT_EQ(f.ixEntries, uint32_t(frames));
        EXPECT_EQ(f.length, uint32_t(frames));
        EXPECT_EQ(f.dmlhFrames, uint32_t(frames));
        EXPECT_EQ(f.idx1Entries, f.avihFrames);
        EXPECT_LT(f.avihFrames, uint32_t(frames));
    }
    // A plain condition here, so that without ffprobe the test still reaches the end and removes
    // its file of more than a gigabyte.
    if (haveTool("ffprobe")) {
        const ProbeFacts probe = probeVideo(p);
        EXPECT_EQ(probe["nb_read_frames"], std::to_string(frames)) << probe.raw;
        EXPECT_EQ(probe["width"], std::to_string(w));
    }
    std::remove(p.c_str());
}
}  // namespace
