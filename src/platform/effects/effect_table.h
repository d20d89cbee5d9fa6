// The numbered script effects: for each its number, its name in effect scripts, the values it
// reads (index, name, accepted range, a sample value for the gallery) and the routine behind it.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/effects/effect_kit.h"

namespace platform::effects {

struct ValueSpec {
    int32_t index;
    const char *name;
    double low, high;  // values are limited to this range before the effect sees them
    double sample;     // what the gallery shows
};

// False when the effect could not run (no memory); the picture is then unchanged or partly done.
using EffectRoutine = bool (*)(const Picture &, const Values &);

struct EffectSpec {
    int32_t number;
    const char *name;   // script keyword, lower case
    const char *label;  // what a person calls it
    bool generator;     // draws seeded shapes or fields with a colour and a draw mode
    EffectRoutine run;
    std::vector<ValueSpec> values;
};

// Every effect, by number.
const std::vector<EffectSpec> &effectTable();
const EffectSpec *findEffect(int32_t number);
const EffectSpec *findEffect(const char *name);
// The values limited to the effect's ranges; values it does not read are left as given, and
// anything not finite becomes 0.
Values limitedValues(const EffectSpec &spec, const Values &values);

// The routines, one file per family.
bool rotateEffect(const Picture &, const Values &);
bool twirlEffect(const Picture &, const Values &);
bool sineDistortionEffect(const Picture &, const Values &);
bool wavesEffect(const Picture &, const Values &);
bool dividerEffect(const Picture &, const Values &);
bool carpetEffect(const Picture &, const Values &);
bool voxelEffect(const Picture &, const Values &);
bool glassEffect(const Picture &, const Values &);
bool kaleidoscopeEffect(const Picture &, const Values &);
bool zoomEffect(const Picture &, const Values &);
bool seamlessEffect(const Picture &, const Values &);
bool tiltEffect(const Picture &, const Values &);

bool edgeEffect(const Picture &, const Values &);
bool embossEffect(const Picture &, const Values &);
bool maximumEffect(const Picture &, const Values &);
bool minimumEffect(const Picture &, const Values &);
bool bumpEffect(const Picture &, const Values &);
bool colorizeEffect(const Picture &, const Values &);
bool scratchEffect(const Picture &, const Values &);

bool linesGenerator(const Picture &, const Values &);
bool circlesGenerator(const Picture &, const Values &);
bool rectanglesGenerator(const Picture &, const Values &);
bool splinesGenerator(const Picture &, const Values &);
bool blobsGenerator(const Picture &, const Values &);
bool wormsGenerator(const Picture &, const Values &);
bool pointsGenerator(const Picture &, const Values &);
bool treesGenerator(const Picture &, const Values &);
bool fibersGenerator(const Picture &, const Values &);

bool plasmaGenerator(const Picture &, const Values &);
bool perlinGenerator(const Picture &, const Values &);
bool noiseGenerator(const Picture &, const Values &);
bool sinePlasmaGenerator(const Picture &, const Values &);
bool patternGenerator(const Picture &, const Values &);
bool fractalPlasmaGenerator(const Picture &, const Values &);

}  // namespace platform::effects
