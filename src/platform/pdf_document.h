// PDF documents through libharu: one page per picture file, the picture at a given resolution
// inside a coloured border, optionally as a full-screen slide show with page transitions.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct PdfLayout {
    int32_t dpi = 96;     // picture pixels per inch on the page
    int32_t border = 20;  // border on every side, in picture pixels
    uint8_t borderRed = 196, borderGreen = 196, borderBlue = 196;
    bool slideShow = false;     // full-screen page mode and a transition on every page
    int32_t transition = 9;     // libharu's transition style number (0..16)
    double displaySeconds = 4;  // how long each page stays
    double transitionSeconds = 1;
};

// Writes the document to outputPath through a temporary file beside it that replaces the target
// only when the whole document was written; an earlier file at outputPath is left as it was on
// failure. Pictures: 8-bit JPEG files go in as they are (DCT), 8-bit PNG files as they are (their
// alpha as a soft mask), every other picture the codecs can read is reduced to 8 bits first.
// False with a reason in `detail` when any picture cannot be read or the file cannot be written.
bool makePdf(const std::vector<std::string> &pictures, const char *outputPath, const PdfLayout &layout,
             std::string &detail);

}  // namespace platform
