// The engine's own connections to the X server. Every desktop service (clipboard, capture, display
// events, window queries) opens its own connection through here, so that X errors on them never
// end the process and a server that goes away only breaks the connections that used it.
#pragma once
#include <X11/Xlib.h>

#include <chrono>
#include <string>

namespace platform {

// The display name the services use: the DISPLAY variable, empty when unset.
std::string desktopDisplayName();

// A new connection to `name` (the DISPLAY variable when null), or null when no name is set or the
// server cannot be reached. Protocol errors on the connection are recorded, not fatal; an I/O error
// (the server went away) marks it broken instead of ending the process.
Display *openDesktopDisplay(const char *name = nullptr);
void closeDesktopDisplay(Display *display);

// True once the server of this connection went away; nothing more should be sent on it.
bool desktopDisplayBroken(Display *display);
// The error code of the last protocol error on this connection since the last call (0: none).
int takeDesktopDisplayError(Display *display);

// Waits for the next event that `accept` takes, handing every other event to `other`, until the
// deadline. False on timeout or a broken connection.
template <class Accept, class Other>
bool waitForDesktopEvent(Display *display, std::chrono::steady_clock::time_point deadline, XEvent &event,
                         Accept &&accept, Other &&other);

// Blocks until the connection has input or the deadline passes; false on timeout or error.
bool waitForDesktopInput(Display *display, std::chrono::steady_clock::time_point deadline);

template <class Accept, class Other>
bool waitForDesktopEvent(Display *display, std::chrono::steady_clock::time_point deadline, XEvent &event,
                         Accept &&accept, Other &&other) {
    for (;;) {
        if (desktopDisplayBroken(display)) return false;
        while (XPending(display) > 0) {
            XNextEvent(display, &event);
            if (accept(event)) return true;
            other(event);
            if (desktopDisplayBroken(display)) return false;
        }
        if (desktopDisplayBroken(display)) return false;
        if (!waitForDesktopInput(display, deadline)) return false;
    }
}

}  // namespace platform
