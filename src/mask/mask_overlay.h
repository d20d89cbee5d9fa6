// The tinted selection overlay the display lays over protected pixels.
//
// Per shown pixel at canvas position (x, y) with mask level m and composited 16-bit channels P:
//   if (maskOverlayActive(mask) && m < 65535) {
//       const uint16_t *colour = maskOverlayColour(mask, x, y);
//       const uint32_t w = maskOverlayWeight(m, mask.overlayFullStrength);
//       out = maskOverlayChannel(w, P, colour[c]);   // for each of red, green, blue
//   }
#pragma once
#include <cstdint>

#include "core/mask_plane.h"

// The overlay is drawn only while it is both shown and the mask is enabled.
inline bool maskOverlayActive(const MaskPlane &mask) { return mask.shown != 0 && mask.enabled; }

// Colour A where (x div 32 + y div 32) is odd, colour B where it is even: the same 32-pixel
// squares as the transparency checkerboard.
inline const uint16_t *maskOverlayColour(const MaskPlane &mask, int32_t x, int32_t y) {
    return ((x / 32 + y / 32) & 1) ? mask.overlayColourA : mask.overlayColourB;
}

// The weight of the composited pixel: the level itself at full strength, otherwise raised to
// m div 2 + 32767 so that at most half of the colour shows.
inline uint32_t maskOverlayWeight(uint32_t level, int32_t fullStrength) {
    return fullStrength == 0 ? level / 2 + 32767 : level;
}

// One displayed 8-bit channel: (w x P div 256 + (65535 - w) x C div 256) div 65536.
inline uint8_t maskOverlayChannel(uint32_t weight, uint32_t composited, uint32_t overlay) {
    return static_cast<uint8_t>((weight * composited / 256 + (65535 - weight) * overlay / 256) / 65536);
}
