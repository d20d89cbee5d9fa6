// Script effects: numbered effects applied to BGRA pictures, and effect-script files rendered into
// pictures. A caller brackets every use with beginScriptEffects / endScriptEffects; effects are
// added, given values, then run on a picture in place.
//
// Effects known so far:
//   51  rotate about the picture's centre; value 3 = angle in degrees (counter-clockwise),
//       value 4 = strength in percent (100 = the rotated picture replaces the original).
// Effect-script files have no format yet: every file reports "not a script".
#pragma once
#include <cstdint>

namespace platform {

void beginScriptEffects();
void endScriptEffects();

// Whether the file is an effect script this layer can render.
bool loadEffectScript(const char *path);
// Output size of an effect script; false when the file is not one.
bool readEffectScriptSize(const char *path, int32_t &width, int32_t &height);
// Renders the loaded script into a BGRA picture of its size; false when nothing is loaded.
bool renderEffectScript(uint8_t *bgra);

// Adds `count` instances of effect `number`; false for an unknown effect.
bool addEffect(int32_t number, int32_t count);
// Sets value `valueIndex` of the `effectIndex`-th added effect (0 = first); ignored when out of range.
void setEffectValue(int32_t effectIndex, int32_t valueIndex, double value);
// Runs the added effects in order on a width x height BGRA picture (rows of width x 4 bytes).
bool runEffectsOnPicture(uint8_t *bgra, int32_t width, int32_t height);

}  // namespace platform
