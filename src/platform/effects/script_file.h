// Effect-script files: a small text format naming an output size, a background and a list of
// numbered effects with their values (docs/effect-scripts.md). Anything else is "not a script".
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/effects/effect_table.h"

namespace platform::effects {

constexpr int32_t kMaxScriptSide = 4096;
constexpr size_t kMaxScriptBytes = 64 * 1024;
constexpr size_t kMaxScriptSteps = 64;
constexpr size_t kMaxScriptLine = 1024;

struct ScriptStep {
    const EffectSpec *effect = nullptr;
    Values values{};
};

struct EffectScript {
    int32_t width = 0, height = 0;
    uint8_t background[4] = {0, 0, 0, 255};  // red, green, blue, alpha
    std::vector<ScriptStep> steps;
};

// Parses a script's text; false (script unchanged) when it is not a well-formed script.
bool parseEffectScript(std::string_view text, EffectScript &script);
// Reads and parses a file; false for anything but a regular file of at most kMaxScriptBytes
// holding a well-formed script.
bool readEffectScriptFile(const char *path, EffectScript &script);
// Renders the script into a width x height BGRA picture; false (picture partly drawn) when an
// effect could not run.
bool renderEffectScriptInto(const EffectScript &script, uint8_t *bgra);

}  // namespace platform::effects
