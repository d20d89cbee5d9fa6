#include "catalogue/photo_pop.h"

#include "catalogue/catalogue_steps.h"
#include "platform/filters/sharpen.h"
#include "pollux.h"
#include "support/error_texts.h"
#include "support/last_error.h"

namespace catalogue {
namespace {

// How much the first step sharpens (platform sharpen, 0..100).
constexpr int32_t kPopSharpening = 5;

// The layer's colour sharpened through the 24-bit pair and loaded through the selection; alpha is
// left as it was. Nothing when the pair cannot be had or the routine refuses.
void sharpenLayerColour() {
    if (!allocate24()) return;
    if (platform::filters::sharpen(picture24(source24()), picture24(destination24()), kPopSharpening))
        load24(destination24());
    free24();
}

// "Hyper Contrast" at a slider position from the source buffer, loaded, then the source buffer
// refreshed from the result.
void contrastPass(int32_t slider1) {
    ownfilters::FilterControls controls;
    controls.sliders[0] = slider1;
    ownFilter("Hyper Contrast", controls);
    if (uint8_t *destination = destinationBuffer()) load(destination);
    refresh();
}

}  // namespace

bool photoPop(int32_t strength, double saturation, int32_t extraContrast) {
    // Without the 32-bit pair only the sharpening could run: nothing is half done.
    if (!sourceBuffer() || !destinationBuffer()) return false;
    sharpenLayerColour();
    refresh();
    if (extraContrast == 1) contrastPass(1);
    contrastPass(strength);
    return saturate(saturation);
}

}  // namespace catalogue

extern "C" PLX_API int32_t PLX_IPLPhotoPop(int32_t strength, double saturation, int32_t extraContrast) {
    return guarded(error_text::IPLPhotoPop, 0,
                   [&] { return catalogue::photoPop(strength, saturation, extraContrast) ? 1 : 0; });
}
