// A small canvas with a picture in the current layer, the work buffers allocated, a temporary
// folder for scripts and the start directory, and every script message captured.
#pragma once
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "canvas_fixture.h"
#include "platform/host_messages.h"
#include "scratch_dir.h"
#include "script/script_state.h"

// Owns copies of the strings, so a message can be examined after the callback has returned.
struct ScriptMessage {
    int32_t kind;
    std::string text, caption;
};

// Numbers as "%.17g", space-separated: what out() reports.
inline std::string numbers(std::initializer_list<double> values) {
    std::string text;
    // Seventeen significant digits identify a double exactly, so comparing these texts is as
    // strict as comparing the values. The longest such text, sign and exponent included, is well
    // under 40 characters.
    char piece[40];
    for (double v : values) {
        std::snprintf(piece, sizeof piece, "%.17g", v);
        text += (text.empty() ? "" : " ") + std::string(piece);
    }
    return text;
}

class LuaTest : public CanvasTest {
protected:
    static constexpr int32_t kWidth = 5, kHeight = 3;

    void SetUp() override {
        CanvasTest::SetUp();
        ASSERT_FALSE(folder.empty());
        makeCanvas(kWidth, kHeight);
        // Channels vary with position so that a misplaced read or write shows: (2, 1) holds 90,
        // 70, 30 and alpha 42. The picture is complete before the source buffer is allocated.
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
                pixel(2, x, y) = Pixel64{wide(10 + x * 40), wide(20 + y * 50), wide(30), wide(40 + x)};
        pixel(2, 1, 0) = Pixel64{wide(255), wide(128), wide(0), wide(255)};
        PLX_IPLAllocSrcBuffer32();
        PLX_IPLAllocDstBuffer32();
        captureMessages();
        scriptState() = ScriptState{};
        // The query resets the pending state, so an Escape raised by an earlier test cannot reach
        // this one.
        host_messages::escapePressedSinceLastQuery();  // clear
    }
    void TearDown() override {
        // The callback holds a pointer to this fixture and must be gone before the object is
        // destroyed.
        PLX_SetScriptMessageCallback(nullptr, nullptr);
        // Closed before the state is reset, since the reset would drop the only handle to the
        // file.
        if (scriptState().paintFile) std::fclose(scriptState().paintFile);
        scriptState() = ScriptState{};
        CanvasTest::TearDown();
    }

    // Puts a byte in the high half of a 16-bit channel: 255 becomes 0xFF00, not 0xFFFF.
    static uint16_t wide(int v) { return uint16_t(v << 8); }

    void captureMessages() { PLX_SetScriptMessageCallback(&LuaTest::onMessage, this); }
    // A static function can serve as a plain callback; self is the fixture that captureMessages
    // registered. A null caption is stored as "(null)" so that tests can tell it from an empty
    // one.
    static void onMessage(int32_t kind, const char *text, const char *caption, void *self) {
        static_cast<LuaTest *>(self)->messages.push_back({kind, text, caption ? caption : "(null)"});
    }

    std::string writeScript(const std::string &text, const std::string &name = "script.lua") {
        const std::string path = folder + "/" + name;
        // The temporary stream closes at the end of this statement, so the script is completely
        // written before the path is returned. Reusing a name overwrites the earlier script.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // Runs the script at path with the given controls.
    void runPath(const std::string &path, int32_t variant = 0, std::vector<int32_t> sliders = {},
                 std::vector<int32_t> styles = {}, std::vector<int32_t> flags = {}) {
        // Short lists are padded with zeros and long ones cut, so each index used below exists.
        sliders.resize(6);
        styles.resize(2);
        flags.resize(6);
        PLX_LuaFilterRun(path.c_str(), variant, sliders[0], sliders[1], sliders[2], sliders[3], sliders[4], sliders[5],
                         styles[0], styles[1], flags[0], flags[1], flags[2], flags[3], flags[4], flags[5]);
    }
    // Runs a script text; `out(...)` in it reports values (as "%.17g" numbers and tostring of
    // anything else, space-separated) as messages captioned "out".
    void run(const std::string &text) {
        // Results belong to the latest run only. The text of kOut adds eight lines in front, which
        // shifts the line numbers in Lua errors by eight.
        messages.clear();
        runPath(writeScript(kOut + text));
    }
    // The texts of the "out" messages, and the errors.
    std::vector<std::string> outputs() const { return captioned("out"); }
    std::vector<std::string> errors() const { return captioned("Lua Script Error"); }
    std::vector<std::string> captioned(const std::string &caption) const {
        std::vector<std::string> texts;
        for (const ScriptMessage &m : messages)
            if (m.kind == PLX_SCRIPT_MESSAGE_BOX && m.caption == caption) texts.push_back(m.text);
        return texts;
    }

    // The layer's high bytes at (x, y).
    std::vector<int> layerBytes(int32_t x, int32_t y) {
        const Pixel64 &p = pixel(2, x, y);
        return {p.r >> 8, p.g >> 8, p.b >> 8, p.a >> 8};
    }
    std::vector<Pixel64> layerCopy() {
        const LayerSlot &s = slot(2);
        // Copies the whole layer in one go, which relies on its rows lying one after another
        // without gaps.
        return std::vector<Pixel64>(s.row(0), s.row(0) + size_t(s.width) * s.height);
    }
    static bool same(const std::vector<Pixel64> &a, const std::vector<Pixel64> &b) {
        // The sizes are compared first, so memcmp never reads past the shorter vector. All 16 bits
        // of each channel count here, unlike in layerBytes.
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Pixel64)) == 0;
    }

    // Binary mode keeps CR LF and NUL bytes as written. A file that cannot be opened reads as an
    // empty string.
    std::string readFile(const std::string &path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // select('#', ...) counts nil arguments too, so out(nil) still reports "nil" where a table
    // length could miss it.
    static constexpr const char *kOut =
        "local function out(...)\n"
        "  local t = {}\n"
        "  for i = 1, select('#', ...) do\n"
        "    local v = select(i, ...)\n"
        "    t[#t + 1] = type(v) == 'number' and string.format('%.17g', v) or tostring(v)\n"
        "  end\n"
        "  message_box(table.concat(t, ' '), 'out')\n"
        "end\n";

    // Must stay above folder, which is initialised from it in declaration order.
    ScratchDir scratch{"pollux_lua"};
    const std::string folder = scratch.path();
    std::vector<ScriptMessage> messages;
};
