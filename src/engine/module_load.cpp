// What happens when the library is loaded into a process: the hidden notification window that
// tells the host about display, settings, user and power changes.
#include <dlfcn.h>

#include "engine/engine_state.h"
#include "history/undo_store.h"
#include "platform/display_events.h"
#include "platform/notification_window.h"
#include "pollux.h"
#include "support/error_texts.h"
#include "support/last_error.h"

namespace {
constexpr const char *kWindowClassName = "Quillmark DLL window";
constexpr const char *kWindowTitle = "QM Internal WND";

intptr_t hiddenWindowProcedure(platform::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
        case platform::kMessageDestroy: platform::postQuitMessage(0); return 0;
        case platform::kMessageClose: platform::destroyWindow(window); return 0;
        case platform::kMessageSettingsChange:
        case platform::kMessageUserChanged:
        case platform::kMessageDisplayChange: engine().displayChanged = true; break;
        case platform::kMessageActivateApp:
        case platform::kMessagePowerBroadcast:
            if (wParam == 1 || wParam == 7) engine().displayChanged = true;
            break;
        default: break;
    }
    return platform::defaultWindowProcedure(window, message, wParam, lParam);
}

__attribute__((constructor)) void onModuleLoad() {
    registerUndoMemoryRelief();
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&onModuleLoad), &info)) engine().moduleInstance = info.dli_fbase;
    platform::registerWindowClass({kWindowClassName, platform::kClassHorizontalRedraw | platform::kClassVerticalRedraw,
                                   hiddenWindowProcedure, engine().moduleInstance});
    engine().hiddenWindow = platform::createWindow(kWindowClassName, kWindowTitle, engine().moduleInstance);
    // Display and settings changes of the desktop reach the hidden window from here on.
    platform::startDisplayEvents();
    // Loading also ends any fade, which leaves nothing to do: a fade holds no state between calls.
}

__attribute__((destructor)) void onModuleUnload() { platform::stopDisplayEvents(); }
}  // namespace

extern "C" PLX_API int32_t PLX_IsDisplayChanged(void) {
    return guarded(error_text::IsDisplayChanged, int32_t(0), [&]() -> int32_t {
        EngineState &state = engine();
        // The window's notifications are delivered on this thread; a display named since loading (or a
        // server that came back) is listened to from now on.
        platform::startDisplayEvents();
        platform::deliverDisplayEvents(state.hiddenWindow);
        if (!state.displayChanged) return 0;
        state.displayChanged = false;
        return 1;
    });
}
