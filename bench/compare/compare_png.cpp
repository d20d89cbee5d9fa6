// Saving the page as PNG: PLX_SavePageToFileRGB24 of a 4096 x 4096 canvas whose one opaque layer
// holds a painting-like picture (the page writer composites each row and writes it through the
// engine's PNG writer), beside libpng writing the same RGB picture in one call at its defaults
// (png_image_write_to_file). The picture libpng gets is read back from pollux's file, so both
// write exactly the same pixels. Both write to a fresh file in a temporary folder.
#if defined(POLLUX_COMPARE_PNG)
#include <png.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "compare.h"
#include "pollux.h"

namespace compare {
namespace {
constexpr int32_t kSide = 4096;

double fileBytes(const std::string &path) {
    struct stat s;
    return stat(path.c_str(), &s) == 0 ? double(s.st_size) : 0.0;
}

#if defined(POLLUX_COMPARE_PNG)
// The RGB pixels of a PNG file through libpng's simplified reader; empty when it cannot be read
// or is not kSide x kSide.
std::vector<uint8_t> readRgb(const std::string &path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    std::vector<uint8_t> pixels;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return pixels;
    image.format = PNG_FORMAT_RGB;
    if (image.width != uint32_t(kSide) || image.height != uint32_t(kSide)) {
        png_image_free(&image);
        return pixels;
    }
    pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) pixels.clear();
    return pixels;
}
#endif
}  // namespace

void runPng(const Options &options) {
    std::fprintf(stderr, "png: page save of 4096^2\n");
    char pattern[] = "/tmp/pollux-compare-XXXXXX";
    const char *folder = mkdtemp(pattern);
    if (!folder) {
        std::fprintf(stderr, "  no temporary folder\n");
        return;
    }
    const std::string polluxPath = std::string(folder) + "/pollux.png",
                      libpngPath = std::string(folder) + "/libpng.png";
    const ThreadCount all(allCores());
    PLX_CreateImage(nullptr, kSide, kSide, 16, 0);
    PLX_CreateLayer(1, kSide, kSide);
    PLX_SetLayerOptions(1, 1, 0, 100, "Normal");
    PLX_SetRGBA64Layer(widenRGBA32(paintingRGBA32(kSide, kSide, 5, 255, 255)).data(), kSide * 8, 1);
    auto polluxSave = [&] { PLX_SavePageToFileRGB24(polluxPath.c_str(), ".png", 96); };
    auto removeBoth = [&] {
        std::remove(polluxPath.c_str());
        std::remove(libpngPath.c_str());
    };
    polluxSave();
    const double polluxBytes = fileBytes(polluxPath);
    const std::string work = "page save 4096^2 as PNG";
    const std::string goal = ">= 3x faster, <= 1.1x size";
#if defined(POLLUX_COMPARE_PNG)
    const std::vector<uint8_t> rgb = readRgb(polluxPath);
    if (rgb.empty()) {
        addRow(Row{work, megabytes(polluxBytes), "libpng: pollux's file did not read back", "-", goal, "short"});
    } else {
        bool written = true;
        auto libpngSave = [&] {
            png_image image{};
            image.version = PNG_IMAGE_VERSION;
            image.width = kSide;
            image.height = kSide;
            image.format = PNG_FORMAT_RGB;
            written = png_image_write_to_file(&image, libpngPath.c_str(), 0, rgb.data(), 0, nullptr) && written;
        };
        const std::vector<double> t =
            medianSeconds(options.repeats, {{removeBoth, polluxSave}, {removeBoth, libpngSave}});
        const double libpngBytes = fileBytes(libpngPath);
        const double faster = t[1] / t[0], size = polluxBytes / libpngBytes;
        const bool holds = written && faster >= 3.0 && size <= 1.1;
        addRow(Row{work, duration(t[0]) + ", " + megabytes(polluxBytes),
                   "libpng defaults " + duration(t[1]) + ", " + megabytes(libpngBytes),
                   fixed(faster, 2) + "x faster, " + fixed(size, 3) + "x size", goal, holds ? "holds" : "short"});
    }
#else
    const double t = medianSeconds(options.repeats, removeBoth, polluxSave);
    addMissingRow(work, duration(t) + ", " + megabytes(polluxBytes), "libpng", goal);
#endif
    PLX_DeleteImage();
    std::remove(polluxPath.c_str());
    std::remove(libpngPath.c_str());
    rmdir(folder);
}

}  // namespace compare
