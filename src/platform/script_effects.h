// Script effects: numbered effects applied to BGRA pictures, and effect-script files rendered into
// pictures. A caller brackets every use with beginScriptEffects / endScriptEffects; effects are
// added, given values, then run on a picture in place.
//
// Values are numbered 0..15; each effect reads its own (docs/effect-scripts.md lists them all,
// with their names in effect scripts and the ranges they are limited to). Examples:
//   51  rotate about the picture's centre; value 3 = angle in degrees (counter-clockwise),
//       value 4 = strength in percent (100 = the rotated picture replaces the original).
//   Generators (1 lines, 2 circles, 3 rectangles, 4 splines, 5 plasma, 11 Perlin noise, 20 blobs,
//   21 noise, 24 sine plasma, 37 worms, 42 pattern, 43 points, 55 fractal plasma, 58 trees,
//   59 fibers) share: 3 = seed, 4 = draw mode (12 paints normally), 5 = count or size, 6 and 7 =
//   widths and sizes, 8 = angle, 9 = spacing, 10 = the last slider, 11 and 12 = the two switches,
//   13..15 = red, green, blue. The same seed draws the same picture on any number of threads.
// Effect-script files (docs/effect-scripts.md) start with the line "pollux effect script 1";
// anything else is not a script.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace platform {

void beginScriptEffects();
void endScriptEffects();

// Whether the file is an effect script this layer can render; a script is kept for
// renderEffectScript.
bool loadEffectScript(const char *path);
// Output size of an effect script; false (sizes untouched) when the file is not one.
bool readEffectScriptSize(const char *path, int32_t &width, int32_t &height);
// Renders the loaded script into a BGRA picture of its size; false when nothing is loaded or the
// size last read by readEffectScriptSize is not the loaded script's (the caller's picture would
// not fit).
bool renderEffectScript(uint8_t *bgra);

// Adds `count` instances of effect `number`; false for an unknown effect.
bool addEffect(int32_t number, int32_t count);
// Sets value `valueIndex` of the `effectIndex`-th added effect (0 = first); ignored when out of range.
void setEffectValue(int32_t effectIndex, int32_t valueIndex, double value);
// Runs the added effects in order on a width x height BGRA picture (rows of width x 4 bytes).
// False for a null picture, a size that is not positive, or no memory.
bool runEffectsOnPicture(uint8_t *bgra, int32_t width, int32_t height);

// One entry of the effect gallery: every numbered effect with values that show it well.
struct ScriptEffectSample {
    std::string name;     // what a person calls it ("Twirl")
    std::string keyword;  // its name in effect scripts ("twirl")
    int32_t number;
    bool generator;
    std::vector<std::pair<int32_t, double>> values;  // (value index, value)
};
std::vector<ScriptEffectSample> scriptEffectGallery();

}  // namespace platform
