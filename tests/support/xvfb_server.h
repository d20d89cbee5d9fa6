// A private X server for one test: Xvfb on a free display number, started with -noreset and
// -nolisten tcp, made the process's DISPLAY, and ended by its process id. Also small helpers to run
// the X command-line tools the tests compare against, each bounded in time.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

namespace desktop_test {

inline pid_t spawnProcess(const std::vector<std::string> &arguments, const char *outputPath = "/dev/null") {
    std::vector<char *> argv;
    for (const std::string &a : arguments) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outputPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Runs a tool to its end under `timeout`, its output into a file; the exit status (-1 on failure).
inline int runTool(std::vector<std::string> arguments, const char *outputPath = "/dev/null") {
    arguments.insert(arguments.begin(), {"timeout", "20"});
    const pid_t pid = spawnProcess(arguments, outputPath);
    if (pid < 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::vector<uint8_t> readFileBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeFileBytes(const std::string &path, const std::vector<uint8_t> &bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

// Polls `ready` until it holds, for at most `seconds` (a guard against hangs, not a measurement).
inline bool eventually(const std::function<bool()> &ready, int seconds = 10) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (ready()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return ready();
}

class XvfbServer {
public:
    XvfbServer() {
        for (int attempt = 0; attempt < 40 && pid_ < 0; ++attempt) {
            const int number = 200 + int((getpid() * 7 + attempt * 13) % 700);
            const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
            struct stat st;
            if (stat(lock.c_str(), &st) == 0 || stat(socket.c_str(), &st) == 0) continue;
            name_ = ":" + std::to_string(number);
            const pid_t pid =
                spawnProcess({"Xvfb", name_, "-screen", "0", "1024x768x24", "-noreset", "-nolisten", "tcp"});
            if (pid < 0) return;
            // Ready once the lock file names this process and a client can connect; gone early
            // means the number was taken meanwhile (the lock then names the other server).
            bool up = eventually([&] {
                int status;
                if (waitpid(pid, &status, WNOHANG) == pid) return true;
                std::ifstream lockFile(lock);
                long owner = 0;
                if (!(lockFile >> owner) || owner != long(pid)) return false;
                Display *d = XOpenDisplay(name_.c_str());
                if (d) XCloseDisplay(d);
                return d != nullptr;
            });
            int status;
            if (up && waitpid(pid, &status, WNOHANG) == 0) {
                pid_ = pid;
            } else {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
            }
        }
        if (pid_ > 0) setenv("DISPLAY", name_.c_str(), 1);
    }
    ~XvfbServer() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status;
        waitpid(pid_, &status, 0);
        unsetenv("DISPLAY");
    }
    XvfbServer(const XvfbServer &) = delete;
    XvfbServer &operator=(const XvfbServer &) = delete;

    bool running() const { return pid_ > 0; }
    const std::string &name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};

}  // namespace desktop_test
