// The filter catalogue: 218 named entries in their order, one row each (name, shape, routine and
// the formulas that turn the request's controls into the routine's), and the dispatch by name.
#include "catalogue/filter_catalogue.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "catalogue/entry_handlers.h"
#include "catalogue/shapes.h"
#include "core/canvas.h"
#include "core/colour_space.h"
#include "platform/filters/adaptive.h"
#include "platform/filters/artistic.h"
#include "platform/filters/blur.h"
#include "platform/filters/edges.h"
#include "platform/filters/magick_filters.h"
#include "platform/filters/noise.h"
#include "platform/filters/rank.h"
#include "platform/filters/sharpen.h"
#include "platform/filters/tone.h"
#include "platform/geometry.h"
#include "support/heap.h"

namespace catalogue {

namespace {

namespace f = platform::filters;
using R = const FilterRequest &;
using P = const Pictures &;
using T = f::TransformChain &;
using V = EffectValues &;

// Each value is the letter itself, so catalogueShape can hand it out with a plain cast to char.
// Giving a shape another value changes what callers of that function see.
enum class Shape : char {
    A = 'A',
    B = 'B',
    C = 'C',
    D = 'D',
    E = 'E',
    F = 'F',
    G = 'G',
    H = 'H',
    I = 'I',
    J = 'J',
    K = 'K',
    L = 'L',
    Q = 'Q',
    R = 'R',
};

// One catalogue entry. A row fills only the fields its shape uses and leaves the rest at their
// defaults, and runRow passes them on without testing them. Make rows with the builders below, so
// that shape and fields always agree.
struct Row {
    const char *name;
    Shape shape;
    uint32_t options = 0;
    PictureRoutine picture = nullptr;         // A, B, C, E
    TransformRoutine transform = nullptr;     // H
    EffectRoutine effect = nullptr;           // F, G
    int32_t effectNumber = 0;                 // F, G, J
    double base = 0;                          // J: the count or size per unit of s1
    const char *ownFilter = nullptr;          // D: the own filter, when not of the entry's name
    BufferEntry buffer = BufferEntry::kCopy;  // Q
};

// Common builder for the shapes whose work is a single PictureRoutine. The shape and the routine
// are set together here, so a, b, c and e differ only in the letter they pass.
Row picture(const char *name, Shape shape, PictureRoutine routine, uint32_t options = 0) {
    Row row{name, shape, options};
    row.picture = routine;
    return row;
}
// Among the A and C rows, kInPlace marks exactly those whose routine works on p.target alone and
// never reads p.source. Keep the option and the routine in step when changing either: "Blur" reads
// p.source and has no option, "Mosaic" uses only p.target and carries kInPlace.
Row a(const char *name, PictureRoutine routine, uint32_t options = 0) {
    return picture(name, Shape::A, routine, options);
}
// Every B routine in the table both reads and writes p.target, so the picture to be changed must
// already be there when the routine starts. Some pass p.target as input and output of the same
// call, such as "Median".
Row b(const char *name, PictureRoutine routine, uint32_t options = 0) {
    return picture(name, Shape::B, routine, options);
}
Row c(const char *name, PictureRoutine routine, uint32_t options = 0) {
    return picture(name, Shape::C, routine, options);
}
Row e(const char *name, PictureRoutine routine) { return picture(name, Shape::E, routine); }
// A D row carries no routine, only options and perhaps a filter name. A null own is passed on as
// it is. "Smart Blur" is the one row that names another entry's filter, "Noise Reduction".
Row d(const char *name, uint32_t options = 0, const char *own = nullptr) {
    Row row{name, Shape::D, options};
    row.ownFilter = own;
    return row;
}
// Builder for entries run by effect number. The values routine does no picture work: it only turns
// the request's controls into numbered values for that effect. Two rows may share a number, as
// "Rotate" and "Rotate v2" share 51 with different formulas.
Row effect(const char *name, Shape shape, int32_t number, EffectRoutine values, uint32_t options = 0) {
    Row row{name, shape, options};
    row.effectNumber = number;
    row.effect = values;
    return row;
}
Row fx(const char *name, int32_t number, EffectRoutine values, uint32_t options = 0) {
    return effect(name, Shape::F, number, values, options);
}
// Unlike fx it accepts no options, so a G row reaches shapeG with options 0.
Row gx(const char *name, int32_t number, EffectRoutine values) { return effect(name, Shape::G, number, values); }
// An H routine only adds one step to the chain it is handed and returns the result of that call;
// it touches no pixels itself.
Row h(const char *name, TransformRoutine transform, uint32_t options = 0) {
    Row row{name, Shape::H, options};
    row.transform = transform;
    return row;
}
// There is no values routine here: effect stays null and shapeJ gets just the number and the base.
Row j(const char *name, int32_t number, double base) {
    Row row{name, Shape::J};
    row.effectNumber = number;
    row.base = base;
    return row;
}
// The buffer field defaults to kCopy, so a Q row made without this builder would copy whatever its
// name says.
Row q(const char *name, BufferEntry entry) {
    Row row{name, Shape::Q};
    row.buffer = entry;
    return row;
}
// Entries built from several steps: their handler comes from entry_handlers.h by name.
Row l(const char *name) { return Row{name, Shape::L}; }
Row i(const char *name) { return Row{name, Shape::I}; }
Row k(const char *name) { return Row{name, Shape::K}; }
Row recipe(const char *name) { return Row{name, Shape::R}; }

// Needed where a routine takes radians. "Motion Blur 2" first maps s1 to degrees, then converts:
// s1 = 75 gives 90 degrees, passed as about 1.57.
constexpr double kPi = std::numbers::pi;

// Read from the canvas at each call rather than stored, since the table's formulas run anew for
// every request and the canvas may differ between them.
int32_t width() { return canvas().width; }
int32_t height() { return canvas().height; }
// Radii of the round distortions are taken from the shorter side, so the same slider position
// gives the same radius whether the canvas is upright or lying.
int32_t smallerSide() { return std::min(width(), height()); }
// The seed depends on the variant alone, so repeating a request with the same variant hands the
// routine the same seed. A negative variant wraps round to a large unsigned number.
uint32_t seedOf(R r) { return uint32_t(r.variant); }
// Effect values are numbers, so a flag is reduced to exactly 1 or 0 before it is stored, whatever
// value the request used for it.
int32_t bool01(int32_t flag) { return on(flag) ? 1 : 0; }

// A grey plane of the canvas's size for the routines that work on one, given back at scope end.
struct GreyPlanes {
    // Owns the memory of both planes. The two pictures only point into it, so they must not be
    // used after this object is gone.
    HeapArray<uint8_t> bytes;
    f::Picture first, second;
    // Both planes come from one allocation, the second starting right after the first. For a 640
    // by 480 canvas and a count of 2, plane is 307200, the block has 614400 bytes and second
    // begins at byte 307200. There is room in the members for two planes only, so count must be 1
    // or 2.
    explicit GreyPlanes(int32_t count) {
        // Negative sides are raised to 0 before the cast; cast directly, they would turn into huge
        // unsigned sizes. An empty canvas then leaves through the next line with nothing
        // allocated.
        const size_t plane = size_t(std::max(0, width())) * size_t(std::max(0, height()));
        if (plane == 0) return;
        bytes = x_NewCharUndoReduce(plane * size_t(count));
        if (!bytes) return;
        first = f::packedPicture(bytes.get(), width(), height(), 1);
        // With a count of 1 second keeps its default value, so a routine that needs an input and
        // an output plane has to ask for 2.
        if (count > 1) second = f::packedPicture(bytes.get() + plane, width(), height(), 1);
    }
    // False both for an empty canvas and for a failed allocation. The callers test it first in
    // their && chain, so no routine is given a plane without memory.
    explicit operator bool() const { return bytes != nullptr; }
};

// Runs through a single grey plane: source to grey, then grey to target. The && chain stops at the
// first step that fails, and the plane is released on return whichever way it ends.
bool greyscale(R, P p) {
    GreyPlanes grey(1);
    return grey && f::toGrey(p.source, grey.first) && f::spreadGrey(grey.first, p.target);
}
// Generates the noise in a grey plane and spreads it over the target without reading the source.
// The second and third controls run backwards: s2 = 30 passes 7 and s3 = 30 passes 0.7, so higher
// sliders give smaller numbers. For s1, 50 passes 4.
bool hugoNoise(R r, P p) {
    GreyPlanes grey(1);
    return grey && f::generateHugoNoise(grey.first, r.s1 / 25 + 2, 10 - r.s2 * 0.1, 1 - r.s3 / 100, seedOf(r)) &&
           f::spreadGrey(grey.first, p.target);
}
// The control is inverted: s1 = 0 passes 1 and s1 = 100 passes 0.
bool perlinNoise(R r, P p) {
    GreyPlanes grey(1);
    return grey && f::generatePerlinNoise(grey.first, 1 - r.s1 / 100, seedOf(r)) && f::spreadGrey(grey.first, p.target);
}
// One plane is enough, because emboss reads the grey plane and writes the target itself, with no
// spreading step after it. The factors stretch a slider of 100 to 360 and 90: at 50 and 50 the
// routine gets 180 and 45.
bool embossGrey(R r, P p) {
    GreyPlanes grey(1);
    return grey && f::toGrey(p.source, grey.first) && f::emboss(grey.first, p.target, r.s1 * 3.6, r.s2 * 0.9, r.s3);
}
// Needs two planes, since the routine reads the grey picture from first and puts its result in
// second, which is the one spread over the target. The first control is kept at 1 or more for
// sliders from 0: s1 = 50 passes 11.
bool fingerprintGrey(R r, P p) {
    GreyPlanes grey(2);
    return grey && f::toGrey(p.source, grey.first) &&
           f::fingerprint(grey.first, grey.second, r.s1 * 0.2 + 1, r.s2, on(r.flag1)) &&
           f::spreadGrey(grey.second, p.target);
}
// Same path as fingerprintGrey: grey into first, edges into second, second to the target. Sliders
// of 40, 30 and 20 arrive as 80, 120 and 1.
bool cannyGrey(R r, P p) {
    GreyPlanes grey(2);
    return grey && f::toGrey(p.source, grey.first) &&
           f::cannyEdges(grey.first, grey.second, r.s1 * 2, r.s2 * 4, r.s3 * 0.05) &&
           f::spreadGrey(grey.second, p.target);
}
// The order matters: the deviation is computed from the mean, and both must be measured on the
// target before the enhancement rewrites that same picture. If either measurement fails the
// picture is not enhanced and the result is false. The first factor is 1 at s1 = 0 and 10 at s1 =
// 100.
bool hdri(R r, P p) {
    double mean = 0, deviation = 0;
    return f::imageMean(p.target, mean) && f::imageStandardDeviation(p.target, mean, deviation) &&
           f::localHistogramEnhancement(p.target, mean, deviation, 1 + r.s1 * 0.09, r.s2 / 50, r.s3 / 500, r.s4 / 50,
                                        3);
}
// Shared by "Surface Blur" and "Noise Reduction 2", so a change here alters both. The first number
// is whole and moves in steps of ten slider units: s1 = 57 gives 5, and anything from 0 to below
// 10 gives 0.
bool bilateral(R r, P p) { return f::bilateralFilter(p.source, p.target, trunc32(r.s1 * 0.1), r.s2 * 2.55); }
// The factor 2.559 lets a slider of 100 reach the top of the byte range: 255.9 is cut to 255. At
// 50 the result is 127, from 127.95. Other byte-valued controls in this table use the same factor.
bool histogramEqualize(R r, P p) {
    return f::brightnessHistogramEqualize(p.target, trunc32(r.s1 * 2.559), trunc32(r.s2 * 2.559));
}
bool channelEqualize(R r, P p) {
    return f::channelHistogramEqualize(p.target, trunc32(r.s1 * 2.559), trunc32(r.s2 * 2.559));
}
// Moves sliders centred on 50 to signed shifts: 50 gives 0 for all three, 0 gives -180, -100 and
// -100, and 100 gives 180, 100 and 100. The remainder keeps its sign in C++, so a negative hue
// shift stays negative. The colour call gives no result to pass on, so this always returns true.
bool adjustHsl(R r, P p) {
    colour::adjustHsl(p.target.pixels, p.target.width, p.target.height, trunc32(r.s1 * 3.6 - 180) % 360,
                      trunc32(r.s2 * 2 - 100), trunc32(r.s3 * 2 - 100));
    return true;
}
// Same mapping and same constant result as adjustHsl, but the shifts are applied in HSV.
bool adjustHsv(R r, P p) {
    colour::adjustHsv(p.target.pixels, p.target.width, p.target.height, trunc32(r.s1 * 3.6 - 180) % 360,
                      trunc32(r.s2 * 2 - 100), trunc32(r.s3 * 2 - 100));
    return true;
}
// The slider picks only the hue; saturation and lightness are fixed at a half. fmod keeps the sign
// of its input, so a negative remainder is lifted by 360: s1 = -10 gives -36, then 324. At s1 =
// 100 the 360 wraps to 0, the same hue as s1 = 0.
bool duotone(R r, P p) {
    const double hue = std::fmod(r.s1 * 3.6, 360.0);
    const colour::Rgb8 tone = colour::hslToRgb(hue < 0 ? hue + 360 : hue, 0.5, 0.5);
    return f::duotone(p.target, tone.r, tone.g, tone.b);
}
// The added 1 keeps the first size from reaching zero: s1 = 0 passes 1 and s1 = 100 passes 51.
// Sliders s3 to s5 become three whole numbers from 0 to 255.
bool glowInner(R r, P p) {
    return f::innerGlow(p.target, r.s1 * 0.5 + 1, r.s2, trunc32(r.s3 * 2.559), trunc32(r.s4 * 2.559),
                        trunc32(r.s5 * 2.559), on(r.flag1));
}
// Uses the same formulas as glowInner, so equal sliders give both glows equal numbers; change them
// together if they are to stay matched.
bool glowOuter(R r, P p) {
    return f::outerGlow(p.target, r.s1 * 0.5 + 1, r.s2, trunc32(r.s3 * 2.559), trunc32(r.s4 * 2.559),
                        trunc32(r.s5 * 2.559), on(r.flag1));
}
// Shared by the mean, minimum, maximum, midpoint and median entries. It cuts down to a whole
// number, so s1 = 35 gives 3 and sliders below 10 give 0.
int32_t rankRadius(R r) { return trunc32(r.s1 * 0.1); }

// ---- The table -------------------------------------------------------------------------------

const Row kRows[] = {
    q("Copy to Buffer", BufferEntry::kCopy),
    q("Swap with Buffer", BufferEntry::kSwap),
    q("Load from Buffer", BufferEntry::kLoad),
    q("Merge from Buffer", BufferEntry::kMerge),
    recipe("Charcoal"),
    e("Charcoal 2", [](R r, P p) { return f::magickCharcoal(p.source, p.target, r.s1 * 0.04, r.s2 * 0.04); }),
    recipe("Color Pencil"),
    recipe("Color Pencil 2"),
    recipe("Crayon"),
    recipe("Pointillism"),
    c("Oil Paint",
      [](R r, P p) { return f::oilPaint(p.source, p.target, trunc32(r.s1 * 0.1 + 2), trunc32(r.s2 / 100 * 255)); }),
    c("Stipple", [](R r, P p) { return f::stipple(p.source, p.target, r.s1, r.style1, r.style2, seedOf(r)); }),
    recipe("Watercolor and Ink"),
    l("Auto Levels"),
    l("Auto White Balance"),
    a("Blur", [](R r, P p) { return f::boxBlur(p.source, p.target, trunc32(r.s1)); }),
    a("Blur More", [](R r, P p) { return f::blurMore(p.source, p.target, trunc32(r.s1 * 0.2), r.s2 / 100); }),
    a("Gaussian Blur", [](R r, P p) { return f::gaussianBlur(p.source, p.target, r.s1 * 0.2); }),
    d("Box Blur"),
    a("Motion Blur", [](R r, P p) { return f::motionBlur(p.source, p.target, 0, r.s1 * 3.6 - 180, r.s2 * 0.2); }),
    a("Motion Blur 2",
      [](R r, P p) { return f::lineMotionBlur(p.source, p.target, (r.s1 * 3.6 - 180) * kPi / 180, r.s2 * 0.2 + 2); }),
    a("Radial Blur", [](R r, P p) { return f::motionBlur(p.source, p.target, 1, 0, r.s1 * 0.2); }),
    a("Radial Blur 2",
      [](R r, P p) {
          // Here s1 counts in degrees and is turned into radians, so 90 passes about 1.57. The
          // last two arguments are positions in canvas pixels: s3 = 50 on a canvas 800 wide gives
          // 400.
          return f::radialBlur(p.source, p.target, r.s1 / 360 * 2 * kPi, r.s2 / 100, r.s3 / 100 * width(),
                               r.s4 / 100 * height());
      }),
    a("Zoom Blur", [](R r, P p) { return f::motionBlur(p.source, p.target, 2, 0, r.s1 * 0.2); }),
    a("Zoom Blur 2",
      [](R r, P p) {
          // s2 and s3 are percentages of the canvas sides: s2 = 25 on a canvas 800 wide gives 200.
          return f::zoomBlur(p.source, p.target, r.s1 / 100, r.s2 / 100 * width(), r.s3 / 100 * height());
      }),
    d("Anti Alias", kPremultiplied),
    d("Smart Blur", kPremultiplied, "Noise Reduction"),
    c("Surface Blur", bilateral),
    c("Noise Reduction 2", bilateral),
    d("Adaptive Blur", kPremultiplied),
    d("Detail Blur", kPremultiplied),
    d("Value Blur", kPremultiplied),
    e("Haze Blur", [](R r, P p) { return f::edgeAdaptiveBlur(p.source, p.target, (r.s2 - 50) * 0.1 + r.s1); }),
    b("Brightness and Contrast",
      [](R r, P p) { return f::adjustBrightnessContrast(p.target, r.s1 / 50 - 1, r.s2 / 50 - 1); }),
    l("Levels"),
    e("Normalize", [](R, P p) { return f::magickNormalize(p.source, p.target); }),
    c("Tone Mapping",
      [](R r, P p) { return f::toneMapping(p.source, p.target, r.s1, r.s2 * 2 + 8, r.s3 * 0.9 / 100 + 0.1); }),
    e("Sigmoidal Contrast",
      [](R r, P p) { return f::magickSigmoidalContrast(p.source, p.target, on(r.flag1), r.s1 * 0.2, 10); }),
    recipe("Contrast Mask"),
    d("Hyper Contrast"),
    recipe("Color Contrast"),
    e("Darkness", [](R r, P p) { return f::magickBlueShift(p.source, p.target, 1 - r.s1 / 100); }),
    recipe("Photo Pop"),
    recipe("Photo Detailer"),
    b("Gamma", [](R r, P p) { return f::adjustGamma(p.target, r.s1 / 50); }),
    b("Histogram Equalize", histogramEqualize),
    b("Histogram Stretch", [](R r, P p) { return f::brightnessHistogramStretch(p.target, r.s1 / 10, r.s2 / 10); }),
    b("Histogram Equalize PHASED OUT", channelEqualize),
    b("Histogram Stretch PHASED OUT",
      [](R r, P p) { return f::channelHistogramStretch(p.target, r.s1 / 10, r.s2 / 10); }),
    b("Brightness Histogram Stretch HSL",
      [](R r, P p) { return f::hslHistogramStretch(p.target, r.s1 / 10, r.s2 / 10); }),
    fx("Colorize", 28, [](R r, V v) { v.set(3, r.s1 * 2.559), v.set(4, r.s2 * 2.559), v.set(5, r.s3 * 2.559); }),
    e("Reduce Colors", [](R r, P p) { return f::magickQuantize(p.source, p.target, r.style1, on(r.flag1)); }),
    b("Adjust Color Balance",
      [](R r, P p) {
          // Only s4 is shifted, so that its middle position of 50 passes 0; the other three go
          // through as they are.
          return f::adjustColorBalance(p.target, r.s1, r.s2, r.s3, r.s4 - 50, on(r.flag1), on(r.flag2), on(r.flag3));
      }),
    b("Adjust HSL", adjustHsl),
    b("Adjust HSV", adjustHsv),
    d("Adjust Lab"),
    d("Channel"),
    d("Fader"),
    d("Adjust RGBA"),
    b("Duotone", duotone),
    c("Grayscale", greyscale),
    a("Vibrance", [](R r, P p) { return f::vibrance(p.target, r.s1 / 100 * 20 - 10); }, kInPlace),
    b("Hyper Saturation", [](R r, P p) { return f::modifySaturation(p.target, r.s1 / 25); }),
    c("Negative", [](R, P p) { return f::invert(p.target); }, kInPlace),
    c("Posterize", [](R, P p) { return f::posterize(p.target, 6); }, kInPlace),
    c("Solarize", [](R, P p) { return f::solarize(p.target, 128); }, kInPlace),
    d("Basic Threshold"),
    d("Alpha Edge Color"),
    b("Threshold", [](R r, P p) { return f::threshold(p.target, trunc32(r.s1 * 2.55), trunc32(r.s2 * 2.55)); }),
    d("Line Art Cleaner"),
    d("Clamp"),
    b("Tint", [](R r, P p) { return f::adjustTint(p.target, trunc32(r.s1 * 3.6 - 180)); }),
    c("Watercolor Tint", [](R r, P p) { return f::watercolorTint(p.source, p.target, r.s1 / 100); }),
    h("Elliptical", [](R r, T t) { return t.addElliptical(r.s1 / 100 * width(), r.s2 / 100 * height(), r.style1); }),
    h("Lens", [](R r, T t) { return t.addLens(r.s1); }),
    h("Marble OLD",
      [](R r, T t) { return t.addMarble(r.s1 / 100 * 5 + 0.5, r.s2 / 100 * 80 + 3, r.s3 / 100 * 80 + 3); }),
    h("Marble", [](R r, T t) { return t.addPerlinDisplacement(r.s1 / 100 * 500 + 10, r.s2 + 1, r.s3 + 1); }),
    recipe("Distort by Scratch Layer"),
    h("Offset",
      [](R r, T t) {
          // The slider's middle means no shift, and its ends mean a whole canvas either way: for a
          // width of 800, s1 = 0 gives -800, 50 gives 0 and 75 gives 400.
          return t.addOffset(width() * r.s1 / 100 * 2 - width(), height() * r.s2 / 100 * 2 - height(), r.style1 != 0);
      }),
    i("Perspective"),
    i("Warp"),
    i("Warp Edge"),
    i("Warp 3 Point"),
    i("Stretch"),
    i("Stretch Edge"),
    i("Vertical Pivot"),
    i("Horizontal Pivot"),
    i("Skew"),
    h("Pinch",
      [](R r, T t) {
          // The strength runs from -1 at s1 = 0 through 0 at 50 to 1 at 100, so its sign changes
          // at the middle. On an 800 by 600 canvas s2 = 50 gives a radius of 300, half the shorter
          // side.
          return t.addPinch((r.s1 - 50) / 50, r.s2 / 100 * smallerSide(), r.s3 / 100 * width(),
                            r.s4 / 100 * height());
      }),
    h("Ripple",
      [](R r, T t) {
          // The added 1 keeps s2 and s4 from arriving as 0 when their sliders stand at 0. The
          // unshifted s1 and s3 may be 0: 50 passes 10.
          return t.addRipple(r.s1 * 0.2, r.s2 + 1, r.s3 * 0.2, r.s4 + 1, r.s5 * 3.6, f::WaveShape(r.style1));
      }),
    h("Spin",
      [](R r, T t) {
          // A slider of 25 gives an angle of 90 and one of 100 a full 360. Radius and centre
          // follow the rules of "Pinch".
          return t.addSpin(r.s1 * 3.6, r.s2 / 100 * smallerSide(), r.s3 / 100 * width(), r.s4 / 100 * height());
      }),
    h("Spin Wave",
      [](R r, T t) {
          // Angle, radius and centre are as in "Spin"; the extra s5 is raised by 1 so that it
          // never arrives as 0 for sliders from 0 up.
          return t.addSpinWave(r.s1 * 3.6, r.s2 / 100 * smallerSide(), r.s3 / 100 * width(), r.s4 / 100 * height(),
                               r.s5 + 1);
      }),
    h("Wave", [](R r, T t) { return t.addWave(r.s1 * 0.2, r.s2 + 1, r.style1); }),
    h("Wow", [](R r, T t) { return t.addWow(r.s1); }),
    h("Zig Zag", [](R r, T t) { return t.addZigZag(r.s1 * 0.36, r.s2 * 0.2); }),
    gx("Twirl", 6,
       [](R r, V v) { v.set(3, r.s1 * 7.2 - 360), v.set(4, r.s2), v.set(5, r.s3), v.set(7, bool01(r.flag1)); }),
    gx("Sine Distortion", 13,
       [](R r, V v) {
           // The first argument of set is the effect's own value number, and the entries of this
           // table start at 3. The numbers belong to the effect and need not be consecutive:
           // "Twirl" goes from 5 to 7. Here s2 = 50 passes 208, and s2 = 0 still passes 8.
           v.set(3, r.s1 * 0.5), v.set(4, r.s2 * 4 + 8), v.set(5, r.s3), v.set(6, r.s4 * 3.6), v.set(7, r.s5);
           v.set(8, r.s6), v.set(9, bool01(r.flag1));
       }),
    gx("Kaleidoscope", 49,
       [](R r, V v) { v.set(3, trunc32(r.s1 * 0.3)), v.set(4, r.s2 * 3.6), v.set(5, r.s3 * 2), v.set(6, r.style1); }),
    recipe("Mask Generate HSL"),
    d("Mask Detail", kClearMask),
    d("Mask High Low", kClearMask),
    k("Patternizer"),
    gx("Scratch", 56,
       [](R r, V v) {
           // The variant goes in as an ordinary effect value rather than through seedOf, as it
           // also does for "Glass".
           v.set(3, r.variant), v.set(4, r.s1 * 2), v.set(5, r.s2), v.set(6, r.s3), v.set(7, bool01(r.flag1));
           v.set(8, bool01(r.flag2));
       }),
    gx("Waves", 16, [](R r, V v) { v.set(3, r.s1 * 10), v.set(4, r.s2), v.set(5, r.s3), v.set(6, bool01(r.flag1)); }),
    gx("Divider", 17, [](R r, V v) { v.set(3, trunc32(r.s1 / 10) + 1), v.set(4, trunc32(r.s2 / 10) + 1); }),
    gx("Carpet", 18, [](R r, V v) { v.set(3, trunc32(r.s1 / 10) + 1), v.set(4, r.s2); }),
    gx("Glass", 39, [](R r, V v) { v.set(3, r.variant), v.set(4, r.s1 * 0.5), v.set(5, r.s2); }),
    gx("Voxel", 22, [](R r, V v) { v.set(3, r.s1 * 0.5); }),
    gx("Zoom", 50, [](R r, V v) { v.set(3, r.s1), v.set(4, r.s2), v.set(5, r.s3), v.set(6, bool01(r.flag1)); }),
    recipe("Reduce"),
    gx("Rotate", 51, [](R r, V v) { v.set(3, r.s1 * 3.6), v.set(4, r.s2); }),
    gx("Rotate v2", 51, [](R r, V v) { v.set(3, r.slider1), v.set(4, r.slider2); }),
    b("Horizontal Flip",
      [](R, P p) {
          return platform::flipImageHorizontal(p.target.pixels, p.target.width, p.target.height, p.target.rowBytes, 4);
      }),
    b("Vertical Flip",
      [](R, P p) { return platform::flipImageVertical(p.target.pixels, p.target.width, p.target.height, p.target.rowBytes); }),
    gx("Tilt", 54, [](R r, V v) { v.set(3, r.s1), v.set(4, r.s2); }),
    gx("Seamless", 52, [](R r, V v) { v.set(3, r.s1 * 0.5); }),
    d("Noise Reduction", kPremultiplied),
    d("Noise Reduction RGB", kPremultiplied),
    e("Denoise", [](R, P p) { return f::magickEnhance(p.source, p.target); }),
    b("Despeckle", [](R, P p) { return f::despeckle(p.target, p.target); }),
    c("Dust and Scratches",
      [](R r, P p) {
          // The size is cut before 1 is added, so it is at least 1: s1 = 35 gives 4. The next
          // number runs backwards: s2 = 0 gives 255, and s2 = 100 gives -0.9, which is cut towards
          // zero to 0 and so does not go negative.
          return f::dustAndScratches(p.source, p.target, trunc32(r.s1 * 0.1) + 1, trunc32(255 - r.s2 * 2.559),
                                     r.s3 / 100);
      }),
    recipe("Add Gaussian Noise"),
    recipe("Add Negative Exponential Noise"),
    recipe("Add Rayleigh Noise"),
    recipe("Add Uniform Noise"),
    recipe("Radiant"),
    recipe("Radiant 2"),
    c("Halftone", [](R r, P p) { return f::halftone(p.target, trunc32(r.s1 * 0.5), on(r.flag1)); }, kInPlace),
    a("Mosaic", [](R r, P p) { return f::mosaic(p.target, trunc32(r.s1 * 0.5)); }, kInPlace),
    c("Color Noise", [](R r, P p) { return f::addColoredNoise(p.target, uint32_t(r.colorRef), r.s1, seedOf(r)); },
      kInPlace),
    c("Hugo Noise", hugoNoise, kInPlace),
    c("Perlin Noise", perlinNoise, kInPlace),
    c("Sharpen", [](R r, P p) { return f::sharpen(p.source, p.target, trunc32(r.s1)); }),
    c("Sharpen More", [](R r, P p) { return f::sharpenMore(p.source, p.target, trunc32(r.s1 * 0.1), r.s2 / 100); }),
    c("Unsharp Mask",
      [](R r, P p) {
          // The offset of 0.2 keeps the third number above zero: s3 = 50 passes 2.2 and s3 = 0
          // passes 0.2. s1 is put on the 0 to 255 scale.
          return f::unsharpMask(p.source, p.target, trunc32(r.s1 * 2.559), r.s2 / 100, r.s3 * 0.04 + 0.2,
                                trunc32(r.s4 * 0.1));
      }),
    a("Adaptive Unsharp Mask",
      [](R r, P p) { return f::adaptiveUnsharpMask(p.source, p.target, trunc32(255 - r.s1 * 2.559), r.s2 / 100); }),
    e("Adaptive Sharpen",
      [](R r, P p) { return f::edgeAdaptiveSharpen(p.source, p.target, (r.s2 - 50) * 0.1 + r.s1); }),
    c("Enhance Detail", [](R r, P p) { return f::enhanceDetails(p.source, p.target, r.s1 * 2 + 20, r.s2 + 10); }),
    c("Bevel",
      [](R r, P p) {
          // Halved, cut and raised by 1, the width is at least 1 pixel: s1 = 5 gives 2.5, then 2,
          // then 3. s2 is spread over a full turn, so 25 gives 90.
          return f::shadeBevelEdge(p.target, trunc32(r.s1 * 0.5) + 1, r.s2 * 3.6, r.s3, r.s4, r.s5, r.s6, on(r.flag1));
      },
      kInPlace),
    d("Bas Relief"),
    c("Crackle", [](R r, P p) { return f::crackle(p.source, p.target, r.s1 * 2 + 4, r.style1, on(r.flag1), seedOf(r)); }),
    recipe("Drop Shadow"),
    c("Emboss", embossGrey),
    c("Fingerprint", fingerprintGrey),
    h("Frosted Glass", [](R r, T t) { return t.addRandom(r.s1 * 0.1, seedOf(r)); }, kHostSource),
    c("Gausy", [](R r, P p) { return f::gauzy(p.source, p.target, r.s1, r.s2, r.s3 * 2 - 100, r.style1); }),
    recipe("Glow"),
    b("Glow Inner", glowInner, kRefresh | kRestrictFirst),
    b("Glow Outer", glowOuter, kRefresh),
    recipe("Feather"),
    b("HDRI", hdri, kHostSource),
    c("Scribble", [](R r, P p) { return f::scribble(p.source, p.target, r.s1, r.style1, on(r.flag1), seedOf(r)); }),
    d("Vignette"),
    d("Borderize"),
    d("Reflection"),
    d("Mirror"),
    d("Gallery Wrap Mirror Auto"),
    d("Auto Tile"),
    d("Auto Mirror"),
    c("Edge2", cannyGrey),
    recipe("Edge3"),
    a("Arithmetic Mean", [](R r, P p) { return f::arithmeticMeanFilter(p.source, p.target, rankRadius(r)); }),
    b("Geometric Mean", [](R r, P p) { return f::geometricMeanFilter(p.target, p.target, rankRadius(r)); },
      kHostSource),
    b("Harmonic Mean", [](R r, P p) { return f::harmonicMeanFilter(p.target, p.target, rankRadius(r)); }, kHostSource),
    b("Maximum2", [](R r, P p) { return f::maximumFilter(p.target, p.target, rankRadius(r)); }, kHostSource),
    b("Minimum2", [](R r, P p) { return f::minimumFilter(p.target, p.target, rankRadius(r)); }, kHostSource),
    a("Midpoint", [](R r, P p) { return f::midpointFilter(p.source, p.target, rankRadius(r)); }),
    b("Median", [](R r, P p) { return f::medianFilter(p.target, p.target, rankRadius(r)); }, kHostSource),
    b("Deinterlace", [](R r, P p) { return f::deinterlace(p.target, on(r.flag1)); }),
    recipe("High Pass"),
    fx("Edge", 19, [](R r, V v) { v.set(3, r.s1), v.set(4, r.s2), v.set(5, r.s3); }),
    fx("Bump", 27, [](R r, V v) { v.set(3, r.s1), v.set(4, r.s2), v.set(5, r.s3); }),
    fx("Emboss2", 23,
       [](R r, V v) { v.set(3, r.s1 * 2.559 + 1), v.set(4, r.s2 * 3.6), v.set(5, r.s3 * 1.8), v.set(7, r.s4); }),
    recipe("Emboss3"),
    e("Emboss4", [](R r, P p) { return f::magickShade(p.source, p.target, true, r.s1 * 3.6, r.s2 * 0.9); }),
    recipe("Outliner 1"),
    recipe("Outliner 2"),
    fx("Maximum", 25, [](R r, V v) { v.set(3, r.s1 * 0.25 + 1); }),
    fx("Minimum", 26, [](R r, V v) { v.set(3, r.s1 * 0.25 + 1); }, kPremultiplied),
    j("Lines", 1, 2),
    j("Points", 43, 100),
    j("Circles", 2, 1),
    j("Rectangles", 3, 1),
    j("Splines", 4, 0.5),
    j("Worms", 37, 1),
    j("Fibers", 59, 20),
    j("Trees", 58, 0.1),
    j("Generate Noise", 21, 1),
    j("Blobs", 20, 0.5),
    j("Plasma", 5, 4),
    j("Sine Plasma", 24, 4),
    j("Fractal Plasma", 55, 4),
    j("Generate Perlin Noise", 11, 4),
    j("Pattern", 42, 1),
    k("Pattern Explorer"),
    recipe("Clip Fill"),
    k("Backgrounds Material"),
    k("Backgrounds Nature"),
    k("Backgrounds Surface"),
    k("Backgrounds Other"),
    k("Backgrounds Utility"),
    k("Texturize Emboss Material"),
    k("Texturize Emboss Nature"),
    k("Texturize Emboss Surface"),
    k("Texturize Emboss Other"),
    k("Texturize Emboss Utility"),
    k("Texturize Bump Material"),
    k("Texturize Bump Nature"),
    k("Texturize Bump Surface"),
    k("Texturize Bump Other"),
    k("Texturize Bump Utility"),
    k("Displacement Bump Material"),
    k("Displacement Bump Nature"),
    k("Displacement Bump Surface"),
    k("Displacement Bump Other"),
    k("Displacement Bump Utility"),
    k("Lua Filter"),
    k("Adobe Compatible Plug-ins"),
};

// Taken from the table's type at compile time, so it can size the handler array and needs no row
// to have been filled yet.
constexpr int32_t kRowCount = int32_t(sizeof kRows / sizeof kRows[0]);
// Adding or removing a row stops the build until this number is changed too. A row put in the
// middle also moves the index of every row after it, which callers of the functions at the end
// see.
static_assert(kRowCount == 218, "the catalogue holds 218 entries");

// Names the shapes whose rows hold no routine of their own. It must list the same shapes as the
// group of cases at the end of runRow: one missing here would never have its handler joined, while
// catalogueHandlerFound would still report it as found.
bool joinedByName(Shape shape) {
    return shape == Shape::L || shape == Shape::I || shape == Shape::R || shape == Shape::K;
}

// The handlers of the entries built from several steps, joined to their rows by name once.
struct JoinedHandlers {
    // Runs parallel to kRows: index n belongs to row n, and null means that no handler was joined.
    // The pointers refer to items in the lists of entry_handlers.h, so those lists must stay in
    // place for the rest of the program.
    const NamedHandler *handler[kRowCount] = {};
};

// Built on the first call and kept; C++ makes that first build happen once even with several
// threads. It should not be called from another file's static initialiser, since kRows might not
// be filled yet and the incomplete join would be kept.
const JoinedHandlers &joinedHandlers() {
    static const JoinedHandlers joined = [] {
        JoinedHandlers j;
        // The order of the lists matters only if a name occurs twice: the handler found first
        // stays, because a filled slot is not written again.
        const std::span<const NamedHandler> lists[] = {levelTableHandlers(), quadWarpHandlers(), sketchRecipeHandlers(),
                                                       layerRecipeHandlers(), fileDrivenHandlers()};
        for (int32_t n = 0; n < kRowCount; ++n) {
            // Rows that carry their own routine or number keep a null slot here, which says
            // nothing about whether they can run.
            if (!joinedByName(kRows[n].shape)) continue;
            // A list item counts only if it has a name and at least one of its two callables. The
            // name test also has to come before strcmp, which must not be given null.
            for (const std::span<const NamedHandler> &list : lists)
                for (const NamedHandler &named : list)
                    if (named.name && (named.run || named.refusable) && !j.handler[n] &&
                        std::strcmp(named.name, kRows[n].name) == 0)
                        j.handler[n] = &named;
        }
        return j;
    }();
    return joined;
}

// Expects n to be a valid index, as it is from the search in runCatalogueEntry. Only the handlers
// joined by name choose their own Outcome; for every other shape Done means that the shape
// function was called and came back. With no default case, a compiler can warn when a new Shape is
// left out.
Outcome runRow(int32_t n, const FilterRequest &r) {
    const Row &row = kRows[n];
    switch (row.shape) {
        case Shape::A: shapeA(r, row.picture, row.options); break;
        case Shape::B: shapeB(r, row.picture, row.options); break;
        case Shape::C: shapeC(r, row.picture, row.options); break;
        case Shape::D: shapeD(r, row.ownFilter, row.options); break;
        case Shape::E: shapeE(r, row.picture, row.options); break;
        case Shape::F: shapeF(r, row.effectNumber, row.effect, row.options); break;
        case Shape::G: shapeG(r, row.effectNumber, row.effect, row.options); break;
        case Shape::H: shapeH(r, row.transform, row.options); break;
        case Shape::J: shapeJ(r, row.effectNumber, row.base); break;
        case Shape::Q: shapeQ(r, row.buffer); break;
        case Shape::L:
        case Shape::I:
        case Shape::R:
        case Shape::K:
            // A row without a joined handler leaves the switch with nothing run and also ends as
            // Done; catalogueHandlerFound is the way to tell the two apart.
            if (const NamedHandler *handler = joinedHandlers().handler[n]) return (*handler)(r);
            break;
    }
    return Outcome::Done;
}

}  // namespace

int32_t catalogueSize() { return kRowCount; }
// Null marks an index outside 0 to 217. The text is the table's own string literal: it stays valid
// throughout and must not be freed.
const char *catalogueName(int32_t index) { return index >= 0 && index < kRowCount ? kRows[index].name : nullptr; }
char catalogueShape(int32_t index) { return index >= 0 && index < kRowCount ? char(kRows[index].shape) : 0; }
// For shapes that need no join it answers true at once, without looking at the row's routine. For
// the others it looks in the joined handlers, building them if this is the first use.
bool catalogueHandlerFound(int32_t index) {
    if (index < 0 || index >= kRowCount) return false;
    return !joinedByName(kRows[index].shape) || joinedHandlers().handler[index] != nullptr;
}

// The name must match byte for byte, including case and spaces, so "Edge" does not find "Edge2". A
// null name is turned away before strcmp can see it. Both a null and an unknown name give Nothing,
// and no filter is run.
Outcome runCatalogueEntry(const FilterRequest &r) {
    if (!r.name) return Outcome::Nothing;
    // A linear chain of byte comparisons in catalogue order; the names are distinct, so the first
    // match is the only one.
    for (int32_t n = 0; n < kRowCount; ++n)
        if (std::strcmp(r.name, kRows[n].name) == 0) return runRow(n, r);
    return Outcome::Nothing;
}

}  // namespace catalogue
