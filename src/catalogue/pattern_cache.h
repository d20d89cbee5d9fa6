// The one piece of state the filter menu keeps between calls: the pattern "Pattern Explorer"
// rendered from an effect script, kept with the script's path until a call names another path.
#pragma once
#include <cstdint>
#include <string>

#include "support/heap.h"

struct PatternExplorerCache {
    HeapArray<uint8_t> pattern;  // width x height straight RGBA, no padding; null when none is cached
    int32_t width = 0;
    int32_t height = 0;
    std::string scriptPath;  // the path the pattern was rendered from
};
[[gnu::const]] PatternExplorerCache &patternExplorerCache();
