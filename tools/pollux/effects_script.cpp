// The gallery's entries for the numbered script effects: each effect alone, with the sample values
// the effect library gives for it, on the BGRA picture the effects work on.
#include <string>
#include <utility>

#include "effects.h"
#include "platform/script_effects.h"

namespace gallery {
namespace {

// RGBA <-> BGRA in place.
void swapRedBlue(const Picture &p) {
    for (int32_t y = 0; y < p.height; ++y)
        for (uint8_t *q = p.row(y), *end = q + size_t(p.width) * 4; q < end; q += 4) std::swap(q[0], q[2]);
}

std::string describe(const platform::ScriptEffectSample &s) {
    std::string what =
        "effect " + std::to_string(s.number) + " (" + s.keyword + (s.generator ? ", generator" : "") + ")";
    for (const auto &[index, value] : s.values) {
        std::string number = std::to_string(value);
        number.erase(number.find_last_not_of('0') + 1);
        if (!number.empty() && number.back() == '.') number.pop_back();
        what += " " + std::to_string(index) + "=" + number;
    }
    return what;
}

}  // namespace

std::vector<Entry> scriptEffectEntries() {
    std::vector<Entry> entries;
    for (const platform::ScriptEffectSample &sample : platform::scriptEffectGallery()) {
        entries.push_back(
            {"effect " + sample.name, describe(sample), [sample](const ConstPicture &in, const Picture &out) {
                 for (int32_t y = 0; y < in.height; ++y)
                     std::copy(in.row(y), in.row(y) + size_t(in.width) * 4, out.row(y));
                 swapRedBlue(out);
                 platform::beginScriptEffects();
                 bool ok = platform::addEffect(sample.number, 1);
                 for (const auto &[index, value] : sample.values) platform::setEffectValue(0, index, value);
                 ok = ok && platform::runEffectsOnPicture(out.pixels, out.width, out.height);
                 platform::endScriptEffects();
                 swapRedBlue(out);
                 return ok;
             }});
    }
    return entries;
}

}  // namespace gallery
