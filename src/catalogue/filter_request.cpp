#include "catalogue/filter_request.h"

#include "core/random.h"

namespace catalogue {

FilterRequest makeFilterRequest(const char *name, int32_t variant, const int32_t (&sliders)[6], int32_t style1,
                                int32_t style2, const int32_t (&flags)[6], int32_t red, int32_t green, int32_t blue,
                                const char *scriptPath) {
    FilterRequest r;
    r.name = name;
    // Only a zero draws from the generator, so a host's own seed leaves the sequence alone.
    r.variant = variant == 0 ? nextRandom() % 32767 : variant;
    r.slider1 = sliders[0], r.slider2 = sliders[1], r.slider3 = sliders[2];
    r.slider4 = sliders[3], r.slider5 = sliders[4], r.slider6 = sliders[5];
    r.style1 = style1, r.style2 = style2;
    r.flag1 = flags[0], r.flag2 = flags[1], r.flag3 = flags[2];
    r.flag4 = flags[3], r.flag5 = flags[4], r.flag6 = flags[5];
    r.red = red, r.green = green, r.blue = blue;
    r.scriptPath = scriptPath;
    // Single precision as the host's controls were: 0.1f, not 0.1.
    r.s1 = float(sliders[0]) * 0.1f, r.s2 = float(sliders[1]) * 0.1f, r.s3 = float(sliders[2]) * 0.1f;
    r.s4 = float(sliders[3]) * 0.1f, r.s5 = float(sliders[4]) * 0.1f, r.s6 = float(sliders[5]) * 0.1f;
    r.colorRef = int32_t(uint32_t(red) | uint32_t(green) << 8 | uint32_t(blue) << 16);
    return r;
}

}  // namespace catalogue
