/*
 * Keeps a registry of the X connections opened here and uses it to sort Xlib's process-wide error
 * callbacks. An error on a registered display is stored in its entry or marks it broken; one on
 * another display goes to the handler that was installed before. Opening registers a display and
 * closing removes it, while the handlers stay installed. One mutex guards the registry, and it is
 * released before a previous handler or XCloseDisplay runs, since either may lead back into code
 * that takes it.
 */
#include "platform/x11_connection.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace platform {
namespace {
struct Connection {
    Display *display;
    bool broken;
    int lastError;
};

struct Registry {
    std::mutex lock;
    std::vector<Connection> connections;
    XErrorHandler previousError = nullptr;
    XIOErrorHandler previousBroken = nullptr;
    bool handlersInstalled = false;
};

// Never destroyed: connections may still be closing while the process exits.
Registry &registry() {
    static Registry *instance = new Registry;
    return *instance;
}

// The caller must hold the lock for as long as it uses the result: adding or erasing a connection
// can move the vector's elements.
Connection *find(Registry &r, Display *display) {
    for (Connection &c : r.connections)
        if (c.display == display) return &c;
    return nullptr;
}

int onProtocolError(Display *display, XErrorEvent *error) {
    Registry &r = registry();
    XErrorHandler previous = nullptr;
    {
        std::lock_guard guard(r.lock);
        if (Connection *c = find(r, display)) {
            c->lastError = error->error_code;
            return 0;
        }
        previous = r.previousError;
    }
    // Errors on the host's own connections go to the handler the host had installed.
    return previous ? previous(display, error) : 0;
}

// A server that goes away: the engine's connections are only marked; the host's own go to the
// handler it had (the library's default one ends the process).
int onBrokenServer(Display *display) {
    Registry &r = registry();
    XIOErrorHandler previous = nullptr;
    {
        std::lock_guard guard(r.lock);
        if (Connection *c = find(r, display)) {
            c->broken = true;
            return 0;
        }
        previous = r.previousBroken;
    }
    return previous ? previous(display) : 0;
}

void onBrokenConnection(Display *display, void *) {
    Registry &r = registry();
    std::lock_guard guard(r.lock);
    if (Connection *c = find(r, display)) c->broken = true;
}
}  // namespace

std::string desktopDisplayName() {
    const char *name = std::getenv("DISPLAY");
    return name ? name : "";
}

Display *openDesktopDisplay(const char *name) {
    // Only a null name falls back to DISPLAY; an empty one is refused below.
    const std::string chosen = name ? name : desktopDisplayName();
    if (chosen.empty()) return nullptr;
    Display *display = XOpenDisplay(chosen.c_str());
    if (!display) return nullptr;
    Registry &r = registry();
    {
        std::lock_guard guard(r.lock);
        // Installing twice would save these handlers as their own predecessors, and an error on a
        // host display would then recurse without end.
        if (!r.handlersInstalled) {
            r.previousError = XSetErrorHandler(onProtocolError);
            r.previousBroken = XSetIOErrorHandler(onBrokenServer);
            r.handlersInstalled = true;
        }
        r.connections.push_back({display, false, 0});
    }
    // After the I/O error handler returns, Xlib calls this per-display exit handler, whose default
    // ends the process. Marking the connection broken in onBrokenServer is therefore not enough.
    XSetIOErrorExitHandler(display, onBrokenConnection, nullptr);
    return display;
}

void closeDesktopDisplay(Display *display) {
    if (!display) return;
    Registry &r = registry();
    bool broken = false;
    {
        std::lock_guard guard(r.lock);
        if (Connection *c = find(r, display)) broken = c->broken;
    }
    // A broken connection still owns its memory; closing it sends nothing that could fail again.
    XCloseDisplay(display);
    // The entry is erased only after the close, so errors raised while closing still find it and
    // are not passed to the host's handler.
    std::lock_guard guard(r.lock);
    (void)broken;
    std::erase_if(r.connections, [display](const Connection &c) { return c.display == display; });
}

bool desktopDisplayBroken(Display *display) {
    Registry &r = registry();
    std::lock_guard guard(r.lock);
    Connection *c = find(r, display);
    return !c || c->broken;
}

int takeDesktopDisplayError(Display *display) {
    Registry &r = registry();
    std::lock_guard guard(r.lock);
    Connection *c = find(r, display);
    if (!c) return 0;
    // Xlib reports errors asynchronously, so a caller checking one particular request has to XSync
    // before taking the code.
    const int code = c->lastError;
    c->lastError = 0;
    return code;
}

bool waitForDesktopInput(Display *display, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        // The cast truncates, so 0.9 ms left becomes 0 and counts as a timeout.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        // Each poll lasts at most a second, which also keeps the value within int: with 2500 ms
        // left it waits about 1000, 1000 and 500. A quiet poll or EINTR loops and measures the
        // time left again.
        const int ready = poll(&fd, 1, int(std::min<long long>(left.count(), 1000)));
        if (ready > 0) return (fd.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
        if (ready < 0 && errno != EINTR) return false;
    }
}

}  // namespace platform
