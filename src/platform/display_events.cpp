/*
 * Watches the X server from a background thread and hands what it sees to the thread that owns the
 * window. A single process-wide listener opens its own connection, turns RandR and root window
 * events into queued messages, and the caller later takes the queue and sends it. Flags under one
 * mutex steer the thread, and an eventfd wakes it from poll. Starting again is cheap while a
 * working listener for the same display runs; otherwise the old thread is ended before a new one
 * is created.
 */
#include "platform/display_events.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/worker_thread.h"
#include "platform/x11_connection.h"

namespace platform {
namespace {
using Clock = std::chrono::steady_clock;

struct Notification {
    uint32_t message;
    uintptr_t wParam;
};

class Listener {
public:
    static Listener &instance() {
        static Listener *listener = new Listener;  // never destroyed: the unload hook stops it
        return *listener;
    }

    // running_ stays set until stop() has dealt with the thread, even when run() has already ended
    // and set finished_. A listener whose connection broke is therefore replaced by way of stop(),
    // never simply overwritten.
    void start() {
        const std::string name = desktopDisplayName();
        std::unique_lock lock(mutex_);
        if (name.empty()) return;
        const bool sameDisplay = name == displayName_;
        if (running_ && sameDisplay && !finished_) return;
        // A failed or broken connection to the same display is tried again at most once a second.
        if (running_ && sameDisplay && Clock::now() - startedAt_ < std::chrono::seconds(1)) return;
        if (running_) {
            // stop() locks the same non-recursive mutex, so it must be released here. Another
            // caller may start a listener in that gap, hence the second look at running_.
            lock.unlock();
            stop();
            lock.lock();
            if (running_) return;
        }
        wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (wake_ < 0) return;
        displayName_ = name;
        stopRequested_ = false;
        finished_ = false;
        listening_ = false;
        running_ = true;
        startedAt_ = Clock::now();
        thread_ = std::thread([this, name] { run(name); });
    }

    void deliver(WindowHandle window) {
        std::vector<Notification> queued;
        {
            std::lock_guard lock(mutex_);
            // Swapping under the lock and sending after it lets the window procedure call back
            // into this class without a deadlock. Messages posted meanwhile wait for the next
            // call.
            queued.swap(queue_);
        }
        for (const Notification &n : queued) sendWindowMessage(window, n.message, n.wParam, 0);
    }

    bool listening() {
        std::lock_guard lock(mutex_);
        return listening_ && !finished_;
    }

    void stop() {
        std::thread worker;
        {
            std::lock_guard lock(mutex_);
            if (!running_) return;
            stopRequested_ = true;
            if (wake_ >= 0) {
                const uint64_t one = 1;
                // The write makes poll() return at once. If it fails, the loop still sees
                // stopRequested_ after the poll timeout of one second.
                [[maybe_unused]] ssize_t w = write(wake_, &one, sizeof one);
            }
            worker = std::move(thread_);
        }
        // The mutex is free here because run() needs it to read stopRequested_ and to set its
        // final flags; waiting for the thread with it held would never end.
        endWorker(std::move(worker));
        std::lock_guard lock(mutex_);
        if (wake_ >= 0) close(wake_);
        wake_ = -1;
        running_ = false;
        listening_ = false;
    }

private:
    void post(uint32_t message) {
        std::lock_guard lock(mutex_);
        queue_.push_back({message, 0});
    }

    void run(const std::string name) {
        Display *d = openDesktopDisplay(name.c_str());
        if (!d) {
            std::lock_guard lock(mutex_);
            finished_ = true;
            return;
        }
        const Window root = DefaultRootWindow(d);
        int randrEvent = 0, randrError = 0;
        const bool randr = XRRQueryExtension(d, &randrEvent, &randrError);
        if (randr)
            XRRSelectInput(d, root, RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
        XSelectInput(d, root, StructureNotifyMask | PropertyChangeMask);
        const Atom settings[] = {XA_RESOURCE_MANAGER, XInternAtom(d, "SCREEN_RESOURCES", False),
                                 XInternAtom(d, "_NET_WORKAREA", False), XInternAtom(d, "_NET_DESKTOP_GEOMETRY", False),
                                 XInternAtom(d, "_XSETTINGS_SETTINGS", False)};
        // The round trip ensures the server has processed the event selections before listening_
        // becomes true. False keeps events that have already arrived.
        XSync(d, False);
        {
            std::lock_guard lock(mutex_);
            listening_ = true;
        }
        int lastWidth = DisplayWidth(d, DefaultScreen(d)), lastHeight = DisplayHeight(d, DefaultScreen(d));
        for (;;) {
            {
                std::lock_guard lock(mutex_);
                if (stopRequested_) break;
            }
            // Xlib may already have read events into its own queue, where poll() on the socket
            // cannot see them, so the queue is drained before each wait.
            while (XPending(d) > 0 && !desktopDisplayBroken(d)) {
                XEvent event;
                XNextEvent(d, &event);
                // RandR event numbers are offsets from a base the server assigns, known only at
                // run time.
                if (randr && event.type == randrEvent + RRScreenChangeNotify) {
                    XRRUpdateConfiguration(&event);
                    post(kMessageDisplayChange);
                } else if (randr && event.type == randrEvent + RRNotify) {
                    post(kMessageDisplayChange);
                } else if (event.type == ConfigureNotify && event.xconfigure.window == root) {
                    // Only a new size is a display change; the root window never moves.
                    if (event.xconfigure.width != lastWidth || event.xconfigure.height != lastHeight) {
                        lastWidth = event.xconfigure.width;
                        lastHeight = event.xconfigure.height;
                        post(kMessageDisplayChange);
                    }
                } else if (event.type == PropertyNotify && event.xproperty.window == root) {
                    for (Atom a : settings)
                        if (event.xproperty.atom == a) {
                            post(kMessageSettingsChange);
                            break;
                        }
                }
            }
            if (desktopDisplayBroken(d)) break;
            pollfd fds[2] = {{ConnectionNumber(d), POLLIN, 0}, {wake_, POLLIN, 0}};
            poll(fds, 2, 1000);
        }
        closeDesktopDisplay(d);
        std::lock_guard lock(mutex_);
        finished_ = true;
        listening_ = false;
    }

    std::mutex mutex_;
    std::thread thread_;
    std::string displayName_;
    std::vector<Notification> queue_;
    Clock::time_point startedAt_{};
    int wake_ = -1;
    bool running_ = false, stopRequested_ = false, finished_ = false, listening_ = false;
};
}  // namespace

void startDisplayEvents() { Listener::instance().start(); }
void deliverDisplayEvents(WindowHandle window) { Listener::instance().deliver(window); }
bool displayEventsListening() { return Listener::instance().listening(); }
void stopDisplayEvents() { Listener::instance().stop(); }

}  // namespace platform
