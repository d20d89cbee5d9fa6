// The selection mask: one 16-bit level a canvas pixel, 65535 editable, 0 protected.
#pragma once
#include <cstdint>

#include "support/fixed_point.h"
#include "support/heap.h"

constexpr uint16_t kMaskSelected = 65535;
constexpr uint16_t kMaskProtected = 0;

struct MaskPlane {
    HeapArray<uint16_t> levels;  // canvasWidth x canvasHeight, row-major, no padding
    int32_t rowBytes = 0;        // canvasWidth x 2
    bool enabled = true;         // edits honour the mask; creation and resize set it again
    uint8_t shown = 0;           // the display draws the overlay (while also enabled)
    uint8_t making = 0;          // dabs paint into the mask instead of the layer; PLX_SetTool clears it
    // Overlay colours A (odd 32-pixel cells) and B (even cells): red, green, blue, host byte x 256.
    uint16_t overlayColourA[3] = {};
    uint16_t overlayColourB[3] = {};
    int32_t overlayFullStrength = 0;  // 0: at most half of the overlay colour shows
};

[[gnu::const]] MaskPlane &maskPlane();

// ---- The mask's picture form: white protects, black selects ----------------------------------

// 8-bit grey (0..255) to level: 0 selects fully (65535), otherwise (255 - g) x 256.
constexpr uint16_t maskLevelFromGrey8(uint32_t grey) {
    return grey == 0 ? kMaskSelected : static_cast<uint16_t>((255 - grey) << 8);
}
// 16-bit grey to level: up to 255 selects fully; above, 65280 - v, with v limited to 65280.
constexpr uint16_t maskLevelFromGrey16(uint32_t grey) {
    if (grey <= 255) return kMaskSelected;
    return static_cast<uint16_t>(65280 - (grey > 65280 ? 65280 : grey));
}
constexpr uint8_t maskGrey8FromLevel(uint32_t level) { return static_cast<uint8_t>(255 - narrow16(level)); }
constexpr uint16_t maskGrey16FromLevel(uint32_t level) {
    const uint32_t inverse = 65535 - level;
    return static_cast<uint16_t>(inverse < 65280 ? inverse : 65280);
}

// The level a rule-based selection writes for an 8-bit amount: ((255 - a) mod 256) x 256, so
// amount 0 writes 65280 (not 65535), 255 writes 0 and 256 writes 65280 again.
constexpr uint16_t maskSelectionLevel(int32_t amount) {
    return static_cast<uint16_t>(static_cast<uint8_t>(255u - static_cast<uint32_t>(amount)) << 8);
}
