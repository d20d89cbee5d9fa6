// One call of the filter menu: the generic controls a host passes with a filter name, and the
// values derived from them before any entry looks at the name.
#pragma once
#include <array>
#include <cstdint>

namespace catalogue {

struct FilterRequest {
    const char *name = nullptr;  // compared byte for byte with the catalogue's names
    // The variant as the entries see it: a 0 from the host is replaced by the engine generator's
    // next value modulo 32767 before any entry runs. Also the seed of randomised entries.
    int32_t variant = 0;
    int32_t slider1 = 0, slider2 = 0, slider3 = 0, slider4 = 0, slider5 = 0, slider6 = 0;  // host range 0..1000
    int32_t style1 = 0, style2 = 0;
    int32_t flag1 = 0, flag2 = 0, flag3 = 0, flag4 = 0, flag5 = 0, flag6 = 0;
    int32_t red = 0, green = 0, blue = 0;  // 0..255
    const char *scriptPath = nullptr;      // effect script, Lua script or plug-in, by entry

    // Each slider x 0.1 as a single-precision float (0..100 for the host's range). The entries'
    // formulas promote these to double where a double constant appears, as C does.
    float s1 = 0, s2 = 0, s3 = 0, s4 = 0, s5 = 0, s6 = 0;
    int32_t colorRef = 0;  // red | green << 8 | blue << 16
};

// The six raw sliders and the six flags, in their order.
inline std::array<int32_t, 6> slidersOf(const FilterRequest &r) {
    return {r.slider1, r.slider2, r.slider3, r.slider4, r.slider5, r.slider6};
}
inline std::array<int32_t, 6> flagsOf(const FilterRequest &r) {
    return {r.flag1, r.flag2, r.flag3, r.flag4, r.flag5, r.flag6};
}

// The request of one call with its derived values: s1..s6, colorRef and the seed replacement
// (which draws from the engine generator only when variant is 0).
FilterRequest makeFilterRequest(const char *name, int32_t variant, const int32_t (&sliders)[6], int32_t style1,
                                int32_t style2, const int32_t (&flags)[6], int32_t red, int32_t green, int32_t blue,
                                const char *scriptPath);

}  // namespace catalogue
