// Photo pop: sharpen, two contrast passes and a saturation change in one step, on the current
// layer through the work buffers. Used by PLX_IPLPhotoPop and by the catalogue's recipes.
#pragma once
#include <cstdint>

namespace catalogue {

// The layer's colour is sharpened (24-bit, amount 5) and loaded through the selection; with
// extraContrast 1 a mild "Hyper Contrast" (slider1 1) is loaded next; then "Hyper Contrast" at
// slider position `strength` (0..1000) is loaded; last the layer's saturation is multiplied by
// saturationFactor(saturation) and loaded. Every step reads the layer as the step before left
// it, so the sharpened picture is what the contrast passes see. False, with the layer untouched,
// when the 32-bit source or destination work buffer is missing; false when the saturation step
// fails (a factor the routine refuses), what the steps before it loaded then staying.
bool photoPop(int32_t strength, double saturation, int32_t extraContrast);

}  // namespace catalogue
