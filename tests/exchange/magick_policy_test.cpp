// What a file handed to ImageMagick may make it do: vector and script formats that can name other
// files (SVG, MSL, MVG) are refused, pictures still read.
#include <gtest/gtest.h>

#include <string>

#include "file_fixture.h"
#include "pollux.h"

namespace {

class MagickPolicyTest : public FileTest {};

Bytes textBytes(const std::string &text) { return Bytes(text.begin(), text.end()); }

TEST_F(MagickPolicyTest, ScriptAndVectorFormatsAreRefusedPicturesRead) {
    makeCanvas(16, 16);
    const std::string outside = path("outside.png");
    const struct {
        const char *name;
        std::string text;
    } refused[] = {
        {"picture.svg",
         "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\">"
         "<rect width=\"10\" height=\"10\" fill=\"red\"/></svg>\n"},
        {"script.msl",
         "<?xml version=\"1.0\"?>\n<image><read filename=\"rose:\"/><write filename=\"" + outside + "\"/></image>\n"},
        {"drawing.mvg", "viewbox 0 0 10 10\nfill red\nrectangle 0,0 9,9\n"},
    };
    for (const auto &c : refused) {
        const std::string p = path(c.name);
        writeFileBytes(p, textBytes(c.text));
        EXPECT_EQ(PLX_ReadFromFileRAW(p.c_str()), 0) << c.name;
        EXPECT_STREQ(PLX_GetLastError(), "ReadFromFileRAW Excpt") << c.name;
    }
    EXPECT_FALSE(fileExists(outside)) << "a script wrote a file";

    // An ordinary picture still goes through ImageMagick.
    const std::string picture = path("plain.bmp");
    std::vector<uint8_t> rgb(4 * 3 * 3, 200);
    ASSERT_EQ(PLX_WriteToFileRGB24(rgb.data(), 4, 3, picture.c_str(), ".bmp", 96), 1);
    EXPECT_EQ(PLX_ReadFromFileRAW(picture.c_str()), 1);
    EXPECT_EQ(PLX_GetNewRGBAWidth(), 4);
}

}  // namespace
