// Whole-layer merges on one thread: pollux's PLX_MergeLayer of a partly transparent 4096 x 4096
// layer onto an opaque one, beside the one-thread read-read-write limit (a loop that reads two
// layer-sized buffers of 8-byte pixels and writes one of them back, as a merge does) and pixman's
// 8-bit operators on the same picture. The destination is put back outside the timed part before
// every run; the sides of each comparison take turns.
#if defined(POLLUX_COMPARE_PIXMAN)
#include <pixman.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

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
// 24..232 of 255 in bands), as 8-bit straight RGBA and at 16 bits.
struct MergePictures {
    MergePictures()
        : destination8(paintingRGBA32(kSide, kSide, 1, 255, 255)),
          source8(paintingRGBA32(kSide, kSide, 2, 24, 232)),
          destination(widenRGBA32(destination8)),
          source(widenRGBA32(source8)) {}
    std::vector<uint8_t> destination8, source8;
    std::vector<uint16_t> destination, source;
};

// Layer 2 (the source) merged onto layer 1 (the destination, put back before each run).
struct PolluxMerge {
    explicit PolluxMerge(const MergePictures &pictures) : pictures(pictures) {
        PLX_CreateImage(nullptr, kSide, kSide, 16, 0);
        PLX_CreateLayer(1, kSide, kSide);
        PLX_CreateLayer(2, kSide, kSide);
        PLX_SetLayerOptions(1, 1, 0, 100, "Normal");
        PLX_SetRGBA64Layer(pictures.source.data(), kSide * 8, 2);
    }
    ~PolluxMerge() { PLX_DeleteImage(); }
    // After a merge, layer 1 no longer holds the destination picture.
    bool merged() const {
        std::vector<uint16_t> now(pictures.destination.size());
        PLX_GetRGBA64Layer(now.data(), kSide * 8, 1);
        const bool changed = now != pictures.destination;
        if (!changed) addRow(Row{"merge: layer 1 unchanged by PLX_MergeLayer", "-", "-", "-", "-", "short"});
        return changed;
    }
    Contender in(const char *mode) const {
        return {[this, mode] {
                    PLX_SetLayerOptions(2, 1, 0, 100, mode);
                    PLX_SetRGBA64Layer(pictures.destination.data(), kSide * 8, 1);
                },
                [] { PLX_MergeLayer(2, 1); }};
    }
    const MergePictures &pictures;
};

// The limit's buffers: the loop over two layer-sized buffers, the destination put back each run.
struct Limit {
    Limit() : source(kPixels * 4, 0x1234), saved(kPixels * 4, 0x4321), destination(kPixels * 4) {}
    Contender contender() {
        return {[this] { std::memcpy(destination.data(), saved.data(), saved.size() * 2); },
                [this] { readReadWrite(source.data(), destination.data(), destination.size()); }};
    }
    std::vector<uint16_t> source, saved, destination;
};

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

// pixman compositing the source onto the destination (pixman runs on the calling thread).
struct Pixman {
    explicit Pixman(const MergePictures &pictures)
        : source(premultipliedARGB(pictures.source8)),
          saved(premultipliedARGB(pictures.destination8)),
          destination(saved.size()),
          s(pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide, source.data(), kSide * 4)),
          d(pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide, destination.data(), kSide * 4)) {}
    ~Pixman() {
        pixman_image_unref(s);
        pixman_image_unref(d);
    }
    Contender in(pixman_op_t op) {
        return {[this] { std::memcpy(destination.data(), saved.data(), saved.size() * 4); },
                [this, op] { pixman_image_composite32(op, s, nullptr, d, 0, 0, 0, 0, 0, 0, kSide, kSide); }};
    }
    std::vector<uint32_t> source, saved, destination;
    pixman_image_t *s, *d;
};
#endif

double perSecond(double seconds) { return double(kPixels) / seconds; }
}  // namespace

void runMerge(const Options &options) {
    std::fprintf(stderr, "merge: whole-layer merges, one thread\n");
    const ThreadCount one(1);
    const MergePictures pictures;
    const PolluxMerge merge(pictures);
    Limit limit;
    std::vector<Contender> sides = {merge.in("Normal"), merge.in("Multiply"), merge.in("Overlay"), limit.contender()};
#if defined(POLLUX_COMPARE_PIXMAN)
    Pixman pixman(pictures);
    sides.push_back(pixman.in(PIXMAN_OP_OVER));
    sides.push_back(pixman.in(PIXMAN_OP_MULTIPLY));
#endif
    const std::vector<double> t = medianSeconds(options.repeats, sides);
    if (!merge.merged()) return;
    const double normal = perSecond(t[0]), multiply = perSecond(t[1]), overlay = perSecond(t[2]),
                 bound = perSecond(t[3]);
    addRow("merge Normal (partly transparent), 1 thread", rate(normal), "read-read-write limit " + rate(bound),
           normal / bound, " of limit", Goal::AtLeast, 0.7);
#if defined(POLLUX_COMPARE_PIXMAN)
    const double over = perSecond(t[4]), pixmanMultiply = perSecond(t[5]);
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
    Limit limit;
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
    std::vector<Contender> sides = {limit.contender()};
    for (const Family &family : families)
        for (const char *mode : family.modes) sides.push_back(merge.in(mode));
    // Every mode merges the whole layer: three rounds are enough to take a median.
    const std::vector<double> t = medianSeconds(std::min(options.repeats, 3), sides);
    if (!merge.merged()) return;
    const double bound = perSecond(t[0]);
    addNote("Per mode, one thread, 4096 x 4096 partly transparent layer onto an opaque one (limit " + rate(bound) +
            "):");
    size_t next = 1;
    for (const Family &family : families) {
        double worst = 0;
        const char *worstMode = "";
        for (const char *mode : family.modes) {
            const double r = perSecond(t[next++]);
            addNote("  " + std::string(mode) + std::string(size_t(std::max(0, 12 - int(std::strlen(mode)))), ' ') +
                    rate(r) + "  " + fixed(r / bound, 2) + " of limit" + (r / bound < family.goal ? "  short" : ""));
            if (worst == 0 || r < worst) worst = r, worstMode = mode;
        }
        addRow(std::string(family.work) + ", worst: " + worstMode, rate(worst), "read-read-write limit " + rate(bound),
               worst / bound, " of limit", Goal::AtLeast, family.goal);
    }
}

}  // namespace compare
