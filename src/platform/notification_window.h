// A stand-in for the desktop's hidden notification windows: a class registry and windows whose
// procedure receives system notifications (display, settings, user and power changes). Desktop
// event sources feed notifications in through sendWindowMessage.
#pragma once
#include <cstdint>

namespace platform {

// Notification numbers the engine's procedure understands.
enum : uint32_t {
    kMessageDestroy = 0x0002,
    kMessageClose = 0x0010,
    kMessageSettingsChange = 0x001A,
    kMessageActivateApp = 0x001C,
    kMessageUserChanged = 0x0054,
    kMessageDisplayChange = 0x007E,
    kMessagePowerBroadcast = 0x0218,
};

enum : uint32_t { kClassHorizontalRedraw = 0x0002, kClassVerticalRedraw = 0x0001 };

using WindowHandle = void *;
using WindowProcedure = intptr_t (*)(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

struct WindowClass {
    const char *name;
    uint32_t style;
    WindowProcedure procedure;
    void *instance;
};

// False when the name is already taken or missing.
bool registerWindowClass(const WindowClass &windowClass);
// A hidden window of a registered class, or null when the class is unknown.
WindowHandle createWindow(const char *className, const char *title, void *instance);
// Delivers a notification to the window's procedure; 0 for an unknown window.
intptr_t sendWindowMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// What a procedure falls back to for notifications it leaves alone.
intptr_t defaultWindowProcedure(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Sends the destroy notification, then forgets the window.
void destroyWindow(WindowHandle window);
// Records that the window's thread asked its message loop to end.
void postQuitMessage(int32_t exitCode);
bool quitRequested();

}  // namespace platform
