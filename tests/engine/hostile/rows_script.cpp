// Sweep rows: the Lua filter host. A script path that is no regular file gives one "Lua Script
// Error" message and changes nothing (a FIFO never blocks); the controls at the ends of int32 reach
// a script as plain numbers.
#include <fstream>

#include "sweep_more.h"

namespace hostile {

namespace {
struct Messages {
    int boxes = 0, errors = 0;
};

void countMessage(int32_t kind, const char *text, const char *caption, void *user) {
    auto *m = static_cast<Messages *>(user);
    EXPECT_NE(text, nullptr);
    if (kind == PLX_SCRIPT_MESSAGE_BOX) {
        ++m->boxes;
        if (caption && std::string(caption) == "Lua Script Error") ++m->errors;
    }
}

// A filter that reads every control and writes nothing.
std::string controlsScript(const Sweep &s) {
    const std::string path = s.dir + "/controls.lua";
    std::ofstream(path) << "local t = variant + slider1 + slider2 + slider3 + slider4 + slider5 + slider6\n"
                           "t = t + style1 + style2\n"
                           "if flag1 or flag2 or flag3 or flag4 or flag5 or flag6 then t = t + 1 end\n";
    return path;
}
}  // namespace

std::vector<Row> scriptRows() {
    return {
        {"PLX_LuaFilterRun", Rule::Refuse,
         "bad script paths (one error message, nothing changed); controls at the ends of int32; a module path naming a "
         "FIFO",
         [](Sweep &s) {
             Messages messages;
             PLX_SetScriptMessageCallback(countMessage, &messages);
             const std::vector<const char *> paths = s.badSources();
             if (s.canvas) PLX_IPLAllocSrcBuffer32(), PLX_IPLAllocDstBuffer32();
             for (const char *path : paths)
                 bounded(
                     s, [&] { PLX_LuaFilterRun(path, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0); },
                     "PLX_LuaFilterRun");
             if (s.canvas) {
                 // Each refused path is one message box under the error caption.
                 EXPECT_EQ(messages.errors, int(paths.size()));
                 EXPECT_EQ(messages.boxes, messages.errors);
                 s.layerUnchanged();
             }
             const std::string script = controlsScript(s);
             for (int32_t v : {kMin, -1, kMax})
                 PLX_LuaFilterRun(script.c_str(), v, v, v, v, v, v, v, v, v, v, v, v, v, v, v);
             // A module search path naming the FIFO: require looks past it without waiting.
             const std::string modules = s.dir + "/modules.lua";
             std::ofstream(modules) << "package.path = '" << s.fifo << "'\nlocal found = pcall(require, 'm')\n";
             bounded(
                 s, [&] { PLX_LuaFilterRun(modules.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0); },
                 "PLX_LuaFilterRun");
             PLX_SetScriptMessageCallback(nullptr, nullptr);
             s.text("");
             s.untouched();
         }},
        {"PLX_SetScriptMessageCallback", Rule::Store, "null callback with user data; twice",
         [](Sweep &s) {
             PLX_SetScriptMessageCallback(nullptr, s.b());
             PLX_SetScriptMessageCallback(countMessage, nullptr);
             PLX_SetScriptMessageCallback(nullptr, nullptr);
             s.text("");
         }},
        {"PLX_RaiseEscape", Rule::Store, "twice, with no script running",
         [](Sweep &s) {
             PLX_RaiseEscape(), PLX_RaiseEscape();
             s.text("");
         }},
    };
}

}  // namespace hostile
