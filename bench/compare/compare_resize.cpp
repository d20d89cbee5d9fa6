// Resampling to half size with Lanczos3 on every core: pollux's PLX_IPLResize of a 4096 x 4096
// canvas with one layer, beside ImageMagick's MagickResizeImage (LanczosFilter, its thread limit set
// to ours, the 8-bit RGBA pixels exported inside the timed part) and libvips resizing the
// premultiplied picture (premultiply, vips_resize with the Lanczos3 kernel, unpremultiply, cast to
// 8 bits, every pixel written to memory inside the timed part, operation cache off). The picture
// is the same 8-bit straight RGBA for all three (pollux's layer holds it at v * 257).
#if defined(POLLUX_COMPARE_MAGICK)
#include <wand/MagickWand.h>
#endif
#if defined(POLLUX_COMPARE_VIPS)
#include <vips/vips.h>
#endif

#include <cmath>
#include <cstdio>

#include "compare.h"
#include "pollux.h"

namespace compare {
namespace {
constexpr int32_t kSide = 4096, kHalf = kSide / 2;

double polluxSeconds(const std::vector<uint16_t> &picture, int repeats) {
    PLX_IPLInit(0);
    const double seconds = medianSeconds(
        repeats,
        [&] {
            PLX_CreateImage(nullptr, kSide, kSide, 16, 0);
            PLX_CreateLayer(1, kSide, kSide);
            PLX_SetRGBA64Layer(picture.data(), kSide * 8, 1);
        },
        [] { PLX_IPLResize(kHalf, kHalf, "Lanczos3"); });
    // The layer must now be the half-size picture: its painted pixels reach to about (2047, 2047).
    int32_t left = -1, top = -1, right = -1, bottom = -1;
    PLX_FindDataExtentsLayer(1, &left, &top, &right, &bottom);
    PLX_DeleteImage();
    if (right < kHalf - 64 || right >= kHalf || bottom < kHalf - 64 || bottom >= kHalf) {
        std::fprintf(stderr, "  pollux's resize left the layer at extents (%d, %d)-(%d, %d)\n", left, top, right,
                     bottom);
        return std::nan("");
    }
    return seconds;
}

#if defined(POLLUX_COMPARE_MAGICK)
double magickSeconds(const std::vector<uint8_t> &picture, int repeats) {
    MagickSetResourceLimit(ThreadResource, MagickSizeType(allCores()));
    MagickWand *source = NewMagickWand();
    MagickConstituteImage(source, kSide, kSide, "RGBA", CharPixel, picture.data());
    std::vector<uint8_t> target(size_t(kHalf) * kHalf * 4);
    MagickWand *wand = nullptr;
    const double seconds = medianSeconds(
        repeats,
        [&] {
            if (wand) DestroyMagickWand(wand);
            wand = CloneMagickWand(source);
        },
        [&] {
            MagickResizeImage(wand, kHalf, kHalf, LanczosFilter, 1.0);
            MagickExportImagePixels(wand, 0, 0, kHalf, kHalf, "RGBA", CharPixel, target.data());
        });
    if (wand) DestroyMagickWand(wand);
    DestroyMagickWand(source);
    return seconds;
}
#endif

#if defined(POLLUX_COMPARE_VIPS)
// One premultiplied resize into `target`; false when vips fails.
bool vipsPremultipliedResize(VipsImage *source, std::vector<uint8_t> &target) {
    VipsImage *pre = nullptr, *resized = nullptr, *straight = nullptr, *narrow = nullptr;
    bool done = vips_premultiply(source, &pre, NULL) == 0 &&
                vips_resize(pre, &resized, 0.5, "kernel", VIPS_KERNEL_LANCZOS3, NULL) == 0 &&
                vips_unpremultiply(resized, &straight, NULL) == 0 && vips_cast_uchar(straight, &narrow, NULL) == 0 &&
                vips_image_get_width(narrow) == kHalf && vips_image_get_height(narrow) == kHalf &&
                vips_image_get_bands(narrow) == 4;
    if (done) {
        VipsImage *memory =
            vips_image_new_from_memory(target.data(), target.size(), kHalf, kHalf, 4, VIPS_FORMAT_UCHAR);
        done = memory && vips_image_write(narrow, memory) == 0;
        if (memory) g_object_unref(memory);
    }
    for (VipsImage *image : {pre, resized, straight, narrow})
        if (image) g_object_unref(image);
    return done;
}

double vipsSeconds(const std::vector<uint8_t> &picture, int repeats) {
    vips_concurrency_set(allCores());
    VipsImage *source = vips_image_new_from_memory(picture.data(), picture.size(), kSide, kSide, 4, VIPS_FORMAT_UCHAR);
    std::vector<uint8_t> target(size_t(kHalf) * kHalf * 4);
    bool ok = source != nullptr;
    const double seconds = medianSeconds(repeats, [&] { ok = ok && vipsPremultipliedResize(source, target); });
    if (source) g_object_unref(source);
    if (!ok) std::fprintf(stderr, "  libvips failed: %s\n", vips_error_buffer());
    return ok ? seconds : std::nan("");
}
#endif
}  // namespace

void runResize(const Options &options) {
    std::fprintf(stderr, "resize: 4096^2 to 1/2, Lanczos3, all cores\n");
    const ThreadCount all(allCores());
    // Partly transparent in bands (alpha 0..255) so that weighting colour by alpha matters.
    const std::vector<uint8_t> picture = paintingRGBA32(kSide, kSide, 7, 0, 255);
    const double pollux = polluxSeconds(widenRGBA32(picture), options.repeats);
    const std::string work = "resize 4096^2 to 1/2 Lanczos3, 1 layer, all cores";
    if (std::isnan(pollux)) {
        addRow(Row{work, "the layer was not resized", "-", "-", "-", "short"});
        return;
    }
#if defined(POLLUX_COMPARE_MAGICK)
    const double magick = magickSeconds(picture, options.repeats);
    addRow(work, duration(pollux), "ImageMagick " + duration(magick), pollux / magick, "x time", Goal::AtMost,
           1.0 / 3.0);
#else
    addMissingRow(work, duration(pollux), "ImageMagick", goalText(Goal::AtMost, 1.0 / 3.0, "x time"));
#endif
#if defined(POLLUX_COMPARE_VIPS)
    const double vips = vipsSeconds(picture, options.repeats);
    addRow(work, duration(pollux), "libvips premultiplied " + duration(vips), pollux / vips, "x time", Goal::AtMost,
           1.0);
#else
    addMissingRow(work, duration(pollux), "libvips premultiplied", goalText(Goal::AtMost, 1.0, "x time"));
#endif
}

}  // namespace compare
