// pollux lua: reads a picture into one layer over the white background, runs a Lua filter
// script on it through the work buffers and writes the layer (with its alpha) to OUT.
#include "lua_command.h"

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pollux.h"

namespace {
constexpr int kOk = 0, kFailed = 1;

// Carries the outcome of a script from the message callback back to runLuaCommand, which passes
// its address as userData.
struct Messages {
    bool scriptFailed = false;
};

// Debug output returns early, so it can never mark the run as failed, whatever its caption.
void onScriptMessage(int32_t kind, const char *text, const char *caption, void *userData) {
    if (kind == PLX_SCRIPT_DEBUG_OUTPUT) {
        std::fprintf(stderr, "pollux debug: %s\n", text);
        return;
    }
    std::fprintf(stderr, "pollux: [%s] %s\n", caption, text);
    // The caption is the only sign of failure used here and must match exactly. Messages with
    // other captions are printed and the run still counts as good.
    if (std::strcmp(caption, "Lua Script Error") == 0) static_cast<Messages *>(userData)->scriptFailed = true;
}

// Accepts text only if all of it is a number within lo..hi: "12x" and "" fail. A number too big
// for long is clamped by strtol and then fails the range test. value is left alone on failure.
bool parseNumber(const char *text, long lo, long hi, int32_t &value) {
    char *end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!*text || *end || v < lo || v > hi) return false;
    value = int32_t(v);
    return true;
}

// The dot must come after the last slash, so "out.d/picture" has no extension and gives null,
// while "a.b.png" gives ".png".
const char *extensionOf(const char *path) {
    const char *dot = std::strrchr(path, '.');
    const char *slash = std::strrchr(path, '/');
    return dot && (!slash || dot > slash) ? dot : nullptr;
}
}  // namespace

// Returns -1 for wrong arguments, which main turns into the usage text, or else an exit code.
int runLuaCommand(int argc, char **argv) {
    const char *script = nullptr, *in = nullptr, *out = nullptr;
    int32_t variant = 0, sliders[6] = {}, styles[2] = {}, flags[6] = {};
    std::string startDir;
    for (int i = 0; i < argc; ++i) {
        const char *a = argv[i];
        int32_t k = 0;
        if (std::strcmp(a, "--variant") == 0 && i + 1 < argc) {
            if (!parseNumber(argv[++i], -1000000, 1000000, variant)) return -1;
        } else if (std::strncmp(a, "--slider", 8) == 0 && i + 1 < argc && parseNumber(a + 8, 1, 6, k)) {
            // The digit in the option's name counts from 1: "--slider3 700" sets sliders[2] to
            // 700. A digit out of range, as in "--slider7", fails the condition above and ends in
            // the unknown option branch.
            if (!parseNumber(argv[++i], 0, 1000, sliders[k - 1])) return -1;
        } else if (std::strncmp(a, "--style", 7) == 0 && i + 1 < argc && parseNumber(a + 7, 1, 2, k)) {
            if (!parseNumber(argv[++i], 0, 1000000, styles[k - 1])) return -1;
        } else if (std::strncmp(a, "--flag", 6) == 0 && i + 1 < argc && parseNumber(a + 6, 1, 6, k)) {
            if (!parseNumber(argv[++i], 0, 255, flags[k - 1])) return -1;
        } else if (std::strcmp(a, "--start-dir") == 0 && i + 1 < argc) {
            startDir = argv[++i];
        } else if (a[0] == '-' && a[1] == '-') {
            // Also reached by a known option that stands last without its value. A negative
            // variant does not get here, as its value was consumed together with the option.
            return -1;
        } else if (!script) {
            script = a;
        } else if (!in) {
            in = a;
        } else if (!out) {
            out = a;
        } else {
            return -1;
        }
    }
    if (!script || !in || !out) return -1;
    if (startDir.empty()) {
        std::vector<char> cwd(4096);
        // If getcwd fails, startDir stays empty and no slash is added, so it does not turn into
        // the root directory.
        if (getcwd(cwd.data(), cwd.size())) startDir = cwd.data();
    }
    if (!startDir.empty() && startDir.back() != '/') startDir += '/';

    PLX_CreateImage(nullptr, 64, 64, 16, 0);
    if (!PLX_ReadFromFile(in) && !PLX_ReadFromFileRAW(in)) {
        std::fprintf(stderr, "pollux: %s could not be read\n", in);
        return kFailed;
    }
    const int32_t w = PLX_GetNewRGBAWidth(), h = PLX_GetNewRGBAHeight();
    std::vector<uint8_t> pixels(size_t(w) * h * 4);
    PLX_GetNewRGBA32(pixels.data());
    PLX_DeleteNewRGBA();
    PLX_CreateImage(nullptr, w, h, 16, 0);
    if (!PLX_CreateLayer(1, w, h) || !PLX_CreateLayer(2, w, h)) {
        std::fprintf(stderr, "pollux: not enough memory for a %d x %d canvas\n", w, h);
        return kFailed;
    }
    PLX_SetLayerOptions(2, 1, 0, 100, "Normal");
    PLX_SetLayer(2);
    PLX_LoadRGBA32(pixels.data(), w * 4, 0);
    PLX_SetStartDir(startDir.c_str());
    PLX_IPLAllocSrcBuffer32();
    PLX_IPLAllocDstBuffer32();

    Messages messages;
    // The callback holds the address of a local variable, so it is taken off again right after the
    // run, before messages goes out of scope.
    PLX_SetScriptMessageCallback(onScriptMessage, &messages);
    PLX_LuaFilterRun(script, variant, sliders[0], sliders[1], sliders[2], sliders[3], sliders[4], sliders[5], styles[0],
                     styles[1], flags[0], flags[1], flags[2], flags[3], flags[4], flags[5]);
    PLX_SetScriptMessageCallback(nullptr, nullptr);
    PLX_IPLFreeSrcBuffer32();
    PLX_IPLFreeDstBuffer32();
    // Checked after the buffers are freed, so both outcomes release them. A failed script leaves
    // OUT unwritten.
    if (messages.scriptFailed) return kFailed;

    PLX_GetRGBA32Layer(pixels.data(), w * 4, 2);
    const char *extension = extensionOf(out);
    // Without an extension there is no format to pass on, so the writer is not called and the
    // command fails.
    if (!extension || !PLX_WriteToFileRGBA32(pixels.data(), w, h, out, extension, 96)) {
        std::fprintf(stderr, "pollux: could not write %s\n", out);
        return kFailed;
    }
    std::printf("%s: %s (%d x %d) -> %s\n", script, in, w, h, out);
    return kOk;
}
