/*
 * Turns script text into a checked list of effect steps and runs that list over a pixel buffer.
 * Reading a file loads it whole and hands it to the parser, which splits each line into tokens and
 * resolves the effect name and its values at once, so unknown names fail before drawing starts.
 * Parsing is all or nothing: the first bad line rejects the script. Rendering is a separate call
 * that fills the background and then runs the steps in script order, each over the result of the
 * one before.
 */
#include "platform/effects/script_file.h"

#include <sys/stat.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace platform::effects {

namespace {
constexpr std::string_view kMagic = "pollux effect script 1";
constexpr double kLargestNumber = 1e9;

// The tokens are views into the line, so the script text must outlive them. A '#' starts a comment
// even in the middle of a word: "size 10 20#x" gives three tokens.
std::vector<std::string_view> tokensOf(std::string_view line) {
    const size_t hash = line.find('#');
    if (hash != std::string_view::npos) line = line.substr(0, hash);
    std::vector<std::string_view> tokens;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) tokens.push_back(line.substr(start, i - start));
    }
    return tokens;
}

// A decimal number in the C locale whatever the host's locale, finite and not too large.
bool number(std::string_view text, double &value) {
    if (text.empty() || text.size() > 40) return false;
    const char *first = text.data(), *last = text.data() + text.size();
    // std::from_chars does not accept a leading plus sign, so it is skipped here.
    if (*first == '+') ++first;
    const std::from_chars_result result = std::from_chars(first, last, value, std::chars_format::general);
    // Requiring the parse to reach the last character rejects trailing text such as "12px". The
    // isfinite test is needed because from_chars also reads "inf" and "nan".
    return result.ec == std::errc() && result.ptr == last && std::isfinite(value) && std::fabs(value) <= kLargestNumber;
}

// Accepts any spelling of a whole number, so "1e2" gives 100 and "2.5" fails. The range is tested
// on the double, before the cast, and value is written only on success.
bool wholeNumber(std::string_view text, int32_t low, int32_t high, int32_t &value) {
    double v;
    if (!number(text, v) || v != std::floor(v) || v < low || v > high) return false;
    value = int32_t(v);
    return true;
}

// name=value for one step; false for a key the effect does not know or a bad number.
bool setValue(const EffectSpec &effect, std::string_view key, std::string_view text, Values &values) {
    if ((key == "colour" || key == "color") && effect.generator) {
        int32_t rgb[3];
        size_t start = 0;
        for (int32_t k = 0; k < 3; ++k) {
            // The third channel takes all the remaining text, so "1,2,3,4" fails because "3,4" is
            // not a number.
            const size_t comma = k < 2 ? text.find(',', start) : text.size();
            if (comma == std::string_view::npos || !wholeNumber(text.substr(start, comma - start), 0, 255, rgb[k]))
                return false;
            start = comma + 1;
        }
        values[13] = rgb[0];
        values[14] = rgb[1];
        values[15] = rgb[2];
        return true;
    }
    int32_t index = -1;
    for (const ValueSpec &spec : effect.values)
        if (key == spec.name) index = spec.index;
    // A key that matches no name may be the value's index, as in "4=2". The bounds keep the later
    // write inside the array.
    if (index < 0 && !wholeNumber(key, 0, kValueCount - 1, index)) return false;
    // Text that matches no mode name falls through and is read as a number.
    if (index == 4 && effect.generator)
        for (int32_t mode = 0; mode < kDrawModeCount; ++mode)
            if (text == drawModeName(mode)) {
                values[4] = mode;
                return true;
            }
    double value;
    if (!number(text, value)) return false;
    // A repeated key overwrites the earlier value.
    values[index] = value;
    return true;
}

// Expects at least one token; the caller skips empty lines.
bool parseStep(const std::vector<std::string_view> &tokens, ScriptStep &step) {
    size_t first = 1;
    const EffectSpec *effect = nullptr;
    if (tokens[0] == "effect") {
        int32_t n;
        if (tokens.size() < 2 || !wholeNumber(tokens[1], 0, 1000, n)) return false;
        effect = findEffect(n);
        first = 2;
    } else {
        // The view is not null-terminated, so a temporary string supplies the C string for the
        // lookup.
        effect = findEffect(std::string(tokens[0]).c_str());
    }
    if (!effect) return false;
    step.effect = effect;
    step.values.fill(0);
    // Generators start from white and the normal draw mode; without this the zero fill would make
    // the colour black.
    if (effect->generator) {
        step.values[4] = kDrawNormal;
        step.values[13] = step.values[14] = step.values[15] = 255;
    }
    for (size_t i = first; i < tokens.size(); ++i) {
        // Splits at the first '='. Spaces around it make separate tokens, so "a = 5" is rejected.
        const size_t eq = tokens[i].find('=');
        if (eq == std::string_view::npos || eq == 0) return false;
        if (!setValue(*effect, tokens[i].substr(0, eq), tokens[i].substr(eq + 1), step.values)) return false;
    }
    return true;
}
}  // namespace

bool parseEffectScript(std::string_view text, EffectScript &script) {
    if (text.size() > kMaxScriptBytes || text.find('\0') != std::string_view::npos) return false;
    // Filled locally and moved out at the end, so a failure halfway leaves the caller's script as
    // it was.
    EffectScript parsed;
    bool sawMagic = false, sawSize = false, sawBackground = false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        // Measured before the '\r' is dropped, so a CRLF line has one character less to use.
        if (line.size() > kMaxScriptLine) return false;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!sawMagic) {
            // The very first line names the format; nothing may come before it.
            if (line != kMagic) return false;
            sawMagic = true;
            continue;
        }
        const std::vector<std::string_view> tokens = tokensOf(line);
        if (tokens.empty()) continue;
        if (tokens[0] == "size") {
            if (sawSize || tokens.size() != 3 || !wholeNumber(tokens[1], 1, kMaxScriptSide, parsed.width) ||
                !wholeNumber(tokens[2], 1, kMaxScriptSide, parsed.height))
                return false;
            sawSize = true;
        } else if (tokens[0] == "background") {
            // Must follow the size and precede the first step. With three channels the alpha keeps
            // its default of 255.
            if (sawBackground || !sawSize || parsed.steps.size() || (tokens.size() != 4 && tokens.size() != 5))
                return false;
            for (size_t k = 1; k < tokens.size(); ++k) {
                int32_t channel;
                if (!wholeNumber(tokens[k], 0, 255, channel)) return false;
                parsed.background[k - 1] = uint8_t(channel);
            }
            sawBackground = true;
        } else {
            if (!sawSize || parsed.steps.size() >= kMaxScriptSteps) return false;
            ScriptStep step;
            if (!parseStep(tokens, step)) return false;
            parsed.steps.push_back(step);
        }
    }
    // Empty text ends up here too. A script without steps is valid and renders as plain
    // background.
    if (!sawMagic || !sawSize) return false;
    script = std::move(parsed);
    return true;
}

bool readEffectScriptFile(const char *path, EffectScript &script) {
    if (!path || !*path) return false;
    // Only regular files: a device or a pipe could block or never end.
    struct stat info;
    if (::stat(path, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > off_t(kMaxScriptBytes)) return false;
    FILE *file = std::fopen(path, "rb");
    if (!file) return false;
    // The extra byte reveals a file that grew past the limit after the stat call.
    std::string text(kMaxScriptBytes + 1, '\0');
    const size_t n = std::fread(text.data(), 1, text.size(), file);
    std::fclose(file);
    if (n > kMaxScriptBytes) return false;
    text.resize(n);
    return parseEffectScript(text, script);
}

// The buffer must hold width * height * 4 bytes, and each step needs a non-null effect, as the
// parser ensures.
bool renderEffectScriptInto(const EffectScript &script, uint8_t *bgra) {
    if (!bgra || script.width <= 0 || script.height <= 0) return false;
    const Picture picture{bgra, script.width, script.height};
    // The script stores red first, the picture blue first, so the two are swapped.
    const uint8_t fill[4] = {script.background[2], script.background[1], script.background[0], script.background[3]};
    for (size_t i = 0; i < size_t(script.width) * size_t(script.height); ++i) std::memcpy(bgra + i * 4, fill, 4);
    for (const ScriptStep &step : script.steps)
        if (!step.effect->run(picture, limitedValues(*step.effect, step.values))) return false;
    return true;
}

}  // namespace platform::effects
