/*
 * Builds one table of all the script effects and answers lookups in it by number or by name. Each
 * entry joins a routine to the ranges and sample values of what it reads, and generators get their
 * shared values added around their own. A caller finds an entry, passes its values through
 * limitedValues and hands the result to the entry's routine; the lookup itself limits nothing. The
 * table is built on first use and not changed afterwards, so the entries handed out stay valid.
 */
#include "platform/effects/effect_table.h"

#include <cstring>

namespace platform::effects {

namespace {
// Largest signed 32-bit number, so every accepted seed passes through seedOf without wrapping and
// whole seeds stay distinct.
constexpr double kSeedMax = 2147483647.0;
constexpr double kAngleMax = 1e6;  // degrees; any turn is meaningful, the limit only keeps it finite

// The values every generator shares: seed, draw mode, the two switches and the colour.
std::vector<ValueSpec> generatorValues(std::vector<ValueSpec> own, const char *switch1, const char *switch2) {
    // Indices 3, 4 and 11 to 15 are taken here, which leaves a generator 5 to 10 for its own
    // values; a repeated index would be clamped by both ranges in turn. The highest mode is
    // kDrawModeCount - 1, which is 17, kDrawErase.
    std::vector<ValueSpec> all = {{3, "seed", 0, kSeedMax, 17}, {4, "mode", 0, kDrawModeCount - 1, kDrawNormal}};
    // Own values go between the shared ones, so the list stays in index order as long as the
    // generator gives its own in order.
    all.insert(all.end(), own.begin(), own.end());
    // The switches are clamped but not rounded; the field generators count 0.5 and above as on.
    all.push_back({11, switch1, 0, 1, 0});
    all.push_back({12, switch2, 0, 1, 0});
    all.push_back({13, "red", 0, 255, 255});
    all.push_back({14, "green", 0, 255, 255});
    all.push_back({15, "blue", 0, 255, 255});
    return all;
}

std::vector<EffectSpec> buildTable() {
    std::vector<EffectSpec> t;
    // Used for entries that work on the existing picture. Their value list is taken as it stands,
    // so index 3 means whatever the effect says, not necessarily a seed.
    auto effect = [&](int32_t number, const char *name, const char *label, EffectRoutine run,
                      std::vector<ValueSpec> values) {
        t.push_back({number, name, label, false, run, std::move(values)});
    };
    // Sets the generator flag and wraps the own values in the shared ones; switch1 and switch2
    // become the names of values 11 and 12.
    auto generator = [&](int32_t number, const char *name, const char *label, EffectRoutine run,
                         std::vector<ValueSpec> own, const char *switch1, const char *switch2) {
        t.push_back({number, name, label, true, run, generatorValues(std::move(own), switch1, switch2)});
    };

    generator(1, "lines", "Lines", linesGenerator,
              {{5, "count", 0, 5000, 40},
               {6, "width", 0, 1000, 20},
               {7, "length", 0, 16384, 0},
               {8, "angle", -kAngleMax, kAngleMax, 30},
               {9, "spacing", 0, 4096, 12},
               {10, "spread", 0, 180, 20}},
              "shades", "parallel");
    generator(2, "circles", "Circles", circlesGenerator,
              {{5, "count", 0, 5000, 30},
               {6, "outline", 0, 1000, 15},
               {7, "radius", 0, 4096, 0},
               {9, "spacing", 0, 4096, 0},
               {10, "smallest", 0, 100, 20}},
              "shades", "concentric");
    generator(3, "rectangles", "Rectangles", rectanglesGenerator,
              {{5, "count", 0, 5000, 25},
               {6, "outline", 0, 1000, 0},
               {7, "size", 0, 8192, 0},
               {8, "angle", -kAngleMax, kAngleMax, 0},
               {10, "smallest", 0, 100, 30}},
              "shades", "turned");
    generator(
        4, "splines", "Splines", splinesGenerator,
        {{5, "count", 0, 2000, 12}, {6, "width", 0, 1000, 25}, {7, "reach", 0, 8192, 0}, {10, "points", 0, 32, 0}},
        "shades", "closed");
    // A scale below 1 makes the routine take a third of the shorter side, so the sample 0 gives
    // features of 200 pixels on an 800 x 600 picture. Roughness 0 likewise means 55 percent, not
    // none.
    generator(5, "plasma", "Plasma", plasmaGenerator, {{5, "scale", 0, 8192, 0}, {10, "roughness", 0, 100, 55}},
              "colours", "turbulent");
    // Zero selects a default for all three: a quarter of the shorter side, 5 octaves and 50
    // percent persistence.
    generator(11, "perlin", "Generate Perlin Noise", perlinGenerator,
              {{5, "scale", 0, 8192, 0}, {6, "octaves", 0, 12, 0}, {10, "persistence", 0, 100, 50}}, "colours",
              "turbulent");
    generator(20, "blobs", "Blobs", blobsGenerator,
              {{5, "count", 0, 500, 12},
               {6, "outline", 0, 1000, 20},
               {7, "radius", 0, 4096, 0},
               {10, "softness", 0, 100, 30}},
              "shades", "rings");
    // Grain is in tenths of a pixel, and anything up to 10 gives single pixels. Density 60 paints
    // about 60 of every 100 grains; 0 leaves the picture as it was.
    generator(21, "noise", "Generate Noise", noiseGenerator, {{5, "density", 0, 100, 60}, {6, "grain", 0, 1000, 0}},
              "colours", "soft");
    generator(24, "sineplasma", "Sine Plasma", sinePlasmaGenerator,
              {{5, "wavelength", 0, 8192, 0}, {6, "waves", 0, 16, 0}, {10, "warp", 0, 100, 30}}, "colours", "rings");
    generator(
        37, "worms", "Worms", wormsGenerator,
        {{5, "count", 0, 2000, 30}, {6, "width", 0, 1000, 30}, {7, "length", 0, 16384, 0}, {10, "curl", 0, 100, 40}},
        "shades", "tapered");
    // The seed chooses the motif by its remainder modulo 6, so the sample seed 17 gives 5, the
    // chevrons. Width 0 means a quarter of the cell, here 24 / 4 = 6 pixels.
    generator(42, "pattern", "Pattern", patternGenerator,
              {{5, "cell", 0, 4096, 24},
               {6, "width", 0, 1000, 0},
               {8, "angle", -kAngleMax, kAngleMax, 0},
               {9, "spacing", 0, 4096, 0}},
              "alternate", "invert");
    generator(43, "points", "Points", pointsGenerator,
              {{5, "count", 0, 200000, 2000},
               {6, "size", 0, 1000, 20},
               {9, "spacing", 0, 4096, 10},
               {10, "variation", 0, 100, 50}},
              "shades", "grid");
    generator(55, "fractalplasma", "Fractal Plasma", fractalPlasmaGenerator,
              {{5, "scale", 0, 8192, 0}, {10, "roughness", 0, 100, 60}}, "colours", "ridged");
    generator(58, "trees", "Trees", treesGenerator,
              {{5, "count", 0, 200, 3},
               {6, "width", 0, 1000, 60},
               {7, "height", 0, 8192, 0},
               {8, "spread", 0, 90, 25},
               {10, "depth", 0, 10, 0}},
              "shades", "leaves");
    generator(59, "fibers", "Fibers", fibersGenerator,
              {{5, "count", 0, 100000, 400},
               {6, "width", 0, 1000, 8},
               {7, "length", 0, 8192, 0},
               {8, "angle", -kAngleMax, kAngleMax, 90},
               {10, "spread", 0, 180, 25}},
              "shades", "curly");

    // Value 6 is not listed. Such gaps are allowed, since limitedValues goes by each spec's index
    // and not by its place in the list.
    effect(6, "twirl", "Twirl", twirlEffect,
           {{3, "angle", -kAngleMax, kAngleMax, 180},
            {4, "radius", 0, 100, 80},
            {5, "falloff", 0, 100, 20},
            {7, "wrap", 0, 1, 0}});
    effect(13, "sinedistortion", "Sine Distortion", sineDistortionEffect,
           {{3, "amplitude", 0, 1000, 6},
            {4, "wavelength", 0, 8192, 40},
            {5, "phase", 0, 100, 0},
            {6, "angle", -kAngleMax, kAngleMax, 0},
            {7, "stretch", 0, 100, 0},
            {8, "harmonic", 0, 100, 0},
            {9, "wrap", 0, 1, 0}});
    effect(16, "waves", "Waves", wavesEffect,
           {{3, "wavelength", 0, 100000, 300},
            {4, "amplitude", 0, 100, 30},
            {5, "phase", 0, 100, 0},
            {6, "straight", 0, 1, 0}});
    effect(17, "divider", "Divider", dividerEffect, {{3, "columns", 0, 64, 3}, {4, "rows", 0, 64, 2}});
    effect(18, "carpet", "Carpet", carpetEffect, {{3, "repeats", 0, 64, 3}, {4, "shift", 0, 100, 0}});
    effect(19, "edge", "Edge", edgeEffect,
           {{3, "amount", 0, 100, 100}, {4, "threshold", 0, 100, 10}, {5, "gain", 0, 100, 25}});
    effect(22, "voxel", "Voxel", voxelEffect, {{3, "size", 0, 1024, 12}});
    effect(23, "emboss", "Emboss", embossEffect,
           {{3, "depth", 0, 1000, 60},
            {4, "azimuth", -kAngleMax, kAngleMax, 135},
            {5, "elevation", 0, 180, 45},
            {7, "colour", 0, 100, 0}});
    // The low end is 1 here and for minimum, so a size left at 0 reaches the routine as 1.
    effect(25, "maximum", "Maximum", maximumEffect, {{3, "size", 1, 64, 5}});
    effect(26, "minimum", "Minimum", minimumEffect, {{3, "size", 1, 64, 5}});
    effect(27, "bump", "Bump", bumpEffect,
           {{3, "depth", 0, 100, 50}, {4, "light", 0, 100, 37.5}, {5, "elevation", 0, 100, 50}});
    effect(28, "colorize", "Colorize", colorizeEffect,
           {{3, "hue", 0, 255, 150}, {4, "saturation", 0, 255, 160}, {5, "strength", 0, 255, 255}});
    // Takes a seed but is not a generator: it has no draw mode, switches or colour, and value 4 is
    // its amount.
    effect(39, "glass", "Glass", glassEffect,
           {{3, "seed", 0, kSeedMax, 17}, {4, "amount", 0, 500, 8}, {5, "cell", 0, 1024, 0}});
    effect(49, "kaleidoscope", "Kaleidoscope", kaleidoscopeEffect,
           {{3, "segments", 0, 64, 6},
            {4, "angle", -kAngleMax, kAngleMax, 0},
            {5, "zoom", 0, 1000, 100},
            {6, "corner", 0, 1, 0},
            {7, "offset", -1e5, 1e5, 0}});
    effect(50, "zoom", "Zoom", zoomEffect,
           {{3, "amount", 0, 100, 25}, {4, "centrex", 0, 100, 50}, {5, "centrey", 0, 100, 50}, {6, "out", 0, 1, 0}});
    effect(51, "rotate", "Rotate", rotateEffect,
           {{3, "angle", -kAngleMax, kAngleMax, 30}, {4, "strength", 0, 100, 100}});
    effect(52, "seamless", "Seamless", seamlessEffect, {{3, "border", 0, 50, 20}});
    effect(54, "tilt", "Tilt", tiltEffect, {{3, "tilt", 0, 100, 65}, {4, "axis", 0, 100, 0}});
    effect(56, "scratch", "Scratch", scratchEffect,
           {{3, "seed", 0, kSeedMax, 17},
            {4, "count", 0, 2000, 30},
            {5, "length", 0, 100, 60},
            {6, "intensity", 0, 100, 70},
            {7, "dark", 0, 1, 0},
            {8, "vertical", 0, 1, 0}});
    // Gallery samples that show a switch's look where it is the more telling one.
    for (EffectSpec &spec : t)
        for (ValueSpec &value : spec.values)
            if ((spec.number == 55 && value.index == 12) || (spec.number == 11 && value.index == 12) ||
                (spec.number == 3 && value.index == 12) || (spec.number == 58 && value.index == 12))
                value.sample = 1;
    // Entries were added generators first, so 59 stands before 6 until this sort. The numbers are
    // all different, so the order is fully determined.
    std::sort(t.begin(), t.end(), [](const EffectSpec &a, const EffectSpec &b) { return a.number < b.number; });
    return t;
}
}  // namespace

const std::vector<EffectSpec> &effectTable() {
    // A local static is initialised once, even when several threads make the first call together.
    static const std::vector<EffectSpec> table = buildTable();
    return table;
}

// Searches instead of indexing because the numbers have gaps: 6 is followed by 11. An unknown
// number gives null, which the caller must check.
const EffectSpec *findEffect(int32_t number) {
    // Iterating by reference matters, because the address returned must be that of the table's
    // entry and not of a loop copy.
    for (const EffectSpec &spec : effectTable())
        if (spec.number == number) return &spec;
    return nullptr;
}

// Compares the script keyword exactly, case included, and ignores the label: "perlin" is found,
// "Perlin" is not.
const EffectSpec *findEffect(const char *name) {
    // strcmp must not be given a null pointer.
    if (!name) return nullptr;
    for (const EffectSpec &spec : effectTable())
        if (std::strcmp(spec.name, name) == 0) return &spec;
    return nullptr;
}

Values limitedValues(const EffectSpec &spec, const Values &values) {
    Values limited = values;
    // This has to come before the clamping, because std::clamp would pass NaN through. Infinity
    // also becomes 0 rather than the upper limit, and the clamp may then raise that 0, as to 1 for
    // the size of maximum.
    for (double &v : limited)
        if (!std::isfinite(v)) v = 0;
    // Each index must be below kValueCount, since nothing checks it here. For twirl a radius of
    // 250 becomes 100, while fractions within the range are kept.
    for (const ValueSpec &value : spec.values)
        limited[value.index] = std::clamp(limited[value.index], value.low, value.high);
    return limited;
}

}  // namespace platform::effects
