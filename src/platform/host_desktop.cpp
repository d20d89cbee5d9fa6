/*
 * Answers window questions and carries out moves and repaints over X11, with a new display
 * connection for each call that needs one. Calls on a window first read its attributes, which
 * weeds out null handles and windows that cannot be read. The one state kept between calls is the
 * list of windows with redraw switched off, guarded by heldLock. redrawWindow marks a listed
 * window as pending instead of painting it, and setWindowRedraw later takes it off the list and
 * does the owed repaint.
 */
#include "platform/host_desktop.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>

#include <mutex>
#include <string>
#include <vector>

#include "platform/x11_connection.h"

namespace platform {
namespace {
// One short-lived connection per query: the host's calls are rare and none may be left hanging.
struct Connection {
    // Opened on construction and closed by the destructor on every return path; a copy would close
    // the same display twice.
    Display *d = openDesktopDisplay();
    ~Connection() { closeDesktopDisplay(d); }
    explicit operator bool() const { return d != nullptr; }
};

Window windowOf(void *handle) { return Window(reinterpret_cast<uintptr_t>(handle)); }

bool attributesOf(Display *d, Window w, XWindowAttributes &attributes) {
    if (!w) return false;
    // Discards an error left by an earlier request, so that the check after the query speaks for
    // this window alone.
    takeDesktopDisplayError(d);
    const Status ok = XGetWindowAttributes(d, w, &attributes);
    return ok && takeDesktopDisplayError(d) == 0;
}

// Windows whose redraw is switched off, and whether a repaint waits for each.
struct HeldWindow {
    Window window;
    bool pending;
};
std::mutex heldLock;
std::vector<HeldWindow> held;

// Zero width and height make XClearArea reach to the window's edges, and True asks for exposure
// events. Below depth 64 a window is still cleared but its children are not visited. The result
// covers only w's own query; those of its children are dropped.
bool clearTree(Display *d, Window w, int depth) {
    XClearArea(d, w, 0, 0, 0, 0, True);
    if (depth > 64) return true;
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &count)) return false;
    for (unsigned i = 0; i < count; ++i) clearTree(d, children[i], depth + 1);
    if (children) XFree(children);
    return true;
}
}  // namespace

bool screenSize(int32_t &width, int32_t &height) {
    width = height = 0;
    Connection c;
    if (!c) return false;
    width = DisplayWidth(c.d, DefaultScreen(c.d));
    height = DisplayHeight(c.d, DefaultScreen(c.d));
    return true;
}

bool windowOriginOnScreen(void *window, int32_t &x, int32_t &y) {
    Connection c;
    XWindowAttributes attributes;
    if (!c || !attributesOf(c.d, windowOf(window), attributes)) return false;
    int rx = 0, ry = 0;
    Window child;
    // Translates to the root of the window's own screen, which need not be the default one.
    if (!XTranslateCoordinates(c.d, windowOf(window), attributes.root, 0, 0, &rx, &ry, &child)) return false;
    x = rx;
    y = ry;
    return takeDesktopDisplayError(c.d) == 0;
}

bool moveWindowNormalPosition(void *window, int32_t left, int32_t top, int32_t width, int32_t height) {
    Connection c;
    XWindowAttributes attributes;
    if (!c || !attributesOf(c.d, windowOf(window), attributes)) return false;
    const Window w = windowOf(window);
    // X has no size of 0; the hint keeps window managers from putting it elsewhere.
    const unsigned wide = unsigned(width > 0 ? width : 1), high = unsigned(height > 0 ? height : 1);
    XSizeHints hints{};
    hints.flags = USPosition | USSize;
    hints.x = left, hints.y = top, hints.width = int(wide), hints.height = int(high);
    // The hints go out before the move, so they are already in place when a window manager handles
    // the request.
    XSetWMNormalHints(c.d, w, &hints);
    XMoveResizeWindow(c.d, w, left, top, wide, high);
    // Xlib only queues the requests above; the sync waits until the server has handled them, so
    // that their errors are in before the check.
    XSync(c.d, False);
    return takeDesktopDisplayError(c.d) == 0;
}

bool windowNormalPosition(void *window, int32_t &left, int32_t &top, int32_t &width, int32_t &height) {
    Connection c;
    XWindowAttributes attributes;
    if (!c || !attributesOf(c.d, windowOf(window), attributes)) return false;
    // X reports x and y relative to the parent window, so under a window manager's frame they can
    // differ from windowOriginOnScreen.
    left = attributes.x, top = attributes.y, width = attributes.width, height = attributes.height;
    return true;
}

bool repaint(void *window);

bool redrawWindow(void *window) {
    {
        std::lock_guard guard(heldLock);
        for (HeldWindow &h : held)
            if (h.window == windowOf(window)) {
                // Held back until the redraw is switched on again; the answer is the window's.
                h.pending = true;
                // Runs with heldLock taken, so windowExists must not lock it itself.
                return windowExists(window);
            }
    }
    return repaint(window);
}

// The switch does not count: switching off twice needs only one switch on, and a second off keeps
// a pending repaint. However many redraws were asked for meanwhile, one repaint follows.
void setWindowRedraw(void *window, bool on) {
    bool pending = false;
    {
        std::lock_guard guard(heldLock);
        auto at =
            std::find_if(held.begin(), held.end(), [&](const HeldWindow &h) { return h.window == windowOf(window); });
        if (!on) {
            if (at == held.end() && windowOf(window)) held.push_back({windowOf(window), false});
            return;
        }
        if (at == held.end()) return;
        // Copied out because erase invalidates the iterator.
        pending = at->pending;
        held.erase(at);
    }
    // Done after the lock is released, so other threads need not wait for the X traffic.
    if (pending) repaint(window);
}

bool repaint(void *window) {
    Connection c;
    XWindowAttributes attributes;
    if (!c || !attributesOf(c.d, windowOf(window), attributes)) return false;
    const bool ok = clearTree(c.d, windowOf(window), 0);
    XSync(c.d, False);
    return ok && takeDesktopDisplayError(c.d) == 0;
}

bool windowExists(void *window) {
    Connection c;
    XWindowAttributes attributes;
    return c && attributesOf(c.d, windowOf(window), attributes);
}

bool compositionManagerRunning() {
    Connection c;
    if (!c) return false;
    const std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(c.d));
    // For screen 0 the name is _NET_WM_CM_S0. False creates the atom if it is missing, and a
    // selection nobody has claimed then has owner None.
    const Atom selection = XInternAtom(c.d, name.c_str(), False);
    return XGetSelectionOwner(c.d, selection) != None;
}

}  // namespace platform
