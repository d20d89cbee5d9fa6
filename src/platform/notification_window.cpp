/*
 * Keeps one process-wide table of window classes and the windows made from them, and delivers a
 * message by calling the window's procedure directly. A class has to be registered before a window
 * of it can be created; the window then carries its own copy of the class's procedure. The address
 * of a window's record serves as its handle. One mutex guards the table and the quit flag.
 */
#include "platform/notification_window.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {
namespace {
struct Window {
    std::string className;
    std::string title;
    WindowProcedure procedure;
    void *instance;
};

struct RegisteredClass {
    std::string name;
    uint32_t style;
    WindowProcedure procedure;
};

struct Registry {
    std::mutex lock;
    std::vector<RegisteredClass> classes;
    // Held by pointer so that a record keeps its address, and so its handle, when the vector
    // grows.
    std::vector<std::unique_ptr<Window>> windows;
    bool quit = false;
};

Registry &registry() {
    static Registry instance;
    return instance;
}

// Needs the registry lock held. The handle is only compared, not dereferenced, so a stale one
// yields null.
Window *findWindow(Registry &r, WindowHandle handle) {
    for (auto &window : r.windows)
        if (window.get() == handle) return window.get();
    return nullptr;
}
}  // namespace

bool registerWindowClass(const WindowClass &windowClass) {
    if (!windowClass.name || !windowClass.procedure) return false;
    Registry &r = registry();
    std::lock_guard guard(r.lock);
    for (const RegisteredClass &known : r.classes)
        if (known.name == windowClass.name) return false;
    r.classes.push_back({windowClass.name, windowClass.style, windowClass.procedure});
    return true;
}

WindowHandle createWindow(const char *className, const char *title, void *instance) {
    if (!className) return nullptr;
    Registry &r = registry();
    std::lock_guard guard(r.lock);
    for (const RegisteredClass &known : r.classes) {
        if (known.name != className) continue;
        r.windows.push_back(std::make_unique<Window>(Window{known.name, title ? title : "", known.procedure, instance}));
        return r.windows.back().get();
    }
    return nullptr;
}

intptr_t sendWindowMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    // Only the procedure pointer is carried out of the locked block. The mutex is not recursive,
    // so a procedure calling back into these functions would otherwise block on it.
    WindowProcedure procedure = nullptr;
    {
        Registry &r = registry();
        std::lock_guard guard(r.lock);
        if (Window *found = findWindow(r, window)) procedure = found->procedure;
    }
    // The procedure runs outside the lock: it may destroy its own window.
    return procedure ? procedure(window, message, wParam, lParam) : 0;
}

intptr_t defaultWindowProcedure(WindowHandle, uint32_t, uintptr_t, intptr_t) { return 0; }

void destroyWindow(WindowHandle window) {
    // Sent while the window is still listed, since the lookup would not find it after the erase.
    sendWindowMessage(window, kMessageDestroy, 0, 0);
    Registry &r = registry();
    std::lock_guard guard(r.lock);
    std::erase_if(r.windows, [window](const std::unique_ptr<Window> &w) { return w.get() == window; });
}

void postQuitMessage(int32_t) {
    Registry &r = registry();
    std::lock_guard guard(r.lock);
    r.quit = true;
}

bool quitRequested() {
    Registry &r = registry();
    std::lock_guard guard(r.lock);
    return r.quit;
}

}  // namespace platform
