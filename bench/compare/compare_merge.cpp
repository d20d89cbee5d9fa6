// Whole-layer merges on one thread: pollux's PLX_MergeLayer of a partly transparent 4096 x 4096
// layer onto an opaque one, beside the one-thread read-read-write limit (a loop that reads two
// layer-sized buffers of 8-byte pixels and writes one of them back) and pixman's 8-bit operators
// on the same picture. The destination is put back outside the timed part before every run.
#if defined(POLLUX_COMPARE_PIXMAN)
#include <pixman.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "compare.h"
#include "pollux.h"

namespace compare {
namespace {
constexpr int32_t kSide = 4096;
constexpr size_t kPixels = size_t(kSide) * kSide;

using U16x8 = uint16_t __attribute__((vector_size(16)));

// The limit: every pixel of both buffers read, the destination written, with as little arithmetic
// as a blend can have (the mean of the two, eight 16-bit values at a time).
__attribute__((noinline)) void readReadWrite(const uint16_t *source, uint16_t *destination, size_t values) {
    for (size_t i = 0; i + 8 <= values; i += 8) {
        U16x8 a, b;
        std::memcpy(&a, source + i, sizeof a);
        std::memcpy(&b, destination + i, sizeof b);
        const U16x8 mean = (a >> 1) + (b >> 1);
        std::memcpy(destination + i, &mean, sizeof mean);
    }
}

// The two pictures of every merge: an opaque destination and a partly transparent source (alpha
// 24..232 of 255 in bands), as pollux layers 1 and 2 and as plain buffers.
struct MergePictures {
    MergePictures()
        : destination8(paintingRGBA32(kSide, kSide, 1, 255, 255)),
          source8(paintingRGBA32(kSide, kSide, 2, 24, 232)),
          destination(widenRGBA32(destination8)),
          source(widenRGBA32(source8)) {}
    std::vector<uint8_t> destination8, source8;
    std::vector<uint16_t> destination, source;
};

struct PolluxMerge {
    explicit PolluxMerge(const MergePictures &pictures) : pictures(pictures) {
        PLX_CreateImage(nullptr, kSide, kSide, 16, 0);
        PLX_CreateLayer(1, kSide, kSide);
        PLX_CreateLayer(2, kSide, kSide);
        PLX_SetLayerOptions(1, 1, 0, 100, "Normal");
        PLX_SetRGBA64Layer(pictures.source.data(), kSide * 8, 2);
    }
    ~PolluxMerge() { PLX_DeleteImage(); }
    // Pixels a second of merging layer 2 onto layer 1 in `mode` (the calling thread count).
    double rate(const char *mode, int repeats) const {
        PLX_SetLayerOptions(2, 1, 0, 100, mode);
        const double seconds = medianSeconds(
            repeats, [&] { PLX_SetRGBA64Layer(pictures.destination.data(), kSide * 8, 1); },
            [] { PLX_MergeLayer(2, 1); });
        return double(kPixels) / seconds;
    }
    const MergePictures &pictures;
};

}  // namespace

// Pixels a second of the read-read-write loop over two layer-sized buffers on the calling thread.
double readReadWriteLimit(int repeats) {
    std::vector<uint16_t> source(kPixels * 4, 0x1234), saved(kPixels * 4, 0x4321), destination(kPixels * 4);
    const double seconds = medianSeconds(
        repeats, [&] { std::memcpy(destination.data(), saved.data(), saved.size() * 2); },
        [&] { readReadWrite(source.data(), destination.data(), destination.size()); });
    return double(kPixels) / seconds;
}

namespace {
#if defined(POLLUX_COMPARE_PIXMAN)
// The picture as pixman's premultiplied a8r8g8b8.
std::vector<uint32_t> premultipliedARGB(const std::vector<uint8_t> &rgba) {
    std::vector<uint32_t> argb(rgba.size() / 4);
    for (size_t i = 0; i < argb.size(); ++i) {
        const uint8_t *p = &rgba[i * 4];
        const uint32_t a = p[3];
        auto pre = [a](uint32_t c) { return (c * a + 127) / 255; };
        argb[i] = a << 24 | pre(p[0]) << 16 | pre(p[1]) << 8 | pre(p[2]);
    }
    return argb;
}

// Pixels a second of pixman compositing the source onto the destination with `op` (pixman runs
// on the calling thread).
double pixmanRate(const MergePictures &pictures, pixman_op_t op, int repeats) {
    std::vector<uint32_t> source = premultipliedARGB(pictures.source8);
    const std::vector<uint32_t> saved = premultipliedARGB(pictures.destination8);
    std::vector<uint32_t> destination(saved.size());
    pixman_image_t *s = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide, source.data(), kSide * 4);
    pixman_image_t *d = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide, destination.data(), kSide * 4);
    const double seconds = medianSeconds(
        repeats, [&] { std::memcpy(destination.data(), saved.data(), saved.size() * 4); },
        [&] { pixman_image_composite32(op, s, nullptr, d, 0, 0, 0, 0, 0, 0, kSide, kSide); });
    pixman_image_unref(s);
    pixman_image_unref(d);
    return double(kPixels) / seconds;
}
#endif
}  // namespace

void runMerge(const Options &options) {
    std::fprintf(stderr, "merge: whole-layer merges, one thread\n");
    const ThreadCount one(1);
    const MergePictures pictures;
    const PolluxMerge merge(pictures);
    const double normal = merge.rate("Normal", options.repeats);
    const double multiply = merge.rate("Multiply", options.repeats);
    const double overlay = merge.rate("Overlay", options.repeats);
    const double limit = readReadWriteLimit(options.repeats);
    addRow("merge Normal (partly transparent), 1 thread", rate(normal), "read-read-write limit " + rate(limit),
           normal / limit, " of limit", Goal::AtLeast, 0.7);
#if defined(POLLUX_COMPARE_PIXMAN)
    const double over = pixmanRate(pictures, PIXMAN_OP_OVER, options.repeats);
    const double pixmanMultiply = pixmanRate(pictures, PIXMAN_OP_MULTIPLY, options.repeats);
    addRow("merge Normal, 1 thread", rate(normal), "pixman 8-bit OVER " + rate(over), normal / over, "x", Goal::None,
           0);
    addRow("merge Multiply, 1 thread", rate(multiply), "pixman 8-bit MULTIPLY " + rate(pixmanMultiply),
           multiply / pixmanMultiply, "x", Goal::AtLeast, 3);
    addRow("merge Overlay, 1 thread", rate(overlay), "pixman 8-bit MULTIPLY " + rate(pixmanMultiply),
           overlay / pixmanMultiply, "x", Goal::AtLeast, 2);
#else
    addMissingRow("merge Normal, 1 thread", rate(normal), "pixman", "-");
    addMissingRow("merge Multiply, 1 thread", rate(multiply), "pixman", goalText(Goal::AtLeast, 3, "x"));
    addMissingRow("merge Overlay, 1 thread", rate(overlay), "pixman", goalText(Goal::AtLeast, 2, "x"));
#endif
}

// Every separable mode and the HSL family, one thread each, as fractions of the limit; the table
// gets the worst of each family, the notes every mode.
void runModes(const Options &options) {
    std::fprintf(stderr, "modes: every separable and HSL mode, one thread\n");
    const ThreadCount one(1);
    const MergePictures pictures;
    const PolluxMerge merge(pictures);
    const int repeats = std::min(options.repeats, 3);
    const double limit = readReadWriteLimit(repeats);
    struct Family {
        const char *work;
        std::vector<const char *> modes;
        double goal;
    };
    const Family families[] = {
        {"separable modes (0-19), 1 thread",
         {"Normal",    "Multiply", "Screen",  "Darken", "Lighten", "Difference", "Negation",
          "Exclusion", "AND",      "OR",      "XOR",    "Overlay", "Hard Light", "Soft Light",
          "Dodge",     "Burn",     "Reflect", "Glow",   "Add",     "Subtract"},
         0.5},
        {"HSL modes (Colorize, HSL *), 1 thread", {"Colorize", "HSL Hue", "HSL Sat", "HSL Lum", "HSL Color"}, 0.25},
    };
    addNote("Per mode, one thread, 4096 x 4096 partly transparent layer onto an opaque one (limit " + rate(limit) +
            "):");
    for (const Family &family : families) {
        double worst = 0;
        const char *worstMode = "";
        for (const char *mode : family.modes) {
            const double r = merge.rate(mode, repeats);
            std::fprintf(stderr, "  %-12s %s (%s of limit)\n", mode, rate(r).c_str(), fixed(r / limit, 2).c_str());
            addNote("  " + std::string(mode) + std::string(size_t(std::max(0, 12 - int(std::strlen(mode)))), ' ') +
                    rate(r) + "  " + fixed(r / limit, 2) + " of limit" + (r / limit < family.goal ? "  short" : ""));
            if (worst == 0 || r < worst) worst = r, worstMode = mode;
        }
        addRow(std::string(family.work) + ", worst: " + worstMode, rate(worst), "read-read-write limit " + rate(limit),
               worst / limit, " of limit", Goal::AtLeast, family.goal);
    }
}

}  // namespace compare
