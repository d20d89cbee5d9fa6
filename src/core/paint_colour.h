// The current paint colour: set by the colour setters and the dabs, used by the brush, by the
// filters and tools that paint with it, and as the background metafiles are drawn on.
#pragma once
#include <cstdint>

struct ToolColor {
    uint16_t r = 0, g = 0, b = 0, a = 0;
};

[[gnu::const]] ToolColor &currentColour();
