/*
 * Offers an encoded picture on the X11 CLIPBOARD selection and fetches one that another program
 * offers. Publishing goes to a single Owner, whose thread keeps its own X connection: publish
 * leaves the payload under a mutex, wakes the thread through an eventfd and waits until the thread
 * has claimed the selection or failed. The thread then answers requests, sending a large picture
 * in INCR chunks paced by the requestor's property deletions. Reading uses none of this: a Reader
 * opens a short-lived connection on the calling thread, asks for the targets, then for the
 * picture.
 */
#include "platform/clipboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "platform/worker_thread.h"
#include "platform/x11_connection.h"

namespace platform {
namespace {
using Clock = std::chrono::steady_clock;
constexpr auto kAnswerTime = std::chrono::seconds(3);     // longest wait for one answer or chunk
constexpr auto kTransferIdle = std::chrono::seconds(10);  // an INCR reader silent this long is dropped
// Upper bound on the bytes gathered by one request, 1 GiB; take checks it against the running
// total, so an INCR sender that never stops is cut off too.
constexpr size_t kLargestPicture = size_t(1) << 30;

std::atomic<size_t> chunkBytes{256 * 1024};      // pictures above this go in INCR chunks
std::atomic<size_t> incrChunkBytes{256 * 1024};  // the size of each chunk

struct Atoms {
    Atom clipboard, targets, timestamp, incr, png, bmp, property;
    void intern(Display *d) {
        clipboard = XInternAtom(d, "CLIPBOARD", False);
        targets = XInternAtom(d, "TARGETS", False);
        timestamp = XInternAtom(d, "TIMESTAMP", False);
        incr = XInternAtom(d, "INCR", False);
        png = XInternAtom(d, "image/png", False);
        bmp = XInternAtom(d, "image/bmp", False);
        property = XInternAtom(d, "POLLUX_CLIPBOARD", False);
    }
};

size_t chunkFor(Display *d) {
    // The largest plain request, less room for the request header.
    const long units = XMaxRequestSize(d);
    // Request sizes are counted in 4-byte units: 65535 units are 262140 bytes, which leaves 261116
    // after the 1024 kept back.
    const size_t bytes = units > 0 ? size_t(units) * 4 : 262144;
    return bytes > 4096 ? bytes - 1024 : 3072;
}

// Chunks of an INCR transfer: as large as a big request allows, up to 4 MiB, so that a large
// picture takes a few round trips rather than hundreds.
size_t incrChunkFor(Display *d) {
    const long units = XExtendedMaxRequestSize(d);
    if (units <= 0) return chunkFor(d);
    const size_t bytes = size_t(units) * 4;
    // A limit of 4194303 units, nearly 16 MiB, is cut to 4194304 bytes; the lower bound keeps a
    // chunk from falling below the plain limit.
    return std::clamp<size_t>(bytes > 4096 ? bytes - 1024 : 3072, chunkFor(d), size_t(4) << 20);
}

// ---- The owner ----------------------------------------------------------------------------------

struct Transfer {
    Window requestor;
    Atom property;
    Atom type;
    // Shared ownership keeps the picture alive until the reader has it all, even if a newer one is
    // published or the clipboard is lost meanwhile.
    std::shared_ptr<const ClipboardPayload> payload;
    // Points at the png or bmp vector inside payload, so it is valid only as long as payload is
    // held.
    const std::vector<uint8_t> *bytes;
    size_t offset;
    bool finished;  // the zero-length closing chunk was sent
    Clock::time_point lastActivity;
};

class Owner {
public:
    bool publish(std::shared_ptr<const ClipboardPayload> payload) {
        const std::string name = desktopDisplayName();
        if (name.empty() || !payload) return false;
        std::unique_lock lock(mutex_);
        // A thread is bound to one display and ends once it has failed, so either case needs a new
        // one. The lock is dropped because stop takes mutex_ itself and the ending thread needs it
        // too.
        if (running_ && (name != displayName_ || failed_)) {
            lock.unlock();
            stop();
            lock.lock();
        }
        if (!running_) {
            displayName_ = name;
            failed_ = false;
            connected_ = false;
            stopRequested_ = false;
            wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
            if (wake_ < 0) return false;
            running_ = true;
            thread_ = std::thread([this] { run(); });
            static bool registered = false;
            if (!registered) {
                registered = true;
                std::atexit([] { owner().stop(); });
            }
        }
        // A payload that the thread has not picked up yet is simply replaced: with requests 5 and
        // 6 queued, the thread takes the payload of 6 and sets answered_ to 6, which releases both
        // callers.
        pending_ = std::move(payload);
        const uint64_t request = ++requested_;
        signal();
        cv_.wait_for(lock, kAnswerTime, [&] { return answered_ >= request || failed_; });
        // On a timeout answered_ is still behind and the result is false, although the thread may
        // complete the claim later.
        return !failed_ && answered_ >= request && lastClaimOk_;
    }

    bool owns() {
        std::lock_guard lock(mutex_);
        return running_ && !failed_ && owning_;
    }

    void stop() {
        std::thread worker;
        {
            std::lock_guard lock(mutex_);
            if (!running_) return;
            stopRequested_ = true;
            signal();
            // The thread handle is moved out so that endWorker is called without mutex_, which run
            // takes once more before it returns.
            worker = std::move(thread_);
        }
        endWorker(std::move(worker));
        std::lock_guard lock(mutex_);
        // Only after the worker has ended may the eventfd close, since run still polls and reads
        // it until then.
        if (wake_ >= 0) close(wake_);
        wake_ = -1;
        running_ = false;
        owning_ = false;
    }

    static Owner &owner() {
        static Owner *instance = new Owner;  // never destroyed: the exit hook may still use it
        return *instance;
    }

private:
    // Called with mutex_ held. Writes add up in the eventfd counter, so several signals before the
    // thread wakes cost it one pass.
    void signal() {
        if (wake_ < 0) return;
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t written = write(wake_, &one, sizeof one);
    }

    void fail() {
        std::lock_guard lock(mutex_);
        failed_ = true;
        owning_ = false;
        cv_.notify_all();
    }

    void run() {
        // displayName_ is read without the lock: publish changes it only while no thread runs.
        Display *d = openDesktopDisplay(displayName_.c_str());
        if (!d) {
            fail();
            return;
        }
        chunkBytes = chunkFor(d);
        incrChunkBytes = incrChunkFor(d);
        Atoms atoms;
        atoms.intern(d);
        const Window window = XCreateSimpleWindow(d, DefaultRootWindow(d), -10, -10, 1, 1, 0, 0, 0);
        XSelectInput(d, window, PropertyChangeMask);
        XFlush(d);
        std::shared_ptr<const ClipboardPayload> current;
        std::vector<Transfer> transfers;
        for (;;) {
            uint64_t request = 0;
            std::shared_ptr<const ClipboardPayload> incoming;
            {
                std::lock_guard lock(mutex_);
                if (stopRequested_) break;
                if (requested_ > answered_) {
                    request = requested_;
                    incoming = std::move(pending_);
                }
            }
            if (request) {
                // The selection is taken at a real server time (an empty append to our own window
                // reports one), so that requests from before it can be told apart.
                XChangeProperty(d, window, atoms.property, XA_INTEGER, 8, PropModeAppend, nullptr, 0);
                XFlush(d);
                XEvent stamp;
                // Other events go to handle during the wait, so readers of the previous picture
                // are still answered from current, which is not replaced until afterwards.
                const bool stamped = waitForDesktopEvent(
                    d, Clock::now() + kAnswerTime, stamp,
                    [&](const XEvent &e) {
                        return e.type == PropertyNotify && e.xproperty.window == window &&
                               e.xproperty.atom == atoms.property;
                    },
                    [&](const XEvent &e) { handle(d, atoms, window, e, current, transfers); });
                ownedSince_ = stamped ? stamp.xproperty.time : CurrentTime;
                current = std::move(incoming);
                XSetSelectionOwner(d, atoms.clipboard, window, ownedSince_);
                // XSetSelectionOwner returns no verdict, and a server ignores a claim with a stale
                // time, so the owner is read back; this round trip also sends the claim.
                const bool ok = XGetSelectionOwner(d, atoms.clipboard) == window;
                if (!ok) current.reset();
                std::lock_guard lock(mutex_);
                answered_ = request;
                lastClaimOk_ = ok;
                owning_ = ok;
                cv_.notify_all();
            }
            // Xlib may already hold events in its own queue, and those would not make the socket
            // readable; the queue is emptied before poll.
            while (XPending(d) > 0 && !desktopDisplayBroken(d)) {
                XEvent event;
                XNextEvent(d, &event);
                handle(d, atoms, window, event, current, transfers);
            }
            if (desktopDisplayBroken(d)) break;
            const auto now = Clock::now();
            std::erase_if(transfers, [&](const Transfer &t) { return now - t.lastActivity > kTransferIdle; });
            XFlush(d);
            // Wakes for X traffic or a signal, and after 1000 ms at the latest so that idle
            // transfers are dropped in a quiet session.
            pollfd fds[2] = {{ConnectionNumber(d), POLLIN, 0}, {wake_, POLLIN, 0}};
            if (poll(fds, 2, 1000) > 0 && (fds[1].revents & POLLIN)) {
                // One read sets the counter back to zero; left unread, it would make each later
                // poll return at once.
                uint64_t count;
                [[maybe_unused]] ssize_t got = read(wake_, &count, sizeof count);
            }
        }
        const bool broken = desktopDisplayBroken(d);
        // A broken connection takes no more requests and only gets closed. On a working one the
        // selection is given up only if this window still owns it, so another program's claim is
        // left alone.
        if (!broken) {
            if (XGetSelectionOwner(d, atoms.clipboard) == window)
                XSetSelectionOwner(d, atoms.clipboard, None, CurrentTime);
            XDestroyWindow(d, window);
            XSync(d, False);
        }
        closeDesktopDisplay(d);
        if (broken) fail();
        std::lock_guard lock(mutex_);
        owning_ = false;
    }

    void handle(Display *d, const Atoms &atoms, Window window, const XEvent &event,
                std::shared_ptr<const ClipboardPayload> &current, std::vector<Transfer> &transfers) {
        if (event.type == SelectionClear && event.xselectionclear.selection == atoms.clipboard) {
            // Another program took the clipboard; running transfers keep their own payload.
            current.reset();
            std::lock_guard lock(mutex_);
            owning_ = false;
            return;
        }
        if (event.type == PropertyNotify && event.xproperty.state == PropertyDelete) {
            for (Transfer &t : transfers) {
                if (t.requestor != event.xproperty.window || t.property != event.xproperty.atom) continue;
                sendChunk(d, t);
                break;
            }
            std::erase_if(transfers, [](const Transfer &t) { return t.finished; });
            return;
        }
        if (event.type != SelectionRequest) return;
        const XSelectionRequestEvent &request = event.xselectionrequest;
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.display = d;
        reply.requestor = request.requestor;
        reply.selection = request.selection;
        reply.target = request.target;
        reply.time = request.time;
        // Obsolete clients name no property: the target doubles as the property.
        const Atom property = request.property != None ? request.property : request.target;
        // None tells the requestor that it gets nothing. Only a branch that writes data changes
        // it, and the reply goes out either way, so a refused reader need not wait for its
        // timeout.
        reply.property = None;
        // A request stamped before the engine took the selection is not for this picture.
        const bool current_request =
            request.time == CurrentTime || ownedSince_ == CurrentTime || long(request.time - ownedSince_) >= 0;
        if (request.selection == atoms.clipboard && current && request.owner == window && current_request) {
            if (request.target == atoms.targets) {
                // Format 32 data is handed to Xlib as an array of long-sized items, whatever their
                // size on the wire; Atom has that size.
                const Atom offered[] = {atoms.targets, atoms.timestamp, atoms.png, atoms.bmp};
                XChangeProperty(d, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char *>(offered), 4);
                reply.property = property;
            } else if (request.target == atoms.timestamp) {
                const long time = long(ownedSince_);
                XChangeProperty(d, request.requestor, property, XA_INTEGER, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char *>(&time), 1);
                reply.property = property;
            } else if (request.target == atoms.png || request.target == atoms.bmp) {
                const std::vector<uint8_t> &bytes = request.target == atoms.png ? current->png : current->bmp;
                if (!bytes.empty()) {
                    reply.property = property;
                    if (bytes.size() <= chunkBytes) {
                        XChangeProperty(d, request.requestor, property, request.target, 8, PropModeReplace,
                                        bytes.data(), int(bytes.size()));
                    } else {
                        // INCR: announce the size, then send a chunk each time the reader deletes the
                        // property; a zero-length chunk ends the transfer.
                        XSelectInput(d, request.requestor, PropertyChangeMask);
                        // The event mask is already set on the reader's window here, so its first
                        // deletion cannot slip by between announcement and transfer. The size is a
                        // long because the format is 32.
                        const long size = long(bytes.size());
                        XChangeProperty(d, request.requestor, property, atoms.incr, 32, PropModeReplace,
                                        reinterpret_cast<const unsigned char *>(&size), 1);
                        // A reader that asks again with the same property starts over; two
                        // transfers on one property would both match its deletions.
                        std::erase_if(transfers, [&](const Transfer &t) {
                            return t.requestor == request.requestor && t.property == property;
                        });
                        transfers.push_back(
                            {request.requestor, property, request.target, current, &bytes, 0, false, Clock::now()});
                    }
                }
            }
        }
        XSendEvent(d, request.requestor, False, NoEventMask, reinterpret_cast<XEvent *>(&reply));
        XFlush(d);
    }

    // Sends the next piece and advances the offset. With chunks of 4194304 bytes, a picture of
    // 10000000 goes out as 4194304, 4194304, 1611392 and then 0 bytes, each after one deletion.
    static void sendChunk(Display *d, Transfer &t) {
        const size_t left = t.bytes->size() - t.offset;
        const size_t n = left < incrChunkBytes ? left : size_t(incrChunkBytes);
        XChangeProperty(d, t.requestor, t.property, t.type, 8, PropModeReplace, t.bytes->data() + t.offset, int(n));
        t.offset += n;
        t.lastActivity = Clock::now();
        // The empty chunk is the end mark, so the transfer is over only now, not when the last
        // data went out; handle then erases it.
        if (n == 0) {
            t.finished = true;
            XSelectInput(d, t.requestor, NoEventMask);
        }
        XFlush(d);
    }

    std::mutex mutex_;
    std::condition_variable cv_;
    std::thread thread_;
    std::string displayName_;
    int wake_ = -1;
    bool running_ = false, failed_ = false, connected_ = false, stopRequested_ = false, owning_ = false;
    bool lastClaimOk_ = false;
    uint64_t requested_ = 0, answered_ = 0;
    std::shared_ptr<const ClipboardPayload> pending_;
    Time ownedSince_ = CurrentTime;  // used by the owner thread only
};

// ---- The reader ---------------------------------------------------------------------------------

struct Reader {
    Display *d = nullptr;
    Window window = 0;
    Atoms atoms{};

    ~Reader() {
        if (!d) return;
        if (!desktopDisplayBroken(d) && window) XDestroyWindow(d, window);
        closeDesktopDisplay(d);
    }

    bool open() {
        d = openDesktopDisplay();
        if (!d) return false;
        atoms.intern(d);
        window = XCreateSimpleWindow(d, DefaultRootWindow(d), -10, -10, 1, 1, 0, 0, 0);
        XSelectInput(d, window, PropertyChangeMask);
        return true;
    }

    // Reads and deletes the property; false when it is missing or too large.
    bool take(Atom &type, int &format, std::vector<uint8_t> &out) {
        unsigned long items = 0, after = 0;
        unsigned char *data = nullptr;
        // The length is in 4-byte units, so nearly 2 GiB fits in one call. True deletes the
        // property after the read, which in an INCR transfer asks the owner for the next chunk.
        if (XGetWindowProperty(d, window, atoms.property, 0, 0x1FFFFFFF, True, AnyPropertyType, &type, &format, &items,
                               &after, &data) != Success)
            return false;
        bool ok = type != None;
        if (ok && type != atoms.incr) {
            // Xlib returns 32-bit items as longs: 4 atoms are 32 bytes where long has 8, and 16
            // where it has 4.
            const size_t unit = format == 32 ? sizeof(long) : size_t(format / 8);
            const size_t bytes = size_t(items) * unit;
            if (out.size() + bytes > kLargestPicture)
                ok = false;
            else if (data && bytes)
                out.insert(out.end(), data, data + bytes);
        }
        if (data) XFree(data);
        return ok;
    }

    bool request(Atom target, std::vector<uint8_t> &out, size_t *chunks = nullptr) {
        out.clear();
        // A value left from an earlier request would otherwise mix with this one.
        XDeleteProperty(d, window, atoms.property);
        XConvertSelection(d, atoms.clipboard, target, atoms.property, window, CurrentTime);
        XFlush(d);
        XEvent event;
        const auto ignore = [](const XEvent &) {};
        if (!waitForDesktopEvent(
                d, Clock::now() + kAnswerTime, event,
                [&](const XEvent &e) { return e.type == SelectionNotify && e.xselection.requestor == window; }, ignore))
            return false;
        if (event.xselection.property == None) return false;
        Atom type = None;
        int format = 0;
        if (!take(type, format, out)) return false;
        if (type != atoms.incr) return !out.empty();
        // INCR: each new value of the property is one chunk; deleting it asks for the next.
        out.clear();
        for (;;) {
            // The time limit starts again for each chunk, so a large picture may take longer in
            // total. Asking for PropertyNewValue skips the events of our own deletions.
            if (!waitForDesktopEvent(
                    d, Clock::now() + kAnswerTime, event,
                    [&](const XEvent &e) {
                        return e.type == PropertyNotify && e.xproperty.window == window &&
                               e.xproperty.atom == atoms.property && e.xproperty.state == PropertyNewValue;
                    },
                    ignore))
                return false;
            const size_t before = out.size();
            if (!take(type, format, out)) return false;
            XFlush(d);
            // A chunk that adds nothing is the end mark; it is not counted, and a transfer with no
            // data at all is a failure.
            if (out.size() == before) return !out.empty();
            if (chunks) ++*chunks;
        }
    }
};
}  // namespace

bool publishClipboard(std::shared_ptr<const ClipboardPayload> payload) {
    return Owner::owner().publish(std::move(payload));
}

bool engineOwnsClipboard() { return Owner::owner().owns(); }

void stopClipboardOwner() { Owner::owner().stop(); }

size_t clipboardChunkBytes() { return chunkBytes; }

ClipboardPicture readClipboardPicture() {
    ClipboardPicture picture;
    Reader reader;
    if (!reader.open()) return picture;
    if (XGetSelectionOwner(reader.d, reader.atoms.clipboard) == None) return picture;
    // The owner's list of targets says which formats to ask for; an owner that gives none is asked
    // for both in turn.
    bool offersPNG = true, offersBMP = true;
    std::vector<uint8_t> targets;
    if (reader.request(reader.atoms.targets, targets)) {
        offersPNG = offersBMP = false;
        for (size_t at = 0; at + sizeof(long) <= targets.size(); at += sizeof(long)) {
            long atom;
            std::memcpy(&atom, targets.data() + at, sizeof atom);
            offersPNG |= Atom(atom) == reader.atoms.png;
            offersBMP |= Atom(atom) == reader.atoms.bmp;
        }
    }
    // An owner that lists PNG but fails to deliver it is still asked for BMP if it lists that,
    // since request clears the buffer first.
    if (offersPNG && reader.request(reader.atoms.png, picture.bytes, &picture.chunks)) {
        picture.format = ClipboardFormat::PNG;
    } else if (offersBMP && reader.request(reader.atoms.bmp, picture.bytes, &picture.chunks)) {
        picture.format = ClipboardFormat::BMP;
    } else {
        picture.bytes.clear();
    }
    return picture;
}

}  // namespace platform
