#include "platform/script_effects.h"

#include <new>

#include "platform/effects/effect_table.h"
#include "platform/effects/script_file.h"

namespace platform {
namespace {
using effects::EffectSpec;
using effects::Values;

struct AddedEffect {
    const EffectSpec *spec;
    Values values{};
};

struct Session {
    std::vector<AddedEffect> effects;
    effects::EffectScript script;
    std::string scriptPath;
    bool scriptLoaded = false;
    // The size last reported to the caller: the picture it allocated for the render.
    int32_t reportedWidth = 0, reportedHeight = 0;
};

Session &session() {
    static Session instance;
    return instance;
}

// More added effects than any caller needs is a fault of the caller, not a reason to grow.
constexpr size_t kMaxAddedEffects = 256;
}  // namespace

void beginScriptEffects() {
    Session &s = session();
    s.effects.clear();
    s.scriptLoaded = false;
    s.scriptPath.clear();
    s.reportedWidth = s.reportedHeight = 0;
}
void endScriptEffects() { beginScriptEffects(); }

bool loadEffectScript(const char *path) {
    try {
        Session &s = session();
        s.scriptLoaded = effects::readEffectScriptFile(path, s.script);
        s.scriptPath = s.scriptLoaded ? path : "";
        return s.scriptLoaded;
    } catch (const std::bad_alloc &) {
        // The script, its path and its pictures live in strings and vectors: the effects layer
        // reports their missing memory as a refusal, like every other failure of a script.
        return false;
    }
}

bool readEffectScriptSize(const char *path, int32_t &width, int32_t &height) {
    try {
        Session &s = session();
        effects::EffectScript script;
        // The loaded script answers for its own path, so a file changed on disk in between cannot
        // make the caller allocate for another size than the render writes.
        if (s.scriptLoaded && path && s.scriptPath == path)
            script = s.script;
        else if (!effects::readEffectScriptFile(path, script))
            return false;
        width = s.reportedWidth = script.width;
        height = s.reportedHeight = script.height;
        return true;
    } catch (const std::bad_alloc &) {
        // The script, its path and its pictures live in strings and vectors: the effects layer
        // reports their missing memory as a refusal, like every other failure of a script.
        return false;
    }
}

bool renderEffectScript(uint8_t *bgra) {
    const Session &s = session();
    // Only into a picture of the size the caller was told.
    if (!s.scriptLoaded || !bgra || s.reportedWidth != s.script.width || s.reportedHeight != s.script.height)
        return false;
    try {
        return effects::renderEffectScriptInto(s.script, bgra);
    } catch (const std::bad_alloc &) {
        // The script, its path and its pictures live in strings and vectors: the effects layer
        // reports their missing memory as a refusal, like every other failure of a script.
        return false;
    }
}

bool addEffect(int32_t number, int32_t count) {
    const EffectSpec *spec = effects::findEffect(number);
    std::vector<AddedEffect> &added = session().effects;
    if (!spec || count < 1 || size_t(count) > kMaxAddedEffects - added.size()) return false;
    for (int32_t i = 0; i < count; ++i) added.push_back({spec});
    return true;
}

void setEffectValue(int32_t effectIndex, int32_t valueIndex, double value) {
    std::vector<AddedEffect> &added = session().effects;
    if (effectIndex < 0 || size_t(effectIndex) >= added.size() || valueIndex < 0 || valueIndex >= effects::kValueCount)
        return;
    added[effectIndex].values[valueIndex] = value;
}

bool runEffectsOnPicture(uint8_t *bgra, int32_t width, int32_t height) {
    if (!bgra || width <= 0 || height <= 0) return false;
    try {
        const effects::Picture picture{bgra, width, height};
        for (const AddedEffect &effect : session().effects)
            if (!effect.spec->run(picture, effects::limitedValues(*effect.spec, effect.values))) return false;
        return true;
    } catch (const std::bad_alloc &) {
        // The script, its path and its pictures live in strings and vectors: the effects layer
        // reports their missing memory as a refusal, like every other failure of a script.
        return false;
    }
}

std::vector<ScriptEffectSample> scriptEffectGallery() {
    std::vector<ScriptEffectSample> gallery;
    for (const EffectSpec &spec : effects::effectTable()) {
        ScriptEffectSample sample{spec.label, spec.name, spec.number, spec.generator, {}};
        for (const effects::ValueSpec &value : spec.values) sample.values.push_back({value.index, value.sample});
        gallery.push_back(std::move(sample));
    }
    return gallery;
}

}  // namespace platform
