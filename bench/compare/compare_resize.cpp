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

// pollux: a fresh 4096 x 4096 canvas with the picture in layer 1 before each run.
struct PolluxResize {
    explicit PolluxResize(const std::vector<uint16_t> &picture) : picture(picture) { PLX_IPLInit(0); }
    ~PolluxResize() { PLX_DeleteImage(); }
    Contender contender() {
        return {[this] {
                    PLX_CreateImage(nullptr, kSide, kSide, 16, 0);
                    PLX_CreateLayer(1, kSide, kSide);
                    PLX_SetRGBA64Layer(picture.data(), kSide * 8, 1);
                },
                [] { PLX_IPLResize(kHalf, kHalf, "Lanczos3"); }};
    }
    // The layer must now be the half-size picture: its painted pixels reach to about (2047, 2047).
    bool resized() const {
        int32_t left = -1, top = -1, right = -1, bottom = -1;
        PLX_FindDataExtentsLayer(1, &left, &top, &right, &bottom);
        const bool half = right >= kHalf - 64 && right < kHalf && bottom >= kHalf - 64 && bottom < kHalf;
        if (!half)
            std::fprintf(stderr, "  pollux's resize left the layer at extents (%d, %d)-(%d, %d)\n", left, top, right,
                         bottom);
        return half;
    }
    const std::vector<uint16_t> &picture;
};

#if defined(POLLUX_COMPARE_MAGICK)
// ImageMagick: a clone of the constituted picture before each run; the resize and the export of
// its 8-bit RGBA pixels are timed.
struct MagickResize {
    explicit MagickResize(const std::vector<uint8_t> &picture)
        : source(NewMagickWand()), target(size_t(kHalf) * kHalf * 4) {
        MagickSetResourceLimit(ThreadResource, MagickSizeType(allCores()));
        MagickConstituteImage(source, kSide, kSide, "RGBA", CharPixel, picture.data());
    }
    ~MagickResize() {
        if (wand) DestroyMagickWand(wand);
        DestroyMagickWand(source);
    }
    Contender contender() {
        return {[this] {
                    if (wand) DestroyMagickWand(wand);
                    wand = CloneMagickWand(source);
                },
                [this] {
                    MagickResizeImage(wand, kHalf, kHalf, LanczosFilter, 1.0);
                    MagickExportImagePixels(wand, 0, 0, kHalf, kHalf, "RGBA", CharPixel, target.data());
                }};
    }
    MagickWand *source;
    MagickWand *wand = nullptr;
    std::vector<uint8_t> target;
};
#endif

#if defined(POLLUX_COMPARE_VIPS)
// libvips on the premultiplied picture, every pixel written into `target`.
struct VipsResize {
    explicit VipsResize(const std::vector<uint8_t> &picture)
        : source(vips_image_new_from_memory(picture.data(), picture.size(), kSide, kSide, 4, VIPS_FORMAT_UCHAR)),
          target(size_t(kHalf) * kHalf * 4) {
        vips_concurrency_set(allCores());
        ok = source != nullptr;
    }
    ~VipsResize() {
        if (source) g_object_unref(source);
    }
    // One premultiplied resize; false when vips fails.
    bool resize() {
        VipsImage *pre = nullptr, *resized = nullptr, *straight = nullptr, *narrow = nullptr;
        bool done = vips_premultiply(source, &pre, NULL) == 0 &&
                    vips_resize(pre, &resized, 0.5, "kernel", VIPS_KERNEL_LANCZOS3, NULL) == 0 &&
                    vips_unpremultiply(resized, &straight, NULL) == 0 &&
                    vips_cast_uchar(straight, &narrow, NULL) == 0 && vips_image_get_width(narrow) == kHalf &&
                    vips_image_get_height(narrow) == kHalf && vips_image_get_bands(narrow) == 4;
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
    Contender contender() {
        return {nullptr, [this] { ok = ok && resize(); }};
    }
    VipsImage *source;
    std::vector<uint8_t> target;
    bool ok = false;
};
#endif
}  // namespace

void runResize(const Options &options) {
    std::fprintf(stderr, "resize: 4096^2 to 1/2, Lanczos3, all cores\n");
    const ThreadCount all(allCores());
    // Partly transparent in bands (alpha 0..255) so that weighting colour by alpha matters.
    const std::vector<uint8_t> picture = paintingRGBA32(kSide, kSide, 7, 0, 255);
    const std::vector<uint16_t> wide = widenRGBA32(picture);
    PolluxResize pollux(wide);
    std::vector<Contender> sides = {pollux.contender()};
#if defined(POLLUX_COMPARE_MAGICK)
    MagickResize magick(picture);
    sides.push_back(magick.contender());
#endif
#if defined(POLLUX_COMPARE_VIPS)
    VipsResize vips(picture);
    sides.push_back(vips.contender());
#endif
    const std::vector<double> t = medianSeconds(options.repeats, sides);
    const std::string work = "resize 4096^2 to 1/2 Lanczos3, 1 layer, all cores";
    if (!pollux.resized()) {
        addRow(Row{work, "the layer was not resized", "-", "-", "-", "short"});
        return;
    }
#if defined(POLLUX_COMPARE_MAGICK)
    addRow(work, duration(t[0]), "ImageMagick " + duration(t[1]), t[0] / t[1], "x time", Goal::AtMost, 1.0 / 3.0);
#else
    addMissingRow(work, duration(t[0]), "ImageMagick", goalText(Goal::AtMost, 1.0 / 3.0, "x time"));
#endif
#if defined(POLLUX_COMPARE_VIPS)
    if (vips.ok)
        addRow(work, duration(t[0]), "libvips premultiplied " + duration(t.back()), t[0] / t.back(), "x time",
               Goal::AtMost, 1.0);
    else
        addRow(Row{work, duration(t[0]), std::string("libvips failed: ") + vips_error_buffer(), "-", "<= 1.00x time",
                   "short"});
#else
    addMissingRow(work, duration(t[0]), "libvips premultiplied", goalText(Goal::AtMost, 1.0, "x time"));
#endif
}

}  // namespace compare
