// PDF documents from picture files: the host adds files to a list and makes a document (or a slide
// show) of one page per picture at 96 dpi inside a 20-pixel grey (196, 196, 196) border. The added
// files are deleted once converted, but only after the whole document has been written: a make
// that fails deletes nothing, and the document itself is never deleted even when it was also
// added as a picture. Every make empties the list.
//
// Results: 1 for success, 0 for failure (Reset always succeeds; AddImage fails for a missing path
// or a file that cannot be opened for reading).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/file_open.h"
#include "platform/pdf_document.h"
#include "pollux.h"
#include "support/error_texts.h"
#include "support/last_error.h"

namespace {
std::vector<std::string> gPictures;

bool sameFile(const struct stat &a, const char *path) {
    struct stat b;
    return stat(path, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

int32_t make(const char *outputPath, bool slideShow) {
    std::vector<std::string> pictures;
    pictures.swap(gPictures);  // the list is emptied whatever happens
    platform::PdfLayout layout;
    layout.dpi = 96;
    layout.border = 20;
    layout.borderRed = layout.borderGreen = layout.borderBlue = 196;
    if (slideShow) {
        // The slide-show values (9, 1, 4): transition style 9, one second to change, four to stay.
        layout.slideShow = true;
        layout.transition = 9;
        layout.transitionSeconds = 1;
        layout.displaySeconds = 4;
    }
    std::string detail;
    if (!platform::makePdf(pictures, outputPath, layout, detail)) return 0;
    struct stat document;
    const bool known = stat(outputPath, &document) == 0;
    for (const std::string &picture : pictures)
        if (known && !sameFile(document, picture.c_str())) std::remove(picture.c_str());
    return 1;
}
}  // namespace

extern "C" PLX_API int32_t PLX_I2PDF_Reset(void) {
    return guarded(error_text::I2PDF_Reset, int32_t(0), [&]() -> int32_t {
        gPictures.clear();
        return 1;
    });
}

extern "C" PLX_API int32_t PLX_I2PDF_AddImage(const char *path) {
    return guarded(error_text::I2PDF_AddImage, 0, [&]() -> int32_t {
        if (!path || !*path) return 0;
        const int fd = platform::openRegularFileForReading(path);
        if (fd < 0) return 0;
        close(fd);
        gPictures.emplace_back(path);
        return 1;
    });
}

extern "C" PLX_API int32_t PLX_I2PDF_MakePDF(const char *outputPath) {
    return guarded(error_text::I2PDF_MakePDF, 0, [&] { return make(outputPath, false); });
}

extern "C" PLX_API int32_t PLX_I2PDF_MakePDFSlideshow(const char *outputPath) {
    return guarded(error_text::I2PDF_MakePDFSlideshow, 0, [&] { return make(outputPath, true); });
}
