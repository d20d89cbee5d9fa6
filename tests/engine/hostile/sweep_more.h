// Helpers of the rows for tools, desktop services, export and scripts: destinations that are no
// regular file, a bound on every call that might wait for something outside, and the desktop
// without a display.
#pragma once
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <csignal>
#include <cstdlib>
#include <optional>
#include <thread>

#include "sweep.h"

namespace hostile {

// The last error text starts with prefix (the rest is the reason); cleared for the next call.
inline void textStarts(const char *prefix, const char *where = "") {
    const std::string got = PLX_GetLastError();
    EXPECT_EQ(got.rfind(prefix, 0), 0u) << "text \"" << got << "\" " << where;
    PLX_SetLastError("");
}

// A character device of our own (a copy of /dev/null inside the sweep's folder), so a writer that
// replaces its destination can only ever replace this copy; empty when devices cannot be made here.
inline std::string ownDevice(const Sweep &s) {
    const std::string path = s.dir + "/device";
    struct stat info {};
    if (lstat(path.c_str(), &info) == 0) return S_ISCHR(info.st_mode) ? path : std::string();
    return mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0 ? path : std::string();
}

// Every destination a writer must refuse and leave as it is: empty, a directory, a FIFO, a device,
// a missing folder.
inline std::vector<std::string> refusedDestinations(const Sweep &s) {
    std::vector<std::string> to = {"", s.dir, s.fifo, s.dir + "/no-such-folder/out"};
    if (const std::string device = ownDevice(s); !device.empty()) to.push_back(device);
    return to;
}

// The directory, FIFO and device are still what they were (no writer replaced or removed them).
inline void destinationsKept(const Sweep &s, const char *where = "") {
    struct stat info {};
    EXPECT_TRUE(stat(s.dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) << where;
    EXPECT_TRUE(lstat(s.fifo.c_str(), &info) == 0 && S_ISFIFO(info.st_mode)) << "the FIFO was replaced " << where;
    const std::string device = s.dir + "/device";
    if (lstat(device.c_str(), &info) == 0) {
        EXPECT_TRUE(S_ISCHR(info.st_mode)) << "the device was replaced " << where;
    }
    EXPECT_NE(access((s.dir + "/no-such-folder").c_str(), F_OK), 0) << where;
}

inline bool exists(const std::string &path) { return access(path.c_str(), F_OK) == 0; }

// Runs call on its own thread; when it has not returned within a generous bound the row fails and
// the FIFO is served from both ends (opened, drained, closed) until the call comes back, so a call
// stuck on it fails the row instead of hanging the run.
template <class Call>
void bounded(const Sweep &s, Call call, const char *what) {
    auto done = std::async(std::launch::async, call);
    if (done.wait_for(std::chrono::seconds(20)) == std::future_status::ready) return;
    ADD_FAILURE() << what << " did not return";
    signal(SIGPIPE, SIG_IGN);  // a writer stuck on the FIFO may see its reader go
    const int reader = open(s.fifo.c_str(), O_RDONLY | O_NONBLOCK);
    while (done.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        const int writer = open(s.fifo.c_str(), O_WRONLY | O_NONBLOCK);
        char drain[65536];
        while (reader >= 0 && read(reader, drain, sizeof drain) > 0) {}
        if (writer >= 0) close(writer);
    }
    if (reader >= 0) close(reader);
}

// DISPLAY and WAYLAND_DISPLAY unset for the life of the guard, restored after.
class NoDisplay {
public:
    NoDisplay() {
        for (int i = 0; i < 2; ++i) {
            if (const char *v = std::getenv(kNames[i])) saved_[i] = v;
            unsetenv(kNames[i]);
        }
    }
    ~NoDisplay() {
        for (int i = 0; i < 2; ++i)
            if (saved_[i]) setenv(kNames[i], saved_[i]->c_str(), 1);
    }
    NoDisplay(const NoDisplay &) = delete;
    NoDisplay &operator=(const NoDisplay &) = delete;

private:
    static constexpr const char *kNames[2] = {"DISPLAY", "WAYLAND_DISPLAY"};
    std::optional<std::string> saved_[2];
};

// One variable set to value for the life of the guard, restored after.
class EnvSet {
public:
    EnvSet(const char *name, const std::string &value) : name_(name) {
        if (const char *v = std::getenv(name)) saved_ = v;
        setenv(name, value.c_str(), 1);
    }
    ~EnvSet() { saved_ ? (void)setenv(name_, saved_->c_str(), 1) : (void)unsetenv(name_); }
    EnvSet(const EnvSet &) = delete;
    EnvSet &operator=(const EnvSet &) = delete;

private:
    const char *name_;
    std::optional<std::string> saved_;
};

}  // namespace hostile
