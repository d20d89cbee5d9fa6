// The camera-raw reader runs its decoder in a child process: a file that makes the decoder abort
// (a crafted model name overflows a fixed buffer inside LibRaw's Hasselblad parser) reads as an
// undecodable file, and a good raw still comes back whole.
#include "file_fixture.h"

namespace {
const std::string kRegressions = std::string(POLLUX_SOURCE_DIR) + "/fuzz/regressions/read_camera_raw/";
const std::string kSeeds = std::string(POLLUX_SOURCE_DIR) + "/fuzz/corpus/pictures/";

class CameraRawTest : public FileTest {};

TEST_F(CameraRawTest, ADecoderThatAbortsReadsAsUndecodable) {
    const std::string crash = kRegressions + "hasselblad-model-strcat-overflow.dng";
    ASSERT_TRUE(fileExists(crash));
    // A picture read earlier stays, as after every failed read.
    ASSERT_EQ(PLX_ReadFromFileRAW_OLD((kSeeds + "mosaic.dng").c_str()), 1);
    EXPECT_EQ(PLX_ReadFromFileRAW_OLD(crash.c_str()), 0);
    EXPECT_STREQ(PLX_GetLastError(), "ReadFromFileRAW Excpt");
    EXPECT_EQ(PLX_GetNewRGBAWidth(), 32);
}

TEST_F(CameraRawTest, AGoodRawComesBackWhole) {
    ASSERT_EQ(PLX_ReadFromFileRAW_OLD((kSeeds + "mosaic.dng").c_str()), 1);
    EXPECT_EQ(PLX_GetNewRGBAWidth(), 32);
    EXPECT_EQ(PLX_GetNewRGBAHeight(), 24);
    const Bytes picture = newRGBA();
    bool opaque = true, varied = false;
    for (size_t i = 0; i < picture.size(); i += 4) {
        opaque = opaque && picture[i + 3] == 255;
        varied = varied || picture[i] != picture[0];
    }
    EXPECT_TRUE(opaque);
    EXPECT_TRUE(varied);
    // Twice in a row: every read has its own child.
    EXPECT_EQ(PLX_ReadFromFileRAW_OLD((kSeeds + "mosaic.dng").c_str()), 1);
}
}  // namespace
