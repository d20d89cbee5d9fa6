// PDF maker over libharu. libharu's own 16-bit image path writes broken images, so only 8-bit data
// reaches it: 8-bit PNG and baseline JPEG files are embedded unchanged, anything else is decoded
// by our codecs and handed over as 8-bit RGB (or as an 8-bit RGBA PNG made in memory when it has
// transparency, which libharu turns into a soft mask).
#include "platform/pdf_document.h"

#include <hpdf.h>

#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/codecs/codec.h"
#include "platform/file_open.h"

namespace platform {
namespace {
struct Document {
    HPDF_Doc pdf = nullptr;
    ~Document() {
        if (pdf) HPDF_Free(pdf);
    }
};

// PNG header: bit depth at byte 24, colour type at 25.
bool isEightBitPng(const uint8_t *data, size_t size) {
    return size > 26 && data[24] == 8 &&
           (data[25] == 0 || data[25] == 2 || data[25] == 3 || data[25] == 4 || data[25] == 6);
}

// A baseline or progressive JPEG with 8-bit samples in one or three components (what a PDF DCT
// filter shows the same everywhere).
bool isPlainJpeg(const uint8_t *data, size_t size) {
    size_t at = 2;
    while (at + 9 < size) {
        if (data[at] != 0xFF) return false;
        const uint8_t marker = data[at + 1];
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            at += 2;
            continue;
        }
        const size_t length = (size_t(data[at + 2]) << 8) | data[at + 3];
        if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
            const uint8_t precision = data[at + 4], components = data[at + 9];
            return precision == 8 && (components == 1 || components == 3);
        }
        if ((marker >= 0xC3 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) || marker == 0xDA)
            return false;
        at += 2 + length;
    }
    return false;
}

// An 8-bit RGBA PNG of a decoded picture, in memory.
bool pngInMemory(const codec::Picture &picture, std::vector<uint8_t> &out) {
    char *buffer = nullptr;
    size_t size = 0;
    FILE *memory = open_memstream(&buffer, &size);
    if (!memory) return false;
    codec::PngOptions options;
    options.channels = 4;
    const bool ok = codec::writePNG(memory, picture.pixels.get(), picture.width, picture.height, options);
    const bool closed = std::fclose(memory) == 0;
    if (ok && closed) out.assign(buffer, buffer + size);
    std::free(buffer);
    return ok && closed;
}

HPDF_Image loadPicture(HPDF_Doc pdf, const std::string &path, std::string &detail) {
    codec::FileBytes file = codec::readWholeFile(path.c_str());
    if (!file.data) {
        detail = "cannot read " + path;
        return nullptr;
    }
    const codec::FileKind kind = codec::guessFileKind(file.data, file.size);
    // libharu's own PNG reader gives up on damaged data by ending the process, and it embeds JPEG
    // data unchecked: so every picture is decoded by our codecs first, and only one that decodes
    // cleanly is handed over in its own encoding.
    codec::Picture picture;
    if (!codec::decodeRaster(file.data, file.size, picture) || picture.channels != 4) {
        detail = path + " is not a picture the codecs can read";
        return nullptr;
    }
    if (kind == codec::FileKind::JPEG && isPlainJpeg(file.data, file.size))
        if (HPDF_Image image = HPDF_LoadJpegImageFromMem(pdf, file.data, HPDF_UINT(file.size))) return image;
    HPDF_ResetError(pdf);
    if (kind == codec::FileKind::PNG && isEightBitPng(file.data, file.size))
        if (HPDF_Image image = HPDF_LoadPngImageFromMem(pdf, file.data, HPDF_UINT(file.size))) return image;
    HPDF_ResetError(pdf);
    bool transparent = false;
    const size_t pixels = size_t(picture.width) * size_t(picture.height);
    for (size_t i = 0; i < pixels && !transparent; ++i) transparent = picture.pixels[4 * i + 3] != 255;
    HPDF_Image image = nullptr;
    if (transparent) {
        std::vector<uint8_t> png;
        if (pngInMemory(picture, png)) image = HPDF_LoadPngImageFromMem(pdf, png.data(), HPDF_UINT(png.size()));
    } else {
        std::vector<uint8_t> rgb(pixels * 3);
        for (size_t i = 0; i < pixels; ++i)
            rgb[3 * i] = picture.pixels[4 * i], rgb[3 * i + 1] = picture.pixels[4 * i + 1],
                    rgb[3 * i + 2] = picture.pixels[4 * i + 2];
        image = HPDF_LoadRawImageFromMem(pdf, rgb.data(), HPDF_UINT(picture.width), HPDF_UINT(picture.height),
                                         HPDF_CS_DEVICE_RGB, 8);
    }
    if (!image) detail = "the PDF library refused " + path;
    return image;
}

bool addPage(HPDF_Doc pdf, HPDF_Image image, const PdfLayout &layout) {
    const double scale = 72.0 / layout.dpi;  // points per picture pixel
    const double w = HPDF_Image_GetWidth(image) * scale, h = HPDF_Image_GetHeight(image) * scale;
    const double border = layout.border * scale;
    HPDF_Page page = HPDF_AddPage(pdf);
    if (!page) return false;
    if (HPDF_Page_SetWidth(page, HPDF_REAL(w + 2 * border)) != HPDF_OK ||
        HPDF_Page_SetHeight(page, HPDF_REAL(h + 2 * border)) != HPDF_OK)
        return false;
    HPDF_Page_SetRGBFill(page, layout.borderRed / 255.0f, layout.borderGreen / 255.0f, layout.borderBlue / 255.0f);
    HPDF_Page_Rectangle(page, 0, 0, HPDF_REAL(w + 2 * border), HPDF_REAL(h + 2 * border));
    HPDF_Page_Fill(page);
    if (HPDF_Page_DrawImage(page, image, HPDF_REAL(border), HPDF_REAL(border), HPDF_REAL(w), HPDF_REAL(h)) != HPDF_OK)
        return false;
    if (layout.slideShow &&
        HPDF_Page_SetSlideShow(page, HPDF_TransitionStyle(layout.transition), HPDF_REAL(layout.displaySeconds),
                               HPDF_REAL(layout.transitionSeconds)) != HPDF_OK)
        return false;
    return true;
}
}  // namespace

bool makePdf(const std::vector<std::string> &pictures, const char *outputPath, const PdfLayout &layout,
             std::string &detail) {
    if (!outputPath || !*outputPath) return detail = "no output path", false;
    if (!destinationReplaceable(outputPath)) return detail = "cannot write " + std::string(outputPath), false;
    if (pictures.empty()) return detail = "no pictures", false;
    if (layout.dpi <= 0 || layout.border < 0 || layout.transition < 0 || layout.transition >= HPDF_TS_EOF)
        return detail = "bad layout", false;
    Document document;
    document.pdf = HPDF_New(nullptr, nullptr);
    if (!document.pdf) return detail = "the PDF library could not start", false;
    HPDF_SetCompressionMode(document.pdf, HPDF_COMP_ALL);
    if (layout.slideShow) HPDF_SetPageMode(document.pdf, HPDF_PAGE_MODE_FULL_SCREEN);
    for (const std::string &path : pictures) {
        HPDF_Image image = loadPicture(document.pdf, path, detail);
        if (!image) return false;
        if (!addPage(document.pdf, image, layout)) return detail = "could not lay out the page of " + path, false;
    }
    std::string temporary = std::string(outputPath) + ".partial-XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) return detail = "cannot write beside " + std::string(outputPath), false;
    // mkstemp makes the file private; the document gets the usual permissions.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    close(fd);
    if (HPDF_SaveToFile(document.pdf, temporary.c_str()) != HPDF_OK ||
        std::rename(temporary.c_str(), outputPath) != 0) {
        std::remove(temporary.c_str());
        return detail = "cannot write " + std::string(outputPath), false;
    }
    return true;
}

}  // namespace platform
